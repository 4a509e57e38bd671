// Column fitting, without a widget.
//   Widths:  columns without details follow the size mode; surplus details
//            are ignored; the first fill column (else the last) takes the
//            spare width, or gives up the excess when all must show.
//   Width:   a computed widget width is capped by a positive maximum and
//            pinned with force; tooWide reports a possible scroll bar.
//   Height:  computed heights are capped, the minimum winning; without it
//            the widget's limits are remembered.
//   Errors:  bad measurement vectors raise an assertion and write nothing.
#include "LibCore/error/wzerror.h"
#include "LibGui/base/wzcolumnspec.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

// Feeds tables of measurements to a column specification and checks what it writes to its output
// arguments. calculate() turns the current and content widths of the columns into final widths
// plus a minimum and maximum for the widget, and leaves the specification as it was.
// adjust_height() works out the height limits and may also store the widget's own limits in the
// specification. The other tests cover rejected input, copying, resetting and printing.
TEST(WZColumnSpec, CalculateFitsColumnsAndTheWidgetAsTheRulesSay)
{
    using Setup = std::function<void(WZColumnSpec&)>;
    const struct
    {
        const char* name;
        WZColumnSpec::E_SizeMode mode;
        // Adds columns or widget rules before the call. An empty one leaves the defaults, such as
        // the column maximum of 10000 that cuts a content width of 20000.
        Setup setup;
        int available;
        // When true, spare width is given out, and the expected widths add up to the available
        // width less 2: 50 + 248 = 300 - 2.
        bool fill;
        // One current and one content width per column. In keep mode a column whose first add()
        // argument is true takes its content width, so 50 becomes 80 in the first case.
        std::vector<int> actual, contents;
        std::vector<int> widths;
        // Limits for the widget. A computed width starts from the column total plus 2: 60 + 20 + 2
        // = 82. A maximum of 0 sets no cap, a maximum of 70 brings it down to 70, and a minimum of
        // 200 raises it to 200, where the last column grows to 200 - 2 - 60 = 138.
        int minWidth, maxWidth;
        // A forced width counts instead of the available one: 82 against a cap of 70 is too wide
        // although 500 is available, while a forced 200 fits although 50 is available.
        bool tooWide;
    } cases[] = {
        {"keep mode: columns without details keep their widths",
         WZColumnSpec::C_SizeKeep,
         [](WZColumnSpec& s) { s.add(true, false, 0, 10000); },
         500,
         false,
         {50, 60, 70},
         {80, 90, 100},
         {80, 60, 70},
         0,
         10000,
         false},
        {"contents mode: columns without details take their content",
         WZColumnSpec::C_SizeContents,
         [](WZColumnSpec&) {},
         500,
         false,
         {50, 60},
         {80, 20000},
         {80, 10000},
         0,
         10000,
         true},
        {"surplus details are ignored",
         WZColumnSpec::C_SizeKeep,
         [](WZColumnSpec& s) {
             s.add(false, false, 0, 100);
             s.add(true, true, 0, 100);
             s.add(true, true, 0, 100);
         },
         500,
         false,
         {40},
         {90},
         {40},
         0,
         10000,
         false},
        {"no details: the last column takes the spare width",
         WZColumnSpec::C_SizeKeep,
         [](WZColumnSpec&) {},
         300,
         true,
         {50, 60},
         {0, 0},
         {50, 248},
         0,
         10000,
         false},
        {"the first fill column takes the spare width",
         WZColumnSpec::C_SizeKeep,
         [](WZColumnSpec& s) {
             // Columns 1 and 2 both ask to fill. Column 1 comes first and gets 298 - 50 - 50 =
             // 198, and column 2 stays at 50.
             s.add(false, false, 0, 10000);
             s.add(false, true, 0, 10000);
             s.add(false, true, 0, 10000);
         },
         300,
         true,
         {50, 50, 50},
         {0, 0, 0},
         {50, 198, 50},
         0,
         10000,
         false},
        {"a hidden column counts nothing",
         WZColumnSpec::C_SizeKeep,
         [](WZColumnSpec& s) {
             // Counting the hidden 50 would give 110 and exceed the 100 available; without it the
             // row is 60 wide.
             s.add(false, false, 0, 10000);
             s.m_column[0].m_hidden = true;
         },
         100,
         false,
         {50, 60},
         {0, 0},
         {0, 60},
         0,
         10000,
         false},
        {"show all: the fill column shrinks, not below its minimum",
         WZColumnSpec::C_SizeKeep,
         [](WZColumnSpec& s) {
             // 60 + 80 exceeds 98 by 42, which would leave the fill column 18, so its minimum of
             // 30 holds and the row stays too wide. In the next case 20 - 32 would be negative and
             // ends at 0.
             s.add(false, true, 30, 10000);
             s.m_showAllColumns = true;
         },
         100,
         false,
         {60, 80},
         {0, 0},
         {30, 80},
         0,
         10000,
         true},
        {"show all: a fill column squeezed to 0 gets 0",
         WZColumnSpec::C_SizeKeep,
         [](WZColumnSpec& s) { s.m_showAllColumns = true; },
         50,
         false,
         {60, 20},
         {0, 0},
         {60, 0},
         0,
         10000,
         true},
        {"computed width without a cap takes the total",
         WZColumnSpec::C_SizeKeep,
         [](WZColumnSpec& s) { s.set_widget(false, true, false, 10, 0, false, false, 0, 10000); },
         50,
         false,
         {60, 20},
         {0, 0},
         {60, 20},
         10,
         82,
         true},
        {"computed width is capped by a positive maximum",
         WZColumnSpec::C_SizeKeep,
         [](WZColumnSpec& s) { s.set_widget(false, true, true, 10, 70, false, false, 0, 10000); },
         500,
         false,
         {60, 20},
         {0, 0},
         {60, 20},
         70,
         70,
         true},
        {"forced computed width fits exactly",
         WZColumnSpec::C_SizeKeep,
         [](WZColumnSpec& s) { s.set_widget(false, true, true, 200, 10000, false, false, 0, 10000); },
         50,
         true,
         {60, 20},
         {0, 0},
         {60, 138},
         200,
         200,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The -1 names no fill column, so the last column fills unless a detail asks to.
        WZColumnSpec spec(c.mode, -1);
        c.setup(spec);
        // Copied after setup, so the final comparison covers what setup added.
        const WZColumnSpec before(spec);
        std::vector<int> widths;
        int minWidth = -1;
        int maxWidth = -1;
        bool tooWide = false;
        spec.calculate(c.available, 0, c.fill, c.actual, c.contents, widths, minWidth, maxWidth, tooWide);
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(minWidth, c.minWidth);
        EXPECT_EQ(maxWidth, c.maxWidth);
        EXPECT_EQ(tooWide, c.tooWide);
        EXPECT_TRUE(spec == before) << "the spec itself is not changed";
    }
}

TEST(WZColumnSpec, AdjustHeightCapsComputedHeightsAndRemembersTheWidgetsOwn)
{
    const struct
    {
        const char* name;
        bool resize, force;
        // Limits held in the specification before the call. A computed height is the contents plus
        // 5: 305 stays under 1000 but is cut to 200 by a maximum of 200, and 155 under a maximum
        // of 100 still ends at the minimum of 200.
        int specMin, specMax;
        int available, contents;
        // The widget's own limits, overwritten by the call. When the height is not computed, 0
        // means not given and the specification's value is used, while another value is stored
        // there: 0 and 400 against 30 and 10000 give 30 and 400.
        int minIn, maxIn;
        int minHeight, maxHeight;
        bool tooHigh;
        int storedMin, storedMax;
    } cases[] = {
        {"computed and forced: both limits follow the rows", true, true, 0, 1000, 100, 300, 0, 0, 305, 305, false, 0,
         1000},
        {"computed rows beyond the maximum are too high", true, true, 0, 200, 100, 300, 0, 0, 200, 200, true, 0, 200},
        {"the minimum wins over the maximum", true, true, 200, 100, 100, 150, 0, 0, 200, 200, true, 200, 100},
        {"not forced: the widget may be shorter than its rows", true, false, 50, 1000, 100, 95, 0, 0, 50, 100, true, 50,
         1000},
        {"own limits: a given maximum is stored, a zero minimum read", false, false, 30, 10000, 100, 50, 0, 400, 30,
         400, false, 30, 400},
        {"own limits: rows taller than the widget", false, false, 0, 10000, 100, 120, 10, 0, 10, 10000, true, 10,
         10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZColumnSpec spec(WZColumnSpec::C_SizeKeep, -1);
        spec.set_widget(false, false, false, 0, 10000, c.resize, c.force, c.specMin, c.specMax);
        int minHeight = c.minIn;
        int maxHeight = c.maxIn;
        // Starts as the opposite of the expected answer, so the call has to write it.
        bool tooHigh = !c.tooHigh;
        // The return value tells whether the height was computed from the rows.
        EXPECT_EQ(spec.adjust_height(c.available, c.contents, 5, minHeight, maxHeight, tooHigh), c.resize);
        EXPECT_EQ(minHeight, c.minHeight);
        EXPECT_EQ(maxHeight, c.maxHeight);
        EXPECT_EQ(tooHigh, c.tooHigh);
        EXPECT_EQ(spec.m_minHeight, c.storedMin);
        EXPECT_EQ(spec.m_maxHeight, c.storedMax);
    }
}

TEST(WZColumnSpec, BadMeasurementsRaiseAnAssertionAndWriteNothing)
{
    WZColumnSpec spec(WZColumnSpec::C_SizeKeep, -1);
    const struct
    {
        const char* name;
        std::vector<int> actual, contents;
        const char* message;
    } cases[] = {
        {"no columns", {}, {}, "Assertion Failed: actual.size() > 0"},
        {"lengths differ", {10, 20}, {10}, "Assertion Failed: actual.size() == contents.size()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Marker values that a call failing halfway would overwrite.
        std::vector<int> widths = {7};
        int minWidth = 1;
        int maxWidth = 2;
        bool tooWide = true;
        try {
            spec.calculate(100, 0, true, c.actual, c.contents, widths, minWidth, maxWidth, tooWide);
            ADD_FAILURE() << "no error raised";
        } catch (WZErrDetails& error) {
            EXPECT_EQ(error.get_details(WZErrAspectSystem), c.message);
        }
        // Clears what the assertion recorded, so the next case does not start with it.
        get_wzerror()->clear_all();
        EXPECT_EQ(widths, std::vector<int>{7});
        EXPECT_EQ(minWidth, 1);
        EXPECT_EQ(maxWidth, 2);
    }
}

TEST(WZColumnSpec, CopiesCompareEqualAndSetDefaultsKeepsTheMode)
{
    WZColumnSpec spec(WZColumnSpec::C_SizeContents, 3);
    spec.add(true, true, 5, 50);
    spec.set_widget(true, true, true, 1, 2, true, true, 3, 4);
    WZColumnSpec copy(spec);
    EXPECT_TRUE(copy == spec);
    // The copy has its own columns, so hiding one there leaves spec alone and breaks equality.
    // With a single column, indexes 1 and -1 are out of range and give a null pointer that callers
    // must check for.
    copy.edit_column(0)->m_hidden = true;
    EXPECT_FALSE(copy == spec);
    EXPECT_EQ(copy.edit_column(1), nullptr);
    EXPECT_EQ(copy.edit_column(-1), nullptr);
    // The reset drops the columns and takes the maximum height from 4 back to 10000, but the mode
    // and fill column given to the constructor survive.
    spec.set_defaults(true);
    EXPECT_TRUE(spec.m_column.empty());
    EXPECT_EQ(spec.m_mode, WZColumnSpec::C_SizeContents);
    EXPECT_EQ(spec.m_fillColumn, 3);
    EXPECT_EQ(spec.m_maxHeight, 10000);
    std::ostringstream dumped;
    // Prints the copy because it still has a column after the reset, while spec has none.
    dumped << copy;
    EXPECT_NE(dumped.str().find("WZColumnSpec"), std::string::npos);
    EXPECT_NE(dumped.str().find("WZColumnDetails"), std::string::npos);
}
