#pragma once

#include <QEvent>
#include <QGestureRecognizer>
#include <QPointF>

#include <ostream>

class WZSwipeGesture;

// Recognises a one-finger swipe from touch events (mouse events are not
// looked at): more than 50 pixels of travel, no turn back of more than 6
// pixels along an axis at a step, one direction kept, that of the axis
// with the larger total travel (vertical on a tie); reported at the lift.
class WZSwipeGestureRecognizer : public QGestureRecognizer
{
public:
    static const int C_StepPixels = 50;
    static const int C_TurnPixels = 6;

    WZSwipeGestureRecognizer() = default;
    void set_defaults(bool) {}
    virtual void dump(std::ostream& os, int indent) const;

    QGesture* create(QObject* target) override;
    Result recognize(QGesture* state, QObject* watched, QEvent* event) override;
    void reset(QGesture* state) override;

    // The rule of one touch event on a gesture: `started` is whether Qt has
    // started the gesture, `points` the number of touch points, `start`
    // and `pos` the first point's start and current screen positions.
    static Result step(WZSwipeGesture& gesture, bool started, QEvent::Type type, int points, const QPointF& start,
                       const QPointF& pos);
};

std::ostream& operator<<(std::ostream& os, const WZSwipeGestureRecognizer& recognizer);
