/*
 * Holds the state of one swipe between touch events; the recognizer's step() writes it and reset()
 * clears it.
 */
#include "LibGui/qt/wzswipegesture.h"

#include "LibCore/diagnostics/wzdump.h"

Qt::GestureType WZSwipeGesture::C_WZSwipeGestureID = static_cast<Qt::GestureType>(256);

WZSwipeGesture::WZSwipeGesture()
    : QGesture(nullptr)
{
    set_defaults(false);
}

void WZSwipeGesture::set_defaults(bool)
{
    m_horizontal = E_None;
    m_vertical = E_None;
    // Zero in both coordinates tells step() to take the touch's start point as the anchor.
    m_currentX = 0;
    m_currentY = 0;
    m_startX = 0;
    m_startY = 0;
    m_phase = E_Idle;
}

void WZSwipeGesture::dump(std::ostream& os, int indent) const
{
    WZDump d("WZSwipeGesture", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZSwipeGesture& gesture)
{
    gesture.dump(os, 0);
    return os;
}
