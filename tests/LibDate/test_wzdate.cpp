/*
 * Checks WZDate from construction to text: each test builds dates from calendar fields, puts them
 * through comparison, arithmetic, epoch seconds, identifiers or text, and compares the result with
 * a date or string worked out by hand. Months, days of the month and days of the year count from
 * 0, so utc(2024, 0, 1) is 2 January. The fixture supplies utc(), the zone that counts as local
 * and the moment the relative forms take as now. stored() and read_stored() carry dates through
 * the stream operators, and the later tests use them to prove that an accepted date comes back
 * equal.
 */
#include "LibDate/date/wzdate.h"

#include "LibObject/object/wzid.h"
#include "tests/LibDate/datefixture.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// A fresh stream has no field width or fill set, so the text is exactly what the operator
// produces.
std::string stored(const WZDate& d)
{
    std::ostringstream out;
    out << d;
    return out.str();
}

// Refused text is expected to leave an invalid date without setting the stream's fail bit, so the
// check here holds for bad input too. It is a non-fatal check: the date is returned even if the
// stream did fail.
WZDate read_stored(const std::string& text)
{
    std::istringstream in(text);
    WZDate d;
    in >> d;
    EXPECT_FALSE(in.fail()) << text;
    return d;
}

} // namespace

class WZDateTest : public DateFixture
{};

// Three values stand apart from ordinary dates: invalid (the default constructor's), blank and
// zero. Zero still counts as ok, while the other two do not.
TEST_F(WZDateTest, SpecialValues)
{
    const WZDate invalid;
    const WZDate blank(WZDate::E_Blank);
    const WZDate zero(WZDate::E_Zero);
    EXPECT_TRUE(invalid.is_invalid());
    EXPECT_FALSE(invalid.is_ok());
    EXPECT_TRUE(blank.is_blank());
    EXPECT_FALSE(blank.is_ok());
    EXPECT_TRUE(zero.is_zero());
    EXPECT_TRUE(zero.is_ok());
    EXPECT_EQ(WZDate::C_Blank, blank);
    EXPECT_EQ(WZDate::C_Invalid, invalid);
    // Only the first instant of years 9998 and 9999 is special.
    EXPECT_TRUE(WZDate(9999, 0, 1, 0, 0).is_ok());
    // The tests ignore the zone code.
    EXPECT_TRUE(WZDate(9999, 0, 0, 0, 7200).is_blank());
    // Starting from an ordinary date shows that set_blank replaces the fields: equality with
    // C_Blank would fail if the old year or day remained.
    WZDate d = utc(2024, 0, 1);
    d.set_blank();
    EXPECT_EQ(d, WZDate::C_Blank);
    EXPECT_EQ(d.to_string("%Y"), "");
    // An empty format selects the default layout for an ordinary date, but a date that is not ok
    // gives empty text before any layout matters.
    EXPECT_EQ(WZDate::C_Invalid.to_string(""), "");
    EXPECT_EQ(zero.to_string("%Y"), "0000");
}

TEST_F(WZDateTest, SetDateCarriesFieldsAcrossMonthsAndYears)
{
    // The rows are added to year 2024 and every index is 0-based, in the inputs and in the
    // expected day of the year. Month 2, day 0, hour -1 starts at 1 March, day 31 + 29 = 60, and
    // steps back to day 59 at 23 * 3600 = 82800 seconds.
    const struct
    {
        int month, day, hour, minute, second;
        int expectYear, expectDayOfYear, expectSecond;
    } cases[] = {
        {0, 31, 0, 0, 0, 2024, 31, 0},         // 32 January: 1 February
        {12, 0, 0, 0, 0, 2025, 0, 0},          // month 12: January of the next year
        {0, -1, 0, 0, 0, 2023, 364, 0},        // day -1: 31 December 2023
        {1, 28, 0, 0, 0, 2024, 59, 0},         // 29 February 2024 exists
        {-1, 0, 0, 0, 0, 2023, 334, 0},        // month -1: 1 December 2023
        {11, 30, 23, 59, 60, 2025, 0, 0},      // a second past the year's end
        {2, 0, -1, 0, 0, 2024, 59, 82800},     // an hour before 1 March: 29 Feb 23:00
        {0, 0, 0, 0, -86400 * 365, 2023, 0, 0} // a common year of seconds back
    };
    for (const auto& c : cases) {
        // Gives each row its own number in a failure message: month 1, day 28 shows as 128.
        SCOPED_TRACE(c.month * 100 + c.day);
        // The zone is passed explicitly because the getters return universal time; with another
        // zone the expected second and day would shift.
        const WZDate d(2024, c.month, c.day, c.hour, c.minute, c.second, 0, WZDate::C_GMT);
        EXPECT_EQ(d.get_year(), c.expectYear);
        EXPECT_EQ(d.get_day_of_year(), c.expectDayOfYear);
        EXPECT_EQ(d.get_second_of_day(), c.expectSecond);
    }
    // 28 February 2023 + 1 day is 1 March in a common year.
    EXPECT_EQ(utc(2023, 1, 28), utc(2023, 2, 0));
}

// The zone code is twice the offset in seconds, and an odd code marks daylight saving: 7200 is one
// hour east, 7201 is the same zone with one more hour. The constructor subtracts that offset from
// the wall clock, and the getters return the result.
TEST_F(WZDateTest, WallClockFieldsAreStoredAsUniversalTime)
{
    // 10:30 one hour east of Greenwich is 09:30 UTC; the zone only labels.
    const WZDate east(2024, 2, 14, 10, 30, 0, 0, 7200);
    EXPECT_EQ(east.get_timezone(), 7200);
    EXPECT_EQ(east.get_second_of_day(), 9 * 3600 + 30 * 60);
    // Same instant, different zone: not equal, neither earlier nor later.
    const WZDate gmt = utc(2024, 2, 14, 9, 30);
    EXPECT_NE(east, gmt);
    EXPECT_FALSE(east < gmt);
    EXPECT_FALSE(east > gmt);
    // Because equality includes the zone and ordering does not, <= cannot be replaced by "less or
    // equal by ==": here it holds although == and < are both false.
    EXPECT_TRUE(east <= gmt);
    EXPECT_TRUE(east >= gmt);
    // With daylight saving the offset is one hour more.
    const WZDate eastDst(2024, 2, 14, 10, 30, 0, 0, 7201);
    // 7201 takes off two hours, one for the zone and one for daylight saving: 10:30 becomes 08:30.
    EXPECT_EQ(eastDst.get_second_of_day(), 8 * 3600 + 30 * 60);
    // Crossing midnight backwards.
    const WZDate early(2024, 0, 0, 0, 30, 0, 0, 7200);
    // 00:30 on 1 January less one hour is 23:30 on 31 December 2023, which is day 364 of a common
    // year.
    EXPECT_EQ(early.get_year(), 2023);
    EXPECT_EQ(early.get_day_of_year(), 364);
    EXPECT_EQ(early.get_second_of_day(), 23 * 3600 + 30 * 60);
}

// A left side that is not ok counts as later than whatever stands on the right, even another
// blank, so blank > blank is true. Only when the left is ok does a right side that is not ok make
// it the earlier one.
TEST_F(WZDateTest, OrderPutsDatesThatAreNotOkLast)
{
    const WZDate ok = utc(2024, 0, 1);
    const WZDate blank = WZDate::C_Blank;
    const WZDate invalid = WZDate::C_Invalid;
    const struct
    {
        const char* name;
        WZDate left, right;
        bool lt, le, gt, ge;
    } cases[] = {
        {"blank after a date", blank, ok, false, false, true, true},
        {"a date before blank", ok, blank, true, true, false, false},
        {"blank against blank", blank, blank, false, false, true, true},
        {"invalid against blank", invalid, blank, false, false, true, true},
        {"one microsecond earlier", ok, utc(2024, 0, 1, 0, 0, 0, 1), true, true, false, false},
        // Each field decides only when those before it are equal.
        {"a later day at an earlier hour", utc(2024, 0, 2, 1), utc(2024, 0, 1, 23), false, false, true, true},
        {"a later second with fewer microseconds", utc(2024, 0, 1, 0, 0, 2, 0), utc(2024, 0, 1, 0, 0, 1, 999999), false,
         false, true, true},
        {"a later year on an earlier day", utc(2025, 0, 1), utc(2024, 11, 30), false, false, true, true},
        // The zone only says where the date is shown (7200: one hour east).
        {"one instant shown in two zones", ok, WZDate(2024, 0, 1, 1, 0, 0, 0, 7200), false, true, false, true},
        {"equal dates", ok, ok, false, true, false, true},
        {"zero before year 1", WZDate(WZDate::E_Zero), utc(1, 0, 0), true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left < c.right, c.lt);
        EXPECT_EQ(c.left <= c.right, c.le);
        EXPECT_EQ(c.left > c.right, c.gt);
        EXPECT_EQ(c.left >= c.right, c.ge);
    }
    // Equality is separate from the order: a blank equals itself although it also compares as
    // later than itself.
    EXPECT_EQ(blank, blank);
    // With a single blank in the list its place is certain: the sort must give 2020, 2024, 2025
    // and then blank.
    std::vector<WZDate> dates = {blank, utc(2025, 0, 1), ok, utc(2020, 5, 5)};
    std::sort(dates.begin(), dates.end(), compare_wzdates);
    EXPECT_EQ(dates[0], utc(2020, 5, 5));
    EXPECT_EQ(dates[3], blank);
}

TEST_F(WZDateTest, ArithmeticWithDurations)
{
    // Day index 31 of December is one past the month's end, so this is 1 January 2024, one
    // microsecond before midnight. Adding that microsecond gives 2 January, which is utc(2024, 0,
    // 1).
    WZDate d = utc(2023, 11, 31, 23, 59, 59, 999999);
    d += WZDuration(0, 0, 1);
    EXPECT_EQ(d, utc(2024, 0, 1));
    d -= WZDuration(1, 0, 0);
    EXPECT_EQ(d, utc(2023, 11, 31));
    // A duration built from one number is in seconds, while three numbers are days, seconds and
    // microseconds. One day after 29 February 2024 is 1 March.
    EXPECT_EQ(utc(2024, 1, 28) + WZDuration(86400), utc(2024, 2, 0));
    EXPECT_EQ(utc(2024, 2, 0) - WZDuration(1), utc(2024, 1, 28, 23, 59, 59));
    // From 2 January 2024, 365 days back is 2 January 2023, and the other 35 lead to 28 November
    // 2022.
    EXPECT_EQ(utc(2024, 0, 1) + WZDuration(-400L * 86400), utc(2022, 10, 27));
    // Adding keeps the zone label.
    const WZDate east(2024, 0, 1, 12, 0, 0, 0, 7200);
    EXPECT_EQ((east + WZDuration(60)).get_timezone(), 7200);

    // Date minus date across years and leap days.
    EXPECT_EQ(utc(2025, 0, 1) - utc(2024, 0, 1), WZDuration(366, 0, 0));
    EXPECT_EQ(utc(2024, 0, 1) - utc(2025, 0, 1), WZDuration(-366, 0, 0));
    // From 29 February 23:59:59 to 2 March 00:00:01 is one second, a whole day and another second:
    // 86402.
    EXPECT_EQ(utc(2024, 2, 1, 0, 0, 1) - utc(2024, 1, 28, 23, 59, 59), WZDuration(0, 86402, 0));
    EXPECT_EQ(utc(2024, 0, 1, 0, 0, 0, 1) - utc(2024, 0, 1, 0, 0, 0, 2), WZDuration(0, 0, -1));
    EXPECT_EQ(WZDate::C_Blank - WZDate::C_Blank, WZDuration(0));
    // Subtraction treats blank as the plain instant its fields hold, the start of year 9999. From
    // 2024 that is 7975 years of 365 days, 2910875, plus 1934 leap days.
    EXPECT_EQ((WZDate::C_Blank - utc(2024, 0, 0)).get_days(), 2912809);
    EXPECT_EQ(utc(1, 0, 0).get_duration(), WZDuration(366, 0, 0)); // year 0 is a leap year
    EXPECT_EQ(utc(-1, 0, 0).get_duration(), WZDuration(-365, 0, 0));
}

// Each row is checked in both directions, from date to seconds and back. The row for -1 matters
// because seconds before 1970 must borrow from the day before: rounding towards zero would land on
// 1 January 1970 instead of 31 December 1969.
TEST_F(WZDateTest, EpochSecondsOverTheWholeRange)
{
    const struct
    {
        WZDate date;
        // The outer rows do not fit in 32 bits: year 9999 ends at 253402300799.
        long seconds;
    } cases[] = {
        {utc(1970, 0, 0), 0},
        {utc(1969, 11, 30, 23, 59, 59), -1},
        {utc(2024, 4, 4, 0, 30, 7), 1714869007},
        {utc(1939, 11, 30, 23, 59, 59), -946771201},
        {utc(2031, 0, 0), 1924992000},
        {utc(1, 0, 0), -62135596800L},
        {utc(9999, 11, 30, 23, 59, 59), 253402300799L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.date.get_time_t(), c.seconds);
        WZDate back;
        back.set_time_t(c.seconds, WZDate::C_GMT);
        EXPECT_EQ(back, c.date) << c.seconds;
    }
    // Microseconds are dropped; the zone label does not change the instant.
    EXPECT_EQ(utc(1970, 0, 0, 0, 0, 1, 999999).get_time_t(), 1);
    // 01:00 on a clock one hour east is midnight universal time, hence 0.
    EXPECT_EQ(WZDate(1970, 0, 0, 1, 0, 0, 0, 7200).get_time_t(), 0);
    WZDate labelled;
    // Here the seconds are already universal time and the zone affects only the display: 3600 is
    // 01:00 UTC, shown as 02:00.
    labelled.set_time_t(3600, 7200);
    EXPECT_EQ(labelled.get_timezone(), 7200);
    EXPECT_EQ(labelled.to_string("%H:%M"), "02:00");
}

TEST_F(WZDateTest, LatestAndEarliest)
{
    WZDate d;
    // The default date is invalid and the order ranks it after real dates, so set_latest cannot
    // rely on comparison alone: a date that is not ok has to give way to the first real one.
    d.set_latest(utc(2024, 0, 1));
    EXPECT_EQ(d, utc(2024, 0, 1));
    // Blank is ignored for the same reason, though it would win a plain comparison.
    d.set_latest(WZDate::C_Blank);
    EXPECT_EQ(d, utc(2024, 0, 1));
    d.set_latest(utc(2025, 0, 1));
    EXPECT_EQ(d, utc(2025, 0, 1));
    d.set_latest(utc(2023, 0, 1));
    EXPECT_EQ(d, utc(2025, 0, 1));
    d.set_earliest(utc(2023, 0, 1));
    EXPECT_EQ(d, utc(2023, 0, 1));
    d.set_earliest(WZDate::C_Invalid);
    EXPECT_EQ(d, utc(2023, 0, 1));
}

// The identifier carries year, day of the year and second of the day. The 77 microseconds are
// lost, so the date that comes back equals the original without them.
TEST_F(WZDateTest, IdentifierHoldsTheUniversalFields)
{
    const WZDate d = utc(2024, 2, 14, 10, 30, 5, 77);
    const WZId id = d.to_id();
    EXPECT_EQ(id.m_id, 2024);
    // 15 March in a leap year: 31 + 29 + 14 = 74, counted from 0.
    EXPECT_EQ(id.m_seq, 74);
    EXPECT_EQ(id.m_group, 10 * 3600 + 30 * 60 + 5);
    const WZDate back = WZDate::from_id(id);
    EXPECT_EQ(back, utc(2024, 2, 14, 10, 30, 5)); // default zone: UTC here
}

TEST_F(WZDateTest, StoredFormIsFixedWidthAndRoundTrips)
{
    const WZDate east(2024, 2, 14, 11, 30, 5, 0, 7200);
    // The fields run from small to large: seconds 05, minutes 30, hours 10 (universal time), day
    // 14, month 02, both from 0, then year 02024 in five places and zone 007200 in six.
    EXPECT_EQ(stored(east), "053010140202024007200");
    // Microseconds are written only when they are not 0, as six digits in front.
    EXPECT_EQ(stored(east + WZDuration(0, 0, 250000)), "250000053010140202024007200");
    EXPECT_EQ(stored(WZDate::C_Blank), "000000000009999000000");
    // Midnight one hour west is 01:00 universal time. The minus sign takes one of the zone's six
    // places, so the width stays the same.
    EXPECT_EQ(stored(WZDate(2024, 0, 0, 0, 0, 0, 0, -7200)), "000001000002024-07200");

    const WZDate samples[] = {
        east,
        WZDate::C_Blank,
        WZDate::C_Invalid,
        WZDate(WZDate::E_Zero),
        utc(2024, 1, 28, 23, 59, 59, 999999),
        WZDate(1999, 11, 31, 12, 0, 0, 1, -36001),
        WZDate(2030, 5, 1, 0, 0, 0, 0, 86400),
        WZDate(2030, 5, 1, 0, 0, 0, 0, -86400),
        utc(1, 0, 0),
    };
    for (const WZDate& d : samples) {
        const std::string text = stored(d);
        // 10 digits of clock and calendar, 5 of year and 6 of zone make 21; microseconds add 6.
        EXPECT_TRUE(text.size() == 21 || text.size() == 27) << text;
        EXPECT_EQ(read_stored(text), d) << text;
    }
}

TEST_F(WZDateTest, StoredFormReaderVariants)
{
    // 21 digits: no microseconds; 27: the first six are microseconds. The
    // lengths between (and beyond 27) only a field too wide for its width
    // makes: refused.
    EXPECT_EQ(read_stored("053010140202024007200"), WZDate(2024, 2, 14, 11, 30, 5, 0, 7200));
    // 26 characters match neither written length, so the result is invalid rather than a date read
    // from part of them.
    EXPECT_TRUE(read_stored(std::string("053010140202024007200") + "00000").is_invalid());
    EXPECT_EQ(read_stored("000001053010140202024007200").get_microsecond(), 1);
    // At most 11 digits: seconds since 1970 in the default zone.
    EXPECT_EQ(read_stored("1500000000"), utc(2017, 6, 13, 2, 40));
    // Empty stored text counts as 0 seconds, not as blank; from_string treats empty text
    // differently and gives blank.
    EXPECT_EQ(read_stored(""), utc(1970, 0, 0));
    EXPECT_EQ(read_stored("-60"), utc(1969, 11, 30, 23, 59));
    // A quoted text is read as free text.
    EXPECT_EQ(read_stored("\"15/3/2024 09:00\""), utc(2024, 2, 14, 9));
    EXPECT_TRUE(read_stored("\"banana\"").is_invalid());
    EXPECT_EQ(read_stored("\"\""), utc(1970, 0, 0));

    // Reading stops at the first character that is neither a digit nor '-'.
    for (const char* follower : {"&", "=", "+", " x"}) {
        std::istringstream in(std::string("053010140202024007200") + follower);
        WZDate d;
        in >> d;
        EXPECT_EQ(d, WZDate(2024, 2, 14, 11, 30, 5, 0, 7200));
        // The follower must still be in the stream, because a caller that reads several values
        // from one text needs it as a separator.
        EXPECT_EQ(in.get(), follower[0]);
    }
    // Fields without digits read as 0; the value is still set.
    EXPECT_EQ(read_stored("0000000000-----------"), WZDate(0, 0, 0, 0, 0, 0, 0, 0));
}

// The stored form holds five characters of year: -9999 to 99999. A date
// outside them would be written as a form that reads back as another year.
TEST_F(WZDateTest, YearsTheStoredFormCannotHoldGiveTheInvalidDate)
{
    WZDate pastTheEpochRange;
    // The L suffix keeps the product, about 3.2 million million, from overflowing an int. Years of
    // 366 days are longer than the average, so the result is surely past year 99999.
    pastTheEpochRange.set_time_t(100000L * 366 * 86400, WZDate::C_GMT);
    WZDate beforeTheEpochRange;
    beforeTheEpochRange.set_time_t(-12000L * 366 * 86400, WZDate::C_GMT);
    // The limit applies to the stored universal time, after carrying and after the zone is taken
    // off. 01:00 on 1 January 100000 two hours east is 23:00 on 31 December 99999 and remains
    // valid, while one microsecond added to the last instant does not.
    const struct
    {
        const char* name;
        WZDate date;
        bool invalid;
    } cases[] = {
        {"year 100000 from fields", utc(100000, 0, 0), true},
        {"year -10000 from fields", utc(-10000, 11, 30, 23, 59, 59), true},
        {"months carried past year 99999", utc(99999, 12, 0), true},
        {"days carried before year -9999", utc(-9999, 0, -1), true},
        {"the last instant of year 99999", utc(99999, 11, 30, 23, 59, 59, 999999), false},
        {"the first instant of year -9999", utc(-9999, 0, 0), false},
        {"a microsecond after the last instant", utc(99999, 11, 30, 23, 59, 59, 999999) + WZDuration(0, 0, 1), true},
        {"a day before the first instant", utc(-9999, 0, 0) - WZDuration(1, 0, 0), true},
        {"wall clock of year 100000 two hours east is still year 99999", WZDate(100000, 0, 0, 1, 0, 0, 0, 14400),
         false},
        {"epoch seconds past year 99999", pastTheEpochRange, true},
        {"epoch seconds before year -9999", beforeTheEpochRange, true},
        {"free text of year 100000", WZDate("1/1/100000", nullptr, nullptr), true},
        {"free text of year 99999", WZDate("31/12/99999", nullptr, nullptr), false},
        {"free text carried past year 99999", WZDate("31/12/99999 +1 day", nullptr, nullptr), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.date.is_invalid(), c.invalid) << stored(c.date);
        // Only a date within the limit has to survive writing and reading unchanged.
        if (!c.invalid) {
            EXPECT_EQ(read_stored(stored(c.date)), c.date);
        }
    }
}

TEST_F(WZDateTest, StoredFormsOfYearsOutsideTheWidthAreRefused)
{
    // What a field wider than its width made: 22 to 26 characters without
    // microseconds, 28 or more with them. Read by the widths, they gave
    // another year (10000 for these).
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"year 100000", "0000000000100000000000"},
        {"year -10000", "0000000000-10000000000"},
        {"year 100000 with microseconds", "0000010000000000100000000000"},
        {"year 1000000000", "00000000001000000000000000"},
        {"a valid form with digits appended", "05301014020202400720012345678"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(read_stored(c.text).is_invalid());
        // Starting from a valid date proves that the parser itself sets the invalid one; leaving
        // its argument alone would fail the check.
        WZDate parsed(utc(2024, 0, 0));
        wzdate_parse_stored(c.text, parsed);
        EXPECT_TRUE(parsed.is_invalid());
    }
}

TEST_F(WZDateTest, DirectivesOfTheTextForm)
{
    // Sunday 5 May 2024, 00:30:07.000042 UTC.
    const WZDate d = utc(2024, 4, 4, 0, 30, 7, 42);
    // Printed months and days of the year count from 1: 5 May has index 31 + 29 + 31 + 30 + 4 =
    // 125 and %j gives 126. Some letters differ from strftime: %U gives seconds with microseconds
    // here, not a week number.
    const struct
    {
        const char* format;
        const char* text;
    } cases[] = {
        {"%a %A %b %B", "Sun Sunday May May"},
        {"%d|%e|%j|%m|%y|%Y", "05| 5|126|05|24|2024"},
        {"%H %I %k %l %M %S", "00 12 00 12 30 07"},
        {"%p %P", "AM am"},
        {"%u %w %W", "7 0 018"},
        {"%U", "07.000042"},
        {"%s", "1714869007"},
        {"a%nb", "a\nb"},
        {"%I:%M %p", "12:30 AM"},
        {"%D", "05/05/24"},
        {"%E %T", "05/05/24 00:30:07"},
        {"", "Sun 05/05/24 00:30:07"},
        {"no directives", "no directives"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(d.to_string(c.format), c.text) << c.format;
    }

    // On the 12-hour clock both noon and midnight show as 12, so only the AM or PM text tells them
    // apart.
    EXPECT_EQ(utc(2024, 4, 4, 12).to_string("%I:%M %p"), "12:00 PM");
    EXPECT_EQ(utc(2024, 4, 4, 23).to_string("%l%P"), "11pm");
    EXPECT_EQ(utc(2024, 0, 0).to_string("%j"), "001");
    EXPECT_EQ(utc(2005, 0, 0).to_string("%y"), "05");
}

TEST_F(WZDateTest, ZoneTextIsLeftOutForTheLocalZone)
{
    const WZDate local = utc(2024, 4, 4, 9);
    // For the local zone %z drops the space before it as well, so the exclamation mark follows the
    // time directly. %Z prints the zone even then.
    EXPECT_EQ(local.to_string("%H:%M %z!"), "09:00!");
    EXPECT_EQ(local.to_string("%H %Z"), "09 GMT");
    const WZDate east(2024, 4, 4, 9, 0, 0, 0, 7200);
    EXPECT_EQ(east.to_string("%H:%M %z"), "09:00 GMT+01");
    const WZDate westDst(2024, 4, 4, 9, 0, 0, 0, -36001);
    // -36001 is five hours west, -36000 / 7200 = -5, and the odd code adds DST.
    EXPECT_EQ(westDst.to_string("%H:%M %Z"), "09:00 GMT-05 DST");
    EXPECT_EQ(westDst.to_string(""), "Sun 05/05/24 09:00:00 GMT-05 DST");
    // The 12-hour clock changes the locale's formats.
    wzlocale()->set_24hour_clock(false);
    EXPECT_EQ(utc(2024, 4, 4, 15, 4, 0).to_string("%T"), "03:04:00 PM");
}

TEST_F(WZDateTest, CompositesDependOnTheDistanceFromNow)
{
    // Now is Friday 15 March 2024 10:30:05 (fixture), Sunday first.
    const struct
    {
        const char* name;
        WZDate date;
        const char* F;
        const char* C;
        const char* c;
    } cases[] = {
        {"today", utc(2024, 2, 14, 8, 0, 0), "Fri", "08:00", "Fri"},
        {"this week", utc(2024, 2, 12, 8, 0, 0), "Wed ", "Wed  08:00", "Wed"},
        {"this year", utc(2024, 2, 0, 8, 0, 1), "Fri 01/03", "Fri 01/03 08:00:01", "01/03"},
        {"an earlier year", utc(2023, 2, 14, 8, 0, 0), "Wed 15/03/23", "Wed 15/03/23 08:00", "15/03/23"},
        {"week 0", utc(2024, 0, 1, 8, 0, 0), "Tue 02/01/24", "Tue 02/01/24 08:00", "02/01/24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.date.to_string("%F"), c.F);
        EXPECT_EQ(c.date.to_string("%C"), c.C);
        EXPECT_EQ(c.date.to_string("%c"), c.c);
    }
    EXPECT_EQ(utc(2024, 2, 14, 8, 0, 0).to_string("%t|%i"), "08:00|08:00");
    EXPECT_EQ(utc(2024, 2, 14, 8, 0, 9).to_string("%t"), "08:00:09");
}

TEST_F(WZDateTest, FreeTextConstructionAndFailure)
{
    WZDate d(utc(2000, 0, 0));
    EXPECT_TRUE(d.from_string("", nullptr, nullptr));
    EXPECT_TRUE(d.is_blank());
    // A failed parse returns false and also overwrites the date with invalid, so the earlier value
    // is not kept.
    EXPECT_FALSE(d.from_string("banana", nullptr, nullptr));
    EXPECT_TRUE(d.is_invalid());
    const WZDate base = utc(2024, 0, 10, 8);
    // The base supplies what the text leaves out: 11 January 08:00 plus two days is 13 January
    // 08:00.
    EXPECT_TRUE(d.from_string("+2 days", nullptr, &base));
    EXPECT_EQ(d, utc(2024, 0, 12, 8));
    // Without a base the missing time comes from the fixture's now, 10:30:05.
    EXPECT_EQ(WZDate("15/3/2024 +1 day", nullptr, nullptr), utc(2024, 2, 15, 10, 30, 5));
    EXPECT_TRUE(WZDate("§$%", nullptr, nullptr).is_invalid());
}
