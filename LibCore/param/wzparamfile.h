#pragma once

#include "LibCore/param/wzparamcmdline.h"

#include <ostream>
#include <string>

// A configuration file: lines of a name, "=" and a value, whose names are the
// parameters of its grammar. The user configuration file also holds the
// system values, one "System" line of a key, "=" and a value each. Rewriting
// goes through the durable write (wz_write_file) with a copy of the
// extension ".tmp", readable by the owner only, which replaces the file in
// one rename. A file that is there but cannot be read is never rewritten.
class WZParamFile : public WZParamCmdLine
{
public:
    WZParamFile();
    WZParamFile(const std::string& path, bool user_config);
    WZParamFile(const WZParamFile& other);
    ~WZParamFile() override;

    std::ostream& dump(std::ostream& os, int indent) const override;
    int validate() override;

    // Copies the file name, the flag and the read count only.
    WZParamFile& operator=(const WZParamFile& other);
    bool operator==(const WZParamFile& other) const;
    bool operator!=(const WZParamFile& other) const { return !(*this == other); }
    void set_defaults(bool bases);

    const std::string& get_name() const { return m_fileName; }
    bool is_user_config() const { return m_userConfig; }

    int read_file(WZParamSet& target);
    bool needs_write() const;
    // Writes the file anew: its kept lines, then the values of its set. A
    // file that exists but could not be read (now, or at the last read) is
    // left alone with the warning "Could not read %s; it was not rewritten,
    // so the values it holds are kept."
    int rewrite_file();

private:
    std::string m_fileName;
    bool m_userConfig;
    long m_lastReadUpdate;
    // The last read found the file but could not read it.
    bool m_unreadable;
};

std::ostream& operator<<(std::ostream& os, const WZParamFile& file);
