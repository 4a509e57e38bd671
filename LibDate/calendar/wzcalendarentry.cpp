/*
 * Holds the data of one calendar entry and carries it through defaults, copying, comparison,
 * storing and dumping. All three constructors go through set_defaults, which also registers the
 * class, before the real values are put in. Stored objects come in by way of create_wzobject, tied
 * to the class name by a static registration, and serialise moves each member under its own short
 * key. The two ordering functions look at start times alone.
 */
#include "LibDate/calendar/wzcalendarentry.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibObject/object/wzobjectcreate.h"

#include <ostream>

namespace {
const std::string C_CalendarEntryClassName = "WZCalendarEntry";
// Has to stand after the class name: statics of one source file are constructed from top to
// bottom, and this one reads that string.
WZObjectPreReg s_calendarEntryRegister(C_CalendarEntryClassName, WZCalendarEntry::create_wzobject);
} // namespace

const WZDateSlot WZCalendarEntry::C_DefaultTime;

WZCalendarEntry::WZCalendarEntry()
{
    set_defaults(false);
}

WZCalendarEntry::WZCalendarEntry(const WZId& id, int dataType, int grouping, const std::string& image,
                                 const std::string& summary, const std::string& details, const WZDateSlot& time,
                                 const std::string& group, int viewType, int priority, bool highlighted)
{
    set_defaults(false);
    m_id = id;
    m_dataType = dataType;
    m_grouping = grouping;
    m_image = image;
    m_summary = summary;
    m_details = details;
    // The test is on the address, not the value, so another slot with equal contents is copied
    // like any other. For the marker itself m_time stays as its own constructor left it.
    if (&time != &C_DefaultTime)
        m_time = time;
    m_group = group;
    m_viewType = viewType;
    m_priority = priority;
    m_highlighted = highlighted;
}

WZCalendarEntry::WZCalendarEntry(const WZCalendarEntry& other)
    : WZObject(other)
{
    set_defaults(false);
    *this = other;
}

WZCalendarEntry::~WZCalendarEntry() = default;

// A new member has to be added here and in operator==, set_defaults, serialise and dump, since
// each of them names the members one by one.
WZCalendarEntry& WZCalendarEntry::operator=(const WZCalendarEntry& other)
{
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_dataType = other.m_dataType;
    m_grouping = other.m_grouping;
    m_image = other.m_image;
    m_summary = other.m_summary;
    m_details = other.m_details;
    m_time = other.m_time;
    m_group = other.m_group;
    m_viewType = other.m_viewType;
    m_priority = other.m_priority;
    m_highlighted = other.m_highlighted;
    WZObject::operator=(other);
    return *this;
}

// The highlight mark counts, so marking one of two equal entries makes them differ.
bool WZCalendarEntry::operator==(const WZCalendarEntry& other) const
{
    return WZObject::operator==(other) && m_id == other.m_id && m_dataType == other.m_dataType
           && m_grouping == other.m_grouping && m_image == other.m_image && m_summary == other.m_summary
           && m_details == other.m_details && m_time == other.m_time && m_group == other.m_group
           && m_viewType == other.m_viewType && m_priority == other.m_priority && m_highlighted == other.m_highlighted;
}

void WZCalendarEntry::set_defaults(bool base)
{
    if (base)
        WZObject::set_defaults(true);
    m_id = WZId();
    m_dataType = -1;
    m_grouping = -1;
    m_image.clear();
    m_summary.clear();
    m_details.clear();
    // m_time is left as it is: a new entry's slot is already invalid, and
    // a reset keeps the time it stands for.
    m_group.clear();
    m_viewType = 0;
    m_priority = 0;
    m_highlighted = false;
    // While a constructor of this class runs, this virtual call lands in this class's version even
    // for a derived object, so a derived class has to register itself in its own constructor.
    register_wzobject();
}

// Changes only the two ends of the slot and tells nobody: a query that has already run keeps the
// results it collected under the old time.
void WZCalendarEntry::set_time(const WZDateSlot& time)
{
    m_time.m_start = time.m_start;
    m_time.m_end = time.m_end;
}

// An invalid start of a gives true before b is even looked at, so two invalid starts give true.
// Equal starts also give true both ways round, which means this is not the strict ordering that
// std::sort requires. With a at 10:00 and b at 09:00 the result is true, the other way round
// false.
bool WZCalendarEntry::less_than(const WZCalendarEntry& a, const WZCalendarEntry& b)
{
    const WZDate& as = a.m_time.get_start();
    const WZDate& bs = b.m_time.get_start();
    if (!as.is_ok())
        return true;
    if (!bs.is_ok())
        return false;
    return as >= bs;
}

// Equal starts give true both ways round, as in less_than, but two invalid starts give false here.
bool WZCalendarEntry::greater_than(const WZCalendarEntry& a, const WZCalendarEntry& b)
{
    const WZDate& as = a.m_time.get_start();
    const WZDate& bs = b.m_time.get_start();
    if (!as.is_ok())
        return false;
    if (!bs.is_ok())
        return true;
    return as <= bs;
}

// One list of calls serves both reading and writing, so the two cannot drift apart. The key
// strings are the stored format: under a renamed key, values in existing blocks would no longer be
// found. An early return while reading leaves the members before it already changed.
int WZCalendarEntry::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "i", WZSrlValue<WZId>(m_id)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "a", WZSrlValue<int>(m_dataType)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "gr", WZSrlValue<int>(m_grouping)));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "m", m_image, false));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "s", m_summary, false));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "d", m_details, false));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "t", WZSrlValue<WZDateSlot>(m_time)));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "g", m_group, false));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "v", WZSrlValue<int>(m_viewType)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "p", WZSrlValue<int>(m_priority)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "h", WZSrlValue<bool>(m_highlighted)));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "WZObject", flags));
    return WZErrC_ok;
}

int WZCalendarEntry::create_wzobject(WZObject*& out, const WZObject* source)
{
    if (source == nullptr) {
        // View type 3 differs from the 0 that set_defaults gives. It is what an entry ends up with
        // when its block has no "v" key, because reading leaves a member without a key alone.
        out = new WZCalendarEntry(WZId(), -1, -1, C_WZEmptyString, C_WZEmptyString, C_WZEmptyString, C_DefaultTime,
                                  C_WZEmptyString, 3, 0, false);
        return WZErrC_ok;
    }
    return wzobject_create<WZCalendarEntry>(out, source, C_CalendarEntryClassName.c_str());
}

void WZCalendarEntry::register_wzobject()
{
    register_objectname(C_CalendarEntryClassName, create_wzobject);
}

void WZCalendarEntry::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZCalendarEntry", out, indent);
    dump.write_heading("m_id");
    m_id.dump(dump.get_stream(), indent + 1);
    dump.add_entry("m_dataType", std::to_string(m_dataType));
    dump.add_entry("m_grouping", std::to_string(m_grouping));
    dump.add_entry("m_image", m_image);
    dump.add_entry("m_summary", m_summary);
    dump.add_entry("m_details", m_details);
    dump.write_heading("m_time");
    m_time.dump(dump.get_stream(), indent + 1);
    dump.add_entry("m_group", m_group);
    dump.add_entry("m_viewType", std::to_string(m_viewType));
    dump.add_entry("m_priority", std::to_string(m_priority));
    dump.add_entry("m_highlighted", m_highlighted ? "1" : "0");
    dump.write_heading("Base Class");
    WZObject::dump(dump.get_stream(), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const WZCalendarEntry& entry)
{
    entry.dump(out, 0);
    return out;
}
