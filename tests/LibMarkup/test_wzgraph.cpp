// Graph data.
//   Ticks:    value-axis ticks are whole multiples of a 1-2-10 step strictly
//             inside the range, every n-th labelled; flat rows of large
//             numbers end.
//   Mapping:  a single point spans one unit around it; clearing keeps the
//             screen.
//   Time:     dated values sort by date, merge per date and run totals.
#include "LibMarkup/graph/wzgraph.h"
#include "LibMarkup/graph/wzgraphsource.h"
#include "LibMarkup/graph/wztimegraphsource.h"
#include "tests/LibMarkup/markupfixture.h"
#include "tests/common/wztest.h"

namespace {
class WZGraphTest : public MarkupTest
{};

// The two points sit at x 0 and 1, so the value range is exactly ymin to ymax. The tests ask the
// source itself for ticks, because a graph would first widen a flat range.
WZGraphSource ranged(double ymin, double ymax)
{
    WZGraphSource source;
    source.add_point(0, ymin, "", "", "");
    source.add_point(1, ymax, "", "", "");
    return source;
}
} // namespace

TEST_F(WZGraphTest, TicksAreWholeStepsStrictlyInsideTheRange)
{
    const auto ticks = ranged(0, 10).get_y_axis(20, 2);
    // 0 and 10 are the ends of the range and get no tick, which leaves 1 to 9.
    ASSERT_EQ(ticks.size(), 9u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(ticks[i].first, static_cast<double>(i + 1));
        // With every second tick labelled, i = 0 is the tick at 1 and has an empty label, while i
        // = 1 is the tick at 2 and reads "2".
        EXPECT_EQ(ticks[i].second, (i + 1) % 2 == 0 ? std::to_string(i + 1) : std::string());
    }
    // A range without height and a first argument of 0 both give an empty list.
    EXPECT_TRUE(ranged(3, 3).get_y_axis(20, 2).empty());
    EXPECT_TRUE(ranged(0, 10).get_y_axis(0, 2).empty());
    // A step of 2 (1, 2, 10, 20 ... never 5).
    const auto wide = ranged(0, 30).get_y_axis(20, 1);
    ASSERT_FALSE(wide.empty());
    EXPECT_DOUBLE_EQ(wide[0].first, 2);
    // The tick at 2 carries a label when the interval is 2; an interval of 0 leaves it empty.
    EXPECT_EQ(ranged(0, 10).get_y_axis(20, 0)[1].second, "");
}

TEST_F(WZGraphTest, AFlatRowOfSixteenDigitNumbersGetsAFewTicks)
{
    // Drawn as a graph widens it by half a unit each way: the step is then
    // below the spacing of doubles at these numbers.
    WZGraphSource source;
    // Doubles of this size lie 0.25 apart, so both offsets of 0.5 are held exactly. Adding a step
    // of 0.1 would round back to the same number, and a loop that counts that way would never
    // reach the end.
    source.add_point(0, 1234567890123456.0 - 0.5, "", "", "");
    source.add_point(1, 1234567890123456.0 + 0.5, "", "", "");
    const auto ticks = source.get_y_axis(10, 2);
    EXPECT_LE(ticks.size(), 11u);
}

TEST_F(WZGraphTest, ValuesAreWrittenByTheirType)
{
    // The currency text depends on these settings, so they are fixed before the first value is
    // written.
    wztest::pin_date_settings(); // "$", "," and "."
    EXPECT_EQ(WZGraphSource::value_to_string(1e-9, WZGraphSource::VT_Number), "0");
    EXPECT_EQ(WZGraphSource::value_to_string(2.5, WZGraphSource::VT_Number), "2.5");
    EXPECT_EQ(WZGraphSource::value_to_string(3, WZGraphSource::VT_Currency), "$3.00");
    EXPECT_EQ(WZGraphSource::value_to_string(5, static_cast<WZGraphSource::E_ValueType>(2)), "");
}

TEST_F(WZGraphTest, ASinglePointSpansOneUnitAndClearingKeepsTheScreen)
{
    WZGraphSource source;
    source.add_point(3, 7, "p", "", "");
    EXPECT_EQ(source.get_point(0)->get_tooltip(), "p");
    WZGraph graph;
    graph.set_dimensions(200, 100);
    graph.extend(source);
    // The lone point (3, 7) has no width or height to scale by, so each axis gets half a unit on
    // both sides.
    EXPECT_DOUBLE_EQ(graph.get_extents().get_xmin(), 2.5);
    EXPECT_DOUBLE_EQ(graph.get_extents().get_xmax(), 3.5);
    EXPECT_DOUBLE_EQ(graph.get_extents().get_ymin(), 6.5);
    EXPECT_DOUBLE_EQ(graph.get_extents().get_ymax(), 7.5);
    EXPECT_TRUE(graph.get_viewport() == graph.get_extents());
    EXPECT_DOUBLE_EQ(graph.toX(2.5), 0);
    // Screen y runs downwards: the top value 7.5 lands on 0 and the bottom value 6.5 on the
    // height, 100.
    EXPECT_DOUBLE_EQ(graph.toY(7.5), 0);
    EXPECT_DOUBLE_EQ(graph.toY(6.5), 100);

    graph.clear_graph();
    graph.extend(ranged(0, 10));
    // The old range 2.5 to 3.5 is gone but the 200 by 100 screen remains: x 1 of 0 to 1 lands on
    // 200, and y 5 of 0 to 10 on 50.
    EXPECT_DOUBLE_EQ(graph.toX(1), 200);
    EXPECT_DOUBLE_EQ(graph.toY(5), 50);
}

TEST_F(WZGraphTest, TimeSourcesSortMergeAndRunTotals)
{
    const WZDate d1(2024, 0, 1, 0, 0, 0, 0, WZDate::C_GMT);
    // The 3600 seconds between the dates come back as x 3600 in the expected points; x counts from
    // the first date.
    const WZDate d2 = d1 + WZDuration(0, 3600, 0);
    auto fill = [&](WZTimeGraphSource& source) {
        source.add(d1, 2, "a", "", "");
        source.add(d1, 3, "b", "", "");
        source.add(d2, 1, "c", "", "");
    };
    // Merging adds 2 and 3 on the first date and joins their labels with a line feed; the running
    // total then carries 5 into the second date, 5 + 1 = 6.
    const struct
    {
        const char* name;
        bool merge, running;
        std::vector<std::tuple<double, double, std::string>> points;
    } cases[] = {
        {"merged running total", true, true, {{0, 5, "a\nb"}, {3600, 6, "c"}}},
        {"as added, later of a date first", false, false, {{0, 3, "b"}, {0, 2, "a"}, {3600, 1, "c"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZTimeGraphSource source;
        fill(source);
        EXPECT_EQ(source.complete(c.merge, c.running), 0);
        ASSERT_EQ(source.get_npoints(), static_cast<int>(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            const WZGraphPoint& point = *source.get_point(static_cast<int>(i));
            EXPECT_DOUBLE_EQ(point.get_x(), std::get<0>(c.points[i]));
            EXPECT_DOUBLE_EQ(point.get_y(), std::get<1>(c.points[i]));
            EXPECT_EQ(point.get_label(), std::get<2>(c.points[i]));
        }
    }

    WZTimeGraphSource flat;
    flat.add(d1, 4, "x", "", "");
    flat.add(d1, 4, "y", "", "");
    flat.complete(false, false);
    // Both values share one date, so x is widened by 1 each way around 0, while y is stretched
    // from 4 down to 0.
    EXPECT_DOUBLE_EQ(flat.get_extents().get_xmin(), -1);
    EXPECT_DOUBLE_EQ(flat.get_extents().get_xmax(), 1);
    EXPECT_DOUBLE_EQ(flat.get_extents().get_ymin(), 0);
    EXPECT_DOUBLE_EQ(flat.get_extents().get_ymax(), 4);

    WZTimeGraphSource copy(flat);
    EXPECT_TRUE(copy == flat);
    copy.complete(false, false);
    // The copy took over two finished points, and the second complete appends two more to them.
    EXPECT_EQ(copy.get_npoints(), 4);
    EXPECT_FALSE(copy == flat);
}
