/*
 * Checks the way from typed text to a date: the text is parsed into a list of terms, and the terms
 * are applied to a base date. The first tests compare the terms alone, written out as strings;
 * later ones evaluate the text against the fixture's fixed now or send written dates and
 * expressions back through the parser. Reading depends on the shared locale object (day format,
 * clock, system names), so a test sets it before it parses. The last tests feed extreme numbers,
 * lengths and nesting, where finishing without a crash or an overflow counts as much as the
 * result.
 */
#include "LibDate/date/wzdateparser.h"

#include "LibDate/date/wzdatedetails.h"
#include "tests/LibDate/datefixture.h"
#include "tests/common/wztest.h"

#include <sstream>
#include <string>

namespace {

// Indexed by the numeric value of the term type, so the order must match the enumeration exactly.
// A type added in the middle there needs its name at the same place here, or later names shift.
const char* const C_TypeNames[] = {
    "SetMicro", "SetSecond", "SetMinute",  "SetHour",  "SetDay",    "SetWeekday", "SetWeek", "SetMonth", "SetYear",
    "AddMicro", "AddSecond", "AddMinute",  "AddHour",  "AddDay",    "WorkDay",    "Fixed",   "AddWeek",  "AddMonth",
    "AddYear",  "Now",       "Today",      "Tomorrow", "Yesterday", "Relative",   "Zone",    "DST",      "AM",
    "PM",       "Blank",     "GroupStart", "GroupOr",  "GroupEnd",  "Invalid"};

// The terms as "Type value[ tag]" joined by ", ".
std::string terms(const WZDateExp& exp)
{
    // An expression without terms gives an empty string. The tables rely on this to tell text that
    // yields nothing ("") from empty text ("Blank 0") and unreadable text ("Invalid 0").
    std::string text;
    for (int i = 0; i < exp.size(); ++i) {
        const WZDateExpTerm& term = exp.get_term(i);
        if (!text.empty())
            text += ", ";
        text += std::string(C_TypeNames[term.get_type()]) + " " + std::to_string(term.get_value());
        if (!term.get_tag().empty())
            text += " " + term.get_tag();
    }
    return text;
}

std::string parsed(const std::string& text)
{
    return terms(WZDateParser::parse_date(text));
}

// A clock time sets all four fields, down to the microsecond, so nothing smaller than the typed
// hour survives from the base date. The hour stays as typed, and the AM or PM term adjusts it on
// evaluation.
const std::string C_NineAm = "SetHour 9, SetMinute 0, SetSecond 0, SetMicro 0, AM 1";
const std::string C_FivePm = "SetHour 5, SetMinute 0, SetSecond 0, SetMicro 0, PM 1";
// Days and months are stored from 0, years as they are.
const std::string C_March15 = "SetDay 14, SetMonth 2, SetYear 2024";

} // namespace

class WZDateParserTest : public DateFixture
{};

TEST_F(WZDateParserTest, TextToTerms)
{
    // Some rules behind the values: an offset starts with a plus and takes its minus after it, so
    // "-2 days" yields nothing while "+-2 days" is AddDay -2. The minus also reaches the minutes
    // of "+-0:45". Weeks become days, so "+3 weeks" is AddDay 21, but "week 3" is SetWeek 2,
    // counted from 0. Digits of a fraction beyond the sixth are cut off, not rounded.
    const struct
    {
        const char* text;
        // Two values are encoded. "2nd tue" gives 52, which is 10 * (1 + 4) + 2 for occurrence 1
        // counted from 0 and weekday 2; "6th Fri." gives 95 in the same way, and occurrence 5
        // stands for the last one in the month. Zones count 7200 per hour and 120 per minute, so
        // "gmt+5:30" is 36000 + 3600 = 39600.
        std::string expected;
    } cases[] = {
        // Blank, unreadable and incomplete text.
        {"", "Blank 0"},
        {" \t ", "Blank 0"},
        {"banana", "Invalid 0"},
        {"9am ?", "Invalid 0"},
        {"tomorrow at 9", "Invalid 0"},
        {"12 ? 3", ""},
        {"9: 30", ""},
        {"-2 days", ""},
        {"+3 m", ""},
        {"next banana", ""},
        {"next", ""},
        {"+ days", ""},
        {"15/", ""},
        {"15/3/", ""},
        {"gmt+5:", ""},
        {"\xC3\xA9t\xC3\xA9", "Invalid 0"},
        // Times.
        {"9am", C_NineAm},
        {"9 AM", C_NineAm},
        {"12 PM", "SetHour 12, SetMinute 0, SetSecond 0, SetMicro 0, PM 1"},
        {"12:30:15.5 pm", "SetHour 12, SetMinute 30, SetSecond 15, SetMicro 500000, PM 1"},
        {"1:02:03.1234567", "SetHour 1, SetMinute 2, SetSecond 3, SetMicro 123456"},
        {"1:02:03.000042", "SetHour 1, SetMinute 2, SetSecond 3, SetMicro 42"},
        {"9:30", "SetHour 9, SetMinute 30, SetSecond 0, SetMicro 0"},
        {"9 :30", "SetHour 9, SetMinute 30, SetSecond 0, SetMicro 0"},
        {"9;30", "SetHour 9, SetMinute 30, SetSecond 0, SetMicro 0"},
        {"hour 9 pm", "SetHour 9, PM 1"},
        {"hour 7", "SetHour 7"},
        {"minute 3 second 4 usecond 5", "SetMinute 3, SetSecond 4, SetMicro 5"},
        {"week 3", "SetWeek 2"},
        // Dates with names and ordinals.
        {"15-Mar-2024", C_March15},
        {"Mar 15, 2024", C_March15},
        {"15 March 2024", C_March15},
        {"March 15 2024", C_March15},
        {"15 Mar. 2024", C_March15},
        {"March", "SetMonth 2"},
        {"Mar 15", "SetDay 14, SetMonth 2"},
        {"Mon, 12 Mar", "SetWeekday 1, SetDay 11, SetMonth 2"},
        {"2nd tue", "SetWeekday 52"},
        {"6th Fri.", "SetWeekday 95"},
        {"15th", "SetDay 14"},
        {"1st", "SetDay 0"},
        {"m", "SetWeekday 1"},
        {"s", "SetMonth 8"},
        {"th", "SetWeekday 4"},
        {"d", "SetMonth 11"},
        {"w", "SetWeekday 3"},
        {"15 March", "SetDay 14, SetMonth 2"},
        // What a negative day's text form reads back as.
        {"2nd last", "SetDay 1"},
        {"last", ""},
        // Relative days and offsets.
        {"next friday", "AddDay 7, SetWeekday 5"},
        {"last fri, 9am", "AddDay -7, SetWeekday 5, " + C_NineAm},
        {"last month", "AddMonth -1"},
        {"last week", "AddDay -7"},
        {"next year", "AddYear 1"},
        {"next workday", "WorkDay 1"},
        {"next workdayfor uk", "WorkDay 1 UK"},
        {"now", "Now 0"},
        {"tod tom yes", "Today 0, Tomorrow 0, Yesterday 0"},
        {"tomorrow, 9am", "Tomorrow 0, " + C_NineAm},
        {"+2 days", "AddDay 2"},
        {"+2D", "AddDay 2"},
        {"+2 d", "AddDay 2"},
        {"+-2 days", "AddDay -2"},
        {"+ - 2 days", "AddDay -2"},
        {"+3 weeks", "AddDay 21"},
        {"+-1 mo", "AddMonth -1"},
        {"+1 year +2 hours +3 min +4 sec +5 us", "AddYear 1, AddHour 2, AddMinute 3, AddSecond 4, AddMicro 5"},
        {"+1:30", "AddHour 1, AddMinute 30"},
        {"+1:30:15", "AddHour 1, AddMinute 30, AddSecond 15"},
        {"+-0:45", "AddHour 0, AddMinute -45"},
        {"+2 workdayfor uk", "WorkDay 2 UK"},
        {"+2 workday", "WorkDay 2"},
        {"workday", "WorkDay 0"},
        {"workdayfor x fixed fixedfor y", "WorkDay 0 X, Fixed 0, Fixed 0 Y"},
        // Zones.
        {"gmt+5:30", "Zone 39600"},
        {"UTC-8", "Zone -57600"},
        {"GMT 2", "Zone 14400"},
        {"GMT", "Zone 0"},
        {"gmt -5", "Zone -36000"}, // spaces before the sign
        {"gmt+ 5", "Zone 0"},      // the hours must follow the sign directly
        {"utc", "Zone 0"},
        {"local", "Zone 90000"},
        {"defaultzone", "Zone 90002"},
        {"nodst", "DST 0"},
        {"dst", "DST 1"},
        // References and groups.
        {"@start", "Relative 0 START"},
        {"(9am | 5pm) +1 day", "GroupStart 0, " + C_NineAm + ", GroupOr 0, " + C_FivePm + ", GroupEnd 0, AddDay 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text), c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(WZDateParser::parse_date("@start").get_relative(), "START");
}

TEST_F(WZDateParserTest, NumericDatesFollowTheDateStyle)
{
    // The row settles the order only where the text leaves it open: a four-digit number in front
    // is the year in every row tried here. Values are not checked against the calendar, so "15/3"
    // with the month first gives SetMonth 14 and leaves the carrying to the evaluation.
    const struct
    {
        int row; // format row: 0 day first, 4 month first, 7 year first
        const char* text;
        // Two-digit years turn at 35: 34 is 2034 and 35 is 1935. Three digits are taken literally,
        // so "020" is the year 20. After a month name, "15/2024" supplies a year, whereas the 24
        // of "15/24" is dropped.
        std::string expected;
    } cases[] = {
        {0, "15/3/24", C_March15},
        {4, "3/15/2024", C_March15},
        {0, "2024-03-15", C_March15},
        {4, "2024-03-15", C_March15},
        {7, "2024-03-15", C_March15},
        {7, "2024/3/15", C_March15},
        {7, "24/3/15", C_March15},
        {0, "15.3.2024", C_March15},
        {0, "15/3", "SetDay 14, SetMonth 2"},
        {4, "15/3", "SetDay 2, SetMonth 14"},
        {7, "3/15", "SetDay 14, SetMonth 2"},
        {0, "31/2", "SetDay 30, SetMonth 1"},
        {0, "12.5", "SetDay 11, SetMonth 4"},
        {0, "15/3/34", "SetDay 14, SetMonth 2, SetYear 2034"},
        {0, "15/3/35", "SetDay 14, SetMonth 2, SetYear 1935"},
        {0, "15/3/99", "SetDay 14, SetMonth 2, SetYear 1999"},
        {0, "15/3/05", "SetDay 14, SetMonth 2, SetYear 2005"},
        {0, "15/3/020", "SetDay 14, SetMonth 2, SetYear 20"},
        {0, "15/xyz", "SetDay 14, SetMonth -2"}, // a word that is no month: the number -1
        {0, "2024-Mar-15", C_March15},
        {7, "24-Mar-15", C_March15},
        {0, "march 15/2024", C_March15},
        {0, "march 15/24", "SetDay 14, SetMonth 2"},
        {0, "march 15/4/2024", C_March15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The parser consults the locale while it reads, so the row has to be set before the call.
        wzlocale()->set_day_format(c.row);
        EXPECT_EQ(parsed(c.text), c.expected) << c.text << " (row " << c.row << ")";
    }
}

TEST_F(WZDateParserTest, SystemLanguageNamesAreReadThroughTheEnglishOnes)
{
    // In the C locale the system names are English: long names become the
    // short ones before the text is read.
    wzlocale()->set_defaultlocale(false);
    EXPECT_EQ(parsed("15 January 2024"), "SetDay 14, SetMonth 0, SetYear 2024");
    EXPECT_EQ(parsed("Wednesday"), "SetWeekday 3");
}

TEST_F(WZDateParserTest, DurationTokens)
{
    std::vector<std::string> tokens;
    // Tokens come out in upper case. A number keeps its decimal point but parts from the letters
    // behind it, each sign stands alone, and spaces and commas only separate.
    WZDateParser::split_tokens(tokens, "1.5h, 90 min (#a|b)/c:-+");
    const std::vector<std::string> expected = {"1.5", "H", "90", "MIN", "(", "#", "A", "|",
                                               "B",   ")", "/",  "C",   ":", "-", "+"};
    EXPECT_EQ(tokens, expected);
    WZPtrArray<std::string> owned;
    WZDateParser::split_tokens(owned, "1.5h, 90 min (#a|b)/c:-+");
    // A fatal check, because the loop below indexes the expected list by the size of this one.
    ASSERT_EQ(owned.size(), static_cast<int>(expected.size()));
    for (int i = 0; i < owned.size(); ++i)
        EXPECT_EQ(*owned[i], expected[static_cast<size_t>(i)]);
    const std::string token = "MIN";
    // Two characters are an inclusive range for the first character of the token; with 0 as the
    // second, it must equal the first.
    EXPECT_TRUE(WZDateParser::compare_token(&token, 'A', 'Z'));
    EXPECT_TRUE(WZDateParser::compare_token(&token, 'M', 0));
    EXPECT_FALSE(WZDateParser::compare_token(&token, 'N', 0));
    // With a text, the token has to begin with it, so a text longer than the token fails.
    EXPECT_TRUE(WZDateParser::compare_token(&token, "MI"));
    EXPECT_FALSE(WZDateParser::compare_token(&token, "MINUTE"));
    const std::string empty;
    EXPECT_TRUE(WZDateParser::compare_token(&empty, 0, 0));
}

// Free text read against the fixture's now: Friday 15 March 2024 10:30:05 UTC.
TEST_F(WZDateParserTest, FreeTextGivesDates)
{
    // Fields that the text doesn't name keep those of now, hence the many 10:30:05. "next fri"
    // adds 7 days to Friday the 15th and then picks the Friday of that week, the 22nd. "Mon" picks
    // from the current week and so goes back to the 11th. "31/2/2023" carries over: index 30 less
    // the 28 days of February is index 2, 3 March. Of "(9:00 | 17:00)" the first is already past
    // at 10:30, so the second is taken.
    const struct
    {
        const char* text;
        WZDate expected;
    } cases[] = {
        {"tomorrow 9am", utc(2024, 2, 15, 9)},
        {"next fri", utc(2024, 2, 21, 10, 30, 5)},
        {"12:00AM", utc(2024, 2, 14, 0)},
        {"12 pm", utc(2024, 2, 14, 12)},
        {"Mon 12:00AM", utc(2024, 2, 10, 0)},
        {"1-Jan-1970", utc(1970, 0, 0, 10, 30, 5)},
        {"Now +5 Days", utc(2024, 2, 19, 10, 30, 5)},
        {"Now +8 Months", utc(2024, 10, 14, 10, 30, 5)},
        {"2nd tue", utc(2024, 2, 11, 10, 30, 5)},
        {"last day", utc(2024, 2, 14, 10, 30, 5)}, // "LAST" + "DAY": not read, nothing applied
        {"15th 14:00", utc(2024, 2, 14, 14)},
        {"31/2/2023", utc(2023, 2, 2, 10, 30, 5)},
        {"yesterday 23:59:59", utc(2024, 2, 13, 23, 59, 59)},
        {"week 1", utc(2024, 0, 4, 10, 30, 5)}, // the weekday position (74 % 7) in week 0
        {"(9:00 | 17:00)", utc(2024, 2, 14, 17)},
        {"(9:00 | 17:00) +1 day", utc(2024, 2, 15, 17)},
        {"+1 day fixed", utc(2024, 2, 17, 10, 30, 5)},
        {"next workday", utc(2024, 2, 17, 10, 30, 5)},
        {"29 feb 2023", utc(2023, 2, 0, 10, 30, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const WZDate date = WZDateUtils::read_date(c.text, nullptr, nullptr);
        EXPECT_EQ(date, c.expected) << c.text << " gave " << date.to_string("%Y-%m-%d %H:%M:%S");
    }
    // A zone term says in which zone the fields are read.
    const WZDate east = WZDateUtils::read_date("9:00 gmt+2", nullptr, nullptr);
    EXPECT_EQ(east.get_timezone(), 14400);
    // Seconds of the day are counted in UTC, where 9:00 at two hours east is 7:00; to_string
    // writes the clock of the date's own zone.
    EXPECT_EQ(east.get_second_of_day(), 7 * 3600);
    EXPECT_EQ(east.to_string("%H:%M %z"), "09:00 GMT+02");
}

TEST_F(WZDateParserTest, WhatTheDateWritesReadsBack)
{
    // Noon and just after midnight test the 12-hour clock; the zoned dates
    // write their zone text, which must read back into the same code.
    const WZDate samples[] = {utc(2024, 2, 14, 10, 30, 5),
                              utc(1999, 11, 30, 23, 0, 0),
                              utc(2031, 5, 1, 0, 0, 1),
                              utc(2024, 4, 4, 12, 0, 0),
                              utc(2024, 4, 4, 0, 5, 0),
                              WZDate(2024, 2, 14, 9, 0, 0, 0, 7201),
                              WZDate(2024, 2, 14, 9, 0, 0, 0, -36001),
                              WZDate(2024, 2, 14, 9, 0, 0, 0, 39600)};
    for (const bool clock24 : {true, false}) {
        wzlocale()->set_24hour_clock(clock24);
        // Each text is read under the same clock and day format that wrote it; another row could
        // swap day and month.
        for (const int row : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
            wzlocale()->set_day_format(row);
            for (const WZDate& d : samples) {
                for (const char* format : {"%D %T", "%d-%b-%Y %H:%M:%S %z", "%C", ""}) {
                    const std::string text = d.to_string(format);
                    const WZDate back = WZDateUtils::read_date(text, nullptr, nullptr);
                    // For %C only the samples from 2024 are compared; the others are still written
                    // and read.
                    if (std::string(format) == "%C" && d.get_year() != 2024)
                        continue; // the composite drops the year only within the current year
                    EXPECT_EQ(back, d) << "row " << row << ": \"" << text << '"';
                }
            }
        }
    }
}

TEST_F(WZDateParserTest, ExpressionTextReadsBackIntoTheSameTerms)
{
    // The terms are compared, not the texts, since the written form differs from the typed one:
    // "+3 days" comes back as " +3 Day". Negative days don't belong in this list: SetDay -2 is
    // written as " 2nd last", which reads as SetDay 1.
    const char* const texts[] = {
        "9:30:15.5 pm",
        "tomorrow 9am",
        "next fri",
        "+3 days",
        "+-2 hours",
        "15 Mar 2024",
        "2nd tue",
        "6th fri",
        "@start",
        "(9am | 5pm) +1 day",
        "+2 workdayfor uk",
        "workday",
        "fixed",
        "gmt+5:30",
        "utc-8",
        "nodst",
        "dst",
        "local",
        "defaultzone",
        "week 3",
        "hour 7",
        "15th",
        "now",
        "yesterday",
        "+1 mo",
        "+2 year",
        "+7 us",
        "+5 sec",
        "+4 min",
    };
    for (const char* text : texts) {
        const WZDateExp exp = WZDateParser::parse_date(text);
        const std::string written = exp.to_string();
        EXPECT_EQ(terms(WZDateParser::parse_date(written)), terms(exp)) << text << " -> \"" << written << '"';
    }
}

TEST_F(WZDateParserTest, WeeksPastTheLargestYearGiveTheInvalidDate)
{
    // The week walks on from the year into the next one; at the largest
    // year that step has nowhere to go.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"week 53 of the largest year", "31/12/2147483647 week 53"},
        {"a saturated year and week 60", "9999999999999 week 60"},
        {"week 100 of the largest year in a stored quoted date", "\"31/12/2147483647 WEEK100\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a valid date, so the invalid result can only come from reading.
        WZDate d = utc(2024, 0, 0);
        // A stored date is free text in double quotes, so quotes are added where the case has
        // none.
        std::istringstream in(c.text[0] == '"' ? c.text : "\"" + c.text + "\"");
        in >> d;
        EXPECT_TRUE(d.is_invalid());
        EXPECT_FALSE(WZDate(c.text, nullptr, nullptr).is_ok());
    }
}

TEST_F(WZDateParserTest, FractionsOfASecondAreReadTheSameUnderADecimalCommaLocale)
{
    // Has to exist before anything is read. Number parsing that follows the locale would stop at
    // the point and lose the fraction, giving 0 instead of 250000 microseconds.
    wztest::DecimalCommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << wztest::DecimalCommaLocale::skip_reason();
    EXPECT_EQ(WZDateUtils::read_date("15 Mar 2024 12:30:15.25", nullptr, nullptr),
              utc(2024, 2, 14, 12, 30, 15, 250000));
    // A stored date may hold free text.
    std::istringstream in("\"15 Mar 2024 12:30:15.5\"");
    WZDate d;
    in >> d;
    EXPECT_EQ(d, utc(2024, 2, 14, 12, 30, 15, 500000));
}

TEST_F(WZDateParserTest, LongAndHostileTextNeverBreaks)
{
    // The text of control bytes is built with its length, as it starts with a null character that
    // would otherwise end it at once.
    const std::string texts[] = {
        std::string(100000, '9'),
        std::string(5000, '+'),
        std::string(5000, '('), // groups nested far beyond any real text
        "(" + std::string(5000, '(') + "9am)" + std::string(5000, ')'),
        std::string(5000, ')') + "9am",
        "+" + std::string(30000, '1') + " days",
        std::string(20000, 'a'),
        "99999999999:99999999999:9999999999.99999999999",
        "1/2/3/4/5/6/7",
        "gmt+99999999999:99",
        std::string("\0\x01\x7f\xff", 4),
        // Numbers at and beyond the int range in every kind of term (the
        // sanitizer build turns any overflow into a failure).
        "+2147483647 days",
        "+-2147483648 days",
        "+99999999999 years",
        "+2147483647 weeks",
        "+-2147483647 months",
        "+2147483647 mo +2147483647 y +2147483647 h +2147483647 mi +2147483647 s +2147483647 us",
        "hour 2147483647 minute 2147483647 second 2147483647 usecond 2147483647",
        "week 2147483647",
        "week 0",
        "2147483648th fri",
        "99999999999th",
        "31/12/2147483647",
        "2147483647/2147483647/2147483647",
        "1/1/99999999999",
        "gmt+2147483647:2147483647",
        "+2147483647:2147483647:2147483647",
        "+-2147483647:2147483647:2147483647",
        "next fri +2147483647 workday",
        "2147483647:2147483647:2147483647.5",
    };
    for (const std::string& text : texts) {
        // Both ways in are tried, direct text and the quoted stored form. No value is expected, so
        // a case fails only by a crash, an endless run or a sanitizer report.
        WZDate d;
        d.from_string(text, nullptr, nullptr); // must return; any result
        std::istringstream in("\"" + text + "\"");
        in >> d;
    }
    // Deeply nested groups evaluate as the invalid date.
    EXPECT_TRUE(
        WZDateUtils::read_date(std::string(100, '(') + "5pm" + std::string(100, ')'), nullptr, nullptr).is_invalid());
    // Ten levels still evaluate, so a limit on nesting has to stay above that.
    EXPECT_EQ(WZDateUtils::read_date(std::string(10, '(') + "5pm" + std::string(10, ')'), nullptr, nullptr),
              utc(2024, 2, 14, 17));
}
