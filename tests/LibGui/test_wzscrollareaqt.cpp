// The one-direction scroll area: the content follows the area's size on
// every resize, in the scrolling direction from its minimum up.
#include "LibGui/qt/wzscrollareaqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QWidget>

namespace {
// An area of the mode, shown at the size, with a content widget; the content
// for the checks.
struct Shown
{
    Shown(int mode, int minWidth, int minHeight, int width, int height)
    {
        area.set_scrollmode(mode, minWidth, minHeight);
        area.setWidget(content);
        area.resize(width, height);
        area.show();
        QCoreApplication::processEvents();
    }
    // The application first: the area filters its events only when one is
    // there at its construction.
    bool appMade = (guitest::app(), true);
    WZScrollAreaQt area;
    QWidget* content = new QWidget;
};
} // namespace

TEST(WZScrollAreaQt, VerticalContentTakesTheAreaHeightAboveItsMinimum)
{
    const struct
    {
        const char* name;
        int height;
        int expectMin;
    } cases[] = {
        {"taller than the minimum: as high as the area", 400, 400},
        {"lower than the minimum: at least the minimum, so it scrolls", 200, 300},
        {"exactly the minimum", 300, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown(WZScrollAreaQt::SM_Vertical, 0, 300, 250, c.height);
        EXPECT_EQ(shown.content->minimumHeight(), c.expectMin);
        EXPECT_GE(shown.content->height(), c.expectMin);
        EXPECT_EQ(shown.content->maximumHeight(), 1000000);
        if (c.height == 400)
            EXPECT_EQ(shown.content->height(), 400);
    }
}

TEST(WZScrollAreaQt, VerticalContentIsAsWideAsTheAreaLessAShownBar)
{
    Shown shown(WZScrollAreaQt::SM_Vertical, 0, 0, 250, 100);
    const QScrollBar* bar = shown.area.verticalScrollBar();
    const int expect = 250 - (bar->isVisible() ? bar->width() : 0);
    EXPECT_EQ(shown.content->minimumWidth(), expect);
    EXPECT_EQ(shown.content->maximumWidth(), expect);
    EXPECT_EQ(shown.area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(WZScrollAreaQt, OtherModesFitOrMirrorOrLeaveTheContentAlone)
{
    Shown horizontal(WZScrollAreaQt::SM_Horizontal, 300, 0, 400, 120);
    EXPECT_EQ(horizontal.content->minimumWidth(), 400);
    EXPECT_EQ(horizontal.content->maximumHeight(), 120);
    EXPECT_EQ(horizontal.area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    Shown fit(WZScrollAreaQt::SM_Fit, 0, 0, 220, 130);
    EXPECT_EQ(fit.content->maximumWidth(), 220);
    EXPECT_EQ(fit.content->minimumHeight(), 130);

    Shown other(7, 0, 0, 220, 130);
    EXPECT_EQ(other.content->minimumWidth(), 0);
    EXPECT_EQ(other.content->maximumHeight(), QWIDGETSIZE_MAX);
}
