// The GUI's side of the core's hooks to the user (LibCore/application/
// wzguihooks.h), installed when the program starts: the error dialog, the
// yes-or-no question and the active window's name.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzguihooks.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wzmessageboxqt.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace {

// The dialogs are widgets: they need a widget application, whose style
// draws them. A process with only a QCoreApplication (or none) has the
// hooks installed all the same, as the library is linked whole.
bool widgets_at_hand()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Without widgets nothing is shown: the record is in the error log, where
// the registry's handlers put it before the dialog is asked for.
int show_error_dialog(const WZErrDetails& record, WZErrSeverity severity)
{
    if (!widgets_at_hand())
        return WZErrC_ok;
    return WZErrorQt::start(record, severity, nullptr);
}

// Without widgets the answer is no, as to a question the user dismissed.
bool ask_question(const std::string& title, const std::string& text)
{
    if (!widgets_at_hand())
        return false;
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
