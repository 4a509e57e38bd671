#pragma once

#include "LibCore/values/wzrect.h"

#include <iosfwd>

class WZDate;
class WZDateSlot;
class WZGraphSource;

// The mapping of a graph: the data range of everything added, the drawing
// area (x 0..width, y 0..height) and the part of the data range mapped onto
// it, larger values drawn higher.
class WZGraph
{
public:
    WZGraph();
    WZGraph(const WZGraph& other);
    virtual ~WZGraph();
    WZGraph& operator=(const WZGraph& other);
    bool operator==(const WZGraph& other) const;
    void set_defaults(bool bases);

    const WZRect& get_extents() const { return m_extents; }
    const WZRect& get_screen() const { return m_screen; }
    const WZRect& get_viewport() const { return m_viewport; }
    // The extents, and the viewport with them.
    void set_extents(const WZRect& extents);
    // Takes in the source's range (a single x or y value spans one unit
    // around it) and resets the viewport to the extents. Always WZErrC_ok.
    int extend(const WZGraphSource& source);
    void set_dimensions(double width, double height);
    double toX(double x) const;
    double toY(double y) const;
    // The screen x of a date by its fraction within the slot.
    double getDateX(const WZDate& date, const WZDateSlot& slot) const;
    // Extents and viewport back to their defaults; the screen stays.
    virtual void clear_graph();

    // Returns the stream, as the graphics scene's dump does, so that the
    // graph view (both at once) can override the two with one function.
    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    WZRect m_extents;
    WZRect m_screen;
    WZRect m_viewport;
};

std::ostream& operator<<(std::ostream& os, const WZGraph& graph);
