// The GUI's side of the core's hooks to the user (LibCore/application/
// wzguihooks.h), installed when the program starts: the error dialog, the
// yes-or-no question and the active window's name.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzguihooks.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wzmessageboxqt.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace {

int show_error_dialog(const WZErrDetails& record, WZErrSeverity severity)
{
    return WZErrorQt::start(record, severity, nullptr);
}

bool ask_question(const std::string& title, const std::string& text)
{
    return WZMessageBoxQt::question(title, text, WZMessageBox::C_Yes, WZMessageBox::C_No, nullptr)
           != WZMessageBox::C_No;
}

bool active_window_name(std::string& name)
{
    // Only the GUI thread may ask Qt for the active window.
    if (!has_wzapplicationqt() || qApp == nullptr || QThread::currentThread() != qApp->thread())
        return false;
    const QWidget* active = QApplication::activeWindow();
    if (active == nullptr)
        return false;
    name = active->objectName().toUtf8().toStdString();
    return true;
}

const bool s_installed = (wz_set_error_dialog(&show_error_dialog), wz_set_question(&ask_question),
                          wz_set_active_window(&active_window_name), true);

} // namespace
