/*
 * Collects dated values and turns them into the x/y points of the base class. Adding a value
 * tracks the earliest and latest date; complete then sorts, merges if asked and hands the
 * remaining values to add_point. Since x is counted from the earliest date, every date must be in
 * before complete runs, or the origin would move under points already made. A second run would
 * append the points again.
 */
#include "LibMarkup/graph/wztimegraphsource.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibDate/date/wzduration.h"

#include <algorithm>
#include <vector>
#include <ostream>

WZTimeGraphSource::WZTimeGraphSource()
{
    set_defaults(false);
}

WZTimeGraphSource::WZTimeGraphSource(const WZTimeGraphSource& other)
    : WZGraphSource(other)
{
    set_defaults(false);
    *this = other;
}

WZTimeGraphSource::~WZTimeGraphSource() = default;

WZTimeGraphSource& WZTimeGraphSource::operator=(const WZTimeGraphSource& other)
{
    if (this == &other)
        return *this;
    WZGraphSource::operator=(other);
    m_minDate = other.m_minDate;
    m_maxDate = other.m_maxDate;
    m_data = other.m_data;
    return *this;
}

bool WZTimeGraphSource::operator==(const WZTimeGraphSource& other) const
{
    return WZGraphSource::operator==(other) && m_minDate == other.m_minDate && m_maxDate == other.m_maxDate
           && m_data == other.m_data;
}

void WZTimeGraphSource::set_defaults(bool bases)
{
    if (bases)
        WZGraphSource::set_defaults(true);
    m_minDate.set_blank();
    m_maxDate.set_blank();
    m_data.clear();
}

void WZTimeGraphSource::add(const WZDate& date, double value, const std::string& label, const std::string& toolTip,
                            const std::string& xLabel)
{
    m_data.push_back(new WZTimeGraphPoint(date, value, label, toolTip, xLabel));
    extend_date(date);
    // The final x is unknown until the earliest date is, so only the value range matters here; x 0
    // is where that date will lie.
    extend(0, value);
}

void WZTimeGraphSource::extend_date(const WZDate& date)
{
    // A bound not yet set is replaced without comparing. The two tests are independent, so the
    // first date sets both bounds.
    if (!m_minDate.is_ok() || m_minDate > date)
        m_minDate = date;
    if (!m_maxDate.is_ok() || m_maxDate < date)
        m_maxDate = date;
}

double WZTimeGraphSource::date_to_x(const WZDate& date) const
{
    const WZDuration length = date - m_minDate;
    // Converting before multiplying keeps long spans from overflowing an integer. One day, 2
    // seconds and 500000 microseconds give 86402.5.
    return static_cast<double>(length.get_days()) * 86400.0 + static_cast<double>(length.get_seconds())
           + static_cast<double>(length.get_micro()) / 1e6;
}

int WZTimeGraphSource::complete(bool merge, bool runningTotal)
{
    // Passing the present y bounds widens only x, from 0 to the latest date.
    extend(0, get_extents().get_ymin());
    extend(date_to_x(m_maxDate), get_extents().get_ymax());

    // Earliest first; of one date the later added first: a stable sort of
    // the list taken from the back.
    std::vector<WZTimeGraphPoint*> sorted(m_data.begin(), m_data.end());
    std::reverse(sorted.begin(), sorted.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const WZTimeGraphPoint* a, const WZTimeGraphPoint* b) {
        return WZTimeGraphPoint::compare_time(*b, *a);
    });
    // The list in sorted holds the same pointers, so the points must outlive their removal: they
    // are extracted, not cleared, and then put back in the new order.
    while (!m_data.empty())
        m_data.extract(m_data.size() - 1);
    for (WZTimeGraphPoint* point : sorted)
        m_data.push_back(point);

    if (merge) {
        // Sums roll forward into the last entry of a date, which is the first added. Values 1, 2,
        // 3 labelled a, b, c are sorted c, b, a: b becomes 5 with "b, c", then a becomes 6 with
        // "a, b, c", one label per line. The x label stays that of a.
        for (int i = 1; i < m_data.size(); ++i) {
            WZTimeGraphPoint& previous = *m_data[i - 1];
            WZTimeGraphPoint& current = *m_data[i];
            if (!(current.m_date == previous.m_date))
                continue;
            current.m_value += previous.m_value;
            current.m_label += "\n" + previous.m_label;
            current.m_toolTip += "\n" + previous.m_toolTip;
            previous.m_ignore = true;
        }
    }
    double total = 0;
    for (const WZTimeGraphPoint* point : m_data) {
        // Its value is already in the surviving point; counting it again would inflate the total.
        if (point->m_ignore)
            continue;
        total += point->m_value;
        add_point(date_to_x(point->m_date), runningTotal ? total : point->m_value, point->m_label, point->m_toolTip,
                  point->m_xLabel);
    }

    // A constant 5 gets the range 0 to 5, a constant -5 gets -5.5 to 0, and a constant 0 gets 0 to
    // 1.
    if (get_extents().get_height() == 0) {
        const double xmin = get_extents().get_xmin();
        extend(xmin, 0);
        const double ymin = get_extents().get_ymin();
        extend(xmin, ymin == 0 ? 1 : 1.1 * ymin);
    }
    // With a single date x is 0 throughout, so the range becomes -1 to 1, one second either side.
    if (get_extents().get_width() == 0) {
        const double xmin = get_extents().get_xmin();
        extend(xmin - 1, get_extents().get_ymin());
        extend(xmin + 1, get_extents().get_ymax());
    }
    return WZErrC_ok;
}

void WZTimeGraphSource::dump(std::ostream& os, int indent) const
{
    WZDump d("WZTimeGraphSource", os, indent);
    d.add_entry("m_minDate", m_minDate.to_string(""));
    d.add_entry("m_maxDate", m_maxDate.to_string(""));
    for (int i = 0; i < m_data.size(); ++i) {
        d.write_heading("m_data", i);
        if (m_data[i])
            m_data[i]->dump(d.get_stream(), d.get_indent() + 1);
    }
    d.write_heading("Base Class");
    // The qualified name keeps the virtual call from coming back to this function.
    WZGraphSource::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZTimeGraphSource& source)
{
    source.dump(os, 0);
    return os;
}
