// The document window: construction, timers, interaction tracking,
// application states, the title and the choice of the first file, and how
// the application finds a window by its database.
#include "LibCore/application/wzapplication.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDatabase/qt/wzdbstepthreadqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

using docwin::TestWindow;

namespace {

// Bundles a database, a fresh document path and a window on that database for the tests that need
// a loaded document. The load runs in the constructor's body, after the window has been built on a
// still empty database, so a test that wants the window to react to it calls db_loaded itself.
struct LoadedWindow
{
    LoadedWindow()
        : path(docwin::fresh_doc())
        , window(db)
    {
        docwin::load(db, path);
    }
    // Declared before the window, which is constructed on it: members are built in this order and
    // destroyed in reverse, so the window goes while its database still exists.
    docwin::CountingDB db;
    std::string path;
    TestWindow window;
};

} // namespace

// Each row passes its period to start and then reports the load through db_loaded. With 0 or -5
// neither the periodic nor the poll timer runs, yet the load's own cycle still does.
TEST(WZDBManagerQtTimers, ALoadStartsThePeriodicAndPollTimersWithTheirIntervals)
{
    docwin::app();
    docwin::QuietErrors quiet;
    const struct
    {
        const char* name;
        int period;
        bool started;
    } cases[] = {
        {"the application's period", 60000, true},
        {"no period: cycles only when called", 0, false},
        {"a negative period is none", -5, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        LoadedWindow w;
        w.window.start(w.path, false, row.period, 300000, "maths", 0);
        w.window.db_loaded(w.path);
        EXPECT_EQ(w.window.get_periodic_timer().isActive(), row.started);
        EXPECT_EQ(w.window.get_poll_timer().isActive(), row.started);
        if (row.started) {
            EXPECT_EQ(w.window.get_periodic_timer().interval(), 60000);
            EXPECT_FALSE(w.window.get_periodic_timer().isSingleShot());
            // The poll is single-shot because it arms itself again at each tick, which lets it
            // wait longer than 1000 ms after a failed cycle.
            EXPECT_EQ(w.window.get_poll_timer().interval(), 1000);
            EXPECT_TRUE(w.window.get_poll_timer().isSingleShot());
        }
        // These checks stand outside the condition: the interaction and recalculation timers are
        // set up the same way whatever the period.
        EXPECT_EQ(w.window.get_interact_timer().interval(), 15000);
        EXPECT_TRUE(w.window.get_interact_timer().isSingleShot());
        EXPECT_TRUE(w.window.get_recalc_timer().isSingleShot());
        EXPECT_TRUE(w.window.get_last_update().is_ok()) << "the load runs one cycle at once";
        EXPECT_EQ(w.window.get_recalc_timer().interval(), 300000) << "that cycle recalculated fully";
        w.window.close();
    }
}

// The button is a top-level widget of its own, not a child of the window, so the window has to
// notice input sent to other widgets too. A running interaction timer is what counts as busy.
TEST(WZDBManagerQtTimers, OnlyPressesKeysWheelAndTouchMakeTheUserBusyAndNoEventIsConsumed)
{
    docwin::app();
    docwin::CountingDB db;
    TestWindow window(db);
    QPushButton target;
    int clicks = 0;
    // Only the mouse press row makes the button emit pressed, as the letter A does not press a
    // button. The count of 1 at the end therefore shows that the window let that event through.
    QObject::connect(&target, &QPushButton::pressed, [&] { ++clicks; });
    target.show();

    const QPointF at(5, 5);
    const struct
    {
        const char* name;
        std::function<void()> send;
        bool busy;
    } cases[] = {
        {"mouse press", [&] { QTest::mousePress(&target, Qt::LeftButton); }, true},
        {"mouse release", [&] { QTest::mouseRelease(&target, Qt::LeftButton); }, false},
        {"mouse move",
         [&] {
             QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&target, &move);
         },
         false},
        {"key press", [&] { QTest::keyPress(&target, Qt::Key_A); }, true},
        {"key release", [&] { QTest::keyRelease(&target, Qt::Key_A); }, true},
        {"wheel",
         [&] {
             // An angle delta is in eighths of a degree, so 120 is 15 degrees, one notch of a
             // common wheel.
             QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                               false);
             QCoreApplication::sendEvent(&target, &wheel);
         },
         true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Stopped before each event so that the check sees this row's effect alone; otherwise the
        // 15 s started by the mouse press would still be running at the release.
        window.get_interact_timer().stop();
        row.send();
        EXPECT_EQ(window.get_interact_timer().isActive(), row.busy);
        // A timer just started has close to 15000 ms left; the bound of 14000 allows a second for
        // a slow run.
        if (row.busy)
            EXPECT_EQ(window.get_interact_timer().remainingTime() > 14000, true);
    }
    EXPECT_EQ(clicks, 1) << "the press still reached the button";
}

// The slot is called directly instead of waiting for 15 s. No update is due beforehand, because
// the load's cycle has already run.
TEST(WZDBManagerQtTimers, FifteenSecondsWithoutInputMarkAnUpdateDueAndRestartThePeriod)
{
    docwin::app();
    LoadedWindow w;
    w.window.start(w.path, false, 60000, 300000, "maths", 0);
    w.window.db_loaded(w.path);
    EXPECT_FALSE(w.window.get_update_due());
    // Stopped first, so that finding it active afterwards proves that the expiry started it again.
    w.window.get_periodic_timer().stop();
    w.window.interact_timer_expired();
    EXPECT_TRUE(w.window.get_update_due());
    EXPECT_TRUE(w.window.get_periodic_timer().isActive());
    EXPECT_EQ(w.window.get_periodic_timer().interval(), 60000);
    w.window.close();
}

TEST(WZDBManagerQtStates, HidingOrDeactivatingSavesAtOnceAndSuspendingPauses)
{
    docwin::app();
    docwin::QuietErrors quiet;
    const struct
    {
        const char* name;
        Qt::ApplicationState state;
        bool saved;
        bool paused;
    } cases[] = {
        {"hidden", Qt::ApplicationHidden, true, false},
        {"inactive", Qt::ApplicationInactive, true, false},
        {"suspended", Qt::ApplicationSuspended, true, true},
        {"active", Qt::ApplicationActive, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        LoadedWindow w;
        w.db.set_autosave(true);
        // Starts from the opposite of the expected pause, so the state change itself must set it:
        // suspending has to pause a running window, and the other three states have to resume a
        // paused one.
        w.window.pause_periodic_update(!row.paused);
        w.db.add_note("a change");
        // Without an unsaved change the saved column would prove nothing.
        ASSERT_TRUE(w.db.needs_save());
        w.window.app_state_changed(row.state);
        // The save is made beside the window: done once it has ended.
        EXPECT_TRUE(overlaytest::run_until([&] { return !WZDBStepThreadQt::running(w.window); }));
        EXPECT_EQ(!w.db.needs_save(), row.saved);
        EXPECT_EQ(w.window.get_periodic_paused(), row.paused);
        if (row.state == Qt::ApplicationActive)
            EXPECT_TRUE(w.window.get_interact_timer().isActive()) << "becoming active counts as input";
    }
}

// An empty title in a row stands for the full path. The last row appends to the data folder's name
// without a separator: for a folder /d it gives /dExtra/x.zavozar, which a plain prefix comparison
// would wrongly take as lying inside /d.
TEST(WZDBManagerQtTitle, TheTitleIsTheFileNameInTheDataFolderElseThePathElseTheApplication)
{
    docwin::app();
    docwin::QuietErrors quiet;
    const std::string dataDir = wzapplication()->get_data_dir();
    EXPECT_EQ(WZErrC_ok, wz_create_dir(dataDir, true));
    const struct
    {
        const char* name;
        std::string path; // empty: nothing loaded
        std::string title;
    } cases[] = {
        {"no file", "", "DocWin"},
        {"a file in the data folder", dataDir + "/mine.zavozar", "mine.zavozar"},
        {"a file elsewhere", docwin::fresh_doc("other.zavozar"), ""},
        {"a folder whose name only starts like the data folder", dataDir + "Extra/x.zavozar", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        docwin::CountingDB db;
        if (!row.path.empty()) {
            // The folder of the last row is a sibling of the data folder, so creating the data
            // folder above does not provide it.
            EXPECT_EQ(WZErrC_ok, wz_create_dir(wz_dirname(row.path), true));
            docwin::load(db, row.path);
        }
        TestWindow window(db);
        window.set_window_title();
        EXPECT_EQ(window.windowTitle().toStdString(), row.title.empty() ? row.path : row.title);
    }
}

// The order of choice is shown in two steps on one database: with no recent file the default name
// in the data folder is chosen, and once a recent file is known it goes before the default.
TEST(WZDBManagerQtStart, WithNoFileAndNoRecentFileTheApplicationsDefaultFileIsOpened)
{
    docwin::app();
    docwin::QuietErrors quiet;
    docwin::CountingDB db;
    TestWindow window(db);
    EXPECT_EQ(window.start("", false, 60000, 300000, "maths", 0), WZErrC_ok);
    EXPECT_EQ(window.get_start_file(), wzapplication()->get_data_dir() + "/DocWin.zavozar")
        << "the default name is only what File New proposes";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.get_update_period(), 60000);
    EXPECT_EQ(window.get_recalc_period(), 300000);
    window.close();

    // No document is made at this path; the test asks only which file was chosen, and so leaves
    // the result of the second start unchecked.
    wzapplication()->add_recent("/docs/recent.zavozar", 0);
    TestWindow second(db);
    second.start("", false, 60000, 300000, "maths", 0);
    EXPECT_EQ(second.get_start_file(), "/docs/recent.zavozar");
    second.close();
}

TEST(WZDBManagerQtStart, TheBaseOpensNoSecondWindow)
{
    docwin::app();
    docwin::CountingDB db;
    TestWindow window(db);
    // Set to a real window so that the null found afterwards must have been written by the call.
    WZDBManagerQt* made = &window;
    EXPECT_EQ(window.new_window("/docs/a.zavozar", true, made), WZErrC_okCancel);
    EXPECT_EQ(made, nullptr);
    EXPECT_FALSE(window.multiple_windows());
}

// The document windows are never added by hand, unlike the plain one: constructing them puts them
// on the application's list and destroying them takes them off. The inner block ends their lives
// while the databases still exist for the last lookup.
TEST(WZDBManagerQtWindows, TheApplicationFindsTheFirstWindowOnADatabaseAndForgetsClosedOnes)
{
    docwin::TestAppQt& app = docwin::app();
    docwin::CountingDB first;
    docwin::CountingDB second;
    docwin::CountingDB unshown;
    // A main window without a document comes first and is passed over.
    WZMainWindowQt plain;
    app.add_window(&plain);
    {
        TestWindow a(first);
        TestWindow b(second);
        // Shares the first database with an earlier window, so the lookup has two matches and must
        // return the older one.
        TestWindow alsoFirst(first);
        const struct
        {
            const char* name;
            const WZDatabase* db;
            const WZMainWindowQt* expected;
        } cases[] = {
            {"the first window on the first database", &first, &a},
            {"the window on the second", &second, &b},
            {"no window on the third", &unshown, nullptr},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(app.get_window_db(*c.db), c.expected);
        }
    }
    EXPECT_EQ(app.get_window_db(first), nullptr) << "a destroyed window leaves the list";
    // Added by hand, so taken off by hand before it is destroyed; the application would otherwise
    // keep a pointer to a dead window.
    app.remove_window(&plain);
}
