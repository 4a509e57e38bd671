#pragma once

#include <iosfwd>

// An x/y point of a plot; valid once a coordinate has been set.
class WZPoint
{
public:
    WZPoint();
    // The valid point (x, y).
    WZPoint(double x, double y);
    WZPoint(const WZPoint& other);
    virtual ~WZPoint();

    WZPoint& operator=(const WZPoint& other);
    // Compares the coordinates only (exactly); the valid flag takes no part.
    bool operator==(const WZPoint& other) const;
    void set_defaults(bool base = true);

    void set_xy(double x, double y);
    void set_x(double x);
    void set_y(double y);
    double get_x() const { return m_x; }
    double get_y() const { return m_y; }
    bool is_valid() const { return m_valid; }

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    double m_x;
    double m_y;
    bool m_valid;
};

std::ostream& operator<<(std::ostream& os, const WZPoint& point);
