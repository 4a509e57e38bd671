// The web drive's OAuth2 sign-in against the stand-in provider.
//   Grant:    the consent page, the redirect to 127.0.0.1, the stored tokens.
//   Renewal:  a restart past the expiry refreshes without a browser; a
//             refused listing (401 or 403) signs in again.
//   Failure:  an error redirect, a refused token request and five silent
//             minutes end the grant, close the listener and signal it; a
//             busy port is a user warning.
//   Secrets:  tokens travel only in the Authorization header.
#include "tests/LibComms/googletest.h"

#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzdateutils.h"

#include "tests/common/wztest.h"

#include <QFile>
#include <QTcpServer>
#include <QUrlQuery>

#include <sstream>

using WZGoogleSignIn = GoogleFixture;

namespace {

// True when something listens on the port on any address: its line in the
// kernel's table of TCP sockets (state 0A), with the local address.
bool listening_on(int port, std::string* address = nullptr)
{
    // The kernel prints each address as hex IP and port, so port 8080 is sought as ":1F90": four
    // digits, zero-padded, in upper case to match the table. This table holds IPv4 sockets only.
    QFile table("/proc/net/tcp");
    // Without the table the answer is the same as for no listener. The tests that wait for the
    // listener to close therefore first expect true while the grant is running.
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QString hexPort = QStringLiteral(":%1").arg(port, 4, 16, QChar('0')).toUpper();
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // After the split, field 1 is the local address, field 2 the remote one and field 3 the
        // state. The size check passes over the empty piece behind the last newline, and matching
        // the port with its colon at the end of field 1 keeps it from matching digits of the IP.
        if (fields.size() > 3 && fields[1].endsWith(hexPort.toLatin1()) && fields[3] == "0A") {
            if (address)
                *address = fields[1].left(8).toStdString();
            return true;
        }
    }
    return false;
}

// Reads the setting with the date library directly, not through the service's read_date_setting,
// so that the check of the stored expiry does not lean on the code under test.
WZDate stored_date(const std::string& key)
{
    WZDate date;
    wzdate_parse_stored(cloudtest::setting(key), date);
    return date;
}

} // namespace

TEST_F(WZGoogleSignIn, AGrantAsksForConsentAndStoresTheTokens)
{
    make_service();
    // The counter is connected before start(), so a signal sent during the call would be counted
    // too.
    wztest::SignalCount approved(m_service.get(), &WZGoogleService::service_approved);
    ASSERT_EQ(m_service->start(), WZErrC_ok);
    std::string address;
    // Looked up before the first wait: the listener must already be open when start() returns,
    // because the redirect can arrive as soon as the consent page is opened.
    EXPECT_TRUE(listening_on(m_redirectPort, &address));
    EXPECT_EQ(address, "0100007F") << "the listener takes only this computer's connections";
    ASSERT_TRUE(wztest::wait_until([&] { return approved.count == 1; }));
    ASSERT_EQ(m_browser.opened.size(), 1);
    const QUrlQuery consent(m_browser.opened[0]);
    EXPECT_EQ(m_browser.opened[0].path(), "/o/oauth2/auth");
    EXPECT_EQ(consent.queryItemValue("response_type"), "code");
    EXPECT_EQ(consent.queryItemValue("client_id"), "client-1");
    // Full decoding is asked for because the address travels percent-encoded inside the query,
    // while the expected text is plain.
    EXPECT_EQ(consent.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              QStringLiteral("http://127.0.0.1:%1/cb").arg(m_redirectPort));
    EXPECT_EQ(consent.queryItemValue("scope", QUrl::FullyDecoded), m_server.base() + "/auth/drive.appdata");
    EXPECT_EQ(consent.queryItemValue("prompt"), "consent");
    EXPECT_EQ(consent.queryItemValue("access_type"), "offline");
    EXPECT_FALSE(consent.queryItemValue("state").isEmpty());
    EXPECT_EQ(cloudtest::setting(WZGoogleService::C_AuthTokenTag), "access-1");
    EXPECT_EQ(cloudtest::setting(WZGoogleService::C_RefreshTokenTag), "refresh-1");
    // What is stored is a point in time, 3600 seconds after C_Start, and not the lifetime itself.
    // A later run can then tell from the setting alone whether the token has expired.
    EXPECT_EQ(stored_date(WZGoogleService::C_AuthExpiresTag).get_time_t(), cloudtest::C_Start + 3600);
    EXPECT_FALSE(m_service->is_granting());
    EXPECT_TRUE(wztest::wait_until([&] { return !listening_on(m_redirectPort); }))
        << "the listener closes after the grant";
    ASSERT_TRUE(wztest::wait_until([&] { return m_service->is_connected(); }));
    const auto token = m_server.requests_to("/token");
    ASSERT_EQ(token.size(), 1);
    EXPECT_FALSE(token[0].line.contains("secret")) << "the client secret goes in the body, never the URL";
}

TEST_F(WZGoogleSignIn, EachGrantHasItsOwnStateAndAWrongStateIsRefused)
{
    make_service();
    m_server.wrongState = true;
    ASSERT_EQ(m_service->authorise(true), WZErrC_ok);
    ASSERT_TRUE(wztest::wait_until([&] { return m_browser.finished == 1; }));
    // The browser has delivered the redirect by now. Settling gives the service time to act on it,
    // so that the missing token request below means a refusal and not a slow answer.
    settle();
    EXPECT_TRUE(m_server.requests_to("/token").isEmpty()) << "a redirect with another state gets no token";
    // A redirect with a foreign state does not end the grant either: it stays open for the right
    // answer until its time runs out.
    EXPECT_TRUE(m_service->is_granting());
    // The grant is given up after five minutes; the next one has a new state.
    WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_GrantTimeoutSecs));
    // The timeout follows the test clock, but the service notices it only while events are
    // processed, hence the wait after the clock is moved.
    ASSERT_TRUE(wztest::wait_until([&] { return !m_service->is_granting(); }));
    m_server.wrongState = false;
    ASSERT_EQ(m_service->authorise(true), WZErrC_ok);
    ASSERT_TRUE(wztest::wait_until([&] { return m_service->is_authorised(); }));
    ASSERT_EQ(m_browser.opened.size(), 2);
    EXPECT_NE(QUrlQuery(m_browser.opened[0]).queryItemValue("state"),
              QUrlQuery(m_browser.opened[1]).queryItemValue("state"));
}

TEST_F(WZGoogleSignIn, RepeatedSignInsWhileAGrantRunsOpenTheConsentPageOnce)
{
    make_service();
    // With a browser that never follows the page, the first grant stays open, so the next two
    // calls meet a grant that is still running.
    m_browser.follow = false;
    ASSERT_EQ(m_service->authorise(true), WZErrC_ok);
    ASSERT_EQ(m_service->authorise(true), WZErrC_ok);
    EXPECT_EQ(m_service->start(), WZErrC_ok);
    EXPECT_EQ(m_browser.opened.size(), 1);
    // The second grant of the run connects nothing twice either.
    m_service->authorise(false);
    // Signing out has ended the unanswered grant, so the next call may open a second page, which
    // this time is answered.
    m_browser.follow = true;
    wztest::SignalCount approved(m_service.get(), &WZGoogleService::service_approved);
    ASSERT_EQ(m_service->authorise(true), WZErrC_ok);
    ASSERT_TRUE(wztest::wait_until([&] { return approved.count == 1; }));
    // A handler connected twice would show up as a second token request or a second approval.
    // Settling leaves time for these to arrive before the counts are checked.
    settle();
    EXPECT_EQ(m_browser.opened.size(), 2);
    EXPECT_EQ(m_server.requests_to("/token").size(), 1);
    EXPECT_EQ(approved.count, 1);
}

TEST_F(WZGoogleSignIn, AFailedGrantEndsClosesTheListenerLogsAndSignals)
{
    // Each row ends the grant at another stage: at the redirect, at the token request, or with no
    // redirect at all. The checks after the wait are the same for the three.
    const struct
    {
        const char* name;
        QString consentError;
        bool refuseToken;
        bool silent;
    } cases[] = {
        {"the user refuses consent", "access_denied", false, false},
        {"the token request is refused", "", true, false},
        {"no answer for five minutes", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_service();
        m_server.consentError = c.consentError;
        m_server.refuseToken = c.refuseToken;
        m_browser.follow = !c.silent;
        wztest::SignalCount failed(m_service.get(), &WZGoogleService::grant_failed);
        const std::string logBefore = cloudtest::cloud_log();
        ASSERT_EQ(m_service->authorise(true), WZErrC_ok);
        EXPECT_TRUE(listening_on(m_redirectPort));
        if (c.silent) {
            settle();
            EXPECT_TRUE(m_service->is_granting());
            // The limit is tested from both sides: one second short of it the grant must still
            // run, and the one second added afterwards must end it.
            WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_GrantTimeoutSecs - 1));
            settle();
            EXPECT_TRUE(m_service->is_granting()) << "the grant waits five minutes";
            WZDateUtils::advance_test_now(WZDuration(1));
        }
        ASSERT_TRUE(wztest::wait_until([&] { return failed.count == 1; }));
        EXPECT_FALSE(m_service->is_granting());
        EXPECT_FALSE(m_service->is_authorised());
        EXPECT_TRUE(wztest::wait_until([&] { return !listening_on(m_redirectPort); }));
        // The log is searched as a whole below, and an earlier row may already have left the same
        // text there. This comparison shows that the present row wrote something as well.
        EXPECT_NE(cloudtest::cloud_log(), logBefore);
        EXPECT_NE(cloudtest::cloud_log().find("sign-in ended without a token"), std::string::npos);
        m_service.reset();
        m_server.consentError.clear();
        m_server.refuseToken = false;
    }
}

TEST_F(WZGoogleSignIn, ABusyRedirectPortIsAUserWarning)
{
    QTcpServer squatter;
    // The port is taken on the loopback address, the one the service's own listener needs, so
    // opening that listener must fail.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, quint16(m_redirectPort)));
    make_service();
    wztest::SignalCount failed(m_service.get(), &WZGoogleService::grant_failed);
    const int value = m_service->authorise(true);
    EXPECT_EQ(WZErrDetails::compute_severity(value), WZErrSeverityWarnUser);
    EXPECT_NE(wzuserinfo_get().find("in use"), std::string::npos);
    // The warning has been checked, so it is cleared here and does not stay behind in the
    // process-wide error object.
    get_wzerror()->clear_all();
    // No wait comes before this check: the signal must have been sent by the time authorise()
    // returns.
    EXPECT_EQ(failed.count, 1);
    EXPECT_FALSE(m_service->is_granting());
    // The page must not open when nothing could receive its redirect.
    EXPECT_TRUE(m_browser.opened.isEmpty());
}

TEST_F(WZGoogleSignIn, ARestartPastTheExpiryRefreshesWithoutABrowser)
{
    store_valid_token("old-token");
    // The clock passes the expiry before the service is made, so the service finds an expired
    // token in the settings, together with the refresh token "refresh-0".
    WZDateUtils::advance_test_now(WZDuration(3601));
    make_service();
    wztest::SignalCount approved(m_service.get(), &WZGoogleService::service_approved);
    ASSERT_EQ(m_service->start(), WZErrC_ok);
    ASSERT_TRUE(wztest::wait_until([&] { return approved.count == 1; }));
    EXPECT_TRUE(m_browser.opened.isEmpty());
    const auto token = m_server.requests_to("/token");
    ASSERT_EQ(token.size(), 1);
    const QUrlQuery form(QString::fromUtf8(token[0].body));
    EXPECT_EQ(form.queryItemValue("grant_type"), "refresh_token");
    EXPECT_EQ(form.queryItemValue("refresh_token"), "refresh-0");
    EXPECT_EQ(form.queryItemValue("client_id"), "client-1");
    EXPECT_EQ(cloudtest::setting(WZGoogleService::C_AuthTokenTag), "access-1");
    EXPECT_EQ(cloudtest::setting(WZGoogleService::C_RefreshTokenTag), "refresh-0")
        << "a refresh keeps the refresh token already held";
    ASSERT_TRUE(wztest::wait_until([&] { return m_service->is_connected(); }));
}

TEST_F(WZGoogleSignIn, ARefusedListingSignsInAgainWhetherTheAnswerIs401Or403)
{
    for (const int status : {401, 403}) {
        SCOPED_TRACE(status);
        store_valid_token("revoked");
        make_service();
        // Drops the requests recorded in the previous round, since the counts and the first
        // listing below must belong to this status alone.
        m_server.clear_requests();
        m_server.fail_next("/drive/v2/files", status);
        ASSERT_EQ(m_service->start(), WZErrC_ok);
        // The refused token is not taken again: the stored refresh token
        // gets a new one, and the next cycle lists with it.
        ASSERT_TRUE(wztest::wait_until([&] { return m_service->is_connected(); }));
        const auto token = m_server.requests_to("/token");
        ASSERT_EQ(token.size(), 1);
        EXPECT_EQ(QUrlQuery(QString::fromUtf8(token[0].body)).queryItemValue("grant_type"), "refresh_token");
        const auto lists = m_server.requests_to("/drive/v2/files", "GET");
        // At least two, not exactly two: the refused listing and one with the new token are
        // required, and further cycles may add more. That is why the first and the last are
        // compared.
        ASSERT_GE(lists.size(), 2);
        EXPECT_EQ(lists[0].headers.value("authorization"), "Bearer revoked");
        EXPECT_EQ(lists.last().headers.value("authorization"), "Bearer access-1");
        m_service.reset();
    }
}

TEST_F(WZGoogleSignIn, AHeldTokenPastItsExpiryIsRenewedBeforeTheNextListing)
{
    store_valid_token();
    start_listed();
    m_server.clear_requests();
    // Exactly 3600 seconds on, the token must already count as expired, so this cycle has to renew
    // it. The listing is looked for after the second cycle.
    WZDateUtils::advance_test_now(WZDuration(3600));
    cycle();
    ASSERT_TRUE(wztest::wait_until([&] { return !m_server.requests_to("/token").isEmpty(); }));
    ASSERT_TRUE(wztest::wait_until([&] { return m_service->is_authorised() && !m_service->is_granting(); }));
    cycle();
    const auto lists = m_server.requests_to("/drive/v2/files", "GET");
    ASSERT_FALSE(lists.isEmpty());
    for (const auto& list : lists)
        EXPECT_EQ(list.headers.value("authorization"), "Bearer access-1") << "the expired token is never sent";
}

TEST_F(WZGoogleSignIn, SignOutDropsTheTokenTheRequestsCarry)
{
    store_valid_token();
    start_listed();
    m_service->authorise(false);
    EXPECT_EQ(cloudtest::setting(WZGoogleService::C_AuthTokenTag), "");
    EXPECT_EQ(cloudtest::setting(WZGoogleService::C_RefreshTokenTag), "");
    m_server.clear_requests();
    // A new file in the mirror gives the cycles something to send. Without it, the absence of
    // drive requests would prove less.
    wztest::write_file(mirror_path("Practice.zavozar"), "text\n");
    cycle();
    cycle();
    for (const auto& request : m_server.requests())
        EXPECT_NE(request.headers.value("authorization"), "Bearer stored-1") << request.line.constData();
    EXPECT_TRUE(m_server.requests_to("/drive/v2/files").isEmpty());
}

TEST_F(WZGoogleSignIn, TokensAppearInNoUrlLogOrDump)
{
    make_service();
    ASSERT_EQ(m_service->start(), WZErrC_ok);
    ASSERT_TRUE(wztest::wait_until([&] { return m_service->is_connected(); }));
    // The file makes the cycles go beyond listing, so that the URLs and log lines of a push are
    // searched as well.
    wztest::write_file(mirror_path("Practice.zavozar"), "text\n");
    cycle();
    cycle();
    std::ostringstream dump;
    m_service->dump(dump, 0);
    const std::string texts = cloudtest::cloud_log() + dump.str();
    for (const char* secret : {"access-1", "refresh-1", "secret-1234567890abcdefgh"}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(texts.find(secret), std::string::npos);
        for (const auto& request : m_server.requests())
            EXPECT_FALSE(request.line.contains(secret)) << request.line.constData();
    }
    // Shows that the token was really in use: without a request carrying it in the header, finding
    // it nowhere else would mean nothing.
    bool bearer = false;
    for (const auto& request : m_server.requests_to("/drive/v2/files"))
        bearer = bearer || request.headers.value("authorization") == "Bearer access-1";
    EXPECT_TRUE(bearer);
}

TEST_F(WZGoogleSignIn, WithoutClientIdOrSecretTheDriveIsUnavailableAndThatIsLoggedOnce)
{
    const struct
    {
        const char* name;
        const char* id;
        const char* secret;
    } cases[] = {{"no identifier", "", "secret"}, {"no secret", "client", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZGoogleService service;
        const std::string before = cloudtest::cloud_log();
        EXPECT_EQ(service.initialise(m_mirror, c.id, c.secret), WZErrC_ok);
        // Initialised twice with the same values on purpose: the second call must add no second
        // log line. The count of newlines in the text added since "before" checks this.
        EXPECT_EQ(service.initialise(m_mirror, c.id, c.secret), WZErrC_ok);
        EXPECT_FALSE(service.is_available());
        const std::string added = cloudtest::cloud_log().substr(before.size());
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    }
}

TEST_F(WZGoogleSignIn, BaseUrlsMustBeHttpsOrHttpToThisComputer)
{
    const struct
    {
        const char* name;
        const char* value;
        bool taken;
    } cases[] = {
        {"https", "https://drive.example.org", true},
        {"http to this computer", "http://127.0.0.1:9", true},
        {"http elsewhere", "http://drive.example.org", false},
        {"with a path", "https://drive.example.org/x", false},
        {"with user information", "https://me@drive.example.org", false},
        {"another scheme", "ftp://drive.example.org", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is written before the service is made, so that the service starts with it. A
        // refused value is not an error: api_url() then gives the default address.
        cloudtest::set_setting(WZGoogleService::C_ApiUrlTag, c.value);
        make_service();
        EXPECT_EQ(m_service->api_url().toStdString(), c.taken ? c.value : WZGoogleService::C_DefaultApiUrl);
    }
}

TEST_F(WZGoogleSignIn, DatesAreStoredInTheDatesOwnFormAndOlderTextsStillRead)
{
    const WZDate when = cloudtest::at(cloudtest::C_Start + 7200);
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"stored form", wzdate_stored_text(when)},
        {"older locale text", when.to_string("%D %T")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloudtest::set_setting(WZGoogleService::C_AuthExpiresTag, c.text);
        // Both texts must give the same second. The older one was written with a locale pattern,
        // so reading has to cope with more than the stored form.
        EXPECT_EQ(WZGoogleService::read_date_setting(WZGoogleService::C_AuthExpiresTag).get_time_t(),
                  when.get_time_t());
    }
    // Writing is stricter than reading: whichever form was read before, the setting ends up in the
    // stored form.
    ASSERT_EQ(WZGoogleService::write_date_setting(WZGoogleService::C_AuthExpiresTag, when), WZErrC_ok);
    const std::string stored = cloudtest::setting(WZGoogleService::C_AuthExpiresTag);
    EXPECT_EQ(stored, wzdate_stored_text(when)) << "no locale format, so no day and month swap";
}
