// The web drive's sign-in rule on its own, every time given by the test.
//   Tokens:   a stored token is taken only while good (not empty, not
//             expired, not refused before); a held one past its expiry is
//             dropped; signing out drops every token.
//   Renewals: a refusal renews by a refresh, then by a grant from no
//             tokens; a refusal past those pauses, told once, with a wait
//             that doubles up to its longest; the drive taking a token
//             starts the rule afresh; a stale token's refusal changes
//             nothing; a renewal is overdue after the grant timeout.
//   Unreached: a refresh that reached no provider is tried again, as a
//             refresh, after a wait that doubles up to its longest; a
//             grant is not tried again unasked.
#include "LibComms/web/wzdrivesignin.h"

#include "LibDate/date/wzduration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

WZDate at(long seconds)
{
    WZDate date;
    date.set_time_t(seconds, WZDate::C_GMT);
    return date;
}

const long C_Now = 1800000000;

// A sign-in holding "t1" (refresh token "r1") until an hour from C_Now.
WZDriveSignIn holding()
{
    WZDriveSignIn signIn;
    EXPECT_TRUE(signIn.take_stored("t1", "r1", at(C_Now + 3600), at(C_Now)));
    return signIn;
}

// Runs the renewal the rule asks for to its end with `token`; the renewal
// it was.
WZDriveSignIn::Renewal renew_with(WZDriveSignIn& signIn, const std::string& token, long now)
{
    const WZDriveSignIn::Renewal renewal = signIn.renew();
    signIn.started(at(now));
    EXPECT_EQ(signIn.state(), WZDriveSignIn::E_Renewing);
    EXPECT_TRUE(signIn.ended());
    signIn.granted(token, "r-" + token, at(now + 3600));
    return renewal;
}

// Refuses the held token and that of each renewal the rule allows; the
// token of the last renewal, which is held.
std::string renew_to_the_last(WZDriveSignIn& signIn, long now)
{
    std::string token = signIn.token();
    for (int renewal = 0; renewal < WZDriveSignIn::C_MaxRenewals; ++renewal) {
        EXPECT_EQ(signIn.refused(token, at(now)), WZDriveSignIn::E_Renew);
        token += "+";
        renew_with(signIn, token, now);
    }
    return token;
}

} // namespace

TEST(WZDriveSignIn, AStoredTokenIsTakenOnlyWhileGood)
{
    struct Case
    {
        const char* name;
        std::string token;
        WZDate expires;
        bool good;
    };
    const Case cases[] = {
        {"valid for an hour", "t1", at(C_Now + 3600), true},
        {"valid for a second", "t1", at(C_Now + 1), true},
        {"no token", "", at(C_Now + 3600), false},
        {"expiring now", "t1", at(C_Now), false},
        {"expired", "t1", at(C_Now - 1), false},
        {"no expiry", "t1", WZDate(WZDate::E_Blank), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WZDriveSignIn signIn;
        EXPECT_EQ(signIn.take_stored(c.token, "r1", c.expires, at(C_Now)), c.good);
        EXPECT_EQ(signIn.token(), c.good ? c.token : std::string());
        EXPECT_EQ(signIn.state(), c.good ? WZDriveSignIn::E_Holding : WZDriveSignIn::E_SignedOut);
        EXPECT_EQ(signIn.refresh_token(), "r1") << "the refresh token is kept to renew with";
    }
}

TEST(WZDriveSignIn, ARefusedTokenIsNeverTakenAgainFromTheSettings)
{
    WZDriveSignIn signIn = holding();
    ASSERT_EQ(signIn.refused("t1", at(C_Now)), WZDriveSignIn::E_Renew);
    EXPECT_FALSE(signIn.take_stored("t1", "", at(C_Now + 3600), at(C_Now)));
    EXPECT_EQ(signIn.refresh_token(), "r1") << "an empty stored refresh token keeps the one held";
    // Another token is taken; once a renewal brings a token, the refused
    // one is no longer remembered.
    EXPECT_TRUE(signIn.take_stored("t2", "", at(C_Now + 3600), at(C_Now)));
    signIn.granted("t3", "", at(C_Now + 3600));
    signIn.sign_out();
    EXPECT_TRUE(signIn.take_stored("t1", "", at(C_Now + 3600), at(C_Now)));
}

TEST(WZDriveSignIn, AHeldTokenPastItsExpiryIsDropped)
{
    WZDriveSignIn signIn = holding();
    EXPECT_FALSE(signIn.past_expiry(at(C_Now + 3599)));
    EXPECT_TRUE(signIn.past_expiry(at(C_Now + 3600)));
    EXPECT_FALSE(signIn.drop_expired(at(C_Now + 3599)));
    EXPECT_EQ(signIn.token(), "t1");
    EXPECT_TRUE(signIn.drop_expired(at(C_Now + 3600)));
    EXPECT_EQ(signIn.token(), "");
    EXPECT_FALSE(signIn.drop_expired(at(C_Now + 3600))) << "nothing held, nothing dropped";
}

TEST(WZDriveSignIn, SigningOutDropsEveryToken)
{
    WZDriveSignIn signIn = holding();
    signIn.sign_out();
    EXPECT_EQ(signIn.token(), "");
    EXPECT_EQ(signIn.refresh_token(), "");
    EXPECT_FALSE(signIn.expires().is_ok());
    EXPECT_EQ(signIn.state(), WZDriveSignIn::E_SignedOut);
    EXPECT_EQ(signIn.renew(), WZDriveSignIn::E_Grant) << "without a refresh token only a grant signs in";
}

TEST(WZDriveSignIn, ARefusalRenewsByARefreshThenByAGrantThenPauses)
{
    WZDriveSignIn signIn = holding();
    ASSERT_EQ(signIn.refused("t1", at(C_Now)), WZDriveSignIn::E_Renew);
    EXPECT_EQ(signIn.state(), WZDriveSignIn::E_SignedOut);
    EXPECT_EQ(renew_with(signIn, "t2", C_Now), WZDriveSignIn::E_Refresh);
    EXPECT_EQ(signIn.refresh_token(), "r1") << "a refresh keeps the refresh token";
    EXPECT_EQ(signIn.token(), "t2");

    ASSERT_EQ(signIn.refused("t2", at(C_Now)), WZDriveSignIn::E_Renew);
    const WZDriveSignIn::Renewal second = signIn.renew();
    EXPECT_EQ(second, WZDriveSignIn::E_Grant) << "one refresh until the drive takes a token";
    EXPECT_EQ(signIn.refresh_token(), "") << "a grant starts from no tokens";
    EXPECT_FALSE(signIn.expires().is_ok());
    signIn.started(at(C_Now));
    ASSERT_TRUE(signIn.ended());
    signIn.granted("t3", "r3", at(C_Now + 3600));
    EXPECT_EQ(signIn.refresh_token(), "r3");

    EXPECT_EQ(signIn.refused("t3", at(C_Now)), WZDriveSignIn::E_FirstPause);
    EXPECT_EQ(signIn.state(), WZDriveSignIn::E_Paused);
    EXPECT_EQ(signIn.retry_secs(), WZDriveSignIn::C_RefusedRetrySecs);
}

TEST(WZDriveSignIn, APausedSignInWaitsLongerEachTimeAndIsToldOnce)
{
    WZDriveSignIn signIn = holding();
    long now = C_Now;
    std::string token = renew_to_the_last(signIn, now);
    // Enough pauses to reach the longest wait and stay there.
    for (int pause = 0; pause < 12; ++pause) {
        SCOPED_TRACE("pause " + std::to_string(pause));
        const long wait = std::min(static_cast<long>(WZDriveSignIn::C_RefusedRetrySecs) << pause,
                                   static_cast<long>(WZDriveSignIn::C_RefusedRetryMaxSecs));
        EXPECT_EQ(signIn.refused(token, at(now)), pause == 0 ? WZDriveSignIn::E_FirstPause : WZDriveSignIn::E_Pause);
        EXPECT_EQ(signIn.retry_secs(), wait);
        EXPECT_FALSE(signIn.resume(at(now + wait - 1)));
        EXPECT_EQ(signIn.state(), WZDriveSignIn::E_Paused);
        now += wait;
        ASSERT_TRUE(signIn.resume(at(now)));
        EXPECT_EQ(signIn.state(), WZDriveSignIn::E_SignedOut);
        EXPECT_FALSE(signIn.resume(at(now))) << "resumed once";
        token += "+";
        EXPECT_EQ(renew_with(signIn, token, now), WZDriveSignIn::E_Refresh) << "a resumed sign-in refreshes first";
    }
}

TEST(WZDriveSignIn, ARenewingSignInIsNotResumed)
{
    WZDriveSignIn signIn = holding();
    std::string token = renew_to_the_last(signIn, C_Now);
    ASSERT_EQ(signIn.refused(token, at(C_Now)), WZDriveSignIn::E_FirstPause);
    (void)signIn.renew(); // the user signs in by hand meanwhile
    signIn.started(at(C_Now));
    EXPECT_FALSE(signIn.resume(at(C_Now + WZDriveSignIn::C_RefusedRetryMaxSecs)));
}

TEST(WZDriveSignIn, TheDriveTakingATokenStartsTheRuleAfresh)
{
    WZDriveSignIn signIn = holding();
    std::string token = renew_to_the_last(signIn, C_Now);
    ASSERT_EQ(signIn.refused(token, at(C_Now)), WZDriveSignIn::E_FirstPause);
    ASSERT_EQ(signIn.refused(token, at(C_Now)), WZDriveSignIn::E_Stale) << "dropped already";
    ASSERT_TRUE(signIn.resume(at(C_Now + WZDriveSignIn::C_RefusedRetrySecs)));
    token += "+";
    renew_with(signIn, token, C_Now);
    signIn.accepted();
    EXPECT_EQ(signIn.state(), WZDriveSignIn::E_Holding);
    EXPECT_EQ(signIn.retry_secs(), 0);
    // Two renewals again, the first a refresh, and the next pause is the
    // first wait, told again.
    const std::vector<WZDriveSignIn::Renewal> expected{WZDriveSignIn::E_Refresh, WZDriveSignIn::E_Grant};
    for (const WZDriveSignIn::Renewal renewal : expected) {
        ASSERT_EQ(signIn.refused(token, at(C_Now)), WZDriveSignIn::E_Renew);
        token += "+";
        EXPECT_EQ(renew_with(signIn, token, C_Now), renewal);
    }
    EXPECT_EQ(signIn.refused(token, at(C_Now)), WZDriveSignIn::E_FirstPause);
    EXPECT_EQ(signIn.retry_secs(), WZDriveSignIn::C_RefusedRetrySecs);
}

TEST(WZDriveSignIn, ARefusalOfAnotherTokenChangesNothing)
{
    for (const std::string sentWith : {"", "t0", "t1+", "T1"}) {
        SCOPED_TRACE("sent with \"" + sentWith + "\"");
        WZDriveSignIn signIn = holding();
        EXPECT_EQ(signIn.refused(sentWith, at(C_Now)), WZDriveSignIn::E_Stale);
        EXPECT_EQ(signIn.token(), "t1");
        EXPECT_EQ(signIn.state(), WZDriveSignIn::E_Holding);
        EXPECT_TRUE(signIn.take_stored("t1", "", at(C_Now + 3600), at(C_Now))) << "not remembered as refused";
        // Nor does it count as a renewal: two refusals of the held token
        // still renew.
        renew_to_the_last(signIn, C_Now);
    }
    WZDriveSignIn none;
    EXPECT_EQ(none.refused("", at(C_Now)), WZDriveSignIn::E_Stale) << "no token held";
}

TEST(WZDriveSignIn, ARenewalIsOverdueAfterTheGrantTimeout)
{
    WZDriveSignIn signIn;
    EXPECT_FALSE(signIn.overdue(at(C_Now + WZDriveSignIn::C_GrantTimeoutSecs))) << "none runs";
    EXPECT_FALSE(signIn.ended());
    signIn.started(at(C_Now));
    EXPECT_TRUE(signIn.renewing());
    EXPECT_FALSE(signIn.overdue(at(C_Now + WZDriveSignIn::C_GrantTimeoutSecs - 1)));
    EXPECT_TRUE(signIn.overdue(at(C_Now + WZDriveSignIn::C_GrantTimeoutSecs)));
    EXPECT_TRUE(signIn.ended());
    EXPECT_FALSE(signIn.ended()) << "ended once";
    EXPECT_FALSE(signIn.overdue(at(C_Now + WZDriveSignIn::C_GrantTimeoutSecs)));
}

TEST(WZDriveSignIn, ARefreshThatReachedNoProviderIsTriedAgainAsARefreshAfterAGrowingWait)
{
    WZDriveSignIn signIn;
    ASSERT_FALSE(signIn.take_stored("t0", "r0", at(C_Now - 1), at(C_Now))) << "expired";
    long now = C_Now;
    // Enough ends without an answer to reach the longest wait and stay.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const long wait = std::min(static_cast<long>(WZDriveSignIn::C_UnreachedRetrySecs) << round,
                                   static_cast<long>(WZDriveSignIn::C_UnreachedRetryMaxSecs));
        ASSERT_EQ(signIn.renew(), WZDriveSignIn::E_Refresh) << "never a grant: no refresh was refused";
        signIn.started(at(now));
        EXPECT_TRUE(signIn.refreshing());
        EXPECT_FALSE(signIn.overdue(at(now + WZDriveSignIn::C_RefreshTimeoutSecs - 1)));
        EXPECT_TRUE(signIn.overdue(at(now + WZDriveSignIn::C_RefreshTimeoutSecs)));
        signIn.unreached(at(now));
        EXPECT_TRUE(signIn.ended());
        EXPECT_EQ(signIn.state(), WZDriveSignIn::E_Paused);
        EXPECT_FALSE(signIn.resume(at(now + wait - 1)));
        now += wait;
        ASSERT_TRUE(signIn.resume(at(now)));
        EXPECT_FALSE(signIn.resume(at(now))) << "resumed once";
    }
    // Reached at last: the next failure waits the first wait again.
    renew_with(signIn, "t1", now);
    signIn.accepted();
    ASSERT_TRUE(signIn.drop_expired(at(now + 3600)));
    ASSERT_EQ(signIn.renew(), WZDriveSignIn::E_Refresh);
    signIn.started(at(now + 3600));
    signIn.unreached(at(now + 3600));
    EXPECT_TRUE(signIn.ended());
    EXPECT_FALSE(signIn.resume(at(now + 3600 + WZDriveSignIn::C_UnreachedRetrySecs - 1)));
    EXPECT_TRUE(signIn.resume(at(now + 3600 + WZDriveSignIn::C_UnreachedRetrySecs)));

    // A grant that reached no provider waits for the user: it is never
    // resumed (it would open the consent page unasked).
    WZDriveSignIn granting;
    ASSERT_EQ(granting.renew(), WZDriveSignIn::E_Grant);
    granting.started(at(C_Now));
    EXPECT_FALSE(granting.refreshing());
    EXPECT_FALSE(granting.overdue(at(C_Now + WZDriveSignIn::C_RefreshTimeoutSecs)));
    granting.unreached(at(C_Now));
    EXPECT_TRUE(granting.ended());
    EXPECT_EQ(granting.state(), WZDriveSignIn::E_SignedOut);
    EXPECT_FALSE(granting.resume(at(C_Now + WZDriveSignIn::C_UnreachedRetryMaxSecs)));
}
