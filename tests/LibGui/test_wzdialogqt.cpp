// The dialog base, offscreen; timers are checked and fired, never waited on.
//   Opening: saved geometry, update_display before and in open_complete,
//            finish_opening now and finish_opening100 from a 100 ms timer.
//   Redraw:  a burst of marks keeps one 100 ms timer and gives one redraw.
//   Ending:  Escape, the close button, Ctrl+Return; dialog_done's result,
//            signal order and self-deletion through exec_dialog.
#include "LibCore/param/wzparam.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzscreenqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

// A dialog with a line edit and a default button, counting its redraws and
// acting like the program's dialogs: Cancel on reject_dialog.
class CountingDialog : public WZDialogQt
{
public:
    explicit CountingDialog(bool withCancel = false)
    {
        setObjectName("CountingDialog");
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        button = new QPushButton("Ok", this);
        button->setDefault(true);
        layout->addWidget(edit);
        layout->addWidget(button);
        if (withCancel)
            connect(this, &WZDialogQt::reject_dialog, this, [this] { dialog_done(WZErrC_okCancel, false); });
    }
    int update_display() override
    {
        ++updates;
        return WZErrC_ok;
    }
    int updates = 0;
    QLineEdit* edit;
    QPushButton* button;
};

class DialogBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        WZScreenQt::set_test_geometry(QRect(0, 0, 1920, 1080));
    }
    void TearDown() override { WZScreenQt::clear_test_geometry(); }
};

// Fires a running timer as if its time had come.
void fire(QTimer& timer)
{
    ASSERT_TRUE(timer.isActive());
    timer.stop();
    QMetaObject::invokeMethod(&timer, "timeout");
}

} // namespace

TEST_F(DialogBase, OpeningRestoresGeometryAndRedrawsTwiceThenSignals)
{
    WZParam* p = wzparam();
    p->set_system_value("CountingDialog.x", "100");
    p->set_system_value("CountingDialog.y", "80");
    p->set_system_value("CountingDialog.width", "420");
    p->set_system_value("CountingDialog.height", "300");
    p->set_system_value("CountingDialog.max", "0");
    CountingDialog dialog;
    dialog.set_delete_close(false);
    QSignalSpy opening(&dialog, &WZDialogQt::finish_opening);
    QSignalSpy opening100(&dialog, &WZDialogQt::finish_opening100);
    ASSERT_EQ(dialog.show_dialog(), WZErrC_ok);
    EXPECT_EQ(dialog.size(), QSize(420, 300));
    EXPECT_EQ(dialog.updates, 2) << "once before open_complete and once in it";
    EXPECT_EQ(opening.count(), 1);
    EXPECT_EQ(opening100.count(), 0);
    EXPECT_EQ(dialog.opening_timer().interval(), 100);
    fire(dialog.opening_timer());
    EXPECT_EQ(opening100.count(), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.get_state(), WZAnimatedQt::E_StateOpen);
}

TEST_F(DialogBase, ABurstOfMarksGivesOneRedrawAHundredMillisecondsAfterTheLast)
{
    CountingDialog dialog;
    for (int i = 0; i < 10; ++i) {
        dialog.mark_update_display();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.update_timer().isActive());
        EXPECT_TRUE(dialog.update_timer().isSingleShot());
        EXPECT_GE(dialog.update_timer().remainingTime(), 90) << "each mark starts the 100 ms again";
    }
    EXPECT_EQ(dialog.updates, 0);
    fire(dialog.update_timer());
    EXPECT_EQ(dialog.updates, 1);
    EXPECT_FALSE(dialog.update_timer().isActive());
}

TEST_F(DialogBase, EscapeAndTheCloseButtonRejectOnceAndCancelEndsTheRun)
{
    const struct
    {
        const char* name;
        void (*close)(CountingDialog&);
    } cases[] = {
        {"Escape", [](CountingDialog& d) { QTest::keyClick(d.edit, Qt::Key_Escape); }},
        {"the window's close button", [](CountingDialog& d) { d.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog = new CountingDialog(/*withCancel=*/true);
        QPointer<CountingDialog> alive(dialog);
        int rejects = 0;
        QObject::connect(dialog, &WZDialogQt::reject_dialog, [&] { ++rejects; });
        auto closer = c.close;
        QTimer::singleShot(0, dialog, [dialog, closer] { closer(*dialog); });
        EXPECT_EQ(WZWidgetMgrQt::exec_dialog(*dialog), WZErrC_okCancel);
        EXPECT_EQ(rejects, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << "a dialog deletes itself when it closes";
    }
}

TEST_F(DialogBase, ControlReturnAcceptsWithoutPressingTheDefaultButton)
{
    CountingDialog dialog;
    dialog.set_delete_close(false);
    ASSERT_EQ(dialog.show_dialog(), WZErrC_ok);
    QSignalSpy accepted(&dialog, &WZDialogQt::accept_dialog);
    QSignalSpy pressed(dialog.button, &QPushButton::clicked);
    dialog.edit->setFocus();
    QTest::keyClick(dialog.edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(dialog.edit, Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(pressed.count(), 1) << "plain Return still reaches the default button";
}

TEST_F(DialogBase, DoneWithOkIsNoRejectionAlthoughQtRejects)
{
    CountingDialog dialog;
    dialog.set_delete_close(false);
    ASSERT_EQ(dialog.show_dialog(), WZErrC_ok);
    QSignalSpy qtRejected(&dialog, &QDialog::rejected);
    QSignalSpy rejects(&dialog, &WZDialogQt::reject_dialog);
    QSignalSpy finished(&dialog, &WZDialogQt::finished_closing);
    EXPECT_EQ(dialog.dialog_done(WZErrC_ok, false), WZErrC_ok);
    EXPECT_EQ(qtRejected.count(), 1);
    EXPECT_EQ(rejects.count(), 0);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), WZErrC_ok);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogBase, CancelThroughExecDialogReturnsItAfterClosedDialog)
{
    auto* dialog = new CountingDialog;
    QPointer<CountingDialog> alive(dialog);
    std::vector<std::string> order;
    int finishedWith = 0;
    QObject::connect(dialog, &WZDialogQt::closed_dialog, [&] { order.push_back("closed_dialog"); });
    QObject::connect(dialog, &WZDialogQt::finished_closing, [&](int result) {
        order.push_back("finished_closing");
        finishedWith = result;
    });
    QTimer::singleShot(0, dialog, [dialog] { dialog->dialog_done(WZErrC_okCancel, false); });
    EXPECT_EQ(WZWidgetMgrQt::exec_dialog(*dialog), WZErrC_okCancel);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.front(), "closed_dialog");
    EXPECT_EQ(order.back(), "finished_closing");
    EXPECT_EQ(finishedWith, WZErrC_okCancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(DialogBase, ADialogThatUsesTheRightSwipeKeepsIt)
{
    CountingDialog plain;
    plain.set_delete_close(false);
    CountingDialog own;
    own.set_delete_close(false);
    int ownSwipes = 0;
    QObject::connect(&own, &WZDialogQt::swipe_right, [&] { ++ownSwipes; });
    ASSERT_EQ(plain.show_dialog(), WZErrC_ok);
    ASSERT_EQ(own.show_dialog(), WZErrC_ok);
    emit plain.swipe_right();
    emit own.swipe_right();
    EXPECT_FALSE(plain.isVisible()) << "a right swipe closes a dialog that does not use it";
    EXPECT_TRUE(own.isVisible());
    EXPECT_EQ(ownSwipes, 1);
}
