/*
 * Checks the date helpers: zone codes and their names, daylight time, calendar arithmetic, period
 * bounds and the current time. A zone code is twice the offset in seconds, with an odd value
 * marking daylight time: 7200 is one hour east, -36001 five hours west with daylight time. Months,
 * days and days of the year count from zero. The tests change shared state, namely the locale's
 * zones and first weekday, the replaceable clock and the process time zone, and several of them
 * check that a cached answer does not outlive such a change.
 */
#include "LibDate/date/wzdateutils.h"

#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateslot.h"
#include "tests/LibDate/datefixture.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

// A POSIX zone rule: five hours west, with daylight time from the second Sunday in March to the
// first Sunday in November. The rule is complete in itself and needs no zone database.
const char* const C_NewYork = "EST5EDT,M3.2.0,M11.1.0";

} // namespace

class WZDateUtilsTest : public DateFixture
{};

TEST_F(WZDateUtilsTest, ZoneCodeArithmetic)
{
    EXPECT_EQ(WZDateUtils::seconds_to_zone(3600, false, false), 7200);
    EXPECT_EQ(WZDateUtils::seconds_to_zone(-18000, true, false), -36001);
    // The last argument says that the offset already contains the daylight hour. That hour is
    // taken out first: -14400 becomes -18000, doubled to -36000 and marked as -36001.
    EXPECT_EQ(WZDateUtils::seconds_to_zone(-14400, true, true), -36001);
    EXPECT_EQ(WZDateUtils::seconds_to_zone(0, true, false), 1);
    // Twenty-five hours is out of range and gives zone 0, in the next case even without the
    // daylight mark.
    EXPECT_EQ(WZDateUtils::seconds_to_zone(90000, false, false), 0);
    EXPECT_EQ(WZDateUtils::seconds_to_zone(-90000, true, false), 0);

    // The second argument asks for the daylight hour to be included: -18000 plus 3600 is -14400.
    EXPECT_EQ(WZDateUtils::zone_to_seconds(-36001, true), -14400);
    EXPECT_EQ(WZDateUtils::zone_to_seconds(-36001, false), -18000);
    EXPECT_EQ(WZDateUtils::zone_to_seconds(7201, true), 7200);
    EXPECT_EQ(WZDateUtils::zone_to_seconds(1, true), 3600);

    // The mark moves a negative code away from zero. Halving -36001 truncates towards zero in C++,
    // so it gives -18000 just as -36000 does.
    const struct
    {
        int code;
        bool dst;
        int result;
    } flags[] = {
        {-36000, true, -36001}, {-36001, false, -36000}, {7201, true, 7201},
        {0, true, 1},           {1, false, 0},           {7200, false, 7200},
    };
    for (const auto& f : flags) {
        SCOPED_TRACE(f.code);
        EXPECT_EQ(WZDateUtils::set_dst_flag(f.code, f.dst), f.result) << f.code;
    }

    EXPECT_TRUE(WZDateUtils::zone_is_dst(-36001));
    EXPECT_TRUE(WZDateUtils::zone_is_dst(1));
    EXPECT_FALSE(WZDateUtils::zone_is_dst(-36000));
    EXPECT_TRUE(WZDateUtils::zones_equivalent(-36000, -36001));
    EXPECT_TRUE(WZDateUtils::zones_equivalent(7200, 7201));
    // Codes are equivalent when they differ in the daylight mark alone; 7202 is another offset,
    // one second further east.
    EXPECT_FALSE(WZDateUtils::zones_equivalent(7200, 7202));
}

TEST_F(WZDateUtilsTest, ZoneNames)
{
    // Codes from 90000 on lie beyond the concrete range and stand for local, kept and default
    // time. The second value matters only for 90001, which names the zone being kept. The code
    // 11000 is 5500 seconds, shown as 1 hour, 31 minutes and 40 seconds.
    const struct
    {
        int code;
        int kept;
        const char* name;
    } cases[] = {
        {90000, 0, "Local Time"},    {90001, 7200, "Keep (GMT+01)"}, {90001, 90000, "Keep (Local Time)"},
        {90001, 90002, "Keep"},      {90002, 0, "Local Time"},       {0, 90001, "GMT"},
        {1, 90001, "GMT DST"},       {-7201, 90001, "GMT-01 DST"},   {11000, 90001, "GMT+01:31:40"},
        {-1800, 90001, "GMT-00:15"}, {3600, 90001, "GMT+00:30"},     {86400, 90001, "GMT+12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZDateUtils::zone_to_string(c.code, c.kept), c.name) << c.code;
    }
    // The default code is looked up in the locale on each call, so its name follows the change.
    wzlocale()->set_timezone(-7200);
    EXPECT_EQ(WZDateUtils::zone_to_string(90002, 0), "GMT-01");
}

TEST_F(WZDateUtilsTest, SpecialCodesResolveWhenADateTakesThem)
{
    WZDate d(2024, 5, 1, 12, 0, 0, 0, 7200);
    // The original-time code leaves the date's zone alone, while the default code takes the
    // locale's zone at the time of the call. A date does not follow later changes of the locale
    // until its zone is set again.
    d.set_timezone(WZDate::C_OriginalTime);
    EXPECT_EQ(d.get_timezone(), 7200);
    d.set_timezone(WZDate::C_DefaultTime);
    EXPECT_EQ(d.get_timezone(), 0);
    wzlocale()->set_timezone(-7200);
    d.set_timezone(WZDate::C_DefaultTime);
    EXPECT_EQ(d.get_timezone(), -7200);
    d.set_timezone(123456); // neither concrete nor special: the default zone
    EXPECT_EQ(d.get_timezone(), -7200);
    d.set_timezone(WZDate::C_LocalTime);
    EXPECT_EQ(d.get_timezone(), 0);
}

TEST_F(WZDateUtilsTest, DaylightStateOfADayFollowsAZoneSwitch)
{
    // The days already asked are kept per zone: asking the same summer day
    // again under another zone must not answer from the first zone's table.
    {
        ScopedTz tz(C_NewYork);
        EXPECT_TRUE(WZDateUtils::date_is_dst(14, 6, 2024));
        // Asked twice so that the kept answer is used as well as the first one.
        EXPECT_TRUE(WZDateUtils::date_is_dst(14, 6, 2024));
    }
    {
        ScopedTz tz("UTC0");
        EXPECT_FALSE(WZDateUtils::date_is_dst(14, 6, 2024));
    }
    ScopedTz tz(C_NewYork);
    EXPECT_TRUE(WZDateUtils::date_is_dst(14, 6, 2024));
    // Out-of-range days are normalised: 40 January is 10 February, in winter.
    EXPECT_FALSE(WZDateUtils::date_is_dst(40, 0, 2024));
    // Day 0 is the first of July, the lowest valid day of the month.
    EXPECT_TRUE(WZDateUtils::date_is_dst(0, 6, 2024));
}

TEST_F(WZDateUtilsTest, LocalZoneTakesTheDaylightStateOfTheDay)
{
    ScopedTz tz(C_NewYork);
    // The local zone is given with its daylight mark, yet a winter date must drop it: the mark is
    // decided by the day of the date, not by the code.
    wzlocale()->set_local_timezone(-36001);
    EXPECT_FALSE(WZDateUtils::date_is_dst(14, 0, 2024));
    EXPECT_TRUE(WZDateUtils::date_is_dst(14, 6, 2024));
    WZDate winter(2024, 0, 14, 12, 0, 0, 0, WZDate::C_LocalTime);
    WZDate summer(2024, 6, 14, 12, 0, 0, 0, WZDate::C_LocalTime);
    EXPECT_EQ(winter.get_timezone(), -36000);
    EXPECT_EQ(summer.get_timezone(), -36001);
    // Wall clock 12:00 is 17:00 UTC in winter and 16:00 UTC in summer.
    EXPECT_EQ(winter.get_second_of_day(), 17 * 3600);
    EXPECT_EQ(summer.get_second_of_day(), 16 * 3600);
    EXPECT_TRUE(WZDateUtils::date_is_local(summer));
    // The offset is right, but in July the local code carries the mark, so an unmarked date does
    // not count as local.
    EXPECT_FALSE(WZDateUtils::date_is_local(WZDate(2024, 6, 14, 12, 0, 0, 0, -36000)));
    // The daylight state is read on the date's own calendar day.
    EXPECT_EQ(WZDateUtils::start_day(summer).get_timezone(), -36001);
    // On 31 March daylight time is in force, but the start of the month falls before the switch,
    // so its code loses the mark.
    EXPECT_EQ(WZDateUtils::start_month(WZDate(2024, 2, 30, 12, 0, 0, 0, WZDate::C_LocalTime)).get_timezone(), -36000);
}

TEST_F(WZDateUtilsTest, CalendarLengthsAndConversions)
{
    // Century years are leap years only when divisible by 400. The rule is carried through year 0
    // and negative years.
    EXPECT_EQ(WZDateUtils::days_in_year(1900), 365);
    EXPECT_EQ(WZDateUtils::days_in_year(2000), 366);
    EXPECT_EQ(WZDateUtils::days_in_year(2024), 366);
    EXPECT_EQ(WZDateUtils::days_in_year(0), 366);
    EXPECT_EQ(WZDateUtils::days_in_year(-4), 366);
    EXPECT_EQ(WZDateUtils::days_in_month(1, 2024), 29);
    EXPECT_EQ(WZDateUtils::days_in_month(1, 2100), 28);
    EXPECT_EQ(WZDateUtils::days_in_month(12, 2023), 31);  // January 2024
    // Months outside 0 to 11 carry into the year: -11 plus 12 is month 1 of the year before.
    EXPECT_EQ(WZDateUtils::days_in_month(-11, 2024), 28); // February 2023
    EXPECT_EQ(WZDateUtils::days_in_month(13, 2023), 29);  // February 2024

    // Day and month may run over or under. Day 28 of month 1 in 2023 is 31 plus 28, day 59, and
    // month 25 of 2024 is February 2026, which starts at day 31.
    const struct
    {
        int year, month, day;
        int outYear, outDayOfYear;
    } yearDays[] = {
        {2023, 0, 31, 2023, 31}, {2023, 1, 28, 2023, 59}, {2023, 0, -1, 2022, 364},      {2023, -1, 0, 2022, 334},
        {2024, 11, 31, 2025, 0}, {2024, 25, 0, 2026, 31}, {2024, 0, 366 + 365, 2026, 0}, {2024, 0, -365 - 365, 2022, 0},
    };
    for (const auto& c : yearDays) {
        SCOPED_TRACE(testing::Message() << "year " << c.year << ", month " << c.month << ", day " << c.day);
        int y = 0, d = 0;
        WZDateUtils::calc_yearday(c.year, c.month, c.day, y, d);
        EXPECT_EQ(y, c.outYear);
        EXPECT_EQ(d, c.outDayOfYear);
        int by = 0, bm = 0, bd = 0;
        // The result is broken down and computed again, so the two functions must be inverses of
        // each other.
        WZDateUtils::breakdown_yearday(d, y, by, bm, bd);
        int ry = 0, rd = 0;
        WZDateUtils::calc_yearday(by, bm, bd, ry, rd);
        EXPECT_EQ(ry, y);
        EXPECT_EQ(rd, d);
    }
    // Day 59 is 29 February in a leap year and 1 March otherwise. The last row spans three
    // 400-year cycles of 146097 days each, so 2000 becomes 3200, and the extra day makes it 2
    // January.
    const struct
    {
        int dayOfYear, year;
        int outYear, outMonth, outDay;
    } breakdowns[] = {
        {365, 2023, 2024, 0, 0},
        {-1, 2024, 2023, 11, 30},
        {59, 2024, 2024, 1, 28},
        {59, 2023, 2023, 2, 0},
        {365, 2024, 2024, 11, 30},
        {-366, 2025, 2024, 0, 0},
        {146097 * 3 + 1, 2000, 3200, 0, 1},
    };
    for (const auto& c : breakdowns) {
        SCOPED_TRACE(testing::Message() << "day " << c.dayOfYear << " of " << c.year);
        int y = 0, m = 0, d = 0;
        WZDateUtils::breakdown_yearday(c.dayOfYear, c.year, y, m, d);
        EXPECT_EQ(y, c.outYear) << c.dayOfYear;
        EXPECT_EQ(m, c.outMonth) << c.dayOfYear;
        EXPECT_EQ(d, c.outDay) << c.dayOfYear;
    }
}

TEST_F(WZDateUtilsTest, StartAndEndOfPeriodsKeepZoneAndMicroseconds)
{
    // Wednesday 10 January 2024, 10:15:30.25, two hours east (code 14400).
    const WZDate d(2024, 0, 9, 10, 15, 30, 250000, 14400);
    // The functions share one signature, so a table of pointers can run them on the same date.
    // Microseconds are kept even at the end of a period, which is therefore 23:59:59.25. Weeks
    // start on Sunday here, the 7th.
    const struct
    {
        const char* name;
        WZDate (*function)(const WZDate&);
        WZDate expected;
    } cases[] = {
        {"start_day", WZDateUtils::start_day, WZDate(2024, 0, 9, 0, 0, 0, 250000, 14400)},
        {"end_day", WZDateUtils::end_day, WZDate(2024, 0, 9, 23, 59, 59, 250000, 14400)},
        {"start_week", WZDateUtils::start_week, WZDate(2024, 0, 6, 0, 0, 0, 250000, 14400)},
        {"end_week", WZDateUtils::end_week, WZDate(2024, 0, 12, 23, 59, 59, 250000, 14400)},
        {"start_month", WZDateUtils::start_month, WZDate(2024, 0, 0, 0, 0, 0, 250000, 14400)},
        {"end_month", WZDateUtils::end_month, WZDate(2024, 0, 30, 23, 59, 59, 250000, 14400)},
        {"start_year", WZDateUtils::start_year, WZDate(2024, 0, 0, 0, 0, 0, 250000, 14400)},
        {"end_year", WZDateUtils::end_year, WZDate(2024, 11, 30, 23, 59, 59, 250000, 14400)},
        {"round_hour", WZDateUtils::round_hour, WZDate(2024, 0, 9, 10, 0, 0, 250000, 14400)},
        {"round_minute", WZDateUtils::round_minute, WZDate(2024, 0, 9, 10, 15, 0, 250000, 14400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.function(d), c.expected) << c.expected.to_string("%Y-%m-%d %H:%M:%S");
    }

    EXPECT_EQ(WZDateUtils::end_month(utc(2024, 1, 10, 5)), utc(2024, 1, 28, 23, 59, 59));
    EXPECT_EQ(WZDateUtils::end_month(utc(2023, 1, 10, 5)), utc(2023, 1, 27, 23, 59, 59));
    EXPECT_EQ(WZDateUtils::end_month(utc(2024, 11, 30, 5)), utc(2024, 11, 30, 23, 59, 59));
    // Monday first: the week of Sunday 14 January starts on the 8th. A
    // hand-edited first day out of range counts modulo 7.
    wzlocale()->set_firstday(8);
    // Eight modulo 7 is 1, Monday. The value -6 used next must also come out as 1, which a plain
    // C++ remainder would not give.
    EXPECT_EQ(WZDateUtils::start_week(utc(2024, 0, 13, 9)), utc(2024, 0, 7));
    wzlocale()->set_firstday(-6);
    EXPECT_EQ(WZDateUtils::end_week(utc(2024, 0, 13, 9)), utc(2024, 0, 13, 23, 59, 59));
    wzlocale()->set_firstday(1);
    EXPECT_EQ(WZDateUtils::start_week(utc(2024, 0, 13, 9)), utc(2024, 0, 7));
    const WZDateSlot week = WZDateUtils::week_slot(utc(2024, 0, 13, 9));
    EXPECT_EQ(week.m_start, utc(2024, 0, 7));
    EXPECT_EQ(week.m_end, utc(2024, 0, 13, 23, 59, 59));
    EXPECT_EQ(WZDateUtils::month_slot(utc(2024, 1, 3)).m_end, utc(2024, 1, 28, 23, 59, 59));
    EXPECT_EQ(WZDateUtils::year_slot(utc(2024, 1, 3)).m_start, utc(2024, 0, 0));
    EXPECT_EQ(WZDateUtils::day_slot(utc(2024, 1, 3, 7)).m_start, utc(2024, 1, 3));
}

TEST_F(WZDateUtilsTest, IgnoreZoneRelabelsTheWallClock)
{
    const WZDate d(2024, 0, 0, 0, 30, 0, 0, 7201); // 00:30 at UTC+2 (DST): 22:30 UTC the day before
    // The wall clock reading is kept and the instant moves: 22:30 UTC becomes 00:30 UTC, two hours
    // later.
    const WZDate wall = WZDateUtils::ignore_zone(d);
    EXPECT_EQ(wall, utc(2024, 0, 0, 0, 30));
    EXPECT_EQ(wall.get_timezone(), 0);
}

TEST_F(WZDateUtilsTest, TestClockReplacesTheSystemClock)
{
    set_now(2024, 2, 14, 10, 30, 5, 123456);
    EXPECT_TRUE(WZDateUtils::has_test_now());
    // One call drops the microseconds and the other keeps them.
    EXPECT_EQ(WZDateUtils::now(), utc(2024, 2, 14, 10, 30, 5));
    EXPECT_EQ(WZDateUtils::unow(), utc(2024, 2, 14, 10, 30, 5, 123456));
    // The fractions carry: .123456 plus .9 makes a full second and leaves .023456, so the clock
    // shows the same second one day later.
    WZDateUtils::advance_test_now(WZDuration(0, 86399, 900000));
    EXPECT_EQ(WZDateUtils::unow(), utc(2024, 2, 15, 10, 30, 5, 23456));
    // Borrowing works the other way: 5.023456 minus 1.023457 seconds is 3.999999.
    WZDateUtils::advance_test_now(WZDuration(0, -1, -23457));
    EXPECT_EQ(WZDateUtils::unow(), utc(2024, 2, 15, 10, 30, 3, 999999));
    // The result follows the default zone, also within the same second.
    wzlocale()->set_timezone(7200);
    EXPECT_EQ(WZDateUtils::now().get_timezone(), 7200);
    // The zone changes only how the time is shown; the instant stays the same.
    EXPECT_EQ(WZDateUtils::now().get_time_t(), utc(2024, 2, 15, 10, 30, 3).get_time_t());
    // Setting the clock again starts afresh, also at the same second: the
    // date cached under the old local zone is not handed out.
    wzlocale()->set_timezone(WZDate::C_LocalTime);
    set_now(2024, 2, 14, 10, 30, 5);
    EXPECT_EQ(WZDateUtils::now().get_timezone(), 0);
    wzlocale()->set_local_timezone(7200);
    set_now(2024, 2, 14, 10, 30, 5);
    EXPECT_EQ(WZDateUtils::now().get_timezone(), 7200);
    wzlocale()->set_local_timezone(0);

    WZDateUtils::clear_test_now();
    EXPECT_FALSE(WZDateUtils::has_test_now());
    // The two clock readings are taken one after the other, so a small difference is allowed.
    const long system = static_cast<long>(std::time(nullptr));
    const long read = WZDateUtils::now().get_time_t();
    EXPECT_LE(std::labs(read - system), 2);
    EXPECT_EQ(WZDateUtils::now().get_microsecond(), 0);
}

TEST_F(WZDateUtilsTest, SystemClockCacheIsSafeAcrossThreads)
{
    // Without the test clock the threads go through the system clock and the cache they share.
    WZDateUtils::clear_test_now();
    // The threads only count failures in an atomic; the check is made once, after they have been
    // joined.
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&bad]() {
            for (int i = 0; i < 2000; ++i) {
                const WZDate a = WZDateUtils::now();
                const WZDate b = WZDateUtils::unow();
                // The first reading is cut to the whole second, so the later, finer one must not
                // come before it.
                if (!a.is_ok() || a.get_microsecond() != 0 || b < a || b.get_timezone() != 0)
                    ++bad;
                // The result does not matter; the call adds load on the daylight lookup while
                // other threads use the clock.
                WZDateUtils::local_is_dst();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(WZDateUtilsTest, ValueMakers)
{
    EXPECT_TRUE(WZDateUtils::blank_date().is_blank());
    EXPECT_TRUE(WZDateUtils::invalid_date().is_invalid());
    EXPECT_TRUE(WZDateUtils::zero_date().is_zero());
    // A date without a time takes its time of day from the test clock, 10:30:05.
    EXPECT_EQ(WZDateUtils::read_date("1-Jan-1970", nullptr, nullptr), utc(1970, 0, 0, 10, 30, 5));
    EXPECT_TRUE(WZDateUtils::read_date("what?", nullptr, nullptr).is_invalid());
    // An empty text is a zero duration and not an error, whereas an unreadable date above gives
    // the invalid date.
    EXPECT_EQ(WZDateUtils::read_duration(""), WZDuration(0));
    // Two numbers with a colon are hours and minutes: 90 minutes, or 5400 seconds.
    EXPECT_EQ(WZDateUtils::read_duration("1:30"), WZDuration(5400));
}
