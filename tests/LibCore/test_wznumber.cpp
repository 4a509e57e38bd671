/*
 * Checks the conversions between numbers and text, and the helpers that compare and find text
 * without regard to case. Formatting uses the caller's format only when it fits the value's type,
 * and the lenient parsers return the caller's default for empty text alone, while the byte readers
 * leave their output untouched when they find no number. Two tests run under a decimal-comma
 * locale, which is state of the whole process, and skip themselves where that locale is missing.
 */
#include "LibCore/textstr/wznumber.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/textstr/wzformat.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

TEST(WZNumber, IntAndLongToString)
{
    struct Case
    {
        int value;
        const char* format;
        const char* expected;
    };
    // The rejected formats would make printf misread its arguments: "%s" takes the int for an
    // address, "%n" writes through it, and "%*d" and "%d %d" want a second int. They have to be
    // caught before the format is used.
    const Case cases[] = {
        {7, "", "7"},
        {7, "%03d", "007"},
        {255, "%x", "ff"},
        {-12, "[%5d]", "[  -12]"},
        {65, "%c", "A"},
        {5, "100%% %d", "100% 5"},
        // Formats that do not take exactly one int fall back to "%d".
        {9, "%s", "9"},
        {9, "%d %d", "9"},
        {9, "%n", "9"},
        {9, "%*d", "9"},
        {9, "%1$d", "9"},
        {9, "%ld", "9"},
        {9, "plain", "9"},
        {9, "%", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " as \"" << c.format << "\"");
        EXPECT_EQ(wz_int_to_string(c.value, c.format), c.expected) << c.format;
    }

    EXPECT_EQ(wz_long_to_string(-5, ""), "-5");
    EXPECT_EQ(wz_long_to_string(1234567890123L, ""), "1234567890123");
    // 42 is 2a in hex, padded with zeros to eight digits.
    EXPECT_EQ(wz_long_to_string(42, "%08lx"), "0000002a");
    EXPECT_EQ(wz_long_to_string(42, "%d"), "42"); // an int format falls back to "%ld"
}

TEST(WZNumber, DoubleToString)
{
    EXPECT_EQ(wz_double_to_string(1.5, "", 0.0), "1.500000");
    // The third argument is the value that is shown as blank, so 0.0 gives an empty text whatever
    // the format says.
    EXPECT_EQ(wz_double_to_string(0.0, "%.2f", 0.0), "");
    EXPECT_EQ(wz_double_to_string(2.25, "%g", 0.0), "2.25");
    EXPECT_EQ(wz_double_to_string(2.5, "%d", 0.0), "2.500000");
    // NaN is unequal even to itself, so passing it as the blank value matches nothing.
    EXPECT_EQ(wz_double_to_string(NAN, "%f", NAN), "nan"); // NaN is never blank
}

TEST(WZNumber, LongNumberTextsAreNotCut)
{
    // Well over 100 bytes: must neither overflow nor lose digits.
    const std::string text = wz_double_to_string(1e120, "", 0.0);
    // 1e120 in "%f" has 121 digits, a point and six decimals, 128 characters in all, so 200 bytes
    // hold it with the terminator.
    char expected[200];
    snprintf(expected, sizeof expected, "%f", 1e120);
    EXPECT_EQ(text, expected);
    EXPECT_GT(text.size(), 120u);
    EXPECT_EQ(wz_int_to_string(3, "%0150d").size(), 150u);
}

TEST(WZNumber, StringToNumbers)
{
    struct Case
    {
        const char* text;
        int asInt;
        bool asBool;
    };
    // Cut to 32 bits, 4294967301 would read as 5 and 4294967296 as 0, which would also turn the
    // bool false. The bool is true for a nonzero number, so the word "true" reads as false.
    const Case cases[] = {
        {" 12abc", 12, true},
        {"abc", 0, false},
        {"0", 0, false},
        {"1", 1, true},
        {"2", 2, true},
        {"true", 0, false},
        {"-7", -7, true},
        {"4294967301", 2147483647, true}, // 2^32 + 5: saturates
        {"4294967296", 2147483647, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects the default 9, so a conversion that wrongly fell back to it would show.
        EXPECT_EQ(wz_string_to_int(c.text, 9), c.asInt) << c.text;
        EXPECT_EQ(wz_string_to_bool(c.text, true), c.asBool) << c.text;
    }
    EXPECT_EQ(wz_string_to_int("", 9), 9);
    EXPECT_TRUE(wz_string_to_bool("", true));
    EXPECT_FALSE(wz_string_to_bool("", false));
    // The same text that saturates an int fits a 64-bit long unchanged.
    EXPECT_EQ(wz_string_to_long("4294967301", 1), 4294967301L);
    EXPECT_EQ(wz_string_to_long("", 3), 3);
    EXPECT_DOUBLE_EQ(wz_string_to_double("2.5e1x", 1.0), 25.0);
    EXPECT_DOUBLE_EQ(wz_string_to_double("", 1.5), 1.5);
    // Text without a number gives 0, not the default.
    EXPECT_DOUBLE_EQ(wz_string_to_double("x", 1.5), 0.0);
    EXPECT_EQ(wz_bool_to_string(true), "1");
    EXPECT_EQ(wz_bool_to_string(false), "0");
}

// Stored and parsed numbers must read the same on every machine: neither a
// decimal-comma locale of the process nor a library that sets one again may
// turn 3.5 into "3,5" or read "3.5" as 3.
TEST(WZNumber, ConversionsIgnoreADecimalCommaLocale)
{
    wztest::DecimalCommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << wztest::DecimalCommaLocale::skip_reason();
    // The got column is computed while the table is initialised, so the table must come after the
    // locale object above.
    const struct
    {
        const char* name;
        std::string got;
        std::string expected;
    } texts[] = {
        {"double in general form", wz_double_to_string(3.5, "%g"), "3.5"},
        {"double in fixed form", wz_double_to_string(1234567.25, "%.2f"), "1234567.25"},
        {"double in exponent form", wz_double_to_string(1.5e-7, "%e"), "1.500000e-07"},
        {"formatted text", wz_sprintf("%.1f of %d", 2.5, 1234), "2.5 of 1234"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.got, t.expected);
    }
    // The last row tells the two locales apart: a parser that followed the decimal comma would
    // read "3,5" as 3.5 instead of stopping at 3.
    const struct
    {
        const char* name;
        const char* text;
        double expected;
    } numbers[] = {
        {"decimal point", "3.5", 3.5},
        {"exponent", "-1.25e3", -1250.0},
        {"a comma ends the number", "3,5", 3.0},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.name);
        EXPECT_DOUBLE_EQ(wz_string_to_double(n.text, 0.0), n.expected);
    }
}

// What the program does right after its application object is made: Qt's
// object takes the whole locale from the environment, then numbers go back
// to "C" while the rest stays the user's.
TEST(WZNumber, ApplicationStartKeepsNumbersInTheCLocale)
{
    wztest::DecimalCommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << wztest::DecimalCommaLocale::skip_reason();
    // Must be set before the next call, because setlocale with an empty name takes the locale from
    // the environment at that moment.
    setenv("LC_ALL", wztest::DecimalCommaLocale::name(), 1);
    std::setlocale(LC_ALL, ""); // as Qt's application object does
    // Has to follow the setlocale call, which sets every category and would overwrite an earlier
    // "C" for numbers.
    WZApplication::use_c_numbers();
    // The locale in force does not change with the variable, so the checks below still see what
    // the two calls above left.
    setenv("LC_ALL", "C", 1);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // Money still follows the user's locale, which shows that only the number category was put
    // back.
    EXPECT_STREQ(std::setlocale(LC_MONETARY, nullptr), wztest::DecimalCommaLocale::name());
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.1f", 3.5);
    EXPECT_STREQ(buffer, "3.5");
    EXPECT_DOUBLE_EQ(std::strtod("3.5", nullptr), 3.5);
}

TEST(WZNumber, DecimalIntegersReadFromBytes)
{
    // No row expects 77 as a parsed number, so finding it afterwards means that nothing was
    // stored.
    const int untouched = 77;
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    const struct
    {
        const char* name;
        // A std::string can hold the row with a NUL inside, built with the explicit length 4. Its
        // literal is split because "\03" would be read as a single octal escape.
        std::string text;
        std::size_t taken; // bytes the prefix read takes
        int value;         // after the prefix read, starting from untouched
        bool whole;        // whether the whole text is one number in range
    } cases[] = {
        {"empty", "", 0, untouched, false},
        {"digits", "123", 3, 123, true},
        {"minus", "-45", 3, -45, true},
        {"minus zero", "-0", 2, 0, true},
        {"a plus is no sign", "+5", 0, untouched, false},
        {"a lone minus", "-", 0, untouched, false},
        {"two minuses", "--5", 0, untouched, false},
        {"a blank before", " 5", 0, untouched, false},
        {"leading zeros", "007", 3, 7, true},
        {"more zeros than an int has digits", "000000000000012", 15, 12, true},
        {"a stop after the digits", "12:Paste", 2, 12, false},
        {"a minus after the digits", "12-3", 2, 12, false},
        {"a NUL after the digits",
         std::string("12\0"
                     "3",
                     4),
         2, 12, false},
        {"the largest int", "2147483647", 10, max, true},
        {"the smallest int", "-2147483648", 11, min, true},
        {"one above saturates", "2147483648", 10, max, false},
        {"one below saturates", "-2147483649", 11, min, false},
        {"far above, then a stop", "99999999999999999999:x", 20, max, false},
    };
    // For "12:Paste" the prefix read takes 2 bytes and stores 12, while the whole read fails and
    // keeps 77. For "2147483648" the prefix read takes all 10 bytes and stores the largest int,
    // yet the whole read still fails because the number is out of range.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int value = untouched;
        EXPECT_EQ(wz_read_integer(c.text, value), c.taken);
        EXPECT_EQ(value, c.value);
        int whole = untouched;
        EXPECT_EQ(wz_read_whole_integer(c.text, whole), c.whole);
        EXPECT_EQ(whole, c.whole ? c.value : untouched);
    }

    // The type sets the sign and the limits: no '-' for an unsigned type.
    unsigned digitsOnly = 9;
    EXPECT_EQ(wz_read_integer("-5", digitsOnly), 0u);
    EXPECT_EQ(digitsOnly, 9u);
    // 2^32 is one above the largest unsigned value; all ten digits are taken although the result
    // saturates.
    EXPECT_EQ(wz_read_integer("4294967296", digitsOnly), 10u);
    EXPECT_EQ(digitsOnly, std::numeric_limits<unsigned>::max());
    int64_t wide = 0;
    // The magnitude 2^63 does not fit an int64_t, so a reader that built the positive number first
    // and then negated it would fail on this valid minimum.
    EXPECT_TRUE(wz_read_whole_integer("-9223372036854775808", wide));
    EXPECT_EQ(wide, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(wz_read_integer("-9223372036854775809", wide), 20u);
    EXPECT_EQ(wide, std::numeric_limits<int64_t>::min());
}

TEST(WZNumber, CaseInsensitiveCompareAndFind)
{
    EXPECT_TRUE(wz_compare_nocase("Mon", "MON"));
    EXPECT_FALSE(wz_compare_nocase("Mon", "Monday"));
    EXPECT_TRUE(wz_compare_nocase("", ""));
    EXPECT_EQ(wz_find_nocase("LO", "hello"), 3u);
    EXPECT_EQ(wz_find_nocase("he", "HELLO"), 0u);
    EXPECT_EQ(wz_find_nocase("z", "abc"), std::string::npos);
    EXPECT_EQ(wz_find_nocase("", "abc"), 0u);
}

TEST(WZNumber, FindInVector)
{
    const std::vector<std::string> months = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
    // The two flags are, in order, accept a prefix and ignore case. With prefixes accepted, an
    // index comes back only when a single entry matches; none or several give -1.
    EXPECT_EQ(wz_find_in_vector("mar", months, true, true), 2);
    EXPECT_EQ(wz_find_in_vector("ma", months, true, true), -1); // March and May
    EXPECT_EQ(wz_find_in_vector("march", months, false, true), 2);
    EXPECT_EQ(wz_find_in_vector("march", months, false, false), -1);
    EXPECT_EQ(wz_find_in_vector("Dec", months, true, false), 11);
    EXPECT_EQ(wz_find_in_vector("", months, true, true), -1); // matches every entry
    EXPECT_EQ(wz_find_in_vector("x", {}, true, true), -1);
    // An exact entry that is also a prefix of another is ambiguous.
    EXPECT_EQ(wz_find_in_vector("ab", {"ab", "abc"}, true, false), -1);
    // With prefixes off "abc" no longer matches, so the exact entry is found.
    EXPECT_EQ(wz_find_in_vector("ab", {"ab", "abc"}, false, false), 0);
}
