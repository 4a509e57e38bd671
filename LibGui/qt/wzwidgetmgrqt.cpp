/*
 * Keeps a stack of panels, m_widget, and shows the topmost ones side by side in as many columns as
 * there is room for. Panels come from the layout at the first show or through embed; rearrange
 * slides them to their columns and open_finished settles them when a slide ends. A dialog leaves
 * in two steps: start_closing drops what lies above it and rearranges, then dialog_closed removes
 * it and enables the panel below. An event filter on the application ends running slides on input
 * and swallows the second click of a double click that opened a panel.
 */
#include "LibGui/qt/wzwidgetmgrqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/ptrarray/wzscopeguard.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzscreenqt.h"
#include "LibGui/qt/wzwindowholdqt.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>
#include <sstream>

// One flag shared by all managers; pop_autoclose reads and clears it.
bool WZWidgetMgrQt::s_autoClose = false;

namespace {
// Disabled while visible, enabled while not: a panel beside the top one is
// shown but takes no input.
void set_beside(QWidget* widget)
{
    widget->setEnabled(!widget->isVisible());
}
} // namespace

WZWidgetMgrQt::WZWidgetMgrQt(QWidget* parent)
    : WZWidgetQt(parent)
    , m_initialised(false)
    , m_layout(nullptr)
    , m_maxColumns(3)
{
    set_defaults(false);
    // Installed on the application, the filter also sees events for other windows, so the methods
    // behind eventFilter check which window an event is for.
    QCoreApplication::instance()->installEventFilter(this);
}

WZWidgetMgrQt::~WZWidgetMgrQt()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void WZWidgetMgrQt::set_defaults(bool withBase)
{
    if (withBase)
        WZWidgetQt::set_defaults(true);
    m_maxColumns = 3;
    m_theme.clear();
    m_delayTimer.setSingleShot(true);
    // UniqueConnection keeps a repeated set_defaults from connecting again, which would run
    // update_all twice per timeout.
    connect(&m_delayTimer, &QTimer::timeout, this, &WZWidgetMgrQt::update_all, Qt::UniqueConnection);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!screens.isEmpty()) {
        QScreen* screen = screens.first();
        // QScreen reports orientation changes only for the orientations in this mask.
        screen->setOrientationUpdateMask(Qt::PortraitOrientation | Qt::LandscapeOrientation
                                         | Qt::InvertedPortraitOrientation | Qt::InvertedLandscapeOrientation);
        connect(screen, &QScreen::availableGeometryChanged, this, &WZWidgetMgrQt::delayed_update, Qt::UniqueConnection);
    }
}

void WZWidgetMgrQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZWidgetMgrQt", os, indent);
    for (size_t i = 0; i < m_widget.size(); ++i) {
        std::ostringstream panel;
        m_widget[i]->dump(panel, 0);
        d.add_entry("m_widget", panel.str(), static_cast<int>(i));
    }
    d.add_entry("m_theme", m_theme);
    d.write_heading("Base Class");
    WZWidgetQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZWidgetMgrQt& manager)
{
    manager.dump(os, 0);
    return os;
}

int WZWidgetMgrQt::index_of(const WZAnimatedQt* panel) const
{
    // Compares addresses without touching the panel, so open_finished can ask about one that has
    // gone since it copied the stack. Callers take -1 as no longer in the stack.
    const auto it = std::find(m_widget.begin(), m_widget.end(), panel);
    return it == m_widget.end() ? -1 : static_cast<int>(it - m_widget.begin());
}

// The first show takes over the panels already in the layout; later shows stop at m_initialised.
// m_layout is null until then, so panels are to be closed or placed only after the first show.
void WZWidgetMgrQt::showEvent(QShowEvent* event)
{
    WZWidgetQt::showEvent(event);
    if (m_initialised)
        return;
    if (layout() != nullptr) {
        m_layout = qobject_cast<QBoxLayout*>(layout());
        for (int i = 0; m_layout != nullptr && i < m_layout->count(); ++i) {
            // Spacers and nested layouts have no widget, and the cast of null gives null, so they
            // are skipped like widgets that are no panels.
            auto* panel = dynamic_cast<WZAnimatedQt*>(m_layout->itemAt(i)->widget());
            if (panel == nullptr)
                continue;
            m_widget.push_back(panel);
            panel->initialise();
            connect(&panel->animation(), &QAbstractAnimation::finished, this, &WZWidgetMgrQt::open_finished,
                    Qt::UniqueConnection);
        }
    }
    if (m_layout == nullptr) {
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
    }
    // Registers the manager with its window, where embed finds it for a dialog whose parent is
    // that window.
    if (auto* window = dynamic_cast<WZWindowQt*>(this->window()))
        window->set_widgetmgr(this);
    // Panels in the stack by now count as the manager's own; give_back_size waits until the stack
    // is down to this number again.
    m_ownPanels = count();
    m_initialised = true;
}

int WZWidgetMgrQt::available_columns() const
{
    int columns = 1;
    // The longest side stays the same when a device is turned, so the number of columns does too;
    // on a desktop the window's present width decides.
    if (WZWindow::is_mobile())
        columns = static_cast<int>(WZScreenQt::longest_side_mm() / C_MobileColumnMM);
    else if (const QWidget* window = this->window())
        columns = static_cast<int>(WZScreenQt::width_mm(*window) / double(C_DesktopColumnMM));
    // The quotients above are cut to whole columns: 2.9 gives 2, and 0.8 gives 0, which is raised
    // to 1. With m_maxColumns at 3, a result of 5 becomes 3.
    return std::min(std::max(columns, 1), m_maxColumns);
}

// Gives columns to the panels from the top of the stack downwards and from right to left. Panels
// left over when the columns are used up slide out. With closing set, the last panel must be the
// one that is leaving; it is not moved here.
int WZWidgetMgrQt::rearrange(bool closing)
{
    const int n = count();
    if (n == 0)
        return WZErrC_ok;
    // The closing panel is still in m_widget while it slides out, so places are worked out as if
    // it were gone: of 3 panels, shown is 2 and top is 1. A sole panel is still counted.
    const int shown = closing && n > 1 ? n - 1 : n;
    const int top = shown - 1;
    const int columns = m_widget[top]->get_fullscreen() ? 1 : std::min(available_columns(), shown);
    const WZAnimatedQt::E_Direction direction = closing ? WZAnimatedQt::E_Right : WZAnimatedQt::E_Left;
    // The panels are children of the manager, so the columns are in its own
    // coordinates; neighbouring columns share one pixel.
    const int w = width();
    const int h = height();
    int column = columns - 1;
    int placed = 0;
    for (int j = top; j >= 0; --j) {
        WZAnimatedQt* panel = m_widget[j];
        QWidget* widget = panel->get_widget();
        // Tested against n, not shown: when a replacing panel closes, the panel beneath it is the
        // new top but still sees it above, and so comes back in place instead of sliding in.
        const bool replaceAbove = j + 1 < n && m_widget[j + 1]->get_replace();
        if (placed == columns) {
            if (widget->isVisible())
                panel->slide_hide(WZAnimatedQt::E_Left);
        } else if (j != top && replaceAbove) {
            // A replaced panel uses up no column, so the one below it can have the next. With two
            // columns and the top of three panels replacing the middle one, the top and bottom
            // panels are shown.
            if (panel->get_state() == WZAnimatedQt::E_StateOpen)
                panel->hide_inplace();
            set_beside(widget);
        } else {
            // QRect takes its second point as inside the rectangle. With w 900 and 3 columns the
            // top panel spans x 600 to 900, the next 300 to 600 and the last 0 to 300.
            const QRect rect(QPoint((w * column) / columns, 0), QPoint((w * (column + 1)) / columns, h));
            if (panel->get_state() == WZAnimatedQt::E_StateOpen)
                panel->slide_to(rect);
            else if (replaceAbove)
                panel->open_inplace(rect);
            else
                panel->slide_open(rect, direction);
            --column;
            ++placed;
            // The top panel may have been disabled by set_beside while another lay above it, so it
            // is enabled explicitly.
            if (j == top)
                widget->setEnabled(true);
            else
                set_beside(widget);
        }
    }
    // Only a manager within a main window reports this. With one panel shown both flags are true;
    // with more, the second is the top panel's own enable_menus.
    if (dynamic_cast<WZMainWindowQt*>(m_widget.front()->get_widget()->window()) != nullptr) {
        if (shown <= 1)
            emit widgetmgr_enabled(true, true);
        else
            emit widgetmgr_enabled(false, m_widget[top]->enable_menus());
    }
    return WZErrC_ok;
}

// Closes from the top until the panel at index is the last: index 0 of three panels closes 2, then
// 1. A warning stops it, and panels already taken off stay off.
int WZWidgetMgrQt::close_above(int index)
{
    while (count() > index + 1) {
        WZAnimatedQt* panel = m_widget.back();
        // Taken off before it is closed, so that signals sent by the close find it outside the
        // stack and start_closing and dialog_closed return at once.
        m_widget.pop_back();
        QWidget* widget = panel->get_widget();
        m_layout->removeWidget(widget);
        if (auto* dialog = dynamic_cast<WZDialogQt*>(panel)) {
            // A dialog already closing ends by itself; it just leaves the stack.
            if (dialog->is_closing())
                continue;
            const int closed = WZ_PASS_ON(dialog->close_dialog());
            if (iswzwarn(closed))
                return closed;
        } else {
            widget->close();
        }
    }
    return WZErrC_ok;
}

// With keep, for a panel that starts closing, just the panels above it go, and it stays in
// m_widget while it slides out. Without keep the panel itself is removed and closed as well.
int WZWidgetMgrQt::remove_widget(WZAnimatedQt* panel, bool keep)
{
    const int index = index_of(panel);
    if (keep) {
        if (index < 0 || index == count() - 1)
            return WZErrC_ok;
        return WZ_PASS_ON(close_above(index));
    }
    QWidget* widget = panel->get_widget();
    m_layout->removeWidget(widget);
    // A panel outside the stack is still closed, but no other panel is touched.
    if (index < 0) {
        widget->close();
        return WZErrC_ok;
    }
    // Every panel above goes with it, as when it starts closing: a panel
    // is never left standing above one that is gone.
    const int closed = WZ_PASS_ON(close_above(index));
    if (iswzwarn(closed))
        return closed;
    // index still holds, as close_above takes panels off behind it only.
    m_widget.erase(m_widget.begin() + index);
    widget->close();
    return WZErrC_ok;
}

int WZWidgetMgrQt::ensure_visible()
{
    if (m_widget.empty())
        return WZErrC_ok;
    WZAnimatedQt* top = m_widget.back();
    // isHidden asks about the panel itself, not its window, so a panel in a hidden window is not
    // taken for a hidden panel.
    if (top->get_widget()->isHidden())
        top->get_widget()->show();
    if (auto* dialog = dynamic_cast<WZDialogQt*>(top))
        (void)WZ_CATCH_VALUE(dialog->update_display()); // a redraw; the next update tries again
    return WZErrC_ok;
}

int WZWidgetMgrQt::update_all_display()
{
    for (WZAnimatedQt* panel : m_widget) {
        // Panels in the middle of a slide or out of sight are passed over; for a dialog that comes
        // to the top after a close, ensure_visible does the redraw.
        if (panel->is_closing() || !panel->get_widget()->isVisible() || panel->get_state() != WZAnimatedQt::E_StateOpen)
            continue;
        const int updated = WZ_PASS_ON(panel->update_display());
        if (iswzwarn(updated))
            return updated;
    }
    if (auto* main = dynamic_cast<WZMainWindowQt*>(window())) {
        const int updated = WZ_PASS_ON(main->update_all_display());
        if (iswzwarn(updated))
            return updated;
    }
    return WZErrC_ok;
}

// Puts the dialog on top of the stack, directly above the panel that is its parent: whatever lay
// above that panel is closed first. When parent is no panel of the stack, nothing is closed.
int WZWidgetMgrQt::embed_dialog(WZDialogQt& dialog, bool fullscreen, bool replace, QWidget* parent)
{
    const auto parentAt = std::find_if(m_widget.begin(), m_widget.end(),
                                       [parent](WZAnimatedQt* panel) { return panel->get_widget() == parent; });
    if (parentAt != m_widget.end()) {
        const int closed = WZ_PASS_ON(close_above(static_cast<int>(parentAt - m_widget.begin())));
        if (iswzwarn(closed))
            return closed;
    }
    const QWidget* window = this->window();
    // Remembered at the first embedding only, until give_back_size clears it, so a later panel
    // does not record a size the earlier ones enlarged. A maximised or full-screen size is not one
    // to go back to.
    if (!m_ownSize.isValid() && (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) == 0)
        m_ownSize = window->size();
    fit_panel(dialog);
    dialog.set_widgetmgr(this);
    dialog.handle_delete_close();
    // setParent drops the window flags and hides the dialog, making it a child of the manager.
    // This must come before rearrange, which places it in the manager's coordinates and shows it.
    dialog.setParent(this);
    dialog.set_fullscreen(fullscreen);
    dialog.set_replace(replace);
    m_widget.push_back(&dialog);
    if (!m_theme.empty())
        dialog.set_window_theme(m_theme);
    connect(&dialog, &WZDialogQt::closed_dialog, this, &WZWidgetMgrQt::dialog_closed, Qt::UniqueConnection);
    connect(&dialog, &WZDialogQt::start_closing, this, &WZWidgetMgrQt::start_closing, Qt::UniqueConnection);
    rearrange(false);
    // second_click_of_opening compares this with the top panel at the next press.
    m_openedSincePress = &dialog;
    const int updated = WZ_PASS_ON(dialog.update_display());
    if (iswzwarn(updated))
        return updated;
    // The keys typed from now on are for the new panel, also those typed
    // while it slides in (a child types the first answer at once): until
    // its slide ended they went to the panel it covers, and were lost.
    dialog.take_focus();
    connect(&dialog.animation(), &QAbstractAnimation::finished, this, &WZWidgetMgrQt::open_finished,
            Qt::UniqueConnection);
    return WZErrC_ok;
}

WZDialogQt* WZWidgetMgrQt::get_last_dialog() const
{
    return m_widget.empty() ? nullptr : dynamic_cast<WZDialogQt*>(m_widget.back());
}

QWidget* WZWidgetMgrQt::get_parent_of(WZAnimatedQt* panel) const
{
    // The bottom panel and a panel outside the stack (-1) both give the bottom panel's widget. The
    // stack must not be empty.
    const int index = index_of(panel);
    return m_widget[index > 0 ? index - 1 : 0]->get_widget();
}

int WZWidgetMgrQt::close_all()
{
    // Panel 0 stays. Going from the top down keeps the remaining indices valid, even if a close
    // has already taken its panel off the stack.
    for (int i = count() - 1; i >= 1; --i) {
        WZAnimatedQt* panel = m_widget[i];
        if (auto* dialog = dynamic_cast<WZDialogQt*>(panel)) {
            const int closed = WZ_PASS_ON(dialog->close_dialog());
            if (iswzwarn(closed))
                return closed;
        } else {
            panel->get_widget()->close();
        }
        m_layout->removeWidget(panel->get_widget());
        rearrange(true);
    }
    give_back_size();
    return WZErrC_ok;
}

// Finds the manager through the dialog's parent, which is either an embedded dialog or a window
// with a manager. Without one the dialog runs on its own.
int WZWidgetMgrQt::embed(WZDialogQt& dialog, bool fullscreen, bool replace)
{
    QWidget* parent = dialog.parentWidget();
    WZWidgetMgrQt* manager = nullptr;
    QWidget* parentPanel = nullptr;
    if (auto* parentDialog = dynamic_cast<WZDialogQt*>(parent);
        parentDialog != nullptr && parentDialog->get_widgetmgr()) {
        manager = parentDialog->get_widgetmgr();
        parentPanel = parentDialog;
    } else if (auto* window = dynamic_cast<WZWindowQt*>(parent); window != nullptr && window->get_widgetmgr()) {
        manager = window->get_widgetmgr();
        // A dialog opened from the window itself counts as a child of panel 0, so embed_dialog
        // closes the other panels first.
        if (manager->count() > 0)
            parentPanel = manager->panel(0)->get_widget();
    }
    if (manager == nullptr)
        return WZ_PASS_ON(WZWindow::is_mobile() ? dialog.show_dialog() : dialog.exec_dialog());
    return WZ_PASS_ON(manager->embed_dialog(dialog, fullscreen, replace, parentPanel));
}

int WZWidgetMgrQt::exec_dialog(WZDialogQt& dialog)
{
    dialog.handle_delete_close();
    if (!WZWindow::is_mobile()) {
        dialog.setModal(true);
        // Modal to itself over the window it is shown for, which still
        // hears the window system's Close (WZWindowHoldQt::Box).
        const WZWindowHoldQt::Box held(dialog);
        if (held.ended()) {
            // An end is known: not shown, and gone as a closed one goes.
            if (dialog.testAttribute(Qt::WA_DeleteOnClose))
                dialog.deleteLater();
            return WZErrC_okCancel;
        }
        return dialog.exec_dialog();
    }
    // On mobile nothing runs modally here: an animated dialog is embedded fullscreen, another is
    // just shown.
    if (dialog.get_animate() != WZAnimatedQt::E_ModeNone)
        return embed(dialog, true, false);
    return dialog.show_dialog();
}

int WZWidgetMgrQt::show_dialog(WZDialogQt& dialog)
{
    dialog.handle_delete_close();
    if (WZWindow::is_mobile())
        return embed(dialog, false, false);
    return dialog.show_dialog();
}

WZWidgetMgrQt* WZWidgetMgrQt::manager_of(QWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    // An embedded dialog is no window of its own, so window() leads to the one around it and that
    // window's manager.
    QWidget* window = widget->window();
    if (auto* dialog = dynamic_cast<WZDialogQt*>(window))
        return dialog->get_widgetmgr();
    if (auto* main = dynamic_cast<WZMainWindowQt*>(window))
        return main->get_widgetmgr();
    return nullptr;
}

QWidget* WZWidgetMgrQt::get_last_widget(QWidget* widget)
{
    WZWidgetMgrQt* manager = manager_of(widget);
    // Without a manager the widget's own window stands in; a manager with an empty stack gives
    // null.
    if (manager == nullptr)
        return widget != nullptr ? widget->window() : nullptr;
    return manager->m_widget.empty() ? nullptr : manager->m_widget.back()->get_widget();
}

WZDialogQt* WZWidgetMgrQt::get_last_dialog(QWidget* widget)
{
    WZWidgetMgrQt* manager = manager_of(widget);
    return manager != nullptr ? manager->get_last_dialog() : nullptr;
}

bool WZWidgetMgrQt::pop_autoclose()
{
    const bool was = s_autoClose;
    s_autoClose = false;
    return was;
}

// True for the events of a second click whose first click opened the panel now on top; eventFilter
// then drops them, so they do not act on a panel that has just appeared under the mouse.
bool WZWidgetMgrQt::second_click_of_opening(QObject* watched, const QMouseEvent& event)
{
    const QWidget* window = this->window();
    // A mouse event reaches the native window before the widgets in it. Judging it there counts
    // each press once and stops it before a widget sees it.
    if (window == nullptr || watched != window->windowHandle())
        return false;
    if (event.type() == QEvent::MouseButtonPress) {
        const ulong interval = static_cast<ulong>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        // Unsigned: a press stamped before the last one is no second click.
        const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        // With an interval of 400, presses at 1000 and 1250 are 250 apart and can be a double
        // click. In the reverse order the difference wraps to a huge number and fails the test.
        const bool second = event.button() == m_pressButton && event.timestamp() - m_pressTime < interval
                            && (event.screenPos() - m_pressAt).manhattanLength() <= distance;
        // Read before it is reset below: this is the panel embedded since the previous press. When
        // it is null, an ordinary double click goes through.
        const QWidget* opened = m_openedSincePress.data();
        m_pressTime = event.timestamp();
        m_pressButton = event.button();
        m_pressAt = event.screenPos();
        m_openedSincePress = nullptr;
        m_swallowingClick = second && opened != nullptr && !m_widget.empty() && m_widget.back()->get_widget() == opened
                            && !m_widget.back()->is_closing();
    }
    // Copied before the release clears the flag, so the release that ends a swallowed click is
    // swallowed with it.
    const bool swallowed = m_swallowingClick;
    if (event.type() == QEvent::MouseButtonRelease)
        m_swallowingClick = false;
    return swallowed;
}

bool WZWidgetMgrQt::acts_on_window(const QObject& watched, const QEvent& event) const
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        break;
    default:
        // A release ends nothing: the key or click that began a slide is
        // released during it.
        return false;
    }
    const QWidget* window = this->window();
    if (&watched == window->windowHandle())
        return true;
    // Panels are children within the window, so input to them counts; input to a separate dialog
    // or another window ends no slide here.
    return watched.isWidgetType() && static_cast<const QWidget&>(watched).window() == window;
}

void WZWidgetMgrQt::end_slides()
{
    // Ending a slide runs open_finished, and what that calls may bring input back to eventFilter;
    // the flag stops a nested run.
    if (m_endingSlides)
        return;
    const WZScopeGuard ending(m_endingSlides);
    // An end may start another slide (the panel under one that closed comes
    // back); every slide ends in one step, so a few rounds per panel do.
    for (int round = 0, rounds = 4 * (count() + 1); round < rounds; ++round) {
        // Searched anew each round, as the end of one slide may change m_widget or start another.
        // Two panels allow 4 * 3 = 12 rounds.
        QAbstractAnimation* slide = nullptr;
        for (WZAnimatedQt* panel : m_widget)
            if (panel->animation().state() != QAbstractAnimation::Stopped) {
                slide = &panel->animation();
                break;
            }
        if (slide == nullptr)
            return;
        // At its end the slide stops and says it finished, as when its time
        // runs out.
        slide->setCurrentTime(slide->totalDuration());
    }
}

bool WZWidgetMgrQt::eventFilter(QObject* watched, QEvent* event)
{
    if (WZWindow::is_mobile() && event->type() == QEvent::ToolTip)
        return true;
    // Comes before end_slides, so a swallowed second click does not cut short the slide of the
    // panel it would have hit.
    if (!WZWindow::is_mobile()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (second_click_of_opening(watched, static_cast<const QMouseEvent&>(*event)))
                return true;
            break;
        default:
            break;
        }
    }
    // Slides end before the event is passed on, so a click or key meets the panels in their final
    // places.
    if (acts_on_window(*watched, *event))
        end_slides();
    return QObject::eventFilter(watched, event);
}

void WZWidgetMgrQt::start_closing(WZDialogQt* dialog)
{
    // A dialog closed from outside the stack (as the panels above a new
    // one are) changes nothing here.
    if (index_of(dialog) < 0)
        return;
    // Leaves the dialog as the last in the stack, which rearrange(true) relies on to tell the
    // closing panel from those that stay.
    if (wzhandle_error(WZ_CATCH_VALUE(remove_widget(dialog, true)), 2) >= 2)
        return;
    wzhandle_error(WZ_CATCH_VALUE(rearrange(true)), 2);
}

void WZWidgetMgrQt::dialog_closed(WZDialogQt* dialog)
{
    if (index_of(dialog) < 0)
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(remove_widget(dialog, false)), 2) >= 2)
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(ensure_visible()), 2) >= 2)
        return;
    if (!m_widget.empty()) {
        WZAnimatedQt* top = m_widget.back();
        // It was disabled while it stood beside or below the closed panel.
        top->get_widget()->setEnabled(true);
        // An autoclosing panel ends with its child. Its own close then leads back here, so a chain
        // of such panels closes one after another.
        if (top->get_autoclose())
            if (auto* topDialog = dynamic_cast<WZDialogQt*>(top))
                topDialog->dialog_done(WZErrC_ok, false);
    }
    pop_autoclose();
    // Must follow the removal, since it compares the number of panels left with m_ownPanels.
    give_back_size();
    emit trigger_update();
}

void WZWidgetMgrQt::fit_panels()
{
    for (WZAnimatedQt* panel : m_widget)
        fit_panel(*panel->get_widget());
}

void WZWidgetMgrQt::fit_panel(QWidget& panel)
{
    // Larger than its column can be on this screen, the panel would make
    // the window larger than the screen once it is laid out.
    const QWidget* window = this->window();
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        return;
    // What the window needs around the manager, frame included. A frame of 1020 x 760 around a
    // manager of 1000 x 700 leaves 20 x 60; a screen of 1920 x 1040 then has room for 1900 x 980,
    // and with 3 columns a panel needing more than 633 in width gets scrolling content.
    const QSize around = window->frameGeometry().size() - size();
    const QSize room = screen->availableGeometry().size() - around;
    const QSize least = panel.minimumSizeHint();
    if (least.width() > room.width() / available_columns() || least.height() > room.height())
        scroll_content(panel);
}

void WZWidgetMgrQt::give_back_size()
{
    // Nothing happens while embedded panels remain, or when no size was remembered.
    if (count() > m_ownPanels || !m_ownSize.isValid())
        return;
    const QSize own = m_ownSize;
    // Cleared so that the next embedding remembers the window's size afresh.
    m_ownSize = QSize();
    // The least sizes are worked out again without the panels that left,
    // or the window could not become smaller than with them.
    m_layout->activate();
    QWidget* window = this->window();
    if (window->layout() != nullptr)
        window->layout()->activate();
    if (window->size() != own)
        window->resize(own);
}

// Puts the widget into the layout in stack order. The position is the number of panels below it
// that are in the layout: for a stack A, B, C with A and C laid out, B goes in at 1.
void WZWidgetMgrQt::place_in_layout(QWidget* widget)
{
    m_layout->removeWidget(widget);
    int at = 0;
    for (WZAnimatedQt* panel : m_widget) {
        if (panel->get_widget() == widget)
            break;
        if (m_layout->indexOf(panel->get_widget()) >= 0)
            ++at;
    }
    // The same stretch for each panel shares the width evenly, as far as their least sizes allow.
    m_layout->insertWidget(at, widget, 1);
}

// The finished signal does not say which panel's slide ended, so the whole stack is gone through
// and each panel's state decides what is left to do.
void WZWidgetMgrQt::open_finished()
{
    // Copied: a panel's open_complete may close panels of the stack.
    const std::vector<WZAnimatedQt*> panels = m_widget;
    for (WZAnimatedQt* panel : panels) {
        if (index_of(panel) < 0)
            continue;
        QWidget* widget = panel->get_widget();
        if (panel->get_state() == WZAnimatedQt::E_StateOpening) {
            // The slide moved the widget freely; from here on the layout keeps it in its column
            // when the window is resized.
            place_in_layout(widget);
            if (wzhandle_error(WZ_CATCH_VALUE(panel->open_complete()), 2) >= 2)
                return;
            widget->setVisible(true);
            widget->show();
        } else if (panel->get_state() == WZAnimatedQt::E_StateHiding) {
            // Taken out of the layout, a hidden panel no longer counts in place_in_layout.
            m_layout->removeWidget(widget);
            if (wzhandle_error(WZ_CATCH_VALUE(panel->hide_complete()), 2) >= 2)
                return;
        }
    }
    pop_autoclose();
}

void WZWidgetMgrQt::delayed_update()
{
    // Starting a running timer restarts it, so a burst of changes gives one update: changes at 0,
    // 200 and 400 ms lead to a single one at 900.
    m_delayTimer.start(500);
}

void WZWidgetMgrQt::update_all()
{
    // Runs from the timer with no caller to return an error to, so errors are handled here.
    wzhandle_error(WZ_CATCH_VALUE(update_all_display()), 2);
}
