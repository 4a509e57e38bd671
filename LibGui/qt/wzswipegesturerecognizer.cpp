/*
 * Turns touch events into swipe gestures. Qt calls create() for the gesture object, recognize()
 * for each event and reset() when a gesture is over; recognize() only unpacks the event, and
 * step() decides from plain values. All progress lives in the WZSwipeGesture, so the recognizer
 * itself has no state.
 */
#include "LibGui/qt/wzswipegesturerecognizer.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibGui/qt/wzswipegesture.h"

#include <QTouchEvent>
#include <QWidget>

#include <cstdlib>

void WZSwipeGestureRecognizer::dump(std::ostream& os, int indent) const
{
    WZDump d("WZSwipeGestureRecognizer", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZSwipeGestureRecognizer& recognizer)
{
    recognizer.dump(os, 0);
    return os;
}

QGesture* WZSwipeGestureRecognizer::create(QObject* target)
{
    // Qt sends touch events only to widgets with this attribute. The cast gives null for a null
    // target, which Qt passes while registering the recognizer.
    if (auto* widget = qobject_cast<QWidget*>(target))
        widget->setAttribute(Qt::WA_AcceptTouchEvents);
    return new WZSwipeGesture;
}

QGestureRecognizer::Result WZSwipeGestureRecognizer::recognize(QGesture* state, QObject*, QEvent* event)
{
    auto* gesture = qobject_cast<WZSwipeGesture*>(state);
    if (gesture == nullptr)
        return Ignore;
    const QEvent::Type type = event->type();
    // This test must come before the cast below, which is valid for touch events only.
    if (type != QEvent::TouchBegin && type != QEvent::TouchUpdate && type != QEvent::TouchEnd)
        return Ignore;
    const auto* touch = static_cast<QTouchEvent*>(event);
    const QList<QTouchEvent::TouchPoint>& points = touch->touchPoints();
    QPointF start;
    QPointF pos;
    // Without points both positions stay (0, 0); step() reads them only for an update with exactly
    // one point.
    if (!points.isEmpty()) {
        start = points.first().startScreenPos();
        pos = points.first().screenPos();
    }
    return step(*gesture, gesture->state() != Qt::NoGesture, type, points.size(), start, pos);
}

void WZSwipeGestureRecognizer::reset(QGesture* state)
{
    // Clears the anchors and the phase, or the next swipe would be measured from the old one's
    // points.
    if (auto* gesture = qobject_cast<WZSwipeGesture*>(state))
        gesture->set_defaults(true);
    QGestureRecognizer::reset(state);
}

namespace {
// The direction of a step of `delta` on one axis against the one already
// set: false when it turns back by more than the allowance.
bool keep_direction(int& direction, int delta, int positive, int negative)
{
    const int now = delta > 0 ? positive : negative;
    if (direction == WZSwipeGesture::E_None) {
        direction = now;
        return true;
    }
    // With E_Down set, a delta of -6 keeps E_Down and passes; -7 changes it to E_Up and returns
    // false.
    if (std::abs(delta) <= WZSwipeGestureRecognizer::C_TurnPixels)
        return true;
    const bool same = now == direction;
    direction = now;
    return same;
}
} // namespace

QGestureRecognizer::Result WZSwipeGestureRecognizer::step(WZSwipeGesture& gesture, bool started, QEvent::Type type,
                                                          int points, const QPointF& start, const QPointF& pos)
{
    switch (type) {
    case QEvent::TouchBegin:
        gesture.m_phase = WZSwipeGesture::E_Begun;
        return MayBeGesture;
    case QEvent::TouchEnd:
        // A lift completes the swipe only if an earlier update triggered it.
        return started ? FinishGesture : CancelGesture;
    case QEvent::TouchUpdate:
        break;
    default:
        return Ignore;
    }
    // An update without a begin, or with a second finger down, ends the attempt.
    if (gesture.m_phase == WZSwipeGesture::E_Idle || points != 1)
        return CancelGesture;
    gesture.m_phase = WZSwipeGesture::E_Moving;
    const QPoint startPoint = start.toPoint();
    if (gesture.m_currentX == 0 && gesture.m_currentY == 0) {
        gesture.m_currentX = startPoint.x();
        gesture.m_currentY = startPoint.y();
    }
    if (gesture.m_startX == 0 && gesture.m_startY == 0) {
        gesture.m_startX = startPoint.x();
        gesture.m_startY = startPoint.y();
    }
    const int dx = static_cast<int>(pos.x() - gesture.m_currentX);
    const int dy = static_cast<int>(pos.y() - gesture.m_currentY);
    // From anchor (100, 100), a move to (150, 140) is not yet a step, but (151, 140) is.
    if (std::abs(dx) <= C_StepPixels && std::abs(dy) <= C_StepPixels)
        return started ? TriggerGesture : MayBeGesture;

    const QPoint now = pos.toPoint();
    gesture.m_currentX = now.x();
    gesture.m_currentY = now.y();
    bool kept = keep_direction(gesture.m_vertical, dy, WZSwipeGesture::E_Down, WZSwipeGesture::E_Up);
    // The call stands left of && so that the horizontal direction is updated even when the
    // vertical one has turned.
    kept = keep_direction(gesture.m_horizontal, dx, WZSwipeGesture::E_Right, WZSwipeGesture::E_Left) && kept;
    const int totalX = static_cast<int>(pos.x() - gesture.m_startX);
    const int totalY = static_cast<int>(pos.y() - gesture.m_startY);
    // Totals run from the start point, not the last anchor. From (100, 100) to (110, 170) they are
    // 10 and 70, so the E_Right just set is cleared and E_Down stays.
    if (std::abs(totalY) >= std::abs(totalX))
        gesture.m_horizontal = WZSwipeGesture::E_None;
    else
        gesture.m_vertical = WZSwipeGesture::E_None;
    return kept ? TriggerGesture : CancelGesture;
}
