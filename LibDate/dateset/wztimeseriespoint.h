#pragma once

#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzid.h"

#include <iosfwd>

// A dated value of an object.
class WZTimeSeriesPoint
{
public:
    static const WZTimeSeriesPoint C_Empty;

    WZTimeSeriesPoint();
    WZTimeSeriesPoint(const WZDate& date, double value, const WZId& id);
    WZTimeSeriesPoint(const WZTimeSeriesPoint& other);
    virtual ~WZTimeSeriesPoint();

    WZTimeSeriesPoint& operator=(const WZTimeSeriesPoint& other);
    bool operator==(const WZTimeSeriesPoint& other) const;
    void set_defaults(bool base);
    // a is earlier than b (dates that are not valid last).
    static bool compare_date(const WZTimeSeriesPoint& a, const WZTimeSeriesPoint& b);

    virtual void dump(std::ostream& out, int indent) const;

    WZDate m_date;
    double m_value;
    WZId m_id;
};

std::ostream& operator<<(std::ostream& out, const WZTimeSeriesPoint& point);
