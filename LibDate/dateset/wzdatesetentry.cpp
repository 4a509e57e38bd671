/*
 * Builds, compares, orders and streams a slot paired with an id, so that entries can be sorted and
 * stored. Equality and ordering both work on slot and id, and the reader takes its input in the
 * order the writer emits it.
 */
#include "LibDate/dateset/wzdatesetentry.h"

#include "LibCore/diagnostics/wzdump.h"

#include <istream>
#include <ostream>
#include <string>

WZDateSetEntry::WZDateSetEntry()
{
    set_defaults(false);
}

WZDateSetEntry::WZDateSetEntry(const WZDateSlot& slot, int id)
    : m_date(slot.get_start(), slot.get_end(), false)
    , m_id(id)
{
}

WZDateSetEntry::WZDateSetEntry(const WZDateSetEntry& other) = default;

WZDateSetEntry::~WZDateSetEntry() = default;

WZDateSetEntry& WZDateSetEntry::operator=(const WZDateSetEntry& other) = default;

bool WZDateSetEntry::operator==(const WZDateSetEntry& other) const
{
    return m_date == other.m_date && m_id == other.m_id;
}

void WZDateSetEntry::set_defaults(bool)
{
    m_date.set_defaults();
    m_id = -1;
}

void WZDateSetEntry::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDateSetEntry", out, indent);
    dump.add_entry("m_date", m_date.get_start().to_string(""));
    dump.add_entry("m_date", m_date.get_end().to_string(""));
    dump.add_entry("m_id", std::to_string(m_id));
}

// A strict order: two equal entries give false both ways round. With equal starts and ends of 10
// and 12, the one ending at 12 comes after.
bool compare_wzdatesetentry(const WZDateSetEntry& a, const WZDateSetEntry& b)
{
    if (a.m_date.get_start() > b.m_date.get_start())
        return true;
    if (!(a.m_date.get_start() == b.m_date.get_start()))
        return false;
    if (a.m_date.get_end() > b.m_date.get_end())
        return true;
    if (!(a.m_date.get_end() == b.m_date.get_end()))
        return false;
    return a.m_id > b.m_id;
}

std::ostream& operator<<(std::ostream& out, const WZDateSetEntry& entry)
{
    return out << entry.m_date << '=' << entry.m_id;
}

std::istream& operator>>(std::istream& in, WZDateSetEntry& entry)
{
    in >> entry.m_date;
    if (!in)
        return in;
    // get() skips no whitespace, so a blank before the separator fails the read.
    if (in.get() != '=') {
        in.setstate(std::ios::failbit);
        return in;
    }
    // A local, because a failed extraction can write 0 to its target; the entry then keeps its old
    // id.
    int id = 0;
    if (in >> id)
        entry.m_id = id;
    return in;
}
