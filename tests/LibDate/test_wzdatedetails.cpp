/*
 * Checks how broken-down date fields are normalised, give weekdays and week numbers, and turn back
 * into dates. Months and days of the month count from 0, so fields(2024, 1, 28) is 29 February,
 * and weekdays count from Sunday as 0. One helper fills and recalculates the fields, another
 * compares year, month and day. Week results also depend on the locale's first day of the week,
 * which two tests change halfway.
 */
#include "LibDate/date/wzdatedetails.h"

#include "tests/LibDate/datefixture.h"

#include <climits>
#include <sstream>

namespace {

// The zone is pinned to 0 because a default object holds C_LocalTime, which would tie the results
// to the locale. recalculate() then carries values out of range and fills the day of year and the
// week fields, so callers may pass a day of 400.
WZDateDetails fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0)
{
    WZDateDetails d;
    d.m_timeZone = 0;
    d.m_year = year;
    d.m_month = month;
    d.m_dayMonth = day;
    d.m_hour = hour;
    d.m_minute = minute;
    d.m_second = second;
    d.m_micro = micro;
    d.recalculate();
    return d;
}

void expect_day(const WZDateDetails& d, int year, int month, int day)
{
    EXPECT_EQ(d.m_year, year);
    EXPECT_EQ(d.m_month, month);
    EXPECT_EQ(d.m_dayMonth, day);
}

} // namespace

class WZDateDetailsTest : public DateFixture
{};

TEST_F(WZDateDetailsTest, NormalisationCarriesEveryField)
{
    WZDateDetails d = fields(2024, 0, 30);
    d.m_dayMonth += 1;
    d.recalculate();
    expect_day(d, 2024, 1, 0);
    EXPECT_EQ(d.m_dayYear, 31);

    d = fields(2024, 0, 0, 0, -1);
    expect_day(d, 2023, 11, 30);
    EXPECT_EQ(d.m_hour, 23);
    EXPECT_EQ(d.m_minute, 59);

    d = fields(2024, 0, 0, 24);
    expect_day(d, 2024, 0, 1);
    EXPECT_EQ(d.m_hour, 0);
    expect_day(fields(2024, 12, 0), 2025, 0, 0);
    expect_day(fields(2024, -1, 0), 2023, 11, 0);
    expect_day(fields(2024, -13, 0), 2022, 11, 0);
    expect_day(fields(2024, 1, 29), 2024, 2, 0);
    expect_day(fields(2023, 1, 28), 2023, 2, 0);
    // 400 less the 366 days of 2024 leaves 34, less 31 for January leaves index 3: 4 February
    // 2025. Backwards, 365 days reach 1 January 2023 and the other 35 end on 27 November 2022.
    expect_day(fields(2024, 0, 400), 2025, 1, 3);
    expect_day(fields(2024, 0, -400), 2022, 10, 26);

    d = fields(2024, 0, 0, 0, 0, 0, -1);
    expect_day(d, 2023, 11, 30);
    EXPECT_EQ(d.m_second, 59);
    EXPECT_EQ(d.m_micro, 999999);
    d = fields(2024, 0, 0, 0, 0, 30, 1500000);
    EXPECT_EQ(d.m_second, 31);
    EXPECT_EQ(d.m_micro, 500000);
    // Negative microseconds round down to whole seconds, so the rest stays within 0 to 999999:
    // -2000001 is -3 seconds plus 999999, and 59 - 3 is 56.
    d = fields(2024, 0, 0, 0, 0, 59, -2000001);
    EXPECT_EQ(d.m_second, 56);
    EXPECT_EQ(d.m_micro, 999999);
}

TEST_F(WZDateDetailsTest, WeekdaysAndWeekNumbers)
{
    EXPECT_EQ(fields(1970, 0, 0).m_dayWeek, 4);
    EXPECT_EQ(fields(1969, 11, 30).m_dayWeek, 3);
    EXPECT_EQ(fields(2000, 0, 0).m_dayWeek, 6);
    EXPECT_EQ(fields(2024, 1, 28).m_dayWeek, 4);
    EXPECT_EQ(fields(1, 0, 0).m_dayWeek, 1);
    EXPECT_EQ(fields(1582, 9, 14).m_dayWeek, 5); // Gregorian rule throughout

    // Sunday first: Monday 1 January 2024 in week 0, Sunday 7 January starts week 1.
    EXPECT_EQ(fields(2024, 0, 0).m_weekYear, 0);
    EXPECT_EQ(fields(2024, 0, 5).m_weekYear, 0);
    EXPECT_EQ(fields(2024, 0, 6).m_weekYear, 1);
    EXPECT_EQ(fields(2024, 1, 3).m_weekMonth, 1); // Sunday 4 February
    EXPECT_EQ(fields(2024, 1, 2).m_weekMonth, 0);
    // With Monday first, 1 January 2024 opens a full week 0, so Sunday 7 January still belongs to
    // it.
    wzlocale()->set_firstday(1);
    EXPECT_EQ(fields(2024, 0, 6).m_weekYear, 0);
    EXPECT_EQ(fields(2024, 0, 7).m_weekYear, 1);

    const WZDateDetails saturday = fields(2024, 0, 6 - 1);
    const WZDateDetails sunday = fields(2024, 0, 6);
    const WZDateDetails monday = fields(2024, 0, 7);
    EXPECT_FALSE(WZDateDetails::is_workday(saturday));
    EXPECT_FALSE(WZDateDetails::is_workday(sunday));
    EXPECT_TRUE(WZDateDetails::is_workday(monday));
    EXPECT_TRUE(monday.is_workday());
    EXPECT_FALSE(sunday.is_workday());
}

TEST_F(WZDateDetailsTest, NthWeekdayOfAMonth)
{
    WZDateDetails d;
    // The arguments are weekday, occurrence from 0, month and year. Occurrence 5 means the last
    // one of the month, while 4 is counted out as the fifth and may run into the next month.
    d.set_weekdayno(1, 0, 0, 2024);
    expect_day(d, 2024, 0, 0); // Monday 1 January
    d.set_weekdayno(1, 5, 0, 2024);
    expect_day(d, 2024, 0, 28); // last Monday: 29 January
    d.set_weekdayno(5, 4, 1, 2024);
    expect_day(d, 2024, 2, 0); // no fifth Friday in February: 1 March
    d.set_weekdayno(4, 5, 1, 2024);
    expect_day(d, 2024, 1, 28); // last Thursday: 29 February
    d.set_weekdayno(2, 1, 10, 2024);
    expect_day(d, 2024, 10, 11); // second Tuesday of November
}

TEST_F(WZDateDetailsTest, WeekdayOfTheWeekHoldingADay)
{
    // The time is set because set_weekday must replace the date only: the hour is still 8
    // afterwards.
    WZDateDetails d = fields(2000, 0, 0, 8, 15);
    d.set_weekday(3, 9, 0, 2024);
    expect_day(d, 2024, 0, 9); // Wednesday 10 January stays
    EXPECT_EQ(d.m_hour, 8);
    d.set_weekday(0, 9, 0, 2024);
    expect_day(d, 2024, 0, 6); // Sunday 7 January
    wzlocale()->set_firstday(1);
    d.set_weekday(0, 9, 0, 2024);
    expect_day(d, 2024, 0, 13); // Sunday 14 January
    d.set_weekday(1, 0, 0, 2023);
    expect_day(d, 2022, 11, 25); // Sunday 1 January 2023: its Monday is 26 December
}

TEST_F(WZDateDetailsTest, DayOfYearWalk)
{
    WZDateDetails d = fields(2024, 0, 0);
    d.set_dayyear(59);
    EXPECT_EQ(d.m_month, 1);
    EXPECT_EQ(d.m_dayMonth, 28);
    d = fields(2023, 0, 0);
    d.set_dayyear(365 + 31);
    EXPECT_EQ(d.m_year, 2024);
    EXPECT_EQ(d.m_month, 1);
    EXPECT_EQ(d.m_dayMonth, 0);
    d = fields(2023, 5, 5);
    d.set_dayyear(365 * 9); // beyond 100 months: month and day unchanged
    EXPECT_EQ(d.m_month, 5);
    EXPECT_EQ(d.m_dayMonth, 5);
}

TEST_F(WZDateDetailsTest, DayOfYearWalkPastTheLargestYearSaturates)
{
    // A typed year is saturated at the largest int; walking on into the next
    // year must not overflow it, and such a year gives no date.
    WZDateDetails d = fields(2024, 0, 0);
    d.m_year = INT_MAX;
    // INT_MAX is odd, hence no leap year: 400 - 365 leaves 35 for the next year, and 35 - 31 = 4
    // is 5 February, while the year stays put.
    d.set_dayyear(400);
    EXPECT_EQ(d.m_year, INT_MAX);
    EXPECT_EQ(d.m_month, 1);
    EXPECT_EQ(d.m_dayMonth, 4);
    EXPECT_TRUE(d.get_date(WZDate::C_OriginalTime).is_invalid());
}

TEST_F(WZDateDetailsTest, BreakDownAndRebuild)
{
    // Zone codes count half seconds: 7200 is one hour east, -1800 a quarter of an hour west. An
    // odd code such as 7201 also carries the daylight saving mark.
    const int zones[] = {0, 7200, 7201, -36001, 86400, -86400, -1800};
    for (const int zone : zones) {
        const WZDate date(2024, 1, 28, 23, 30, 15, 7, zone);
        WZDateDetails d(date, WZDate::C_OriginalTime);
        EXPECT_EQ(d.m_timeZone, zone);
        EXPECT_EQ(d.m_hour, 23);
        EXPECT_EQ(d.m_dayMonth, 28);
        EXPECT_EQ(d.get_date(WZDate::C_OriginalTime), date) << zone;
    }
    // Broken down in another zone: the wall clock moves, the instant stays.
    const WZDate date = utc(2024, 0, 0, 23, 30);
    WZDateDetails east(date, 7200);
    expect_day(east, 2024, 0, 1);
    EXPECT_EQ(east.m_hour, 0);
    const WZDate back = east.get_date(WZDate::C_OriginalTime);
    EXPECT_EQ(back.get_timezone(), 7200);
    EXPECT_FALSE(back < date);
    EXPECT_FALSE(back > date);
    // The label of get_date does not move the instant.
    EXPECT_EQ(east.get_date(WZDate::C_GMT), date);
    EXPECT_EQ(east.get_date(123456).get_timezone(), 7200);
    EXPECT_EQ(east.get_date(WZDate::C_DefaultTime).get_timezone(), 0);

    // Default fields read in the locale's zone.
    WZDateDetails plain;
    EXPECT_EQ(plain.m_timeZone, WZDate::C_LocalTime);
    plain.m_year = 2024;
    plain.m_hour = 5;
    EXPECT_EQ(plain.get_date(WZDate::C_OriginalTime), utc(2024, 0, 0, 5));

    std::ostringstream dump;
    dump << east;
    EXPECT_NE(dump.str().find("WZDateDetails"), std::string::npos);
    EXPECT_NE(dump.str().find("dayMonth"), std::string::npos);
}
