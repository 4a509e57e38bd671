// The main window base, offscreen.
//   Geometry: stored under the object name, restored within the screen,
//             maximised without the size, unchanged geometry writes nothing.
//   Status:   the overlay comes with a due status line and goes with it.
#include "LibCore/application/wzappstatussetter.h"
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "LibGui/qt/wzappstatusqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzscreenqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

class Screen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        WZScreenQt::set_test_geometry(QRect(0, 0, 1920, 1080));
    }
    void TearDown() override { WZScreenQt::clear_test_geometry(); }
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
        window.close();
    }
    EXPECT_EQ(wzparam()->get_system_value("RoundTrip.width"), "640");
    EXPECT_EQ(wzparam()->get_system_value("RoundTrip.height"), "480");
    EXPECT_NE(wzparam()->get_system_value("RoundTrip.max"), "1") << "a plain window is not stored maximised";

    WZMainWindowQt window;
    window.setObjectName("RoundTrip");
    ASSERT_EQ(window.show_dialog(), WZErrC_ok);
    EXPECT_EQ(window.size(), QSize(640, 480));
    // Storing what is already stored writes nothing.
    wzparam()->set_system_value("Marker", "1");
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
    app.add_window(&window);
    int created = 0;
    int destroyed = 0;
    {
        const WZAppStatusSetter status("Saving...", true, 0);
        ASSERT_NE(window.get_app_status(), nullptr);
        ++created;
        QObject::connect(window.get_app_status(), &QObject::destroyed, [&] { ++destroyed; });
        EXPECT_EQ(window.get_app_status()->status_field()->text(), "Saving...");
        WZAppStatusQt* first = window.get_app_status();
        app.push_status("Other", 0, true, 0);
        EXPECT_EQ(window.get_app_status(), first) << "a second line reuses the overlay";
        app.pop_status("Other", true);
    }
    EXPECT_EQ(window.get_app_status(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(destroyed, 1);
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
    QTimer::singleShot(0, [&] { ran = true; });
    {
        const WZAppStatusSetter status("Saving...", true, 0);
        EXPECT_FALSE(ran);
    }
    app.remove_window(&window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

namespace {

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
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.update_timer().isActive());
        EXPECT_TRUE(window.update_timer().isSingleShot());
        EXPECT_EQ(window.update_timer().interval(), 100) << "each mark starts the 100 ms again";
    }
    EXPECT_EQ(window.updates, 0);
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
        window.resize(300, 200);
        window.setWindowState(Qt::WindowMinimized);
        ASSERT_TRUE(window.isMinimized());
        ASSERT_EQ(window.show_dialog(), WZErrC_ok);
        EXPECT_EQ(window.size(), QSize(300, 200)) << "shown minimised, the stored size is not restored";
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
    window.resize(500, 300);
    window.close();
    EXPECT_EQ(wzparam()->get_system_value("Minimised.width"), "500");
}
