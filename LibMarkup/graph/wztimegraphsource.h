#pragma once

#include "LibMarkup/graph/wzgraphsource.h"
#include "LibMarkup/graph/wztimegraphpoint.h"

#include <iosfwd>
#include <string>
#include <vector>

// A graph line of dated values: complete() turns them into points whose x
// is the number of seconds after the earliest date, merging values of one
// date and keeping a running total when asked.
class WZTimeGraphSource : public WZGraphSource
{
public:
    WZTimeGraphSource();
    WZTimeGraphSource(const WZTimeGraphSource& other);
    ~WZTimeGraphSource() override;
    WZTimeGraphSource& operator=(const WZTimeGraphSource& other);
    bool operator==(const WZTimeGraphSource& other) const;
    void set_defaults(bool bases);

    // Appends a dated value and widens the date range and, at x 0, the
    // value range.
    void add(const WZDate& date, double value, const std::string& label, const std::string& toolTip,
             const std::string& xLabel);
    void extend_date(const WZDate& date);
    // Seconds (with microseconds) from the earliest date.
    double date_to_x(const WZDate& date) const;
    const WZDate& get_mindate() const { return m_minDate; }
    const WZDate& get_maxdate() const { return m_maxDate; }
    // Sorts the dated values (earliest first, of one date the later added
    // first) and adds one graph point per value: with merge one per date,
    // holding the sum and every label in the order added; with runningTotal
    // the sum so far. A flat or single-date range is widened so that it can
    // be drawn. Called once, after the last add; always WZErrC_ok.
    int complete(bool merge, bool runningTotal);

    void dump(std::ostream& os, int indent) const override;

private:
    WZDate m_minDate;
    WZDate m_maxDate;
    WZPtrArray<WZTimeGraphPoint> m_data;
};

std::ostream& operator<<(std::ostream& os, const WZTimeGraphSource& source);
