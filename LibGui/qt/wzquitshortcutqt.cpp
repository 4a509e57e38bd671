#include "LibGui/qt/wzquitshortcutqt.h"

#include "LibGui/qt/wzwindowholdqt.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// The loop a box that holds the program was shown from: its exec runs one
// above it.
const char* const C_ShownFromLoop = "wzShownFromLoop";

// The Quits heard, one per window that made one.
std::vector<const QAction*> s_heard;

int loop_level()
{
    return QThread::currentThread()->loopLevel();
}

// The window the input is for: a widget's, or the one a window of the
// window system shows.
const QWidget* window_of(const QObject& watched)
{
    if (watched.isWidgetType())
        return static_cast<const QWidget&>(watched).window();
    if (watched.isWindowType())
        for (const QWidget* shown : QApplication::topLevelWidgets())
            if (shown->windowHandle() == &watched)
                return shown;
    return nullptr;
}

// The window whose Quit the action is.
const QWidget* home_of(const QAction& quit)
{
    for (const QObject* owner = quit.parent(); owner != nullptr; owner = owner->parent())
        if (owner->isWidgetType())
            return static_cast<const QWidget*>(owner)->window();
    return nullptr;
}

// A box that holds the whole program, or the window under it: modal to the
// program, or to the window it was opened over, or modal to itself over a
// window it holds alone (WZWindowHoldQt::holds_window_alone). One modal to
// itself under a window's long step holds nothing.
bool holds_program(const QWidget& box)
{
    return box.isVisible()
           && (box.windowModality() == Qt::ApplicationModal
               || (box.windowModality() == Qt::WindowModal
                   && (box.parentWidget() != nullptr || WZWindowHoldQt::holds_window_alone(box))));
}

// Closes every box that holds the program, without an answer; `from` is
// lowered to the loop the outermost of them was shown from. False when
// none was open.
bool close_boxes(int& from)
{
    std::vector<QPointer<QWidget>> boxes;
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (holds_program(*shown))
            boxes.emplace_back(shown);
    for (const QPointer<QWidget>& box : boxes) {
        if (box.isNull())
            continue; // gone with one closed before it
        const QVariant shownFrom = box->property(C_ShownFromLoop);
        // Shown before the Quit was heard: from the loop below this one at
        // the latest.
        from = std::min(from, shownFrom.isValid() ? shownFrom.toInt() : loop_level() - 1);
        if (auto* dialog = qobject_cast<QDialog*>(box.data()))
            dialog->reject();
        else
            box->close();
    }
    return !boxes.empty();
}

// Triggers the Quit once no box holds the program and the loops the boxes
// ran have returned, down to `from`.
void trigger_after_boxes(QAction& quit, int from)
{
    QTimer::singleShot(0, &quit, [action = QPointer<QAction>(&quit), from]() mutable {
        if (action.isNull())
            return;
        // A box the step that ran one opens next closes too.
        const bool closed = close_boxes(from);
        if (closed || loop_level() > from) {
            trigger_after_boxes(*action, from);
            return;
        }
        if (action->isEnabled())
            action->trigger();
    });
}

} // namespace

WZQuitShortcutQt::WZQuitShortcutQt(QAction& quit)
    : QObject(&quit)
    , m_quit(quit)
{
    s_heard.push_back(&quit);
    qApp->installEventFilter(this);
}

WZQuitShortcutQt::~WZQuitShortcutQt()
{
    qApp->removeEventFilter(this);
    s_heard.erase(std::remove(s_heard.begin(), s_heard.end(), &m_quit), s_heard.end());
}

void WZQuitShortcutQt::hear(QAction& quit)
{
    if (quit.findChild<WZQuitShortcutQt*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
        new WZQuitShortcutQt(quit);
}

void WZQuitShortcutQt::ask(QAction& quit)
{
    if (!quit.isEnabled())
        return;
    // An open menu first: it would hold the keys of what the Quit asks.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    int from = loop_level();
    if (close_boxes(from))
        trigger_after_boxes(quit, from);
    else
        quit.trigger();
}

bool WZQuitShortcutQt::is_quit_key(const QAction& quit, const QKeyEvent& key)
{
    const QKeySequence typed(key.key() | static_cast<int>(key.modifiers() & ~Qt::KeypadModifier));
    const QList<QKeySequence> shortcuts = quit.shortcuts();
    return std::any_of(shortcuts.begin(), shortcuts.end(), [&typed](const QKeySequence& shortcut) {
        return !shortcut.isEmpty() && typed.matches(shortcut) == QKeySequence::ExactMatch;
    });
}

bool WZQuitShortcutQt::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched->isWidgetType()) {
        auto* shown = static_cast<QWidget*>(watched);
        // A box's exec shows it before its loop begins.
        if (shown->isWindow() && shown->windowModality() != Qt::NonModal)
            shown->setProperty(C_ShownFromLoop, loop_level());
        return false;
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto& key = static_cast<QKeyEvent&>(*event);
    if (!m_quit.isEnabled() || !is_quit_key(m_quit, key))
        return false;
    // In a window that made a Quit of its own, that one acts.
    const QWidget* at = window_of(*watched);
    const QWidget* home = home_of(m_quit);
    if (at != home
        && std::any_of(s_heard.begin(), s_heard.end(), [at](const QAction* quit) { return home_of(*quit) == at; }))
        return false;
    // Taken before the control with the keys is asked: no shortcut of
    // Qt's acts on it, and the key that follows goes nowhere.
    if (type == QEvent::ShortcutOverride) {
        key.accept();
        m_pressFollows = true;
        ask(m_quit);
        return true;
    }
    // A key press offered to no shortcut (none was asked of, as Qt's
    // shortcut map was busy) is the Quit too.
    const bool offered = m_pressFollows;
    m_pressFollows = false;
    if (!offered)
        ask(m_quit);
    return true;
}
