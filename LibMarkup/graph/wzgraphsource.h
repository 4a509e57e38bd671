#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/values/wzrect.h"
#include "LibMarkup/graph/wzgraphpoint.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// One line of a graph: its points in the order added and the range they
// span, and how its values are written on the value axis.
class WZGraphSource
{
public:
    // 0 number, 1 currency; any other value writes empty texts.
    // Fixed to int: a stored number outside the list is a valid value the
    // functions check.
    enum E_ValueType : int { VT_Number = 0, VT_Currency = 1 };

    WZGraphSource();
    WZGraphSource(const WZGraphSource& other);
    virtual ~WZGraphSource();
    WZGraphSource& operator=(const WZGraphSource& other);
    bool operator==(const WZGraphSource& other) const;
    void set_defaults(bool bases);

    const WZRect& get_extents() const { return m_extents; }
    // Widens the range to take in the point.
    void extend(double x, double y);
    void add_point(double x, double y, const std::string& label, const std::string& toolTip, const std::string& xLabel);
    int get_npoints() const { return m_point.size(); }
    // Null outside the range.
    const WZGraphPoint* get_point(int index) const;
    E_ValueType get_valuetype() const { return m_valueType; }
    void set_valuetype(E_ValueType type) { m_valueType = type; }

    // Number: "0" below 1e-8 in size, else the locale's "%g"; currency: the
    // locale's currency text; any other type: empty.
    static std::string value_to_string(double value, E_ValueType type);
    // The ticks of the value axis strictly inside the range, on whole
    // multiples of a step of 1 or 2 times a power of ten chosen so that at
    // most maxTicks fit; every labelEvery-th multiple carries its text. Each
    // tick is its own multiple (no running sum, which stands still where
    // the step is below the spacing of doubles), and there are never more
    // than maxTicks + 1. Nothing for maxTicks below 1; labelEvery below 1
    // labels none.
    std::vector<std::pair<double, std::string>> get_y_axis(int maxTicks, int labelEvery) const;

    virtual void dump(std::ostream& os, int indent) const;

private:
    WZRect m_extents;
    WZPtrArray<WZGraphPoint> m_point;
    E_ValueType m_valueType;
};

std::ostream& operator<<(std::ostream& os, const WZGraphSource& source);
