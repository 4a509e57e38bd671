/*
 * Checks the unit table: codes, names, recognised words, conversion, and the reading, rounding and
 * printing of values. A code is its type times 100 plus a place within the type, and the values of
 * a type share one base unit, such as grams for 100 to 105 and metres for 300 to 312. from_text
 * returns a base value and to_text takes one, so both have to agree with from_unit and to_unit.
 * Most tests are tables whose trace names the failing row.
 */
#include "LibCore/values/wzidstring.h"
#include "LibCore/values/wzunits.h"
#include "LibObject/object/wzid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The type is the hundreds of the code, but only for codes in the table: 303 is type 3, while 304
// and 309 fall in a gap and give -1 and an empty name.
TEST(WZUnits, TypesAndNamesOfCodes)
{
    const struct
    {
        int code;
        int type;
        const char* name;
    } cases[] = {
        {0, 0, "cal"},    {1, 0, "kj"},   {105, 1, "oz"},  {203, 2, "qt"},  {303, 3, "km"},    {304, -1, ""},
        {309, -1, ""},    {311, 3, "in"}, {404, 4, "hms"}, {502, 5, "mih"}, {600, 6, "count"}, {700, 7, "%"},
        {802, 8, "MMHg"}, {803, -1, ""},  {-5, -1, ""},    {2, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZUnits::get_base_type(c.code), c.type) << c.code;
        EXPECT_EQ(WZUnits::get_unit_name(c.code), c.name) << c.code;
    }
}

TEST(WZUnits, ListsTheUnitsOfAType)
{
    const WZIdString lengths = WZUnits::get_units(3);
    const std::vector<std::pair<int, std::string>> expected = {{300, "m"},  {301, "cm"}, {302, "mm"}, {303, "km"},
                                                               {310, "ft"}, {311, "in"}, {312, "mi"}};
    // Ends the test on a size mismatch, because the loop below uses the rows of one list to index
    // the other.
    ASSERT_EQ(lengths.size(), static_cast<int>(expected.size()));
    for (int row = 0; row < lengths.size(); ++row) {
        EXPECT_TRUE(lengths.get_row_id(row) == WZId(expected[row].first, -1, -1)) << row;
        EXPECT_EQ(lengths.get_row_name(row), expected[row].second);
    }

    // Type -1 asks for every unit: 34 of them after a leading "---" row with the id -1, so the
    // units start at row 1. The list of a single type has no such row.
    const WZIdString all = WZUnits::get_units(-1);
    ASSERT_EQ(all.size(), 35);
    EXPECT_EQ(all.get_row_name(0), "---");
    EXPECT_TRUE(all.get_row_id(0) == WZId(-1, -1, -1));
    EXPECT_EQ(all.get_row_name(1), "cal");
    EXPECT_EQ(all.get_row_name(34), "MMHg");

    EXPECT_EQ(WZUnits::get_units(9).size(), 0);
    EXPECT_EQ(WZUnits::get_units(6).size(), 1);
}

// Case does not matter, but only listed spellings count: "foot" and "Litres" are known, "feet" and
// "liters" are not. Short forms need care, as "ms" is metres per second and "m/h" miles per hour.
// The printed names "hms" and "count" are not recognised as words.
TEST(WZUnits, RecognisesUnitWords)
{
    const struct
    {
        const char* word;
        int code;
    } cases[] = {
        {"Kilometers", 303}, {"minutes", 401}, {"mi", 312},         {"ml", 202},         {"mph", 502},  {"Calories", 0},
        {"KJ", 1},           {"g", 100},       {"Milligrams", 101}, {"ug", 102},         {"lbs", -1},   {"pounds", 104},
        {"Litres", 200},     {"pt", 205},      {"m", 300},          {"Meters", 300},     {"mm", 302},   {"foot", 310},
        {"sec", 400},        {"s", 400},       {"h", 402},          {"hr", 402},         {"dy", 403},   {"Days", 403},
        {"ms", 500},         {"m/s", 500},     {"km/h", 501},       {"kmph", 501},       {"mih", 502},  {"m/h", 502},
        {"%", 700},          {"percent", 700}, {"Pa", 800},         {"kilopascal", 801}, {"mmHg", 802}, {"metres", -1},
        {"feet", -1},        {"hms", -1},      {"count", -1},       {"liters", -1},      {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(WZUnits::unit_code(c.word), c.code) << c.word;
    }
}

// Each row is checked in both directions, so its two amounts must be equal: 10 metres per second
// times 3600 / 1000 is 36 kilometres per hour. Code 404 keeps plain seconds, and codes outside the
// table, 999 and -1, leave the value unchanged.
TEST(WZUnits, ConvertsBetweenAUnitAndItsBase)
{
    const struct
    {
        int code;
        double base;
        double unit;
    } cases[] = {
        {0, 4.1858, 1},
        {1, 7, 7},
        {101, 2, 2000},
        {102, 0.5, 500000},
        {103, 5000, 5},
        {104, 453.592, 1},
        {105, 453.592, 16},
        {201, 0.25, 25},
        {202, 1, 1000},
        {203, 2 / 1.759753, 1},
        {204, 1 / 0.264172, 1},
        {205, 1 / 1.759753, 1},
        {301, 1, 100},
        {303, 1500, 1.5},
        {310, 0.3048, 1},
        {311, 0.0254, 1},
        {312, 1609.344, 1},
        {401, 120, 2},
        {402, 5400, 1.5},
        {403, 86400, 1},
        {404, 90000, 90000},
        {501, 10, 36},
        {502, 1609.344 / 3600, 1},
        {600, 3, 3},
        {801, 2000, 2},
        {802, 133.322, 1},
        {999, 42, 42},
        {-1, 42, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_DOUBLE_EQ(WZUnits::to_unit(c.base, c.code), c.unit) << c.code;
        EXPECT_DOUBLE_EQ(WZUnits::from_unit(c.unit, c.code), c.base) << c.code;
    }
    EXPECT_DOUBLE_EQ(WZUnits::to_unit(100, 501), 360);
}

// The conversions are evaluated left to right as the unit table writes them;
// another order changes the last bits for some of these values, which a
// stored or compared value would show.
TEST(WZUnits, ConversionsKeepTheirOrderOfOperations)
{
    const struct
    {
        int code;
        // Lambdas without captures convert to plain function pointers, so each row can carry its
        // own formula.
        double (*toUnit)(double);
        double (*fromUnit)(double);
    } cases[] = {
        {105, [](double x) { return x / 453.592 * 16; }, [](double x) { return x * 453.592 * 0.0625; }},
        {203, [](double x) { return x * 1.759753 * 0.5; }, [](double x) { return (x / 1.759753) * 2; }},
        {310, [](double x) { return x / 0.0254 / 12; }, [](double x) { return x * 0.0254 * 12; }},
        {501, [](double x) { return x * 3600 / 1000; }, [](double x) { return x / 3600 * 1000; }},
        {502, [](double x) { return x / 1609.344 * 3600; }, [](double x) { return x * 1609.344 / 3600; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        for (double x : {0.1, 3.3, 7.77, 12.34, 100.01}) {
            // EXPECT_EQ demands the very same value, where EXPECT_DOUBLE_EQ would accept a
            // difference of a few last bits.
            EXPECT_EQ(WZUnits::to_unit(x, c.code), c.toUnit(x)) << c.code << " " << x;
            EXPECT_EQ(WZUnits::from_unit(x, c.code), c.fromUnit(x)) << c.code << " " << x;
        }
    }
}

// A recognised word after the number wins over the given code, which serves when there is none. "5
// kg" under grams gives 5000, and "12 metres" under kilometres gives 12 * 1000, because "metres"
// is not a known word. A blank before the number stops the reading, so " 4 kg" gives 0, just like
// a text without a number.
TEST(WZUnits, ReadsANumberWithAnOptionalUnit)
{
    const struct
    {
        const char* text;
        int code;
        // Makes an empty text give -1, which tells a missing value from a zero.
        bool emptyNegative;
        double expected;
    } cases[] = {
        {"5kg", 100, false, 5000},
        {"5 kg", 100, false, 5000},
        {"5", 103, false, 5000},
        {"", 300, true, -1},
        {"", 300, false, 0},
        {"12 metres", 300, false, 12},
        {"12 metres", 303, false, 12000},
        {"25:00:00", 404, false, 90000},
        {"2 km extra", 300, false, 2000},
        {"1.5 hr", 400, false, 5400},
        {"3ft", 300, false, 3 * 0.3048},
        {"abc", 300, false, 0},
        {"10 %", 700, false, 10},
        {" 4 kg", 100, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" in " << c.code
                                        << (c.emptyNegative ? ", empty is negative" : ""));
        EXPECT_DOUBLE_EQ(WZUnits::from_text(c.text, c.code, c.emptyNegative), c.expected)
            << '"' << c.text << "\" in " << c.code;
    }
}

// Rounding is done in the unit and the result converted back: 1234 metres are 1.234 km, which
// rounds to 1.2 and returns as 1200. Fewer decimals are kept as the value grows: with 3 digits
// 1.26 gives 1.3, but 123.4 gives 123.
TEST(WZUnits, RoundsToDigitsInTheUnit)
{
    const struct
    {
        double value;
        int code;
        int digits;
        // Without this a negative value comes back unrounded; with it, -1.25 gives -1.3, the
        // mirror image of 1.25.
        bool negative;
        double expected;
    } cases[] = {
        {1.26, 300, 3, false, 1.3},     {123.4, 300, 3, false, 123}, {-2.56, 300, 3, false, -2.56},
        {-2.56, 300, 3, true, -2.6},    {1.25, 300, 3, false, 1.3},  {-1.25, 300, 3, true, -1.3},
        {12.346, 300, 4, false, 12.35}, {1234, 303, 3, false, 1200}, {99.5, 300, 3, false, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.code << " to " << c.digits
                                        << (c.negative ? ", negative" : ""));
        EXPECT_NEAR(WZUnits::round_to_units(c.value, c.code, c.digits, c.negative), c.expected, 1e-9)
            << c.value << " in " << c.code << " to " << c.digits;
    }
}

// One base unit in code 0 is 1 / 4.1858, about 0.239, and prints as 0.2 cal. Digits of -1 leave
// the value unrounded. In code 404 the hours do not wrap at 24, so 90000 seconds print as
// 25:00:00, and a fraction of a second is dropped.
TEST(WZUnits, FormatsAValueInItsUnit)
{
    const struct
    {
        double value;
        int code;
        int digits;
        // Turns a negative value into an empty text, the counterpart of emptyNegative when
        // reading.
        bool negativeBlank;
        // Codes 600 and 404 print no name even with this set. An unknown code has an empty name,
        // but the space before it stays.
        bool showUnit;
        const char* expected;
    } cases[] = {
        {1234, 303, 3, false, true, "1.2 km"},    {12345, 303, 3, false, true, "12 km"},
        {1500, 303, -1, false, false, "1.5"},     {-1, 300, 3, true, true, ""},
        {-1, 300, -1, false, true, "-1 m"},       {5, 600, 3, false, true, "5"},
        {90000, 404, 3, false, true, "25:00:00"}, {90000.9, 404, -1, true, false, "25:00:00"},
        {1, 0, 3, false, true, "0.2 cal"},        {0.5, 999, -1, false, true, "0.5 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.code << " to " << c.digits);
        EXPECT_EQ(WZUnits::to_text(c.value, c.code, c.digits, c.negativeBlank, c.showUnit), c.expected)
            << c.value << " in " << c.code;
    }
}
