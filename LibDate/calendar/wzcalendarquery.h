#pragma once

#include <iosfwd>
#include <memory>

class WZCalendar;
class WZCalendarEntry;
class WZDateSlot;

// The entries of one calendar whose time overlaps a range, as indices into
// the calendar's entry array, optionally with one sub-query per calendar
// day of the range. A query runs again only when its calendar changed since
// its last run, so redrawing over an unchanged calendar costs nothing.
//
// Overlap: an entry with a duration overlaps a range when it starts before
// the range's end and ends after its start; an entry that is a single
// instant overlaps a range that holds it, both ends included (a date-only
// entry at 00:00:00 shows on its day). Day ranges run from 00:00:00 to one
// second before the next day's 00:00:00, so that around a daylight-saving
// change neighbouring days neither overlap nor leave a gap.
class WZCalendarQuery
{
public:
    explicit WZCalendarQuery(WZCalendar& calendar);
    WZCalendarQuery(const WZCalendarQuery& other);
    virtual ~WZCalendarQuery();

    // Copies range, run state and results, and copies of the sub-queries;
    // the calendar stays.
    WZCalendarQuery& operator=(const WZCalendarQuery& other);
    // Ranges, update counts and results; not sub-queries nor calendars.
    bool operator==(const WZCalendarQuery& other) const;
    bool operator!=(const WZCalendarQuery& other) const { return !(*this == other); }
    void set_defaults(bool base);

    const WZDateSlot& get_range() const;
    // A new range empties the results and the sub-queries; with perDay and
    // both ends valid, one sub-query per day from the start's day on whose
    // 00:00:00 lies before the end. The same range again changes nothing.
    void set_range(const WZDateSlot& range, bool perDay);
    // Runs when the calendar changed (sorting it first); an error value.
    int do_query();
    // Adds the index when the entry overlaps the range, and passes it on.
    int push_entry(WZCalendarEntry& entry, int index);
    // Results emptied and marked stale here and in every sub-query.
    void remove_all();

    int get_nresults() const;
    WZCalendarEntry* get_result_no(int index) const;
    // Ascending by grouping, then by start (invalid starts compare equal,
    // after valid ones); stable.
    void sort_group();
    // Descending by priority, then by group name; stable.
    void sort_priority();

    int get_nsubqueries() const;
    WZCalendarQuery* get_subquery_no(int index) const;

    // Whether an entry's time overlaps the range, as the query decides it.
    static bool overlaps(const WZDateSlot& time, const WZDateSlot& range);

    virtual void dump(std::ostream& out, int indent) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& out, const WZCalendarQuery& query);
