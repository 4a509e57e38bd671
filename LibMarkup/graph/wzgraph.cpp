/*
 * Maps data values to screen positions through three rectangles: data extents, viewport and
 * screen. Setting or extending the extents also resets the viewport, so toX and toY follow the
 * data. Both need a viewport of non-zero size and a screen given its dimensions first.
 */
#include "LibMarkup/graph/wzgraph.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibDate/date/wzdateslot.h"
#include "LibMarkup/graph/wzgraphsource.h"

#include <ostream>

WZGraph::WZGraph()
{
    set_defaults(false);
}

WZGraph::WZGraph(const WZGraph& other) = default;

WZGraph::~WZGraph() = default;

WZGraph& WZGraph::operator=(const WZGraph& other) = default;

bool WZGraph::operator==(const WZGraph& other) const
{
    return m_extents == other.m_extents && m_screen == other.m_screen && m_viewport == other.m_viewport;
}

void WZGraph::set_defaults(bool /*bases: the graph has no base*/)
{
    m_extents.set_defaults();
    m_screen.set_defaults();
    m_viewport.set_defaults();
}

void WZGraph::set_extents(const WZRect& extents)
{
    m_extents = extents;
    m_viewport = m_extents;
}

int WZGraph::extend(const WZGraphSource& source)
{
    WZRect r = source.get_extents();
    // A single x value would leave toX dividing by a zero width, so x = 3 becomes 2.5 to 3.5. The
    // lower side goes first: raising xmax first would shift the point the other step starts from.
    if (r.get_width() == 0) {
        r.extend(r.get_xmax() - 0.5, r.get_ymax());
        r.extend(r.get_xmax() + 0.5, r.get_ymax());
    }
    if (r.get_height() == 0) {
        r.extend(r.get_xmax(), r.get_ymax() - 0.5);
        r.extend(r.get_xmax(), r.get_ymax() + 0.5);
    }
    m_extents.extend(r);
    m_viewport = m_extents;
    return WZErrC_ok;
}

void WZGraph::set_dimensions(double width, double height)
{
    m_screen.set_extents(0, width, 0, height);
}

double WZGraph::toX(double x) const
{
    return m_screen.get_xmin() + m_screen.get_width() * (x - m_viewport.get_xmin()) / m_viewport.get_width();
}

double WZGraph::toY(double y) const
{
    // Flipped, so larger values sit higher: with height 200 and a viewport from 0 to 10, y = 2.5
    // gives 200 - 50 = 150.
    return m_screen.get_ymax()
           - (m_screen.get_ymin() + m_screen.get_height() * (y - m_viewport.get_ymin()) / m_viewport.get_height());
}

double WZGraph::getDateX(const WZDate& date, const WZDateSlot& slot) const
{
    // The viewport plays no part here, so changing the extents does not move dates.
    return m_screen.get_xmin() + m_screen.get_width() * WZDateSlot::withinRange(date, slot);
}

void WZGraph::clear_graph()
{
    // The screen is kept, so the dimensions need not be set again.
    m_extents.set_defaults();
    m_viewport.set_defaults();
}

std::ostream& WZGraph::dump(std::ostream& os, int indent) const
{
    WZDump d("WZGraph", os, indent);
    d.write_heading("m_extents");
    m_extents.dump(d.get_stream(), d.get_indent() + 1);
    d.write_heading("m_screen");
    m_screen.dump(d.get_stream(), d.get_indent() + 1);
    d.write_heading("m_viewport");
    m_viewport.dump(d.get_stream(), d.get_indent() + 1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZGraph& graph)
{
    graph.dump(os, 0);
    return os;
}
