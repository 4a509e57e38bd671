#pragma once

#include <QGesture>

#include <ostream>

// A one-finger swipe: its direction on each axis (at most one holds once
// it is recognised), the anchor of the next step and the start point, in
// screen pixels ((0, 0) is unset), and its phase.
class WZSwipeGesture : public QGesture
{
    Q_OBJECT

public:
    // The gesture type Qt gave the one registration (256 before it).
    static Qt::GestureType C_WZSwipeGestureID;

    enum { E_None = 0, E_Left = 1, E_Right = 2, E_Up = 3, E_Down = 4 };
    enum { E_Idle = 0, E_Begun = 1, E_Moving = 2 };

    WZSwipeGesture();
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;
    virtual Qt::GestureType gestureType() const { return static_cast<Qt::GestureType>(256); }

    bool is_left() const { return m_horizontal == E_Left; }
    bool is_right() const { return m_horizontal == E_Right; }
    bool is_up() const { return m_vertical == E_Up; }
    bool is_down() const { return m_vertical == E_Down; }

    int m_horizontal;
    int m_vertical;
    int m_currentX;
    int m_currentY;
    int m_startX;
    int m_startY;
    int m_phase;
};

std::ostream& operator<<(std::ostream& os, const WZSwipeGesture& gesture);
