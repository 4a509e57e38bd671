/*
 * Keeps dated values in one vector and sorts them by date on request. Points are appended at the
 * end, and either add_point() sorts at once or the caller adds many and calls complete()
 * afterwards. Nothing records whether the series is sorted, so code that needs date order must see
 * to the sorting itself.
 */
#include "LibDate/dateset/wztimeseries.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"

#include <algorithm>
#include <ostream>
#include <sstream>

WZTimeSeries::WZTimeSeries() = default;

WZTimeSeries::WZTimeSeries(const WZTimeSeries& other) = default;

WZTimeSeries::~WZTimeSeries() = default;

WZTimeSeries& WZTimeSeries::operator=(const WZTimeSeries& other) = default;

bool WZTimeSeries::operator==(const WZTimeSeries& other) const
{
    return m_point == other.m_point;
}

void WZTimeSeries::set_defaults(bool)
{
    m_point.clear();
}

void WZTimeSeries::clear()
{
    m_point.clear();
}

const WZTimeSeriesPoint& WZTimeSeries::operator[](int index) const
{
    // The reference points into the vector: a later add_point() can invalidate it, and complete()
    // can put another point in its place.
    if (index < 0 || index >= size())
        return WZTimeSeriesPoint::C_Empty;
    return m_point[static_cast<size_t>(index)];
}

int WZTimeSeries::add_point(const WZDate& date, double value, const WZId& id, bool sort)
{
    m_point.emplace_back(date, value, id);
    if (sort)
        WZ_RETURN_ON_WARN(complete());
    return WZErrC_ok;
}

int WZTimeSeries::complete()
{
    // std::sort is not stable, so points sharing a date may change their relative order.
    std::sort(m_point.begin(), m_point.end(), WZTimeSeriesPoint::compare_date);
    return WZErrC_ok;
}

void WZTimeSeries::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZTimeSeries", out, indent);
    for (size_t i = 0; i < m_point.size(); ++i) {
        std::ostringstream point;
        m_point[i].dump(point, 0);
        dump.add_entry("m_point", point.str(), static_cast<int>(i));
    }
}

std::ostream& operator<<(std::ostream& out, const WZTimeSeries& series)
{
    series.dump(out, 0);
    return out;
}
