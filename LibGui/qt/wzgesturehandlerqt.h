#pragma once

#include <QPoint>
#include <QPointer>
#include <QTime>

#include <functional>
#include <ostream>

class QAbstractScrollArea;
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
    // The swipe rule of the text widgets: the first direction that holds,
    // tried left, right, up, down, emits the widget's signal swipe_left(),
    // swipe_right(), swipe_up() or swipe_down() when `connected` says that
    // signal (in SIGNAL() notation) has a receiver, and the swipe is handled;
    // otherwise it is passed on (pass_swipe) and that answer returned. A
    // swipe with no direction counts as handled. `connected` is asked by the
    // widget's own class, as QObject::receivers is not public.
    static bool follow_swipe_rule(QWidget* widget, const WZSwipeGesture& gesture,
                                  const std::function<bool(const char* signal)>& connected);
    // The touch form of a text view on a phone or tablet: a thin vertical
    // scroll bar, none across, kinetic scrolling that follows the finger,
    // and the swipe gesture grabbed.
    static void set_touch_scrolling(QAbstractScrollArea* area);

private:
    QWidget* m_owner;
    bool m_editable;
    QPointer<WZPlatformMenuQt> m_menu;
    QTime m_lastTap;
    bool m_platformMenu;
};

std::ostream& operator<<(std::ostream& os, const WZGestureHandlerQt& handler);
