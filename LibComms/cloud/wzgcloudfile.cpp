/*
 * Presents a database copy in the web drive's mirror folder as a cloud file. Data goes through
 * WZGCloudService, which reads and writes the local folder, while progress, availability and
 * refused pushes are asked of WZGoogleService, which talks to the drive. The state kept here is
 * the base's file name, and setting it also tells the folder service that the document is synced.
 */
#include "LibComms/cloud/wzgcloudfile.h"

#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"

#include <ostream>

WZGCloudFile::WZGCloudFile()
{
    set_defaults(false);
}

WZGCloudFile::WZGCloudFile(const WZGCloudFile& other)
    : WZCloudFile(other)
{
}

WZGCloudFile::~WZGCloudFile() = default;

WZGCloudFile& WZGCloudFile::operator=(const WZGCloudFile& other)
{
    WZCloudFile::operator=(other);
    // Goes through set_filename again after the base assignment, so that the assigned name is also
    // noted as synced.
    set_filename(other.m_fileName);
    return *this;
}

void WZGCloudFile::set_defaults(bool base)
{
    if (base)
        WZCloudFile::set_defaults(true);
}

void WZGCloudFile::set_filename(const std::string& name)
{
    // The base call comes first because the line after it passes on the member, not the argument.
    WZCloudFile::set_filename(name);
    WZGCloudService::instance()->note_synced(m_fileName);
}

void WZGCloudFile::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZGCloudFile", out, indent);
    dump.write_heading("Base Class");
    WZCloudFile::dump(dump.get_stream(), indent + 1);
}

bool WZGCloudFile::is_available() const
{
    // The application's flag is tested first, so without drive support the service is not asked at
    // all.
    return WZApplication::has_gdrive() && WZGoogleService::instance()->is_available();
}

bool WZGCloudFile::download_in_progress() const
{
    return WZApplication::has_gdrive() && WZGoogleService::instance()->download_in_progress();
}

bool WZGCloudFile::upload_in_progress() const
{
    return WZApplication::has_gdrive() && WZGoogleService::instance()->upload_in_progress();
}

bool WZGCloudFile::init_in_progress() const
{
    const WZGoogleService* service = WZGoogleService::instance();
    // Until the first listing; not while the drive cannot be listed, when
    // the copy is not sent (see WZGoogleService::listing_failure).
    return WZApplication::has_gdrive() && service->is_available() && !service->is_connected()
           && service->listing_failure().empty();
}

bool WZGCloudFile::push_refused() const
{
    return WZApplication::has_gdrive() && WZGoogleService::instance()->push_refused();
}

void WZGCloudFile::retry_push()
{
    if (WZApplication::has_gdrive())
        WZGoogleService::instance()->retry_pushes();
}

bool WZGCloudFile::push_waits() const
{
    return false;
}

bool WZGCloudFile::has_data() const
{
    // Answered from the mirror folder, so a copy fetched earlier can still be found while the
    // drive is out of reach.
    return WZGCloudService::instance()->has_data(m_fileName);
}

std::string WZGCloudFile::read()
{
    std::string text;
    (void)WZ_PASS_ON(WZGCloudService::instance()->fetch(m_fileName, text)); // a failed fetch gives no text
    return text;
}

int WZGCloudFile::write(const std::string& text)
{
    // Success here means that the text is in the local folder, not that it has reached the drive;
    // sending it is left to the web-drive service.
    const int ret = WZ_PASS_ON(WZGCloudService::instance()->send(m_fileName, text));
    if (iswzwarn(ret))
        return ret;
    // Woken only after the write succeeded, since before that there is no new text to send.
    WZGoogleService::instance()->wake_up();
    return WZErrC_ok;
}

std::string WZGCloudFile::get_name() const
{
    return "Google Drive";
}

std::string WZGCloudFile::debug_info() const
{
    return WZGCloudService::instance()->debug_info();
}

WZCloudService* WZGCloudFile::service() const
{
    return WZGCloudService::instance();
}
