// The web drive's OAuth2 sign-in against the stand-in provider.
//   Grant:    the consent page, the redirect to 127.0.0.1, the stored tokens.
//   Renewal:  a restart past the expiry refreshes without a browser.
//   Failure:  an error redirect, a refused token request and five silent
//             minutes end the grant, close the listener and signal it.
#include "tests/LibComms/googletest.h"

#include "LibDate/date/wzdateutils.h"

#include <QUrlQuery>

TEST_F(GoogleFixture, AGrantAsksForConsentAndStoresTheTokens)
{
    make_service();
    wztest::SignalCount approved(m_service.get(), &WZGoogleService::service_approved);
    ASSERT_EQ(m_service->start(), WZErrC_ok);
    ASSERT_TRUE(wztest::wait_until([&] { return approved.count == 1; }));
    ASSERT_EQ(m_browser.opened.size(), 1);
    const QUrlQuery consent(m_browser.opened[0]);
    EXPECT_EQ(consent.queryItemValue("response_type"), "code");
    EXPECT_EQ(consent.queryItemValue("client_id"), "client-1");
    EXPECT_EQ(consent.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              QStringLiteral("http://127.0.0.1:%1/cb").arg(m_redirectPort));
    EXPECT_EQ(consent.queryItemValue("scope", QUrl::FullyDecoded), m_server.base() + "/auth/drive.appdata");
    EXPECT_EQ(consent.queryItemValue("prompt"), "consent");
    EXPECT_EQ(consent.queryItemValue("access_type"), "offline");
    EXPECT_FALSE(consent.queryItemValue("state").isEmpty());
    EXPECT_EQ(cloudtest::setting(WZGoogleService::C_AuthTokenTag), "access-1");
    EXPECT_EQ(cloudtest::setting(WZGoogleService::C_RefreshTokenTag), "refresh-1");
    WZDate expires;
    wzdate_parse_stored(cloudtest::setting(WZGoogleService::C_AuthExpiresTag), expires);
    EXPECT_EQ(expires.get_time_t(), cloudtest::C_Start + 3600);
    EXPECT_FALSE(m_service->is_granting());
}
