/*
 * Holds the web drive's tokens and picks the next step from a few flags and two back-off waits. A
 * renewal runs through renew(), started() and ended(), with granted() before ended() when it
 * brought a token. refused() drops the token and counts towards a pause, accepted() resets the
 * counts, and resume() reopens a sign-in whose waits are over.
 */
#include "LibComms/web/wzdrivesignin.h"

#include "LibDate/date/wzduration.h"

WZDriveSignIn::State WZDriveSignIn::state() const
{
    if (m_renewing)
        return E_Renewing;
    if (!m_token.empty())
        return E_Holding;
    return m_pause.next_try().is_ok() || m_unreached.next_try().is_ok() ? E_Paused : E_SignedOut;
}

bool WZDriveSignIn::past_expiry(const WZDate& now) const
{
    // A blank expiry does not count as past here, so a token granted without one stays held;
    // take_stored() treats blank as expired.
    return m_expires.is_ok() && !(now < m_expires);
}

bool WZDriveSignIn::drop_expired(const WZDate& now)
{
    if (m_token.empty() || !past_expiry(now))
        return false;
    m_token.clear();
    return true;
}

bool WZDriveSignIn::take_stored(const std::string& token, const std::string& refresh, const WZDate& expires,
                                const WZDate& now)
{
    m_token = token;
    if (!refresh.empty())
        m_refreshToken = refresh;
    m_expires = expires;
    const bool expired = !m_expires.is_ok() || !(now < m_expires);
    // The settings can still hold the token just refused; without the last test it would be taken
    // straight back.
    if (m_token.empty() || expired || m_token == m_refusedToken) {
        m_token.clear();
        return false;
    }
    return true;
}

WZDriveSignIn::Renewal WZDriveSignIn::renew()
{
    m_token.clear();
    if (m_refreshToken.empty() || m_refreshTried) {
        // granted() takes a new refresh token only when none is held, so a grant must start from
        // an empty one.
        m_refreshToken.clear();
        m_expires.set_blank();
        m_renewal = E_Grant;
        return m_renewal;
    }
    m_refreshTried = true;
    m_renewal = E_Refresh;
    return m_renewal;
}

void WZDriveSignIn::started(const WZDate& now)
{
    m_renewing = true;
    m_renewalStarted = now;
}

bool WZDriveSignIn::overdue(const WZDate& now) const
{
    const long timeout = m_renewal == E_Refresh ? C_RefreshTimeoutSecs : C_GrantTimeoutSecs;
    return m_renewing && now - m_renewalStarted >= WZDuration(timeout);
}

// Must come before ended(), which clears the flag tested here.
void WZDriveSignIn::unreached(const WZDate& now)
{
    // A grant is not tried again unasked: it opens the consent page.
    if (!m_renewing || m_renewal != E_Refresh)
        return;
    m_refreshTried = false;
    (void)m_unreached.failed(now); // told by what it holds back: the pushes
}

bool WZDriveSignIn::ended()
{
    const bool ran = m_renewing;
    m_renewing = false;
    return ran;
}

void WZDriveSignIn::granted(const std::string& token, const std::string& refresh, const WZDate& expires)
{
    m_token = token;
    if (m_refreshToken.empty())
        m_refreshToken = refresh;
    m_expires = expires;
    m_refusedToken.clear();
}

void WZDriveSignIn::sign_out()
{
    m_token.clear();
    m_refreshToken.clear();
    m_expires.set_blank();
}

WZDriveSignIn::Refusal WZDriveSignIn::refused(const std::string& sentWith, const WZDate& now)
{
    // Two requests sent with one token may both be refused: the first refusal empties m_token, so
    // the second is stale and uses up no renewal.
    if (sentWith != m_token || m_token.empty())
        return E_Stale;
    m_refusedToken = m_token;
    m_token.clear();
    if (m_renewals < C_MaxRenewals) {
        ++m_renewals;
        return E_Renew;
    }
    // A refresh and a grant were refused too: renewing again at once would
    // open the consent page without end.
    return m_pause.failed(now) ? E_FirstPause : E_Pause;
}

void WZDriveSignIn::accepted()
{
    m_renewals = 0;
    m_pause.succeeded();
    m_unreached.succeeded();
    // The refresh token renews the next expiry again.
    m_refreshTried = false;
}

bool WZDriveSignIn::resume(const WZDate& now)
{
    if (!m_token.empty() || m_renewing || m_pause.waiting(now) || m_unreached.waiting(now))
        return false;
    // Either wait may be the one that is over.
    const bool paused = m_pause.resume(now);
    const bool unreached = m_unreached.resume(now);
    if (!paused && !unreached)
        return false;
    // m_renewals is still 2 after a pause, so the next refusal pauses again at once.
    m_refreshTried = false;
    return true;
}
