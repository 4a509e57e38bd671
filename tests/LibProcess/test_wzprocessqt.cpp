// The progress dialog, offscreen, with real children.
//   Ends:      a failure reports plainly and stays open with Close; a
//              kept-open success closes through Close; a blocking run's
//              modal dialog closes at the end of the run.
//   Progress:  the bar shows a percentage and hides for 0; the log shows
//              the child's lines as plain text; the title names the program.
//   Input:     questions are asked in a choice box, whose answer reaches
//              the child; the input line sends its text as a line.
#include "LibCore/error/wzerror.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzselectboxqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibObject/object/wzobject.h"
#include "LibProcess/qt/wzprocessqt.h"
#include "tests/LibProcess/processfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Counts the finished signals of one process. The tests compare this count with the dialog's
// status, because the two can differ: after a failed run the status is already FAILED while the
// count is still 0.
class FinishLog : public WZObject
{
public:
    explicit FinishLog(WZProcess& process)
    {
        // The connection is made on construction, so the log has to exist before run() is called
        // or an early signal would go uncounted.
        connect_signal(&process, WZProcess::C_ProcessFinished, &FinishLog::on_finished);
    }
    int on_finished(WZObject*)
    {
        ++finished;
        return WZErrC_ok;
    }
    int finished = 0;
};

// Runs the action on the modal box of the given class once it is up (the
// child's end, which raises it, comes at a time of its own).
template <class Box>
void when_shown(std::function<void(Box*)> action)
{
    // The timer has no parent and owns itself: it goes on polling until a box of the wanted class
    // is up, then schedules its own deletion.
    auto* watch = new QTimer();
    // Both captures are copies because when_shown returns before the first tick. Whatever the
    // action itself refers to must outlive the wait.
    QObject::connect(watch, &QTimer::timeout, [watch, action] {
        // The cast gives null both when no modal widget is up and when the modal one is of another
        // class; either way the next tick tries again.
        auto* box = qobject_cast<Box*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // Stopped before the action runs, so that events handled inside the action cannot start it
        // a second time. Deletion is deferred because this code runs inside the timer's own
        // signal, and the lambda holding the action dies with the timer.
        watch->stop();
        watch->deleteLater();
        action(box);
    });
    watch->start(10);
}

// Saves a picture of the widget where the screenshot folder is named.
void keep_picture(QWidget& widget, const char* name)
{
    if (const char* folder = std::getenv("WZTEST_SCREENSHOT_DIR"))
        widget.grab().save(QString(folder) + "/" + name);
}

class ProcessDialog : public ::testing::Test
{
protected:
    void SetUp() override { proctest::param(); }
};

} // namespace

TEST_F(ProcessDialog, AFailedRunReportsPlainlyAndWaitsForClose)
{
    const std::string child = proctest::write_script("fail.sh", "echo 'Error: <b>x</b>'\nexit 3\n");
    // The mode asks for closing at the end, yet the checks below expect the dialog to wait for
    // Close: a failure overrides CLOSE_ON_FINISH.
    WZProcessQt dialog(WZProcess::CLOSE_ON_FINISH, false, nullptr);
    FinishLog record(dialog);
    int states = 0;
    QObject::connect(&dialog, &WZProcessQt::processState, [&states] { ++states; });
    std::string title, shown;
    // Starts as AutoText, so PlainText can only have been read from the box.
    Qt::TextFormat format = Qt::AutoText;
    // Armed before the run, since the box comes up while the test is waiting below. The texts are
    // copied out before the box is closed.
    when_shown<WZMessageBoxQt>([&](WZMessageBoxQt* box) {
        title = box->windowTitle().toStdString();
        shown = box->form().messageField->text().toStdString();
        format = box->form().messageField->textFormat();
        box->close();
    });
    ASSERT_EQ(WZErrC_ok, dialog.run(child, {}, WZProcess::NON_BLOCKING, false));
    ASSERT_TRUE(proctest::wait_until([&] { return dialog.get_status() != WZProcess::RUNNING; }));

    EXPECT_EQ(WZProcess::FAILED, dialog.get_status());
    EXPECT_EQ("Process Error", title);
    EXPECT_NE(std::string::npos, shown.find("<b>x</b>")) << "the child's text shows literally: " << shown;
    EXPECT_EQ(Qt::PlainText, format);
    EXPECT_EQ("Close", dialog.form().cancelButton->text().toStdString());
    EXPECT_EQ(0, record.finished) << "the run is not over for its owner until the user closes it";
    EXPECT_EQ(1, states);

    // The click is what tells the owner: the count goes from 0 to 1, while the status stays
    // FAILED, unlike a kept-open success, which turns to CANCELLED.
    QTest::mouseClick(dialog.form().cancelButton, Qt::LeftButton);
    EXPECT_EQ(1, record.finished);
    EXPECT_EQ(WZProcess::FAILED, dialog.get_status());
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ProcessDialog, AKeptOpenSuccessEndsCancelledThroughClose)
{
    WZProcessQt dialog(WZProcess::KEEP_OPEN, false, nullptr);
    FinishLog record(dialog);
    // Shown by hand, because a run this short would end before the dialog appears by itself.
    dialog.show();
    ASSERT_EQ(WZErrC_ok, dialog.run("true", {}, WZProcess::NON_BLOCKING, false));
    ASSERT_TRUE(proctest::wait_until([&] { return dialog.get_status() != WZProcess::RUNNING; }));
    EXPECT_EQ(WZProcess::FINISHED, dialog.get_status());
    EXPECT_EQ("Close", dialog.form().cancelButton->text().toStdString());
    EXPECT_TRUE(dialog.isVisible());

    QTest::mouseClick(dialog.form().cancelButton, Qt::LeftButton);
    EXPECT_EQ(WZProcess::CANCELLED, dialog.get_status());
    EXPECT_EQ(1, record.finished);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ProcessDialog, ABlockingRunShowsTheDialogModallyUntilItsEnd)
{
    WZProcessQt dialog(WZProcess::CLOSE_ON_FINISH, false, nullptr);
    // Each flag starts at the value that fails its check, so the test cannot pass if the timer's
    // lambda never ran.
    bool modal = false, hideShown = true;
    // Queued before the run because a blocking run() returns only at the child's end; 50 ms falls
    // well inside the child's half second.
    QTimer::singleShot(50, [&] {
        modal = QApplication::activeModalWidget() == &dialog;
        hideShown = dialog.form().hideButton->isVisible();
    });
    ASSERT_EQ(WZErrC_ok, dialog.run("sleep", {"0.5"}, WZProcess::BLOCKING, false));
    EXPECT_EQ(WZProcess::FINISHED, dialog.get_status());
    EXPECT_TRUE(modal);
    EXPECT_FALSE(hideShown) << "a blocking run offers no Hide";
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ProcessDialog, ReportsShowProgressAndThePlainLog)
{
    wztest::TestClock clock;
    // Each "read line" holds the child still, first after 35 and then after 0. Without them it
    // would end, and the dialog would close before the checks.
    const std::string child = proctest::write_script("work.sh", "echo 'Progress: 35%'\n"
                                                                "echo 'copying <a href=\"x\">x</a>'\n"
                                                                "read line\n"
                                                                "echo 'Progress: 0'\n"
                                                                "read line\n");
    WZProcessQt dialog(WZProcess::CLOSE_ON_FINISH, false, nullptr);
    ASSERT_EQ(WZErrC_ok, dialog.run(child, {}, WZProcess::NON_BLOCKING, false));
    // Nothing is shown within the run's first second.
    ASSERT_TRUE(proctest::wait_until([&] { return dialog.get_progress() == 35; }));
    // The progress has already arrived, so it is the clock, not missing output, that keeps the
    // dialog hidden.
    EXPECT_FALSE(dialog.isVisible());

    clock.advance(2);
    ASSERT_TRUE(proctest::wait_until([&] { return dialog.isVisible(); }));
    EXPECT_TRUE(dialog.form().progressBar->isVisible());
    EXPECT_EQ(35, dialog.form().progressBar->value());
    // The progress line is absent from the log, and the tags survive in the plain text, which
    // shows that they were not read as markup.
    EXPECT_EQ("copying <a href=\"x\">x</a>\n", dialog.form().logField->toPlainText().toStdString());
    EXPECT_EQ("work.sh", dialog.windowTitle().toStdString());
    EXPECT_EQ("Elapsed Time: 00:00:02", dialog.form().elapsedTime->text().toStdString());
    keep_picture(dialog, "process-progress.png");

    // The newline completes the child's first read and lets it go on to report 0.
    dialog.send_data("go\n");
    ASSERT_TRUE(proctest::wait_until([&] { return dialog.get_progress() == 0; }));
    clock.advance(1);
    ASSERT_TRUE(proctest::wait_until([&] { return !dialog.form().progressBar->isVisible(); }));
    // The child is still held in its second read, so the run has to be cancelled to end.
    ASSERT_EQ(WZErrC_ok, dialog.cancel());
}

TEST_F(ProcessDialog, QuestionsAndTheInputLineReachTheChild)
{
    const std::string child = proctest::write_script("ask.sh", "echo 'Prompt: Which one?'\n"
                                                               "echo 'Option: A'\n"
                                                               "echo 'Option: B'\n"
                                                               "echo 'DoPrompt:'\n"
                                                               "read answer\n"
                                                               "echo \"Answer: $answer\"\n"
                                                               "read typed\n"
                                                               "echo \"Answer: $typed\"\n");
    WZProcessQt dialog(WZProcess::CLOSE_ON_FINISH, false, nullptr);
    // Registered before the run so that both "Answer:" lines are collected in order: index 0 is
    // the choice, index 1 the typed line.
    dialog.add_keyword("Answer");
    std::vector<std::string> offered;
    std::string question;
    when_shown<WZSelectBoxQt>([&](WZSelectBoxQt* box) {
        question = box->titleLabel->text().toStdString();
        for (int i = 0; i < box->selectList->topLevelItemCount(); ++i)
            offered.push_back(box->selectList->topLevelItem(i)->text(0).toStdString());
        // Emitting the signal stands in for the user's choice. "B" is the second option, so a
        // result that merely took the first would be noticed.
        emit box->selected("B");
        box->hide();
        box->deleteLater();
    });
    ASSERT_EQ(WZErrC_ok, dialog.run(child, {}, WZProcess::NON_BLOCKING, false));
    // Once the first answer is back, the child has moved on to its second read, so the text typed
    // below cannot be taken as the answer to the question.
    ASSERT_TRUE(proctest::wait_until([&] { return dialog.get_nkeyword("Answer") == 1; }));
    EXPECT_NE(std::string::npos, question.find("Which one?"));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), offered);
    EXPECT_EQ("B", dialog.get_keyword_result("Answer", 0));

    dialog.form().inputField->setText("typed text");
    // Return sends the text and empties the field; the child then echoes it as its second answer
    // and ends.
    QTest::keyClick(dialog.form().inputField, Qt::Key_Return);
    EXPECT_EQ("", dialog.form().inputField->text().toStdString());
    ASSERT_TRUE(proctest::wait_until([&] { return dialog.get_status() != WZProcess::RUNNING; }));
    EXPECT_EQ("typed text", dialog.get_keyword_result("Answer", 1));
}
