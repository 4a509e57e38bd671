#include "LibGui/qt/wzwindowholdqt.h"

#include "LibCore/application/wzendrequest.h"
#include "LibGui/qt/wzscreenqt.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace {

long long steady_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

WZWindowHoldQt::TimeSource s_timeSource = &steady_ms;
// The holds that live, the outermost first.
std::vector<WZWindowHoldQt*> s_holds;
// Who holds every hold for the program's end.
std::vector<const void*> s_programEnders;

// The window a menu belongs to: that of the widget it pops up for, through
// the menus it opens from; null for another kind of window.
const QWidget* owner_of_menu(const QWidget& target)
{
    const QWidget* owner = qobject_cast<const QMenu*>(target.window()) != nullptr ? target.window() : nullptr;
    while (owner != nullptr && qobject_cast<const QMenu*>(owner) != nullptr)
        owner = owner->parentWidget();
    return owner != nullptr ? owner->window() : nullptr;
}

// Places a box taken from its parent over the window it was shown for, as
// the window system places a dialog over its parent.
class BoxPlacer : public QObject
{
public:
    BoxPlacer(QDialog& box, QWidget& over)
        : QObject(&box)
        , m_over(&over)
    {
        box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && box != nullptr && m_over && m_over->isVisible()) {
            // Centred over the window, within the free area of its screen.
            const QRect room = WZScreenQt::available_geometry(*m_over);
            QRect at(QPoint(), box->frameGeometry().size());
            at.moveCenter(m_over->frameGeometry().center());
            if (room.isValid()) {
                at.moveRight(std::min(at.right(), room.right()));
                at.moveBottom(std::min(at.bottom(), room.bottom()));
                at.moveLeft(std::max(at.left(), room.left()));
                at.moveTop(std::max(at.top(), room.top()));
            }
            box->move(at.topLeft());
            box->removeEventFilter(this);
        }
        return false;
    }

private:
    QPointer<QWidget> m_over;
};

} // namespace

WZWindowHoldQt::WZWindowHoldQt(QWidget& window)
    : m_window(&window)
    , m_lastPass(s_timeSource())
{
    s_holds.push_back(this);
}

WZWindowHoldQt::~WZWindowHoldQt()
{
    s_holds.erase(std::find(s_holds.begin(), s_holds.end(), this));
    if (!m_endKept || !m_keptEnd)
        return;
    // From the event loop, once the step under the hold has returned: the
    // window, if it is still there, acts on the end.
    QWidget* window = m_window.data();
    if (window != nullptr)
        QTimer::singleShot(0, window, std::move(m_keptEnd));
}

bool WZWindowHoldQt::go_on()
{
    if (ended())
        return false;
    const long long now = s_timeSource();
    if (now - m_lastPass >= C_PassMs) {
        hold_input(true);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        hold_input(false);
        m_lastPass = s_timeSource();
    }
    return !ended();
}

bool WZWindowHoldQt::ended() const
{
    return m_window.isNull() || ending(*m_window);
}

bool WZWindowHoldQt::ending(const QWidget& window)
{
    // A signal's request is known here as soon as it arrives, before the
    // loop has turned to end the program: a step it stopped (a read, a
    // save) is not taken for a failure to tell.
    if (!s_programEnders.empty() || WZEndRequest::asked())
        return true;
    const WZWindowHoldQt* hold = outermost(window);
    return hold != nullptr && hold->m_endKept;
}

bool WZWindowHoldQt::keep_end(QWidget& window, std::function<void()> act)
{
    WZWindowHoldQt* hold = outermost(window);
    if (hold == nullptr)
        return false;
    if (!hold->m_endKept) {
        hold->m_endKept = true;
        hold->m_keptEnd = std::move(act);
    }
    close_boxes(&window);
    return true;
}

void WZWindowHoldQt::hold_for_program_end(const void* owner, bool hold)
{
    const auto held = std::find(s_programEnders.begin(), s_programEnders.end(), owner);
    if (hold && held == s_programEnders.end())
        s_programEnders.push_back(owner);
    else if (!hold && held != s_programEnders.end())
        s_programEnders.erase(held);
    if (hold)
        close_boxes(nullptr);
}

WZWindowHoldQt* WZWindowHoldQt::outermost(const QWidget& window)
{
    for (WZWindowHoldQt* hold : s_holds)
        if (hold->m_window == &window)
            return hold;
    return nullptr;
}

WZWindowHoldQt* WZWindowHoldQt::innermost()
{
    for (auto hold = s_holds.rbegin(); hold != s_holds.rend(); ++hold)
        if (!(*hold)->m_window.isNull())
            return *hold;
    return nullptr;
}

void WZWindowHoldQt::close_boxes(const QWidget* window)
{
    // Copied first: a box closed may end a hold's step and its hold.
    std::vector<QPointer<QDialog>> boxes;
    for (const WZWindowHoldQt* hold : s_holds)
        if (window == nullptr || hold->m_window == window)
            boxes.insert(boxes.end(), hold->m_boxes.begin(), hold->m_boxes.end());
    for (const QPointer<QDialog>& box : boxes)
        if (box && box->isVisible())
            box->reject();
}

WZWindowHoldQt::Box::Box(QDialog& box)
    : m_box(&box)
    , m_hold(innermost())
{
    if (!m_hold)
        return;
    QWidget& window = *m_hold->m_window;
    // Taken from its parent: a dialog modal to its window holds that window
    // and its parents, whose Close the window system then cannot hand over.
    if (box.parentWidget() != nullptr)
        box.setParent(nullptr, box.windowFlags() | Qt::Dialog);
    box.setWindowModality(Qt::WindowModal);
    new BoxPlacer(box, window);
    lend_quit(box, window);
    m_hold->m_boxes.emplace_back(&box);
    m_hold->hold_input(true);
}

WZWindowHoldQt::Box::~Box()
{
    if (!m_hold)
        return;
    m_hold->hold_input(false);
    std::vector<QPointer<QDialog>>& boxes = m_hold->m_boxes;
    boxes.erase(std::remove(boxes.begin(), boxes.end(), m_box), boxes.end());
}

bool WZWindowHoldQt::Box::ended() const
{
    return m_hold && m_hold->ended();
}

void WZWindowHoldQt::lend_quit(QWidget& dialog, const QWidget& window)
{
    for (QAction* action : window.findChildren<QAction*>())
        if (action->menuRole() == QAction::QuitRole && !action->shortcut().isEmpty())
            QObject::connect(new QShortcut(action->shortcut(), &dialog), &QShortcut::activated, action,
                             &QAction::trigger);
}

void WZWindowHoldQt::hold_input(bool hold)
{
    // Only while the hold lets events through itself: a loop begun under
    // the step (the wait for document code, with its own Stop) takes the
    // window's input as it would without the hold.
    m_inputHeld += hold ? 1 : -1;
    if (hold && m_inputHeld == 1)
        qApp->installEventFilter(this);
    else if (!hold && m_inputHeld == 0)
        qApp->removeEventFilter(this);
}

bool WZWindowHoldQt::is_user_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

WZWindowHoldQt::TimeSource WZWindowHoldQt::set_time_source(TimeSource source)
{
    const TimeSource previous = s_timeSource;
    s_timeSource = source != nullptr ? source : &steady_ms;
    return previous;
}

bool WZWindowHoldQt::eventFilter(QObject* watched, QEvent* event)
{
    if (!is_user_input(event->type()) || m_window.isNull() || !holds(*watched, *event))
        return false;
    // A press on the window while a box of it waits brings the box to the
    // front, where the answer is awaited.
    if (event->type() == QEvent::MouseButtonPress)
        for (WZWindowHoldQt* hold : s_holds)
            for (const QPointer<QDialog>& box : hold->m_boxes)
                if (box && box->isVisible() && hold->m_window == m_window) {
                    box->raise();
                    box->activateWindow();
                }
    return true;
}

bool WZWindowHoldQt::holds(const QObject& target, QEvent& event) const
{
    // The application's Quit acts; every other action waits for the step.
    if (const auto* action = qobject_cast<const QAction*>(&target))
        return event.type() == QEvent::Shortcut && action->menuRole() != QAction::QuitRole;
    const QWidget* widget = nullptr;
    if (const auto* shortcut = qobject_cast<const QShortcut*>(&target))
        widget = shortcut->parentWidget();
    else if (target.isWidgetType())
        widget = static_cast<const QWidget*>(&target);
    if (widget == nullptr)
        return false;
    if (widget->window() == m_window)
        return true;
    // A menu of the window open as the step began: its Quit acts.
    if (owner_of_menu(*widget) != m_window)
        return false;
    const auto* menu = qobject_cast<const QMenu*>(widget->window());
    const QAction* under = nullptr;
    if (event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonRelease)
        under = menu->actionAt(static_cast<QMouseEvent&>(event).pos());
    return under == nullptr || under->menuRole() != QAction::QuitRole;
}
