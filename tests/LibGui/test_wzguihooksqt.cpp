// The GUI library installs its side of the core's hooks at start-up: the
// core's calls then reach the real boxes.
#include "LibCore/error/wzguihooks.h"
#include "LibCore/error/wzerror.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wzwrappedtextqt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>

namespace {
// What the box that the event loop shows next holds; the box is then
// answered with the button labelled `press`, or closed when it has none.
struct Shown
{
    // The four fields keep their defaults if the box never appears, so a missed box also fails the
    // comparisons made on them later.
    QString title;
    QString text;
    QString detailed;
    QStringList buttons;
};

// Call this before the code that opens the box: that call returns only once the box is answered,
// so the answer has to be queued beforehand. `shown` is held by reference and must outlive the
// box, while `press` is copied.
void press_when_shown(Shown& shown, const QString& press)
{
    // A delay of 0 fires on the next pass of an event loop, which here is the one the box runs
    // while it is open.
    QTimer::singleShot(0, [&shown, press] {
        QWidget* modal = QApplication::activeModalWidget();
        // A failed assertion leaves just this lambda, not the test that queued it.
        ASSERT_NE(modal, nullptr);
        shown.title = modal->windowTitle();
        QList<QPushButton*> buttons;
        if (auto* dialog = qobject_cast<WZErrorQt*>(modal)) {
            shown.text = dialog->form().errorField->text();
            shown.detailed = dialog->form().detailsField->toPlainText();
            buttons << dialog->form().reportButton << dialog->form().detailsButton << dialog->form().okButton;
        } else if (auto* box = qobject_cast<WZMessageBoxQt*>(modal)) {
            shown.text = box->form().messageField->text();
            for (QPushButton* button : box->form().button) {
                // The form's button array also holds buttons a given box does not use; those it
                // has hidden are skipped, so that `buttons` lists what the user is offered.
                if (button->isVisibleTo(box))
                    buttons << button;
            }
        }
        for (QPushButton* button : buttons)
            shown.buttons << button->text();
        for (QPushButton* button : buttons) {
            if (button->text() == press) {
                // The click can close the box, so nothing touches `modal` or its buttons
                // afterwards.
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        // Reached when no label equals `press`, as with "", and also for a misspelt label, so that
        // the blocked caller gets control back.
        modal->close();
    });
}
} // namespace

TEST(WZGuiHooksQt, TheCoresQuestionIsAYesNoBox)
{
    const struct
    {
        const char* name;
        const char* press;
        bool answer;
    } rows[] = {
        {"yes", "Yes", true},
        {"no", "No", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Shown shown;
        press_when_shown(shown, row.press);
        EXPECT_EQ(wz_ask_question("Missing File", "Copy?"), row.answer);
        EXPECT_EQ(shown.title, "Missing File");
        EXPECT_EQ(shown.text, "Copy?");
        // Sorted so that the test holds for either order of the two buttons.
        shown.buttons.sort();
        EXPECT_EQ(shown.buttons, (QStringList{"No", "Yes"}));
    }
}

// The user's text goes to the message and the system's text to the details, together with the
// location. The error threshold lies above the record's warning severity and the box is closed
// without OK, so no quit is left waiting for a later test.
TEST(WZGuiHooksQt, TheCoresErrorDialogShowsTheRecord)
{
    WZErrDetails record;
    record.set_code(WZErrC_Error);
    record.set_severity(WZErrSeverityWarning);
    record.set_details("for the user", WZErrAspectUser);
    record.set_details("for the log", WZErrAspectSystem);
    record.set_location("e.cpp:7");
    Shown shown;
    press_when_shown(shown, "");
    EXPECT_EQ(wz_show_error_dialog(record, WZErrSeverityError), WZErrC_ok);
    EXPECT_EQ(shown.title, "Warning");
    EXPECT_EQ(shown.text, "for the user");
    EXPECT_EQ(shown.detailed, "\n\nDetails: for the log\n\nLocation: e.cpp:7");
    EXPECT_EQ(shown.buttons, (QStringList{"Report", "Details", "OK"}));
}

TEST(WZGuiHooksQt, AnErrorDialogAtItsThresholdEndsTheProgramOnceRead)
{
    const struct
    {
        const char* name;
        WZErrSeverity own, threshold;
        const char* press; // "": the window's close control
        bool quits;
    } rows[] = {
        {"a warning at a warning threshold quits", WZErrSeverityWarning, WZErrSeverityWarning, "OK", true},
        {"an error over a warning threshold quits", WZErrSeverityError, WZErrSeverityWarning, "OK", true},
        {"a warning under an error threshold lets the program go on", WZErrSeverityWarning, WZErrSeverityError, "OK",
         false},
        {"closing the window never ends the program", WZErrSeverityError, WZErrSeverityWarning, "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZErrDetails record;
        record.set_code(WZErrC_Error);
        record.set_severity(row.own);
        record.set_details("for the user", WZErrAspectUser);
        Shown shown;
        press_when_shown(shown, row.press);
        // The call returns WZErrC_ok whether or not the program is to end, so the quit can be seen
        // only in the loop run below.
        ASSERT_EQ(wz_show_error_dialog(record, row.threshold), WZErrC_ok);
        // The quit is queued behind the dialog: a loop started now ends
        // with the record's value, or runs on until the guard ends it.
        QTimer guard;
        // The guard lives for one row: when the record's quit ends the loop first, the guard is
        // destroyed before it can fire into the next row's loop.
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-12345); });
        guard.start(300);
        const int code = QCoreApplication::exec();
        EXPECT_EQ(code, row.quits ? record.get_value() : -12345);
    }
}
