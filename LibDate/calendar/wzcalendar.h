#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDate/calendar/wzcalendarentry.h"
#include "LibDate/calendar/wzcalendarreporter.h"
#include "LibObject/object/wzobject.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class WZIdList;

// What the calendar windows show: owned entries, kept in start order once
// sorted, and owned reporters that add sections to a day page. Stored class
// "WZCalendar": the block holds the entries as "@Entry" member objects; the
// update count, the sorted mark and the reporters are not stored.
//
// Queries (WZCalendarQuery) hold indices into the entry array. They run
// again when the update count rose past the one they ran at, or when the
// change number moved: the update count is copied, reset and left alone by
// reading, so it cannot tell that the array was replaced; the change number
// can (it is private to the running program, never stored, copied or
// compared).
class WZCalendar : public WZObject
{
public:
    WZCalendar();
    WZCalendar(const WZCalendar& other);
    ~WZCalendar() override;

    // Copies the entries and the update count; not the reporters.
    WZCalendar& operator=(const WZCalendar& other);
    // Entries (index by index) and update counts.
    bool operator==(const WZCalendar& other) const;
    bool operator!=(const WZCalendar& other) const { return !(*this == other); }
    void set_defaults(bool base);

    // Takes ownership. An entry whose start is not a valid date is deleted
    // at once. Neither count moves: call sort() after adding.
    void add_entry(WZCalendarEntry* entry);
    // Stable order by start, invalid starts last; moves the update count
    // when it had anything to do (the sorted mark was clear).
    int sort();
    // Highlights exactly the entries whose id the list marks.
    void mark_entries(const WZIdList& ids);
    int64_t get_updatecount() const { return m_updateCount; }
    // Moves whenever the entry array is replaced, reordered or emptied.
    uint64_t get_changeno() const { return m_changeNo; }
    int get_nentries() const { return m_entry.size(); }
    WZCalendarEntry* get_entry_no(int index) const;
    void remove_all();

    // A null reporter raises the owning array's assertion error.
    void add_reporter(WZCalendarReporter* reporter);
    int get_nreporters() const { return m_reporter.size(); }
    WZCalendarReporter* get_reporter_by_index(int index) const;
    void remove_reporters();

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    static int create_wzobject(WZObject*& out, const WZObject* source);

private:
    void move_changeno();

    WZPtrArray<WZCalendarEntry> m_entry;
    bool m_sorted;
    int64_t m_updateCount;
    uint64_t m_changeNo;
    WZPtrArray<WZCalendarReporter> m_reporter;
};

std::ostream& operator<<(std::ostream& out, const WZCalendar& calendar);
