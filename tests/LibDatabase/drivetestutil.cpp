#include "tests/LibDatabase/drivetestutil.h"

#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzdateutils.h"

namespace drivetest {

SignedInDrive::SignedInDrive(wztest::WebStandIn& server, long validSecs, bool waitListed)
    : m_drive(WZGoogleService::instance())
    , m_endpoints{WZGoogleService::C_ApiUrlTag, WZGoogleService::C_AuthUrlTag, WZGoogleService::C_TokenUrlTag}
{
    for (const std::string& key : m_endpoints)
        (void)wzparam()->set_system_value(key, server.base().toStdString()); // a failure shows in connected()
    (void)wzparam()->set_system_value(WZGoogleService::C_AuthTokenTag, "access-1");
    (void)wzparam()->set_system_value(WZGoogleService::C_RefreshTokenTag, "refresh-1");
    if (iswzwarn(WZGoogleService::write_date_setting(WZGoogleService::C_AuthExpiresTag,
                                                     WZDateUtils::now() + WZDuration(validSecs))))
        return;
    if (iswzwarn(WZGCloudService::check_google_dir()))
        return;
    m_drive->set_defaults(true);
    if (iswzwarn(m_drive->initialise(WZGCloudService::google_dir(), "client-1", "secret-1234567890abcdefgh"))
        || iswzwarn(m_drive->start()))
        return;
    WZGoogleService* drive = m_drive;
    // Without the wait connected() stays false, whatever the drive does later.
    if (waitListed)
        m_connected = wztest::wait_until([drive] { return drive->is_connected(); });
}

SignedInDrive::~SignedInDrive()
{
    (void)m_drive->authorise(false); // signing out only forgets
    (void)m_drive->stop();           // nothing is signed in: nothing goes out
    WZGoogleService* drive = m_drive;
    // A listing still under way gets a limited time to end before the client and the endpoints are
    // taken away from it.
    wztest::wait_until([drive] { return !drive->listing_in_progress(); }, 2000);
    m_drive->set_defaults(true);
    (void)m_drive->initialise(WZGCloudService::google_dir(), "", ""); // only takes the folder
    for (const std::string& key : m_endpoints)
        (void)wzparam()->set_system_value(key, "");
}

} // namespace drivetest
