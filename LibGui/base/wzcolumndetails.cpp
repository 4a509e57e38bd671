/*
 * Holds the sizing rule of one column as plain fields with defaults, comparison and a diagnostic
 * dump. It enforces nothing itself: the limits and flags take effect only when a column spec
 * computes widths from them.
 */
#include "LibGui/base/wzcolumndetails.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"

#include <ostream>

WZColumnDetails::WZColumnDetails()
{
    set_defaults(false);
}

WZColumnDetails::WZColumnDetails(const WZColumnDetails& other)
{
    set_defaults(false);
    *this = other;
}

WZColumnDetails::~WZColumnDetails() = default;

WZColumnDetails& WZColumnDetails::operator=(const WZColumnDetails& other) = default;

bool WZColumnDetails::operator==(const WZColumnDetails& other) const
{
    // A field added to the class has to be added here, in set_defaults() and in dump() as well;
    // only the assignment picks it up by itself.
    return m_min == other.m_min && m_max == other.m_max && m_resize == other.m_resize && m_fill == other.m_fill
           && m_hidden == other.m_hidden;
}

void WZColumnDetails::set_defaults(bool)
{
    // By default a column is visible, keeps its current width and claims no spare width.
    m_min = 0;
    m_max = 10000;
    m_resize = false;
    m_fill = false;
    m_hidden = false;
}

void WZColumnDetails::dump(std::ostream& os, int indent) const
{
    WZDump d("WZColumnDetails", os, indent);
    d.add_entry("m_min", std::to_string(m_min));
    d.add_entry("m_max", std::to_string(m_max));
    d.add_entry("m_resize", wz_bool_to_string(m_resize));
    d.add_entry("m_fill", wz_bool_to_string(m_fill));
    d.add_entry("m_hidden", wz_bool_to_string(m_hidden));
}

std::ostream& operator<<(std::ostream& os, const WZColumnDetails& details)
{
    details.dump(os, 0);
    return os;
}
