/*
 * Sends a panel's redraw requests and swipes outward to whatever surrounds it, and supplies
 * display operations that succeed without doing anything until a subclass overrides them. The
 * container pointer steers most of this: while it is set, the container stands in for the window
 * and takes the deferred redraws. Events go through the gesture handler before QWidget sees them.
 */
#include "LibGui/qt/wzwidgetqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzswipegesture.h"
#include "LibGui/qt/wzwidgetcontainerqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

WZWidgetQt::WZWidgetQt(QWidget* parent)
    : QWidget(parent)
    , WZGestureHandlerQt(false, this)
    , m_isContainer(false)
    , m_container(nullptr)
{
    set_defaults(false);
}

WZWidgetQt::~WZWidgetQt() = default;

void WZWidgetQt::set_defaults(bool)
{
    // Qt delivers gesture events of a type only to widgets that have grabbed it, so on the desktop
    // no swipe comes this way.
    if (WZWindow::is_mobile())
        grabGesture(WZSwipeGesture::C_WZSwipeGestureID);
}

void WZWidgetQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZWidgetQt", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZWidgetQt& widget)
{
    widget.dump(os, 0);
    return os;
}

QWidget* WZWidgetQt::get_window()
{
    if (m_container != nullptr)
        return m_container;
    return window();
}

int WZWidgetQt::update_display()
{
    // Hosted, the container is what redraws the panel: asking its window
    // would come back here without end.
    if (m_container != nullptr)
        return WZErrC_ok;
    QWidget* top = window();
    if (auto* main = dynamic_cast<WZMainWindowQt*>(top))
        return WZ_PASS_ON(main->update_display());
    if (auto* dialog = dynamic_cast<WZDialogQt*>(top))
        return WZ_PASS_ON(dialog->update_display());
    return WZ_PASS_ON(update_all_display());
}

void WZWidgetQt::mark_update_display()
{
    if (m_container != nullptr) {
        m_container->mark_update_display();
        return;
    }
    // The main window is looked for before the dialog: a dialog's parent is
    // the window it was opened over.
    if (WZMainWindowQt* main = parent_main_window(this)) {
        main->mark_update_display();
        return;
    }
    // The nearest enclosing dialog takes the request; with none around the panel, the request is
    // dropped.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* dialog = dynamic_cast<WZDialogQt*>(w)) {
            dialog->mark_update_display();
            return;
        }
}

bool WZWidgetQt::validate_display()
{
    return true;
}

int WZWidgetQt::read_display(bool)
{
    return WZErrC_ok;
}

int WZWidgetQt::cancel_display()
{
    return WZErrC_ok;
}

bool WZWidgetQt::handle_swipe(const WZSwipeGesture& gesture)
{
    // Each direction is listed twice because receivers() looks a signal up by its SIGNAL() text,
    // while emitting needs the member pointer.
    const struct
    {
        bool holds;
        const char* signal;
        void (WZWidgetQt::*emitter)();
    } directions[] = {
        {gesture.is_left(), SIGNAL(swipe_left()), &WZWidgetQt::swipe_left},
        {gesture.is_right(), SIGNAL(swipe_right()), &WZWidgetQt::swipe_right},
        {gesture.is_up(), SIGNAL(swipe_up()), &WZWidgetQt::swipe_up},
        {gesture.is_down(), SIGNAL(swipe_down()), &WZWidgetQt::swipe_down},
    };
    for (const auto& d : directions) {
        if (!d.holds)
            continue;
        // The first direction that holds decides alone: a left swipe with one listener emits
        // swipe_left and returns false, with none it goes to pass_swipe, and the later rows are
        // not tried.
        if (receivers(d.signal) > 0) {
            (this->*d.emitter)();
            return false;
        }
        return pass_swipe(this, gesture);
    }
    return false;
}

int WZWidgetQt::update_all_display()
{
    if (WZWidgetMgrQt* manager = get_widgetmgr())
        return WZ_PASS_ON(manager->update_all_display());
    if (m_container != nullptr)
        return WZ_PASS_ON(m_container->update_all_display());
    // With neither manager nor container there is nothing to redraw, which counts as success.
    return WZErrC_ok;
}

void WZWidgetQt::set_container(bool isContainer, WZWidgetContainerQt* container)
{
    m_isContainer = isContainer;
    // Not owned: redraws call through this pointer, so it must be reset to null before the
    // container goes away.
    m_container = container;
}

bool WZWidgetQt::event(QEvent* event)
{
    // An event the gesture handler consumes never reaches QWidget's own handling.
    if (handle_event(event, pos(), hasFocus(), false))
        return true;
    return QWidget::event(event);
}
