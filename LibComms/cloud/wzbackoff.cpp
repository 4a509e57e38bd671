#include "LibComms/cloud/wzbackoff.h"

#include "LibDate/date/wzduration.h"

#include <algorithm>

bool WZBackOff::failed(const WZDate& now)
{
    if (waiting(now))
        return false;
    m_waitSecs = m_waitSecs == 0 ? m_firstSecs : std::min(2 * m_waitSecs, m_maxSecs);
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

bool WZBackOff::resume(const WZDate& now)
{
    if (!m_nextTry.is_ok() || now < m_nextTry)
        return false;
    m_nextTry.set_blank();
    return true;
}
