/*
 * Keeps a list of calendar entries that is put in order on demand, together with the reporters
 * attached to it. Adding an entry only appends it and marks the list unsorted; sort() does the
 * ordering later, and returns at once when nothing was added since. Two numbers follow the state:
 * an update count, which is copied, compared and dumped, and a change number, which tells holders
 * of indices that their positions may be out of date. Callers that need the order must call sort()
 * after adding and before reading by index.
 */
#include "LibDate/calendar/wzcalendar.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzidlist.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrlobjectarray.h"

#include <atomic>
#include <ostream>

namespace {
const std::string C_CalendarClassName = "WZCalendar";
// Uses the name above while statics are set up, so the name has to stay defined before it.
WZObjectPreReg s_calendarRegister(C_CalendarClassName, WZCalendar::create_wzobject);

// One counter for every calendar, so that a change number a query
// remembers matches only the state of the array it ran on.
std::atomic<uint64_t> s_lastChangeNo{0};

// Gives 1 or 0 and never a negative number, so it is no three-way comparison.
int entry_after(const WZCalendarEntry& tail, const WZCalendarEntry& entry)
{
    return WZCalendarEntry::less_than(tail, entry) ? 1 : 0;
}
} // namespace

WZCalendar::WZCalendar()
    : m_changeNo(0)
{
    set_defaults(false);
}

WZCalendar::WZCalendar(const WZCalendar& other)
    : WZObject(other)
    , m_changeNo(0)
{
    set_defaults(false);
    *this = other;
}

WZCalendar::~WZCalendar() = default;

WZCalendar& WZCalendar::operator=(const WZCalendar& other)
{
    if (this == &other)
        return *this;
    WZObject::operator=(other);
    m_entry.clear();
    for (const WZCalendarEntry* entry : other.m_entry)
        m_entry.push_back(new WZCalendarEntry(*entry));
    m_updateCount = other.m_updateCount;
    // The copy takes a number of its own, not the other's: indices found in the other calendar
    // must not pass as current here.
    move_changeno();
    return *this;
}

bool WZCalendar::operator==(const WZCalendar& other) const
{
    // The update count takes part, so equal entries sorted a different number of times compare
    // unequal.
    if (!WZObject::operator==(other) || m_entry.size() != other.m_entry.size() || m_updateCount != other.m_updateCount)
        return false;
    for (int i = 0; i < m_entry.size(); ++i) {
        if (!(*m_entry[i] == *other.m_entry[i]))
            return false;
    }
    return true;
}

void WZCalendar::set_defaults(bool base)
{
    if (base)
        WZObject::set_defaults(true);
    m_entry.clear();
    m_reporter.clear();
    m_sorted = false;
    m_updateCount = 0;
    move_changeno();
    register_wzobject();
}

void WZCalendar::move_changeno()
{
    m_changeNo = ++s_lastChangeNo;
}

// Takes the entry over: one without a usable start time is deleted here, so the caller must not
// touch the pointer afterwards. Appending moves no existing index, which is why the change number
// waits for sort().
void WZCalendar::add_entry(WZCalendarEntry* entry)
{
    if (!entry->get_time().get_start().is_ok()) {
        delete entry;
        return;
    }
    m_entry.push_back(entry);
    m_sorted = false;
}

int WZCalendar::sort()
{
    if (m_sorted)
        return WZErrC_ok;
    // An early return leaves the list marked unsorted and both numbers as they were, so the next
    // call tries again.
    WZ_RETURN_ON_WARN(m_entry.sort(entry_after));
    m_sorted = true;
    ++m_updateCount;
    move_changeno();
    return WZErrC_ok;
}

void WZCalendar::mark_entries(const WZIdList& ids)
{
    // Sets the flag both ways, so marks from an earlier id list are dropped.
    for (WZCalendarEntry* entry : m_entry)
        entry->set_highlighted(ids.is_marked(entry->get_id()));
}

WZCalendarEntry* WZCalendar::get_entry_no(int index) const
{
    if (index < 0 || index >= m_entry.size())
        return nullptr;
    return m_entry[index];
}

void WZCalendar::remove_all()
{
    m_entry.clear();
    // An empty list is in order, so a following sort() does not count a second update.
    m_sorted = true;
    ++m_updateCount;
    move_changeno();
}

void WZCalendar::add_reporter(WZCalendarReporter* reporter)
{
    m_reporter.push_back(reporter);
}

WZCalendarReporter* WZCalendar::get_reporter_by_index(int index) const
{
    if (index < 0 || index >= m_reporter.size())
        return nullptr;
    return m_reporter[index];
}

void WZCalendar::remove_reporters()
{
    m_reporter.clear();
}

int WZCalendar::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    // Reading replaces the array (even when it stops part way), so queries
    // holding indices into it must run again.
    if (in != nullptr)
        move_changeno();
    // Reading and writing share these calls, so their order is part of the stored form.
    WZ_RETURN_ON_WARN(serialise_object(in, out, prefix, "Entry", WZSrlObjectArray<WZCalendarEntry>(m_entry, flags)));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "WZObject", flags));
    return WZErrC_ok;
}

int WZCalendar::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZCalendar>(out, source, C_CalendarClassName.c_str());
}

void WZCalendar::register_wzobject()
{
    register_objectname(C_CalendarClassName, create_wzobject);
}

void WZCalendar::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZCalendar", out, indent);
    for (int i = 0; i < m_entry.size(); ++i) {
        dump.write_heading("m_entry", i);
        m_entry[i]->dump(dump.get_stream(), indent + 1);
    }
    dump.add_entry("m_updateCount", std::to_string(m_updateCount));
    dump.write_heading("Base Class");
    WZObject::dump(dump.get_stream(), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const WZCalendar& calendar)
{
    calendar.dump(out, 0);
    return out;
}
