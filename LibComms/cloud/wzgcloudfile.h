#pragma once

#include "LibComms/cloud/wzcloudfile.h"

#include <iosfwd>
#include <string>

// A database file in the web drive's mirror folder (target type 'g'); its
// state comes from the web-drive service.
class WZGCloudFile : public WZCloudFile
{
public:
    WZGCloudFile();
    WZGCloudFile(const WZGCloudFile& other);
    ~WZGCloudFile() override;

    WZGCloudFile& operator=(const WZGCloudFile& other);
    void set_defaults(bool base = true);

    // The document named is synced: the web drive fetches its copies.
    void set_filename(const std::string& name) override;
    void dump(std::ostream& out, int indent) const override;
    bool is_available() const override;
    bool download_in_progress() const override;
    bool upload_in_progress() const override;
    bool init_in_progress() const override;
    // Never: what is sent does not wait for what comes down. A download of
    // the index is merged with what this host wrote meanwhile, and one of
    // this host's own copy gives way to its newer write (WZWebService).
    bool push_waits() const override;
    bool push_refused() const override;
    void retry_push() override;
    bool has_data() const override;
    std::string read() override;
    // Writes through the mirror-folder service, then wakes the web-drive
    // service; a failed write wakes nothing.
    int write(const std::string& text) override;
    std::string get_name() const override;
    std::string debug_info() const override;
    WZCloudService* service() const override;
};
