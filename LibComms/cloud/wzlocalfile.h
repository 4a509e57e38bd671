#pragma once

#include "LibComms/cloud/wzcloudfile.h"

#include <iosfwd>
#include <string>

// A database file in the user's share folder (target type 'l').
class WZLocalFile : public WZCloudFile
{
public:
    explicit WZLocalFile(const std::string& name = std::string());
    WZLocalFile(const WZLocalFile& other);
    ~WZLocalFile() override;

    WZLocalFile& operator=(const WZLocalFile& other);
    void set_defaults(bool base = true);

    void dump(std::ostream& out, int indent) const override;
    // Offered by the platform, and a share folder is set and exists.
    bool is_available() const override;
    bool init_in_progress() const override;
    bool has_data() const override;
    std::string read() override;
    int write(const std::string& text) override;
    std::string get_name() const override;
    std::string debug_info() const override;
    WZCloudService* service() const override;
};
