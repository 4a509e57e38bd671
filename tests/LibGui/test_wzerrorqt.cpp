// The error dialog, offscreen.
//   Display: title by the record's own severity; message and details as
//            plain text, the details hidden until asked for; the message
//            selected with the mouse, the keys staying on OK.
//   Report:  Send hands the desktop a mailto link whose decoded subject and
//            body are the report, exactly, whatever the texts hold.
//   Ending:  under the threshold's severity OK and Send end the event loop
//            with the record's value; Escape and the close control never do.
//   Fit:     on small screens (800 x 600 at 200 %, 1024 x 768) the text
//            wraps, paths at their folders, a tall text scrolls in place,
//            and every button is whole in view, details open or on the
//            report page.
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wzwrappedtextqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "tests/LibGui/boxfit.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/urlrecorder.h"
#include "tests/common/wzscaletest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <string>
#include <vector>

namespace {

WZErrDetails make_record(WZErrSeverity severity, const std::string& user = "The file could not be read.")
{
    WZErrDetails record;
    record.set_code(WZErrC_Error);
    record.set_severity(severity);
    record.set_details(user, WZErrAspectUser);
    record.set_details("open failed: <b>x</b> & #1", WZErrAspectSystem);
    record.set_location("a.cpp:1, b.cpp:2");
    return record;
}

void when_shown(std::function<void(WZErrorQt*)> action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<WZErrorQt*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QApplication::setActiveWindow(dialog);
        action(dialog);
    });
}

void click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Whether a loop started now ends with the record's value (asked for by the
// dialog) rather than running on until the guard stops it.
bool loop_ends_with(int value)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-12345); });
    guard.start(200);
    return QCoreApplication::exec() == value;
}

class ErrorDialog : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }
};

} // namespace

TEST_F(ErrorDialog, TheTitleFollowsTheRecordsOwnSeverity)
{
    const struct
    {
        const char* name;
        WZErrSeverity severity;
        const char* title;
    } rows[] = {
        {"a warn-user record", WZErrSeverityWarnUser, "Warning"},
        {"a warning", WZErrSeverityWarning, "Warning"},
        {"an error", WZErrSeverityError, "Error"},
        {"a fatal error", WZErrSeverityFatal, "Fatal Error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The threshold plays no part in the title.
        WZErrorQt dialog(make_record(row.severity), WZErrSeverityFatal, nullptr);
        dialog.update_display();
        EXPECT_EQ(dialog.windowTitle(), row.title);
        EXPECT_EQ(dialog.form().appLabel->text(), "GuiTest");
        EXPECT_FALSE(dialog.form().iconLabel->pixmap(Qt::ReturnByValue).isNull());
    }
}

TEST_F(ErrorDialog, MessageAndDetailsShowAsPlainText)
{
    const std::string message = "Could not open <b>notes</b> & <a href=\"http://x\">here</a> #2";
    WZErrorQt dialog(make_record(WZErrSeverityWarning, message), WZErrSeverityError, nullptr);
    dialog.update_display();
    dialog.show();
    const WZErrorQt::Form& f = dialog.form();
    EXPECT_EQ(f.errorField->textFormat(), Qt::PlainText);
    EXPECT_EQ(f.errorField->text().toStdString(), message);
    // The browser would otherwise hand external links to the desktop.
    EXPECT_FALSE(f.detailsField->openLinks());
    EXPECT_FALSE(f.detailsField->openExternalLinks());
    EXPECT_FALSE(f.detailsField->isVisible());
    click(f.detailsButton);
    EXPECT_TRUE(f.detailsField->isVisible());
    EXPECT_EQ(f.detailsField->toPlainText(), "\n\nDetails: open failed: <b>x</b> & #1\n\nLocation: a.cpp:1, b.cpp:2");
    click(f.detailsButton);
    EXPECT_FALSE(f.detailsField->isVisible());
    dialog.close();
}

TEST_F(ErrorDialog, SendMailsTheReportUnchanged)
{
    const struct
    {
        const char* name;
        QString typed;
        std::string information;
    } rows[] = {
        {"nothing typed leaves the information out", "", ""},
        {"typed markup, hashes and ampersands arrive unchanged", "I pressed <b>Save</b> & #3?cc=x",
         "--Information\nI pressed <b>Save</b> & #3?cc=x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        wztest::UrlRecorder mail;
        WZErrDetails record = make_record(WZErrSeverityWarnUser);
        when_shown([&](WZErrorQt* dialog) {
            const WZErrorQt::Form& f = dialog->form();
            click(f.reportButton);
            EXPECT_EQ(f.stack->currentWidget(), f.reportPage);
            QTest::keyClicks(f.reportField, row.typed);
            click(f.sendButton);
        });
        EXPECT_EQ(WZErrorQt::start(record, WZErrSeverityWarning, nullptr), WZErrC_ok);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ASSERT_EQ(mail.opened.size(), 1u);
        const QUrl link(QString::fromStdString(mail.opened[0]));
        EXPECT_EQ(link.path(), "help@gui.example");
        const QUrlQuery query(link);
        EXPECT_EQ(query.queryItemValue("Subject", QUrl::FullyDecoded), "GuiTest-1.0 Error Report");
        const std::string body = "Tag GT-7 W\nOS: " + WZWindow::platform_name()
                                 + "\n-- Reported Details\nThe file could not be read.\n-- System Details\n"
                                   "open failed: <b>x</b> & #1\n-- Location\na.cpp:1, b.cpp:2\n"
                                 + record.get_extra() + "\n" + row.information;
        EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(), body);
    }
}

TEST_F(ErrorDialog, CancelOnTheReportPageKeepsTheTypedText)
{
    WZErrorQt dialog(make_record(WZErrSeverityWarning), WZErrSeverityError, nullptr);
    dialog.update_display();
    dialog.show();
    const WZErrorQt::Form& f = dialog.form();
    click(f.reportButton);
    QTest::keyClicks(f.reportField, "first try");
    click(f.reportCancelButton);
    EXPECT_EQ(f.stack->currentWidget(), f.mainPage);
    EXPECT_TRUE(dialog.isVisible());
    click(f.reportButton);
    EXPECT_EQ(f.reportField->toPlainText(), "first try");
    dialog.close();
}

TEST_F(ErrorDialog, OnlyOkAndSendAtTheThresholdEndTheEventLoop)
{
    const struct
    {
        const char* name;
        WZErrSeverity severity, threshold;
        std::function<void(WZErrorQt*)> act;
        bool ends;
    } rows[] = {
        {"a warn-user record: OK only closes", WZErrSeverityWarnUser, WZErrSeverityWarning,
         [](WZErrorQt* d) { click(d->form().okButton); }, false},
        {"a warning: OK ends", WZErrSeverityWarning, WZErrSeverityWarning,
         [](WZErrorQt* d) { click(d->form().okButton); }, true},
        {"an error: Send ends", WZErrSeverityError, WZErrSeverityWarning,
         [](WZErrorQt* d) {
             click(d->form().reportButton);
             click(d->form().sendButton);
         },
         true},
        {"an error: Escape never ends", WZErrSeverityError, WZErrSeverityWarning,
         [](WZErrorQt* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"an error: the close control never ends", WZErrSeverityError, WZErrSeverityWarning,
         [](WZErrorQt* d) { d->close(); }, false},
        {"an error under a fatal threshold: OK only closes", WZErrSeverityError, WZErrSeverityFatal,
         [](WZErrorQt* d) { click(d->form().okButton); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        wztest::UrlRecorder mail;
        const WZErrDetails record = make_record(row.severity);
        when_shown(row.act);
        ASSERT_EQ(WZErrorQt::start(record, row.threshold, nullptr), WZErrC_ok);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(loop_ends_with(record.get_value()), row.ends);
    }
}

TEST_F(ErrorDialog, AnEndAskedForWaitsUntilEveryErrorShownIsClosed)
{
    // After a failed start-up: the first error's OK asks for the end, then
    // the caller shows a second error.
    const WZErrDetails first = make_record(WZErrSeverityError, "The start-up failed.");
    const WZErrDetails second = make_record(WZErrSeverityWarning, "And this too.");
    bool secondShown = false;
    bool secondStayed = false;
    QTimer::singleShot(0, [&] {
        when_shown([](WZErrorQt* d) { click(d->form().okButton); });
        WZErrorQt::start(first, WZErrSeverityWarning, nullptr);
        when_shown([&](WZErrorQt* d) {
            secondShown = d->form().errorField->text() == "And this too.";
            // Whatever was queued runs now: the dialog must still be up.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            secondStayed = d->isVisible() && QApplication::activeModalWidget() == d;
            click(d->form().okButton);
        });
        WZErrorQt::start(second, WZErrSeverityFatal, nullptr);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-12345); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), first.get_value()) << "the end comes once both are closed";
    EXPECT_TRUE(secondShown);
    EXPECT_TRUE(secondStayed) << "the second error was closed by the first one's end";
}

// A refusal (here Save As onto a document another program holds) opens with
// OK framed as the default: Return or keypad Enter closes it with OK, and
// the report form opens only by Report's own frame (Tab to it) or a click.
TEST_F(ErrorDialog, ReturnPressesTheFramedOkAndReportOnlyByItsOwnFrame)
{
    const struct
    {
        const char* name;
        int tabs; // from the framed OK
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool report; // the report form opened
    } rows[] = {
        {"Return", 0, Qt::Key_Return, Qt::NoModifier, false},
        {"keypad Enter", 0, Qt::Key_Enter, Qt::KeypadModifier, false},
        {"Tab to Report, Return", 1, Qt::Key_Return, Qt::NoModifier, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool okFramed = false;
        bool reportOpened = false;
        bool closedByKey = false;
        when_shown([&](WZErrorQt* dialog) {
            const WZErrorQt::Form& f = dialog->form();
            okFramed = f.okButton->isDefault() && f.okButton->hasFocus();
            // Tab goes round from OK, the last of the row, to Report.
            for (int i = 0; i < row.tabs; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (row.tabs > 0)
                EXPECT_TRUE(f.reportButton->isDefault() && f.reportButton->hasFocus()) << "Report framed";
            QTest::keyClick(QApplication::focusWidget(), row.key, row.modifiers);
            reportOpened = f.stack->currentWidget() == f.reportPage;
            closedByKey = !dialog->isVisible();
            if (dialog->isVisible())
                dialog->close();
        });
        WZErrorQt::start(make_record(WZErrSeverityWarning,
                                     "/home/ben/maths.zavozar is in use by another program: /home/ben/mine.zavozar "
                                     "was not saved there, and nothing was written."),
                         WZErrSeverityError, nullptr);
        EXPECT_TRUE(okFramed) << "OK is framed as the dialog opens";
        EXPECT_EQ(reportOpened, row.report);
        EXPECT_EQ(closedByKey, !row.report);
    }
}

namespace {

// Opens error dialogs of every shape the program shows (the warning at the
// end of an open about a journal kept aside, with its paths; one taller
// than the screen; a name with no place to break; a one-line warning) on
// the screen the process has, and checks that each fits it as it is shown
// (boxfit.h), with its details open, and on its report page.
void expect_every_dialog_fits(const QSize& screen)
{
    const QScreen* shownOn = QGuiApplication::primaryScreen();
    ASSERT_NE(nullptr, shownOn);
    ASSERT_EQ(screen, shownOn->geometry().size()) << "the screen of this test";
    const std::string document = "/home/someone/Documents/Wazelo Maths/the twins' maths for the holidays.zavozar";
    const std::string journal = "/home/someone/.local/share/Wazelo/WazeloMaths/scratch/the twins' maths for the "
                                "holidays.zavozar.6f3a09c1d2e4b587.bpu";
    const std::string keptAside = "The journal of " + document
                                  + ", which holds the steps since it was last saved, could not be read to its end: "
                                    "a record in it is damaged, or was written by a newer version of the program. The "
                                    "document opened with the steps before that record. The journal is kept as "
                                  + journal + ".unreplayed; since the last save it holds no named step.";
    std::string tall;
    for (int i = 0; i < 12; ++i)
        tall += (tall.empty() ? "" : "\n\n") + keptAside;
    const struct
    {
        const char* name;
        std::string message;
    } dialogs[] = {
        {"the journal kept aside", keptAside},
        {"a text taller than the screen", tall},
        {"a name with no place to break", "Could not open " + std::string(400, 'w') + "."},
        {"one line", "The file could not be read."},
    };
    for (const auto& shape : dialogs) {
        SCOPED_TRACE(shape.name);
        bool seen = false;
        when_shown([&](WZErrorQt* dialog) {
            seen = true;
            const WZErrorQt::Form& f = dialog->form();
            const std::vector<const QPushButton*> main = {f.reportButton, f.detailsButton, f.okButton};
            QCoreApplication::processEvents();
            guitest::expect_fits(*dialog, *f.errorField, main);
            {
                SCOPED_TRACE("its details open");
                click(f.detailsButton);
                QCoreApplication::processEvents();
                EXPECT_TRUE(f.detailsField->isVisible());
                guitest::expect_fits(*dialog, *f.errorField, main);
                EXPECT_GT(f.detailsField->height(), 0);
            }
            {
                SCOPED_TRACE("its report page");
                click(f.reportButton);
                QCoreApplication::processEvents();
                guitest::expect_fits(*dialog, *f.reportLabel, {f.sendButton, f.reportCancelButton});
            }
            dialog->reject();
        });
        EXPECT_EQ(WZErrC_ok,
                  WZErrorQt::start(make_record(WZErrSeverityWarnUser, shape.message), WZErrSeverityFatal, nullptr));
        EXPECT_TRUE(seen);
    }
}

} // namespace

// The offscreen screen is 800 x 600.
TEST_F(ErrorDialog, EveryDialogFitsAScreenOf800By600)
{
    expect_every_dialog_fits(QSize(800, 600));
}

// At 200 %, 800 x 600 leaves 400 x 300 of Qt's pixels.
TEST_F(ErrorDialog, EveryDialogFitsAScreenOf800By600AtTwiceTheScale)
{
    if (!wztest::runs_at_scale("2"))
        return;
    expect_every_dialog_fits(QSize(400, 300));
}

// At a scale of 0.78125 the 800 x 600 screen is 1024 x 768 of Qt's pixels,
// with type of the size it has at 100 %: a 1024 x 768 screen.
TEST_F(ErrorDialog, EveryDialogFitsAScreenOf1024By768)
{
    if (!wztest::runs_at_scale("0.78125"))
        return;
    expect_every_dialog_fits(QSize(1024, 768));
}

// The message is selected with the mouse as a label's is, wrapped lines
// and all, and the keys stay on OK.
TEST_F(ErrorDialog, TheMessageIsSelectedWithTheMouseAndOkKeepsTheKeys)
{
    const std::string message = "Could not open /home/someone/Documents/Wazelo Maths/the twins' maths for the "
                                "holidays.zavozar: the device is gone.";
    bool seen = false;
    when_shown([&](WZErrorQt* dialog) {
        seen = true;
        QCoreApplication::processEvents();
        WZWrappedTextQt& text = *dialog->form().errorField;
        ASSERT_GT(text.heightForWidth(text.width()), text.fontMetrics().height()) << "one line only";
        const auto mouse = [&text](QEvent::Type type, const QPoint& at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, text.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(&text, &event);
        };
        // From above the first line to past the end of the last one.
        mouse(QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton);
        mouse(QEvent::MouseMove, QPoint(text.width() / 2, text.height() / 2), Qt::LeftButton);
        EXPECT_FALSE(text.selected_text().isEmpty());
        EXPECT_TRUE(QString::fromStdString(message).startsWith(text.selected_text()));
        mouse(QEvent::MouseMove, QPoint(text.width() - 1, text.height() - 1), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, QPoint(text.width() - 1, text.height() - 1), Qt::NoButton);
        EXPECT_EQ(message, text.selected_text().toStdString());
        EXPECT_EQ(dialog->form().okButton, QApplication::focusWidget());
        dialog->reject();
    });
    EXPECT_EQ(WZErrC_ok, WZErrorQt::start(make_record(WZErrSeverityWarnUser, message), WZErrSeverityFatal, nullptr));
    EXPECT_TRUE(seen);
}
