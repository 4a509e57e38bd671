/*
 * Moves panels in and out of view by animating the geometry of their widget, and records how far a
 * move has got. A slide works out a start or end rectangle, hands it to start_animation and then
 * sets a passing state such as opening or hiding. open_complete and hide_complete turn that into
 * open or hidden; no slide calls them, so whoever listens to the animation's finished() has to.
 */
#include "LibGui/qt/wzanimatedqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

#include <QWidget>

WZAnimatedQt::WZAnimatedQt()
    : m_closing(false)
    , m_state(E_StateNone)
    , m_fullscreen(false)
    , m_replace(false)
    , m_autoClose(false)
    , m_mode(E_ModeBoth)
{
    // Takes a pushed mode if one is waiting; otherwise the E_ModeBoth set above stays.
    set_defaults(false);
}

WZAnimatedQt::~WZAnimatedQt() = default;

std::vector<WZAnimatedQt::E_Mode>& WZAnimatedQt::mode_stack()
{
    // One stack shared by all panels and built on first use, so a mode can be pushed before any
    // panel exists.
    static std::vector<E_Mode> stack;
    return stack;
}

// More than a reset: a call also pops a waiting mode, so calling it on an existing panel uses up
// the mode meant for the next one. The fullscreen flag is left as it is.
void WZAnimatedQt::set_defaults(bool)
{
    m_state = E_StateNone;
    m_closing = false;
    m_replace = false;
    m_autoClose = false;
    std::vector<E_Mode>& stack = mode_stack();
    if (!stack.empty()) {
        m_mode = stack.back();
        stack.pop_back();
    }
}

void WZAnimatedQt::push_mode(E_Mode mode)
{
    mode_stack().push_back(mode);
}

void WZAnimatedQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZAnimatedQt", os, indent);
    d.add_entry("m_closing", m_closing ? "true" : "false");
    d.add_entry("m_replace", m_replace ? "true" : "false");
    d.add_entry("m_autoClose", m_autoClose ? "true" : "false");
    d.add_entry("m_mode", std::to_string(m_mode));
}

std::ostream& operator<<(std::ostream& os, const WZAnimatedQt& animated)
{
    animated.dump(os, 0);
    return os;
}

int WZAnimatedQt::open_complete()
{
    if (QWidget* widget = get_widget())
        widget->show();
    m_state = E_StateOpen;
    return WZErrC_ok;
}

int WZAnimatedQt::update_display()
{
    return WZErrC_ok;
}

int WZAnimatedQt::initialise()
{
    QWidget* widget = get_widget();
    m_state = widget != nullptr && widget->isVisible() ? E_StateOpen : E_StateNone;
    return WZErrC_ok;
}

int WZAnimatedQt::start_animation(const QRect& from, const QRect& to, bool closing)
{
    QWidget* widget = get_widget();
    const bool animated = m_mode == E_ModeBoth || (m_mode == E_ModeOpen && !closing)
                          || (m_mode == E_ModeClose && closing);
    // Qt refuses a new target while the animation is running. Stopping a move early emits no
    // finished(), so an interrupted move is not reported as ended.
    m_animation.stop();
    m_animation.setTargetObject(widget);
    m_animation.setPropertyName("geometry");
    // Placed before it is shown, so that the widget does not flash up at its old position.
    widget->setGeometry(animated ? from : to);
    widget->show();
    m_animation.setStartValue(animated ? from : to);
    m_animation.setEndValue(to);
    // 1 ms rather than 0, because a zero-length animation would finish inside start(), before the
    // calling slide has set its state.
    m_animation.setDuration(animated ? C_SlideMsec : 1);
    // The animation is a member of this object, so Qt must not delete it when it stops.
    m_animation.start(QAbstractAnimation::KeepWhenStopped);
    return WZErrC_ok;
}

int WZAnimatedQt::slide_open(const QRect& rect, E_Direction direction)
{
    QRect start = rect;
    // For a rect from left 100 to right 299, E_Left starts at 300 to 499 and E_Right at -100 to
    // 99: the same width, just beyond the edge.
    switch (direction) {
    case E_Left:
        start.setLeft(rect.right() + 1);
        start.setRight(2 * rect.right() - rect.left() + 1);
        break;
    case E_Right:
        start.setRight(rect.left() - 1);
        start.setLeft(2 * rect.left() - rect.right() - 1);
        break;
    case E_Up:
        start.setTop(rect.bottom() + 1);
        start.setBottom(2 * rect.bottom() - rect.top() + 1);
        break;
    case E_Down:
        start.setBottom(rect.top() - 1);
        start.setTop(2 * rect.top() - rect.bottom() - 1);
        break;
    }
    start_animation(start, rect, false);
    m_state = E_StateOpening;
    return WZErrC_ok;
}

int WZAnimatedQt::slide_to(const QRect& rect)
{
    start_animation(get_widget()->geometry(), rect, false);
    m_state = E_StateOpening;
    return WZErrC_ok;
}

namespace {
// The end of a move out of sight: one edge moves, the other three stay.
// Left and up move by the size + 2 (left by size - 2 when hiding), right
// and down collapse to the last two pixels.
QRect out_of_sight(const QRect& current, WZAnimatedQt::E_Direction direction, int leftShift)
{
    QRect end = current;
    switch (direction) {
    case WZAnimatedQt::E_Left:
        // From 100 to 299, a shift of +1 gives a left edge of -98 and a shift of -3 gives -102.
        end.setLeft(2 * current.left() - current.right() + leftShift);
        break;
    case WZAnimatedQt::E_Right:
        end.setLeft(current.right() - 1);
        break;
    case WZAnimatedQt::E_Up:
        end.setTop(2 * current.top() - current.bottom() - 3);
        break;
    case WZAnimatedQt::E_Down:
        end.setTop(current.bottom() - 1);
        break;
    }
    return end;
}
} // namespace

int WZAnimatedQt::slide_hide(E_Direction direction)
{
    const QRect current = get_widget()->geometry();
    start_animation(current, out_of_sight(current, direction, +1), true);
    m_state = E_StateHiding;
    return WZErrC_ok;
}

int WZAnimatedQt::slide_close(E_Direction direction)
{
    QWidget* widget = get_widget();
    const QRect current = widget->geometry();
    // At a fixed size the geometry animation only moves the widget, so
    // only the end rectangle's top-left corner counts.
    widget->setFixedSize(current.size());
    start_animation(current, out_of_sight(current, direction, -3), true);
    m_state = E_StateClosing;
    return WZErrC_ok;
}

int WZAnimatedQt::open_inplace(const QRect& rect)
{
    // No animation runs here, so no finished() follows: the state stays opening until
    // open_complete is called.
    m_state = E_StateOpening;
    QWidget* widget = get_widget();
    widget->setGeometry(rect);
    widget->show();
    widget->lower();
    return WZErrC_ok;
}

int WZAnimatedQt::hide_inplace()
{
    // Only puts the widget beneath its siblings; it stays visible until hide_complete.
    get_widget()->lower();
    m_state = E_StateHiding;
    return WZErrC_ok;
}

int WZAnimatedQt::hide_complete()
{
    get_widget()->hide();
    m_state = E_StateHidden;
    return WZErrC_ok;
}
