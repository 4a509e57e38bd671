#include "LibGui/qt/wzqtapp.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzdateutils.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzswipegesture.h"
#include "LibGui/qt/wzswipegesturerecognizer.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QFileOpenEvent>
#include <QInputEvent>
#include <QKeyEvent>
#include <QWidget>

WZQtApp::WZQtApp(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_app(nullptr)
{
    // Qt owns the recogniser; widgets grab the type it hands out.
    WZSwipeGesture::C_WZSwipeGestureID = QGestureRecognizer::registerRecognizer(new WZSwipeGestureRecognizer);
    // A filter on the application object sees the events of every object.
    installEventFilter(this);
}

WZQtApp::~WZQtApp() = default;

bool WZQtApp::event(QEvent* event)
{
    if (event->type() != QEvent::FileOpen)
        return QApplication::event(event);
    const auto* open = static_cast<QFileOpenEvent*>(event);
    if (m_app == nullptr)
        return true;
    if (!open->file().isEmpty()) {
        wzhandle_error(WZ_CATCH_VALUE(m_app->load_file(open->file().toUtf8().toStdString())), 2);
    } else if (!open->url().isEmpty()) {
        m_app->url_scheme(open->url());
    }
    return true;
}

namespace {

WZInputClock s_inputClock;
// The input clock counts microseconds on the program's clock from its
// first reading.
WZDate s_inputEpoch;
bool s_inputEpochSet = false;
// The input being handled, if any, and the stamp of kept input handed
// over again (InputStamp). Input comes in the GUI thread alone; the events
// of another thread's loop (a worker's timers) touch only its own.
thread_local bool s_handlingInput = false;
thread_local WZInputClock::Moment s_input;
thread_local bool s_stamping = false;
thread_local unsigned long s_stamp = 0;

long long input_count(const WZDate& date)
{
    if (!s_inputEpochSet) {
        s_inputEpoch = date;
        s_inputEpochSet = true;
    }
    const WZDuration since = date - s_inputEpoch;
    return static_cast<long long>(since.get_as_seconds()) * 1000000 + since.get_micro();
}

// Whether the event is input that carries a timestamp (a QInputEvent).
bool is_stamped_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// Puts back the input handled before, as an event's handling ends.
class HandlingInput
{
public:
    HandlingInput()
        : m_handling(s_handlingInput)
        , m_input(s_input)
    {
    }
    ~HandlingInput()
    {
        s_handlingInput = m_handling;
        s_input = m_input;
    }
    HandlingInput(const HandlingInput&) = delete;
    HandlingInput& operator=(const HandlingInput&) = delete;

private:
    bool m_handling;
    WZInputClock::Moment m_input;
};

// Whether a modal dialog in front keeps the keys from this window: one
// that is neither the window itself nor a window it was opened from. (A
// modal dialog being shown is not in front yet: Qt makes it modal after
// its show event.)
bool held_back_by_modal(const QWidget& window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == &window)
        return false;
    for (const QWidget* opener = window.parentWidget(); opener != nullptr; opener = opener->parentWidget())
        if (opener == modal)
            return false;
    return true;
}
} // namespace

bool WZQtApp::notify(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool loopWork = type == QEvent::Timer || type == QEvent::MetaCall || type >= QEvent::User;
    if (s_stamping && is_stamped_input(type)) {
        static_cast<QInputEvent*>(event)->setTimestamp(s_stamp);
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && receiver != nullptr && receiver->isWindowType())
            s_stamping = false;
    } else if (s_stamping && (type == QEvent::Shortcut || loopWork)) {
        s_stamping = false;
    }
    const HandlingInput before;
    if (is_stamped_input(type)) {
        s_handlingInput = true;
        s_input = s_inputClock.learn(static_cast<QInputEvent*>(event)->timestamp(), input_count(WZDateUtils::unow()));
    } else if (loopWork) {
        // Work the event loop begins, also in a loop nested under input.
        s_handlingInput = false;
    }
    return QApplication::notify(receiver, event);
}

WZInputClock::Moment WZQtApp::input_moment()
{
    if (s_handlingInput)
        return s_input;
    WZInputClock::Moment now;
    now.handled = input_count(WZDateUtils::unow());
    now.placed = now.handled;
    return now;
}

WZDate WZQtApp::made(const WZInputClock::Moment& moment)
{
    input_count(WZDateUtils::unow()); // the epoch, when nothing was counted yet
    const long long count = s_inputClock.made(moment);
    long long seconds = count / 1000000;
    long long micro = count % 1000000;
    if (micro < 0) {
        micro += 1000000;
        --seconds;
    }
    return s_inputEpoch + WZDuration(0, static_cast<long>(seconds), static_cast<int>(micro));
}

WZQtApp::InputStamp::InputStamp(unsigned long stamp)
    : m_before(s_stamping)
    , m_stampBefore(s_stamp)
{
    s_stamping = true;
    s_stamp = stamp;
}

WZQtApp::InputStamp::~InputStamp()
{
    s_stamping = m_before;
    s_stamp = m_stampBefore;
}

bool WZQtApp::eventFilter(QObject* watched, QEvent* event)
{
    // Fitted on the show, before the window is first laid out and painted.
    // Menus, tool tips and other pop-ups place themselves.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)) {
            WZWindowQt::fit_screen(*widget);
            // Qt's styles draw the focus frame only in a window marked as
            // worked by the keyboard, which Qt marks at the first Tab: the
            // button a window gave the focus to showed nothing, and a
            // keyboard user pressed Tab to find it and left it. Every
            // window shows where the keys go from its first show.
            widget->setAttribute(Qt::WA_KeyboardFocusChange);
            // Without a window manager nothing gives a window the keys as
            // it appears: the manual opened with its Esc dead, and the keys
            // typed for it went on to the window behind it. Every window
            // takes them, as a window manager gives them (Qt defers this
            // until the window is on the screen), but not one shown without
            // them on purpose (the alert of a notification), nor one that a
            // modal dialog in front of it holds back.
            if (!widget->testAttribute(Qt::WA_ShowWithoutActivating) && !(widget->windowState() & Qt::WindowMinimized)
                && !held_back_by_modal(*widget))
                widget->activateWindow();
        }
    }
    return QApplication::eventFilter(watched, event);
}
