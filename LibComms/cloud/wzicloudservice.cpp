/*
 * Provides one shared iCloud folder service, whose polling thread starts with the first call of
 * instance() and is joined by stop_service(). The base class brings the reading and writing of
 * copies, and the overrides here supply the names and the order of steps. Copy and index names
 * both end in icloud_name(), which gives an empty string for every name on this platform.
 */
#include "LibComms/cloud/wzicloudservice.h"

#include "LibComms/thread/wzmutexlocker.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/textstr/wznumber.h"

#include <cstdlib>
#include <ostream>

WZiCloudService* WZiCloudService::g_service = nullptr;

WZiCloudService::WZiCloudService()
{
    set_defaults(true);
}

WZiCloudService::WZiCloudService(const WZiCloudService& other)
    : WZCloudService(other)
{
    m_checked = other.m_checked;
    m_available = other.m_available;
}

WZiCloudService::~WZiCloudService() = default;

WZiCloudService& WZiCloudService::operator=(const WZiCloudService& other)
{
    WZCloudService::operator=(other);
    m_checked = other.m_checked;
    m_available = other.m_available;
    return *this;
}

bool WZiCloudService::operator==(const WZiCloudService& other) const
{
    return WZCloudService::operator==(other) && m_checked == other.m_checked && m_available == other.m_available;
}

void WZiCloudService::set_defaults(bool base)
{
    if (base)
        WZCloudService::set_defaults(true);
    // icloud_available() needs both flags, so after this it answers false whatever the base part
    // holds.
    m_checked = false;
    m_available = false;
}

std::ostream& WZiCloudService::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZiCloudService", os, indent);
    dump.add_entry("m_checked", wz_bool_to_string(m_checked));
    dump.add_entry("m_available", wz_bool_to_string(m_available));
    dump.write_heading("Base Class");
    WZCloudService::dump(dump.get_stream(), indent + 1);
    return os;
}

bool WZiCloudService::has_icloud()
{
    return WZApplication::has_icloud();
}

std::string WZiCloudService::icloud_name(const std::string&)
{
    return std::string(); // no document store on this platform
}

// stop_service() joins the thread but leaves g_service set, so a later call returns the same
// object and does not start its thread again.
WZiCloudService* WZiCloudService::instance()
{
    if (g_service == nullptr) {
        g_service = new WZiCloudService();
        // The thread must not outlive the program's own objects.
        std::atexit(&WZiCloudService::stop_service);
        (void)g_service->start(); // starting a thread reports nothing
    }
    return g_service;
}

void WZiCloudService::stop_service()
{
    // Joined without a time limit: the thread sees the request at once, and
    // a limit read from a clock that jumps ended it by force mid-step, which
    // aborted the program at its end.
    if (g_service != nullptr)
        g_service->stop_thread(-1);
}

std::string WZiCloudService::clock_source() const
{
    return "iCloud";
}

std::string WZiCloudService::cloud_name(const std::string& name) const
{
    return icloud_name(wz_filename(name));
}

std::string WZiCloudService::index_file_name() const
{
    const std::string name = index_base_name("iCloud");
    return name.empty() ? name : icloud_name(name);
}

// write_own_copy() alone decides the outcome: its warning goes back to the caller, and other
// results become WZErrC_ok.
int WZiCloudService::send(const std::string& fileName, const std::string& text)
{
    WZ_RETURN_ON_WARN(write_own_copy(fileName, text));
    return WZErrC_ok;
}

int WZiCloudService::check_thread()
{
    WZ_RETURN_ON_WARN(WZCloudService::check_thread());
    // Taken only after the base step has returned, and held to the end of the function, so it
    // covers read_other_copies(). A warning from the base step leaves before this point, and the
    // other copies are then not read in this pass.
    WZMutexLocker lock(&m_mutex);
    read_other_copies();
    return WZErrC_ok;
}

std::ostream& operator<<(std::ostream& os, const WZiCloudService& service)
{
    return service.dump(os, 0);
}
