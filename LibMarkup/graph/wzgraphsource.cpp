/*
 * Collects the points of one graph line and works out the ticks of its value axis. Adding a point
 * also widens the extents; get_y_axis reads those extents, picks a step and writes the tick texts
 * through value_to_string with the stored value type. An axis asked for before the last point is
 * in covers only the range so far.
 */
#include "LibMarkup/graph/wzgraphsource.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibDate/date/wzlocale.h"

#include <cmath>
#include <ostream>

WZGraphSource::WZGraphSource()
{
    set_defaults(false);
}

WZGraphSource::WZGraphSource(const WZGraphSource& other)
{
    set_defaults(false);
    *this = other;
}

WZGraphSource::~WZGraphSource() = default;

WZGraphSource& WZGraphSource::operator=(const WZGraphSource& other)
{
    if (this == &other)
        return *this;
    m_extents = other.m_extents;
    m_point = other.m_point;
    m_valueType = other.m_valueType;
    return *this;
}

bool WZGraphSource::operator==(const WZGraphSource& other) const
{
    return m_extents == other.m_extents && m_point == other.m_point && m_valueType == other.m_valueType;
}

void WZGraphSource::set_defaults(bool /*bases: the source has no base*/)
{
    m_extents.set_defaults();
    m_point.clear();
    m_valueType = VT_Number;
}

void WZGraphSource::extend(double x, double y)
{
    m_extents.extend(x, y);
}

void WZGraphSource::add_point(double x, double y, const std::string& label, const std::string& toolTip,
                              const std::string& xLabel)
{
    m_point.push_back(new WZGraphPoint(x, y, label, toolTip, xLabel));
    // Keeps the range in step with the stored points. Calling extend alone reserves room without
    // storing a point.
    extend(x, y);
}

const WZGraphPoint* WZGraphSource::get_point(int index) const
{
    return index < 0 || index >= get_npoints() ? nullptr : m_point[index];
}

std::string WZGraphSource::value_to_string(double value, E_ValueType type)
{
    // The cut keeps a rounding residue such as 3e-17, or a negative zero, from reaching "%g".
    if (type == VT_Number)
        return std::fabs(value) < 1e-8 ? std::string("0") : wzlocale()->to_string(value, "%g");
    if (type == VT_Currency)
        return wzlocale()->to_currency(value, "", "");
    return std::string();
}

std::vector<std::pair<double, std::string>> WZGraphSource::get_y_axis(int maxTicks, int labelEvery) const
{
    std::vector<std::pair<double, std::string>> ticks;
    const double ymin = m_extents.get_ymin();
    const double ymax = m_extents.get_ymax();
    const double height = m_extents.get_height();
    // The height is tested as well because the difference of two finite doubles can overflow.
    if (maxTicks < 1 || !std::isfinite(ymin) || !std::isfinite(ymax) || !std::isfinite(height))
        return ticks;
    // Steps 0.0001, 0.0002, 0.001, 0.002 ...: by 2, then by 5, in turn.
    double step = 0.0001;
    bool byTwo = true;
    // For a range of 1 to 9 and maxTicks 5, step 1 would give 8 intervals, so the loop goes on to
    // step 2, which gives 4.
    while (height / step > maxTicks) {
        step *= byTwo ? 2 : 5;
        byTwo = !byTwo;
    }
    // Adding 1 before rounding down skips a lower end that is itself a multiple: with step 2, ymin
    // 4 starts at 6, and ymin 1 starts at 2.
    const double first = std::floor(ymin / step + 1);
    for (int k = 0; k <= maxTicks; ++k) {
        const double multiple = first + k;
        const double t = multiple * step;
        if (!(ymax > t))
            break;
        std::string text;
        // Testing labelEvery first avoids a division by zero. Counting by the multiple, not by k,
        // keeps the texts on the same values when the range moves: with step 2 and labelEvery 2
        // they stand at 4 and 8.
        if (labelEvery >= 1 && std::fmod(std::trunc(multiple), static_cast<double>(labelEvery)) == 0)
            text = value_to_string(t, m_valueType);
        ticks.emplace_back(t, text);
    }
    return ticks;
}

void WZGraphSource::dump(std::ostream& os, int indent) const
{
    WZDump d("WZGraphSource", os, indent);
    d.write_heading("m_extents");
    m_extents.dump(d.get_stream(), d.get_indent() + 1);
    for (int i = 0; i < m_point.size(); ++i) {
        d.write_heading("m_point", i);
        if (m_point[i])
            m_point[i]->dump(d.get_stream(), d.get_indent() + 1);
    }
    d.add_entry("m_valueType", std::to_string(static_cast<int>(m_valueType)));
}

std::ostream& operator<<(std::ostream& os, const WZGraphSource& source)
{
    source.dump(os, 0);
    return os;
}
