/*
 * Places input events on the program's clock by tracking the least offset between the two clocks.
 */
#include "LibGui/base/wzinputclock.h"

#include <limits>

namespace {
// The largest timestamp whose microseconds are counted without overflow.
const unsigned long C_LargestStamp = static_cast<unsigned long>(std::numeric_limits<long long>::max() / 4000);

long long micro(unsigned long stamp)
{
    return static_cast<long long>(stamp) * 1000;
}
} // namespace

WZInputClock::Moment WZInputClock::learn(unsigned long stamp, long long now)
{
    Moment moment;
    moment.handled = now;
    moment.placed = now;
    if (stamp == 0 || stamp > C_LargestStamp)
        return moment;
    moment.stamp = stamp;
    const long long offset = now - micro(stamp);
    // Stamp 1000 handled at 5000000 gives offset 4000000. Stamp 1300 handled at 5250000 lowers it
    // to 3950000, so made() now places the first at 4950000.
    if (!m_known || offset - m_leastUs > C_LongestWaitUs) {
        m_known = true;
        m_leastUs = offset;
        ++m_era;
    } else if (offset < m_leastUs) {
        m_leastUs = offset;
    }
    moment.era = m_era;
    moment.placed = micro(stamp) + m_leastUs;
    return moment;
}

long long WZInputClock::made(const Moment& moment) const
{
    // An older era's offset is gone, so the stored place is used.
    if (moment.stamp == 0 || moment.era != m_era)
        return moment.placed;
    return micro(moment.stamp) + m_leastUs;
}
