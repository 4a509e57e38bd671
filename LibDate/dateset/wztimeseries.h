/*
 * Declares a series of dated values that callers can walk, index and sort by date. The iterators
 * give direct access to the stored vector, and adding or clearing points can invalidate them.
 * Through the non-const iterators a caller can also change a date in place; the series does not
 * notice, so complete() has to be called again before date order is relied on.
 */
#pragma once

#include "LibDate/dateset/wztimeseriespoint.h"

#include <iosfwd>
#include <vector>

// Dated values, in insertion order until sorted by date. Not stored.
class WZTimeSeries
{
public:
    using Points = std::vector<WZTimeSeriesPoint>;

    WZTimeSeries();
    WZTimeSeries(const WZTimeSeries& other);
    virtual ~WZTimeSeries();

    WZTimeSeries& operator=(const WZTimeSeries& other);
    bool operator==(const WZTimeSeries& other) const;
    void set_defaults(bool base);
    void clear();
    int size() const { return static_cast<int>(m_point.size()); }
    // The point, or WZTimeSeriesPoint::C_Empty out of range.
    const WZTimeSeriesPoint& operator[](int index) const;

    Points::iterator begin() { return m_point.begin(); }
    Points::iterator end() { return m_point.end(); }
    Points::const_iterator begin() const { return m_point.begin(); }
    Points::const_iterator end() const { return m_point.end(); }
    Points::const_iterator cbegin() const { return m_point.cbegin(); }
    Points::const_iterator cend() const { return m_point.cend(); }
    Points::reverse_iterator rbegin() { return m_point.rbegin(); }
    Points::reverse_iterator rend() { return m_point.rend(); }
    // A const series is walked backwards with crbegin() and crend(), as rbegin() and rend() need a
    // non-const one.
    Points::const_reverse_iterator crbegin() const { return m_point.crbegin(); }
    Points::const_reverse_iterator crend() const { return m_point.crend(); }

    int add_point(const WZDate& date, double value, const WZId& id, bool sort);
    // Sorts by date, earliest first.
    int complete();

    virtual void dump(std::ostream& out, int indent) const;

private:
    Points m_point;
};

std::ostream& operator<<(std::ostream& out, const WZTimeSeries& series);
