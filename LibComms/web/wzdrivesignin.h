#pragma once

#include "LibComms/cloud/wzbackoff.h"
#include "LibDate/date/wzdate.h"

#include <string>

// The web drive's sign-in rule: which token the requests carry, when and how
// it is renewed, and what the drive's refusal of it leads to. It holds no
// network and no settings: the web-drive service runs the refresh or grant
// asked for here, tells how it ended, and tells what the drive said of a
// token. Every answer is worked out from the times it is given, so the rule
// is tested on its own, without a clock.
//
// States (state()):
//   E_SignedOut  no token and nothing running: a sign-in starts a renewal.
//   E_Holding    a token the requests carry.
//   E_Renewing   a refresh or a grant runs; never more than one.
//   E_Paused     the drive refused the tokens of a refresh and of a grant:
//                nothing is renewed until retry_at().
//
// The rule:
//   1. A token is good until its expiry; one past it is renewed before the
//      drive refuses it.
//   2. A token the drive refused is dropped and never taken again from the
//      settings.
//   3. A renewal is a refresh while a refresh token is held and no refresh
//      has run since the drive last took a token; else it is a grant (the
//      consent page), which starts from no tokens at all.
//   4. A refusal of the token held renews it, at most twice (a refresh, then
//      a grant) until the drive takes a token.
//   5. A refusal past those pauses the sign-in: the user is told once, and
//      the sign-in is tried again, with a refresh first, after
//      C_RefusedRetrySecs, doubled at each further refusal up to
//      C_RefusedRetryMaxSecs (the wait of WZBackOff).
//   6. The drive took a token: renewals, wait and telling start afresh.
//   7. A refresh that reached no provider (no answer, a reset, a failing
//      server) says nothing of the tokens: it counts as no refresh tried,
//      and it is tried again after C_UnreachedRetrySecs, doubled at each
//      further such end up to C_UnreachedRetryMaxSecs (the wait of
//      WZBackOff). A refresh without an answer for C_RefreshTimeoutSecs
//      ended so. A grant waits C_GrantTimeoutSecs for the user and is
//      never tried again unasked (it opens the consent page).
// A refusal of a request sent with a token no longer held says nothing of
// the one held: it changes nothing.
class WZDriveSignIn
{
public:
    // A grant with no answer for this long is given up; a refresh, a plain
    // request, sooner (rule 7).
    static constexpr int C_GrantTimeoutSecs = 300;
    static constexpr int C_RefreshTimeoutSecs = 60;
    // The first and the longest wait after a renewal that reached no
    // provider (rule 7).
    static constexpr int C_UnreachedRetrySecs = 30;
    static constexpr int C_UnreachedRetryMaxSecs = 600;
    // The first wait of a paused sign-in, and the longest (rule 5).
    static constexpr int C_RefusedRetrySecs = 600;
    static constexpr int C_RefusedRetryMaxSecs = 6 * 3600;
    // Renewals after a refusal before the sign-in pauses (rule 4).
    static constexpr int C_MaxRenewals = 2;

    enum State { E_SignedOut, E_Holding, E_Renewing, E_Paused };
    // The renewal to run (rule 3).
    enum Renewal { E_Refresh, E_Grant };
    // What a refusal leads to: nothing (a stale token), a renewal, or a
    // pause, told to the user at the first since the drive took a token.
    enum Refusal { E_Stale, E_Renew, E_Pause, E_FirstPause };

    State state() const;
    // The token the requests carry; empty while none is held.
    const std::string& token() const { return m_token; }
    const std::string& refresh_token() const { return m_refreshToken; }
    const WZDate& expires() const { return m_expires; }
    bool renewing() const { return m_renewing; }
    // The renewal running is a refresh.
    bool refreshing() const { return m_renewing && m_renewal == E_Refresh; }
    // The wait of a paused sign-in, in seconds; 0 while none was refused.
    int retry_secs() const { return static_cast<int>(m_pause.wait_secs()); }

    // Rule 1: the token held, if any, is past its expiry.
    bool past_expiry(const WZDate& now) const;
    // Rule 1: a held token past its expiry is dropped. True when it was.
    bool drop_expired(const WZDate& now);
    // Rules 1 and 2: the stored token, its refresh token (an empty one keeps
    // the refresh token held) and its expiry, taken while no token is held.
    // True when the token is good to send; false when a renewal must run.
    bool take_stored(const std::string& token, const std::string& refresh, const WZDate& expires, const WZDate& now);
    // Rule 3: the renewal to run next, with the tokens it drops: the token
    // held, and for a grant the refresh token and the expiry too.
    Renewal renew();
    // The renewal asked for runs from now on.
    void started(const WZDate& now);
    // A grant running since C_GrantTimeoutSecs or more, a refresh since
    // C_RefreshTimeoutSecs.
    bool overdue(const WZDate& now) const;
    // Rule 7: the renewal running reached no provider; the service ends it
    // (ended) and tries again once resume says so.
    void unreached(const WZDate& now);
    // The renewal ended; false when none ran.
    bool ended();
    // A renewal ended with a token; its refresh token is taken when none
    // is held.
    void granted(const std::string& token, const std::string& refresh, const WZDate& expires);
    // The user signed out: no tokens.
    void sign_out();
    // Rules 2, 4 and 5: the drive refused a request sent with `sentWith`.
    Refusal refused(const std::string& sentWith, const WZDate& now);
    // Rule 6: the drive took the token held.
    void accepted();
    // Rules 5 and 7: a paused sign-in whose wait is over is resumed, a
    // refresh allowed again. True when it was.
    bool resume(const WZDate& now);
    // A refresh may run again at the next renewal.
    void allow_refresh() { m_refreshTried = false; }

private:
    std::string m_token;
    std::string m_refreshToken;
    std::string m_refusedToken;
    WZDate m_expires;
    bool m_refreshTried = false;
    bool m_renewing = false;
    Renewal m_renewal = E_Grant;
    WZDate m_renewalStarted;
    // Renewals since the drive last took a token, and the pause after it
    // kept refusing them.
    int m_renewals = 0;
    WZBackOff m_pause{C_RefusedRetrySecs, C_RefusedRetryMaxSecs};
    // The wait after renewals that reached no provider.
    WZBackOff m_unreached{C_UnreachedRetrySecs, C_UnreachedRetryMaxSecs};
};
