#include "LibGui/qt/wzqtapp.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzswipegesture.h"
#include "LibGui/qt/wzswipegesturerecognizer.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QFileOpenEvent>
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
