#pragma once

#include "LibComms/cloud/wzcloudservice.h"

#include <iosfwd>
#include <set>
#include <string>

// The folder service of the web drive's local mirror folder ("GoogleDrive"
// in the cache folder), which the web-drive service keeps in step with the
// drive: the index "<application>-Google-index.txt" and one copy per host.
// It never touches the network; each write wakes the web-drive service.
//
// What the web-drive service may send of the folder is this host's: its own
// copies, and the index, which is merged with the drive's before it is sent
// (see WZWebService::Rules); every write of them is noted to the service as
// this host's, so that a folder put back from a backup sends nothing.
class WZGCloudService : public WZCloudService
{
public:
    static const std::string C_GDriveDir;

    WZGCloudService();
    WZGCloudService(const WZGCloudService& other);
    ~WZGCloudService() override;

    WZGCloudService& operator=(const WZGCloudService& other);
    bool operator==(const WZGCloudService& other) const;
    void set_defaults(bool base = true);

    std::ostream& dump(std::ostream& os, int indent) const override;

    static std::string google_dir();
    static std::string gcloud_name(const std::string& name);
    static int check_google_dir();
    static WZGCloudService* instance();

    std::string cloud_name(const std::string& name) const override;
    // None: the drive's own answers judge this host's clock (see
    // WZReferenceClock), the stamps of the other hosts' writes nothing.
    std::string clock_source() const override;
    std::string index_file_name() const override;
    int send(const std::string& fileName, const std::string& text) override;
    // Reads the index and the changed copies of other hosts.
    int check_main() override;

    // The files of the drive that the sync uses, and so the only ones
    // fetched into the folder: the index and the copies of the documents
    // synced in this run (those named to note_synced).
    bool wanted(const std::string& name) const;
    void note_synced(const std::string& fileName);
    // The files of the folder this host may send: the index and its own
    // copies.
    bool owned(const std::string& name) const;

protected:
    void note_write(const std::string& path, const std::string& text) override;

private:
    static WZGCloudService* g_service;
    std::set<std::string> m_synced;
};

std::ostream& operator<<(std::ostream& os, const WZGCloudService& service);
