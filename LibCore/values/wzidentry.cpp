/*
 * Couples an identifier with a text, the element that WZIdString keeps in its vector. Equality
 * needs both members to match while ordering looks at the text alone, so two entries can differ
 * with neither sorting before the other. The constructors reset both members through set_defaults
 * before filling them.
 */
#include "LibCore/values/wzidentry.h"

#include <sstream>

#include "LibCore/diagnostics/wzdump.h"

WZIdEntry::WZIdEntry()
{
    set_defaults(true);
}

WZIdEntry::WZIdEntry(const WZId& id, const std::string& name)
{
    set_defaults(true);
    m_id = id;
    m_name = name;
}

WZIdEntry::WZIdEntry(const WZIdEntry& other)
{
    set_defaults(true);
    *this = other;
}

WZIdEntry::~WZIdEntry() = default;

WZIdEntry& WZIdEntry::operator=(const WZIdEntry& other)
{
    if (this != &other) {
        m_id = other.m_id;
        m_name = other.m_name;
    }
    return *this;
}

bool WZIdEntry::operator==(const WZIdEntry& other) const
{
    return !(m_id != other.m_id) && m_name == other.m_name;
}

bool WZIdEntry::operator<(const WZIdEntry& other) const
{
    return m_name < other.m_name;
}

void WZIdEntry::set_defaults(bool)
{
    m_id.set_defaults(true);
    m_name.clear();
}

std::ostream& WZIdEntry::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZIdEntry", os, indent);
    std::ostringstream id;
    id << m_id;
    dumper.add_entry("m_id", id.str(), -1);
    dumper.add_entry("m_name", m_name, -1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZIdEntry& entry)
{
    return entry.dump(os, 0);
}
