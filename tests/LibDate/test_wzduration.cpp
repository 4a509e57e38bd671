/*
 * Checks a length of time held as days, seconds and microseconds: how the parts are normalised,
 * compared and calculated with, written to and read from a stored text, shown to a user and parsed
 * from typed text. Tables of cases feed the checks, which look at the parts through expect_parts
 * and at the stored text through stored. The typed-text tests use a fixture because the parser
 * takes the working hours in a day from the shared locale object, which has to be set before the
 * text is read.
 */
#include "LibDate/date/wzduration.h"

#include "tests/LibDate/datefixture.h"
#include "tests/common/wztest.h"

#include <sstream>

namespace {

struct Parts
{
    long days;
    long seconds;
    int micro;
};

// Compares the parts as they are held, so it tells apart two forms of the same length, which
// operator== does not: 1 day with -500000 us equals 86399 s with 500000 us, but the two would
// differ here.
void expect_parts(const WZDuration& d, const Parts& p)
{
    EXPECT_EQ(d.get_days(), p.days);
    EXPECT_EQ(d.get_seconds(), p.seconds);
    EXPECT_EQ(d.get_micro(), p.micro);
}

std::string stored(const WZDuration& d)
{
    std::ostringstream out;
    out << d;
    return out.str();
}

} // namespace

// Seconds carry into days at 86400 and microseconds into seconds at 1000000; then a part whose
// sign disagrees borrows from the next larger one. With 1 s and -1 us the second is given up and
// 999999 us remain. With -1 day and 172800 s the seconds carry as 2 days, and -1 + 2 leaves 1 day.
TEST(WZDurationTest, NormalisationCarriesAndAlignsSigns)
{
    const struct
    {
        Parts in;
        Parts out;
    } cases[] = {
        {{0, 90000, 0}, {1, 3600, 0}},     {{0, -90000, 0}, {-1, -3600, 0}},
        {{0, 1, -1}, {0, 0, 999999}},      {{1, -1, 0}, {0, 86399, 0}},
        {{0, 0, 2500000}, {0, 2, 500000}}, {{1, 0, -5}, {1, 0, -5}}, // seconds 0: nothing to align
        {{-1, 86400 * 2, 0}, {1, 0, 0}},   {{0, -1, 1}, {0, 0, -999999}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.seconds);
        expect_parts(WZDuration(c.in.days, c.in.seconds, c.in.micro), c.out);
    }
}

TEST(WZDurationTest, OrderAndComparisonWithSeconds)
{
    EXPECT_TRUE(WZDuration(0, 90000, 0) == 90000L);
    EXPECT_TRUE(WZDuration(0) == 0L);
    EXPECT_FALSE(WZDuration(0, 0, 1) == 0L);
    EXPECT_TRUE(WZDuration(0, 0, 1) > 0L);
    EXPECT_TRUE(WZDuration(-5) < 0L);
    // One day is 86400 s, one more than the right side, although its own seconds field is 0.
    EXPECT_TRUE(WZDuration(1, 0, 0) > WZDuration(86399));
    EXPECT_TRUE(WZDuration(10) <= WZDuration(10));
    EXPECT_FALSE(WZDuration(10) < WZDuration(10));
    EXPECT_TRUE(WZDuration(0, 5, 1) != WZDuration(5));
}

// Comparing field by field would fail here: 1 day, 0 s, -500000 us has a larger day field than 0
// days, 86399 s, 500000 us, yet both last 86399.5 s. The operators have to weigh the whole length,
// whichever form holds it.
TEST(WZDurationTest, MixedSignsCompareByTheirWholeLength)
{
    // 1 day less half a second is stored as 1 day, 0 s, -500000 us (nothing
    // to align while the seconds are 0); it is still shorter than a day.
    const WZDuration almostDay(1, 0, -500000);
    const WZDuration almostMinusDay(-1, 0, 500000);
    const struct
    {
        const char* name;
        WZDuration left;
        WZDuration right;
        int order; // -1 left shorter, 0 the same length, 1 left longer
    } cases[] = {
        {"shorter than a whole day", almostDay, WZDuration(1, 0, 0), -1},
        {"longer than a day less a second", almostDay, WZDuration(0, 86399, 0), 1},
        {"the same as its normalised form", almostDay, WZDuration(0, 86399, 500000), 0},
        {"shorter than a day and a microsecond", almostDay, WZDuration(1, 0, 1), -1},
        {"longer than its mirror", almostDay, almostMinusDay, 1},
        {"mirror the same as its normalised form", almostMinusDay, WZDuration(0, -86399, -500000), 0},
        {"mirror longer than minus a whole day", almostMinusDay, WZDuration(-1, 0, 0), 1},
        {"mirror shorter than minus a day less a second", almostMinusDay, WZDuration(0, -86399, 0), -1},
        {"two mixed forms of the same length", WZDuration(2, 0, -1), WZDuration(1, 86399, 999999), 0},
    };
    // Each pair goes through all six operators, so that they cannot disagree among themselves. For
    // order 0, <= and >= must hold while < and > must not. The last check swaps the operands.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.order == 0);
        EXPECT_EQ(c.left != c.right, c.order != 0);
        EXPECT_EQ(c.left < c.right, c.order < 0);
        EXPECT_EQ(c.left <= c.right, c.order <= 0);
        EXPECT_EQ(c.left > c.right, c.order > 0);
        EXPECT_EQ(c.left >= c.right, c.order >= 0);
        EXPECT_EQ(c.right<c.left, c.order> 0);
    }
    // The overloads that take plain seconds must count the microseconds too: 86399.5 s lies
    // strictly between 86399 and 86400.
    EXPECT_TRUE(almostDay < 86400L);
    EXPECT_TRUE(almostDay > 86399L);
    EXPECT_FALSE(almostDay == 86400L);
    // The members are kept as they were made; the stored form borrows a
    // second for the six characters of the microseconds.
    expect_parts(almostDay, {1, 0, -500000});
    EXPECT_EQ(stored(almostDay), "00000001-0000001500000@");
}

TEST(WZDurationTest, ArithmeticAndConversions)
{
    expect_parts(WZDuration(0, 86000, 0) + WZDuration(0, 800, 0), {1, 400, 0});
    expect_parts(WZDuration(10) - WZDuration(0, 10, 1), {0, 0, -1});
    WZDuration d(3600);
    d += WZDuration(1, 0, 0);
    expect_parts(d, {1, 3600, 0});
    d -= WZDuration(2, 0, 0);
    // 1 day 3600 s less 2 days is -1 day and 3600 s; aligning the signs gives 3600 - 86400 =
    // -82800 s and no days.
    expect_parts(d, {0, -82800, 0});

    expect_parts(WZDuration(1, 0, 0) * 1.5, {1, 43200, 0});
    expect_parts(WZDuration(0, 10, 0) * 0.25, {0, 3, 0}); // 2.5 rounds up
    EXPECT_DOUBLE_EQ(WZDuration(7200) / WZDuration(3600), 2.0);
    // Dividing by a zero length gives 0 instead of an infinite result.
    EXPECT_DOUBLE_EQ(WZDuration(7200) / WZDuration(0), 0.0);

    // Hours are rounded to the nearest one: 5399 s is just under an hour and a half and gives 1,
    // while 5400 s is exactly that and gives 2.
    EXPECT_EQ(WZDuration(5399).get_as_hours(), 1);
    EXPECT_EQ(WZDuration(5400).get_as_hours(), 2);
    EXPECT_EQ(WZDuration(1, 3600, 0).get_as_hours(), 25);
    EXPECT_EQ(WZDuration(1, 5, 7).get_as_seconds(), 86405);
    EXPECT_DOUBLE_EQ(WZDuration(0, 5, 250000).get_as_dseconds(), 5.25);
    EXPECT_DOUBLE_EQ(WZDuration(0, 43200, 0).get_as_days(), 0.5);

    int days, hours, minutes, seconds, micro;
    WZDuration(2, 3 * 3600 + 4 * 60 + 5, 6).get_breakdown(days, hours, minutes, seconds, micro);
    EXPECT_EQ(days, 2);
    EXPECT_EQ(hours, 3);
    EXPECT_EQ(minutes, 4);
    EXPECT_EQ(seconds, 5);
    EXPECT_EQ(micro, 6);
}

// The text has eight characters of days, eight of seconds, six of microseconds if there are any,
// and a closing @. A minus sign takes up one place of its own field, so -7 us is written -00007
// and -90 s is written -0000090.
TEST(WZDurationTest, StoredFormRoundTrips)
{
    const struct
    {
        WZDuration value;
        const char* text;
    } cases[] = {
        {WZDuration(1, 3600, 0), "0000000100003600@"},
        {WZDuration(-90), "00000000-0000090@"},
        {WZDuration(0, 5415, 250000), "0000000000005415250000@"},
        {WZDuration(0), "0000000000000000@"},
        {WZDuration(-3, -5, -7), "-0000003-0000005-00007@"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stored(c.value), c.text);
        std::istringstream in(c.text);
        // Starts from a length that no case holds, so the zero case passes only if the reader
        // really overwrites it.
        WZDuration back(12345);
        in >> back;
        EXPECT_EQ(back, c.value) << c.text;
        EXPECT_FALSE(in.fail());
    }
}

// Lengths outside the fixed field widths come back as the nearest limit. In the first case the @
// ends the seconds field early, at 997000 s, which is 11 days and 46600 s. Added to 99999990 days
// that makes 100000001, one digit too many, so the longest length that fits is written.
TEST(WZDurationTest, EveryLengthReadsBackAsWrittenAndOutOfRangeOnesSaturate)
{
    const struct
    {
        const char* name;
        const char* text;    // a stored text as found in a file
        const char* written; // what it is written back as, every time
    } cases[] = {
        {"10^8 days: more than eight digits of days", "99999990997000@", "9999999900086399999999@"},
        {"the longest that fits", "9999999900086399999999@", "9999999900086399999999@"},
        {"far below", "-9999999-0086399@", "-9999999-0086399@"},
        {"half a second less than a day", "00000001-0000001500000@", "00000001-0000001500000@"},
        {"minus half a second", "00000000-0000001500000@", "00000000-0000001500000@"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZDuration first;
        std::istringstream in(c.text);
        in >> first;
        EXPECT_EQ(stored(first), c.written);
        WZDuration second;
        // The second cycle starts from the written text, because a form that drifted a little with
        // each save could still pass a single cycle.
        std::istringstream again(stored(first));
        again >> second;
        EXPECT_EQ(stored(second), c.written) << "changed by a second cycle";
    }
    // Lengths made in memory beyond the form are saturated, below it too.
    EXPECT_EQ(stored(WZDuration(200000000, 0, 0)), "9999999900086399999999@");
    // The sign costs each field one digit, so the lower limit has seven digits of days and five of
    // microseconds.
    EXPECT_EQ(stored(WZDuration(-20000000, 0, 0)), "-9999999-0086399-99999@");
    // Every part of a second reads back whole, both signs.
    for (const WZDuration& d : {WZDuration(0, 0, -500000), WZDuration(-2, -7, -999999), WZDuration(1, 0, -123456),
                                WZDuration(0, 3, 999999)}) {
        WZDuration back;
        std::istringstream in(stored(d));
        in >> back;
        // -999999 us needs seven characters and its field has six. It can still be kept whole
        // because -7 s and -999999 us last as long as -8 s and 1 us, which does fit.
        EXPECT_EQ(back, d) << stored(d);
    }
}

TEST(WZDurationTest, ReaderStopsAtTheEndMarkerAndToleratesJunk)
{
    // The reader has to consume the @ and nothing behind it, so that the next read from the stream
    // starts at the right place.
    std::istringstream in("0000000100003600@rest");
    WZDuration d;
    in >> d;
    expect_parts(d, {1, 3600, 0});
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "rest");

    // A character that is no digit ends the value and stays in the stream.
    std::istringstream other("00000002x");
    // The eight digits give 2 days. The x stands where the seconds would begin, so they stay 0,
    // and the stream must still be good for get() to return the character.
    other >> d;
    expect_parts(d, {2, 0, 0});
    EXPECT_EQ(other.get(), 'x');

    std::istringstream empty("");
    // The 5 s have to be replaced: an empty stream reads as a zero length and does not set the
    // fail state.
    d = WZDuration(5);
    empty >> d;
    EXPECT_EQ(d, WZDuration(0));
    EXPECT_FALSE(empty.fail());
}

// to_string folds the days into the hours, so 1 day and 3600 s is 25:00, while to_string_day names
// the days apart and leaves 01:00. Seconds appear when asked for or when there are any, and
// microseconds follow as six digits when they are not zero.
TEST(WZDurationTest, DisplayForms)
{
    const struct
    {
        WZDuration value;
        bool withSeconds;
        const char* text;
        const char* dayText;
    } cases[] = {
        {WZDuration(5400), false, "01:30", "01:30"},
        {WZDuration(5400), true, "01:30:00", "01:30:00"},
        {WZDuration(1, 3600, 0), false, "25:00", "1 day 01:00"},
        {WZDuration(90), false, "00:01:30", "00:01:30"},
        {WZDuration(3, 0, 0), false, "72:00", "3 days 00:00"},
        {WZDuration(0, 1, 500), false, "00:00:01.000500", "00:00:01.000500"},
        {WZDuration(-90), false, "00:-1:-30", "00:-1:-30"},
        {WZDuration(-1, 0, 0), false, "-24:00", "00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << (c.withSeconds ? " with seconds" : ""));
        EXPECT_EQ(c.value.to_string(c.withSeconds), c.text);
        EXPECT_EQ(c.value.to_string_day(c.withSeconds), c.dayText);
    }
}

class WZDurationTextTest : public DateFixture
{};

// Numbers without a unit fill hours, minutes, seconds and days in that order, so 45 alone is 45 h
// or 162000 s, held as 1 day and 75600 s. Units are read in either letter case. Days are scaled by
// the working hours: at 8 a day, 2D is 16 h or 57600 s. In "3x 4" the dropped 3 takes no slot, so
// the 4 still counts as hours.
TEST_F(WZDurationTextTest, ReadsTypedText)
{
    const struct
    {
        const char* text;
        double workHours;
        Parts expected;
    } cases[] = {
        {"1:30", 24, {0, 5400, 0}},
        {"90 MIN", 24, {0, 5400, 0}},
        {"1.5H", 24, {0, 5400, 0}},
        {"1:30:15.25", 24, {0, 5415, 250000}},
        {"45", 24, {1, 75600, 0}},
        {"2D", 24, {2, 0, 0}},
        {"2d 3h", 24, {2, 10800, 0}},
        {"-5", 24, {0, 18000, 0}}, // the sign is no token of its own
        {"10 s 5 u", 24, {0, 10, 5}},
        {"1 2 3 4 5", 24, {4, 3723, 0}}, // hours, minutes, seconds (and micro 0), days; 5 dropped
        {"2D", 8, {0, 57600, 0}},
        {"1.5 DAYS", 8, {0, 43200, 0}},
        {"3x 4", 24, {0, 14400, 0}}, // an unknown unit drops its number
        {"  abc ", 24, {0, 77, 0}},  // no number: the default
        {"", 24, {0, 77, 0}},
        {"7 U", 24, {0, 77, 0}}, // microseconds alone do not count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        wzlocale()->set_workhours(c.workHours);
        // 999 differs from the default of 77, so the cases without a usable number show that the
        // default was stored and the old value not merely kept. They return true as well.
        WZDuration d(999);
        EXPECT_TRUE(d.from_string(c.text, 77));
        expect_parts(d, c.expected);
    }
}

// A conversion that follows the C locale would expect a comma here and stop at the point, reading
// 1.5H as one hour.
TEST_F(WZDurationTextTest, TypedTextIsReadTheSameUnderADecimalCommaLocale)
{
    wztest::DecimalCommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << wztest::DecimalCommaLocale::skip_reason();
    const struct
    {
        const char* text;
        Parts expected;
    } cases[] = {
        {"1.5H", {0, 5400, 0}},
        {"1:30:15.25", {0, 5415, 250000}},
        {".5 days", {0, 43200, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WZDuration d;
        d.from_string(c.text, 0);
        expect_parts(d, c.expected);
    }
}

TEST_F(WZDurationTextTest, LongTypedTextIsReadWhole)
{
    // A run far beyond any fixed buffer: read as one number, no overflow.
    std::string text(20000, '0');
    text += "2 H";
    WZDuration d;
    d.from_string(text, 0);
    // The zeros and the 2 have to stay one number; split up, they would fill more than one slot or
    // lose their unit.
    EXPECT_EQ(d, WZDuration(7200));
    const std::string word(20000, 'Q');
    d.from_string("3 " + word, 0);
    EXPECT_EQ(d, WZDuration(0)); // an unknown unit: no slot set

    // Numbers beyond every range saturate instead of overflowing.
    d.from_string(std::string(400, '9') + " d", 0);
    // 400 nines exceed even the range of a double, and converting such a value to an integer is
    // undefined in C++, so the limit has to be applied before the conversion.
    EXPECT_EQ(d.get_days(), 2147483647L);
    d.from_string("99999999999 h 99999999999 m 99999999999.5", 0);
    // Wrapping round would typically show as a negative count, so the sign is enough to check
    // here.
    EXPECT_GT(d.get_days(), 0);
    // Multiplication stops at the largest 64-bit long, not at the 2147483647 where the parser
    // stops. The expected value needs a platform whose long has 64 bits.
    EXPECT_EQ((WZDuration(1, 0, 0) * 1e300).get_days(), 9223372036854775807L);
}
