/*
 * Builds, compares and dumps a plotted point, which adds three texts to the coordinates held by
 * its base. The texts are given at construction, where an empty tool tip is replaced by the label;
 * afterwards they change only through assignment or set_defaults.
 */
#include "LibMarkup/graph/wzgraphpoint.h"

#include "LibCore/diagnostics/wzdump.h"

#include <ostream>

WZGraphPoint::WZGraphPoint()
{
    // The base has already been built by its own constructor, so only the texts are reset.
    set_defaults(false);
}

WZGraphPoint::WZGraphPoint(double x, double y, const std::string& label, const std::string& toolTip,
                           const std::string& xLabel)
    : WZPoint(x, y)
    , m_label(label)
    , m_toolTip(toolTip.empty() ? label : toolTip)
    , m_xLabel(xLabel)
{
}

WZGraphPoint::WZGraphPoint(const WZGraphPoint& other) = default;

WZGraphPoint::~WZGraphPoint() = default;

WZGraphPoint& WZGraphPoint::operator=(const WZGraphPoint& other) = default;

bool WZGraphPoint::operator==(const WZGraphPoint& other) const
{
    // Compares the stored tool tip, so a point given none equals one given its label as tool tip.
    return WZPoint::operator==(other) && m_label == other.m_label && m_toolTip == other.m_toolTip
           && m_xLabel == other.m_xLabel;
}

void WZGraphPoint::set_defaults(bool bases)
{
    if (bases)
        WZPoint::set_defaults(true);
    m_label.clear();
    m_toolTip.clear();
    m_xLabel.clear();
}

std::ostream& WZGraphPoint::dump(std::ostream& os, int indent) const
{
    WZDump d("WZGraphPoint", os, indent);
    d.add_entry("m_label", m_label);
    d.add_entry("m_toolTip", m_toolTip);
    d.add_entry("m_xLabel", m_xLabel);
    d.write_heading("Base Class");
    return WZPoint::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZGraphPoint& point)
{
    return point.dump(os, 0);
}
