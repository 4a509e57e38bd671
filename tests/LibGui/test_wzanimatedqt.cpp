// The slide mix-in, offscreen; animations are run to their end, not waited on.
//   Moves:  animated moves target "geometry" over 250 ms; unanimated ones
//           take 1 ms to their end and still signal finished.
//   Slides: where opening, closing and hiding start and end.
//   Modes:  a pushed mode applies to the next panel only.
#include "LibGui/qt/wzwidgetqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// The panels are widgets, so the application object has to exist before a test builds one.
class Slide : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }
};

// Runs a panel's animation to its end at once.
void finish(WZAnimatedQt& panel)
{
    // Setting the time to the total duration takes a running animation to its last value and makes
    // it emit finished, with no event loop and no waiting.
    QPropertyAnimation& animation = panel.animation();
    animation.setCurrentTime(animation.totalDuration());
}

} // namespace

TEST_F(Slide, AnimatedAndUnanimatedMovesBothSignalTheirEnd)
{
    // "closing" tells the panel which half of its mode applies: with open only, an opening move
    // takes 250 ms and a closing one 1 ms.
    const struct
    {
        const char* name;
        WZAnimatedQt::E_Mode mode;
        bool closing;
        int expectDuration;
    } cases[] = {
        {"both: an opening move is animated", WZAnimatedQt::E_ModeBoth, false, 250},
        {"open only: an opening move is animated", WZAnimatedQt::E_ModeOpen, false, 250},
        {"open only: a closing move jumps", WZAnimatedQt::E_ModeOpen, true, 1},
        {"close only: a closing move is animated", WZAnimatedQt::E_ModeClose, true, 250},
        {"close only: an opening move jumps", WZAnimatedQt::E_ModeClose, false, 1},
        {"none: every move jumps", WZAnimatedQt::E_ModeNone, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZWidgetQt panel;
        panel.set_animate(c.mode);
        // The spy is connected before the move starts, so no signal can be missed.
        QSignalSpy finished(&panel.animation(), &QAbstractAnimation::finished);
        const QRect from(0, 0, 100, 50);
        const QRect to(200, 0, 100, 50);
        panel.start_animation(from, to, c.closing);
        EXPECT_EQ(panel.animation().propertyName(), "geometry");
        EXPECT_EQ(panel.animation().targetObject(), &panel);
        EXPECT_EQ(panel.animation().duration(), c.expectDuration);
        // A move that jumps starts at its own end value, so nothing in between is drawn. An
        // animated one starts at "from".
        EXPECT_EQ(panel.animation().startValue().toRect(), c.expectDuration == 1 ? to : from);
        finish(panel);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(panel.geometry(), to);
    }
}

TEST_F(Slide, OpeningEntersFromTheEdgeItMovesAwayFrom)
{
    WZWidgetQt panel;
    // A QRect built from two points includes both corners: 400 to 800 is 401 pixels wide.
    const QRect column(QPoint(400, 0), QPoint(800, 300));
    panel.slide_open(column, WZAnimatedQt::E_Left);
    const QRect start = panel.animation().startValue().toRect();
    // Moving left, the panel starts just past the column's right edge, at 800 + 1 = 801, and with
    // its width of 401 reaches to 1201.
    EXPECT_EQ(start.left(), 801);
    EXPECT_EQ(start.right(), 1201);
    EXPECT_EQ(panel.get_state(), WZAnimatedQt::E_StateOpening);
    finish(panel);
    EXPECT_EQ(panel.geometry(), column);
    // The state is still opening once the slide has started; open_complete() is the step that must
    // leave it open.
    EXPECT_EQ(panel.open_complete(), WZErrC_ok);
    EXPECT_EQ(panel.get_state(), WZAnimatedQt::E_StateOpen);
}

TEST_F(Slide, ClosingRightKeepsTheWidthAndEndsOnTheLastPixel)
{
    WZWidgetQt panel;
    panel.setGeometry(QRect(QPoint(400, 0), QPoint(800, 300)));
    panel.slide_close(WZAnimatedQt::E_Right);
    EXPECT_EQ(panel.get_state(), WZAnimatedQt::E_StateClosing);
    finish(panel);
    // The left edge stops at 799, one short of the old right edge of 800. The panel is moved, not
    // squeezed, so its width is still 401.
    EXPECT_EQ(panel.geometry().left(), 799);
    EXPECT_EQ(panel.width(), 401);
}

TEST_F(Slide, HidingLeftMovesTheLeftEdgeAndKeepsTheRight)
{
    WZWidgetQt panel;
    panel.setGeometry(QRect(QPoint(400, 0), QPoint(800, 300)));
    panel.slide_hide(WZAnimatedQt::E_Left);
    EXPECT_EQ(panel.get_state(), WZAnimatedQt::E_StateHiding);
    // Unlike closing, hiding resizes: the left edge goes from 400 to 1 while the right stays at
    // 800, so the width grows from 401 to 800.
    EXPECT_EQ(panel.animation().endValue().toRect(), QRect(QPoint(1, 0), QPoint(800, 300)));
    finish(panel);
    panel.hide_complete();
    EXPECT_EQ(panel.get_state(), WZAnimatedQt::E_StateHidden);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(Slide, APushedModeAppliesToTheNextPanelOnly)
{
    // The mode is taken by the next panel built, so the order of the two declarations matters: the
    // first uses it up and the second is back at the default of both.
    WZAnimatedQt::push_mode(WZAnimatedQt::E_ModeNone);
    WZWidgetQt first;
    WZWidgetQt second;
    EXPECT_EQ(first.get_animate(), WZAnimatedQt::E_ModeNone);
    EXPECT_EQ(second.get_animate(), WZAnimatedQt::E_ModeBoth);
    EXPECT_EQ(second.initialise(), WZErrC_ok);
    EXPECT_EQ(second.get_state(), WZAnimatedQt::E_StateNone) << "a hidden widget is not open";
}
