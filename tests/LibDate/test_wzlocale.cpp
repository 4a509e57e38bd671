/*
 * Checks the shared locale object that formats and reads dates, numbers, currency and time zones,
 * and its exchange of settings with the parameter store. Setters change the object in memory;
 * write_config puts the values into the store under fixed keys and read_config takes them back, so
 * the settings tests alter the object or the store in between. The store outlives a single test,
 * so the fixture empties the keys before and after each one and clears the errors at the end. Some
 * tests repeat their checks under a C locale with a decimal comma, where the results must not
 * change.
 */
#include "LibDate/date/wzlocale.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/values/wzidstring.h"
#include "LibObject/object/wzid.h"
#include "tests/LibDate/datefixture.h"
#include "tests/common/programstore.h"
#include "tests/common/wztest.h"

#include <cfloat>

namespace {

// The same ten keys that the round-trip test expects write_config to fill. A setting missing from
// this list would carry its value over into later tests.
const char* const C_Keys[] = {"DateFirstDay",   "DateDayFormat",  "DateIs24Hours", "DateDefaultLocale", "DateTimezone",
                              "LocaleCurrency", "LocaleGroupSep", "LocaleDecimal", "LatLonFormat",      "AltUnits"};

} // namespace

class WZLocaleTest : public DateFixture
{
protected:
    void SetUp() override
    {
        DateFixture::SetUp();
        // The store has to be installed before clear_keys, which writes through wzparam().
        install_store();
        clear_keys();
    }
    void TearDown() override
    {
        clear_keys();
        // Comes after the keys are cleared, so that an error raised by clearing them is removed
        // too. A later test that expects wzerrorvalue() to be 0 relies on this.
        get_wzerror()->clear_all();
        DateFixture::TearDown();
    }
    // The process-wide store, set up as the program sets up its own, on a
    // configuration file in the test's private folders.
    static void install_store()
    {
        // The store is installed once per process and shared by the tests of this fixture;
        // clear_keys gives each of them a fresh start. The flag is set before the work is done, so
        // a failed installation is not tried again.
        static bool installed = false;
        if (installed)
            return;
        installed = true;
        // Starts at -1 so that the check below fails if the installation never reports a result.
        int parsed = -1;
        wztest::install_program_store(wztest::temp_dir() + "/WazeloMaths.cfg", &parsed);
        EXPECT_EQ(parsed, 0);
    }

    // Keys are emptied, not removed. read_config treats an empty value as absent and keeps what
    // the locale object already holds.
    static void clear_keys()
    {
        for (const char* key : C_Keys)
            wzparam()->set_system_value(key, "");
    }
};

// The row follows from the order of the fields, the width of the year and the separator:
// yyyy-MM-dd and yyyy/MM/dd differ only in the last and give rows 7 and 9. The numbers are the
// ones set_day_format takes, so dd-MMM-yyyy gives row 3, which is stored as %d-%b-%Y.
TEST_F(WZLocaleTest, SystemDatePatternsSelectAFormatRow)
{
    const struct
    {
        const char* pattern;
        int row;
    } cases[] = {
        {"dd.MM.yy", 2},   {"M/d/yy", 4}, {"d/M/yyyy", 1},    {"MM/dd/yyyy", 6}, {"yyyy-MM-dd", 7},
        {"yyyy/MM/dd", 9}, {"d/M/yy", 0}, {"dd-MMM-yyyy", 3}, {"MM-dd-yy", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(WZLocale::day_format_row(c.pattern), c.row) << c.pattern;
    }
}

TEST_F(WZLocaleTest, FormatRowsAndClock)
{
    WZLocale* locale = wzlocale();
    EXPECT_EQ(locale->date_format(), "%a %d/%m/%y %H:%M:%S %z");
    locale->set_24hour_clock(false);
    EXPECT_EQ(locale->date_format(), "%a %d/%m/%y %I:%M:%S %p %z");
    EXPECT_EQ(locale->time_format(true), "%I:%M %p %z");
    locale->set_day_format(9);
    EXPECT_EQ(locale->day_format(true), "%m-%d");
    EXPECT_EQ(locale->day_format(false), "%Y/%m/%d");
    EXPECT_EQ(locale->get_date_style(), 2);
    EXPECT_EQ(locale->get_format_number(), 9);
    // A row number outside the table selects row 0, and the date style goes back to 1 with it.
    for (const int bad : {11, -1}) {
        locale->set_day_format(bad);
        EXPECT_EQ(locale->get_format_number(), 0);
        EXPECT_EQ(locale->get_date_style(), 1);
    }
    locale->set_date_format("%Y!");
    EXPECT_EQ(locale->date_format(), "%Y!");
    // An empty text drops the custom format, and the composed one returns with the 12-hour clock
    // set earlier.
    locale->set_date_format("");
    EXPECT_EQ(locale->date_format(), "%a %d/%m/%y %I:%M:%S %p %z");
}

TEST_F(WZLocaleTest, NumbersAreFormattedAndReadInTheLocaleStyle)
{
    WZLocale* locale = wzlocale();
    EXPECT_EQ(locale->to_string(1234567L, ""), "1,234,567");
    EXPECT_EQ(locale->to_string(-1234L, ""), "-1,234");
    // Three digits need no separator, and the minus sign must not count as a digit, or the result
    // would be -,123.
    EXPECT_EQ(locale->to_string(-123L, ""), "-123");
    EXPECT_EQ(locale->to_string(12L, "%ld items"), "12 items");
    EXPECT_EQ(locale->to_string(1234567L, "%ld units"), "1,234,567 units");
    // Four dollar signs in a format mark the place of the currency symbol, before or after the
    // number.
    EXPECT_EQ(locale->to_string(12.5, "$$$$%.1f"), "$12.5");
    EXPECT_EQ(locale->to_string(1234.5, "%.1f$$$$"), "$1,234.5");
    EXPECT_EQ(locale->to_string(DBL_MAX, "%f"), "");
    EXPECT_EQ(locale->to_currency(3.0, "", ""), "$3.00");
    EXPECT_EQ(locale->to_currency(3.0, "%.1f", "EUR "), "EUR 3.0");

    // From here on the point groups digits and the comma marks decimals, so both directions have
    // to swap them: -1234.5 is shown as -1.234,50, and $1.234,50 is cleaned to 1234.50 before it
    // is converted.
    locale->set_groupsep(".");
    locale->set_decimal(",");
    EXPECT_EQ(locale->to_string(-1234.5, "%.2f"), "-1.234,50");
    EXPECT_EQ(locale->to_string(1.0, "%e"), "1,000000e+00");
    // Only the digits before the decimal mark are candidates for grouping; the mantissa has one,
    // and the exponent is left alone.
    EXPECT_EQ(locale->to_string(1234567.0, "%g"), "1,23457e+06");
    EXPECT_EQ(locale->clean_number("$1.234,50"), "1234.50");
    EXPECT_DOUBLE_EQ(locale->to_double("$ 1.234,50"), 1234.5);
    EXPECT_EQ(locale->to_long("1.234.567"), 1234567);
    EXPECT_EQ(locale->to_int("-12"), -12);
    EXPECT_DOUBLE_EQ(locale->to_double(""), 0.0);
    EXPECT_DOUBLE_EQ(locale->to_double("abc"), 0.0);
}

// The C library's strtod would accept nan, inf and hexadecimal, and would turn 1e999 into
// infinity. Here such text has to read as 0, while a trailing word such as kg just ends the
// number.
TEST_F(WZLocaleTest, ReadingANumberTakesOnlyAPlainDecimalWhateverTheCLocale)
{
    WZLocale* locale = wzlocale();
    const struct
    {
        const char* name;
        const char* text;
        double expect;
    } cases[] = {
        {"a word starting nan is no number", "Nancy", 0.0},
        {"a word starting inf is no number", "Information", 0.0},
        {"the bare word nan is no number", "nan", 0.0},
        {"hexadecimal is read as its leading zero", "0x1A", 0.0},
        {"an overflow is not finite and reads 0", "1e999", 0.0},
        {"a negative number", "-3", -3.0},
        {"grouped with a trailing word", "1,234.5 kg", 1234.5},
        {"an exponent", "2.5e2", 250.0},
    };
    // Kept as a lambda because the same table runs twice, first in the initial C locale and then
    // under the decimal comma, where a strtod that stopped at the point would read 2.5e2 as 2.
    auto check = [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_DOUBLE_EQ(locale->to_double(c.text), c.expect);
        }
    };
    check();
    wztest::DecimalCommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << wztest::DecimalCommaLocale::skip_reason();
    check();
    // The locale's own decimal comma, cleaned to a point, is read in full
    // even while the C library expects a comma.
    locale->set_groupsep(".");
    locale->set_decimal(",");
    EXPECT_DOUBLE_EQ(locale->to_double("3,5"), 3.5);
}

// With fromEnd set, negative numbers count back from the end: -1 is last and -3 is 3rd last. A
// positive number is written as a plain ordinal either way.
TEST_F(WZLocaleTest, OrdinalsAndNames)
{
    const struct
    {
        int n;
        bool fromEnd;
        const char* text;
    } ordinals[] = {
        {-1, true, "last"},  {-3, true, "3rd last"}, {-3, false, "-3rd"},   {11, false, "11th"},
        {22, false, "22nd"}, {21, false, "21st"},    {111, false, "111st"}, {112, false, "112nd"},
        {13, false, "13th"}, {1, true, "1st"},       {0, false, "0th"},
    };
    for (const auto& c : ordinals) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WZLocale::get_ordinal(c.n, c.fromEnd), c.text) << c.n;
    }

    WZLocale* locale = wzlocale();
    // An abbreviation must fit exactly one name, in either letter case. T could be Tuesday or
    // Thursday and gives -1, while F fits only Friday and gives 5. Weekdays count from Sunday as 0
    // and months from January as 0.
    EXPECT_EQ(locale->weekday_number("s"), -1);
    EXPECT_EQ(locale->weekday_number("sa"), 6);
    EXPECT_EQ(locale->weekday_number("T"), -1);
    EXPECT_EQ(locale->weekday_number("TU"), 2);
    EXPECT_EQ(locale->weekday_number("WED"), 3);
    EXPECT_EQ(locale->weekday_number("F"), 5);
    EXPECT_EQ(locale->weekday_number(""), -1);
    EXPECT_EQ(locale->month_number("ju"), -1);
    EXPECT_EQ(locale->month_number("jul"), 6);
    EXPECT_EQ(locale->month_number("SEPT"), 8);
    EXPECT_EQ(locale->month_number("MA"), -1);
    EXPECT_EQ(locale->weekday_name(0, true), "Sun");
    EXPECT_EQ(locale->weekday_name(6, false), "Saturday");
    // A number outside the range gives an empty name.
    EXPECT_EQ(locale->weekday_name(7, false), "");
    EXPECT_EQ(locale->month_name(11, false), "December");
    EXPECT_EQ(locale->month_name(-1, true), "");

    // System-language names (English in the C locale): long names become the
    // English short names, and weekday names are found up to their short form.
    locale->set_defaultlocale(false);
    EXPECT_EQ(locale->clean_date_string("Monday 3 January"), "Mon 3 Jan");
    EXPECT_EQ(locale->weekday_number("tue"), 2);
    EXPECT_EQ(locale->month_number("sept"), 8);
}

// A zone code is twice the offset in seconds, moved one further from zero for daylight saving
// time. GMT+5:30 is 19800 s and has the code 39600, or 39601 with DST; GMT-3 DST is -21600 - 1 =
// -21601.
TEST_F(WZLocaleTest, ZonesAcceptedAndOffered)
{
    WZLocale* locale = wzlocale();
    EXPECT_TRUE(locale->set_timezone(7200));
    EXPECT_EQ(locale->get_timezone(), 7200);
    // The default zone cannot be set to mean itself, so this code is stored as local time.
    EXPECT_TRUE(locale->set_timezone(WZDate::C_DefaultTime));
    EXPECT_EQ(locale->get_timezone(), WZDate::C_LocalTime);
    locale->set_timezone(-3600);
    EXPECT_FALSE(locale->set_timezone(WZDate::C_OriginalTime));
    EXPECT_FALSE(locale->set_timezone(86401));
    // Refused codes leave the zone as it was.
    EXPECT_EQ(locale->get_timezone(), -3600);

    const WZIdString zones = locale->get_timezones();
    // Local time comes first, followed by the 49 half-hour steps from +12 down to -12, each
    // without and with DST: 1 + 2 * 49 = 99. Row 28 is thus the DST entry 13 steps below +12, at
    // +5:30.
    ASSERT_EQ(zones.size(), 99);
    EXPECT_EQ(zones.get_row_id(0).m_id, WZDate::C_LocalTime);
    EXPECT_EQ(zones.get_row_name(0), "Local Time");
    EXPECT_EQ(zones.get_row_id(1).m_id, 86400);
    EXPECT_EQ(zones.get_row_name(1), "GMT+12");
    EXPECT_EQ(zones.get_row_name(2), "GMT+12 DST");
    EXPECT_EQ(zones.get_row_id(98).m_id, -86401);
    EXPECT_EQ(zones.get_row_name(98), "GMT-12 DST");
    EXPECT_EQ(zones.get_row_name(14), "GMT+09 DST");
    EXPECT_EQ(zones.get_row_id(28).m_id, 39601);
    EXPECT_EQ(zones.get_row_name(28), "GMT+05:30 DST");

    locale->set_timezone_str("GMT+5:30");
    EXPECT_EQ(locale->get_timezone(), 39600);
    EXPECT_EQ(locale->get_timezone_str(), "GMT+05:30");
    locale->set_timezone_str("GMT-3 DST");
    EXPECT_EQ(locale->get_timezone(), -21601);
    locale->set_timezone_str("banana"); // unreadable: unchanged, not universal time
    EXPECT_EQ(locale->get_timezone(), -21601);
    locale->set_timezone_str("local time");
    EXPECT_EQ(locale->get_timezone(), WZDate::C_LocalTime);
    EXPECT_EQ(locale->get_timezone_str(), "Local Time");
}

// The day format is stored as its text and not as a row number. A single blank is stored as
// #SPACE, because blanks at the end of a value are trimmed when it is read back.
TEST_F(WZLocaleTest, SettingsRoundTripThroughTheSettingsStore)
{
    WZLocale* locale = wzlocale();
    locale->set_firstday(1);
    locale->set_day_format(3);
    locale->set_24hour_clock(false);
    locale->set_defaultlocale(false);
    locale->set_timezone(-7201);
    locale->set_currency(" ");
    locale->set_groupsep(" ");
    locale->set_decimal(",");
    locale->set_latlonformat(2);
    locale->set_altunits(310);
    EXPECT_EQ(locale->write_config(), 0);

    WZParam* param = wzparam();
    const struct
    {
        const char* key;
        const char* value;
    } stored[] = {
        {"DateFirstDay", "1"},        {"DateDayFormat", "%d-%b-%Y"}, {"DateIs24Hours", "0"},
        {"DateDefaultLocale", "0"},   {"DateTimezone", "-7201"},     {"LocaleCurrency", "#SPACE"},
        {"LocaleGroupSep", "#SPACE"}, {"LocaleDecimal", ","},        {"LatLonFormat", "2"},
        {"AltUnits", "310"},
    };
    for (const auto& s : stored) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(param->get_system_value(s.key), s.value) << s.key;
    }

    // The object is moved away from the stored values first, so that the checks below show what
    // read_config restored and not what was left in memory.
    locale->set_defaults();
    locale->set_24hour_clock(true);
    EXPECT_EQ(locale->read_config(), 0);
    EXPECT_EQ(locale->get_firstday(), 1);
    EXPECT_EQ(locale->get_format_number(), 3);
    EXPECT_EQ(locale->get_date_style(), 1);
    EXPECT_FALSE(locale->is_24hour_clock());
    EXPECT_FALSE(locale->get_defaultlocale());
    EXPECT_EQ(locale->get_timezone(), -7201);
    EXPECT_EQ(locale->get_currency(), " ");
    EXPECT_EQ(locale->get_groupsep(), " ");
    EXPECT_EQ(locale->get_decimal(), ",");
    EXPECT_EQ(locale->get_latlonformat(), 2);
    EXPECT_EQ(locale->get_altunits(), 310);
}

TEST_F(WZLocaleTest, AValueTheStoreRefusesIsReportedAndTheOthersAreStored)
{
    WZLocale* locale = wzlocale();
    locale->set_firstday(3);
    locale->set_currency("$ "); // a trailing blank would come back trimmed
    locale->set_altunits(311);
    // A refused value makes the result a warning but does not stop the writing: the currency key
    // stays empty, and AltUnits is stored all the same.
    const int written = locale->write_config();
    EXPECT_TRUE(iswzwarn(written)) << "a refused value is not reported as stored";
    EXPECT_EQ(wzparam()->get_system_value("LocaleCurrency"), "");
    EXPECT_EQ(wzparam()->get_system_value("DateFirstDay"), "3");
    EXPECT_EQ(wzparam()->get_system_value("AltUnits"), "311") << "values after the refused one are still stored";
}

// The settings file and the numbers shown are the same whatever the
// process's own C locale: the locale's separators come from its settings,
// never from the C library.
TEST_F(WZLocaleTest, SettingsAndShownNumbersAreTheSameUnderADecimalCommaLocale)
{
    WZLocale* locale = wzlocale();
    locale->set_timezone(-7201);
    locale->set_latlonformat(2);
    const std::string path = wzparam()->get_user_config()->get_name();
    // Joins the text of the settings file and three formatted numbers into one string, so that a
    // single comparison covers both.
    auto write_and_show = [&]() {
        EXPECT_EQ(locale->write_config(), 0);
        return wztest::read_file(path) + "|" + locale->to_string(-1234567.25, "%.2f") + "|"
               + locale->to_string(12.5, "$$$$%.1f") + "|" + locale->to_string(1234567L, "");
    };
    const std::string underC = write_and_show();
    // Emptying the keys makes the second run write the values anew; otherwise the file could match
    // merely because nothing had changed.
    clear_keys();
    {
        wztest::DecimalCommaLocale comma;
        if (!comma.available())
            GTEST_SKIP() << wztest::DecimalCommaLocale::skip_reason();
        EXPECT_EQ(write_and_show(), underC);
        EXPECT_DOUBLE_EQ(locale->to_double("$1,234.5"), 1234.5);
        locale->set_defaults();
        EXPECT_EQ(locale->read_config(), 0);
        EXPECT_EQ(locale->get_timezone(), -7201);
        EXPECT_EQ(locale->get_latlonformat(), 2);
        EXPECT_EQ(locale->get_decimal(), ".");
    }
    // Pins the actual text, since two runs that were wrong in the same way would still be equal.
    EXPECT_NE(underC.find("|-1,234,567.25|$12.5|1,234,567"), std::string::npos) << underC;
}

TEST_F(WZLocaleTest, ReadingKeepsCurrentValuesAndRepairsSeparators)
{
    WZLocale* locale = wzlocale();
    WZParam* param = wzparam();
    // Absent keys keep the current values.
    locale->set_firstday(4);
    locale->read_config();
    EXPECT_EQ(locale->get_firstday(), 4);
    EXPECT_EQ(locale->get_groupsep(), ",");

    // Equal separators become "," and ".".
    param->set_system_value("LocaleGroupSep", ".");
    param->set_system_value("LocaleDecimal", ".");
    locale->read_config();
    // With equal separators 1.234 could be a whole number or a fraction, so both are replaced as a
    // pair.
    EXPECT_EQ(locale->get_groupsep(), ",");
    EXPECT_EQ(locale->get_decimal(), ".");

    // A day format of no row selects row 0; text where a number belongs reads 0.
    param->set_system_value("DateDayFormat", "%Q");
    param->set_system_value("DateFirstDay", "x");
    // Row 7 and the first day 4 from above are both non-zero, so the zeros below can only come
    // from reading the store.
    locale->set_day_format(7);
    locale->read_config();
    EXPECT_EQ(locale->get_format_number(), 0);
    EXPECT_EQ(locale->get_firstday(), 0);
}

TEST_F(WZLocaleTest, HandEditedTimezoneFallsBackToLocalTime)
{
    WZLocale* locale = wzlocale();
    for (const char* value : {"123456", "90001", "-90000", "zone"}) {
        SCOPED_TRACE(value);
        // Set anew in each round, so that the result comes from this value and not from the round
        // before.
        locale->set_timezone(7200);
        wzparam()->set_system_value("DateTimezone", value);
        locale->read_config();
        const bool warned = std::string(value) != "zone"; // "zone" reads as 0, a valid code
        EXPECT_EQ(locale->get_timezone(), warned ? WZDate::C_LocalTime : 0);
        if (warned) {
            // The remainder keeps the last five digits, which hold the error code itself.
            EXPECT_EQ(wzerrorvalue() % 100000, WZLocale::WZErrC_BadTimezone);
            // Cleared in each round, so that the next check sees a new warning and the final check
            // for 0 can hold.
            get_wzerror()->clear_last_error();
        }
        // Resolving the default zone ends.
        EXPECT_EQ(WZDate(2024, 0, 0, 0, 0, 0, 0, WZDate::C_DefaultTime).get_timezone(), 0);
        EXPECT_EQ(WZDateUtils::zone_to_string(WZDate::C_DefaultTime, 0), warned ? "Local Time" : "GMT");
    }
    // Values the program itself stores are taken as they are.
    wzparam()->set_system_value("DateTimezone", "90000");
    locale->read_config();
    // 90000 lies beyond the half-hour zones but is the value for local time, so it passes without
    // the warning that 90001 gets.
    EXPECT_EQ(locale->get_timezone(), WZDate::C_LocalTime);
    EXPECT_EQ(wzerrorvalue(), 0);
}
