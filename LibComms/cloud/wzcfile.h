#pragma once

#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>

// One entry of a cloud index file: a database file as written by one host,
// with that host's last write and expiry (the stored part, shared between
// hosts), and this host's reading of that host's copy.
//
// Index file: one block per entry, "{WZCFile", "!f!<file>", "!h!<host>",
// "!w!<last write>", "!e!<expiry>", any lines the reader did not take, "}".
class WZCFile : public WZObject
{
public:
    WZCFile();
    // A new entry of this host's write now (see mark_changed).
    WZCFile(const std::string& fileName, const std::string& host);
    WZCFile(const WZCFile& other);
    ~WZCFile() override;

    WZCFile& operator=(const WZCFile& other);
    bool operator==(const WZCFile& other) const;
    void set_defaults(bool base = true);

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    static int create_wzobject(WZObject*& out, const WZObject* source);

    // The host, "@" and the base name of the file name.
    static std::string host_filename(const std::string& fileName, const std::string& host);
    // Sort order of entry lists: 1 when a belongs after b (host first, then
    // file name, bytewise), else 0.
    static int compare(const WZCFile& a, const WZCFile& b);

    bool match(const WZCFile& other) const;
    bool match(const std::string& fileName, const std::string& host) const;
    // Takes the other entry's last write and expiry.
    void update(const WZCFile& other);
    // Records a write by this host now: the write, read and copy times
    // become now, the expiry a week on, and the entry is active.
    int mark_changed();
    // Forgets what was read; the stored fields and the active flag stay.
    void reset();

    // Reads the copy at path into the entry's data when its modification
    // time differs from the one recorded at the last good read (times of
    // another host's clock are never compared with this host's). A copy
    // whose time or size changes while it is read (another program is
    // still writing it) counts as not read: no data, nothing recorded, so
    // it is read again at the next check. Returns WZErrC_ok either way.
    int check_read(const std::string& path);
    bool has_data() const { return !m_data.empty(); }
    // Marks the entry active and moves its data out.
    std::string pop_data();

    const std::string& get_filename() const { return m_fileName; }
    const std::string& get_host() const { return m_host; }
    const std::string& get_hostfile() const { return m_hostFile; }
    const WZDate& get_lastwrite() const { return m_lastWrite; }
    const WZDate& get_lastmodified() const { return m_lastModified; }
    // The copy's modification time at its last good read or this host's
    // last write of it.
    void set_lastmodified(const WZDate& modified) { m_lastModified = modified; }
    bool get_active() const { return m_active; }
    void set_active(bool active) { m_active = active; }

    // For tests: runs between reading a copy and checking that it did not
    // change meanwhile, with the copy's path.
    using ReadHook = void (*)(const std::string& path);
    static void set_read_hook(ReadHook hook);

private:
    std::string m_fileName;
    std::string m_host;
    std::string m_hostFile;
    WZDate m_lastWrite;
    WZDate m_lastRead;
    WZDate m_lastModified;
    WZDate m_expire;
    bool m_active;
    std::string m_data;
};

std::ostream& operator<<(std::ostream& out, const WZCFile& entry);
