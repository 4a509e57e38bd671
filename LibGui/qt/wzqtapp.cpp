#include "LibGui/qt/wzqtapp.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzswipegesture.h"
#include "LibGui/qt/wzswipegesturerecognizer.h"

#include <QFileOpenEvent>

WZQtApp::WZQtApp(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_app(nullptr)
{
    // Qt owns the recogniser; widgets grab the type it hands out.
    WZSwipeGesture::C_WZSwipeGestureID = QGestureRecognizer::registerRecognizer(new WZSwipeGestureRecognizer);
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
