// Next due dates and occurrence made of recurrence rules.
#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibDate/date/wzdateutils.h"
#include "tests/LibDate/repeattest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

namespace {
// Steps a rule `count` times from a date; a blank date ends the list.
std::vector<WZDate> steps(WZDateRepeat& r, WZDate from, int count, const WZRepeatConfig* config = nullptr)
{
    std::vector<WZDate> out;
    for (int i = 0; i < count; ++i) {
        // Each call starts from the date just returned, so the list also tests that a rule can be
        // continued from its own result.
        const WZDate next = r.next_date(from, config);
        // Stopping here makes the list shorter than `count`, which is how callers see that a rule
        // has run out.
        if (!next.is_ok())
            break;
        out.push_back(next);
        from = next;
    }
    return out;
}

// Text to the second lets two lists be compared in one EXPECT_EQ, and a mismatch prints readable
// dates.
std::vector<std::string> texts(const std::vector<WZDate>& dates)
{
    std::vector<std::string> out;
    for (const WZDate& date : dates)
        out.push_back(date.to_string("%Y-%m-%d %H:%M:%S"));
    return out;
}
} // namespace

// Day codes count from 0 and times are seconds after midnight. In a yearly code the month is code
// / 200 and the rest, less 100, is a month code: 1141 gives 5 (June) and 41, the 1st Monday. In
// 299 the month is 1 and the rest is -1, the last day of February.
TEST_F(RepeatTest, NextDatesFollowTheRulesDaysAndTimes)
{
    struct Row
    {
        const char* name;
        const char* rule;
        // The search is strictly after this date: the rule at 09:00 and 17:00 asked from 09:00
        // answers 17:00. Months and days given to utc() count from 0, so utc(2024, 2, 2) is 3
        // March.
        WZDate from;
        std::vector<WZDate> next;
        // 0 starts the week on Sunday, 1 on Monday.
        int firstDay;
        // No date follows the listed ones.
        bool ends = false;
    } rows[] = {
        {"daily without times is at midnight", "T=2@N=1;", utc(2024, 2, 2, 10), {utc(2024, 2, 3), utc(2024, 2, 4)}, 0},
        {"the 1st and the last",
         "T=4@N=1@D=0,-1;",
         utc(2024, 0, 0),
         {utc(2024, 0, 30), utc(2024, 1, 0), utc(2024, 1, 28), utc(2024, 2, 0)},
         0},
        {"the 31st skips short months",
         "T=4@N=1@D=30;",
         utc(2024, 0, 0),
         {utc(2024, 0, 30), utc(2024, 2, 30), utc(2024, 4, 30)},
         0},
        {"a 5th Monday only where there is one",
         "T=4@N=1@D=81;",
         utc(2024, 0, 0),
         {utc(2024, 0, 28), utc(2024, 3, 28), utc(2024, 6, 28)},
         0},
        {"Sunday and Monday in a Monday-first week",
         "T=3@N=1@D=0,1;",
         utc(2024, 0, 0),
         {utc(2024, 0, 6), utc(2024, 0, 7), utc(2024, 0, 13)},
         1},
        {"Monday and Thursday at two times from Tuesday",
         "T=3@N=1@D=1,4@A=32400,61200;",
         utc(2024, 0, 1, 10),
         {utc(2024, 0, 3, 9), utc(2024, 0, 3, 17), utc(2024, 0, 7, 9)},
         0},
        {"daily 09:00 from 08:00 is the same day",
         "T=2@N=1@A=32400;",
         utc(2024, 0, 1, 8),
         {utc(2024, 0, 1, 9), utc(2024, 0, 2, 9)},
         0},
        {"two times a day", "T=2@N=1@A=32400,61200;", utc(2024, 0, 1, 9), {utc(2024, 0, 1, 17), utc(2024, 0, 2, 9)}, 0},
        {"every 2 weeks from a Monday",
         "T=3@N=2@D=1,4;",
         utc(2024, 0, 0),
         {utc(2024, 0, 3), utc(2024, 0, 14), utc(2024, 0, 17)},
         1},
        {"the last Friday", "T=4@N=1@D=95;", utc(2024, 0, 0), {utc(2024, 0, 25), utc(2024, 1, 22)}, 0},
        {"the last day of February", "T=5@N=1@D=299;", utc(2027, 1, 27), {utc(2028, 1, 28), utc(2029, 1, 27)}, 0},
        {"the 1st Monday of June", "T=5@N=1@D=1141;", utc(2024, 0, 0), {utc(2024, 5, 2), utc(2025, 5, 1)}, 0},
        {"every 50000 years, then none", "T=5@N=50000@D=100;", utc(2024, 5, 0), {utc(52024, 0, 0)}, 0, true},
        {"30 February never comes", "T=5@N=1@D=329;", utc(2024, 0, 0), {}, 0, true},
        {"every 12 months on the 30th from February", "T=4@N=12@D=29;", utc(2024, 1, 0), {}, 0, true},
        {"an interval of 0 has none", "T=2@N=0;", utc(2024, 0, 0), {}, 0, true},
        {"an interval below 0 has none", "T=4@N=-3@D=0;", utc(2024, 0, 0), {}, 0, true},
        {"weekly without days has none", "T=3@N=1;", utc(2024, 0, 0), {}, 0, true},
        {"not repeating has none", "T=0;", utc(2024, 0, 0), {}, 0, true},
        {"by choice ten years on", "T=8;", utc(2024, 0, 0), {utc(2024, 0, 0) + WZDuration(3650L * 86400)}, 0},
        {"every 90 minutes", "T=1@N=5400;", utc(2024, 0, 0, 23), {utc(2024, 0, 1, 0, 30), utc(2024, 0, 1, 2)}, 0},
        {"week codes count weeks from 1 January",
         "T=5@N=1@D=5021;",
         utc(2024, 0, 0),
         {utc(2024, 0, 14), utc(2025, 0, 19)},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set for every row, because the locale is shared and would otherwise keep the previous
        // row's value.
        wzlocale()->set_firstday(row.firstDay);
        WZDateRepeat r = rule(row.rule);
        // A row that ends asks for one date more than it lists, so an unexpected extra date makes
        // the lists differ. An empty `next` with `ends` still makes one call.
        const int count = static_cast<int>(row.next.size()) + (row.ends ? 1 : 0);
        EXPECT_EQ(texts(steps(r, row.from, count)), texts(row.next));
    }
}

TEST_F(RepeatTest, ExclusionsAndWorkDaysMoveOrSkipDates)
{
    const WeekdayConfig config;
    WZDateRepeat christmas = rule("T=2@N=1;");
    // Day 24 counted from 0 is 25 December, so the steps from noon on the 23rd are the 24th and
    // then the 26th.
    christmas.exclude_day(utc(2024, 11, 24));
    EXPECT_EQ(texts(steps(christmas, utc(2024, 11, 22, 12), 2)), texts({utc(2024, 11, 23), utc(2024, 11, 25)}));

    // Friday 15 March 2024 onward.
    WZDateRepeat only = rule("T=2@N=1@A=32400@W=2;");
    // At 10:00 on Friday that day's 09:00 has passed. Saturday and Sunday are skipped, which
    // leaves Monday the 18th and Tuesday the 19th.
    EXPECT_EQ(texts(steps(only, utc(2024, 2, 14, 10), 2, &config)), texts({utc(2024, 2, 17, 9), utc(2024, 2, 18, 9)}));
    WZDateRepeat unconstrained = rule("T=2@N=1@A=32400@W=2;");
    // The same rule without a configuration has no work days to test against, so Saturday the 16th
    // is accepted.
    EXPECT_EQ(texts(steps(unconstrained, utc(2024, 2, 14, 10), 1)), texts({utc(2024, 2, 15, 9)}));
    // Saturday moves to Monday and keeps its time.
    WZDateRepeat next = rule("T=3@N=1@D=6@A=32400@W=1;");
    EXPECT_EQ(texts(steps(next, utc(2024, 2, 14, 10), 1, &config)), texts({utc(2024, 2, 17, 9)}));

    // A one-second rule past a century of exclusions jumps whole intervals.
    WZDateRepeat seconds = rule("T=1@N=7;");
    seconds.exclude_range(WZDateSlot(utc(2024, 2, 20), utc(2124, 2, 20), false));
    // Two seconds before the excluded range, so the first candidate, seven seconds on, already
    // falls inside it. Single steps would need about 450 million tries to get out.
    const WZDate from = utc(2024, 2, 19, 23, 59, 58);
    const WZDate due = seconds.next_date(from, nullptr);
    // The range excludes its last day as a whole, so the first allowed moment lies after the end
    // of that day and not after its midnight.
    const WZDate end = WZDateUtils::end_day(utc(2124, 2, 20));
    EXPECT_GT(due, end);
    EXPECT_LE(due - end, WZDuration(7));
    // The jump has to keep the rhythm counted from `from`; landing just past the range is not
    // enough.
    EXPECT_EQ((due - from).get_as_seconds() % 7, 0);
}

TEST_F(RepeatTest, SlotsOfADailyRuleWithAnHourEnd)
{
    const WeekdayConfig after(WZDateRepeat::encode_capability(WZDateRepeat::E_RangeAfter, WZDateRepeat::E_LevelTime));
    WZDateRepeat r = rule("T=2@N=1@A=32400;");
    // The rule text gives only type, interval and time, so the one-hour length checked below
    // cannot come from it.
    r.initialise(&after);
    std::vector<WZDateSlot> made;
    // The range ends at midnight on 5 January, before that day's 09:00, so four slots fit and the
    // limit of 100 is not reached.
    ASSERT_EQ(r.generate_slots(WZDateSlot(), WZDateSlot(utc(2030, 0, 0), utc(2030, 0, 4), false), 100, &after, made),
              WZErrC_ok);
    // An ASSERT, because the loop below indexes `made` up to 3.
    ASSERT_EQ(made.size(), 4u);
    for (int day = 0; day < 4; ++day) {
        SCOPED_TRACE(day);
        EXPECT_EQ(made[day], WZDateSlot(utc(2030, 0, day, 9), utc(2030, 0, day, 10), false));
    }
    // The range start drops made, the range end and the count stop.
    r.set_range_start(utc(2030, 0, 1, 12), false);
    // Noon on 2 January comes after that day's 09:00, so only the 3rd and 4th remain. The size of
    // 2 also shows that the call replaces the contents of `made` and does not add to them.
    r.generate_slots(WZDateSlot(), WZDateSlot(utc(2030, 0, 0), utc(2030, 0, 4), false), 100, &after, made);
    EXPECT_EQ(made.size(), 2u);
    // With a count of 0 the list must still be emptied of the two slots from the call before.
    r.generate_slots(WZDateSlot(), WZDateSlot(utc(2030, 0, 0), utc(2030, 0, 4), false), 0, &after, made);
    EXPECT_TRUE(made.empty());
}

TEST_F(RepeatTest, ASecondsRuleJumpsToItsRangeStart)
{
    WZDateRepeat r = rule("T=1@N=1;");
    // The range start is a century after the slot's start, over three billion one-second steps
    // away, so the test can only finish in reasonable time if the rule jumps.
    r.set_range_start(utc(2124, 0, 0), false);
    std::vector<WZDateSlot> made;
    // The blank end leaves the range open, so the count of 3 is what stops the generation.
    r.generate_slots(WZDateSlot(), WZDateSlot(utc(2024, 0, 0), WZDateUtils::blank_date(), false), 3, nullptr, made);
    ASSERT_EQ(made.size(), 3u);
    // The range start is itself a due date, so the first slot falls exactly on it.
    EXPECT_EQ(made[0].get_start(), utc(2124, 0, 0));
    EXPECT_EQ(made[2].get_start(), utc(2124, 0, 0, 0, 0, 2));
}

TEST_F(RepeatTest, DaylightSavingKeepsWallTimesAndElapsedSeconds)
{
    // London's rule: summer time from the last Sunday of March, 01:00 UTC.
    const ScopedTz london("GMT0BST,M3.5.0/1,M10.5.0");
    // Month and day count from 0 here as well; the hour is the wall clock's in the zone set above.
    auto local = [](int month, int day, int hour, int minute = 0) {
        return WZDate(2024, month, day, hour, minute, 0, 0, WZDate::C_LocalTime);
    };
    for (int month : {2, 9}) {
        SCOPED_TRACE(month);
        // Counted from 0, these are Sunday 31 March and Sunday 27 October 2024, the days on which
        // the clocks change.
        const int change = month == 2 ? 30 : 26;
        WZDateRepeat daily = rule("T=2@N=1@A=32400;");
        // Noon two days before the change gives 09:00 on the day before, on the day itself and on
        // the two days after.
        const std::vector<WZDate> days = steps(daily, local(month, change - 2, 12), 4);
        ASSERT_EQ(days.size(), 4u);
        // The wall hour must stay 9 although the change makes one gap 23 hours in March and 25 in
        // October. Adding 86400 seconds per day would give 10 or 8.
        for (const WZDate& day : days)
            EXPECT_EQ(WZDateDetails(day, WZDate::C_LocalTime).m_hour, 9) << day.to_string("%Y-%m-%d %H:%M %z");

        WZDateRepeat half = rule("T=1@N=1800;");
        // Eight half hours from 23:00 reach four hours on, past the change at 01:00 UTC in both
        // months.
        const WZDate from = local(month, change - 1, 23);
        const std::vector<WZDate> instants = steps(half, from, 8);
        ASSERT_EQ(instants.size(), 8u);
        WZDate previous = from;
        for (const WZDate& instant : instants) {
            // A seconds rule counts elapsed time, so the gap stays 1800 seconds even where the
            // wall clock jumps.
            EXPECT_EQ(instant - previous, WZDuration(1800));
            previous = instant;
        }
    }
}

namespace {
// The rebuilt rule written out literally: every day from `from`'s day on is
// tested against the period and the day codes, one by one.
bool day_matches(const WZDateRepeat& r, const WZDateDetails& d)
{
    const int dim = WZDateUtils::days_in_month(d.m_month, d.m_year);
    // Tests the month codes, which yearly rules share once their month is taken off. Codes outside
    // the three ranges match no day.
    auto month_code = [&](int code) {
        if (code >= 0 && code <= 30)
            return d.m_dayMonth == code;
        // -1 is the last day: in a month of 31 days, 31 - 1 = 30, counted from 0. In a month of 30
        // days -31 gives -1, which no day has.
        if (code < 0 && code >= -31)
            return d.m_dayMonth == dim + code;
        if (code >= 40 && code <= 96) {
            // The tens give the occurrence and the units the weekday, with Sunday as 0: 81 gives 4
            // and 1, the 5th Monday. A code such as 47 gives weekday 7 and so never matches.
            const int n = (code - 40) / 10;
            const int w = (code - 40) % 10;
            if (w != d.m_dayWeek)
                return false;
            // An occurrence of 5 means the last one, which lies in the month's final seven days:
            // 24 to 30, counted from 0, when the month has 31.
            return n == 5 ? d.m_dayMonth + 7 >= dim : d.m_dayMonth / 7 == n;
        }
        return false;
    };
    for (int code : r.get_days()) {
        switch (r.get_type()) {
        case WZDateRepeat::E_Weeks:
            if (code == d.m_dayWeek)
                return true;
            break;
        case WZDateRepeat::E_Months:
            if (month_code(code))
                return true;
            break;
        default:
            if (code >= 5000) {
                // Weeks here are blocks of seven days from 1 January, whatever the first day of
                // the week. 5021 means block 2 and weekday 1, the Monday among 15 to 21 January.
                if ((code - 5000) / 10 == d.m_dayYear / 7 && (code - 5000) % 10 == d.m_dayWeek)
                    return true;
            } else if (code / 200 == d.m_month && month_code(code % 200 - 100)) {
                return true;
            }
        }
    }
    // A daily rule matches every day, even if it holds day codes that do not fit.
    return r.get_type() == WZDateRepeat::E_Days;
}

// Numbers the day, week, month or year that a date lies in. Neighbouring periods differ by exactly
// 1, so the interval can be tested on the difference of two numbers.
long period(const WZDateRepeat& r, const WZDateDetails& d)
{
    const long day = WZDateUtils::days_before_year(d.m_year) + d.m_dayYear;
    switch (r.get_type()) {
    case WZDateRepeat::E_Days:
        return day;
    case WZDateRepeat::E_Weeks:
        // Goes back to the first day of the week before dividing, so all seven days share a
        // number. With Monday first, a Sunday gives floor_mod(0 - 1, 7) = 6 and belongs to the
        // week begun six days earlier.
        return WZDateUtils::floor_div(day - WZDateUtils::floor_mod(d.m_dayWeek - wzlocale()->get_firstday(), 7), 7);
    case WZDateRepeat::E_Months:
        // Runs on across the new year: December 2024 is 24299 and January 2025 is 24300.
        return d.m_year * 12L + d.m_month;
    default:
        return d.m_year;
    }
}

WZDate literal_next(const WZDateRepeat& r, const WZDate& from, int maxDays)
{
    const WZDateDetails start(from, WZDate::C_GMT);
    // The interval is counted from the period of `from`, not from a fixed start of the rule.
    const long p0 = period(r, start);
    std::vector<WZDuration> times = r.get_at_times();
    // Without times a rule is due at midnight, so one zero offset stands in for the list.
    if (times.empty())
        times.push_back(WZDuration());
    // Starts at offset 0, because a later time on the same day can still be due.
    for (int offset = 0; offset <= maxDays; ++offset) {
        const WZDate day = WZDateUtils::start_day(from) + WZDuration(offset * 86400L);
        const WZDateDetails d(day, WZDate::C_GMT);
        const long p = period(r, d);
        // The interval must not be 0 here, as it is the divisor; the random test below picks at
        // least 1.
        if ((p - p0) % r.get_interval() != 0 || !day_matches(r, d))
            continue;
        // The first fit is returned, so it is the earliest only while get_at_times() lists the
        // times in ascending order.
        for (const WZDuration& time : times) {
            const WZDate candidate = day + time;
            if (candidate > from && !r.is_excluded(candidate))
                return candidate;
        }
    }
    // Blank means nothing was found within `maxDays`, not that the rule never comes due.
    return WZDateUtils::blank_date();
}
} // namespace

TEST_F(RepeatTest, RandomRulesAgreeWithTheLiteralDayByDayRule)
{
    // The fixed seed repeats the same rounds on each run, so a failure can be reproduced.
    std::mt19937 random(20240315);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 300; ++round) {
        wzlocale()->set_firstday(pick(0, 1));
        WZDateRepeat r;
        // Seconds rules (type 1) are left out, since the literal search walks whole days.
        const int type = pick(2, 5);
        r.set_type(static_cast<WZDateRepeat::E_RepeatType>(type));
        r.set_interval(pick(1, type == 2 ? 5 : 3));
        std::vector<int> days;
        for (int i = pick(1, 3); i > 0; --i) {
            // Monthly codes are split about evenly between days from the end, days from the start
            // and weekday codes. Daily rules also get yearly codes, which they have to ignore.
            if (type == 3)
                days.push_back(pick(0, 6));
            else if (type == 4)
                days.push_back(pick(0, 2) == 0 ? pick(-7, -1) : pick(0, 1) == 0 ? pick(0, 30) : pick(40, 96));
            else
                days.push_back(pick(0, 3) == 0
                                   ? WZDateRepeat::to_weekday_of_year(pick(0, 52), pick(0, 6))
                                   : WZDateRepeat::to_yearday(pick(0, 1) ? pick(-3, 30) : pick(40, 96), pick(0, 11)));
        }
        r.set_days(days);
        std::vector<WZDuration> times;
        for (int i = pick(0, 2); i > 0; --i)
            times.push_back(WZDuration(pick(0, 86399)));
        r.set_at_times(times);
        if (pick(0, 2) == 0)
            r.exclude_range(WZDateSlot(utc(2024, pick(3, 6), pick(0, 27)), utc(2024, pick(6, 8), pick(0, 27)), false));
        // Days stop at the 28th, so the date exists in every month.
        WZDate from = utc(2024, pick(2, 11), pick(0, 27), pick(0, 23), pick(0, 59));
        const std::string text = r.to_string();
        SCOPED_TRACE(text + " from " + from.to_string("%Y-%m-%d %H:%M"));
        for (int step = 0; step < 6; ++step) {
            // Yearly rules get about twelve years: even an interval of 3 then tries four years,
            // one of which is a leap year for 29 February.
            const WZDate expected = literal_next(r, from, type == 5 ? 3 * 366 * 4 : 4 * 366);
            const WZDate got = r.next_date(from, nullptr);
            if (!expected.is_ok()) {
                // None within the literal search's years: ours is later still, or none.
                EXPECT_TRUE(!got.is_ok() || got > from + WZDuration(4 * 366L * 86400));
                break;
            }
            // An ASSERT, because later steps start from this date and would only repeat the
            // disagreement.
            ASSERT_EQ(got.to_string("%Y-%m-%d %H:%M:%S"), expected.to_string("%Y-%m-%d %H:%M:%S"));
            from = got;
        }
    }
}

TEST_F(RepeatTest, RandomStoredRulesReadBackAndStepForward)
{
    std::mt19937 random(7);
    auto pick = [&](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(random); };
    const WeekdayConfig config;
    // Mixes the limits of int with edges of the code ranges, such as 96, the last weekday code of
    // a month, and 5000, the first week code.
    const long extremes[] = {0, 1, -1, INT_MAX, INT_MIN, 99, 5000, 5529, 96, -100, 1000000000};
    for (int round = 0; round < 400; ++round) {
        std::string text = "T=" + std::to_string(pick(0, 8));
        // One number in four is an extreme; the rest run from -40 to 6000, across the valid codes
        // and the gaps between them.
        auto number = [&]() { return pick(0, 3) == 0 ? extremes[pick(0, 10)] : pick(-40, 6000); };
        // An interval of 0 is not written and reads back as the type's 1.
        if (pick(0, 1))
            text += "@N=" + std::to_string(pick(0, 4) == 0 ? std::max(1L, number()) : pick(1, 4));
        if (pick(0, 1)) {
            text += "@D=" + std::to_string(number());
            for (int i = static_cast<int>(pick(0, 3)); i > 0; --i)
                text += "," + std::to_string(number());
        }
        if (pick(0, 1))
            text += "@A=" + std::to_string(pick(0, 86399)) + "," + std::to_string(pick(0, 86399));
        if (pick(0, 2) == 0)
            text += "@W=" + std::to_string(number());
        text += ";";
        SCOPED_TRACE(text);
        WZDateRepeat r;
        // Values that do not fit may raise a warning but not an error.
        EXPECT_FALSE(iswzerr(r.from_string(text)));
        WZDateRepeat back;
        // Reading back the rule's own text must not even warn. The texts of the two rules are
        // compared, not the random input, which may hold values that are not kept.
        EXPECT_EQ(back.from_string(r.to_string()), WZErrC_ok);
        EXPECT_EQ(back.to_string(), r.to_string());
        WZDate from = utc(2024, 2, 14, 10, 30);
        const long long started = WZProcessInfo::thread_cpu_ms();
        for (int step = 0; step < 5; ++step) {
            const WZDate next = r.next_date(from, pick(0, 1) ? &config : nullptr);
            if (!next.is_ok())
                break;
            // A date that did not move forward would leave a caller that steps through the rule
            // stuck in place.
            ASSERT_GT(next, from);
            from = next;
        }
        // A loose bound that only a runaway search exceeds, in this thread's
        // processor time (a loaded machine stretches the real time).
        EXPECT_LT(WZProcessInfo::thread_cpu_ms() - started, 5000);
        // The wording is not checked; the call only has to cope with such odd rules.
        r.to_natural(&config);
    }
}

TEST_F(RepeatTest, MutatedRuleTextsOnlyWarn)
{
    const std::string seeds[] = {"T=3@N=2@D=1,4@A=32400,61200@W=1;", "T=6@Y=\"every monday\"@Z=\"+1h\";",
                                 "T=2@N=1@B=000000000002024000000@X=2031031020310312;", "REPEAT_YEARDAY(3 Jun 12 Sep)",
                                 "T=7@S=000009030202030000000,000009040202030-03600;"};
    // Made largely of the keys, separators and digits of the rule texts, so that edits often give
    // nearly valid rules.
    const char alphabet[] = "TNDASOBWEYZX=@,;\"-0123456789()_ aq";
    std::mt19937 random(33);
    for (int round = 0; round < 2000; ++round) {
        std::string text = seeds[round % 5];
        for (int edits = std::uniform_int_distribution<int>(1, 4)(random); edits > 0; --edits) {
            // May equal the size: inserting at the end is allowed, while erasing and overwriting
            // need an existing character and test for it.
            const size_t at = std::uniform_int_distribution<size_t>(0, text.size())(random);
            // The array's size includes the closing zero, so the last usable index is its size
            // less 2.
            const char c = alphabet[std::uniform_int_distribution<size_t>(0, sizeof(alphabet) - 2)(random)];
            switch (std::uniform_int_distribution<int>(0, 2)(random)) {
            case 0:
                text.insert(at, 1, c);
                break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                if (at < text.size())
                    text[at] = c;
            }
        }
        SCOPED_TRACE(text);
        WZDateRepeat r;
        EXPECT_FALSE(iswzerr(r.from_string(text)));
        const WZDate from = utc(2024, 2, 14);
        const WZDate next = r.next_date(from, nullptr);
        EXPECT_TRUE(!next.is_ok() || next > from);
        // Clears what this round's warnings left behind, so that it does not carry over into the
        // next.
        get_wzerror()->clear_last_error();
    }
}
