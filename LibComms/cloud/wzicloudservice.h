#pragma once

#include "LibComms/cloud/wzcloudservice.h"

#include <iosfwd>
#include <string>

// The folder service of Apple's iCloud document store, read by its own
// polling thread. This platform has no such store: every name is empty, so
// the thread finds nothing and only waits.
class WZiCloudService : public WZCloudService
{
public:
    WZiCloudService();
    WZiCloudService(const WZiCloudService& other);
    ~WZiCloudService() override;

    WZiCloudService& operator=(const WZiCloudService& other);
    bool operator==(const WZiCloudService& other) const;
    void set_defaults(bool base = true);

    std::ostream& dump(std::ostream& os, int indent) const override;

    static bool has_icloud();
    static std::string icloud_name(const std::string& name);
    // The service, created with its polling thread on the first call.
    static WZiCloudService* instance();
    // Stops and joins the polling thread (also run at process exit).
    static void stop_service();

    bool icloud_available() const { return m_checked && m_available; }
    std::string cloud_name(const std::string& name) const override;
    std::string clock_source() const override;
    std::string index_file_name() const override;
    int send(const std::string& fileName, const std::string& text) override;
    int check_thread() override;

private:
    bool m_checked;
    bool m_available;

    static WZiCloudService* g_service;
};

std::ostream& operator<<(std::ostream& os, const WZiCloudService& service);
