// The rule's data model, its stored one-line form and its English text.
#include "LibCore/error/wzerrcodes.h"
#include "LibDate/date/wzdateutils.h"
#include "tests/LibDate/repeattest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace {
// Checks how a repeat rule is held, written, read and described. Most tests are tables: a row
// builds a rule through its setters or from stored text, and the loop compares the text, the
// members or the English wording. The stored form is a list of KEY=value parts joined by @ and
// closed by a semicolon, with T, the type, first. Capabilities are not part of that text, so a
// test that needs a range or times of day calls initialise with a config. Several tests also pin
// the number codes used for ends, work days and year days.
const WZDuration C_Nine(9 * 3600);
const WZDuration C_Eight(8 * 3600);
} // namespace

// Each row is written, read into a second rule and written again, so both the exact text and the
// round trip are pinned. An interval of 0 has to appear as N=0: set_type alone already gives N=1
// for days and weeks, so a dropped zero could come back as a rule that repeats.
TEST_F(RepeatTest, StoredFormWritesOnlyWhatTheTypeUses)
{
    const WeekdayConfig after(WZDateRepeat::encode_capability(WZDateRepeat::E_RangeAfter, WZDateRepeat::E_LevelTime));
    struct Row
    {
        const char* name;
        std::function<void(WZDateRepeat&)> build;
        const char* text;
        bool readsBack = true;
    } rows[] = {
        {"a default rule", [](WZDateRepeat&) {}, "T=0;"},
        {"every 2 days at two times",
         [](WZDateRepeat& r) {
             r.set_type(WZDateRepeat::E_Days);
             r.set_interval(2);
             // Given as 17:30 and then 09:00, but written in ascending order as 32400,63000.
             r.set_at_times({WZDuration(63000), WZDuration(32400)});
         },
         "T=2@N=2@A=32400,63000;"},
        {"weekly on Monday and Thursday, next work day",
         [](WZDateRepeat& r) {
             r.set_type(WZDateRepeat::E_Weeks);
             r.set_days({4, 1});
             // A time type of -1 means plain work days, which is stored as W=1.
             r.set_workday(WZDateRepeat::E_WorkNext, -1);
         },
         "T=3@N=1@D=1,4@W=1;"},
        {"an expression alone", [](WZDateRepeat& r) { r.set_exp("every monday", false); }, "T=6@Y=\"every monday\";"},
        {"weekly with interval 0 (never) keeps its N",
         [](WZDateRepeat& r) {
             r.set_type(WZDateRepeat::E_Weeks);
             r.set_interval(0);
         },
         "T=3@N=0;"},
        {"daily with interval 0 keeps its N",
         [](WZDateRepeat& r) {
             r.set_type(WZDateRepeat::E_Days);
             r.set_interval(0);
         },
         "T=2@N=0;"},
        {"yearly with interval 0 keeps its N",
         [](WZDateRepeat& r) {
             r.set_type(WZDateRepeat::E_Years);
             r.set_interval(0);
         },
         "T=5@N=0;"},
        {"every hour", [](WZDateRepeat& r) { r.set_type(WZDateRepeat::E_HMS); }, "T=1@N=3600;"},
        {"one-hour end with the after-start range",
         [&](WZDateRepeat& r) {
             r.set_type(WZDateRepeat::E_Days);
             // No end is set here; initialising with the after range gives the rule a one-hour end
             // by itself. Lengths are stored with 10 added, as the codes 0 to 9 mean the last
             // repeat, so 3600 becomes 3610.
             r.initialise(&after);
         },
         "T=2@N=1@O=3610;"},
        {"an end is not written for single due dates",
         [](WZDateRepeat& r) {
             r.set_type(WZDateRepeat::E_Days);
             // The same hour that would be O=3610 under the after range is left out here, because
             // this rule was not given a range.
             r.set_offset_duration(WZDuration(3600));
         },
         "T=2@N=1;"},
        {"repeated times of day are kept once, in order",
         [](WZDateRepeat& r) {
             r.set_type(WZDateRepeat::E_Days);
             r.set_at_times({C_Nine, C_Eight, C_Nine, C_Nine});
         },
         "T=2@N=1@A=28800,32400;"},
        {"daily excluding three days",
         [](WZDateRepeat& r) {
             r.set_type(WZDateRepeat::E_Days);
             // The hours are dropped and the first and last day are joined as two eight-digit
             // dates. Months and days count from 0 in utc, so 2, 9 is 10 March and 2, 11 is 12
             // March: 20310310 followed by 20310312.
             r.exclude_range(WZDateSlot(utc(2031, 2, 9, 12), utc(2031, 2, 11, 8), false));
         },
         "T=2@N=1@X=2031031020310312;"},
        {"a fixed range start is left out",
         [](WZDateRepeat& r) {
             r.set_type(WZDateRepeat::E_Days);
             // The second argument marks the start as fixed. A start set with false is written, as
             // the test with negative zones relies on.
             r.set_range_start(utc(2030, 0, 0), true);
         },
         "T=2@N=1;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateRepeat r;
        row.build(r);
        EXPECT_EQ(r.to_string(), row.text);
        if (!row.readsBack)
            continue;
        // The capabilities come from the code that uses a rule, not the text.
        WZDateRepeat back;
        // Without the after range the second rule would leave its end out when written again, and
        // the row with O=3610 would fail.
        back.initialise(r.get_range_type() == WZDateRepeat::E_RangeAfter ? &after : nullptr);
        EXPECT_EQ(back.from_string(r.to_string()), WZErrC_ok);
        EXPECT_EQ(back.to_string(), row.text);
    }
}

// The REPEAT_ forms count days from 1 and the rule counts them from 0, so month days 1, 15 and 32
// become 0, 14 and 31. REPEAT_DAYS(9999) is not an interval but the mark for a rule repeated by
// choice.
TEST_F(RepeatTest, ReaderTakesLowerCaseKeysAndTheOlderForms)
{
    struct Row
    {
        const char* name;
        const char* text;
        WZDateRepeat::E_RepeatType type;
        int interval;
        // A year day is 100 plus 200 for each month from January as 0, plus the day from 0. 3 Jun
        // is 100 + 5 * 200 + 2 = 1102, and 12 Sep is 100 + 8 * 200 + 11 = 1711. 31 Feb gives 330,
        // with no check against the month's length.
        std::vector<int> days;
    } rows[] = {
        {"lower-case keys", "t=3@n=2@d=1,3;", WZDateRepeat::E_Weeks, 2, {1, 3}},
        {"without the final semicolon", "T=3@N=2@D=1,3", WZDateRepeat::E_Weeks, 2, {1, 3}},
        {"manual days", "REPEAT_DAYS(9999)", WZDateRepeat::E_Choice, 0, {}},
        {"every 3 days", "REPEAT_DAYS(3)", WZDateRepeat::E_Days, 3, {}},
        {"weekdays by name", "REPEAT_WEEKDAY(mon wed)", WZDateRepeat::E_Weeks, 1, {1, 3}},
        {"month days", "REPEAT_MONTHDAY(1 15 32)", WZDateRepeat::E_Months, 1, {0, 14, 31}},
        {"year days", "REPEAT_YEARDAY(3 Jun 12 Sep)", WZDateRepeat::E_Years, 1, {1102, 1711}},
        {"31 February is taken as written", "REPEAT_YEARDAY(31 Feb)", WZDateRepeat::E_Years, 1, {330}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WZDateRepeat r = rule(row.text);
        EXPECT_EQ(r.get_type(), row.type);
        EXPECT_EQ(r.get_interval(), row.interval);
        EXPECT_EQ(r.get_days(), row.days);
    }
}

// Damage gives a warning and not an error, and the parts before it stay in the rule. T=2@W=;
// therefore still yields a daily rule, while T=X; leaves the type at E_NoRepeat because nothing
// was read.
TEST_F(RepeatTest, DamagedTextsWarnAndKeepWhatWasRead)
{
    struct Row
    {
        const char* name;
        const char* text;
        const char* message;
        WZDateRepeat::E_RepeatType type;
    } rows[] = {
        {"an unknown key after the type", "T=3@Q=1;", "I do not understand Q in T=3@Q=1;", WZDateRepeat::E_Weeks},
        {"a word for the type", "T=X;", "T should be of the form \"T=[0-6]\"", WZDateRepeat::E_NoRepeat},
        {"month day 0", "REPEAT_MONTHDAY(0)", "REPEAT_MONTHDAY should be of the form \"REPEAT_MONTHDAY(1 2 4 12)\"",
         WZDateRepeat::E_NoRepeat},
        {"a work setting without a number", "T=2@W=;", "W should be of the form \"W=D\"", WZDateRepeat::E_Days},
        {"an unclosed quote holding a semicolon", "T=6@Y=\"every day; at 9", "Y should be of the form",
         WZDateRepeat::E_Expression},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the message of the previous row, which could otherwise satisfy the comparison
        // below.
        get_wzerror()->clear_last_error();
        WZDateRepeat r;
        const int value = r.from_string(row.text);
        EXPECT_TRUE(iswzwarn(value));
        EXPECT_THAT(last_message(), ::testing::HasSubstr(row.message));
        EXPECT_EQ(r.get_type(), row.type);
    }
}

// from_string does not reset the rule first. Only N differs after the second text, so days 1 and 3
// and the 09:00 time survive. A caller that wants nothing carried over has to read into a new
// rule.
TEST_F(RepeatTest, ReadingIntoARuleKeepsMembersWhoseKeysAreAbsent)
{
    WZDateRepeat r = rule("T=3@N=2@D=1,3;");
    r.set_at_times({C_Nine});
    ASSERT_EQ(r.from_string("T=3@N=4;"), WZErrC_ok);
    EXPECT_EQ(r.get_interval(), 4);
    EXPECT_EQ(r.get_days(), (std::vector<int>{1, 3}));
    EXPECT_EQ(r.get_at_times(), std::vector<WZDuration>{C_Nine});
}

TEST_F(RepeatTest, ExpressionsThatCannotBeStoredAreRefused)
{
    WZDateRepeat r;
    r.set_exp("every monday", false);
    // The stored form puts an expression in double quotes and ends with a semicolon, so either
    // character inside the expression would make the text ambiguous. Both setters leave the old
    // value in place and report a message.
    for (const char* text : {"every \"monday\"", "every monday; at 9"}) {
        SCOPED_TRACE(text);
        get_wzerror()->clear_last_error();
        r.set_exp(text, false);
        EXPECT_EQ(r.get_exp(), "every monday");
        EXPECT_FALSE(last_message().empty());
        r.set_offset_exp(text, false);
        EXPECT_EQ(r.get_offset_exp(), "");
    }
    EXPECT_EQ(r.to_string(), "T=6@Y=\"every monday\";");
}

TEST_F(RepeatTest, DatesWithNegativeZonesReadBackAsWritten)
{
    // A zone code west of Greenwich puts a minus sign inside the digits.
    const int newYork = -2 * 5 * 3600;
    const WZDate begin(2030, 0, 1, 9, 0, 0, 0, newYork);
    const WZDate end(2030, 5, 1, 17, 0, 0, 250000, newYork);
    WZDateRepeat ranged;
    ranged.set_type(WZDateRepeat::E_Days);
    ranged.set_range_start(begin, false);
    ranged.set_range_end(end, false);
    // Adds a further key to the text, to show that minus signs inside the dates do not upset the
    // reading of another setting.
    ranged.set_workday(WZDateRepeat::E_WorkNext, -1);
    WZDateRepeat back;
    ASSERT_EQ(back.from_string(ranged.to_string()), WZErrC_ok) << ranged.to_string();
    EXPECT_EQ(back.get_range_start(), begin);
    EXPECT_EQ(back.get_range_end(), end);
    // Compared separately, so the test does not depend on date equality taking the zone into
    // account.
    EXPECT_EQ(back.get_range_start().get_timezone(), newYork);
    EXPECT_EQ(back.get_workday().first, WZDateRepeat::E_WorkNext);

    WZDateRepeat dates;
    // Given latest first and expected back in ascending order.
    dates.set_dateset({end, begin});
    WZDateRepeat datesBack;
    ASSERT_EQ(datesBack.from_string(dates.to_string()), WZErrC_ok) << dates.to_string();
    EXPECT_EQ(datesBack.get_dateset(), (std::vector<WZDate>{begin, end}));
}

TEST_F(RepeatTest, WorkdayCodesReadBackAsSet)
{
    struct Row
    {
        const char* name;
        WZDateRepeat::E_WorkdayType kind;
        int timeType;
        // The type is folded into the code: next is 10 plus the type, so 3 gives 13; if available
        // is 1000000000 plus the type; only on is the type negated, so 7 gives -7. Type 0 cannot
        // be negated into a distinct value, since 0 already means no constraint, so it has the
        // code 4. The plain forms are 1 for next and 2 for only on.
        int stored;
        WZDateRepeat::E_WorkdayType readKind;
        int readType;
    } rows[] = {
        {"no constraint drops the type", WZDateRepeat::E_WorkNone, 5, 0, WZDateRepeat::E_WorkNone, 0},
        {"plain next", WZDateRepeat::E_WorkNext, -1, 1, WZDateRepeat::E_WorkNext, -1},
        {"only on plain", WZDateRepeat::E_WorkOnly, -1, 2, WZDateRepeat::E_WorkOnly, -1},
        {"only on time type 0 is kept", WZDateRepeat::E_WorkOnly, 0, 4, WZDateRepeat::E_WorkOnly, 0},
        {"only on time type 7", WZDateRepeat::E_WorkOnly, 7, -7, WZDateRepeat::E_WorkOnly, 7},
        {"next of time type 3", WZDateRepeat::E_WorkNext, 3, 13, WZDateRepeat::E_WorkNext, 3},
        {"if available of type 2", WZDateRepeat::E_WorkIfAvailable, 2, 1000000002, WZDateRepeat::E_WorkIfAvailable, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateRepeat r = rule("T=2@N=1;");
        r.set_workday(row.kind, row.timeType);
        EXPECT_EQ(r.get_work(), row.stored);
        const WZDateRepeat back = rule(r.to_string());
        EXPECT_EQ(back.get_workday(), std::make_pair(row.readKind, row.readType));
    }
    // Codes 5 to 9 stay no constraint.
    EXPECT_EQ(rule("T=2@N=1@W=7;").get_workday().first, WZDateRepeat::E_WorkNone);
}

TEST_F(RepeatTest, OffsetCodesGiveTheirEndKinds)
{
    WZDateRepeat r = rule("T=2@N=1;");
    r.set_offset_time(WZDuration(63000), 2);
    // A time of day is stored as a negative code: the seconds, 100000 for each day and 10 to stay
    // clear of the small codes. 17:30 two days away is 63000 + 200000 + 10, negated to -263010. A
    // day has 86400 seconds, so the time never runs into the days.
    EXPECT_EQ(r.get_offset(), -(63000 + 2 * 100000 + 10));
    WZDuration length;
    int days = -1;
    EXPECT_EQ(r.get_offset_details(length, days), WZDateRepeat::E_OffsetTime);
    EXPECT_EQ(length, WZDuration(63000));
    EXPECT_EQ(days, 2);
    // A negative number of days is taken as 0, because it would otherwise eat into the time of day
    // in the combined code.
    r.set_offset_time(WZDuration(3600), -4);
    r.get_offset_details(length, days);
    EXPECT_EQ(days, 0);
    for (int64_t last : {0, 3, 9}) {
        r = rule("T=2@N=1@O=" + std::to_string(last) + ";");
        EXPECT_EQ(r.get_offset_details(length, days), WZDateRepeat::E_OffsetLastRepeat);
    }
    // The type is looked at before the code. For a rule that repeats by expression the end is an
    // expression too, although 20 would otherwise be a length of 10 seconds.
    EXPECT_EQ(rule("T=6@Y=\"tomorrow\"@O=20;").get_offset_details(length, days), WZDateRepeat::E_OffsetExpr);
}

TEST_F(RepeatTest, UntrustedNumbersSaturate)
{
    // Values at or beyond the limits of their types. Days too large or too small for an int stop
    // at INT_MAX and INT_MIN, while 96 passes unchanged. The reader keeps the days in the order of
    // the text, unlike set_days, which sorts them.
    const std::string text = "T=4@N=2147483647@D=9999999999999999999999999999999999999999,-99999999999,96"
                             "@A=-9223372036854775808@O=-9223372036854775808@W=-2147483648;";
    WZDateRepeat r = rule(text);
    EXPECT_EQ(r.get_interval(), 2147483647);
    EXPECT_EQ(r.get_days(), (std::vector<int>{INT_MAX, INT_MIN, 96}));
    EXPECT_EQ(r.get_workday().first, WZDateRepeat::E_WorkOnly);
    // A type for only on work days is stored negated, and the negation of -2147483648 does not fit
    // in an int, so it stops at INT_MAX.
    EXPECT_EQ(r.get_workday().second, INT_MAX);
    WZDuration length;
    int days = 0;
    EXPECT_EQ(r.get_offset_details(length, days), WZDateRepeat::E_OffsetTime);
    // The smallest 64-bit value has no positive counterpart either, so the test asks only that the
    // days do not come out negative.
    EXPECT_GE(days, 0);
    const WeekdayConfig config;
    // The extreme values must also get through the code that uses a rule: its wording, its average
    // spacing and its next date.
    EXPECT_FALSE(r.to_natural(&config).empty());
    EXPECT_FALSE(r.get_days_str().empty());
    EXPECT_GT(r.days_between(), 0.0);
    const WZDate from = utc(2024, 0, 0);
    const WZDate next = r.next_date(from, &config);
    // Having no next date is acceptable, but a date at or before the starting point is not, as a
    // caller stepping from date to date would never advance.
    EXPECT_TRUE(!next.is_ok() || next > from);
}

TEST_F(RepeatTest, SetTypeKeepsWhatTheNewTypeUses)
{
    WZDateRepeat r = rule("T=3@N=2@D=1,4@A=32400;");
    r.set_range_end(utc(2030, 0, 0), true);
    // The date is not used. The call is made for what it leaves in the rule, which expr_to_string
    // then prints and which set_type takes over as the text of the expression.
    r.next_date(utc(2024, 0, 0), nullptr);
    const std::string built = r.expr_to_string();
    ASSERT_FALSE(built.empty());
    r.set_type(WZDateRepeat::E_Expression);
    EXPECT_EQ(r.get_exp(), built);

    WZDateRepeat hours = rule("T=2@N=5@A=32400;");
    hours.set_type(WZDateRepeat::E_HMS);
    // The interval of this type is in seconds, so 5 days must not turn into 5 seconds; the change
    // starts again at one hour.
    EXPECT_EQ(hours.get_interval(), 3600);
    hours.set_type(WZDateRepeat::E_Choice);
    EXPECT_FALSE(hours.get_range_end().is_ok());
    EXPECT_FALSE(hours.get_fixed(WZDateRepeat::E_FixedEnd));

    WZDateRepeat same = rule("T=2@N=5;");
    same.next_date(utc(2024, 0, 0), nullptr);
    // Setting the type the rule already has must not discard the state that stands after
    // next_date.
    same.set_type(WZDateRepeat::E_Days);
    EXPECT_EQ(same.get_state(), 1);
}

TEST_F(RepeatTest, WeeklyDaysFollowTheLocalesFirstDay)
{
    WZDateRepeat weekly = rule("T=3@N=1;");
    // For weeks 9 is no weekday and is dropped, and the repeated 3 is kept once.
    weekly.set_days({0, 3, 3, 9});
    EXPECT_EQ(weekly.get_days(), (std::vector<int>{0, 3}));
    // With Monday as the first day, Wednesday lies 2 days into the week and Sunday 6, so the order
    // becomes 3, 0.
    wzlocale()->set_firstday(1);
    WZDateRepeat mondayFirst = rule("T=3@N=1;");
    mondayFirst.set_days({0, 3, 3, 9});
    EXPECT_EQ(mondayFirst.get_days(), (std::vector<int>{3, 0}));
    WZDateRepeat monthly = rule("T=4@N=1;");
    // Months only sort: 9 is a valid day here and the second 3 stays.
    monthly.set_days({9, 3, 0, 3});
    EXPECT_EQ(monthly.get_days(), (std::vector<int>{0, 3, 3, 9}));
}

TEST_F(RepeatTest, EqualityAndTheStoredClass)
{
    WZDateRepeat a = rule("T=0;");
    WZDateRepeat b = rule("T=0;");
    // A rule that does not repeat ignores its range when compared, so a and b stay equal.
    b.set_range_end(utc(2030, 0, 0), false);
    EXPECT_EQ(a, b);
    WZDateRepeat c = rule("T=2@N=1;");
    WZDateRepeat d = rule("T=2@N=1;");
    EXPECT_EQ(c, d);
    // The global range belongs to the class and not to d, although it is called through d. It has
    // to be reset after generate, or later rules would run under it.
    d.set_global_range(WZDateSlot(utc(2024, 2, 14), utc(2024, 2, 20), false), 3);
    d.generate(false, WZDateSlot(), nullptr);
    WZDateRepeat::set_global_range(WZDateSlot(), -1);
    // Both rules would still be stored as the same text; what generate left in d makes them
    // unequal.
    EXPECT_NE(c, d);

    WZObject* created = nullptr;
    ASSERT_EQ(WZDateRepeat::create_wzobject(created, &c), WZErrC_ok);
    // The created object belongs to the caller, here and for the two objects read below.
    std::unique_ptr<WZObject> owner(created);
    std::string text;
    EXPECT_FALSE(iswzwarn(created->object_to_string(text, 0)));
    WZObject* read = nullptr;
    ASSERT_EQ(WZObject::object_from_string(text, read, 0), WZErrC_ok) << text;
    std::unique_ptr<WZObject> readOwner(read);
    // The text carries the class as well as the rule, so reading through the base class must give
    // back a WZDateRepeat.
    ASSERT_NE(dynamic_cast<WZDateRepeat*>(read), nullptr) << text;
    EXPECT_EQ(dynamic_cast<WZDateRepeat*>(read)->to_string(), "T=2@N=1;");
    std::string again;
    EXPECT_FALSE(iswzwarn(read->object_to_string(again, 0)));
    EXPECT_EQ(again, text);

    // A block written when rules were kept as free text still loads: the
    // text is read as far as it goes, with a warning.
    std::string older = text;
    // The 8 is the length of T=2@N=1;, so just the rule is replaced and the rest of the block
    // stays as written.
    older.replace(older.find("T=2@N=1;"), 8, "Every 2 weeks from @start (9am | 5pm)");
    WZObject* loaded = nullptr;
    EXPECT_FALSE(iswzerr(WZObject::object_from_string(older, loaded, 0))) << older;
    std::unique_ptr<WZObject> loadedOwner(loaded);
    ASSERT_NE(dynamic_cast<WZDateRepeat*>(loaded), nullptr);
}

TEST_F(RepeatTest, EnglishTextOfTheWholeRule)
{
    const WeekdayConfig config;
    WZDateRepeat levelTime;
    levelTime.initialise(&config);
    struct Row
    {
        const char* name;
        // Day codes read from these texts: 95 is the last Friday and -1 the last day of a month.
        // In year days 299 is 100 + 200 - 1, the last day of February, and 1141 is June's 1100
        // plus 41, the first Monday. Seconds split into hours and minutes: 3725 is 3600 + 2 * 60 +
        // 5, shown as 01:02:05.
        const char* text;
        bool withConfig;
        const char* natural;
    } rows[] = {
        {"daily", "T=2@N=1;", false, "Every day"},
        {"every 3 weeks with work days", "T=3@N=3@D=1,4@A=32400@W=1;", true,
         "Every 3 weeks on Mon, Thu at 09:00 on next work day"},
        {"the work part needs a config", "T=3@N=3@D=1,4@A=32400@W=1;", false, "Every 3 weeks on Mon, Thu at 09:00"},
        {"seconds as hours and minutes", "T=1@N=5400;", false, "Every 01:30"},
        {"seconds shown when not zero", "T=1@N=3725;", false, "Every 01:02:05"},
        {"not repeating", "T=0;", false, ""},
        {"by choice", "T=8;", false, "When I Choose."},
        {"no set dates", "T=7;", false, "On "},
        {"monthly last Friday", "T=4@N=2@D=95,-1;", false, "Every 2 months on last Friday, last"},
        {"yearly days", "T=5@N=1@D=1102,5091,299,1141;", false,
         "Every year on 3-Jun, Monday week 10, last day in Feb, 1st Monday in Jun"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateRepeat r = rule(row.text);
        // Every row is initialised, which lets times such as 09:00 appear. The argument of
        // to_natural is a separate matter and decides whether the work part is added.
        r.initialise(&config);
        EXPECT_EQ(r.to_natural(row.withConfig ? &config : nullptr), row.natural);
    }
    // Whole-day rules leave their times out.
    WZDateRepeat days = rule("T=2@N=1@A=32400;");
    EXPECT_EQ(days.to_natural(nullptr), "Every day");
    EXPECT_EQ(days.yearday_to_string(299), "last day in Feb");
    // Codes from 40 are the first weekday of the month, with Sunday as 0, and plain days count
    // from 0, so 30 reads as the 31st.
    EXPECT_EQ(days.monthday_to_string(40), "1st Sunday");
    EXPECT_EQ(days.monthday_to_string(-2), "2nd last");
    EXPECT_EQ(days.monthday_to_string(30), "31st");
    EXPECT_EQ(days.get_days_options(WZDateRepeat::E_Months, false).size(), 78);
    EXPECT_EQ(days.get_days_options(WZDateRepeat::E_Days, false).size(), 0);
    days.set_workday(WZDateRepeat::E_WorkOnly, -1);
    // With true the text is a sentence of its own; with false, below, it starts with a space so
    // that it can follow the rest of the rule.
    EXPECT_EQ(days.workday_to_natural(true, &config), "Only on work days.");
    days.set_workday(WZDateRepeat::E_WorkIfAvailable, 0);
    EXPECT_EQ(days.workday_to_natural(false, &config), " if shift days available");
}

TEST_F(RepeatTest, EnglishTextOfEndsAndRanges)
{
    const WeekdayConfig after(WZDateRepeat::encode_capability(WZDateRepeat::E_RangeAfter, WZDateRepeat::E_LevelTime));
    const WeekdayConfig before(WZDateRepeat::encode_capability(WZDateRepeat::E_RangeBefore, WZDateRepeat::E_LevelTime));
    struct Row
    {
        const char* name;
        const WZRepeatConfig* config;
        // The range chooses between after start and before end for the same kind of length. Whole
        // days are split off first: 93600 is 86400 + 7200, shown as 1 day 02:00.
        std::function<void(WZDateRepeat&)> end;
        const char* natural;
    } rows[] = {
        {"ninety minutes", &after, [](WZDateRepeat& r) { r.set_offset_duration(WZDuration(5400)); },
         "01:30 after start."},
        {"a day and two hours", &after, [](WZDateRepeat& r) { r.set_offset_duration(WZDuration(93600)); },
         "1 day 02:00 after start."},
        {"before the end", &before, [](WZDateRepeat& r) { r.set_offset_duration(WZDuration(3600)); },
         "01:00 before end."},
        {"a time the same day", &after, [](WZDateRepeat& r) { r.set_offset_time(WZDuration(63000), 0); }, "At 17:30"},
        {"a time two days before", &before, [](WZDateRepeat& r) { r.set_offset_time(WZDuration(63000), 2); },
         "2 days before at 17:30"},
        {"the last repeat", &after, [](WZDateRepeat& r) { r.set_offset_last(); }, "End of last repeat."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateRepeat r = rule("T=2@N=1;");
        // Comes before the row's end is set, because initialising with a range gives the rule a
        // one-hour end of its own.
        r.initialise(row.config);
        row.end(r);
        EXPECT_EQ(r.offset_to_natural(), row.natural);
    }

    WZDateRepeat ranged = rule("T=2@N=1;");
    EXPECT_EQ(ranged.range_to_string(true), "");
    ranged.set_range_end(utc(2024, 5, 0, 12), false);
    ranged.exclude_day(utc(2024, 3, 1));
    // With no start set the text begins at To. The end is 1 June and the excluded day 2 April, as
    // months and days count from 0.
    EXPECT_EQ(ranged.range_to_string(true),
              "To " + utc(2024, 5, 0, 12).to_string("%C") + " excluding " + utc(2024, 3, 1).to_string("%E"));
    ranged.exclude_range(WZDateSlot(utc(2024, 4, 3), utc(2024, 4, 5), false));
    // A single day is written once and a span as first and last day with a hyphen, here 4 to 6
    // May, with a comma between the entries.
    EXPECT_EQ(ranged.get_exclude_string(), utc(2024, 3, 1).to_string("%E") + "," + utc(2024, 4, 3).to_string("%E") + "-"
                                               + utc(2024, 4, 5).to_string("%E"));
}
