#include "LibDate/dateset/wzdatesetentry.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibDate/dateset/wzdaterepeat.h"

#include <istream>
#include <ostream>

WZDateSetEntry::WZDateSetEntry() = default;

WZDateSetEntry::WZDateSetEntry(const std::string& text)
    : m_text(text)
{
}

WZDateSetEntry::WZDateSetEntry(const WZDateSetEntry& other) = default;

WZDateSetEntry::~WZDateSetEntry() = default;

WZDateSetEntry& WZDateSetEntry::operator=(const WZDateSetEntry& other) = default;

bool WZDateSetEntry::operator==(const WZDateSetEntry& other) const
{
    return m_text == other.m_text;
}

void WZDateSetEntry::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDateSetEntry", out, indent);
    dump.add_entry("m_text", m_text);
}

std::ostream& operator<<(std::ostream& out, const WZDateSetEntry& entry)
{
    return out << entry.get_text();
}

std::istream& operator>>(std::istream& in, WZDateSetEntry& entry)
{
    entry = WZDateSetEntry(wz_read_rest(in));
    return in;
}
