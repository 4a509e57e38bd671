/*
 * Implements the value behind the table's cells and headers: a text with an id, a colour and a
 * unit, which are copied, moved and compared together. The factories new_cell and plain both go
 * through the value constructor. CSV output covers the text alone, while dump shows all four
 * fields.
 */
#include "LibMarkup/table/wztableentry.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/textstr/wzformat.h"

#include <ostream>
#include <utility>

WZTableEntry::WZTableEntry(const std::string& text, const WZId& id, const WZColour& colour, int unit)
{
    set_defaults(false);
    m_text = text;
    m_id = id;
    m_colour = colour;
    m_unit = unit;
}

WZTableEntry::WZTableEntry(const WZTableEntry& other) = default;

// Only the text has storage worth taking over; the id, colour and unit are copied, so the source
// keeps them. The noexcept matters because a growing std::vector copies its elements when their
// move might throw.
WZTableEntry::WZTableEntry(WZTableEntry&& other) noexcept
    : m_text(std::move(other.m_text))
    , m_id(other.m_id)
    , m_colour(other.m_colour)
    , m_unit(other.m_unit)
{
}

WZTableEntry::~WZTableEntry() = default;

WZTableEntry& WZTableEntry::operator=(const WZTableEntry& other) = default;

WZTableEntry& WZTableEntry::operator=(WZTableEntry&& other) noexcept
{
    m_text = std::move(other.m_text);
    m_id = other.m_id;
    m_colour = other.m_colour;
    m_unit = other.m_unit;
    return *this;
}

bool WZTableEntry::operator==(const WZTableEntry& other) const
{
    return m_text == other.m_text && m_id == other.m_id && m_colour == other.m_colour && m_unit == other.m_unit;
}

void WZTableEntry::set_defaults(bool /*bases: the entry has no base*/)
{
    m_text.clear();
    m_id = WZId(-1, -1, -1);
    // This black differs from the white of plain, so an entry after set_defaults is not equal to
    // one from new_cell.
    m_colour = WZColour(0, 0, 0, 100);
    m_unit = -1;
}

WZTableEntry WZTableEntry::new_cell()
{
    return plain(std::string());
}

WZTableEntry WZTableEntry::plain(const std::string& text)
{
    return WZTableEntry(text, WZId(-1, -1, -1), WZColour(100, 100, 100, 100), -1);
}

int WZTableEntry::export_csv(std::ostream& os) const
{
    os << wz_csv_out(m_text);
    return WZErrC_ok;
}

void WZTableEntry::dump(std::ostream& os, int indent) const
{
    WZDump d("WZTableEntry", os, indent);
    d.add_entry("m_text", m_text);
    d.add_entry("m_id", m_id.to_string());
    d.add_entry("m_colour", m_colour.to_string());
    d.add_entry("m_unit", std::to_string(m_unit));
}

std::ostream& operator<<(std::ostream& os, const WZTableEntry& entry)
{
    entry.dump(os, 0);
    return os;
}
