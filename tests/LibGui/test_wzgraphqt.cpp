// The graph view.
//   Table:   one line per listed row in red, green and blue, a marker with
//            a tool tip per value, the legend; rows the table lacks are
//            passed over; no columns or no rows draw nothing.
//   Values:  empty cells, numbers in the locale's style, durations' hours
//            below a day.
//   Ranges:  a flat row spans one unit either side; scale types share or
//            keep ranges; the first row's range handler draws a band with
//            its limits' texts; a zero line when the range crosses 0.
//   Axis:    the first column's header is never written under the axis.
//   Lines:   point labels sit by the shape of the line.
//   Clear:   the scene empties and the extents reset; the screen stays.
#include "LibCore/error/wzerror.h"
#include "LibGui/qt/wzgraphqt.h"
#include "LibMarkup/table/wzdatahandlerrange.h"
#include "LibMarkup/table/wztable.h"
#include "LibObject/object/wzidlist.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// A table of rows headed by their names, columns headed "c0", "c1"...,
// holding the given texts.
WZTable table_of(const std::vector<std::pair<std::string, std::vector<std::string>>>& rows)
{
    // Cells and headers are set by index with nothing sized beforehand. Rows may differ in length;
    // the longest one decides how many column headers there are.
    WZTable table;
    for (size_t r = 0; r < rows.size(); ++r) {
        table.set_row_header(WZTableEntry::plain(rows[r].first), static_cast<int>(r));
        for (size_t c = 0; c < rows[r].second.size(); ++c) {
            // Runs again for each row but writes the same text each time, so the repetition
            // changes nothing.
            table.set_column_header(WZTableEntry::plain("c" + std::to_string(c)), static_cast<int>(c));
            // The column comes before the row here, the reverse of the row and value loops around
            // it.
            table.set_entry(WZTableEntry::plain(rows[r].second[c]), static_cast<int>(c), static_cast<int>(r));
        }
    }
    return table;
}

// The order given is the order of drawing, and so of colours and legend places. Indexes are not
// checked, which lets tests list rows that a table does not have.
WZIdList rows_of(std::initializer_list<int> rows)
{
    WZIdList list;
    for (int row : rows)
        list.add(WZId(row, -1, -1));
    return list;
}

// Gives each test a graph tied to a view of known size, so that screen positions can be worked out
// by hand: x runs from 0 to 400 and y from 0 at the top to 300 at the bottom. The helpers search
// the scene's items by what they show, not by the order in which they were added.
class GraphView : public ::testing::Test
{
protected:
    static constexpr double W = 400;
    static constexpr double H = 300;

    void SetUp() override
    {
        guitest::app();
        m_view.resize(static_cast<int>(W), static_cast<int>(H));
        m_graph.set_view(&m_view);
    }

    // Marker positions by tool tip.
    std::map<std::string, QPointF> markers()
    {
        // Markers with the same tip would fall together into one entry, so a test that counts them
        // needs tips that differ. Column, value and row name together see to that.
        std::map<std::string, QPointF> found;
        for (QGraphicsItem* item : m_graph.items())
            if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item))
                if (!rect->toolTip().isEmpty())
                    found[rect->toolTip().toStdString()] = rect->rect().topLeft();
        return found;
    }

    // Returns every match, so a test can also prove that a text is missing or was written only
    // once.
    std::vector<QGraphicsTextItem*> texts(const std::string& text)
    {
        std::vector<QGraphicsTextItem*> found;
        for (QGraphicsItem* item : m_graph.items())
            if (auto* t = qgraphicsitem_cast<QGraphicsTextItem*>(item))
                if (t->toPlainText().toStdString() == text)
                    found.push_back(t);
        return found;
    }

    // The lines along `line`, of one pen colour when one is given (grid
    // lines share places with the lines drawn over them).
    std::vector<QGraphicsLineItem*> lines_at(QLineF line, QColor colour = QColor())
    {
        // End points are compared in order, so a line drawn from right to left does not match its
        // mirror. The default colour is invalid and means any pen; rgb() leaves transparency out
        // of the comparison.
        std::vector<QGraphicsLineItem*> found;
        for (QGraphicsItem* item : m_graph.items())
            if (auto* l = qgraphicsitem_cast<QGraphicsLineItem*>(item))
                if (l->line() == line && (!colour.isValid() || l->pen().color().rgb() == colour.rgb()))
                    found.push_back(l);
        return found;
    }

    // The band is known only by its translucent green brush, so this colour must follow the one
    // used for drawing. Null means that no band was drawn.
    QGraphicsRectItem* band()
    {
        for (QGraphicsItem* item : m_graph.items())
            if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item))
                if (rect->brush().color() == QColor(100, 255, 100, 30))
                    return rect;
        return nullptr;
    }

    // Declared before the view, so the view is destroyed first and never outlives the scene it
    // shows.
    WZGraphQt m_graph;
    QGraphicsView m_view;
};

TEST_F(GraphView, EachRowIsALineOfItsOwnColourWithMarkersAndALegend)
{
    const WZTable table = table_of({{"Ann", {"1", "2", "3"}}, {"Bob", {"3", "2", "1"}}, {"Cy", {"2", "2", "9"}}});
    ASSERT_EQ(m_graph.display_table(table, rows_of({0, 1, 2}), false, WZGraphQt::ST_Each, WZGraphSource::VT_Number),
              WZErrC_ok);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    const char* names[] = {"Ann", "Bob", "Cy"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        // Legend entries stand 20 apart, to the right of the plot. For Cy, k is 2: the line runs
        // from x 410 to 430 at y 50, and the name starts at (440, 40).
        const auto legend = lines_at(QLineF(W + 10, 20 * k + 10, W + 30, 20 * k + 10));
        ASSERT_EQ(legend.size(), 1u);
        EXPECT_EQ(legend[0]->pen().color().rgb(), colours[k].rgb());
        EXPECT_EQ(legend[0]->pen().widthF(), 2.0);
        const auto name = texts(names[k]);
        ASSERT_EQ(name.size(), 1u);
        EXPECT_EQ(name[0]->pos(), QPointF(W + 40, 20 * k));
    }
    const auto found = markers();
    EXPECT_EQ(found.size(), 9u);
    // Each row on its own range: Bob's 3 at the top, its 1 at the bottom,
    // the columns W / 2 apart.
    EXPECT_EQ(found.at("c0, 3 Bob"), QPointF(0, 0));
    // The last of three columns lies at the right edge, and the row's smallest value at the
    // bottom.
    EXPECT_EQ(found.at("c2, 1 Bob"), QPointF(W, H));
    EXPECT_FALSE(m_view.transform().isIdentity()) << "the drawing is fitted into the view";
}

TEST_F(GraphView, CellsAreReadAsNumbersOrAsHoursBelowADay)
{
    // The tips show the value as read, not the cell's text. "1:30" becomes 1.5 hours, "25:00"
    // loses a whole day and becomes 1, and both the empty cell and "Nancy" count as 0.
    const WZTable table = table_of({{"R", {"", "3.5", "Nancy", "1:30", "2:00:00", "25:00", "-2"}}});
    ASSERT_EQ(m_graph.display_table(table, rows_of({0}), false, WZGraphQt::ST_Each, WZGraphSource::VT_Number),
              WZErrC_ok);
    const auto found = markers();
    for (const char* tip : {"c0, 0 R", "c1, 3.5 R", "c2, 0 R", "c3, 1.5 R", "c4, 2 R", "c5, 1 R", "c6, -2 R"}) {
        SCOPED_TRACE(tip);
        EXPECT_EQ(found.count(tip), 1u);
    }
}

TEST_F(GraphView, RangesFollowFlatRowsAndTheScaleType)
{
    const WZTable flat = table_of({{"Four", {"4", "4", "4"}}});
    ASSERT_EQ(m_graph.display_table(flat, rows_of({0}), false, WZGraphQt::ST_Each, WZGraphSource::VT_Number),
              WZErrC_ok);
    // All values are 4, so the range would have no height to scale by; one unit either side makes
    // it 3 to 5.
    EXPECT_EQ(m_graph.get_extents().get_ymin(), 3);
    EXPECT_EQ(m_graph.get_extents().get_ymax(), 5);

    const WZTable single = table_of({{"One", {"7"}}});
    ASSERT_EQ(m_graph.display_table(single, rows_of({0}), false, WZGraphQt::ST_Each, WZGraphSource::VT_Number),
              WZErrC_ok);
    // The single 7 gets the range 6 to 8 and therefore sits halfway up, at y 150.
    EXPECT_EQ(markers().at("c0, 7 One"), QPointF(0, H / 2));
    EXPECT_EQ(lines_at(QLineF(0, H / 2, W, H / 2), Qt::red).size(), 1u) << "one column is a flat line across the view";

    // On the shared range 0 to 200, High's 100 lies at y 150 and Low's 10 at 300 - 15 = 285. On
    // their own ranges, 100 is High's smallest value, at y 300, and 10 is Low's largest, at y 0.
    WZTable two = table_of({{"Low", {"0", "10"}}, {"High", {"100", "200"}}});
    const struct
    {
        const char* name;
        WZGraphQt::E_ScaleType scale;
        int highUnit;
        double highAt100; // screen y of High's 100
        double lowAt10;   // screen y of Low's 10
    } cases[] = {
        {"one range for all", WZGraphQt::ST_All, -1, H / 2, H - H * 10 / 200},
        {"one range per unit, units equal", WZGraphQt::ST_Unit, -1, H / 2, H - H * 10 / 200},
        {"one range per unit, units differ", WZGraphQt::ST_Unit, 3, H, 0},
        {"each its own", WZGraphQt::ST_Each, -1, H, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one table, so the unit is set on every pass, or the 3 would carry over
        // into the last case. Changing this one cell of High is enough to split the ranges.
        two.edit_entry(1, 1).set_unit(c.highUnit);
        ASSERT_EQ(m_graph.display_table(two, rows_of({0, 1}), false, c.scale, WZGraphSource::VT_Number), WZErrC_ok);
        const auto found = markers();
        EXPECT_DOUBLE_EQ(found.at("c0, 100 High").y(), c.highAt100);
        EXPECT_DOUBLE_EQ(found.at("c1, 10 Low").y(), c.lowAt10);
    }
}

TEST_F(GraphView, TheFirstRowsRangeHandlerDrawsABandWithItsLimits)
{
    const struct
    {
        const char* name;
        int handlerRow;
        double minimum, maximum;
        bool banded;
        std::vector<std::string> edgeTexts; // written inside the band's right edge
    } cases[] = {
        {"limits 5 and 8", 0, 5, 8, true, {"5", "8"}},
        {"a maximum at the largest value gets no text", 0, 5, 10, true, {"5"}},
        {"only a maximum: the minimum is the smallest value seen", 0, WZDataHandlerRange::C_NoRange, 8, true, {"8"}},
        {"a later row's handler draws no band", 1, 5, 8, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZTable table;
        table.set_row_data_handler(new WZDataHandlerRange(c.minimum, c.maximum), c.handlerRow);
        const char* values[] = {"0", "10", "4", "6"};
        // Both rows hold the same values, so the range stays 0 to 10 whichever row has the
        // handler, and only the handler's row can decide whether there is a band.
        for (int i = 0; i < 4; ++i) {
            table.set_entry(WZTableEntry::plain(values[i]), i, 0);
            table.set_entry(WZTableEntry::plain(values[i]), i, 1);
        }
        ASSERT_EQ(m_graph.display_table(table, rows_of({0, 1}), false, WZGraphQt::ST_All, WZGraphSource::VT_Number),
                  WZErrC_ok);
        QGraphicsRectItem* found = band();
        ASSERT_EQ(found != nullptr, c.banded);
        if (!c.banded)
            continue;
        // Pixels per unit: 300 / 10 = 30. Limits 5 and 8 then give a band with its top at 300 -
        // 240 = 60 and a height of 90.
        const double s = H / 10;
        // Without a minimum the band reaches down to the smallest value, 0, so a maximum of 8
        // gives a height of 240.
        const double low = c.minimum == WZDataHandlerRange::C_NoRange ? 0 : c.minimum;
        EXPECT_EQ(found->rect(), QRectF(0, H - s * (c.maximum - 0), W, s * (c.maximum - low)));
        // The same numbers may be written elsewhere in the scene, so only texts ending at x 390,
        // 10 inside the right edge, are counted. 0 and 10 are searched too, to show that the ends
        // of the range get no limit text.
        std::vector<std::string> edge;
        for (const char* text : {"0", "5", "8", "10"})
            for (QGraphicsTextItem* item : texts(text))
                if (std::abs(item->pos().x() + item->boundingRect().width() - (W - 10)) < 1e-9)
                    edge.push_back(text);
        EXPECT_EQ(edge, c.edgeTexts);
    }
}

TEST_F(GraphView, ARangeAcrossZeroGetsAZeroLine)
{
    const WZTable table = table_of({{"R", {"-5", "5"}}});
    ASSERT_EQ(m_graph.display_table(table, rows_of({0}), false, WZGraphQt::ST_Each, WZGraphSource::VT_Number),
              WZErrC_ok);
    // Zero is the middle of -5 to 5, hence y 150. The colour is given because grid lines may lie
    // in the same place.
    EXPECT_EQ(lines_at(QLineF(0, H / 2, W, H / 2), Qt::black).size(), 1u);
    const WZTable positive = table_of({{"R", {"1", "5"}}});
    ASSERT_EQ(
        m_graph.display_table(positive, rows_of({0}), /*withZero=*/true, WZGraphQt::ST_Each, WZGraphSource::VT_Number),
        WZErrC_ok);
    // The range becomes 0 to 5, which puts 1 at 300 - 60 = 240. On its own range of 1 to 5 it
    // would be at the bottom, y 300.
    EXPECT_EQ(markers().at("c0, 1 R").y(), H - H / 5) << "withZero takes 0 into the range";
}

TEST_F(GraphView, TheFirstColumnsHeaderIsNeverWrittenUnderTheAxis)
{
    const WZTable table = table_of({{"R", {"1", "2", "3"}}});
    ASSERT_EQ(m_graph.display_table(table, rows_of({0}), false, WZGraphQt::ST_Each, WZGraphSource::VT_Number),
              WZErrC_ok);
    EXPECT_TRUE(texts("c0").empty());
    ASSERT_EQ(texts("c1").size(), 1u);
    // The other headers start at their column's x, directly below the plot: the second of three
    // columns is at 200.
    EXPECT_EQ(texts("c1")[0]->pos(), QPointF(W / 2, H));
    EXPECT_EQ(texts("c1")[0]->font().pixelSize(), 12);
}

TEST_F(GraphView, NothingIsDrawnWithoutRowsColumnsOrAView)
{
    // Built with a column that is then removed, so the table still has a row to list but no values
    // to draw.
    WZTable noColumns = table_of({{"R", {"1"}}});
    noColumns.remove_column(0);
    WZGraphQt unviewed;
    const struct
    {
        const char* name;
        WZGraphQt* graph;
        WZTable table;
        WZIdList rows;
    } cases[] = {
        {"no rows listed", &m_graph, table_of({{"R", {"1", "2"}}}), WZIdList()},
        {"a table without columns", &m_graph, noColumns, rows_of({0})},
        {"only rows the table lacks", &m_graph, table_of({{"R", {"1", "2"}}}), rows_of({3, -2})},
        {"no view", &unviewed, table_of({{"R", {"1", "2"}}}), rows_of({0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a finished drawing, so a call that returned early without clearing
        // the scene would leave items behind and fail.
        ASSERT_EQ(m_graph.display_table(table_of({{"R", {"1", "2"}}}), rows_of({0}), false, WZGraphQt::ST_Each,
                                        WZGraphSource::VT_Number),
                  WZErrC_ok);
        // A known scale of 2 replaces the fit made by the drawing above. If the empty call fitted
        // the view again, the transform would differ from the saved one.
        m_view.resetTransform();
        m_view.scale(2, 2);
        const QTransform before = m_view.transform();
        // Having nothing to draw is not an error: every case returns WZErrC_ok, the graph without
        // a view included.
        ASSERT_EQ(c.graph->display_table(c.table, c.rows, false, WZGraphQt::ST_Each, WZGraphSource::VT_Number),
                  WZErrC_ok);
        EXPECT_TRUE(c.graph->items().isEmpty());
        EXPECT_EQ(m_view.transform(), before);
    }
}

TEST_F(GraphView, RowsTheTableLacksArePassedOver)
{
    const WZTable table = table_of({{"A", {"1", "2"}}, {"B", {"2", "1"}}});
    ASSERT_EQ(m_graph.display_table(table, rows_of({7, 1}), false, WZGraphQt::ST_Each, WZGraphSource::VT_Number),
              WZErrC_ok);
    EXPECT_EQ(texts("A").size(), 0u) << "row 7 would have been drawn as row 0";
    ASSERT_EQ(texts("B").size(), 1u);
    // B takes the first legend place although it is second in the list, since skipped rows use up
    // no place.
    EXPECT_EQ(texts("B")[0]->pos(), QPointF(W + 40, 0));
}

TEST_F(GraphView, PointLabelsSitByTheShapeOfTheLine)
{
    // The values 0, 5, 2, 0 give each label its own case: a point above both neighbours, one on a
    // falling stretch, and the last one.
    WZGraphSource source;
    source.add_point(0, 0, "", "", "");
    source.add_point(1, 5, "peak", "", "");
    source.add_point(2, 2, "falling", "", "");
    source.add_point(3, 0, "end", "the tip", "");
    m_graph.clear_graph();
    // The extents must cover the points before anything is drawn, as toX and toY map through them.
    // clear_graph comes first, because it resets the extents.
    m_graph.extend(source);
    ASSERT_EQ(m_graph.draw_line(source), WZErrC_ok);
    // Gives null unless the text occurs exactly once, so the assertion below catches both missing
    // and doubled labels.
    const auto at = [&](const std::string& text) {
        const auto found = texts(text);
        return found.size() == 1 ? found[0] : nullptr;
    };
    QGraphicsTextItem* peak = at("peak");
    QGraphicsTextItem* falling = at("falling");
    QGraphicsTextItem* end = at("end");
    ASSERT_TRUE(peak && falling && end);
    // The peak's label ends at its point, up and to the left. The falling one starts at its point
    // and stands above it, clear of the line going down to the right; the last one hangs below its
    // point.
    EXPECT_EQ(peak->pos(),
              QPointF(m_graph.toX(1) - peak->boundingRect().width(), m_graph.toY(5) - peak->boundingRect().height()));
    EXPECT_EQ(falling->pos(), QPointF(m_graph.toX(2), m_graph.toY(2) - falling->boundingRect().height()));
    EXPECT_EQ(end->pos(), QPointF(m_graph.toX(3), m_graph.toY(0)));
    // Only the last point was given a tip, so it is the only marker the helper can find; its
    // square starts one pixel left of and above the point.
    EXPECT_EQ(markers().at("the tip"), QPointF(m_graph.toX(3) - 1, m_graph.toY(0) - 1));
    EXPECT_EQ(lines_at(QLineF(m_graph.toX(0), m_graph.toY(0), m_graph.toX(1), m_graph.toY(5))).size(), 1u);
}

TEST_F(GraphView, ClearingEmptiesTheSceneAndKeepsTheScreen)
{
    const WZTable table = table_of({{"R", {"1", "2"}}});
    ASSERT_EQ(m_graph.display_table(table, rows_of({0}), false, WZGraphQt::ST_Each, WZGraphSource::VT_Number),
              WZErrC_ok);
    ASSERT_FALSE(m_graph.items().isEmpty());
    m_graph.clear_graph();
    EXPECT_TRUE(m_graph.items().isEmpty());
    // The extents become invalid, not zero, so old values cannot widen the next graph's range. The
    // screen size comes from the view and stays usable without another set_view.
    EXPECT_FALSE(m_graph.get_extents().is_valid());
    EXPECT_EQ(m_graph.get_screen().get_xmax(), W);
    EXPECT_EQ(m_graph.get_screen().get_ymax(), H);
}

} // namespace
