/*
 * Checks the one-instance slot that a WZSingleton class keeps, the application object registered
 * in such a slot, and the flag guard WZScopeGuard. Counted is a small singleton whose alive
 * counter shows whether a release deleted the object or merely emptied the slot. The slot outlives
 * a test, so each test that fills the one of Counted releases it before ending.
 */
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/ptrarray/wzscopeguard.h"
#include "LibCore/ptrarray/wzsingleton.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <sstream>
#include <stdexcept>

namespace {
struct Counted : public WZSingleton<Counted>
{
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
int Counted::alive = 0;

Counted* counted_accessor()
{
    // Passing true gives the new object to the slot, so release_instance() deletes it. An instance
    // already registered, owned or not, is returned as it is.
    if (Counted::get_instance() == nullptr)
        Counted::register_instance(new Counted, true);
    return Counted::get_instance();
}
} // namespace

TEST(WZSingleton, AccessorCreatesOnceAndReleaseDeletesOwned)
{
    Counted* first = counted_accessor();
    EXPECT_EQ(counted_accessor(), first);
    EXPECT_TRUE(Counted::is_managed());
    EXPECT_EQ(Counted::alive, 1);
    Counted::release_instance();
    EXPECT_EQ(Counted::get_instance(), nullptr);
    EXPECT_EQ(Counted::alive, 0);
    Counted::release_instance(); // empty slot: nothing happens
    EXPECT_EQ(Counted::alive, 0);
}

TEST(WZSingleton, RegistrationNeverReplacesAndUnownedSurvivesRelease)
{
    Counted mine;
    Counted::register_instance(&mine, false);
    Counted other;
    // This registration asks for ownership of a stack object. It has to be refused as a whole: had
    // only the ownership flag been taken over, the release below would delete `mine`, which is on
    // the stack too.
    Counted::register_instance(&other, true);
    EXPECT_EQ(Counted::get_instance(), &mine);
    EXPECT_FALSE(Counted::is_managed());
    EXPECT_EQ(counted_accessor(), &mine); // creates nothing
    Counted::release_instance();
    EXPECT_EQ(Counted::get_instance(), nullptr);
    EXPECT_EQ(Counted::alive, 2); // both still alive, owned by this test
}

TEST(WZSingleton, ErrorRegistryIsOneOwnedInstance)
{
    EXPECT_EQ(get_wzerror(), get_wzerror());
    EXPECT_EQ(WZError::get_instance(), get_wzerror());
    EXPECT_TRUE(WZError::is_managed());
}

TEST(WZSingleton, DefaultApplicationRegistersItselfNotOwned)
{
    WZApplication* app = wzapplication();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(wzapplication(), app);
    EXPECT_FALSE(WZApplication::is_managed());
}

TEST(WZApplicationLeast, FoldersComeFromTheStandardLocations)
{
    WZApplication* app = wzapplication();
    const std::string cache = QStandardPaths::standardLocations(QStandardPaths::CacheLocation).first().toStdString();
    EXPECT_EQ(app->get_cache_dir(), cache);
    EXPECT_EQ(app->get_config_dir(),
              QStandardPaths::standardLocations(QStandardPaths::ConfigLocation).first().toStdString());
    EXPECT_EQ(app->get_data_dir(),
              QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).first().toStdString());
    for (const std::string& dir : {app->get_cache_dir(), app->get_config_dir(), app->get_data_dir()}) {
        EXPECT_FALSE(dir.empty());
        // Names are joined on with a "/", as for the error log, so a folder ending in one would
        // give a double slash.
        EXPECT_NE(dir.back(), '/');
    }
}

TEST(WZApplicationLeast, IdentityAndErrorLogName)
{
    // A second application object does not register itself: it is a
    // plain value carrying its identity.
    wzapplication();
    const WZApplication app(0, nullptr, "WazeloMaths", "Wazelo Maths", ".zavozar", "2.0.0", "WazeloMaths-2-0-0-8",
                            "02-Nov-2022", "", "", "", "", "", "", "", "", "");
    EXPECT_NE(wzapplication(), &app);
    EXPECT_EQ(app.get_title(), "Wazelo Maths");
    EXPECT_EQ(app.get_release(), "2.0.0");
    // The log is named after the third constructor argument, not after the title, which holds a
    // space.
    EXPECT_EQ(app.get_error_log(), app.get_cache_dir() + "/WazeloMaths_error.log");
}

namespace {
int guarded_depth(bool& flag, int depth, bool fail)
{
    // The flag is tested before a guard exists, so a refused call returns without clearing the
    // flag its caller still holds. With depth 1 the outer call sets the flag, the inner one finds
    // it set and returns -1, and the outer one passes that on.
    if (flag)
        return -1; // busy result
    WZScopeGuard guard(flag);
    // Throwing while the guard lives shows that unwinding the stack resets the flag as a plain
    // return does.
    if (fail)
        throw std::runtime_error("failed");
    return depth > 0 ? guarded_depth(flag, depth - 1, false) : 0;
}
} // namespace

TEST(WZScopeGuard, GuardsReentryAndResetsOnEveryWayOut)
{
    bool flag = false;
    EXPECT_EQ(guarded_depth(flag, 1, false), -1); // the inner call is refused
    EXPECT_FALSE(flag);
    EXPECT_THROW(guarded_depth(flag, 0, true), std::runtime_error);
    EXPECT_FALSE(flag);
    EXPECT_EQ(guarded_depth(flag, 0, false), 0);

    std::ostringstream os;
    {
        WZScopeGuard guard(flag);
        EXPECT_TRUE(flag);
        os << guard;
    }
    EXPECT_FALSE(flag);
    EXPECT_EQ(os.str(), "WZScopeGuard\n");
}
