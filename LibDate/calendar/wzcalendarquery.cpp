/*
 * Finds the calendar entries that overlap a time range and keeps them as indices, optionally also
 * split by day. set_range fixes the range and builds the day queries; do_query then sorts the
 * calendar, scans it once and hands each hit down to them through push_entry. The run state
 * decides whether a later do_query has work to do, and remove_all resets it. The sort functions
 * reorder only the collected indices, so they belong after do_query.
 */
#include "LibDate/calendar/wzcalendarquery.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDate/calendar/wzcalendar.h"
#include "LibDate/calendar/wzcalendarentry.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateslot.h"
#include "LibDate/date/wzduration.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <vector>

struct WZCalendarQuery::Impl
{
    explicit Impl(WZCalendar& calendar)
        : m_calendar(&calendar)
    {
    }

    // Not owned: the calendar has to outlive the query, since results are looked up in it on each
    // access.
    WZCalendar* m_calendar;
    WZDateSlot m_range;
    // -1 marks the results as stale: a calendar count of 0 or more is above it, so the next
    // do_query runs.
    int64_t m_updateCount = -1;
    // The calendar's change number at the last completed run.
    uint64_t m_changeNo = 0;
    std::vector<int> m_result;
    WZPtrArray<WZCalendarQuery> m_subQuery;
};

WZCalendarQuery::WZCalendarQuery(WZCalendar& calendar)
    : impl(new Impl(calendar))
{
}

WZCalendarQuery::WZCalendarQuery(const WZCalendarQuery& other)
    : impl(new Impl(*other.impl->m_calendar))
{
    *this = other;
}

WZCalendarQuery::~WZCalendarQuery() = default;

WZCalendarQuery& WZCalendarQuery::operator=(const WZCalendarQuery& other)
{
    // Without this test the clear below would destroy the very sub-queries that are to be copied.
    if (this == &other)
        return *this;
    impl->m_range = other.impl->m_range;
    impl->m_updateCount = other.impl->m_updateCount;
    impl->m_changeNo = other.impl->m_changeNo;
    impl->m_result = other.impl->m_result;
    impl->m_subQuery.clear();
    for (const WZCalendarQuery* sub : other.impl->m_subQuery)
        impl->m_subQuery.push_back(new WZCalendarQuery(*sub));
    return *this;
}

bool WZCalendarQuery::operator==(const WZCalendarQuery& other) const
{
    // The change number is left out because it only tells whether a run is current, not what was
    // found.
    return impl->m_range == other.impl->m_range && impl->m_updateCount == other.impl->m_updateCount
           && impl->m_result == other.impl->m_result;
}

void WZCalendarQuery::set_defaults(bool)
{
    impl->m_updateCount = -1;
    impl->m_result.clear();
    impl->m_subQuery.clear();
}

const WZDateSlot& WZCalendarQuery::get_range() const
{
    return impl->m_range;
}

void WZCalendarQuery::set_range(const WZDateSlot& range, bool perDay)
{
    if (range == impl->m_range)
        return;
    impl->m_range = range;
    // Also resets the run state; otherwise do_query would return early over an unchanged calendar
    // and the new range would stay empty.
    remove_all();
    impl->m_subQuery.clear();
    // The day loop stops at the end, so only a range with a valid end (and
    // a start to break down) is split.
    if (!perDay || !range.get_start().is_ok() || !range.get_end().is_ok())
        return;
    // Days are counted in the application's default zone from the range
    // start's day; each ends one second before the next one starts.
    WZDateDetails day(range.get_start(), WZDate::C_OriginalTime);
    day.m_hour = 0;
    day.m_minute = 0;
    day.m_second = 0;
    // The day was broken down in the start's own zone; from here on that same calendar day is
    // taken as a day of the default zone.
    day.m_timeZone = WZDate::C_DefaultTime;
    WZDate start = WZDateDetails(day).get_date(WZDate::C_OriginalTime);
    // A range from 30 January 15:00 to 1 February 12:00 gives three days, starting on 30 January,
    // 31 January and 1 February. An end at exactly 1 February 00:00:00 gives two.
    while (start < range.get_end()) {
        // The day number counts from 0 and may run past the month: after 30 for 31 January comes
        // 31, which get_date has to carry into 1 February. It works on a temporary copy, so the
        // count in day simply goes on.
        ++day.m_dayMonth;
        const WZDate next = WZDateDetails(day).get_date(WZDate::C_OriginalTime);
        auto* sub = new WZCalendarQuery(*impl->m_calendar);
        sub->set_range(WZDateSlot(start, next - WZDuration(1), true), false);
        impl->m_subQuery.push_back(sub);
        start = next;
    }
}

bool WZCalendarQuery::overlaps(const WZDateSlot& time, const WZDateSlot& range)
{
    const WZDate& at = time.get_start();
    // Including both ends puts an instant at 00:00:00 into the day that begins there and not into
    // the one before, which ends at 23:59:59.
    if (at.is_ok() && at == time.get_end())
        return range.get_start() <= at && at <= range.get_end();
    return WZDateSlot::intersects(time, range);
}

int WZCalendarQuery::do_query()
{
    WZCalendar& calendar = *impl->m_calendar;
    if (calendar.get_updatecount() <= impl->m_updateCount && calendar.get_changeno() == impl->m_changeNo)
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(calendar.sort());
    // Marks the query stale before collecting, so a run that returns early with an error is
    // repeated by the next call.
    remove_all();
    const int count = calendar.get_nentries();
    for (int i = 0; i < count; ++i) {
        WZCalendarEntry* entry = calendar.get_entry_no(i);
        // The whole range filters first. The first day starts at 00:00:00 even when the range
        // starts at 15:00, yet an instant at 09:00 never reaches that day's sub-query from here.
        if (entry == nullptr || !overlaps(entry->get_time(), impl->m_range))
            continue;
        impl->m_result.push_back(i);
        for (WZCalendarQuery* sub : impl->m_subQuery)
            WZ_RETURN_ON_WARN(sub->push_entry(*entry, i));
    }
    // Read only now because sort may have moved the count. The sub-queries keep their -1, so
    // calling do_query on one of them makes it scan the calendar itself.
    impl->m_updateCount = calendar.get_updatecount();
    impl->m_changeNo = calendar.get_changeno();
    return WZErrC_ok;
}

int WZCalendarQuery::push_entry(WZCalendarEntry& entry, int index)
{
    if (!overlaps(entry.get_time(), impl->m_range))
        return WZErrC_ok;
    impl->m_result.push_back(index);
    for (WZCalendarQuery* sub : impl->m_subQuery)
        WZ_RETURN_ON_WARN(sub->push_entry(entry, index));
    return WZErrC_ok;
}

void WZCalendarQuery::remove_all()
{
    impl->m_result.clear();
    impl->m_updateCount = -1;
    for (WZCalendarQuery* sub : impl->m_subQuery)
        sub->remove_all();
}

int WZCalendarQuery::get_nresults() const
{
    return static_cast<int>(impl->m_result.size());
}

// The stored index is applied to the entry array as it is now, so results have meaning only until
// the calendar is reordered or refilled; call do_query first after such a change.
WZCalendarEntry* WZCalendarQuery::get_result_no(int index) const
{
    if (index < 0 || index >= get_nresults())
        return nullptr;
    return impl->m_calendar->get_entry_no(impl->m_result[static_cast<size_t>(index)]);
}

namespace {
// A stable sort of result indices by a comparison of their entries; an
// index without an entry goes last.
template <class Less>
void sort_results(const WZCalendar& calendar, std::vector<int>& result, Less less)
{
    std::stable_sort(result.begin(), result.end(), [&calendar, &less](int a, int b) {
        const WZCalendarEntry* ea = calendar.get_entry_no(a);
        const WZCalendarEntry* eb = calendar.get_entry_no(b);
        // At least one entry is missing here, so a present ea means that eb is the missing one.
        // Two missing entries compare equal, as a strict ordering needs.
        if (ea == nullptr || eb == nullptr)
            return ea != nullptr;
        return less(*ea, *eb);
    });
}
} // namespace

// Reorders this query's results only, not those of its sub-queries. The order lasts until do_query
// really runs again, which brings back start order.
void WZCalendarQuery::sort_group()
{
    sort_results(*impl->m_calendar, impl->m_result, [](const WZCalendarEntry& a, const WZCalendarEntry& b) {
        if (a.get_grouping() != b.get_grouping())
            return a.get_grouping() < b.get_grouping();
        const WZDate& sa = a.get_time().get_start();
        const WZDate& sb = b.get_time().get_start();
        // Starts made invalid after the run compare equal to each other.
        if (!sa.is_ok() || !sb.is_ok())
            return sa.is_ok() && !sb.is_ok();
        return sa < sb;
    });
}

// Group names descend too: priority and group pairs (1, "a"), (5, "a"), (5, "b") come out as (5,
// "b"), (5, "a"), (1, "a"). Full ties keep the order they had before the call.
void WZCalendarQuery::sort_priority()
{
    sort_results(*impl->m_calendar, impl->m_result, [](const WZCalendarEntry& a, const WZCalendarEntry& b) {
        if (a.get_priority() != b.get_priority())
            return a.get_priority() > b.get_priority();
        return a.get_group() > b.get_group();
    });
}

int WZCalendarQuery::get_nsubqueries() const
{
    return impl->m_subQuery.size();
}

// The sub-query stays owned by this query; a new range, set_defaults or an assignment to this
// query deletes it, so the pointer must not be kept across those.
WZCalendarQuery* WZCalendarQuery::get_subquery_no(int index) const
{
    if (index < 0 || index >= get_nsubqueries())
        return nullptr;
    return impl->m_subQuery[index];
}

void WZCalendarQuery::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZCalendarQuery", out, indent);
    std::ostringstream range;
    range << impl->m_range;
    dump.add_entry("impl->m_range", range.str());
    dump.add_entry("impl->m_updateCount", std::to_string(impl->m_updateCount));
    for (size_t i = 0; i < impl->m_result.size(); ++i)
        dump.add_entry("impl->m_result", std::to_string(impl->m_result[i]), static_cast<int>(i));
    for (int i = 0; i < impl->m_subQuery.size(); ++i) {
        dump.write_heading("impl->m_subQuery", i);
        impl->m_subQuery[i]->dump(dump.get_stream(), indent + 1);
    }
}

std::ostream& operator<<(std::ostream& out, const WZCalendarQuery& query)
{
    query.dump(out, 0);
    return out;
}
