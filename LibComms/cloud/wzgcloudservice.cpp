/*
 * Runs the local mirror folder of the web drive and tells the web-drive service how to treat the
 * files in it. The first call of instance() creates the one service and hands the drive its
 * callbacks: which files to fetch, which may be sent, how the index is merged and what to do with
 * damaged or readable files. The drive knows files by bare name, so paths are cut down with
 * wz_filename before they are compared or noted.
 */
#include "LibComms/cloud/wzgcloudservice.h"

#include "LibComms/cloud/wzcfile.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"

#include <ostream>
#include <utility>

const std::string WZGCloudService::C_GDriveDir = "GoogleDrive";
WZGCloudService* WZGCloudService::g_service = nullptr;

WZGCloudService::WZGCloudService()
{
    set_defaults(false);
}

WZGCloudService::WZGCloudService(const WZGCloudService& other)
    : WZCloudService(other)
{
}

WZGCloudService::~WZGCloudService() = default;

WZGCloudService& WZGCloudService::operator=(const WZGCloudService& other)
{
    WZCloudService::operator=(other);
    return *this;
}

bool WZGCloudService::operator==(const WZGCloudService& other) const
{
    return WZCloudService::operator==(other);
}

void WZGCloudService::set_defaults(bool base)
{
    if (base)
        WZCloudService::set_defaults(true);
}

std::ostream& WZGCloudService::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZGCloudService", os, indent);
    dump.write_heading("Base Class");
    WZCloudService::dump(dump.get_stream(), indent + 1);
    return os;
}

std::string WZGCloudService::google_dir()
{
    return wzapplication()->get_cache_dir() + "/" + C_GDriveDir;
}

std::string WZGCloudService::gcloud_name(const std::string& name)
{
    return google_dir() + "/" + wz_filename(name);
}

int WZGCloudService::check_google_dir()
{
    if (wz_dir_exists(google_dir()))
        return WZErrC_ok;
    // An existing folder is accepted, so one that appears between the test above and this call is
    // no error.
    const int ret = WZ_PASS_ON(wz_create_dir(google_dir(), /*existing_ok=*/true));
    return iswzwarn(ret) ? ret : WZErrC_ok;
}

WZGCloudService* WZGCloudService::instance()
{
    if (g_service == nullptr) {
        // Set before the callbacks are registered, because they reach the service through
        // g_service rather than through a captured pointer.
        g_service = new WZGCloudService();
        WZGoogleService* drive = WZGoogleService::instance();
        drive->set_wanted([](const std::string& name) { return g_service->wanted(name); });
        // A copy that keeps coming damaged is refused as its host's; the
        // index, or the listing it is found by, as the index.
        drive->set_damaged([](const std::string& name, const std::string& why) {
            // An empty name stands for the listing, which is treated like the index because no
            // single host's copy is to blame.
            if (name.empty() || name == wz_filename(g_service->index_file_name()))
                g_service->refuse_index(name, why);
            else
                g_service->refuse_copy_file(name, why);
        });
        drive->set_read([](const std::string& name) {
            // Only the index and the listing are accepted here; a good read of a host's copy does
            // nothing at this point.
            if (name.empty() || name == wz_filename(g_service->index_file_name()))
                g_service->accept_index(name);
        });
        WZWebService::Rules rules;
        rules.owned = [](const std::string& name) { return g_service->owned(name); };
        rules.merged = [](const std::string& name) { return name == wz_filename(g_service->index_file_name()); };
        rules.merge = &WZCloudService::merge_index_text;
        drive->set_rules(std::move(rules));
    }
    return g_service;
}

bool WZGCloudService::wanted(const std::string& name) const
{
    if (name == wz_filename(index_file_name()))
        return true;
    const size_t at = name.find('@');
    return at != std::string::npos && m_synced.count(name.substr(at + 1)) > 0;
}

bool WZGCloudService::owned(const std::string& name) const
{
    if (name == wz_filename(index_file_name()))
        return true;
    const std::string prefix = get_host() + "@";
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

void WZGCloudService::note_write(const std::string& path, const std::string& text)
{
    WZGoogleService::instance()->note_written(wz_filename(path), text);
}

void WZGCloudService::note_synced(const std::string& fileName)
{
    // Stored without its folder, to match the part after '@' that wanted() looks up. Names are
    // only added, so a document stays wanted for the rest of the run.
    if (!fileName.empty())
        m_synced.insert(wz_filename(fileName));
}

std::string WZGCloudService::cloud_name(const std::string& name) const
{
    return gcloud_name(wz_filename(name));
}

std::string WZGCloudService::clock_source() const
{
    return std::string();
}

std::string WZGCloudService::index_file_name() const
{
    const std::string name = index_base_name("Google");
    // An empty base name is returned as it is; gcloud_name would turn it into the path of the
    // folder itself.
    return name.empty() ? name : gcloud_name(name);
}

int WZGCloudService::send(const std::string& fileName, const std::string& text)
{
    // The folder must exist before the copy is written into it; if it cannot be made, nothing is
    // written.
    WZ_RETURN_ON_WARN(check_google_dir());
    WZ_RETURN_ON_WARN(write_own_copy(fileName, text));
    return WZErrC_ok;
}

int WZGCloudService::check_main()
{
    // The order matters: the folder first, then the base check, then the other hosts' copies. A
    // warning from either of the first two returns early, and the copies are not read in that
    // round.
    WZ_RETURN_ON_WARN(check_google_dir());
    WZ_RETURN_ON_WARN(WZCloudService::check_main());
    read_other_copies();
    return WZErrC_ok;
}

std::ostream& operator<<(std::ostream& os, const WZGCloudService& service)
{
    return service.dump(os, 0);
}
