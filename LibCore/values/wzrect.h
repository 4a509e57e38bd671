#pragma once

#include <iosfwd>

class WZPoint;

// An axis-aligned rectangle of double extents that grows to take in points
// and other rectangles and maps coordinates linearly from another rectangle
// onto itself. Valid once its extents come from data. The extents are
// stored as given: no ordering is enforced.
class WZRect
{
public:
    WZRect();
    WZRect(const WZRect& other);
    virtual ~WZRect();

    WZRect& operator=(const WZRect& other);
    bool operator==(const WZRect& other) const;
    // Extents 0 to 1 on both axes, not valid.
    void set_defaults(bool base = true);

    // Stores the extents and marks the rectangle valid.
    void set_extents(double xmin, double xmax, double ymin, double ymax);
    double get_xmin() const { return m_xMin; }
    double get_xmax() const { return m_xMax; }
    double get_ymin() const { return m_yMin; }
    double get_ymax() const { return m_yMax; }
    // These four leave the valid flag alone.
    void set_xmin(double value) { m_xMin = value; }
    void set_xmax(double value) { m_xMax = value; }
    void set_ymin(double value) { m_yMin = value; }
    void set_ymax(double value) { m_yMax = value; }
    bool is_valid() const { return m_valid; }

    double get_width() const;
    double get_height() const;

    // Takes in a point: a valid rectangle only grows; an invalid one becomes
    // the point itself. Either way it is valid afterwards.
    void extend(double x, double y);
    // The point's coordinates, whatever its valid flag.
    void extend(const WZPoint& point);
    // Takes in another rectangle; an invalid other one changes a valid
    // rectangle not at all, and an invalid rectangle becomes a copy of it.
    void extend(const WZRect& other);

    // Maps a coordinate given in `source` onto this rectangle (no flip of
    // the y axis). A source of zero width or height gives a non-finite result.
    double mapX(const WZRect& source, double x) const;
    double mapY(const WZRect& source, double y) const;

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    double m_xMin;
    double m_xMax;
    double m_yMin;
    double m_yMax;
    bool m_valid;
};

std::ostream& operator<<(std::ostream& os, const WZRect& rect);
