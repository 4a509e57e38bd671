#include "LibGui/qt/wzwindowholdqt.h"

#include "LibCore/application/wzendrequest.h"
#include "LibGui/qt/wzqtapp.h"
#include "LibGui/qt/wzquitshortcutqt.h"
#include "LibGui/qt/wzscreenqt.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcut>
#include <QTabletEvent>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>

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

// Whether input to `target` is aimed at `window`: the window's widgets, its
// actions' shortcuts and its menus, but for the application's Quit, which
// acts whatever the window does.
bool aimed_at(const QWidget& window, const QObject& target, const QEvent& event)
{
    if (const auto* action = qobject_cast<const QAction*>(&target))
        return event.type() == QEvent::Shortcut && action->menuRole() != QAction::QuitRole;
    const QWidget* widget = nullptr;
    if (const auto* shortcut = qobject_cast<const QShortcut*>(&target))
        widget = shortcut->parentWidget();
    else if (target.isWidgetType())
        widget = static_cast<const QWidget*>(&target);
    if (widget == nullptr)
        return false;
    if (widget->window() == &window)
        return true;
    // A menu of the window open as the step began: its Quit acts.
    if (owner_of_menu(*widget) != &window)
        return false;
    const auto* menu = qobject_cast<const QMenu*>(widget->window());
    const QAction* under = nullptr;
    if (event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonRelease)
        under = menu->actionAt(static_cast<const QMouseEvent&>(event).pos());
    return under == nullptr || under->menuRole() != QAction::QuitRole;
}

// Whether the key is the shortcut of the window's Quit.
bool is_quit_key(const QWidget& window, const QKeyEvent& key)
{
    for (const QAction* action : window.findChildren<QAction*>())
        if (action->menuRole() == QAction::QuitRole && WZQuitShortcutQt::is_quit_key(*action, key))
            return true;
    return false;
}

// The input one window kept while a step under a hold of it let the events
// through, delivered in order once the outermost hold has ended (see the
// header). One per window that met a hold, its child.
class HeldInput : public QObject
{
public:
    // The window's, made at its first hold.
    static HeldInput& of(QWidget& window)
    {
        for (HeldInput* input : s_inputs)
            if (&input->m_window == &window)
                return *input;
        return *new HeldInput(window);
    }
    ~HeldInput() override
    {
        s_inputs.erase(std::find(s_inputs.begin(), s_inputs.end(), this));
        if (m_filtering)
            qApp->removeEventFilter(this);
    }
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    // A hold of the window begins or ends (counted); when the last ends,
    // the kept input is delivered from the event loop.
    void hold(bool begins)
    {
        m_holds += begins ? 1 : -1;
        // A hold begun while the kept input is delivered keeps the rest
        // until it ends too.
        m_delivering = m_holds == 0 && !m_kept.empty();
        while (m_delivering && m_due < static_cast<int>(m_kept.size()))
            post_delivery();
        update_filter();
    }
    // A hold of the window lets the events through (counted): the window's
    // input is kept meanwhile.
    void pass(bool begins)
    {
        m_passes += begins ? 1 : -1;
        update_filter();
    }
    // A keeper of the whole window, or a wait that judges its input, begins
    // or ends (counted); each also holds (hold).
    void keep_whole(bool begins)
    {
        m_wholes += begins ? 1 : -1;
        update_filter();
    }
    void judge(bool begins)
    {
        m_judges += begins ? 1 : -1;
        update_filter();
    }

    // Keeps the input to `watched` when it is aimed at the window; true
    // when it is kept (or taken, as a ShortcutOverride is) and acts no
    // further now.
    bool take(QObject* watched, QEvent* event)
    {
        if (!WZWindowHoldQt::is_user_input(event->type()))
            return false;
        const bool atWindow = watched == m_window.windowHandle();
        if (!atWindow && !aimed_at(m_window, *watched, *event))
            return false;
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            // The Quit's own shortcut acts now.
            if (is_quit_key(m_window, static_cast<const QKeyEvent&>(*event)))
                return false;
            // Taken for the control, so that no shortcut takes the key now:
            // it comes as a key, kept, and is offered to the shortcuts as it
            // is delivered, where the keys are then.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
        }
        Kept kept;
        kept.target = watched;
        kept.atWindow = atWindow;
        kept.typed = event->spontaneous();
        // Taken by the window as it comes when kept there: a drop only
        // follows the drag over its control, delivered there.
        if (atWindow && event->type() == QEvent::Drop)
            return false;
        if (!copy(*event, kept))
            return false;
        if (const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
            mouse != nullptr && !atWindow && watched->isWidgetType()) {
            const auto* widget = static_cast<const QWidget*>(watched);
            if (widget->window() == &m_window)
                kept.inWindow = widget->mapTo(&m_window, mouse->pos());
        }
        m_kept.push_back(std::move(kept));
        if (m_holds == 0)
            post_delivery(); // behind the input kept before
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The kept event now delivered, and what it runs, act as they come;
        // but a pass of a hold it began keeps the input again.
        if (m_passes == 0 && m_handing)
            return false;
        // A judged wait has had its say: what it let through acts.
        if (m_passes == 0 && !m_delivering && m_judges > 0)
            return false;
        return take(watched, event);
    }

private:
    struct Kept
    {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;
        std::unique_ptr<QMimeData> dropped; // the data of a drop, copied
        bool atWindow = false;              // kept as it reached the window, before any control
        bool typed = false;                 // from the window system
        QPoint inWindow{-1, -1};            // a click's place in the window
    };

    explicit HeldInput(QWidget& window)
        : QObject(&window)
        , m_window(window)
    {
        s_inputs.push_back(this);
    }

    // Kept while a pass lets the events through, while a keeper of the
    // whole window lives, and from a hold's end until everything kept is
    // delivered.
    void update_filter()
    {
        const bool filter = m_passes > 0 || m_wholes > 0 || m_delivering;
        if (filter == m_filtering)
            return;
        m_filtering = filter;
        if (filter)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

    // A copy of the event, to deliver later; false for one that cannot be
    // copied, which acts now.
    static bool copy(const QEvent& event, Kept& kept)
    {
        switch (event.type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            kept.event = std::make_unique<QKeyEvent>(static_cast<const QKeyEvent&>(event));
            return true;
        case QEvent::Shortcut:
            kept.event = std::make_unique<QShortcutEvent>(static_cast<const QShortcutEvent&>(event));
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            kept.event = std::make_unique<QMouseEvent>(static_cast<const QMouseEvent&>(event));
            return true;
        case QEvent::Wheel:
            kept.event = std::make_unique<QWheelEvent>(static_cast<const QWheelEvent&>(event));
            return true;
        case QEvent::ContextMenu:
            kept.event = std::make_unique<QContextMenuEvent>(static_cast<const QContextMenuEvent&>(event));
            return true;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            kept.event = std::make_unique<QTouchEvent>(static_cast<const QTouchEvent&>(event));
            return true;
        case QEvent::TabletPress:
        case QEvent::TabletRelease: {
            // Made anew from its parts: a copy shares the original's
            // private part, which both then delete.
            const auto& pen = static_cast<const QTabletEvent&>(event);
            auto copied = std::make_unique<QTabletEvent>(pen.type(), pen.posF(), pen.globalPosF(), pen.deviceType(),
                                                         pen.pointerType(), pen.pressure(), pen.xTilt(), pen.yTilt(),
                                                         pen.tangentialPressure(), pen.rotation(), pen.z(),
                                                         pen.modifiers(), pen.uniqueId(), pen.button(), pen.buttons());
            copied->setTimestamp(pen.timestamp());
            kept.event = std::move(copied);
            return true;
        }
        case QEvent::Drop: {
            // The drag's data goes with the drag: copied.
            const auto& drop = static_cast<const QDropEvent&>(event);
            kept.dropped = std::make_unique<QMimeData>();
            if (const QMimeData* data = drop.mimeData())
                for (const QString& format : data->formats())
                    kept.dropped->setData(format, data->data(format));
            auto copied = std::make_unique<QDropEvent>(drop.posF(), drop.possibleActions(), kept.dropped.get(),
                                                       drop.mouseButtons(), drop.keyboardModifiers());
            copied->setDropAction(drop.dropAction());
            kept.event = std::move(copied);
            return true;
        }
        default:
            return false;
        }
    }

    // One event at a time, each from the event loop, all queued at once:
    // what one runs (a box, a menu) takes the keys that follow, as it would
    // have, and what the window system hands over later comes after.
    void post_delivery()
    {
        ++m_due;
        QMetaObject::invokeMethod(
            this,
            [this] {
                --m_due;
                deliver_next();
            },
            Qt::QueuedConnection);
    }

    void deliver_next()
    {
        if (m_holds > 0 || m_kept.empty())
            return; // a hold begun meanwhile delivers the rest once it ends
        Kept kept = std::move(m_kept.front());
        m_kept.pop_front();
        m_handing = true;
        deliver(kept);
        m_handing = false;
        if (m_holds == 0 && m_kept.empty()) {
            m_delivering = false;
            update_filter();
        }
    }

    void deliver(Kept& kept)
    {
        if (kept.atWindow)
            deliver_at_window(kept);
        else
            deliver_to_control(kept);
    }

    // As the window system hands it over now, to the window it came to:
    // Qt's window of widgets finds the receiver as it does for the window
    // system's input. A key goes to the window that has the keys, which
    // hands it to the widget that has them (a grabber, an open menu, the
    // focus widget); a key sent so is not spontaneous, and Qt offers such a
    // key to the shortcuts before the widget sees it (ShortcutOverride,
    // then the shortcut map), as it offers a typed one. A click goes to the
    // control at its place, which takes the keys by its focus policy; its
    // release to the control its press went to; a double click as the
    // window system made it. Every event keeps the stamp it was made with.
    void deliver_at_window(Kept& kept)
    {
        QWindow* window = m_window.windowHandle();
        if (window == nullptr)
            return;
        QEvent& event = *kept.event;
        const bool key = event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease;
        if (key && QGuiApplication::focusWindow() != nullptr)
            window = QGuiApplication::focusWindow();
        if (auto* touch = dynamic_cast<QTouchEvent*>(&event); touch != nullptr && kept.typed) {
            deliver_touch(*window, *touch);
            return;
        }
        QCoreApplication::sendEvent(window, &event);
    }

    // A touch the window system made: offered as a touch to the controls
    // under it; one that none takes is the click it is, made of its first
    // point as Qt makes it of a touch no control takes (a press at its
    // begin, moves, a release at its end), with the touch's own stamp.
    // Sent as it was kept, the touch would reach no button, and the click
    // would never be made.
    void deliver_touch(QWindow& window, QTouchEvent& touch)
    {
        const WZQtApp::InputStamp stamp(touch.timestamp());
        if (touch.type() == QEvent::TouchBegin) {
            touch.setAccepted(false);
            QCoreApplication::sendEvent(&window, &touch);
            m_touchClicks = !touch.isAccepted();
        } else if (!m_touchClicks) {
            QCoreApplication::sendEvent(&window, &touch);
            return;
        }
        if (!m_touchClicks || touch.touchPoints().isEmpty())
            return;
        const QTouchEvent::TouchPoint& point = touch.touchPoints().first();
        const QEvent::Type type = touch.type() == QEvent::TouchBegin ? QEvent::MouseButtonPress
                                  : touch.type() == QEvent::TouchEnd ? QEvent::MouseButtonRelease
                                                                     : QEvent::MouseMove;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent click(type, point.pos(), point.pos(), point.screenPos(), button, buttons, touch.modifiers(),
                          Qt::MouseEventSynthesizedByApplication);
        click.setTimestamp(touch.timestamp());
        QCoreApplication::sendEvent(&window, &click);
        if (type == QEvent::MouseButtonRelease)
            m_touchClicks = false;
    }

    // Sent to a control itself: to it while it can take it; a key else to
    // the control with the keys, a click to the control now at its place.
    // A key sent is offered to the shortcuts first (see deliver_at_window).
    // A press the window system handed to a control gave the keys as it
    // came: Qt gives them before any filter sees the press.
    void deliver_to_control(Kept& kept)
    {
        QEvent& event = *kept.event;
        QObject* to = kept.target.data();
        if (const QWidget* widget = qobject_cast<const QWidget*>(to);
            widget != nullptr && (!widget->isVisible() || !widget->isEnabled()))
            to = nullptr;
        if (to == nullptr && (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease))
            to = QApplication::focusWidget() != nullptr ? static_cast<QObject*>(QApplication::focusWidget())
                                                        : &m_window;
        if (to != nullptr) {
            QCoreApplication::sendEvent(to, &event);
            return;
        }
        const auto* mouse = dynamic_cast<const QMouseEvent*>(&event);
        if (mouse == nullptr || kept.inWindow.x() < 0)
            return;
        QWidget* at = m_window.childAt(kept.inWindow);
        if (at == nullptr)
            at = &m_window;
        QMouseEvent moved(mouse->type(), at->mapFrom(&m_window, kept.inWindow), mouse->windowPos(), mouse->screenPos(),
                          mouse->button(), mouse->buttons(), mouse->modifiers());
        moved.setTimestamp(mouse->timestamp());
        QCoreApplication::sendEvent(at, &moved);
    }

    static inline std::vector<HeldInput*> s_inputs;

    QWidget& m_window;
    std::deque<Kept> m_kept;
    int m_holds = 0;
    int m_passes = 0;
    int m_wholes = 0;           // keepers of the whole window (Keeper::E_Whole)
    int m_judges = 0;           // waits that judge the window's input (Keeper::E_Judged)
    bool m_delivering = false;  // the holds have ended: what was kept is delivered
    int m_due = 0;              // deliveries queued
    bool m_handing = false;     // a kept event is being delivered
    bool m_touchClicks = false; // the touch delivered is taken by no control: it clicks
    bool m_filtering = false;
};

// Gives the keys back to the window a box taken from its parent was shown
// over, once the box has closed with them, as the window system gives them
// back to the window a dialog was opened over; nothing else does it for a
// window that is no parent of the box (and without a window manager,
// nothing at all). From the event loop, once the box's going has run its
// course; not when another window has taken the keys meanwhile.
void give_back_keys(const QPointer<QWidget>& window, const QPointer<QDialog>& box)
{
    if (window.isNull())
        return;
    QMetaObject::invokeMethod(
        window.data(),
        [window, box] {
            const QWidget* now = QApplication::activeWindow();
            if ((box.isNull() || !box->isVisible()) && window->isVisible()
                && !(window->windowState() & Qt::WindowMinimized)
                && (now == nullptr || !now->isVisible() || now == box.data()))
                window->activateWindow();
        },
        Qt::QueuedConnection);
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

// Makes a box modal to itself (to its own window): its window too, when it
// has one already, as a box showing has, whose modality Qt takes from the
// widget only as it makes the window.
void make_window_modal(QWidget& box)
{
    box.setWindowModality(Qt::WindowModal);
    if (QWindow* window = box.windowHandle())
        window->setModality(Qt::WindowModal);
}

// Makes the window of a box without a parent a transient of the box it is
// shown over, as a child box's is, once it has one (as it shows): the
// window system keeps it over that box, and modal to its window it holds
// that box alone, not every window of the program.
class TransientOf : public QObject
{
public:
    TransientOf(QWidget& box, QWidget& over)
        : QObject(&box)
        , m_over(&over)
    {
        if (!place(box))
            box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && place(*static_cast<QWidget*>(watched)))
            watched->removeEventFilter(this);
        return false;
    }

private:
    bool place(QWidget& box)
    {
        QWindow* window = box.windowHandle();
        if (window == nullptr || !m_over)
            return false;
        window->setTransientParent(m_over->windowHandle());
        return true;
    }

    QPointer<QWidget> m_over;
};

} // namespace

// A box that would hold the whole program shown over a box of a window
// without a Box to run it (a message box of Qt's own: About Qt from About)
// is run as one for as long as it shows: modal to the box under it alone,
// and closed without an answer by an end of the window.
class WZWindowHoldQt::ShownBox : public QObject
{
public:
    explicit ShownBox(QDialog& box)
        : QObject(&box)
        , m_run(std::make_unique<Box>(box))
    {
        box.installEventFilter(this);
    }

    // Watches the program's windows as they show (one watch, the
    // application's child, made with the first hold).
    static void watch()
    {
        static QPointer<QObject> s_watch;
        if (s_watch.isNull() && qApp != nullptr) {
            s_watch = new Watch(qApp);
            qApp->installEventFilter(s_watch);
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && m_run) {
            m_run.reset();
            deleteLater();
        }
        return false;
    }

private:
    class Watch : public QObject
    {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::Show || !watched->isWidgetType())
                return false;
            auto* box = qobject_cast<QDialog*>(watched);
            // One modal to itself without a parent holds no other window.
            if (box == nullptr || !box->isWindow() || box->windowModality() == Qt::NonModal
                || (box->windowModality() == Qt::WindowModal && box->parentWidget() == nullptr)
                || hold_of_box(box) != nullptr)
                return false;
            const QWidget* over = box->parentWidget() != nullptr ? box->parentWidget()->window()
                                                                 : QApplication::activeWindow();
            if (hold_of_box(over) != nullptr)
                new ShownBox(*box);
            return false;
        }
    };

    std::unique_ptr<Box> m_run;
};

WZWindowHoldQt::WZWindowHoldQt(QWidget& window)
    : m_window(&window)
    , m_lastPass(s_timeSource())
{
    s_holds.push_back(this);
    HeldInput::of(window).hold(true);
    ShownBox::watch();
}

WZWindowHoldQt::~WZWindowHoldQt()
{
    s_holds.erase(std::find(s_holds.begin(), s_holds.end(), this));
    QWidget* window = m_window.data();
    if (window == nullptr)
        return;
    // From the event loop, once the step under the hold has returned: the
    // window acts on the end, then gets the input kept meanwhile.
    if (m_endKept && m_keptEnd)
        QTimer::singleShot(0, window, std::move(m_keptEnd));
    HeldInput::of(*window).hold(false);
}

bool WZWindowHoldQt::go_on()
{
    if (ended())
        return false;
    const long long now = s_timeSource();
    if (now - m_lastPass >= C_PassMs) {
        // Found again after the pass: the window may have gone in it.
        HeldInput::of(*m_window).pass(true);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (m_window)
            HeldInput::of(*m_window).pass(false);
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
{
    if (hold_of_box(&box) != nullptr)
        return; // run by a Box already
    QWidget* over = box.parentWidget() != nullptr ? box.parentWidget()->window() : QApplication::activeWindow();
    // Over a box of a window: modal to that box alone, the window's too. A
    // box without a parent (the error dialog) is made a transient of it,
    // else, modal to the program, it would hold the window.
    if (WZWindowHoldQt* hold = hold_of_box(over)) {
        m_hold = hold;
        make_window_modal(box);
        if (box.parentWidget() == nullptr)
            new TransientOf(box, *over);
        lend_quit(box, *hold->m_window);
        hold->m_boxes.emplace_back(&box);
        return;
    }
    m_hold = innermost();
    if (!m_hold) {
        // A main window of the program; a box over a dialog shown without
        // waiting holds the program, as ever.
        if (over == nullptr || !over->isVisible() || over->windowType() != Qt::Window
            || qobject_cast<QDialog*>(over) != nullptr)
            return;
        m_own = std::make_unique<WZWindowHoldQt>(*over);
        m_own->m_forBox = true;
        m_hold = m_own.get();
    }
    QWidget& window = *m_hold->m_window;
    // Taken from its parent: a dialog modal to its window holds that window
    // and its parents, whose Close the window system then cannot hand over.
    if (box.parentWidget() != nullptr)
        box.setParent(nullptr, box.windowFlags() | Qt::Dialog);
    make_window_modal(box);
    new BoxPlacer(box, window);
    lend_quit(box, window);
    m_hold->m_boxes.emplace_back(&box);
    m_hold->refuse_input(true);
    m_refusing = true;
}

WZWindowHoldQt::Box::~Box()
{
    if (m_hold) {
        if (m_refusing) {
            m_hold->refuse_input(false);
            give_back_keys(m_hold->m_window, m_box);
        }
        std::vector<QPointer<QDialog>>& boxes = m_hold->m_boxes;
        boxes.erase(std::remove(boxes.begin(), boxes.end(), m_box), boxes.end());
    }
    // An end kept while the box waited acts from the event loop now.
    m_own.reset();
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

bool WZWindowHoldQt::holds_window_alone(const QWidget& box)
{
    const WZWindowHoldQt* hold = hold_of_box(&box);
    return hold != nullptr && hold->m_forBox;
}

WZWindowHoldQt* WZWindowHoldQt::hold_of_box(const QWidget* dialog)
{
    if (dialog == nullptr)
        return nullptr;
    for (WZWindowHoldQt* hold : s_holds)
        for (const QPointer<QDialog>& box : hold->m_boxes)
            if (box == dialog)
                return hold;
    return nullptr;
}

void WZWindowHoldQt::refuse_input(bool refuse)
{
    // Installed after the kept input's filter of a pass the box shows in:
    // asked first.
    m_inputRefused += refuse ? 1 : -1;
    if (refuse && m_inputRefused == 1)
        qApp->installEventFilter(this);
    else if (!refuse && m_inputRefused == 0)
        qApp->removeEventFilter(this);
}

WZWindowHoldQt::Keeper::Keeper(QWidget& window, Kind kind)
    : m_input(&HeldInput::of(window))
    , m_kind(kind)
{
    auto* input = static_cast<HeldInput*>(m_input.data());
    input->hold(true);
    if (m_kind == E_Whole)
        input->keep_whole(true);
    else if (m_kind == E_Judged)
        input->judge(true);
}

WZWindowHoldQt::Keeper::~Keeper()
{
    // Gone with its window, the kept input has nowhere to go.
    auto* input = static_cast<HeldInput*>(m_input.data());
    if (input == nullptr)
        return;
    if (m_kind == E_Whole)
        input->keep_whole(false);
    else if (m_kind == E_Judged)
        input->judge(false);
    // Last: the input kept is delivered once nothing holds it.
    input->hold(false);
}

bool WZWindowHoldQt::Keeper::keep(QObject& watched, QEvent& event)
{
    return m_input && static_cast<HeldInput*>(m_input.data())->take(&watched, &event);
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
    if (m_window.isNull())
        return false;
    // The window system's Close of the window while a box of it waits: kept,
    // as the window's own Close under a hold is; the boxes close without an
    // answer, and the window is closed once the hold has ended.
    if (event->type() == QEvent::Close && event->spontaneous() && watched == m_window->windowHandle()) {
        keep_end(*m_window, [window = m_window] {
            if (window)
                window->close();
        });
        event->ignore();
        return true;
    }
    if (!is_user_input(event->type()) || !aimed_at(*m_window, *watched, *event))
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
