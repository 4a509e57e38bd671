#pragma once

#include <QPoint>
#include <QPointer>
#include <QTime>

#include <ostream>

class QEvent;
class QWidget;
class WZPlatformMenuQt;
class WZSwipeGesture;

// The touch mix-in of touch-aware widgets: turns Qt's gesture events into
// tap-and-hold, quick tap and swipe calls on the widget. By default both
// taps pop up the touch edit bar; a swipe goes to handle_swipe, and a
// widget that does not use it passes it to its nearest handling ancestor.
// Mouse and keyboard events are never taken.
class WZGestureHandlerQt
{
public:
    // A tap counts as quick only when the tap or hold before it lies more
    // than this long before it.
    static const int C_QuickTapMsec = 500;

    WZGestureHandlerQt(bool editable, QWidget* owner);
    virtual ~WZGestureHandlerQt();
    WZGestureHandlerQt(const WZGestureHandlerQt&) = delete;
    WZGestureHandlerQt& operator=(const WZGestureHandlerQt&) = delete;
    void set_defaults(bool withBase = true);

    virtual void dump(std::ostream& os, int indent) const;
    // Not handled (false) unless a widget overrides it.
    virtual bool handle_swipe(const WZSwipeGesture& gesture);
    virtual bool tap_and_hold(QPoint& point, bool has_selection);
    virtual bool quick_tap(QPoint& point, bool has_selection);

    bool get_platformmenu() const { return m_platformMenu; }
    void set_platformmenu(bool platformMenu) { m_platformMenu = platformMenu; }
    // The edit bar, made on first use as a child of the owner.
    WZPlatformMenuQt* menu();

    // The owner's event() offers every event here first and handles it
    // itself only when this returns false. `pos` stands in for a gesture
    // without a position; `taps` says whether quick taps count.
    bool handle_event(QEvent* event, QPoint pos, bool taps, bool has_selection);
    // Records a tap at `now`; true when it is a quick tap (a tap or hold
    // was seen before, more than C_QuickTapMsec earlier).
    bool note_tap(const QTime& now);
    void note_hold(const QTime& now) { m_lastTap = now; }

    // Hands a swipe that `widget` does not use to its nearest ancestor that
    // is a gesture handler; false when there is none.
    static bool pass_swipe(QWidget* widget, const WZSwipeGesture& gesture);

private:
    QWidget* m_owner;
    bool m_editable;
    QPointer<WZPlatformMenuQt> m_menu;
    QTime m_lastTap;
    bool m_platformMenu;
};

std::ostream& operator<<(std::ostream& os, const WZGestureHandlerQt& handler);
