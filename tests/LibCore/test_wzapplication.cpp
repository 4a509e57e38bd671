// The application object.
//   Recent files: the stored list, duplicates, the limit of ten, defaults.
//   Releases:     tags and release numbers.
//   Status:       delayed lines on the foreground stack (settable clock).
#include "LibCore/application/wzappstatussetter.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// A parameter store on a fresh configuration file, and an application
// object (not registered when one already is) to act on.
class AppFixture : public ::testing::Test
{
protected:
    // Swaps the current parameter store for one on an empty file. The old pointer and its managed
    // flag must be read before the release, since afterwards the instance can no longer be asked
    // for them.
    void SetUp() override
    {
        wzapplication();
        m_oldParam = WZParam::get_instance();
        m_oldManaged = WZParam::is_managed();
        WZParam::release_instance();
        // A managed store is not kept across the release; with the pointer null, TearDown skips
        // putting it back. So a store is registered again only when it was unmanaged.
        if (m_oldManaged)
            m_oldParam = nullptr;
        m_config = wztest::temp_dir() + "/test.cfg";
        wztest::write_file(m_config, "");
        m_param = wztest::install_param("test", "1", m_config);
    }
    // The test's store has to be released first, to make room for the earlier one.
    void TearDown() override
    {
        WZParam::release_instance();
        if (m_oldParam != nullptr)
            WZParam::register_instance(m_oldParam, m_oldManaged);
    }
    WZApplication& app() { return *wzapplication(); }

    std::string m_config;
    WZParam* m_param = nullptr;
    WZParam* m_oldParam = nullptr;
    bool m_oldManaged = false;
};

} // namespace

// Index -1 puts a file at the front, so adding c, b, a stores "a;b;c;". Adding b again moves it
// forward and drops the older entry, giving "b;a;c;" and not "b;a;b;c;".
TEST_F(AppFixture, PuttingAFileFirstDropsItsLaterCopy)
{
    // The calls act on a copy, so the list held by the shared application object is left as it
    // was; the result is read from the store.
    WZApplication copy(app());
    copy.add_recent("c", -1);
    copy.add_recent("b", -1);
    copy.add_recent("a", -1);
    EXPECT_EQ(m_param->get_system_value("LastFile"), "a;b;c;");
    copy.add_recent("b", -1);
    EXPECT_EQ(m_param->get_system_value("LastFile"), "b;a;c;");
}

TEST_F(AppFixture, ElevenRecentFilesStoreTen)
{
    WZApplication copy(app());
    for (int i = 0; i < 11; ++i)
        copy.add_recent("f" + std::to_string(i), -1);
    std::string expected;
    // Newest first: f10 leads and f1 ends the list, while f0, the oldest of the eleven, has fallen
    // out.
    for (int i = 10; i >= 1; --i)
        expected += "f" + std::to_string(i) + ";";
    EXPECT_EQ(m_param->get_system_value("LastFile"), expected);
}

// The store holds a file list but no window count, which is why loading gives 1. Recording one
// open window then writes the first recent file alone as the session, "x;" out of "x;y;".
TEST_F(AppFixture, LoadingReadsListsAndDefaultsTheWindowCountToOne)
{
    m_param->set_system_value("LastFile", "x;y;");
    WZApplication copy(app());
    copy.load_recent();
    EXPECT_EQ(copy.get_recent_files(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(copy.get_recent_windows(), 1);
    EXPECT_EQ(copy.get_first_file(), "x");
    copy.record_open_windows(1, true);
    EXPECT_EQ(m_param->get_system_value("LastSession"), "x;");
    EXPECT_EQ(m_param->get_system_value("NumLastFiles"), "1");
}

TEST(WZApplicationRelease, ReleasesAndTags)
{
    const struct
    {
        const char* name;
        const char* release;
        // The first number times 1000 plus the second: 2.15.7 gives 2 * 1000 + 15 = 2015.
        int number;
    } cases[] = {
        {"empty release is 0", "", 0},
        {"one number is thousands", "3", 3000},
        {"the third number is ignored", "2.15.7", 2015},
        {"the program's release", "2.0.0", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZApplication::release_to_int(c.release), c.number);
    }
    // An application object must already be registered, so that the local one below does not
    // become the registered one and leave a dangling pointer when it ends.
    wzapplication();
    const WZApplication app(0, nullptr, "WazeloMaths", "", "", "10-beta", "", "", "", "", "", "", "", "", "", "", "");
    // The major tag stops before the dash in "10-beta", while the release tag keeps the whole of
    // it.
    EXPECT_EQ(app.get_major_tag(), "WazeloMaths-10");
    EXPECT_EQ(app.get_release_tag(), "WazeloMaths-10-beta");
    EXPECT_EQ(app.get_scratch_dir(), app.get_data_dir() + "/scratch");
}

namespace {
class StatusFixture : public ::testing::Test
{
protected:
    // Fixes the clock at the present moment, so a delay runs out only when a test advances it,
    // however slow the machine is.
    void SetUp() override { WZDateUtils::set_test_now(WZDateUtils::now()); }
    // Takes off lines a test may have left, such as B below. Popping a text that is no longer
    // there does no harm.
    void TearDown() override
    {
        for (const char* text : {"A", "B"})
            app.pop_status(text, true);
        WZDateUtils::clear_test_now();
    }
    // The comma expression runs wzapplication() first, so a registered application exists before
    // this separate one is built.
    WZApplication app{
        (wzapplication(), WZApplication(0, nullptr, "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""))};
};
} // namespace

TEST_F(StatusFixture, DelayedLinesShowOnceDue)
{
    app.push_status("A", 0, true, 1000000);
    EXPECT_EQ(app.foreground_status(), "") << "a line is not shown before its delay";
    WZDateUtils::advance_test_now(WZDuration(1));
    EXPECT_EQ(app.foreground_status(), "A");
    app.pop_status("A", true);
    app.push_status("A", 0, true, 0);
    EXPECT_EQ(app.foreground_status(), "A");
    // B is not due yet, but A below it is, and one due line is enough to show the top of the
    // stack.
    app.push_status("B", 0, true, 1000000);
    EXPECT_EQ(app.foreground_status(), "B") << "the top shows once any line is due";
    app.push_status("A", 0, true, 0);
    EXPECT_EQ(app.get_foreground().size(), 2) << "a text is on the stack once";
    app.pop_status("A", true);
    // The second pop finds no A and must leave B in place, hence the size of 1.
    app.pop_status("A", true);
    EXPECT_EQ(app.get_foreground().size(), 1);
    // X was never pushed; a text not on the stack counts as 100 percent.
    EXPECT_EQ(app.status_percentage("X", true), 100);
}

// The manual and the other resources lie in "Resources" beside the
// executable (a build folder, or a copy of it moved anywhere), or one
// level up (an installed bundle); beside wins.
TEST(WZApplicationFolders, ResourcesBesideTheExecutableElseOneLevelUp)
{
    wzapplication();
    const std::string root = wztest::temp_dir() + "/folders";
    std::string beside = root + "/build/WazeloMaths";
    std::string bundled = root + "/bundle/bin/WazeloMaths";
    for (const char* folder : {"/build/Resources/Doc", "/bundle/Resources/Doc", "/bundle/bin"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + folder)));
    // A plain file with the folder's name sits beside the bundled executable. The lookup must pass
    // over it and go one level up, so testing for the bare name would not do.
    wztest::write_file(root + "/bundle/bin/Resources", "a file, not the folder");
    const struct
    {
        // Points at a string that is not const, because argv needs writable characters while the
        // table itself is const.
        std::string* executable;
        std::string docs;
    } cases[] = {
        {&beside, root + "/build/Resources/Doc/"},
        {&bundled, root + "/bundle/Resources/Doc/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.executable);
        // Laid out as main receives it: the program path, then a null pointer. The string is not
        // copied here, so it must outlive the array.
        char* argv[] = {&(*c.executable)[0], nullptr};
        const WZApplication app(1, argv, "", "", "", "", "", "", "", "", "", "", "", "", "", "", "");
        EXPECT_EQ(c.docs, app.get_doc_dir());
    }
}
