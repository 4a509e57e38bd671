/*
 * Holds one dated value with its texts and a flag for values merged into another point. The fields
 * are public, and the owner of the points changes them directly while merging. Ordering looks at
 * the date alone, while equality looks at every field.
 */
#include "LibMarkup/graph/wztimegraphpoint.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"

#include <ostream>

WZTimeGraphPoint::WZTimeGraphPoint()
{
    set_defaults(false);
}

WZTimeGraphPoint::WZTimeGraphPoint(const WZDate& date, double value, const std::string& label,
                                   const std::string& toolTip, const std::string& xLabel)
{
    // Gives m_ignore its start value, which no argument supplies.
    set_defaults(false);
    m_date = date;
    m_value = value;
    m_label = label;
    m_toolTip = toolTip.empty() ? label : toolTip;
    m_xLabel = xLabel;
}

WZTimeGraphPoint::WZTimeGraphPoint(const WZTimeGraphPoint& other) = default;

WZTimeGraphPoint::~WZTimeGraphPoint() = default;

WZTimeGraphPoint& WZTimeGraphPoint::operator=(const WZTimeGraphPoint& other) = default;

bool WZTimeGraphPoint::operator==(const WZTimeGraphPoint& other) const
{
    // The flag counts too, so a point that was merged away differs from an otherwise equal one
    // still in use.
    return m_date == other.m_date && m_value == other.m_value && m_label == other.m_label
           && m_toolTip == other.m_toolTip && m_xLabel == other.m_xLabel && m_ignore == other.m_ignore;
}

void WZTimeGraphPoint::set_defaults(bool /*bases: the point has no base*/)
{
    m_date.set_blank();
    m_value = 0;
    m_label.clear();
    m_toolTip.clear();
    m_xLabel.clear();
    m_ignore = false;
}

bool WZTimeGraphPoint::compare_time(const WZTimeGraphPoint& a, const WZTimeGraphPoint& b)
{
    // Used directly as a sort order this puts the latest date first; a caller wanting the earliest
    // first swaps the arguments. Equal dates give false both ways, so their order is left to the
    // sort.
    return a.m_date > b.m_date;
}

void WZTimeGraphPoint::dump(std::ostream& os, int indent) const
{
    WZDump d("WZTimeGraphPoint", os, indent);
    d.add_entry("m_date", m_date.to_string(""));
    d.add_entry("m_value", wz_double_to_string(m_value, "%g"));
    d.add_entry("m_label", m_label);
    d.add_entry("m_toolTip", m_toolTip);
    d.add_entry("m_xLabel", m_xLabel);
    d.add_entry("m_ignore", m_ignore ? "1" : "0");
}

std::ostream& operator<<(std::ostream& os, const WZTimeGraphPoint& point)
{
    point.dump(os, 0);
    return os;
}
