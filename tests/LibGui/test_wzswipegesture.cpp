// Swipes and taps.
//   Steps:   the recogniser's rule over touch points: travel past 50 px,
//            the axis with more travel, turns back and second fingers.
//   Taps:    only a tap more than 500 ms after the one before is quick.
//   Through: a synthetic touch sequence reaches a widget through the
//            recogniser the application registered.
#include "LibGui/qt/wzgesturehandlerqt.h"
#include "LibGui/qt/wzswipegesture.h"
#include "LibGui/qt/wzswipegesturerecognizer.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QGestureEvent>
#include <QTest>
#include <QWidget>

#include <vector>

namespace {

using R = QGestureRecognizer;

struct Move
{
    int points;
    int x, y;
};

// Runs one touch from (100, 100) through the moves and the lift; what the
// lift gives, and the gesture as it stands.
R::Result run_touch(const std::vector<Move>& moves, WZSwipeGesture& gesture)
{
    const QPointF start(100, 100);
    bool started = false;
    R::Result result = WZSwipeGestureRecognizer::step(gesture, started, QEvent::TouchBegin, 1, start, start);
    for (const Move& m : moves) {
        result = WZSwipeGestureRecognizer::step(gesture, started, QEvent::TouchUpdate, m.points, start,
                                                QPointF(100 + m.x, 100 + m.y));
        if (result == R::CancelGesture)
            return result;
        started = started || result == R::TriggerGesture;
    }
    return WZSwipeGestureRecognizer::step(gesture, started, QEvent::TouchEnd, 1, start, start);
}

// A widget that grabs the swipe and records what its handler is given.
class SwipeTarget : public QWidget, public WZGestureHandlerQt
{
public:
    SwipeTarget()
        : WZGestureHandlerQt(false, this)
    {
        grabGesture(WZSwipeGesture::C_WZSwipeGestureID);
        setAttribute(Qt::WA_AcceptTouchEvents);
    }
    bool handle_swipe(const WZSwipeGesture& gesture) override
    {
        ++swipes;
        right = gesture.is_right();
        return true;
    }
    bool event(QEvent* e) override { return handle_event(e, pos(), false, false) || QWidget::event(e); }
    int swipes = 0;
    bool right = false;
};

} // namespace

TEST(WZSwipeGestureRecognizer, OneFingerTravelGivesOneDirection)
{
    const struct
    {
        const char* name;
        std::vector<Move> moves;
        R::Result expectEnd;
        bool right, down;
    } cases[] = {
        {"50 px right is not yet a swipe", {{1, 50, 0}}, R::CancelGesture, false, false},
        {"51 px right is a right swipe", {{1, 51, 0}}, R::FinishGesture, true, false},
        {"60 right and 40 down is right", {{1, 60, 40}}, R::FinishGesture, true, false},
        {"40 right and 60 down is down", {{1, 40, 60}}, R::FinishGesture, false, true},
        {"55 and 55 is down", {{1, 55, 55}}, R::FinishGesture, false, true},
        {"a turn back of 10 px at a step cancels", {{1, 60, 0}, {1, 50, 55}}, R::CancelGesture, false, false},
        {"a turn back within a step keeps the swipe", {{1, 60, 0}, {1, 50, 0}}, R::FinishGesture, true, false},
        {"two fingers cancel", {{2, 60, 0}}, R::CancelGesture, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZSwipeGesture gesture;
        EXPECT_EQ(run_touch(c.moves, gesture), c.expectEnd);
        if (c.expectEnd == R::FinishGesture) {
            EXPECT_EQ(gesture.is_right(), c.right);
            EXPECT_EQ(gesture.is_down(), c.down);
            EXPECT_FALSE(gesture.is_left());
            EXPECT_FALSE(gesture.is_up());
        }
    }
}

TEST(WZSwipeGestureRecognizer, AnUpdateWithoutABeginCancels)
{
    WZSwipeGesture gesture;
    EXPECT_EQ(WZSwipeGestureRecognizer::step(gesture, false, QEvent::TouchUpdate, 1, QPointF(1, 1), QPointF(90, 1)),
              R::CancelGesture);
}

TEST(WZGestureHandlerQt, OnlyATapLongAfterTheOneBeforeIsQuick)
{
    guitest::app();
    QWidget owner;
    WZGestureHandlerQt handler(false, &owner);
    const QTime first(10, 0, 0, 0);
    EXPECT_FALSE(handler.note_tap(first)) << "the first tap a handler sees";
    EXPECT_FALSE(handler.note_tap(first.addMSecs(300))) << "300 ms after the first";
    EXPECT_TRUE(handler.note_tap(first.addMSecs(900))) << "600 ms after the second";
    handler.note_hold(first.addMSecs(1000));
    EXPECT_FALSE(handler.note_tap(first.addMSecs(1400))) << "within 500 ms of a tap-and-hold";
}

TEST(WZGestureHandlerQt, ATouchSwipeReachesTheWidgetThroughTheRegisteredRecogniser)
{
    guitest::app();
    ASSERT_GT(int(WZSwipeGesture::C_WZSwipeGestureID), int(Qt::CustomGesture) - 1);
    SwipeTarget target;
    target.resize(400, 300);
    target.show();
    // Qt keeps a registered touch device for the life of the process; one,
    // held here, stays reachable.
    static QTouchDevice* const device = QTest::createTouchDevice();
    QTest::touchEvent(&target, device).press(0, QPoint(50, 150), &target);
    QTest::touchEvent(&target, device).move(0, QPoint(150, 150), &target);
    QTest::touchEvent(&target, device).release(0, QPoint(150, 150), &target);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.swipes, 1);
    EXPECT_TRUE(target.right);
}
