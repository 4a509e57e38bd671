/*
 * Checks the rectangle and point value types: growing a rectangle, mapping coordinates between
 * rectangles, the valid flag and the text dump. The flag decides whether a rectangle's extents
 * count when rectangles are joined, while a point's coordinates count regardless.
 */
#include "LibCore/values/wzpoint.h"
#include "LibCore/values/wzrect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

void expect_extents(const WZRect& r, double xmin, double xmax, double ymin, double ymax, bool valid)
{
    EXPECT_EQ(r.get_xmin(), xmin);
    EXPECT_EQ(r.get_xmax(), xmax);
    EXPECT_EQ(r.get_ymin(), ymin);
    EXPECT_EQ(r.get_ymax(), ymax);
    EXPECT_EQ(r.is_valid(), valid);
}

// set_extents marks a rectangle valid, but the single setters leave the flag alone. An invalid
// rectangle with chosen extents can therefore be built only through the setters.
WZRect make_rect(double xmin, double xmax, double ymin, double ymax, bool valid)
{
    WZRect r;
    r.set_extents(xmin, xmax, ymin, ymax);
    if (!valid) {
        WZRect invalid;
        invalid.set_xmin(xmin);
        invalid.set_xmax(xmax);
        invalid.set_ymin(ymin);
        invalid.set_ymax(ymax);
        return invalid;
    }
    return r;
}

} // namespace

TEST(WZRect, GrowsToTakeInPoints)
{
    WZRect r;
    expect_extents(r, 0, 1, 0, 1, false);
    // The rectangle is still invalid, so its default 0 to 1 extents are dropped and it shrinks to
    // the point itself.
    r.extend(2, 3);
    expect_extents(r, 2, 2, 3, 3, true);
    r.extend(-1, 5);
    expect_extents(r, -1, 2, 3, 5, true);
    r.extend(0, 4); // inside: nothing moves
    expect_extents(r, -1, 2, 3, 5, true);

    // A point's coordinates count whatever its valid flag.
    WZPoint unset;
    // An unset point lies at 0, 0. Only ymin moves, from 3 to 0, as x = 0 is already within -1 to
    // 2.
    r.extend(unset);
    expect_extents(r, -1, 2, 0, 5, true);
    EXPECT_DOUBLE_EQ(r.get_width(), 3);
    EXPECT_DOUBLE_EQ(r.get_height(), 5);
}

TEST(WZRect, TakesInOtherRectangles)
{
    const struct
    {
        WZRect target;
        WZRect other;
        WZRect expected;
        const char* why;
    } cases[] = {
        {make_rect(0, 10, 0, 10, true), make_rect(-5, 5, 2, 20, true), make_rect(-5, 10, 0, 20, true), "union"},
        {make_rect(0, 10, 0, 10, true), make_rect(-5, 50, -5, 50, false), make_rect(0, 10, 0, 10, true),
         "invalid other changes nothing"},
        {make_rect(0, 1, 0, 1, false), make_rect(3, 4, 5, 6, false), make_rect(3, 4, 5, 6, false),
         "invalid target copies an invalid other"},
        {make_rect(0, 1, 0, 1, false), make_rect(3, 4, 5, 6, true), make_rect(3, 4, 5, 6, true),
         "invalid target copies a valid other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        WZRect r(c.target);
        r.extend(c.other);
        EXPECT_TRUE(r == c.expected) << c.why;
    }
}

TEST(WZRect, MapsCoordinatesLinearlyFromASourceRectangle)
{
    WZRect target = make_rect(0, 100, 0, 50, true);
    WZRect source = make_rect(10, 20, 0, 1, true);
    // 15 is halfway from 10 to 20, so it lands halfway from 0 to 100. Likewise 30 is two source
    // widths from the start and gives 200.
    EXPECT_DOUBLE_EQ(target.mapX(source, 15), 50);
    EXPECT_DOUBLE_EQ(target.mapY(source, 0.5), 25);
    EXPECT_DOUBLE_EQ(target.mapX(source, 10), 0);
    EXPECT_DOUBLE_EQ(target.mapX(source, 30), 200); // no clamping

    WZRect flat = make_rect(5, 5, 0, 1, true);
    // The source has no width, so the mapping divides 1 by 0; the result is not finite and no
    // error is raised.
    EXPECT_FALSE(std::isfinite(target.mapX(flat, 6)));
}

TEST(WZRect, SettersKeepTheFlagAndDumpListsEveryMember)
{
    WZRect r;
    r.set_xmax(2.5);
    EXPECT_FALSE(r.is_valid());
    std::ostringstream os;
    os << r;
    EXPECT_EQ(os.str(), "WZRect\n xMin:  0\n xMax:  2.5\n yMin:  0\n yMax:  1\n valid: 0\n");
    EXPECT_FALSE(r == make_rect(0, 2.5, 0, 1, true)); // the flag takes part in equality
}

TEST(WZPoint, EqualityIgnoresTheValidFlag)
{
    WZPoint a;
    EXPECT_FALSE(a.is_valid());
    WZPoint b(0, 0);
    EXPECT_TRUE(b.is_valid());
    EXPECT_TRUE(a == b);

    WZPoint c;
    // Unlike the rectangle's setters, setting one coordinate makes a point valid.
    c.set_y(4);
    EXPECT_TRUE(c.is_valid());
    EXPECT_EQ(c.get_x(), 0);
    EXPECT_FALSE(c == b);

    std::ostringstream os;
    os << WZPoint(1.5, -2);
    EXPECT_EQ(os.str(), "WZPoint\n x:     1.5\n y:     -2\n valid: 1\n");
}
