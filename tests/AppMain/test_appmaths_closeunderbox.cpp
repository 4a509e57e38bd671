// The window system's Close of the main window while a box of the program
// is open over it, the program running in this process as a user meets it.
//   AppMathsCloseUnderABox: About, Preferences, the manual, the quick tour,
//       a notice, the error dialog, Qt's About Qt over About and the error
//       dialog over Preferences, each open when the window system closes
//       the window: the box closes and the program ends by itself,
//       status 0; a change not saved (autosave off) still brings the
//       window's own question, whose Discard ends the program.
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibDatabase/qt/wzdbunloadqt.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wzhelpviewerqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzpageintroqt.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "tests/AppMain/appmathsstart.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

namespace {

using appmathsstart::FreshHome;

// A box of the program: how the user opens it over the main window, and
// the box once it is up (null while it is not).
struct BoxRow
{
    const char* name;
    std::function<void(MathsMainQt&)> open;
    std::function<QWidget*(MathsMainQt&)> shown;
};

QWidget* modal_box(MathsMainQt&)
{
    QWidget* box = QApplication::activeModalWidget();
    return box != nullptr && box->isVisible() ? box : nullptr;
}

void trigger(MathsMainQt& window, const char* action)
{
    window.findChild<QAction*>(action)->trigger();
}

// The box in front of a dialog of the window: Qt's own message box, or the
// error dialog.
QWidget* box_over_dialog(MathsMainQt& window)
{
    QWidget* box = modal_box(window);
    return qobject_cast<QMessageBox*>(box) != nullptr || qobject_cast<WZErrorQt*>(box) != nullptr ? box : nullptr;
}

// The error dialog, raised without a parent as the error hook raises it.
void raise_error()
{
    WZErrDetails record;
    record.set_code(WZErrC_Error);
    record.set_severity(WZErrSeverityError);
    record.set_details("The pictures could not be read.", WZErrAspectUser);
    EXPECT_EQ(WZErrC_ok, WZErrorQt::start(record, WZErrSeverityError, nullptr));
}

const std::vector<BoxRow>& box_rows()
{
    static const std::vector<BoxRow> rows = {
        {"About", [](MathsMainQt& window) { trigger(window, "actionAbout"); }, &modal_box},
        {"Preferences", [](MathsMainQt& window) { trigger(window, "actionPreferences"); }, &modal_box},
        {"the manual", [](MathsMainQt& window) { trigger(window, "actionUserManual"); },
         [](MathsMainQt&) -> QWidget* {
             for (QWidget* shown : QApplication::topLevelWidgets())
                 if (qobject_cast<WZHelpViewerQt*>(shown) != nullptr && shown->isVisible())
                     return shown;
             return nullptr;
         }},
        {"the quick tour", [](MathsMainQt& window) { QTest::keyClick(&window, Qt::Key_F1); },
         [](MathsMainQt& window) -> QWidget* {
             auto* tour = window.findChild<WZPageIntroQt*>();
             return tour != nullptr && tour->isVisible() ? tour : nullptr;
         }},
        {"a notice",
         [](MathsMainQt& window) { WZMessageBoxQt::information("Notice", "The pictures are ready.", &window); },
         &modal_box},
        {"the error dialog", [](MathsMainQt&) { raise_error(); }, &modal_box},
        {"About Qt, from About's link",
         [](MathsMainQt& window) {
             QTimer::singleShot(0, &window, [] {
                 QWidget* about = QApplication::activeModalWidget();
                 ASSERT_NE(about, nullptr);
                 QApplication::setActiveWindow(about);
                 emit about->findChild<QLabel*>("qtLabel")->linkActivated("https://www.qt.io/");
             });
             trigger(window, "actionAbout");
         },
         &box_over_dialog},
        {"the error dialog over Preferences",
         [](MathsMainQt& window) {
             // Raised while Preferences has the keys.
             QTimer::singleShot(0, &window, [] {
                 QWidget* preferences = QApplication::activeModalWidget();
                 ASSERT_NE(preferences, nullptr);
                 QApplication::setActiveWindow(preferences);
                 raise_error();
             });
             trigger(window, "actionPreferences");
         },
         &box_over_dialog},
    };
    return rows;
}

// What one start saw: the box up, the window's Close handed over, the
// question about the changes, the program's result.
struct CloseRun
{
    bool created = false;
    bool opened = false;
    bool closed = false;
    QPointer<QWidget> box;
    std::string question;
    bool timedOut = false;
    int result = -1;
};

// Starts the program at a first run, opens the box once the window is
// open and, once it is up, closes the window as the window system does;
// `unsaved` first turns autosave off and makes a change. A question about
// the changes is answered Discard.
CloseRun close_under_box(const BoxRow& row, bool unsaved)
{
    CloseRun run;
    run.result = appmathsstart::start_with_file(
        "",
        [&](AppMaths& app, QTimer&) {
            if (!run.opened && appmathsstart::answer_first_run(run.created))
                return;
            MathsMainQt* window = app.get_main_window();
            if (!run.opened) {
                if (!appmathsstart::opened(window))
                    return;
                run.opened = true;
                if (unsaved) {
                    auto& db = static_cast<MathsDB&>(window->get_db());
                    EXPECT_EQ(WZErrC_ok, db.set_autosave(false));
                    Exercise* exercise = nullptr;
                    EXPECT_EQ(WZErrC_ok, db.create_exercise(exercise));
                    EXPECT_TRUE(db.needs_save());
                }
                // From the loop: a box runs its own until it is answered.
                QTimer::singleShot(0, window, [window, &row] { row.open(*window); });
                return;
            }
            if (window == nullptr)
                return;
            if (!run.closed) {
                if (QWidget* box = row.shown(*window)) {
                    run.box = box;
                    run.closed = true;
                    window->windowHandle()->close();
                }
                return;
            }
            // The window's own question about the changes.
            QWidget* front = QApplication::activeModalWidget();
            if (front == nullptr || !run.question.empty())
                return;
            run.question = front->windowTitle().toStdString();
            for (QPushButton* button : front->findChildren<QPushButton*>())
                if (button->text().remove('&') == QString::fromStdString(WZDBUnloadQt::C_Discard)
                    && button->isVisible())
                    button->click();
        },
        run.timedOut);
    return run;
}

} // namespace

TEST(AppMathsCloseUnderABox, TheWindowSystemsCloseWithABoxOpenClosesItAndEndsTheProgram)
{
    for (const BoxRow& row : box_rows()) {
        SCOPED_TRACE(row.name);
        FreshHome home;
        const CloseRun run = close_under_box(row, /*unsaved=*/false);
        EXPECT_TRUE(run.created);
        EXPECT_TRUE(run.closed) << "the box came up";
        EXPECT_FALSE(run.timedOut) << "the Close ended the program";
        EXPECT_EQ(run.result, 0);
        EXPECT_TRUE(run.box.isNull() || !run.box->isVisible()) << "the box closed";
        EXPECT_EQ(run.question, "") << "nothing to ask with every change saved";
    }
}

TEST(AppMathsCloseUnderABox, AChangeNotSavedStillBringsTheWindowsQuestion)
{
    FreshHome home;
    const CloseRun run = close_under_box(box_rows().front(), /*unsaved=*/true);
    EXPECT_TRUE(run.closed) << "the box came up";
    EXPECT_EQ(run.question, "Save") << "the window's own question after the box closed";
    EXPECT_FALSE(run.timedOut) << "Discard ended the program";
    EXPECT_EQ(run.result, 0);
}
