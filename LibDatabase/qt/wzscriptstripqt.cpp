#include "LibDatabase/qt/wzscriptstripqt.h"

#include "LibDatabase/worker/wzscriptworker.h"
#include "LibGui/qt/wzwindowholdqt.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

const char* const WZScriptStripQt::C_RunningText = "A script is running.";

namespace {
WZScriptStripQt::Stopper& stopper()
{
    static WZScriptStripQt::Stopper* installed = new WZScriptStripQt::Stopper(&WZScriptWorker::stop);
    return *installed;
}

bool is_click(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
           || type == QEvent::MouseButtonDblClick;
}

// Whether picking the entry while a wait lasts is let through: a menu opens,
// a separator or a disabled entry does nothing, and the application's Quit
// ends the code first (see the header). No entry (a click beside the
// entries) only closes the menu.
bool may_pick(const QAction* action)
{
    return action == nullptr || action->menu() != nullptr || action->isSeparator() || !action->isEnabled()
           || action->menuRole() == QAction::QuitRole;
}

// Whether every entry whose underlined letter is the key's may be picked;
// modifiers aside (a menu bar's letters come with Alt).
bool may_pick_by_letter(const QList<QAction*>& actions, int key)
{
    const int letter = key & ~static_cast<int>(Qt::KeyboardModifierMask);
    for (const QAction* action : actions) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        if (!mnemonic.isEmpty() && (mnemonic[0] & ~static_cast<int>(Qt::KeyboardModifierMask)) == letter
            && !may_pick(action))
            return false;
    }
    return true;
}

// Whether input to a menu bar or an open menu (`menu`, whose entries are
// `actions`, `active` highlighted, and `at` the entry under a point) is let
// through. What picks an entry (a click, Return, Space, an underlined
// letter) is when may_pick lets that entry act; moving the highlight, Esc
// and a click beside the entries (which closes the menu) only show and
// hide menus; input of other kinds is held.
template <class Menu>
bool may_reach(Menu& menu, QEvent& event)
{
    if (is_click(event.type()))
        return may_pick(menu.actionAt(static_cast<QMouseEvent&>(event).pos()));
    switch (event.type()) {
    case QEvent::KeyRelease:
        return true;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        break;
    default:
        return false;
    }
    const auto& key = static_cast<QKeyEvent&>(event);
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        return may_pick(menu.activeAction());
    default:
        break;
    }
    const QString text = key.text();
    if (text.size() == 1 && text[0].isPrint())
        return may_pick_by_letter(menu.actions(), text[0].toUpper().unicode());
    return true;
}

} // namespace

WZScriptStripQt::WZScriptStripQt(QWidget* parent)
    : QToolBar(parent)
    , m_label(new QLabel(tr(C_RunningText), this))
    , m_stop(new QPushButton(tr("Stop"), this))
{
    setObjectName("scriptStrip");
    setWindowTitle(tr("Running script"));
    setMovable(false);
    setFloatable(false);
    // Not offered in the window's list of bars: it comes and goes by itself.
    toggleViewAction()->setVisible(false);
    m_label->setContentsMargins(8, 0, 8, 0);
    // Never the keys' holder: a key meant for the window (a child's Space)
    // must not press it.
    m_stop->setFocusPolicy(Qt::NoFocus);
    m_stop->setToolTip(tr("Stops the script (Esc)"));
    // Stop first: a narrow window hides the bar's last items.
    addWidget(m_stop);
    addWidget(m_label);
    connect(m_stop, &QPushButton::clicked, this, [this] { stop_if_waiting(); });
    hide();
}

WZScriptStripQt::~WZScriptStripQt()
{
    WZScriptWorker::hold_for_end(this, false);
    if (m_waiting)
        qApp->removeEventFilter(this);
}

void WZScriptStripQt::set_waiting(bool waiting)
{
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    if (waiting) {
        if (QWidget* shownIn = window())
            m_keeper = std::make_unique<WZWindowHoldQt::Keeper>(*shownIn, WZWindowHoldQt::Keeper::E_Judged);
        qApp->installEventFilter(this);
        // The menus open as the wait begins; later ones as they show.
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(shown);
                menu != nullptr && menu->isVisible() && is_menu_of_window(*menu))
                hold_entries(*menu);
        show();
        // Once the worker has the code, which an end asked for before ends.
        QTimer::singleShot(0, m_stop, [this] {
            if (m_ending)
                stop_if_waiting();
        });
        return;
    }
    qApp->removeEventFilter(this);
    for (const QPointer<QAction>& entry : m_heldEntries)
        if (entry)
            entry->setEnabled(true);
    m_heldEntries.clear();
    hide();
    // Last: the input kept is delivered from the event loop, to the window
    // as it is once the wait is over.
    m_keeper.reset();
}

void WZScriptStripQt::hold_entries(QMenu& menu)
{
    for (QAction* entry : menu.actions())
        if (!may_pick(entry)) {
            entry->setEnabled(false);
            m_heldEntries.append(entry);
        }
}

bool WZScriptStripQt::stop_if_waiting()
{
    if (!m_waiting)
        return false;
    const Stopper stop = stopper();
    if (stop)
        stop();
    return true;
}

bool WZScriptStripQt::stop_for_end()
{
    if (!m_waiting)
        return false;
    // Held first: the worker stopped is not replaced.
    m_ending = true;
    WZScriptWorker::hold_for_end(this, true);
    return stop_if_waiting();
}

void WZScriptStripQt::end_cancelled()
{
    m_ending = false;
    WZScriptWorker::hold_for_end(this, false);
}

WZScriptStripQt::Stopper WZScriptStripQt::set_stopper(Stopper replacement)
{
    Stopper previous = std::move(stopper());
    stopper() = std::move(replacement);
    return previous;
}

bool WZScriptStripQt::eventFilter(QObject* watched, QEvent* event)
{
    if (m_waiting && event->type() == QEvent::Show) {
        if (auto* menu = qobject_cast<QMenu*>(watched); menu != nullptr && is_menu_of_window(*menu))
            hold_entries(*menu);
        return false;
    }
    if (!m_waiting || !WZWindowHoldQt::is_user_input(event->type()))
        return false;
    QWidget* target = qobject_cast<QWidget*>(watched);
    // Input of other windows, and of objects that are no widgets of this
    // window (its actions' shortcuts are), is judged by its own target.
    if (target == nullptr) {
        // A key the window system hands to this window: kept there, for the
        // control that has the keys once the wait is over. Esc stops; the
        // Quit's shortcut is not kept, and acts.
        const QWidget* shownIn = window();
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && shownIn != nullptr
            && watched == static_cast<QObject*>(shownIn->windowHandle())) {
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                if (event->type() == QEvent::KeyPress)
                    stop_if_waiting();
                return true;
            }
            return m_keeper && m_keeper->keep(*watched, *event);
        }
        if (event->type() != QEvent::Shortcut)
            return false;
        const auto* action = qobject_cast<QAction*>(watched);
        if (action == nullptr || action->menuRole() == QAction::QuitRole)
            return false;
        keep(*watched, *event);
        return true;
    }
    // This window's open menus: a widget in a menu is held.
    if (auto* menu = qobject_cast<QMenu*>(target->window())) {
        if (!is_menu_of_window(*menu))
            return false;
        if (target == menu && event->type() == QEvent::MouseButtonPress)
            return quit_if_pressed(*menu, static_cast<QMouseEvent&>(*event).pos());
        return target != menu || !may_reach(*menu, *event);
    }
    if (target->window() != window())
        return false;
    if (forward_to_menu_bar(*target, *event))
        return true;
    if (auto* bar = qobject_cast<QMenuBar*>(target)) {
        // Alt and a menu's underlined letter.
        if (event->type() == QEvent::Shortcut)
            return !may_pick_by_letter(bar->actions(), static_cast<QShortcutEvent*>(event)->key()[0]);
        return !may_reach(*bar, *event);
    }
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (event->type() == QEvent::KeyPress)
            stop_if_waiting();
        return true;
    }
    if (target == this || isAncestorOf(target))
        return false;
    // Not taken, the key goes on to the shortcuts, where the window's own
    // are kept and its menus' letters judged (above).
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    keep(*watched, *event);
    return true;
}

void WZScriptStripQt::keep(QObject& watched, QEvent& event)
{
    // What cannot be kept (an event of a kind that cannot be copied) is held
    // from the window all the same: it must not act in the middle of an
    // evaluation.
    if (m_keeper)
        (void)m_keeper->keep(watched, event);
}

bool WZScriptStripQt::quit_if_pressed(QMenu& menu, const QPoint& at)
{
    QAction* action = menu.actionAt(at);
    if (action == nullptr || action->menuRole() != QAction::QuitRole || !action->isEnabled())
        return !may_pick(action);
    // Its menus first: the quit may end the window.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    action->trigger();
    return true;
}

bool WZScriptStripQt::forward_to_menu_bar(QWidget& target, QEvent& event)
{
    if (!is_click(event.type()))
        return false;
    auto* main = qobject_cast<QMainWindow*>(window());
    auto* bar = main != nullptr ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
    if (bar == nullptr || &target == bar || bar->isAncestorOf(&target) || !bar->isVisible())
        return false;
    const auto& mouse = static_cast<QMouseEvent&>(event);
    const QPoint at = bar->mapFromGlobal(mouse.globalPos());
    if (!bar->rect().contains(at))
        return false;
    // Judged by the filter again, as the bar's own.
    QMouseEvent forwarded(mouse.type(), at, mouse.globalPos(), mouse.button(), mouse.buttons(), mouse.modifiers());
    QCoreApplication::sendEvent(bar, &forwarded);
    return true;
}

bool WZScriptStripQt::is_menu_of_window(const QMenu& menu) const
{
    // A menu's parent is the menu bar, the widget it pops up for, or the
    // menu it opens from.
    const QWidget* owner = menu.parentWidget();
    while (owner != nullptr && qobject_cast<const QMenu*>(owner) != nullptr)
        owner = owner->parentWidget();
    return owner != nullptr && owner->window() == window();
}
