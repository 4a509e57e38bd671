/*
 * Draws table rows as coloured line graphs, and single graph sources as an axis, a line and
 * labels, into a scene shown by one view. display_table clears the scene, turns each usable row
 * into a Graph, widens the extents as the scale type asks, draws, and lets complete() fit the
 * view. It computes the positions of its lines from the view's size itself, whereas draw_axis,
 * draw_line and draw_xaxis_point place things through toX and toY. The view must therefore be set
 * first, since it supplies the sizes.
 */
#include "LibGui/qt/wzgraphqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzduration.h"
#include "LibDate/date/wzlocale.h"
#include "LibMarkup/table/wzdatahandlerrange.h"
#include "LibMarkup/table/wztable.h"
#include "LibObject/object/wzidlist.h"

#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPen>

#include <memory>
#include <ostream>
#include <vector>

namespace {

// A cell as a value: empty is 0; a text holding ':' is a duration, of which
// the hours below one whole day count ("25:00" is 1); anything else a number
// in the locale's style.
double cell_value(const std::string& text)
{
    if (text.empty())
        return 0;
    if (text.find(':') != std::string::npos) {
        WZDuration duration;
        duration.from_string(text, 0);
        // Fractions of an hour are kept: 5400 seconds give 1.5.
        return static_cast<double>(duration.get_seconds()) / 3600.0;
    }
    return wzlocale()->to_double(text);
}

QGraphicsTextItem* add_text(QGraphicsScene& scene, const std::string& text, double x, double y)
{
    QGraphicsTextItem* item = scene.addText(QString::fromStdString(text));
    item->setPos(x, y);
    return item;
}

// Two opposite corners are enough to make the source's extents cover the whole range.
void widen_by_corners(WZGraphSource& source, const WZRect& range)
{
    source.extend(range.get_xmin(), range.get_ymin());
    source.extend(range.get_xmax(), range.get_ymax());
}

} // namespace

// Marks a graph without a band; display_table tests m_rangeMin against it before drawing one.
const double WZGraphQt::Graph::C_NoBand = -99999;

WZGraphQt::Graph::Graph()
    : m_rangeMin(C_NoBand)
    , m_rangeMax(C_NoBand)
    , m_unit(-1)
{
}

WZGraphQt::WZGraphQt()
    : m_view(nullptr)
{
    set_defaults(false);
}

// A QGraphicsScene cannot be copied, so the copy starts as an empty scene with the graph data and
// the same view pointer. setScene is not called, so the view goes on showing the scene it had.
WZGraphQt::WZGraphQt(const WZGraphQt& other)
    : Wazelo::WZGraphicsSceneQt()
    , WZGraph(other)
    , m_view(other.m_view)
{
}

WZGraphQt::~WZGraphQt() = default;

WZGraphQt& WZGraphQt::operator=(const WZGraphQt& other)
{
    // Only the graph data is taken over; the view and the items already drawn stay as they are.
    if (this != &other)
        WZGraph::operator=(other);
    return *this;
}

bool WZGraphQt::operator==(const WZGraphQt& other) const
{
    return WZGraph::operator==(other);
}

void WZGraphQt::set_defaults(bool bases)
{
    if (bases)
        WZGraph::set_defaults(true);
}

std::ostream& WZGraphQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZGraphQt", os, indent);
    std::ostream& out = d.write_heading("Base Class");
    WZGraph::dump(out, d.get_indent() + 1);
    return os;
}

void WZGraphQt::set_view(QGraphicsView* view)
{
    // Null only drops the pointer: the earlier view is not told to stop showing this scene.
    m_view = view;
    if (view == nullptr)
        return;
    view->setScene(this);
    // The size is read once, so a later resize reaches these dimensions only through another call.
    set_dimensions(view->geometry().width(), view->geometry().height());
}

void WZGraphQt::clear_graph()
{
    WZGraph::clear_graph();
    // The top-level items are noted before clear_scene, which empties the scene without deleting
    // them; afterwards items() could no longer find them.
    std::vector<QGraphicsItem*> owned;
    for (QGraphicsItem* item : items())
        if (item->parentItem() == nullptr)
            owned.push_back(item);
    clear_scene();
    // Children go with their parents.
    for (QGraphicsItem* item : owned)
        delete item;
}

int WZGraphQt::display_table(const WZTable& table, const WZIdList& rows, bool withZero, E_ScaleType scale,
                             WZGraphSource::E_ValueType valueType)
{
    // Clearing comes before the test for a view, so a call without one still empties the graph.
    clear_graph();
    // A view is where the sizes come from; there is nothing to draw into
    // without one.
    if (m_view == nullptr)
        return WZErrC_ok;
    const double W = m_view->geometry().width();
    const double H = m_view->geometry().height();
    const int columns = table.get_columns();
    // Five columns on a width of 400 lie 100 apart, which puts the last on the right edge. A
    // single column gets the whole width as its step, which its doubled point below uses.
    const double dx = columns > 1 ? W / (columns - 1) : W / columns;

    std::vector<std::unique_ptr<Graph>> sources;
    // Runs parallel to sources: rowOf[k] is the table row behind sources[k], which differs from
    // the position in rows once a row has been skipped.
    std::vector<int> rowOf;
    WZRect total;
    for (const WZId& listed : rows) {
        const int row = listed.m_id;
        // A row the table does not have would plot row 0 under its own
        // name (reads out of range give the first row).
        if (row < 0 || row >= table.get_rows())
            continue;
        auto source = std::make_unique<Graph>();
        source->set_valuetype(valueType);
        // The cast gives null for a row whose handler is of another type or missing; such a row
        // gets no band.
        const auto* range = dynamic_cast<const WZDataHandlerRange*>(table.get_row_data_handler(row));
        // One limit is enough for a band; the missing one is filled in from the recorded values.
        if (range != nullptr
            && (range->get_minimum() != WZDataHandlerRange::C_NoRange
                || range->get_maximum() != WZDataHandlerRange::C_NoRange)) {
            source->m_rangeMin = range->get_minimum() != WZDataHandlerRange::C_NoRange ? range->get_minimum()
                                                                                       : range->get_recordedmin();
            if (range->get_maximum() != WZDataHandlerRange::C_NoRange)
                source->m_rangeMax = range->get_maximum();
            else
                source->m_rangeMax = std::max(range->get_recordedmax(), source->m_rangeMin);
            // Brings the band into the value range; x = 0 is the first column's position, so the
            // width does not grow.
            source->extend(0, source->m_rangeMin);
            source->extend(0, source->m_rangeMax);
        }
        for (int i = 0; i < columns; ++i) {
            const WZTableEntry& entry = table.get_entry(i, row);
            source->add_point(i, cell_value(entry.get_text()), "", "", table.get_column_header(i).get_text());
            // Each cell overwrites the unit, so the last column's unit stands for the row when
            // ST_Unit compares rows.
            source->m_unit = entry.get_unit();
        }
        // Ends the whole call and not just this row; nothing has been drawn yet, so the scene
        // stays empty.
        if (source->get_npoints() == 0)
            return WZErrC_ok;
        // A lone value is doubled so that it shows as a level line across the graph.
        if (source->get_npoints() == 1)
            source->add_point(1, source->get_point(0)->get_y(), "", "", "");
        // Zero is added at the source's own left edge, so only the value range can grow.
        if (withZero)
            source->extend(source->get_extents().get_xmin(), 0);
        // Joined before the padding of flat rows below, so that padding does not enter the common
        // range.
        total.extend(source->get_extents());
        // A flat row would make the scale below divide by almost zero. A row of sevens gets the
        // range 6 to 8 and, unless widened further, runs at half height.
        if (source->get_extents().get_height() <= 1e-5) {
            // A copy, so that the second extend still counts from the original minimum after the
            // first has changed the extents.
            const WZRect flat = source->get_extents();
            source->extend(flat.get_xmin(), flat.get_ymin() + 1);
            source->extend(flat.get_xmin(), flat.get_ymin() - 1);
        }
        sources.push_back(std::move(source));
        rowOf.push_back(row);
    }

    const int n = static_cast<int>(sources.size());
    if (scale == ST_All) {
        for (auto& source : sources)
            widen_by_corners(*source, total);
    } else if (scale == ST_Unit) {
        // Each pair with the same unit is widened to their joint range: 0 to 10 and 5 to 20 both
        // become 0 to 20. With more rows, the last one of a unit has gathered the full range after
        // the first round and passes it on to the others as they meet it.
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                if (sources[i]->m_unit != sources[j]->m_unit)
                    continue;
                widen_by_corners(*sources[i], sources[j]->get_extents());
                widen_by_corners(*sources[j], sources[i]->get_extents());
            }
        }
    }

    for (int k = 0; k < n; ++k) {
        const Graph& source = *sources[k];
        const std::string& rowTitle = table.get_row_header(rowOf[k]).get_text();
        // The graph itself must take in the source before draw_axis places anything on it.
        extend(source);
        // Axis, frame and column labels come from the first row alone; the other rows are still
        // placed by their own extents, which may differ.
        if (k == 0)
            draw_axis(source, /*yAxis=*/true, /*xLabels=*/true, /*frame=*/true);
        const double ymin = source.get_extents().get_ymin();
        const double ymax = source.get_extents().get_ymax();
        // Scene units per value. With H = 200 and values from 0 to 50 this is 4, so the value 10
        // lands at 200 - 4 * 10 = 160; the minimum lies at H and the maximum at 0, as y grows
        // downwards.
        const double s = H / source.get_extents().get_height();
        QColor colour;
        // Spreads the hues evenly: three rows get 0, 120 and 240. As k stays below n, the hue
        // stays below 360, as setHsv requires.
        colour.setHsv(k * 360 / n, 255, 255, 255);
        const QPen linePen(QBrush(colour, Qt::SolidPattern), 2.0);
        QPointF previous;
        for (int i = 0; i < source.get_npoints(); ++i) {
            const double v = source.get_point(i)->get_y();
            const QPointF at(i * dx, H - s * (v - ymin));
            if (i > 0)
                addLine(QLineF(previous, at), linePen);
            // The marker is tiny but carries the tool tip, which the scene's left click finds
            // within its hit tolerance; the lines have no tip and are passed over.
            QGraphicsRectItem* marker = addRect(QRectF(at.x(), at.y(), 1, 1), linePen, QBrush());
            const std::string tip = table.get_column_header(i).get_text() + ", "
                                    + WZGraphSource::value_to_string(v, valueType) + " " + rowTitle;
            marker->setToolTip(QString::fromStdString(tip));
            previous = at;
        }
        if (k == 0) {
            QGraphicsTextItem* top = add_text(*this, WZGraphSource::value_to_string(ymax, valueType), 0, 0);
            // Moved only now because the text's size is known once it exists; the label ends at
            // the left edge, above the graph.
            top->setPos(-top->boundingRect().width(), -top->boundingRect().height());
            QGraphicsTextItem* bottom = add_text(*this, WZGraphSource::value_to_string(ymin, valueType), 0, H);
            bottom->setPos(-bottom->boundingRect().width(), H);
            if (source.m_rangeMin != Graph::C_NoBand) {
                // With H = 200, s = 4 and ymin = 0, a band from 10 to 40 starts at 200 - 160 = 40
                // and is 120 high, ending at 160.
                const double bandTop = H - s * (source.m_rangeMax - ymin);
                addRect(QRectF(0, bandTop, W, s * (source.m_rangeMax - source.m_rangeMin)), QPen(),
                        QBrush(QColor(100, 255, 100, 30), Qt::SolidPattern));
                const auto edge_text = [&](double value) {
                    QGraphicsTextItem* text = add_text(*this, WZGraphSource::value_to_string(value, valueType), 0, 0);
                    text->setPos(W - 10 - text->boundingRect().width(), H - s * (value - ymin));
                };
                // An edge that coincides with an end of the value range already has its number in
                // the corner label.
                if (source.m_rangeMax != ymax)
                    edge_text(source.m_rangeMax);
                if (source.m_rangeMin != ymin)
                    edge_text(source.m_rangeMin);
            }
        }
        // The zero line is drawn only when zero lies strictly inside the range: with ymin = -10, s
        // = 4 and H = 200 it runs at 160.
        if (ymin < 0 && ymax > 0)
            addLine(QLineF(0, H + ymin * s, W, H + ymin * s), QPen());
        // The legend stands right of the graph, 20 units per row: the third row's sample line lies
        // at y = 50, with its title beside it.
        addLine(QLineF(W + 10, 20 * k + 10, W + 30, 20 * k + 10), linePen);
        add_text(*this, rowTitle, W + 40, 20 * k);
    }
    // Comes last because the view is fitted to the bounds of the items present, legend and outer
    // labels included.
    complete();
    return WZErrC_ok;
}

QGraphicsTextItem* WZGraphQt::add_label(const std::string& text, double x, double y)
{
    QGraphicsTextItem* item = add_text(*this, text, x, y);
    QFont font;
    // Set before the item is returned, so that callers measure the text at its final size.
    font.setPixelSize(12);
    item->setFont(font);
    return item;
}

int WZGraphQt::draw_axis(const WZGraphSource& source, bool yAxis, bool xLabels, bool frame)
{
    const WZRect& range = source.get_extents();
    const double left = toX(range.get_xmin());
    const double right = toX(range.get_xmax());
    const double bottom = toY(range.get_ymin());
    if (frame) {
        const QPen pen(QColor(50, 50, 50));
        // The corners are given bottom first, so the rectangle can have a negative height until it
        // is normalised.
        addRect(QRectF(QPointF(left, bottom), QPointF(right, toY(range.get_ymax()))).normalized(), pen, QBrush());
        addLine(QLineF(left, bottom, right, bottom), pen);
    }
    if (yAxis) {
        // The number asked for grows with the screen, one per 15 units: a height of 300 asks for
        // 20. Ticks with a text get a label and a darker line, the others a lighter line only.
        for (const auto& tick : source.get_y_axis(static_cast<int>(get_screen().get_ymax() / 15), 2)) {
            const double y = toY(tick.first);
            if (!tick.second.empty()) {
                QGraphicsTextItem* text = add_label(tick.second, 0, 0);
                const QRectF box = text->boundingRect();
                // Right-aligned 2 units before the axis and centred on its line.
                text->setPos(left - box.width() - 2, y - box.height() / 2);
                addLine(QLineF(left, y, right, y), QPen(QColor(150, 150, 150)));
            } else {
                addLine(QLineF(left, y, right, y), QPen(QColor(200, 200, 200)));
            }
        }
    }
    if (xLabels) {
        // Labels would crowd the axis origin and each other.
        double nextFree = left + 50;
        for (int i = 0; i < source.get_npoints(); ++i) {
            const WZGraphPoint* point = source.get_point(i);
            if (point == nullptr || point->get_xlabel().empty())
                continue;
            const double px = toX(point->get_x());
            // Points at most 50 units from the left edge get no label. After a label at 120 that
            // is 40 wide, the next one must lie beyond 180.
            if (px <= nextFree)
                continue;
            QGraphicsTextItem* text = add_label(point->get_xlabel(), px, bottom);
            nextFree = px + text->boundingRect().width() + 20;
            addLine(QLineF(px, bottom - 1, px, bottom + 1), QPen());
        }
    }
    return WZErrC_ok;
}

int WZGraphQt::draw_line(const WZGraphSource& source)
{
    const QPen red(QColor(255, 0, 0));
    const WZGraphPoint* previous = nullptr;
    for (int j = 0; j < source.get_npoints(); ++j) {
        const WZGraphPoint* point = source.get_point(j);
        if (point == nullptr) {
            // A missing point breaks the line: the next one starts afresh without a connection
            // back.
            previous = nullptr;
            continue;
        }
        const WZGraphPoint* next = source.get_point(j + 1);
        const double x = toX(point->get_x());
        const double y = toY(point->get_y());
        // A first point, one after a gap and one equal to its predecessor count as rising, so a
        // first point followed by a lower one is labelled as a peak.
        const bool rising = previous == nullptr || previous->get_y() <= point->get_y();
        const bool fallingNext = next != nullptr && point->get_y() > next->get_y();
        if (previous != nullptr)
            addLine(QLineF(toX(previous->get_x()), toY(previous->get_y()), x, y), red);
        QGraphicsRectItem* marker = addRect(QRectF(x - 1, y - 1, 3, 3), QPen(), QBrush());
        if (!point->get_tooltip().empty())
            marker->setToolTip(QString::fromStdString(point->get_tooltip()));
        if (!point->get_label().empty()) {
            QGraphicsTextItem* text = add_label(point->get_label(), 0, 0);
            const QRectF box = text->boundingRect();
            // The label keeps clear of the line: in 3, 5, 2 the 5 is a peak, in 5, 3, 2 the 3 is
            // falling. Before an equal or higher value, or with no next point, the label hangs
            // below and to the right.
            if (rising && fallingNext)
                text->setPos(x - box.width(), y - box.height()); // a peak: above, to the left
            else if (fallingNext)
                text->setPos(x, y - box.height()); // falling: above, to the right
            else
                text->setPos(x, y);
        }
        previous = point;
    }
    return WZErrC_ok;
}

// Marks one place at the foot of the source's range with a short tick and a text. Unlike draw_axis
// it does not check for room, so the caller chooses places that do not collide.
void WZGraphQt::draw_xaxis_point(const WZGraphSource& source, double x, const std::string& text)
{
    const double px = toX(x);
    const double py = toY(source.get_extents().get_ymin());
    add_label(text, px, py);
    addLine(QLineF(px, py - 1, px, py + 1), QPen());
}

void WZGraphQt::complete()
{
    if (m_view == nullptr)
        return;
    m_view->setRenderHint(QPainter::Antialiasing, true);
    QRectF bounds = itemsBoundingRect();
    const double mx = bounds.width() * 0.02;
    const double my = bounds.height() * 0.02;
    // Leaves a margin of 2 percent on each side: bounds of 1000 by 500 grow by 20 left and right
    // and by 10 above and below.
    bounds.adjust(-mx, -my, mx, my);
    // Sets the view's scale anew, so an earlier zoom by wheel or rubber band is lost.
    m_view->fitInView(bounds, Qt::KeepAspectRatio);
}

std::ostream& operator<<(std::ostream& os, const WZGraphQt& graph)
{
    graph.dump(os, 0);
    return os;
}
