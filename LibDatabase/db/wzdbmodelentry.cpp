/*
 * Keeps the id, column texts and sort keys of a list entry, and compares and prints them. An entry
 * holds a text key and a number key side by side; m_isNumeric, set by whichever sort setter ran
 * last, picks the one operator> reads.
 */
#include "LibDatabase/db/wzdbmodelentry.h"

#include "LibCore/diagnostics/wzdump.h"

#include <sstream>

WZDBModelEntry::WZDBModelEntry(int id)
{
    // Defaults come first, because set_defaults puts -1 in m_id.
    set_defaults(false);
    m_id = id;
}

WZDBModelEntry::WZDBModelEntry(const WZDBModelEntry& other)
{
    set_defaults(false);
    *this = other;
}

WZDBModelEntry::~WZDBModelEntry() = default;

WZDBModelEntry& WZDBModelEntry::operator=(const WZDBModelEntry& other)
{
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_cache = other.m_cache;
    m_sortValue = other.m_sortValue;
    m_sortNumeric = other.m_sortNumeric;
    m_isNumeric = other.m_isNumeric;
    return *this;
}

bool WZDBModelEntry::operator==(const WZDBModelEntry& other) const
{
    // A NaN key is never equal, which the == of double gives.
    return m_id == other.m_id && m_cache == other.m_cache && m_sortValue == other.m_sortValue
           && m_sortNumeric == other.m_sortNumeric && m_isNumeric == other.m_isNumeric;
}

bool WZDBModelEntry::operator>(const WZDBModelEntry& other) const
{
    // Only this entry's flag picks the key, so entries sorted together need the same kind: a
    // numeric 5 against a text entry is compared with that entry's unused number, 0 by default.
    if (m_isNumeric)
        return m_sortNumeric > other.m_sortNumeric;
    // std::string compares as unsigned bytes, a prefix before the longer text.
    return m_sortValue.compare(other.m_sortValue) > 0;
}

void WZDBModelEntry::set_defaults(bool)
{
    m_id = -1;
    m_sortValue.clear();
    m_sortNumeric = 0;
    m_isNumeric = false;
    m_cache.clear();
}

std::string WZDBModelEntry::get_value(int column) const
{
    // find, unlike operator[], inserts nothing, so asking for a missing column cannot make
    // cached() true.
    const auto it = m_cache.find(column);
    return it == m_cache.end() ? std::string() : it->second;
}

void WZDBModelEntry::set_text_sort(const std::string& text)
{
    // A number set earlier stays, and operator== still compares it.
    m_sortValue = text;
    m_isNumeric = false;
}

void WZDBModelEntry::set_numeric_sort(double value)
{
    m_sortNumeric = value;
    m_isNumeric = true;
}

void WZDBModelEntry::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBModelEntry", os, indent);
    d.add_entry("m_id", std::to_string(m_id));
    d.add_entry("m_sortValue", m_sortValue);
    // The stream's default precision keeps six significant digits: 1234567 prints as 1.23457e+06.
    std::ostringstream number;
    number << m_sortNumeric;
    d.add_entry("m_sortNumeric", number.str());
}

std::ostream& operator<<(std::ostream& os, const WZDBModelEntry& entry)
{
    entry.dump(os, 0);
    return os;
}
