// The main window base, offscreen.
//   Geometry: stored under the object name, restored within the screen,
//             maximised without the size, unchanged geometry writes nothing.
//   Status:   the overlay comes with a due status line and goes with it.
//   Full:     a place the settings file cannot take is logged; the main
//             window and a dialog close as they would, no box, no end.
#include "LibCore/application/wzappstatussetter.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "LibGui/qt/wzappstatusqt.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzscreenqt.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

#include <string>
#include <vector>

namespace {

// Gives the windows a fixed screen of 1920 by 1080, so the expected positions don't depend on the
// machine.
class Screen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        WZScreenQt::set_test_geometry(QRect(0, 0, 1920, 1080));
    }
    // The test geometry is set through a static call and would otherwise stay in force for later
    // tests.
    void TearDown() override { WZScreenQt::clear_test_geometry(); }
    // Writes the five keys of one window. The name must equal the window's object name, as
    // restoring looks the keys up under it; `max` is "1" for maximised.
    void store(const std::string& name, int x, int y, int w, int h, const char* max)
    {
        WZParam* p = wzparam();
        p->set_system_value(name + ".x", std::to_string(x));
        p->set_system_value(name + ".y", std::to_string(y));
        p->set_system_value(name + ".width", std::to_string(w));
        p->set_system_value(name + ".height", std::to_string(h));
        p->set_system_value(name + ".max", max);
    }
};

} // namespace

TEST_F(Screen, RestoredGeometryStaysOnTheScreen)
{
    // The rule is x + width against 1920: 1500 + 800 = 2300 goes past it, so x becomes 0; 1100 +
    // 800 = 1900 fits and stays. A width of 3000 is first of all cut to 1920, which fits only at x
    // = 0.
    const struct
    {
        const char* name;
        int x, width;
        int expectX, expectWidth;
    } cases[] = {
        {"past the right edge starts at 0", 1500, 800, 0, 800},
        {"just inside stays", 1100, 800, 1100, 800},
        {"wider than the screen is cut", 100, 3000, 0, 1920},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZMainWindowQt window;
        window.setObjectName("RestoreTest");
        store("RestoreTest", c.x, 50, c.width, 600, "0");
        // Confirms that the value arrived in the store, so a failure below lies in the restoring.
        ASSERT_EQ(wzparam()->get_system_value("RestoreTest.width"), std::to_string(c.width));
        ASSERT_EQ(WZWindowQt::restore_geometry(window), WZErrC_ok);
        EXPECT_EQ(window.pos().x(), c.expectX);
        EXPECT_EQ(window.width(), c.expectWidth);
        EXPECT_EQ(window.height(), 600);
    }
}

TEST_F(Screen, MaximisedRestoresWithoutTheSize)
{
    WZMainWindowQt window;
    window.setObjectName("MaxTest");
    store("MaxTest", 10, 10, 333, 222, "1");
    // A size unlike the stored 333 by 222. Keeping 500 shows that the stored size was passed over.
    window.resize(500, 400);
    WZWindowQt::restore_geometry(window);
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window.width(), 500);
}

TEST_F(Screen, ShowingAndClosingStoreAndRestoreTheGeometry)
{
    {
        WZMainWindowQt window;
        window.setObjectName("RoundTrip");
        window.resize(640, 480);
        window.move(30, 40);
        ASSERT_EQ(window.show_dialog(), WZErrC_ok);
        // Closing is what writes the place; the test does not call store_geometry() for this
        // window.
        window.close();
    }
    EXPECT_EQ(wzparam()->get_system_value("RoundTrip.width"), "640");
    EXPECT_EQ(wzparam()->get_system_value("RoundTrip.height"), "480");
    EXPECT_NE(wzparam()->get_system_value("RoundTrip.max"), "1") << "a plain window is not stored maximised";

    // The first window is gone by now, so the second can have its 640 by 480 only from the
    // settings.
    WZMainWindowQt window;
    window.setObjectName("RoundTrip");
    ASSERT_EQ(window.show_dialog(), WZErrC_ok);
    EXPECT_EQ(window.size(), QSize(640, 480));
    // Storing what is already stored writes nothing.
    wzparam()->set_system_value("Marker", "1");
    // The whole file is compared, so a change to any key would show, not just one to this window's
    // keys.
    const std::string before = wztest::read_file(wzparam()->default_user_config());
    ASSERT_EQ(WZWindowQt::store_geometry(window), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(wzparam()->default_user_config()), before);
    window.close();
}

TEST_F(Screen, StatusOverlayComesAndGoesOnce)
{
    guitest::TestAppQt& app = guitest::app();
    WZMainWindowQt window;
    window.resize(600, 400);
    // The application passes status lines on to the windows it has been given, so the window is
    // added before the first line is set.
    app.add_window(&window);
    int created = 0;
    int destroyed = 0;
    {
        // The line lasts as long as this object: leaving the block ends it, and the overlay goes
        // with it.
        const WZAppStatusSetter status("Saving...", true, 0);
        ASSERT_NE(window.get_app_status(), nullptr);
        ++created;
        QObject::connect(window.get_app_status(), &QObject::destroyed, [&] { ++destroyed; });
        EXPECT_EQ(window.get_app_status()->status_field()->text(), "Saving...");
        WZAppStatusQt* first = window.get_app_status();
        app.push_status("Other", 0, true, 0);
        EXPECT_EQ(window.get_app_status(), first) << "a second line reuses the overlay";
        // Takes back only the second line; the first one still holds the overlay until the block
        // ends.
        app.pop_status("Other", true);
    }
    EXPECT_EQ(window.get_app_status(), nullptr);
    // The window has already let go of the overlay, but an object given to deleteLater() is
    // destroyed only when its event is handled. No event loop runs here, so the test sends those
    // events itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(destroyed, 1);
    // The window is a local variable, so it is taken out of the application before it is
    // destroyed.
    app.remove_window(&window);
}

TEST_F(Screen, StatusRefreshRunsNoQueuedWork)
{
    // A queued call stands for a click on Quit arriving during a save: it
    // must not run inside the save's status refresh.
    guitest::TestAppQt& app = guitest::app();
    WZMainWindowQt window;
    window.resize(300, 200);
    window.show();
    app.add_window(&window);
    bool ran = false;
    // A timer of 0 ms fires as soon as events are processed. If showing the status line handled
    // timer events, `ran` would already be true inside the block.
    QTimer::singleShot(0, [&] { ran = true; });
    {
        const WZAppStatusSetter status("Saving...", true, 0);
        EXPECT_FALSE(ran);
    }
    app.remove_window(&window);
    // The counter-check: the queued call was pending all along and runs once events are handled
    // normally.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

namespace {

// Stands in for a window with something to draw: the redraw is reduced to a count.
class CountingMainWindow : public WZMainWindowQt
{
public:
    int update_display() override
    {
        ++updates;
        return WZErrC_ok;
    }
    int updates = 0;
};

} // namespace

TEST_F(Screen, ABurstOfMarksGivesOneRedrawAHundredMillisecondsAfterTheLast)
{
    CountingMainWindow window;
    for (int i = 0; i < 10; ++i) {
        window.mark_update_display();
        // Gives the timer a chance to fire between the marks; it must still be waiting each time.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.update_timer().isActive());
        EXPECT_TRUE(window.update_timer().isSingleShot());
        EXPECT_EQ(window.update_timer().interval(), 100) << "each mark starts the 100 ms again";
    }
    EXPECT_EQ(window.updates, 0);
    // Fires the timeout by hand instead of waiting 100 ms, so the result does not depend on the
    // speed of the machine. Ten marks then give a single update.
    window.update_timer().stop();
    QMetaObject::invokeMethod(&window.update_timer(), "timeout");
    EXPECT_EQ(window.updates, 1);
    EXPECT_FALSE(window.update_timer().isActive());
}

TEST_F(Screen, AMinimisedWindowNeitherRestoresNorStoresItsGeometry)
{
    store("Minimised", 30, 40, 640, 480, "0");
    {
        CountingMainWindow window;
        window.setObjectName("Minimised");
        // Differs from the stored 640 by 480, so both a restore and a store would be noticed.
        window.resize(300, 200);
        window.setWindowState(Qt::WindowMinimized);
        ASSERT_TRUE(window.isMinimized());
        ASSERT_EQ(window.show_dialog(), WZErrC_ok);
        EXPECT_EQ(window.size(), QSize(300, 200)) << "shown minimised, the stored size is not restored";
        // A place is stored on hiding as well as on closing, so both are tried while the window is
        // minimised.
        window.hide();
        window.close();
    }
    EXPECT_EQ(wzparam()->get_system_value("Minimised.width"), "640");
    EXPECT_EQ(wzparam()->get_system_value("Minimised.height"), "480");
    EXPECT_EQ(wzparam()->get_system_value("Minimised.x"), "30");

    // Not minimised, the same steps restore and store.
    CountingMainWindow window;
    window.setObjectName("Minimised");
    ASSERT_EQ(window.show_dialog(), WZErrC_ok);
    EXPECT_EQ(window.size(), QSize(640, 480));
    // A size not stored before, so the 500 read back can only come from this close.
    window.resize(500, 300);
    window.close();
    EXPECT_EQ(wzparam()->get_system_value("Minimised.width"), "500");
}

// A window's place is stored as it closes or hides; when the settings file
// cannot take it (a full disk, the device gone as the new file is renamed
// into place) that is logged, not told in a box at every close, and
// neither the window's close nor the program's run ends on it.
TEST_F(Screen, APlaceTheSettingsFileCannotTakeIsLoggedAndTheWindowsCloseAsTheyWould)
{
    const std::string config = wzparam()->get_user_config()->get_name();
    // Gives one row for each way in which replacing the settings file can fail, on the file itself
    // or on the ".tmp" file that is renamed over it.
    const std::vector<syscallfaults::ReplaceFailure> rows = syscallfaults::replace_failures(config, config + ".tmp");
    for (size_t i = 0; i < rows.size(); ++i) {
        const syscallfaults::ReplaceFailure& row = rows[i];
        SCOPED_TRACE(row.name);
        // A new collector for each row, so a box shown in one row is not blamed on another.
        guitest::ShownErrors shown;
        int failed = 0;
        int rejects = 0;
        // Both start as true, so the checks after the block pass only if the closed state was
        // really read.
        bool windowOpen = true;
        bool dialogOpen = true;
        std::string before;
        {
            WZMainWindowQt window;
            window.setObjectName("FullDisk");
            ASSERT_EQ(window.show_dialog(), WZErrC_ok);
            WZDialogQt dialog(&window);
            dialog.setObjectName("FullDiskDialog");
            // The dialog lives on the stack, so closing must not delete it; it is also asked for
            // its visibility afterwards.
            dialog.set_delete_close(false);
            QObject::connect(&dialog, &WZDialogQt::reject_dialog, [&] { ++rejects; });
            dialog.show();
            // Places not stored yet, so that each close has one to write.
            dialog.resize(300 + static_cast<int>(i), 200);
            // The sizes grow with the row: the third row uses 302 by 200 and 502 by 400.
            window.resize(500 + static_cast<int>(i), 400);
            // The resizes are handled before the file is read, so what they cause is not taken for
            // a change made by the closing.
            QCoreApplication::processEvents();
            before = wztest::read_file(config);
            {
                // Fails only the row's call on the row's path, and only within this block, which
                // holds nothing but the two closes. The number of failures is read before the
                // fault ends.
                const syscallfaults::Fault fault(row.call, row.error, syscallfaults::exactly(row.path));
                dialog.close();
                window.close();
                failed = fault.failed();
            }
            dialogOpen = dialog.isVisible();
            windowOpen = window.isVisible();
        }
        // Without a single failed call the other checks would pass without having tested anything.
        EXPECT_GT(failed, 0) << "the places were stored";
        // The box texts are looked at after both windows are destroyed, so a box from their
        // destruction would count too. The streamed front() is evaluated only when the check
        // fails, so never on an empty list.
        EXPECT_TRUE(guitest::ShownErrors::texts().empty()) << guitest::ShownErrors::texts().front();
        EXPECT_FALSE(get_wzerror()->is_error()) << "nothing left pending";
        // The dialog reports its rejection exactly once, just as it does when the place can be
        // stored.
        EXPECT_EQ(rejects, 1);
        EXPECT_FALSE(dialogOpen);
        EXPECT_FALSE(windowOpen);
        // The old settings survive whole: a failed replacement leaves neither a cut file nor half
        // of the new values.
        EXPECT_EQ(wztest::read_file(config), before);
    }
}
