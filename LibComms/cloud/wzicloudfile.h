#pragma once

#include "LibComms/cloud/wzcloudfile.h"

#include <iosfwd>
#include <string>

// A database file in the iCloud store (target type 'i'); never available on
// this platform.
class WZiCloudFile : public WZCloudFile
{
public:
    WZiCloudFile();
    WZiCloudFile(const WZiCloudFile& other);
    ~WZiCloudFile() override;

    WZiCloudFile& operator=(const WZiCloudFile& other);
    void set_defaults(bool base = true);

    void dump(std::ostream& out, int indent) const override;
    bool is_available() const override;
    bool init_in_progress() const override;
    bool has_data() const override;
    std::string read() override;
    int write(const std::string& text) override;
    std::string get_name() const override;
    std::string debug_info() const override;
};
