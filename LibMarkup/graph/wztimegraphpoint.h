#pragma once

#include "LibDate/date/wzdate.h"

#include <iosfwd>
#include <string>

// A dated value of a time graph, before it becomes a graph point; ignored
// once merged into another point of the same date.
class WZTimeGraphPoint
{
public:
    WZTimeGraphPoint();
    WZTimeGraphPoint(const WZDate& date, double value, const std::string& label, const std::string& toolTip,
                     const std::string& xLabel);
    WZTimeGraphPoint(const WZTimeGraphPoint& other);
    virtual ~WZTimeGraphPoint();
    WZTimeGraphPoint& operator=(const WZTimeGraphPoint& other);
    bool operator==(const WZTimeGraphPoint& other) const;
    void set_defaults(bool bases);

    // True when a's date is later than b's.
    static bool compare_time(const WZTimeGraphPoint& a, const WZTimeGraphPoint& b);

    WZDate m_date;
    double m_value;
    std::string m_label;
    std::string m_toolTip;
    std::string m_xLabel;
    bool m_ignore;

    virtual void dump(std::ostream& os, int indent) const;
};

std::ostream& operator<<(std::ostream& os, const WZTimeGraphPoint& point);
