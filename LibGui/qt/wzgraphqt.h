#pragma once

#include "LibGui/qt/wzgraphicssceneqt.h"
#include "LibMarkup/graph/wzgraph.h"
#include "LibMarkup/graph/wzgraphsource.h"

#include <iosfwd>
#include <string>

class QGraphicsTextItem;
class QGraphicsView;
class WZIdList;
class WZTable;

// A line graph drawn into a zoomable scene: the rows of a WZTable become
// one coloured line each (one point per column, the column headers under
// the x axis), with value-axis ticks and grid lines, a frame, a marker and
// tool tip per value, the first row's range band (from its range handler),
// a zero line and a legend. Every element is a plain scene item, so the
// scene's wheel and rubber-band zoom and click tool tips work on it.
//
// Build, set_view, then display_table as often as the data changes: each
// call starts afresh. The frame, ticks and column labels use the screen
// size set_view took; lines, band and legend the view's size at the call.
// Resizing the view does not redraw.
class WZGraphQt : public Wazelo::WZGraphicsSceneQt, public WZGraph
{
    Q_OBJECT

public:
    // How the value ranges of several rows relate: one range for all, one
    // per unit code, or each row its own.
    enum E_ScaleType { ST_All = 0, ST_Unit = 1, ST_Each = 2 };

    // The source display_table makes of a row: its points, its expected
    // range (both C_NoBand without one) and the unit code of its values.
    class Graph : public WZGraphSource
    {
    public:
        static const double C_NoBand;
        Graph();
        double m_rangeMin;
        double m_rangeMax;
        int m_unit;
    };

    WZGraphQt();
    WZGraphQt(const WZGraphQt& other);
    ~WZGraphQt() override;
    // The graph part only; the scene and the view stay.
    WZGraphQt& operator=(const WZGraphQt& other);
    bool operator==(const WZGraphQt& other) const;
    void set_defaults(bool bases);
    std::ostream& dump(std::ostream& os, int indent) const override;

    // Shows the scene in the view and takes the view's size as the screen.
    // Nothing is drawn before a view is set.
    void set_view(QGraphicsView* view);
    QGraphicsView* get_view() const { return m_view; }

    // Clears the graph and draws one line per listed row (the id part of
    // each WZId is a row index; rows outside the table are passed over).
    // Empty cells plot 0, texts holding ':' a duration's hours below a day,
    // others a number in the locale's style. Always WZErrC_ok.
    int display_table(const WZTable& table, const WZIdList& rows, bool withZero, E_ScaleType scale,
                      WZGraphSource::E_ValueType valueType);
    // The frame, the value-axis ticks with grid lines (every second one
    // labelled) and the x labels of a source, through toX and toY.
    int draw_axis(const WZGraphSource& source, bool yAxis, bool xLabels, bool frame);
    // The source as a red line with markers and its point labels placed by
    // the shape of the line.
    int draw_line(const WZGraphSource& source);
    // One label with a tick under the x axis.
    void draw_xaxis_point(const WZGraphSource& source, double x, const std::string& text);
    // Antialiasing on, and every item fitted into the view with a 2% margin.
    void complete();
    // Extents back to the defaults and every item removed and destroyed;
    // the screen size stays.
    void clear_graph() override;

private:
    // A text item in the label font (12 pixels) at the position.
    QGraphicsTextItem* add_label(const std::string& text, double x, double y);

    QGraphicsView* m_view;
};

std::ostream& operator<<(std::ostream& os, const WZGraphQt& graph);
