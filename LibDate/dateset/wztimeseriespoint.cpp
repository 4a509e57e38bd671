/*
 * Implements a single dated value with its object id, along with the ordering that a series sorts
 * by. A default-made point has a blank date, value 0 and the id (-1, -1, -1), and the shared empty
 * point is exactly such a point.
 */
#include "LibDate/dateset/wztimeseriespoint.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibDate/date/wzdateutils.h"

#include <ostream>
#include <sstream>

// Its constructor runs during start-up, so constants set up in other source files cannot count on
// it being ready.
const WZTimeSeriesPoint WZTimeSeriesPoint::C_Empty;

WZTimeSeriesPoint::WZTimeSeriesPoint()
{
    set_defaults(false);
}

WZTimeSeriesPoint::WZTimeSeriesPoint(const WZDate& date, double value, const WZId& id)
    : m_date(date)
    , m_value(value)
    , m_id(id)
{
}

WZTimeSeriesPoint::WZTimeSeriesPoint(const WZTimeSeriesPoint& other) = default;

WZTimeSeriesPoint::~WZTimeSeriesPoint() = default;

WZTimeSeriesPoint& WZTimeSeriesPoint::operator=(const WZTimeSeriesPoint& other) = default;

bool WZTimeSeriesPoint::operator==(const WZTimeSeriesPoint& other) const
{
    // The values are compared exactly, without a tolerance, so results that differ only by
    // rounding are unequal.
    return m_date == other.m_date && m_value == other.m_value && m_id == other.m_id;
}

void WZTimeSeriesPoint::set_defaults(bool)
{
    m_date = WZDateUtils::blank_date();
    m_value = 0;
    m_id = WZId(-1, -1, -1);
}

bool WZTimeSeriesPoint::compare_date(const WZTimeSeriesPoint& a, const WZTimeSeriesPoint& b)
{
    // Must stay a strict less-than: std::sort requires that equal dates give false both ways
    // round.
    return a.m_date < b.m_date;
}

void WZTimeSeriesPoint::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZTimeSeriesPoint", out, indent);
    dump.add_entry("m_date", wzdate_stored_text(m_date));
    std::ostringstream value;
    value << m_value;
    dump.add_entry("m_value", value.str());
    std::ostringstream id;
    id << m_id;
    dump.add_entry("m_id", id.str());
}

std::ostream& operator<<(std::ostream& out, const WZTimeSeriesPoint& point)
{
    point.dump(out, 0);
    return out;
}
