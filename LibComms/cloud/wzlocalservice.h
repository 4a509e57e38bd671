#pragma once

#include "LibComms/cloud/wzcloudservice.h"

#include <iosfwd>
#include <string>

// The folder service of a share folder that the user names (kept in step
// between machines by another program): the index
// "<application>-Local-index.txt" and one copy per host, "host@file".
// Without a share folder, or when it is missing, the service is
// unavailable: nothing is read and send refuses.
class WZLocalService : public WZCloudService
{
public:
    static const std::string C_CloudShareParam;
    static const std::string C_CloudShareBookmark;

    WZLocalService();
    WZLocalService(const WZLocalService& other);
    ~WZLocalService() override;

    WZLocalService& operator=(const WZLocalService& other);
    bool operator==(const WZLocalService& other) const;
    void set_defaults(bool base = true);

    std::ostream& dump(std::ostream& os, int indent) const override;

    static WZLocalService* instance();
    // Takes the folder of the location the user picked (the location itself
    // when it is a folder), stores it as "CloudShareDir" and starts the
    // service afresh on it: no entries, the new folder's index unread.
    static int set_syncdir(const std::string& path);
    static std::string get_syncdir();
    // A share folder is set and exists.
    static bool has_syncdir();

    // The path of the name in the share folder; "" without a share folder.
    std::string local_name(const std::string& name) const;
    std::string cloud_name(const std::string& name) const override;
    std::string index_file_name() const override;
    // The index's path in the folder as chosen, also while it is missing
    // (not mounted, say): the same source as when it is there, whose kept
    // verdict on this clock holds a session away from it.
    std::string clock_identity() const override;
    int send(const std::string& fileName, const std::string& text) override;
    int check_main() override;

private:
    static std::string m_syncDir;
    // The folder as set_syncdir was given it ("": as m_syncDir).
    static std::string m_shareDir;
    static WZLocalService* g_service;
};

std::ostream& operator<<(std::ostream& os, const WZLocalService& service);
