#include "LibDatabase/db/wzdbtextclock.h"

#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"

namespace {

thread_local const WZDBTextClock* t_clock = nullptr;

} // namespace

WZDBTextClock::WZDBTextClock()
    : m_outer(t_clock)
    , m_now(t_clock ? t_clock->m_now : WZDateUtils::now())
{
    t_clock = this;
}

WZDBTextClock::~WZDBTextClock()
{
    t_clock = m_outer;
}

bool WZDBTextClock::more_than_a_day_before(const WZDate& when)
{
    if (t_clock)
        return more_than_a_day_before(when, t_clock->m_now);
    return more_than_a_day_before(when, WZDateUtils::now());
}

bool WZDBTextClock::more_than_a_day_before(const WZDate& when, const WZDate& now)
{
    constexpr long dayMicros = static_cast<long>(WZDate::C_DaySecs) * 1000000L;
    // Within one year the days between are the difference of the days of
    // the year: the length of the difference, without the calendar sums of
    // the date subtraction. Other years take the subtraction.
    if (when.get_year() == now.get_year()) {
        const long micros = (static_cast<long>(now.get_day_of_year()) - when.get_day_of_year()) * dayMicros
                            + (static_cast<long>(now.get_second_of_day()) - when.get_second_of_day()) * 1000000L
                            + (static_cast<long>(now.get_microsecond()) - when.get_microsecond());
        return micros > dayMicros;
    }
    return now - when > static_cast<long>(WZDate::C_DaySecs);
}
