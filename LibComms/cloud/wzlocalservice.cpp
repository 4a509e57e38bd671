#include "LibComms/cloud/wzlocalservice.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"

#include <ostream>

const std::string WZLocalService::C_CloudShareParam = "CloudShareDir";
const std::string WZLocalService::C_CloudShareBookmark = "CloudShareBookmark";
std::string WZLocalService::m_syncDir;
std::string WZLocalService::m_shareDir;
WZLocalService* WZLocalService::g_service = nullptr;

WZLocalService::WZLocalService()
{
    set_defaults(false);
}

WZLocalService::WZLocalService(const WZLocalService& other)
    : WZCloudService(other)
{
}

WZLocalService::~WZLocalService() = default;

WZLocalService& WZLocalService::operator=(const WZLocalService& other)
{
    WZCloudService::operator=(other);
    return *this;
}

bool WZLocalService::operator==(const WZLocalService& other) const
{
    return WZCloudService::operator==(other);
}

void WZLocalService::set_defaults(bool base)
{
    if (base)
        WZCloudService::set_defaults(true);
    if (m_syncDir.empty()) {
        m_syncDir = wzparam()->get_system_value(C_CloudShareParam);
        (void)access_security_bookmark(C_CloudShareBookmark); // nothing to regain on this platform
    }
}

std::ostream& WZLocalService::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZLocalService", os, indent);
    dump.write_heading("Base Class");
    WZCloudService::dump(dump.get_stream(), indent + 1);
    return os;
}

WZLocalService* WZLocalService::instance()
{
    if (g_service == nullptr)
        g_service = new WZLocalService();
    return g_service;
}

int WZLocalService::set_syncdir(const std::string& path)
{
    std::string bookmark = path;
    m_shareDir = path;
    m_syncDir = wz_dirname(path);
    if (wz_dir_exists(path)) {
        bookmark.clear();
        m_syncDir = path;
    }
    // A choice that cannot be stored (a full disk, a settings file that
    // cannot be written) is told, and the service goes on with the folder
    // for this run: pressing OK never ends the program.
    const int value = WZ_CATCH_VALUE(wzparam()->set_system_value(C_CloudShareParam, m_syncDir));
    const int severity = wzhandle_error(value, WZErrSeverityFatal);
    // The entries and the read time of the old folder say nothing of the
    // new one.
    WZLocalService* service = instance();
    service->clear_entries();
    service->m_indexFile = service->index_file_name();
    // Another folder is another source: what this clock was found to be
    // against the old one's devices says nothing here.
    service->restore_clock();
    if (severity < WZErrSeverityError && !bookmark.empty())
        (void)store_security_bookmark(C_CloudShareBookmark, bookmark); // nothing to keep on this platform
    return value;
}

std::string WZLocalService::get_syncdir()
{
    if (m_syncDir.empty())
        m_syncDir = wzparam()->get_system_value(C_CloudShareParam);
    return m_syncDir;
}

bool WZLocalService::has_syncdir()
{
    const std::string dir = get_syncdir();
    return !dir.empty() && wz_dir_exists(dir);
}

std::string WZLocalService::local_name(const std::string& name) const
{
    if (m_syncDir.empty())
        return std::string();
    return m_syncDir + "/" + name;
}

std::string WZLocalService::cloud_name(const std::string& name) const
{
    return local_name(wz_filename(name));
}

std::string WZLocalService::index_file_name() const
{
    const std::string name = index_base_name("Local");
    return name.empty() ? name : local_name(name);
}

std::string WZLocalService::clock_identity() const
{
    const std::string name = index_base_name("Local");
    const std::string& dir = m_shareDir.empty() ? m_syncDir : m_shareDir;
    return name.empty() || dir.empty() ? std::string() : dir + "/" + name;
}

int WZLocalService::send(const std::string& fileName, const std::string& text)
{
    if (!has_syncdir())
        return wzwarning(WZErrC_FileNotExist, wzlocation(__FILE__, __LINE__),
                         "The shared folder \"%s\" is not set or does not exist.", m_syncDir.c_str());
    WZ_RETURN_ON_WARN(write_own_copy(fileName, text));
    return WZErrC_ok;
}

int WZLocalService::check_main()
{
    if (!has_syncdir())
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(WZCloudService::check_main());
    read_other_copies();
    return WZErrC_ok;
}

std::ostream& operator<<(std::ostream& os, const WZLocalService& service)
{
    return service.dump(os, 0);
}
