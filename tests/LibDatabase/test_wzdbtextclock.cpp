// The text clock's age rule against the date arithmetic it stands for, and
// the one instant a scope holds.
#include "LibDatabase/db/wzdbtextclock.h"
#include "LibDate/date/wzduration.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <random>

namespace {

bool general_rule(const WZDate& when, const WZDate& now)
{
    return now - when > static_cast<long>(WZDate::C_DaySecs);
}

WZDate at(int year, int dayOfYear, int second, int micro)
{
    return WZDate(year, dayOfYear, second, micro, WZDate::C_GMT);
}

} // namespace

TEST(WZDBTextClock, AgeRuleMatchesTheDateArithmetic)
{
    const WZDate now = at(2026, 100, 43200, 500000);
    const WZDate newYear = at(2027, 1, 10, 0);
    struct Case
    {
        WZDate when;
        WZDate now;
    } cases[] = {
        {now, now},
        {at(2026, 99, 43200, 500000), now}, // exactly a day
        {at(2026, 99, 43200, 499999), now}, // a microsecond more
        {at(2026, 99, 43200, 500001), now},
        {at(2026, 99, 43199, 999999), now},
        {at(2026, 1, 0, 0), now},
        {at(2026, 300, 0, 0), now}, // after the clock
        {at(2026, 365, 86399, 999999), newYear},
        {at(2026, 365, 10, 0), newYear}, // exactly a day, across the year
        {at(2026, 365, 9, 999999), newYear},
        {at(2024, 366, 10, 1), at(2025, 1, 10, 0)}, // a leap year's last day
        {at(1999, 200, 0, 0), now},
        {WZDate(WZDate::E_Blank), now},
        {WZDate(WZDate::E_Invalid), now},
        {WZDate(WZDate::E_Zero), now},
    };
    for (const Case& c : cases)
        EXPECT_EQ(general_rule(c.when, c.now), WZDBTextClock::more_than_a_day_before(c.when, c.now))
            << c.when.get_year() << "/" << c.when.get_day_of_year() << " " << c.when.get_second_of_day() << "."
            << c.when.get_microsecond();

    // Random instants within three days either side of clocks near the turn
    // of a year and inside one.
    std::mt19937 random(48);
    const WZDate clocks[] = {now, newYear, at(2028, 366, 86000, 999999), at(2026, 2, 5, 0)};
    std::uniform_int_distribution<long> offset(-3L * 86400 * 1000000, 3L * 86400 * 1000000);
    for (const WZDate& clock : clocks) {
        for (int i = 0; i < 5000; ++i) {
            const long micros = offset(random);
            const WZDate when = clock - WZDuration(0, micros / 1000000, static_cast<int>(micros % 1000000));
            ASSERT_EQ(general_rule(when, clock), WZDBTextClock::more_than_a_day_before(when, clock))
                << when.get_year() << "/" << when.get_day_of_year() << " " << when.get_second_of_day() << "."
                << when.get_microsecond();
        }
    }
}

TEST(WZDBTextClock, AScopeJudgesAgainstTheInstantItOpenedAt)
{
    wztest::TestClock clock(WZDate(2026, 11, 12, 10, 0, 0, 0, WZDate::C_GMT));
    const WZDate when = WZDate(2026, 11, 11, 9, 59, 59, 0, WZDate::C_GMT); // a day and a second before
    const WZDate justInside = WZDate(2026, 11, 11, 10, 0, 30, 0, WZDate::C_GMT);
    EXPECT_TRUE(WZDBTextClock::more_than_a_day_before(when));
    EXPECT_FALSE(WZDBTextClock::more_than_a_day_before(justInside));
    {
        WZDBTextClock outer;
        clock.advance(60);
        // The system clock has moved past justInside's day; the text's has not.
        EXPECT_FALSE(WZDBTextClock::more_than_a_day_before(justInside));
        {
            WZDBTextClock inner;
            EXPECT_FALSE(WZDBTextClock::more_than_a_day_before(justInside));
        }
        EXPECT_FALSE(WZDBTextClock::more_than_a_day_before(justInside));
    }
    // With no scope open the clock is read again.
    EXPECT_TRUE(WZDBTextClock::more_than_a_day_before(justInside));
}
