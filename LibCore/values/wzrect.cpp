/*
 * Gathers the bounds of points and rectangles, then maps coordinates between two such rectangles.
 * The valid flag steers the gathering: until it is set, the default extents of 0 to 1 are
 * placeholders that the first data replaces. Width and height are plain differences, which the
 * mapping uses as its scale.
 */
#include "LibCore/values/wzrect.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/values/wzpoint.h"

#include <sstream>

WZRect::WZRect()
{
    set_defaults();
}

WZRect::WZRect(const WZRect& other)
{
    set_defaults();
    *this = other;
}

WZRect::~WZRect() = default;

WZRect& WZRect::operator=(const WZRect& other)
{
    m_xMin = other.m_xMin;
    m_xMax = other.m_xMax;
    m_yMin = other.m_yMin;
    m_yMax = other.m_yMax;
    m_valid = other.m_valid;
    return *this;
}

bool WZRect::operator==(const WZRect& other) const
{
    return m_xMin == other.m_xMin && m_xMax == other.m_xMax && m_yMin == other.m_yMin && m_yMax == other.m_yMax
           && m_valid == other.m_valid;
}

void WZRect::set_defaults(bool)
{
    m_xMin = 0;
    m_xMax = 1;
    m_yMin = 0;
    m_yMax = 1;
    m_valid = false;
}

void WZRect::set_extents(double xmin, double xmax, double ymin, double ymax)
{
    m_xMin = xmin;
    m_xMax = xmax;
    m_yMin = ymin;
    m_yMax = ymax;
    m_valid = true;
}

double WZRect::get_width() const
{
    // Negative when the maximum lies below the minimum, which then mirrors mapX.
    return m_xMax - m_xMin;
}

double WZRect::get_height() const
{
    return m_yMax - m_yMin;
}

void WZRect::extend(double x, double y)
{
    if (!m_valid) {
        // Starting from the point keeps the placeholder extents out of the bounds: a first point
        // (5, 7) gives 5 to 5 and 7 to 7, not 0 to 5.
        set_extents(x, x, y, y);
        return;
    }
    if (x < m_xMin)
        m_xMin = x;
    if (x > m_xMax)
        m_xMax = x;
    if (y < m_yMin)
        m_yMin = y;
    if (y > m_yMax)
        m_yMax = y;
}

void WZRect::extend(const WZPoint& point)
{
    extend(point.get_x(), point.get_y());
}

void WZRect::extend(const WZRect& other)
{
    // The copy brings the other's flag along, so two invalid rectangles leave an invalid one.
    if (!m_valid) {
        *this = other;
        return;
    }
    if (!other.m_valid)
        return;
    if (other.m_xMin < m_xMin)
        m_xMin = other.m_xMin;
    if (other.m_xMax > m_xMax)
        m_xMax = other.m_xMax;
    if (other.m_yMin < m_yMin)
        m_yMin = other.m_yMin;
    if (other.m_yMax > m_yMax)
        m_yMax = other.m_yMax;
}

double WZRect::mapX(const WZRect& source, double x) const
{
    // The offset within the source becomes a fraction of its width, which is then scaled to this
    // width. From 0 to 10 onto 100 to 300, x = 2.5 gives 200 * 0.25 + 100 = 150. Nothing is
    // clamped: x = 12 gives 340.
    return get_width() * ((x - source.m_xMin) / source.get_width()) + m_xMin;
}

double WZRect::mapY(const WZRect& source, double y) const
{
    return get_height() * ((y - source.m_yMin) / source.get_height()) + m_yMin;
}

std::ostream& WZRect::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZRect", os, indent);
    const struct
    {
        const char* name;
        double value;
    } extents[] = {{"m_xMin", m_xMin}, {"m_xMax", m_xMax}, {"m_yMin", m_yMin}, {"m_yMax", m_yMax}};
    for (const auto& extent : extents) {
        std::ostringstream text;
        text << extent.value;
        dumper.add_entry(extent.name, text.str());
    }
    dumper.add_entry("m_valid", wz_bool_to_string(m_valid));
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZRect& rect)
{
    return rect.dump(os, 0);
}
