// Progress reports and the progress dialog.
//   Reports:  percentages in 64 bits, held to 0..100; plain values as given;
//             equal bounds and values near 2^31 draw without harm.
//   Cancel:   once pressed (also during a report, also with the close
//             button), every report says stop, one at the maximum too.
//   Threads:  a report from another thread is refused and touches nothing.
//   Window:   application-modal; geometry under "WZProgressQt"; the base
//             accepts everything and shows nothing.
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "LibGui/base/wzprogressbase.h"
#include "LibGui/qt/wzprogressqt.h"
#include "LibGui/qt/wzscreenqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <climits>
#include <string>
#include <thread>

namespace {

// The stored settings outlive a dialog, so SetUp empties them all; otherwise the size saved by one
// test would be restored in the next.
const char* const C_GeometryKeys[] = {"WZProgressQt.x", "WZProgressQt.y", "WZProgressQt.width", "WZProgressQt.height",
                                      "WZProgressQt.max"};

class ProgressDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        // A fixed screen makes positions and sizes independent of the machine the tests run on.
        WZScreenQt::set_test_geometry(QRect(0, 0, 1920, 1080));
        for (const char* key : C_GeometryKeys)
            wzparam()->set_system_value(key, "");
    }
    void TearDown() override { WZScreenQt::clear_test_geometry(); }

    static QPushButton* cancel_button(WZProgressQt& dialog) { return dialog.findChild<QPushButton*>(); }
    static std::string stored(const char* key) { return wzparam()->get_system_value(key); }
};

} // namespace

TEST_F(ProgressDialog, ReportsShowAPercentageOrTheValueItself)
{
    // The share is (value - minimum) * 100 / (maximum - minimum), cut to a whole number: -150 in
    // -200 to 0 gives 50 * 100 / 200 = 25, and 2 in 0 to 3 gives 66. For INT_MIN to INT_MAX the
    // span alone is 2^32 - 1, more than an int holds. Without percent, value and bounds are
    // expected unchanged.
    const struct
    {
        const char* name;
        int value, minimum, maximum;
        bool percent;
        int expectValue, expectMinimum, expectMaximum;
    } cases[] = {
        {"a quarter of 0 to 200", 50, 0, 200, true, 25, 0, 100},
        {"the value itself in 0 to 200", 50, 0, 200, false, 50, 0, 200},
        {"a share is truncated", 2, 0, 3, true, 66, 0, 100},
        {"a range below zero", -150, -200, 0, true, 25, 0, 100},
        {"equal bounds show 0", 7, 7, 7, true, 0, 0, 100},
        {"a value below the minimum shows 0", -5, 0, 10, true, 0, 0, 100},
        {"the whole int range does not overflow", INT_MAX - 1, INT_MIN, INT_MAX, true, 99, 0, 100},
        {"a step near 2^31 does not overflow", INT_MAX - 50, INT_MAX - 100, INT_MAX, true, 50, 0, 100},
        {"the whole int range as it is", 0, INT_MIN, INT_MAX, false, 0, INT_MIN, INT_MAX},
        {"equal bounds as they are", 7, 7, 7, false, 7, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZProgressQt dialog("Counting", "Cancel");
        dialog.show();
        EXPECT_EQ(dialog.update_progress(c.value, c.minimum, c.maximum, c.percent), WZErrC_ok);
        EXPECT_EQ(dialog.value(), c.expectValue);
        EXPECT_EQ(dialog.minimum(), c.expectMinimum);
        EXPECT_EQ(dialog.maximum(), c.expectMaximum);
        // Grabbing renders the dialog, so the bar's own arithmetic runs with these bounds as well,
        // including equal ones and the full int range.
        EXPECT_FALSE(dialog.grab().isNull()) << "the bar draws";
    }
}

TEST_F(ProgressDialog, AfterCancelEveryReportSaysStopTheOneAtTheMaximumToo)
{
    WZProgressQt dialog("Copying", "Stop");
    dialog.show();
    ASSERT_EQ(dialog.update_progress(10, 0, 100, false), WZErrC_ok);
    QPushButton* cancel = cancel_button(dialog);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Stop");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(dialog.update_progress(20, 0, 100, false), WZErrC_okCancel);
    // QProgressDialog resets itself when it reaches its maximum, and that reset clears its
    // cancelled flag. The cancel must therefore be remembered apart from Qt's flag, or this report
    // and those after it would say go on.
    EXPECT_EQ(dialog.update_progress(100, 0, 100, false), WZErrC_okCancel) << "Qt's reset at the maximum";
    // Another range, and in percent, so the answer does not depend on how the report is scaled.
    EXPECT_EQ(dialog.update_progress(200, 0, 200, true), WZErrC_okCancel);
    EXPECT_EQ(dialog.update_progress(30, 0, 100, false), WZErrC_okCancel);
}

TEST_F(ProgressDialog, CancelPressedWhileAReportProcessesEventsStopsThatReport)
{
    enum Press { E_Cancel, E_Close, E_Escape };
    const struct
    {
        const char* name;
        Press press;
        int value; // of 0 to 100
    } cases[] = {
        {"the Cancel button", E_Cancel, 40},
        {"the Cancel button in the report at the maximum", E_Cancel, 100},
        {"the window's close button", E_Close, 40},
        {"Escape", E_Escape, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZProgressQt dialog("Copying", "Cancel");
        // Qt shows the dialog itself at the first report past the minimum,
        // and from then on its own value setting processes events too.
        dialog.setMinimumDuration(0);
        ASSERT_EQ(dialog.update_progress(10, 0, 100, false), WZErrC_ok);
        ASSERT_TRUE(dialog.isVisible());
        // The timer is only queued here. It fires when events are next processed, which is inside
        // the report below, so the press arrives in the middle of that call.
        QTimer::singleShot(0, &dialog, [&] {
            if (c.press == E_Close)
                dialog.close();
            else if (c.press == E_Escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(cancel_button(dialog), Qt::LeftButton);
        });
        // The interrupted report itself has to say stop, so the cancel must be looked at after its
        // events are processed. With a check only at the start, this call would still return ok.
        EXPECT_EQ(dialog.update_progress(c.value, 0, 100, false), WZErrC_okCancel);
        EXPECT_EQ(dialog.update_progress(100, 0, 100, false), WZErrC_okCancel);
    }
}

TEST_F(ProgressDialog, AReportFromAnotherThreadIsRefusedAndTouchesNothing)
{
    WZProgressQt dialog("Counting", "Cancel");
    // Emptied beforehand so that the code read below can only come from the refused report.
    get_wzerror()->clear_all();
    int result = WZErrC_ok;
    std::thread worker([&] { result = WZ_CATCH_VALUE(dialog.update_progress(50, 0, 200, true)); });
    // After the join the result can be read without a race. This thread handles no events while it
    // waits, so nothing can be passed over to it and done in the meantime.
    worker.join();
    EXPECT_TRUE(iswzwarn(result));
    EXPECT_EQ(get_wzerror()->get_code(), WZErrC_Assert);
    get_wzerror()->clear_all();
    // Minimum and maximum both 0 are Qt's sign for a busy bar. A report that had got through would
    // have set the maximum to 100.
    EXPECT_EQ(dialog.maximum(), 0) << "still the busy indicator";
    EXPECT_EQ(stored("WZProgressQt.width"), "") << "no geometry saved";
    EXPECT_EQ(dialog.update_progress(50, 0, 200, true), WZErrC_ok) << "the dialog's own thread still reports";
    EXPECT_EQ(dialog.value(), 25);
}

TEST_F(ProgressDialog, IsApplicationModalAndItsGeometryComesBackUnderItsName)
{
    {
        WZProgressQt dialog("Counting", "Cancel");
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog.objectName(), "WZProgressQt");
        EXPECT_EQ(dialog.maximum(), 0) << "busy until the first report";
        dialog.show();
        dialog.resize(410, 130);
        dialog.move(60, 70);
        ASSERT_EQ(dialog.update_progress(1, 0, 10, false), WZErrC_ok);
        // Read while the first dialog still exists, so the geometry has to be stored by the time
        // of its first report and not only when it is destroyed.
        EXPECT_EQ(stored("WZProgressQt.width"), "410");
        EXPECT_EQ(stored("WZProgressQt.height"), "130");
    }
    WZProgressQt again("Counting", "Cancel");
    // The second dialog is never shown: its size and position must be in place once it is
    // constructed.
    EXPECT_EQ(again.size(), QSize(410, 130));
    EXPECT_EQ(again.pos().x(), 60);
}

TEST(ProgressBase, AcceptsEveryReportAndShowsNothing)
{
    guitest::app();
    // Counted relative to what is there already, since other tests or the application may have
    // left top-level windows behind.
    const int windows = QApplication::topLevelWidgets().size();
    WZProgressBase base;
    WZProgressBase& reporter = base;
    // Both bounds are 0 with percent asked for, which would divide by zero if the base worked out
    // a share; it has to accept the report without any calculation.
    for (int value : {INT_MIN, 0, 50, INT_MAX})
        EXPECT_EQ(reporter.update_progress(value, 0, 0, true), WZErrC_ok);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
}
