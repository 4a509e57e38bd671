/*
 * Turns failures and successes into a wait and a time for the next try, worked out only from the
 * times passed in.
 */
#include "LibComms/cloud/wzbackoff.h"

#include "LibDate/date/wzduration.h"

bool WZBackOff::failed(const WZDate& now)
{
    if (waiting(now))
        return false;
    // With waits from 10 up to 35, doubling, failures after each wait give 10, 20, then 35.
    m_waitSecs = m_waitSecs == 0 ? m_firstSecs : grown(m_waitSecs);
    m_nextTry = now + WZDuration(m_waitSecs);
    if (m_told)
        return false;
    m_told = true;
    return true;
}

void WZBackOff::succeeded()
{
    m_waitSecs = 0;
    m_nextTry.set_blank();
    m_told = false;
}

long WZBackOff::lengthen()
{
    m_waitSecs = grown(current_wait());
    return m_waitSecs;
}

bool WZBackOff::resume(const WZDate& now)
{
    if (!m_nextTry.is_ok() || now < m_nextTry)
        return false;
    m_nextTry.set_blank();
    return true;
}
