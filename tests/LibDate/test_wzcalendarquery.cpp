// The calendar query.
//   Overlap:  which entries a range holds (instants with both ends included).
//   Days:     per-day sub-queries, their count and bounds, and across the
//             daylight-saving changes each instant in exactly one day.
//   Reruns:   a query runs again exactly when its calendar changed, also
//             when the calendar's entries were replaced.
//   Sorting:  by grouping and by priority; copies.
#include "LibDate/calendar/wzcalendar.h"
#include "LibDate/calendar/wzcalendarquery.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzduration.h"
#include "tests/LibDate/calendartest.h"
#include "tests/LibDate/datefixture.h"

#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using caltest::entry;
using caltest::march;

namespace {

// Runs WZCalendarQuery over small calendars and compares the summaries of its results. A query is
// bound to a calendar, gets its time span from set_range, whose flag asks for one sub-query per
// day, and is filled by do_query, which also fills the sub-queries. Results are the calendar's own
// entries, so the calendar has to outlive the query, and its update count decides whether do_query
// has work to do. The sorts reorder the results of the one query they are called on.
class CalendarQueryTest : public DateFixture
{};

std::string results(const WZCalendarQuery& query)
{
    std::string out;
    for (int i = 0; i < query.get_nresults(); ++i)
        out += (i == 0 ? "" : " ") + query.get_result_no(i)->get_summary();
    return out;
}

} // namespace

TEST_F(CalendarQueryTest, ARangeHoldsTheEntriesThatOverlapIt)
{
    // A blank end means an open one. The calendar accepts such an entry because its start is
    // valid.
    const WZDate blank(WZDate::E_Blank);
    const struct
    {
        const char* name;
        WZDate start, end;
        bool in;
    } cases[] = {
        {"inside", march(1, 9), march(1, 10), true},
        {"ends at the range start", march(1, 8), march(1, 9), false},
        {"starts at the range end", march(1, 12), march(1, 13), false},
        {"reaches in from before", march(1, 8), march(1, 9, 1), true},
        {"covers the whole range", march(1, 0), march(2, 0), true},
        {"instant at the range start", march(1, 9), march(1, 9), true},
        {"instant at the range end", march(1, 12), march(1, 12), true},
        {"instant after the range", march(1, 12, 1), march(1, 12, 1), false},
        {"open end started before", march(1, 7), blank, true},
        {"open end started after", march(1, 13), blank, false},
    };
    // The span is 09:00 to 12:00. An entry with a length must share time with it: 08:00 to 09:00
    // only touches and is out, while 08:00 to 09:01 is in. An instant has no length, so it counts
    // on either boundary.
    const WZDateSlot range(march(1, 9), march(1, 12), false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZCalendar calendar;
        calendar.add_entry(entry(c.name, c.start, c.end));
        WZCalendarQuery query(calendar);
        query.set_range(range, false);
        ASSERT_EQ(query.do_query(), WZErrC_ok);
        EXPECT_EQ(query.get_nresults(), c.in ? 1 : 0);
    }
}

TEST_F(CalendarQueryTest, DaySubQueriesCoverTheDaysTheRangeStartsIn)
{
    const struct
    {
        const char* name;
        WZDate start, end;
        int days;
    } cases[] = {
        {"Tuesday 10:00 to Thursday 09:00", march(5, 10), march(7, 9), 3},
        {"Monday to Monday", march(4, 0), march(11, 0), 7},
        {"ends at its first midnight", march(5, 10), march(5, 0), 0},
        {"ends at the next midnight", march(5, 10), march(6, 0), 1},
        // Splitting needs an end to stop at; without one nothing is split.
        {"open end", march(5, 10), WZDate(WZDate::E_Blank), 0},
        {"invalid end", march(5, 10), WZDate(), 0},
    };
    WZCalendar calendar;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZCalendarQuery query(calendar);
        query.set_range(WZDateSlot(c.start, c.end, false), true);
        // Must be an ASSERT, because the loop below dereferences that many sub-queries. The end is
        // exclusive here: Monday 4 March to Monday 11 March 00:00 gives seven days, not eight.
        ASSERT_EQ(query.get_nsubqueries(), c.days);
        for (int d = 0; d < c.days; ++d) {
            const WZDateSlot& day = query.get_subquery_no(d)->get_range();
            // get_day_of_year counts from 0, so 5 March 2024 is 31 + 29 + 4 = 64, and 64 - 59
            // gives back day 5. The first day starts at its midnight even when the range starts at
            // 10:00.
            EXPECT_EQ(day.get_start(), march(c.start.get_day_of_year() - 59 + d, 0));
            // A day ends at 23:59:59, one second short of the next midnight, so that an instant at
            // midnight belongs to one day and not to two.
            EXPECT_EQ(day.get_end(), march(c.start.get_day_of_year() - 59 + d, 23, 59) + WZDuration(59));
        }
        EXPECT_EQ(query.get_subquery_no(c.days), nullptr);
    }
}

TEST_F(CalendarQueryTest, EntriesLandInEveryDayTheyTouchAndInstantsInOne)
{
    WZCalendar calendar;
    calendar.add_entry(entry("night", march(5, 22), march(6, 2)));
    calendar.add_entry(entry("midnight", march(6, 0), march(6, 0)));
    calendar.add_entry(entry("beforeRange", march(4, 12), march(4, 13)));
    WZCalendarQuery query(calendar);
    query.set_range(WZDateSlot(march(5, 10), march(7, 9), false), true);
    // One call on the outer query fills the three day queries as well. "night" runs from 22:00 to
    // 02:00 and so appears on both 5 and 6 March, but just once in the outer results.
    ASSERT_EQ(query.do_query(), WZErrC_ok);
    EXPECT_EQ(results(query), "night midnight");
    EXPECT_EQ(results(*query.get_subquery_no(0)), "night");
    EXPECT_EQ(results(*query.get_subquery_no(1)), "night midnight") << "a date-only entry shows on its day";
    EXPECT_EQ(results(*query.get_subquery_no(2)), "");
}

TEST_F(CalendarQueryTest, AroundDaylightSavingChangesEachInstantIsInExactlyOneDay)
{
    // Central European rule; the default zone is the local one.
    const ScopedTz berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    // The fixture's TearDown restores the locale, and ScopedTz restores the process zone when this
    // scope ends.
    wzlocale()->set_local_timezone(7200);
    const struct
    {
        const char* name;
        // Both fields count from 0: month 2 with day 24 is Monday 25 March, and month 9 with day
        // 20 is Monday 21 October.
        int month, monday;
    } weeks[] = {{"week of 31 March 2024", 2, 24}, {"week of 27 October 2024", 9, 20}};
    for (const auto& w : weeks) {
        SCOPED_TRACE(w.name);
        const WZDate from(2024, w.month, w.monday, 0, 0, 0, 0, WZDate::C_DefaultTime);
        // In March this is day 31 counted from 0, one past the month's last, and it carries over
        // to 1 April.
        const WZDate to(2024, w.month, w.monday + 7, 0, 0, 0, 0, WZDate::C_DefaultTime);
        WZCalendar calendar;
        // Places an instant on each quarter of an hour, with the range end itself left out because
        // it belongs to the following day. The clock change makes one day of the week 23 or 25
        // hours long, where adding a fixed 24 hours would misplace the day boundaries.
        for (WZDate at = from; at < to; at += WZDuration(900))
            calendar.add_entry(entry(at.to_string("%Y-%m-%d %H:%M"), at, at));
        WZCalendarQuery query(calendar);
        query.set_range(WZDateSlot(from, to, false), true);
        ASSERT_EQ(query.do_query(), WZErrC_ok);
        ASSERT_EQ(query.get_nsubqueries(), 7);
        std::vector<int> seen(static_cast<size_t>(calendar.get_nentries()), 0);
        for (int d = 0; d < 7; ++d) {
            const WZCalendarQuery& day = *query.get_subquery_no(d);
            // Neighbouring days must adjoin with a step of one second. A larger step would lose
            // instants, a smaller one would show some twice.
            if (d > 0)
                EXPECT_EQ(day.get_range().get_start(),
                          query.get_subquery_no(d - 1)->get_range().get_end() + WZDuration(1))
                    << "day " << d;
            // Matches entries by address, not by summary: on 27 October the wall clock runs
            // through the hour from 02:00 twice, so a time text need not be unique.
            for (int i = 0; i < day.get_nresults(); ++i)
                for (int e = 0; e < calendar.get_nentries(); ++e)
                    if (calendar.get_entry_no(e) == day.get_result_no(i))
                        ++seen[static_cast<size_t>(e)];
        }
        // A 0 here is an instant that fell between two days, a 2 one that landed in both.
        for (int e = 0; e < calendar.get_nentries(); ++e)
            EXPECT_EQ(seen[static_cast<size_t>(e)], 1) << calendar.get_entry_no(e)->get_summary();
    }
}

TEST_F(CalendarQueryTest, AQueryRunsAgainOnlyWhenItsCalendarChanged)
{
    WZCalendar calendar;
    calendar.add_entry(entry("b", march(1, 10), march(1, 11)));
    calendar.add_entry(entry("a", march(1, 9), march(1, 10)));
    WZCalendarQuery query(calendar);
    query.set_range(WZDateSlot(march(1, 0), march(2, 0), false), false);
    ASSERT_EQ(query.do_query(), WZErrC_ok);
    EXPECT_EQ(results(query), "a b") << "the query sorts the calendar";

    calendar.add_entry(entry("c", march(1, 8), march(1, 9)));
    // The add left the update count where it was, so the query sees no change and keeps its two
    // results. The explicit sort below moves the count, and the next run picks up "c".
    query.do_query();
    EXPECT_EQ(results(query), "a b") << "adding alone moves nothing";
    calendar.sort();
    query.do_query();
    EXPECT_EQ(results(query), "c a b");

    // Same range again: results and sub-queries stay; another range clears.
    query.set_range(WZDateSlot(march(1, 0), march(2, 0), false), true);
    // The range equals the old one, so the call keeps the results although the flag for splitting
    // into days differs.
    EXPECT_EQ(query.get_nresults(), 3);
    query.set_range(WZDateSlot(march(1, 0), march(3, 0), false), true);
    EXPECT_EQ(query.get_nresults(), 0);
    EXPECT_EQ(query.get_nsubqueries(), 2);
}

TEST_F(CalendarQueryTest, AQueryRunsAgainWhenTheCalendarsEntriesAreReplaced)
{
    // Each way of replacing the array leaves (or sets) an update count that
    // is not above the query's: the indices it kept would point at other
    // entries or past the end.
    WZCalendar bigger;
    for (int h = 0; h < 6; ++h)
        bigger.add_entry(entry("big" + std::to_string(h), march(1, h), march(1, h + 1)));
    bigger.sort();
    WZCalendar smaller;
    // This calendar is not sorted before it is used, so its count is still 0, below that of the
    // sorted one it replaces.
    smaller.add_entry(entry("small", march(1, 9), march(1, 10)));
    std::string smallerText;
    ASSERT_EQ(smaller.object_to_string(smallerText, 0), WZErrC_ok);

    const struct
    {
        const char* name;
        void (*replace)(WZCalendar& calendar, const WZCalendar& smaller, const std::string& text);
        const char* expect;
    } cases[] = {
        {"assigned", [](WZCalendar& c, const WZCalendar& s, const std::string&) { c = s; }, "small"},
        {"reset", [](WZCalendar& c, const WZCalendar&, const std::string&) { c.set_defaults(false); }, ""},
        {"read",
         [](WZCalendar& c, const WZCalendar&, const std::string& t) {
             // The read must not even give a warning.
             EXPECT_FALSE(iswzwarn(c.object_from_string(t, 0)));
         },
         "small"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZCalendar calendar(bigger);
        calendar.sort();
        calendar.sort();
        WZCalendarQuery query(calendar);
        query.set_range(WZDateSlot(march(1, 0), march(2, 0), false), true);
        ASSERT_EQ(query.do_query(), WZErrC_ok);
        ASSERT_EQ(query.get_nresults(), 6);
        // The query now holds six results for a calendar with one entry or none. Noticing this
        // takes more than checking for a higher count, as the new count may be lower or the same.
        c.replace(calendar, smaller, smallerText);
        ASSERT_EQ(query.do_query(), WZErrC_ok);
        // Sorting looks at the entries behind the results, so any stale index left after the run
        // would be used here.
        query.sort_group();
        EXPECT_EQ(results(query), c.expect);
        EXPECT_EQ(results(*query.get_subquery_no(0)), c.expect);
    }
}

TEST_F(CalendarQueryTest, SortsOrderByGroupingOrByPriority)
{
    WZCalendar calendar;
    calendar.add_entry(entry("2@08", march(1, 8), march(1, 8, 30), 2));
    calendar.add_entry(entry("1@10", march(1, 10), march(1, 10, 30), 1));
    calendar.add_entry(entry("1@09", march(1, 9), march(1, 9, 30), 1));
    calendar.add_entry(entry("1a", march(2, 8), march(2, 9), 0, 1, "a"));
    calendar.add_entry(entry("3b", march(2, 9), march(2, 10), 0, 3, "b"));
    calendar.add_entry(entry("3a", march(2, 10), march(2, 11), 0, 3, "a"));
    WZCalendarQuery query(calendar);
    query.set_range(WZDateSlot(march(1, 0), march(3, 0), false), true);
    ASSERT_EQ(query.do_query(), WZErrC_ok);
    WZCalendarQuery& first = *query.get_subquery_no(0);
    first.sort_group();
    // Grouping ascends and equal groupings follow the start: 2@08 comes last although it is the
    // earliest entry of the day.
    EXPECT_EQ(results(first), "1@09 1@10 2@08");
    WZCalendarQuery& second = *query.get_subquery_no(1);
    second.sort_priority();
    // Priority descends, so 3 comes before 1. Between equal priorities 3b, starting at 09:00,
    // stays ahead of 3a at 10:00, although group "a" was given to the latter.
    EXPECT_EQ(results(second), "3b 3a 1a");

    // Starts made invalid after the run compare equal: the sort ends and
    // keeps their order.
    WZCalendarQuery day(first);
    // The query sorted the calendar, so indices 1 and 2 are 1@09 and 1@10, the pair that shares
    // grouping 1 and is told apart by start alone. 2@08 at index 0 keeps its valid start.
    for (int i : {1, 2})
        calendar.get_entry_no(i)->set_time(WZDateSlot());
    day.sort_group();
    EXPECT_EQ(results(day), "1@09 1@10 2@08");
}

TEST_F(CalendarQueryTest, ACopyHasTheResultsAndItsOwnSubQueries)
{
    WZCalendar calendar;
    calendar.add_entry(entry("a", march(1, 9), march(1, 10)));
    WZCalendarQuery query(calendar);
    query.set_range(WZDateSlot(march(1, 0), march(3, 0), false), true);
    ASSERT_EQ(query.do_query(), WZErrC_ok);
    const WZCalendarQuery copy(query);
    EXPECT_EQ(copy, query);
    ASSERT_EQ(copy.get_nsubqueries(), 2);
    // Different addresses show that the sub-queries were duplicated and not shared.
    EXPECT_NE(copy.get_subquery_no(0), query.get_subquery_no(0));
    EXPECT_EQ(results(*copy.get_subquery_no(0)), "a");
    // Emptying the original must leave the copy's day queries usable; with shared ones the last
    // check would read removed objects.
    query.remove_all();
    EXPECT_NE(copy, query);
    EXPECT_EQ(results(*copy.get_subquery_no(0)), "a");
}
