// The alert window, offscreen, with the program's activity pinned.
//   Queue:   highest priority first, equal priorities in order of arrival;
//            Close works through it, Close All and Go empty it.
//   Showing: only while no window of the program is active; an update
//            while it is active drops the queue.
//   Main:    the last Close lowers the main window; Go restores a
//            minimised one before it reports the object.
#include "LibGui/qt/wznotifydialogqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/notifyfixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <string>

namespace {

class AlertDialog : public ::testing::Test
{
protected:
    AlertDialog()
        : m_desktop(/*trayPresent=*/false, /*balloons=*/false, /*active=*/false)
    {
    }

    static WZNotifyItem alert(const std::string& message, double priority, int object = 1)
    {
        return WZNotifyItem(message, WZId(object, 2, 3), 1000, priority, WZDate(WZDate::E_Blank));
    }
    std::string shown() const { return m_dialog.form().notificationMessage->text().toStdString(); }

    // The test application (with its logo) exists before the dialog reads
    // it, whichever test of the binary runs first.
    guitest::TestAppQt& m_app = guitest::app();
    notifytest::PinnedDesktop m_desktop;
    WZNotifyDialogQt m_dialog{nullptr};
};

} // namespace

TEST_F(AlertDialog, ShowsTheHighestPriorityFirstAndClosesOneAtATime)
{
    // The main window is a child here, so that lowering it shows in its
    // parent's stacking order.
    QWidget parent;
    auto* before = new QWidget(&parent);
    auto* mainWindow = new QWidget(&parent);
    (void)before;
    m_dialog.set_mainwindow(mainWindow);

    ASSERT_EQ(m_dialog.add(alert("reminder", 50)), WZErrC_ok);
    ASSERT_EQ(m_dialog.add(alert("error", 300)), WZErrC_ok);
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(shown(), "error");
    EXPECT_FALSE(m_dialog.form().closeAllButton->isHidden());

    m_dialog.form().closeButton->pressed();
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(shown(), "reminder");
    EXPECT_EQ(parent.children().first(), before);

    m_dialog.form().closeButton->pressed();
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.get_nqueued(), 0);
    EXPECT_EQ(parent.children().first(), mainWindow) << "the last Close lowers the main window";
}

TEST_F(AlertDialog, EqualPrioritiesArePresentedInTheOrderAdded)
{
    m_dialog.add(alert("first", 100));
    m_dialog.add(alert("second", 100));
    m_dialog.add(alert("third", 100));
    EXPECT_EQ(shown(), "first");
    m_dialog.close_single();
    EXPECT_EQ(shown(), "second");
    m_dialog.close_single();
    EXPECT_EQ(shown(), "third");
}

TEST_F(AlertDialog, AlertWhileTheProgramIsActiveNeverShowsAndDropsTheQueue)
{
    m_dialog.add(alert("queued", 300));
    ASSERT_TRUE(m_dialog.isVisible());
    m_desktop.set_active(true);
    m_dialog.add(alert("while working", 300));
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.get_nqueued(), 0);
    m_desktop.set_active(false);
    m_dialog.add(alert("later", 50));
    EXPECT_EQ(shown(), "later") << "the dropped alerts do not come back";
    EXPECT_EQ(m_dialog.get_nqueued(), 1);
}

TEST_F(AlertDialog, CloseAllIsOfferedOnlyForTwoOrMore)
{
    m_dialog.add(alert("one", 1));
    EXPECT_TRUE(m_dialog.form().closeAllButton->isHidden());
    m_dialog.add(alert("two", 1));
    EXPECT_FALSE(m_dialog.form().closeAllButton->isHidden());
    m_dialog.form().closeAllButton->pressed();
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.get_nqueued(), 0);
}

TEST_F(AlertDialog, RemovingTheShownAlertShowsTheNextOrHides)
{
    m_dialog.add(alert("error", 300));
    m_dialog.add(alert("reminder", 50));
    m_dialog.remove(alert("error", 1)); // the priority takes no part
    EXPECT_EQ(shown(), "reminder");
    m_dialog.remove(alert("not queued", 1));
    EXPECT_EQ(m_dialog.get_nqueued(), 1);
    m_dialog.remove(alert("reminder", 50));
    EXPECT_FALSE(m_dialog.isVisible());
}

TEST_F(AlertDialog, GoRestoresAMinimisedMainWindowBeforeReportingTheObject)
{
    QWidget mainWindow;
    mainWindow.showMinimized();
    ASSERT_TRUE(mainWindow.isMinimized());
    m_dialog.set_mainwindow(&mainWindow);
    m_dialog.add(alert("error", 300, 42));
    bool minimisedWhenSelected = true;
    WZId selected;
    QObject::connect(&m_dialog, &WZNotifyDialogQt::selected, [&](WZId id) {
        minimisedWhenSelected = mainWindow.isMinimized();
        selected = id;
    });
    m_dialog.form().goButton->pressed();
    EXPECT_FALSE(minimisedWhenSelected);
    EXPECT_EQ(selected, WZId(42, 2, 3));
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.get_nqueued(), 0);
}

TEST_F(AlertDialog, EmptyQueueGoesNowhere)
{
    QSignalSpy selected(&m_dialog, &WZNotifyDialogQt::selected);
    QSignalSpy context(&m_dialog, &WZNotifyDialogQt::context_menu);
    m_dialog.form().goButton->pressed();
    m_dialog.form().optionsButton->pressed();
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(context.count(), 0);
    EXPECT_FALSE(m_dialog.isVisible());
}

TEST_F(AlertDialog, OptionsAsksForTheFirstObjectsMenuAndKeepsTheQueue)
{
    m_dialog.add(alert("error", 300, 9));
    QSignalSpy context(&m_dialog, &WZNotifyDialogQt::context_menu);
    m_dialog.form().optionsButton->pressed();
    ASSERT_EQ(context.count(), 1);
    EXPECT_EQ(context.at(0).at(0).value<WZId>(), WZId(9, 2, 3));
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.get_nqueued(), 1);
}

TEST_F(AlertDialog, ClosingTheWindowClosesOnlyTheCurrentAlert)
{
    m_dialog.add(alert("error", 300));
    m_dialog.add(alert("reminder", 50));
    m_dialog.close();
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(shown(), "reminder");
    m_dialog.close();
    EXPECT_FALSE(m_dialog.isVisible());
}

TEST_F(AlertDialog, StaysOnTopWithoutTakingTheFocus)
{
    EXPECT_TRUE(m_dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(m_dialog.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(m_dialog.form().goButton->isDefault());
    // Decoded when first shown: most windows are never shown.
    EXPECT_TRUE(m_dialog.form().logoLabel->pixmap(Qt::ReturnByValue).isNull());
    m_dialog.add(alert("reminder", 50));
    ASSERT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.form().logoLabel->pixmap(Qt::ReturnByValue).size(), QSize(48, 48)) << "the program's logo";
}
