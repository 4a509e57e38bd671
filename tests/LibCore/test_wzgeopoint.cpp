/*
 * Checks how a geographic position turns into display text and back, how it is streamed in its
 * stored form, and how blank differs from zero. Display text depends on settings held by the
 * shared locale object, so the tests run in a fixture that saves those settings, pins known ones
 * and puts the old ones back afterwards. Tests may switch the format or unit in between. Most are
 * tables of cases, and parsed positions go through one helper that compares the three numbers and
 * the blank flag.
 */
#include "LibCore/values/wzgeopoint.h"
#include "LibCore/values/wzidstring.h"
#include "LibDate/date/wzlocale.h"
#include "LibObject/object/wzid.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Pins the locale's position format and altitude unit for one test.
class WZGeoPointTest : public ::testing::Test
{
protected:
    // The old values must be read before the first setter runs, or TearDown would restore the
    // pinned ones. The separators are pinned too, because altitudes are written and read with
    // them.
    void SetUp() override
    {
        m_format = wzlocale()->get_latlonformat();
        m_unit = wzlocale()->get_altunits();
        m_decimal = wzlocale()->get_decimal();
        m_group = wzlocale()->get_groupsep();
        wzlocale()->set_decimal(".");
        wzlocale()->set_groupsep(",");
        set_locale(4, 300);
    }
    // GoogleTest calls this even after a failed assertion in the test body, so a failure here does
    // not leak a changed locale into later tests.
    void TearDown() override
    {
        set_locale(m_format, m_unit);
        wzlocale()->set_decimal(m_decimal);
        wzlocale()->set_groupsep(m_group);
    }
    // In these tests unit 300 gives altitudes in metres and 310 in feet.
    static void set_locale(int format, int unit)
    {
        wzlocale()->set_latlonformat(format);
        wzlocale()->set_altunits(unit);
    }

private:
    int m_format = 4;
    int m_unit = 300;
    std::string m_decimal;
    std::string m_group;
};

// The blank flag is compared apart from the numbers, since a blank position and a real one at 0, 0
// both report zeros.
void expect_position(const WZGeoPoint& p, double lat, double lon, double alt, bool blank, const std::string& why,
                     double tolerance = 1e-9)
{
    EXPECT_NEAR(p.get_latitude(), lat, tolerance) << why;
    EXPECT_NEAR(p.get_longitude(), lon, tolerance) << why;
    EXPECT_NEAR(p.get_altitude(), alt, tolerance) << why;
    EXPECT_EQ(p.is_blank(), blank) << why;
}

} // namespace

TEST_F(WZGeoPointTest, WritesEachFormat)
{
    // For 51.5075 the fraction gives 0.5075 * 60 = 30.45 minutes, and 0.45 * 60 = 27 seconds.
    // Signed formats keep the minus on a zero degree ("-0 7.668"), or the side of the meridian
    // would be lost, while a negative zero counts as east. Formats 7 and -1 lie outside the list
    // and come out as format 5. An altitude of 0 is left out of the text.
    const struct
    {
        int format;
        double lat;
        double lon;
        const char* expected;
    } cases[] = {
        {0, 51.5075, -0.1278, "51.5075, -0.1278"},
        {1, 51.5075, -0.1278, "51.5075 N, 0.1278 W"},
        {2, 51.5075, -0.1278, "51 30.45, -0 7.668"},
        {3, 51.5075, -0.1278, "51 30.45 N, 0 7.668 W"},
        {4, 51.5075, -0.1278, "51 30 27, -0 7 40.08"},
        {5, 51.5075, -0.1278, "51 30 27 N, 0 7 40.08 W"},
        {7, 51.5075, -0.1278, "51 30 27 N, 0 7 40.08 W"},
        {-1, 51.5075, -0.1278, "51 30 27 N, 0 7 40.08 W"},
        {0, -33.8568, 151.2153, "-33.8568, 151.2153"},
        {1, -33.8568, 151.2153, "33.8568 S, 151.2153 E"},
        {2, -33.8568, 151.2153, "-33 51.408, 151 12.918"},
        {4, -33.8568, 151.2153, "-33 51 24.48, 151 12 55.08"},
        {1, 0, -0.0, "0 N, 0 E"},
        {4, 0, 10, "0 0 0, 10 0 0"},
        {2, 10.99999999999, 0, "10 60, 0 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        set_locale(c.format, 300);
        EXPECT_EQ(WZGeoPoint(c.lat, c.lon, 0).to_string(), c.expected) << "format " << c.format;
    }
}

TEST_F(WZGeoPointTest, StripsTrailingZeros)
{
    // Once the decimals are gone the point goes too, so "27.000" becomes "27". The zero of "120"
    // stays because it is not a decimal.
    const struct
    {
        double value;
        const char* format;
        const char* expected;
    } cases[] = {
        {51.5075, "%.9f", "51.5075"}, {27, "%.3f", "27"},     {0, "%.9f", "0"},
        {120, "%.0f", "120"},         {-0.5, "%.2f", "-0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(strip_zero(c.value, c.format), c.expected);
    }
}

TEST_F(WZGeoPointTest, ReadsOneCoordinateInAnyFormat)
{
    // A minus on a later number turns the whole value negative: "10 -30" is -(10 + 30 / 60) =
    // -10.5. A fourth number is ignored, and text without a number gives 0.
    const struct
    {
        const char* text;
        double expected;
    } cases[] = {
        {"51 30 27 N", 51.5075},
        {"0 7 40.08 W", -0.1278},
        {"-0 7.668", -0.1278},
        {"S 33 51 24.48", -33.8568},
        {"N 51.5", 51.5},
        {"51.5S", 51.5},
        {"51\xc2\xb0 30' 27 N", 51.5075},
        {"  51.5   w ", -51.5},
        {"10 -30", -10.5},
        {"1 2 3 4", 1 + 2 / 60.0 + 3 / 3600.0},
        {"", 0},
        {"north", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(parse_part(c.text), c.expected, 1e-9) << '"' << c.text << '"';
    }
}

TEST_F(WZGeoPointTest, ReadsAPositionFromText)
{
    // A lone latitude leaves the position blank, but a space after the comma is enough for a
    // second part, read as longitude 0. Commas after the second one belong to the altitude, so
    // "1,234 m" is 1234. 100 ft is stored as 100 * 0.3048 = 30.48 metres.
    const struct
    {
        const char* text;
        double lat;
        double lon;
        double alt;
        bool blank;
    } cases[] = {
        {"", 0, 0, 0, true},
        {"51.5", 0, 0, 0, true},
        {"51.5,", 0, 0, 0, true},
        {"51.5, ", 51.5, 0, 0, false},
        {"51 30 27 N, 0 7 40.08 W", 51.5075, -0.1278, 0, false},
        {"51\xc2\xb0 30' 27 N, 0\xc2\xb0 7' 40.08 W", 51.5075, -0.1278, 0, false},
        {"51.5 N, 0.1278 W, 35 m", 51.5, -0.1278, 35, false},
        {"51.5 N, 0.1278 W, 100 ft", 51.5, -0.1278, 30.48, false},
        {"51.5, 0.1, 35", 51.5, 0.1, 35, false},
        {"51.5, 0.1, 1,234 m", 51.5, 0.1, 1234, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expect_position(WZGeoPoint(std::string(c.text)), c.lat, c.lon, c.alt, c.blank, c.text);
    }
}

TEST_F(WZGeoPointTest, AltitudeFollowsTheLocaleUnit)
{
    // The locale's unit applies to an altitude that names none; a named unit wins. The position
    // itself holds metres, so 35 is written as 35 / 0.3048 = 114.829 ft.
    set_locale(0, 310);
    expect_position(WZGeoPoint(std::string("51.5, 0.1, 35")), 51.5, 0.1, 35 * 0.3048, false, "feet");
    expect_position(WZGeoPoint(std::string("51.5, 0.1, 35 m")), 51.5, 0.1, 35, false, "named metres");
    EXPECT_EQ(WZGeoPoint(51.5075, -0.1278, 35).to_string(), "51.5075, -0.1278, 114.829 ft");
    set_locale(0, 300);
    EXPECT_EQ(WZGeoPoint(51.5075, -0.1278, 35).to_string(), "51.5075, -0.1278, 35 m");
    EXPECT_EQ(WZGeoPoint(51.5075, -0.1278, -12).to_string(), "51.5075, -0.1278, -12 m");

    // A decimal comma in the altitude is not taken for a separator of parts.
    wzlocale()->set_decimal(",");
    wzlocale()->set_groupsep(".");
    const WZGeoPoint high(51.5075, -0.1278, 1234.5);
    EXPECT_EQ(high.to_string(), "51.5075, -0.1278, 1.234,5 m");
    expect_position(WZGeoPoint(high.to_string()), 51.5075, -0.1278, 1234.5, false, "decimal comma");
    wzlocale()->set_decimal(".");
    wzlocale()->set_groupsep(",");

    // Two parts keep the altitude the position had.
    WZGeoPoint p(1, 2, 77);
    // Unlike the constructor, from_string works on a position that already has values, so an
    // altitude missing from the text leaves 77 in place.
    p.from_string("3, 4");
    expect_position(p, 3, 4, 77, false, "two parts");
}

TEST_F(WZGeoPointTest, TextReadsBackInEveryFormat)
{
    const WZGeoPoint positions[] = {WZGeoPoint(51.5075, -0.1278, 35), WZGeoPoint(-33.8568, 151.2153, 0),
                                    WZGeoPoint(12.25, 0.5, 1234.5)};
    // The altitude 1234.5 is there to bring the group separator into the text, the same character
    // that parts the coordinates.
    for (int format = 0; format <= 5; ++format) {
        set_locale(format, 300);
        for (const WZGeoPoint& p : positions) {
            const std::string text = p.to_string();
            WZGeoPoint back(text);
            // Seconds are written to 3 decimals: about 1e-7 degrees.
            expect_position(back, p.get_latitude(), p.get_longitude(), p.get_altitude(), false, text, 1e-6);
        }
    }
}

TEST_F(WZGeoPointTest, StoredFormWritesAndReadsBack)
{
    std::ostringstream blankText;
    blankText << WZGeoPoint();
    EXPECT_EQ(blankText.str(), ":::");
    EXPECT_EQ(WZGeoPoint().to_string(), "");

    std::ostringstream text;
    text << WZGeoPoint(51.5075, -0.1278, 35);
    EXPECT_EQ(text.str(), "51.5075:-0.1278:35:");

    // Each value ends at a colon, and a line feed ends the whole record early: "1:2\n3:" gives 1
    // and 2, altitude 0, and leaves "3:" in the stream. One filled field is enough to make the
    // position not blank.
    const struct
    {
        const char* stored;
        double lat;
        double lon;
        double alt;
        bool blank;
        const char* rest;
    } cases[] = {
        {":::", 0, 0, 0, true, ""},
        {"51.5075:-0.1278:35:next", 51.5075, -0.1278, 35, false, "next"},
        {":2::", 0, 2, 0, false, ""},
        {"1:2\n3:", 1, 2, 0, false, "3:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::istringstream in(c.stored);
        // Starting from 9, 9, 9 shows that empty or absent fields are reset to 0 instead of
        // keeping old values.
        WZGeoPoint p(9, 9, 9);
        in >> p;
        expect_position(p, c.lat, c.lon, c.alt, c.blank, c.stored);
        std::string rest;
        std::getline(in, rest);
        EXPECT_EQ(rest, c.rest) << c.stored;
    }
}

TEST_F(WZGeoPointTest, ListsTheSixFormats)
{
    const WZIdString formats = WZGeoPoint::get_formats();
    // Stops the test on a wrong count, before rows 0 to 5 are looked up. The first number of a
    // row's id is the format number that the locale setting takes.
    ASSERT_EQ(formats.size(), 6);
    EXPECT_EQ(formats.get_row_name(0), "+/-D.nnn, +/-D.nnn");
    EXPECT_EQ(formats.get_row_name(5), "D M S.nnn N/S, D M S.nnn E/W");
    EXPECT_TRUE(formats.get_row_id(3) == WZId(3, -1, -1));
}

TEST_F(WZGeoPointTest, EqualityAndSetters)
{
    WZGeoPoint p;
    EXPECT_TRUE(p == WZGeoPoint::C_Blank);
    // Setting an altitude, even 0, makes the position count as filled in.
    p.set_altitude(0);
    EXPECT_FALSE(p.is_blank());
    EXPECT_TRUE(p != WZGeoPoint::C_Blank); // same values, different blank flag
    p.set_zero();
    EXPECT_TRUE(p == WZGeoPoint(0, 0, 0));
    p.set_blank();
    EXPECT_TRUE(p == WZGeoPoint::C_Blank);
}
