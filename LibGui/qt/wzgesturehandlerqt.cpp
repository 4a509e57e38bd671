/*
 * Sorts the gesture events that an owner widget offers through handle_event into holds, taps and
 * swipes, and accepts a gesture only once its handler has taken it. Holds and taps share the time
 * in m_lastTap, which decides whether a tap is quick, and by default both end at the edit bar that
 * menu() makes. Swipes go to handle_swipe; pass_swipe and follow_swipe_rule are the helpers with
 * which a widget answers a swipe or hands it upwards.
 */
#include "LibGui/qt/wzgesturehandlerqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibGui/qt/wzplatformmenuqt.h"
#include "LibGui/qt/wzswipegesture.h"

#include <QAbstractScrollArea>
#include <QGestureEvent>
#include <QScrollBar>
#include <QScroller>
#include <QWidget>

WZGestureHandlerQt::WZGestureHandlerQt(bool editable, QWidget* owner)
    : m_owner(owner)
    , m_editable(editable)
    , m_platformMenu(true)
{
    set_defaults(false);
}

WZGestureHandlerQt::~WZGestureHandlerQt()
{
    // The bar is a child of the owner, which is still alive while its
    // mix-ins are destroyed; deleting it here leaves the owner nothing to
    // delete twice.
    delete m_menu.data();
}

void WZGestureHandlerQt::set_defaults(bool)
{
    m_platformMenu = true;
}

void WZGestureHandlerQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZGestureHandlerQt", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZGestureHandlerQt& handler)
{
    handler.dump(os, 0);
    return os;
}

WZPlatformMenuQt* WZGestureHandlerQt::menu()
{
    // The QPointer turns null when the bar is deleted elsewhere, so the next call makes a new one.
    if (m_menu.isNull())
        m_menu = new WZPlatformMenuQt(m_editable, m_owner);
    return m_menu.data();
}

bool WZGestureHandlerQt::handle_swipe(const WZSwipeGesture&)
{
    return false;
}

bool WZGestureHandlerQt::tap_and_hold(QPoint& point, bool has_selection)
{
    if (m_platformMenu)
        menu()->show_at(point, has_selection);
    return true;
}

bool WZGestureHandlerQt::quick_tap(QPoint& point, bool has_selection)
{
    // The qualified call skips virtual dispatch: a widget that overrides only tap_and_hold still
    // gets this class's behaviour on a quick tap.
    return WZGestureHandlerQt::tap_and_hold(point, has_selection);
}

bool WZGestureHandlerQt::note_tap(const QTime& now)
{
    const QTime previous = m_lastTap;
    m_lastTap = now;
    // With taps at 0, 300 and 1000 ms, the first has nothing before it, the second follows by 300
    // ms and the third by 700 ms, so only the third is quick.
    return previous.isValid() && previous.msecsTo(now) > C_QuickTapMsec;
}

bool WZGestureHandlerQt::handle_event(QEvent* event, QPoint pos, bool taps, bool has_selection)
{
    if (event->type() != QEvent::Gesture)
        return false;
    auto* gestures = static_cast<QGestureEvent*>(event);
    if (QGesture* hold = gestures->gesture(Qt::TapAndHoldGesture)) {
        note_hold(QTime::currentTime());
        QPoint point = hold->hasHotSpot() ? hold->hotSpot().toPoint() : pos;
        if (tap_and_hold(point, has_selection)) {
            gestures->accept(hold);
            event->accept();
            return true;
        }
    } else if (QGesture* tap = gestures->gesture(Qt::TapGesture)) {
        if (taps && tap->state() == Qt::GestureFinished) {
            QPoint point = static_cast<QTapGesture*>(tap)->position().toPoint();
            // note_tap stands first so that the time is recorded even when quick_tap is not called
            // or declines.
            if (note_tap(QTime::currentTime()) && quick_tap(point, has_selection)) {
                gestures->accept(tap);
                event->accept();
                return true;
            }
        }
    }
    // Also reached when a hold or tap was present but not taken.
    QGesture* gesture = gestures->gesture(WZSwipeGesture::C_WZSwipeGestureID);
    auto* swipe = qobject_cast<WZSwipeGesture*>(gesture);
    if (swipe != nullptr && swipe->state() == Qt::GestureFinished && handle_swipe(*swipe)) {
        gestures->accept(swipe);
        event->accept();
        return true;
    }
    return false;
}

bool WZGestureHandlerQt::pass_swipe(QWidget* widget, const WZSwipeGesture& gesture)
{
    // The search starts at the parent, and the first handler found gives the final answer, even
    // when that is false.
    for (QWidget* w = widget != nullptr ? widget->parentWidget() : nullptr; w != nullptr; w = w->parentWidget())
        if (auto* handler = dynamic_cast<WZGestureHandlerQt*>(w))
            return handler->handle_swipe(gesture);
    return false;
}

bool WZGestureHandlerQt::follow_swipe_rule(QWidget* widget, const WZSwipeGesture& gesture,
                                           const std::function<bool(const char* signal)>& connected)
{
    const struct
    {
        bool holds;
        const char* signal;
        const char* method;
    } directions[] = {
        {gesture.is_left(), SIGNAL(swipe_left()), "swipe_left"},
        {gesture.is_right(), SIGNAL(swipe_right()), "swipe_right"},
        {gesture.is_up(), SIGNAL(swipe_up()), "swipe_up"},
        {gesture.is_down(), SIGNAL(swipe_down()), "swipe_down"},
    };
    for (const auto& d : directions) {
        if (!d.holds)
            continue;
        // The first direction that holds decides alone: a swipe both left and up with a receiver
        // only for swipe_up() is passed on.
        if (!connected(d.signal))
            return pass_swipe(widget, gesture);
        // A signal is an invokable method of its class: this emits it.
        QMetaObject::invokeMethod(widget, d.method, Qt::DirectConnection);
        return true;
    }
    return true;
}

void WZGestureHandlerQt::set_touch_scrolling(QAbstractScrollArea* area)
{
    area->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical {border: 0px #FFFFFF;background: rgba(0,0,0,0);width: 12;margin: 3px 3px 3px 3px;}"
        "QScrollBar::handle:vertical {background: #AAAAAA;border-radius: 3;min-height: 20px;}"
        "QScrollBar::add-line:vertical {height: 0px;}QScrollBar::sub-line:vertical {height: 0px;}");
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(area, QScroller::TouchGesture);
    // handle_event asks for this same gesture type; without the grab Qt would not deliver the
    // swipe to the area.
    area->grabGesture(WZSwipeGesture::C_WZSwipeGestureID);
}
