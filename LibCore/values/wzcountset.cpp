/*
 * Keeps a tally per integer key in an ordered map; copying, comparing and clearing work on that
 * map alone, so the constructor's size never takes part.
 */
#include "LibCore/values/wzcountset.h"

#include "LibCore/diagnostics/wzdump.h"

#include <string>

WZCountSet::WZCountSet(int size)
    : m_size(size)
{
}

WZCountSet::WZCountSet(const WZCountSet& other)
    : m_size(0)
{
    *this = other;
}

WZCountSet::~WZCountSet() = default;

WZCountSet& WZCountSet::operator=(const WZCountSet& other)
{
    m_count = other.m_count;
    return *this;
}

bool WZCountSet::operator==(const WZCountSet& other) const
{
    return m_count == other.m_count;
}

void WZCountSet::set_defaults(bool)
{
    m_count.clear();
}

void WZCountSet::add(int key, int n)
{
    // Indexing creates a missing key at 0 first. Adding 0 therefore still leaves an entry, which
    // equality sees although count() gives 0 either way.
    m_count[key] += n;
}

int WZCountSet::count(int key) const
{
    const auto found = m_count.find(key);
    return found == m_count.end() ? 0 : found->second;
}

std::ostream& WZCountSet::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZCountSet", os, indent);
    for (const auto& entry : m_count)
        dumper.add_entry("m_count", "[" + std::to_string(entry.first) + "] = " + std::to_string(entry.second));
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZCountSet& set)
{
    return set.dump(os, 0);
}
