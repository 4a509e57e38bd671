#include "tests/LibComms/googletest.h"

#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzdateutils.h"

#include "tests/common/wztest.h"

#include <QDateTime>
#include <QCryptographicHash>
#include <QTcpServer>

QString googletest::iso(long seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODateWithMs);
}

void GoogleFixture::SetUp()
{
    cloudtest::install_store();
    // Reports end in the error chain, not in a dialog.
    get_wzerror()->set_errorui(false);
    WZDateUtils::set_test_now(cloudtest::at(cloudtest::C_Start));
    const std::string base = m_server.base().toStdString();
    cloudtest::set_setting(WZGoogleService::C_ApiUrlTag, base);
    cloudtest::set_setting(WZGoogleService::C_AuthUrlTag, base);
    cloudtest::set_setting(WZGoogleService::C_TokenUrlTag, base);
    m_redirectPort = free_port();
    cloudtest::set_setting(WZGoogleService::C_RedirectPortTag, std::to_string(m_redirectPort));
    cloudtest::set_setting(WZGoogleService::C_LastSyncTag,
                           wzdate_stored_text(cloudtest::at(cloudtest::C_Start - 1000)));
    for (const std::string& key :
         {WZGoogleService::C_AuthTokenTag, WZGoogleService::C_RefreshTokenTag, WZGoogleService::C_AuthExpiresTag})
        cloudtest::set_setting(key, "");
    WZGoogleService::set_browser_opener([this](const QUrl& url) { m_browser.open(url); });
    m_mirror = wztest::temp_dir();
}

void GoogleFixture::TearDown()
{
    m_service.reset();
    // Replies and listeners end with the service; let their deletions run.
    wztest::drain_events();
    WZGoogleService::set_browser_opener(nullptr);
    WZDateUtils::clear_test_now();
    get_wzerror()->clear_all();
    get_wzerror()->set_errorui(true);
}

void GoogleFixture::store_valid_token(const std::string& token)
{
    cloudtest::set_setting(WZGoogleService::C_AuthTokenTag, token);
    cloudtest::set_setting(WZGoogleService::C_RefreshTokenTag, "refresh-0");
    cloudtest::set_setting(WZGoogleService::C_AuthExpiresTag,
                           wzdate_stored_text(WZDateUtils::now() + WZDuration(3600)));
}

std::string GoogleFixture::new_round(const std::string& text, long modified)
{
    store_valid_token();
    cloudtest::set_setting(WZGoogleService::C_LastSyncTag,
                           wzdate_stored_text(cloudtest::at(cloudtest::C_Start - 1000)));
    m_mirror = wztest::temp_dir();
    const std::string path = mirror_path("Practice.zavozar");
    wztest::write_file(path, text);
    cloudtest::set_mtime(path, modified);
    record_last_step("before\n");
    return path;
}

void GoogleFixture::empty_drive()
{
    store_valid_token();
    m_mirror = wztest::temp_dir();
    m_server.files().clear();
    m_server.clear_requests();
}

void GoogleFixture::record_last_step(const std::string& content)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Md5);
    wztest::write_file(m_mirror + ".sync", "Practice.zavozar - " + digest.toHex().toStdString() + " -\n");
}

void GoogleFixture::make_service()
{
    m_service.reset(new WZGoogleService());
    ASSERT_EQ(m_service->initialise(m_mirror, "client-1", "secret-1234567890abcdefgh"), WZErrC_ok);
}

void GoogleFixture::start_listed()
{
    if (!m_service)
        make_service();
    ASSERT_EQ(m_service->start(), WZErrC_ok);
    ASSERT_TRUE(wztest::wait_until([this] { return m_service->is_connected(); }));
    ASSERT_TRUE(settle());
}

void GoogleFixture::cycle()
{
    m_service->timer_triggred();
    settle();
}

bool GoogleFixture::busy() const
{
    if (m_browser.running > 0)
        return true;
    if (!m_service)
        return false;
    // A grant ends without the test when it is a refresh or the browser
    // follows the consent page with the state it was sent; otherwise it
    // waits for the user.
    if (m_service->is_granting() && m_browser.follow && !m_server.wrongState)
        return true;
    // A listing not yet handled, or a file on its way: a push's lookup,
    // create, upload and details keep it uploading.
    if (m_service->listing_in_progress())
        return true;
    for (int i = 0; i < m_service->get_nfiles(); ++i) {
        const int state = m_service->get_file(i)->get_state();
        if (state == WZWebFile::E_Uploading || state == WZWebFile::E_Downloading)
            return true;
    }
    return false;
}

bool GoogleFixture::settle()
{
    // What the end of one request sets going (the next request, a queued
    // wake-up of the cycle, a deletion) is posted when it is not sent at
    // once: the queue is drained and the state looked at again, until both
    // are quiet.
    for (int round = 0; round < 100; ++round) {
        if (!wztest::wait_until([this] { return !busy(); }))
            return false;
        wztest::drain_events();
        if (!busy())
            return true;
    }
    return false;
}

int GoogleFixture::free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}
