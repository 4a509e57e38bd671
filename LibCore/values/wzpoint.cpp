/*
 * Holds a coordinate pair with a flag that tells a set point from the default one. The setters
 * raise the flag and set_defaults alone clears it, while assignment copies it from the other
 * point. WZRect::extend reads the coordinates without asking for the flag.
 */
#include "LibCore/values/wzpoint.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"

#include <sstream>

WZPoint::WZPoint()
{
    set_defaults();
}

WZPoint::WZPoint(double x, double y)
{
    set_defaults();
    set_xy(x, y);
}

WZPoint::WZPoint(const WZPoint& other)
{
    set_defaults();
    *this = other;
}

WZPoint::~WZPoint() = default;

WZPoint& WZPoint::operator=(const WZPoint& other)
{
    m_x = other.m_x;
    m_y = other.m_y;
    m_valid = other.m_valid;
    return *this;
}

bool WZPoint::operator==(const WZPoint& other) const
{
    return m_x == other.m_x && m_y == other.m_y;
}

void WZPoint::set_defaults(bool)
{
    m_x = 0;
    m_y = 0;
    m_valid = false;
}

void WZPoint::set_xy(double x, double y)
{
    m_x = x;
    m_y = y;
    m_valid = true;
}

void WZPoint::set_x(double x)
{
    m_x = x;
    // One coordinate is enough to make the point valid: set_x(5) on a default point gives a valid
    // (5, 0).
    m_valid = true;
}

void WZPoint::set_y(double y)
{
    m_y = y;
    m_valid = true;
}

std::ostream& WZPoint::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZPoint", os, indent);
    std::ostringstream x, y;
    x << m_x;
    y << m_y;
    dumper.add_entry("m_x", x.str());
    dumper.add_entry("m_y", y.str());
    dumper.add_entry("m_valid", wz_bool_to_string(m_valid));
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZPoint& point)
{
    return point.dump(os, 0);
}
