/*
 * Keeps a choice list in a vector and answers lookups by row, identifier or text with a linear
 * scan. Equality and sorting rest on the operators of WZIdEntry, so rows with the same text but
 * different identifiers may change places in a sort. A lookup that fails returns an empty value or
 * -1.
 */
#include "LibCore/values/wzidstring.h"

#include <algorithm>

#include "LibCore/diagnostics/wzdump.h"

WZIdString::WZIdString() = default;

WZIdString::WZIdString(const WZIdString& other)
{
    *this = other;
}

WZIdString::~WZIdString() = default;

WZIdString& WZIdString::operator=(const WZIdString& other)
{
    if (this != &other)
        m_entry = other.m_entry;
    return *this;
}

bool WZIdString::operator==(const WZIdString& other) const
{
    return m_entry == other.m_entry;
}

void WZIdString::set_defaults(bool)
{
    m_entry.clear();
}

void WZIdString::add(const WZId& id, const std::string& name)
{
    m_entry.emplace_back(id, name);
}

void WZIdString::append(const WZIdString& other)
{
    // Inserting a vector's own range into itself is undefined, as growth can move the elements
    // being read. The copy keeps the source stable: a list of 2 rows appended to itself ends with
    // 4.
    if (this == &other) {
        const std::vector<WZIdEntry> copy(other.m_entry);
        m_entry.insert(m_entry.end(), copy.begin(), copy.end());
    } else {
        m_entry.insert(m_entry.end(), other.m_entry.begin(), other.m_entry.end());
    }
}

int WZIdString::size() const
{
    return static_cast<int>(m_entry.size());
}

const WZId& WZIdString::get_row_id(int row) const
{
    if (row < 0 || row >= size())
        return WZId::C_Empty;
    return m_entry[static_cast<std::size_t>(row)].m_id;
}

std::string WZIdString::get_row_name(int row) const
{
    if (row < 0 || row >= size())
        return std::string();
    return m_entry[static_cast<std::size_t>(row)].m_name;
}

int WZIdString::get_id_row(const WZId& id) const
{
    for (std::size_t i = 0; i < m_entry.size(); ++i)
        if (m_entry[i].m_id == id)
            return static_cast<int>(i);
    return -1;
}

std::string WZIdString::get_id_name(const WZId& id) const
{
    // An unknown identifier gives row -1, which get_row_name turns into an empty text.
    return get_row_name(get_id_row(id));
}

const WZId& WZIdString::get_name_id(const std::string& name) const
{
    for (const WZIdEntry& entry : m_entry)
        if (entry.m_name == name)
            return entry.m_id;
    return WZId::C_Empty;
}

void WZIdString::sort()
{
    // Row numbers taken before the sort may name other entries after it.
    std::sort(m_entry.begin(), m_entry.end());
}

std::ostream& WZIdString::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZIdString", os, indent);
    for (std::size_t i = 0; i < m_entry.size(); ++i) {
        dumper.write_heading("m_entry", static_cast<int>(i));
        m_entry[i].dump(dumper.get_stream(), dumper.get_indent() + 1);
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZIdString& list)
{
    return list.dump(os, 0);
}
