// The menu services of a document window: help entries, recent files,
// undo and redo.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/help/wzhelp.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"

#include "LibGui/base/wzmessagebox.h"
#include "LibGui/qt/wzaboutboxqt.h"
#include "LibGui/qt/wzfeedbackqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzreleasenoteqt.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

// Whether the menu holds an entry of the text, its Alt letter aside.
bool holds_entry(const QMenu& menu, const QString& text)
{
    const QList<QAction*> actions = menu.actions();
    return std::any_of(actions.begin(), actions.end(),
                       [&](const QAction* action) { return QString(action->text()).remove('&') == text; });
}

} // namespace

void WZDBManagerQt::add_menus(QMenu&, QMenu& helpMenu)
{
    const QString application = QString::fromStdString(wzapplication()->get_application());
    helpMenu.addSeparator();
    const struct
    {
        const char* text;
        const char* tip;
        void (WZDBManagerQt::*slot)();
    } entries[] = {
        {"User Manual", "Open the user manual for ", &WZDBManagerQt::manual_selected},
        {"New Features", "List new features in ", &WZDBManagerQt::features_selected},
        {"Feedback", "Supply feedback for ", &WZDBManagerQt::feedback_selected},
    };
    for (const auto& entry : entries) {
        // The window's own entry (with its Alt letter) stays the one: the
        // Help menu listed "User Manual" twice.
        if (holds_entry(helpMenu, QString::fromUtf8(entry.text)))
            continue;
        QAction* action = new QAction(QString::fromUtf8(entry.text), this);
        const QString tip = QString::fromUtf8(entry.tip) + application;
        action->setToolTip(tip);
        action->setStatusTip(tip);
        // No F1: F1 opens the quick tour of the panel holding the focus,
        // and Qt runs no shortcut that two actions hold.
        connect(action, &QAction::triggered, this, entry.slot);
        helpMenu.addAction(action);
    }
}

int WZDBManagerQt::recent_menu(QMenu& menu, QObject* receiver, const char* member)
{
    WZApplication* app = wzapplication();
    // An unreadable list is an empty one here: the menu is only hidden.
    (void)WZ_CATCH_VALUE(app->load_recent());
    const std::vector<std::string>& files = app->get_recent_files();
    if (files.size() < 2) {
        menu.menuAction()->setVisible(false);
        return WZErrC_ok;
    }
    for (const std::string& file : files) {
        QAction* action = menu.addAction(QString::fromStdString(file));
        connect(action, SIGNAL(triggered()), receiver, member);
    }
    return WZErrC_ok;
}

void WZDBManagerQt::manual_selected()
{
    wzhandle_error(WZ_CATCH_VALUE(wzhelp()->start("", this)), 2);
}

void WZDBManagerQt::features_selected()
{
    wzhandle_error(WZ_CATCH_VALUE(WZReleaseNoteQt::start(this)), 2);
}

void WZDBManagerQt::feedback_selected()
{
    wzhandle_error(WZ_CATCH_VALUE(WZFeedbackQt::start(this)), 2);
}

void WZDBManagerQt::about_selected()
{
    wzhandle_error(WZ_CATCH_VALUE(WZAboutBoxQt::start(this)), 2);
}

void WZDBManagerQt::undo_selected()
{
    WZMessageBoxQt::question(this, &WZDBManagerQt::confirm_undo, "Undo", "Undo " + m_db.get_undo_operation() + "?",
                             WZMessageBox::C_Yes, WZMessageBox::C_No, this);
}

void WZDBManagerQt::redo_selected()
{
    WZMessageBoxQt::question(this, &WZDBManagerQt::confirm_redo, "Redo", "Redo " + m_db.get_redo_operation() + "?",
                             WZMessageBox::C_Yes, WZMessageBox::C_No, this);
}

void WZDBManagerQt::confirm_undo(string option)
{
    confirm_step(option, true);
}

void WZDBManagerQt::confirm_redo(string option)
{
    confirm_step(option, false);
}

void WZDBManagerQt::confirm_step(const std::string& option, bool undo)
{
    if (option != WZMessageBox::C_Yes)
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(undo ? m_db.undo() : m_db.redo()), 2) >= 2)
        return;
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}
