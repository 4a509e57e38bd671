#include "LibCore/error/wzerror.h"
#include "LibCore/selftest/wzselftest.h"

#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// Harnesses run without the differ step and without messages unless a test
// says otherwise.
class WZSelftestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("WZENV_SILENT_TEST", "1", 1);
        unsetenv("DIFFER");
        m_dir = wztest::temp_dir();
    }
    void TearDown() override
    {
        unsetenv("WZENV_SILENT_TEST");
        unsetenv("DIFFER");
        get_wzerror()->clear_all();
    }
    std::string file(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

int passing_test(WZSelftest& harness)
{
    *harness.get_stream() << "output of the passing test" << std::endl;
    harness.start_fn_check("alpha,beta");
    harness.end_fn_check("alpha");
    harness.record_result("passing", true);
    return 0;
}

int failing_test(WZSelftest& harness)
{
    harness.record_result("failing", false);
    return 0;
}

// Registered as "second": its check lines carry that section.
int finds_its_checks(WZSelftest& harness)
{
    const bool noneYet = harness.check_function("second", "f") == 1;
    harness.start_fn_check("f");
    harness.end_fn_check("g");
    const bool found = harness.check_function("second", "f") == 0;
    const bool endLineIgnored = harness.check_function("second", "g") == 1;
    const bool otherSection = harness.check_function("first", "f") == 1;
    harness.record_result("finds_its_checks", noneYet && found && endLineIgnored && otherSection);
    return 0;
}

int throwing_test(WZSelftest&)
{
    return wzerror(WZErrC_InvalidState, wzlocation(__FILE__, __LINE__), "broken");
}

int never_run(WZSelftest& harness)
{
    harness.record_result("never_run", true);
    return 0;
}

} // namespace

TEST_F(WZSelftestTest, CheckLinesOutsideARun)
{
    const struct {
        const char* names;
        bool start;
        const char* expected;
    } cases[] = {
        {"", true, ">\n"},
        {"a", false, "<a\n"},
        {"a,,b", true, ">a\n>\n>b\n"},
        {"a,", false, "<a\n<\n"},
    };
    for (const auto& c : cases) {
        WZSelftest harness(m_dir, true);
        ASSERT_EQ(harness.openfiles(), 0);
        if (c.start)
            harness.start_fn_check(c.names);
        else
            harness.end_fn_check(c.names);
        harness.closefiles();
        EXPECT_EQ(wztest::read_file(file("test.fhn")), c.expected) << c.names;
        EXPECT_EQ(wztest::read_file(file("test.str")), c.expected) << c.names;
    }

    WZSelftest harness(m_dir, true);
    std::string line;
    harness.make_check_string(line, "sect", "fn", true);
    EXPECT_EQ(line, ">sect::fn");
    harness.make_check_string(line, "", "fn", false);
    EXPECT_EQ(line, "<fn");
}

TEST_F(WZSelftestTest, RunWritesChecksAndTheListingAndComparesWithTheExpectedFiles)
{
    WZSelftest harness(m_dir, true);
    harness.register_function("first", passing_test);
    harness.register_function("second", finds_its_checks);

    // No expected copies yet: the comparison fails.
    EXPECT_EQ(harness.run(false), 1);
    EXPECT_EQ(wztest::read_file(file("test.fhn")), ">first::alpha\n>first::beta\n<first::alpha\n>second::f\n<second::g\n");
    EXPECT_EQ(wztest::read_file(file("test.str")),
              "output of the passing test\n>first::alpha\n>first::beta\n<first::alpha\n>second::f\n<second::g\n"
              "Passed 2 tests out of 2\n\nPassed the following tests:\n  passing\n  finds_its_checks\n\n");

    // With the results taken as the expected copies the next run passes.
    QFile::copy(QString::fromStdString(file("test.str")), QString::fromStdString(file("gold.str")));
    QFile::copy(QString::fromStdString(file("test.fhn")), QString::fromStdString(file("gold.fhn")));
    WZSelftest again(m_dir, true);
    again.register_function("first", passing_test);
    again.register_function("second", finds_its_checks);
    EXPECT_EQ(again.run(false), 0);
}

TEST_F(WZSelftestTest, FailedTestsAndTheNoCompareFlag)
{
    WZSelftest empty(m_dir, true);
    EXPECT_EQ(empty.run(true), 0); // nothing failed, nothing compared
    EXPECT_EQ(wztest::read_file(file("test.str")), "Passed 0 tests out of 0\n\n");
    EXPECT_EQ(empty.run(false), 1); // gold files missing

    WZSelftest harness(m_dir, true);
    harness.register_function("first", passing_test);
    harness.register_function("bad", failing_test);
    EXPECT_EQ(harness.run(true), 1);
    EXPECT_EQ(wztest::read_file(file("test.str")).substr(wztest::read_file(file("test.str")).find("Passed 1")),
              "Passed 1 tests out of 2\n\nPassed the following tests:\n  passing\n\n"
              "Failed the following tests:\n  failing\n\n");

    std::ostringstream os;
    EXPECT_FALSE(harness.display_results(os, false, true, false));
    EXPECT_EQ(os.str(), "Failed the following tests:\n  failing\n\n");
}

TEST_F(WZSelftestTest, AThrownErrorEndsTheRunWithItsValue)
{
    WZSelftest harness(m_dir, true);
    harness.register_function("throws", throwing_test);
    harness.register_function("later", never_run);
    const int value = harness.run(true);
    EXPECT_EQ(WZErrDetails::compute_code(value), WZErrC_InvalidState);
    EXPECT_EQ(WZErrDetails::compute_severity(value), 3);
    harness.closefiles();
    std::ostringstream os;
    EXPECT_TRUE(harness.display_results(os, true, true, true)); // "later" never ran
    EXPECT_EQ(os.str(), "Passed 0 tests out of 0\n\n");
}

TEST_F(WZSelftestTest, OpeningInAMissingFolderIsAWarning)
{
    WZSelftest harness(m_dir + "/missing", true);
    harness.register_function("first", passing_test);
    const int value = harness.run(false);
    EXPECT_EQ(WZErrDetails::compute_code(value), WZErrC_FileCreate);
    EXPECT_EQ(WZErrDetails::compute_severity(value), 2);
}

TEST_F(WZSelftestTest, DifferRunsWithoutAShellAndTakesTheResult)
{
    // A folder name full of shell characters: the differ must receive the
    // paths exactly as they are.
    const std::string dir = m_dir + "/a dir; $(touch pwned) 'q'";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    const std::string script = m_dir + "/differ.sh";
    const std::string argsFile = m_dir + "/args.txt";
    wztest::write_file(script, "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" >> '" + argsFile + "'\nexit 0\n");
    QFile::setPermissions(QString::fromStdString(script), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    WZSelftest harness(dir, true);
    wztest::write_file(dir + "/test.str", "new result\n");
    wztest::write_file(dir + "/gold.str", "old result\n");
    wztest::write_file(dir + "/test.fhn", "same\n");
    wztest::write_file(dir + "/gold.fhn", "same\n");
    setenv("DIFFER", script.c_str(), 1);
    EXPECT_EQ(harness.diff(), 0);
    EXPECT_EQ(wztest::read_file(argsFile), dir + "/test.str|" + dir + "/gold.str\n"); // only the differing pair
    EXPECT_EQ(wztest::read_file(dir + "/gold.str"), "new result\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_dir + "/pwned")));
    EXPECT_FALSE(QFile::exists("pwned"));
}

TEST_F(WZSelftestTest, DifferFailuresAndAMissingDifferSetting)
{
    WZSelftest harness(m_dir, true);
    wztest::write_file(file("test.str"), "new\n");
    wztest::write_file(file("gold.str"), "old\n");
    wztest::write_file(file("test.fhn"), "");
    wztest::write_file(file("gold.fhn"), "");

    EXPECT_THROW(harness.diff(), WZErrDetails);
    get_wzerror()->clear_all();

    const struct {
        const char* differ;
        const char* why;
    } failing[] = {
        {"/bin/false", "non-zero exit status"},
        {"/nonexistent/differ", "program that cannot start"},
    };
    for (const auto& f : failing) {
        setenv("DIFFER", f.differ, 1);
        const int value = harness.diff();
        EXPECT_EQ(WZErrDetails::compute_code(value), WZErrC_EnvVar) << f.why;
        EXPECT_EQ(WZErrDetails::compute_severity(value), 2) << f.why;
        EXPECT_EQ(wztest::read_file(file("gold.str")), "old\n") << f.why;
        get_wzerror()->clear_all();
    }
}

TEST_F(WZSelftestTest, PathsAndFileNames)
{
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"a/b/c.cpp", "c.cpp"}, {"a\\b\\c.cpp", "c.cpp"}, {"name", "name"}, {"dir/", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(WZSelftest::strip_path(c.path), c.expected) << c.path;

    WZSelftest root("", true);
    EXPECT_EQ(root.get_localfile("test.str"), "/test.str");

    WZSelftest harness(m_dir, true);
    harness.register_function("first", passing_test);
    WZSelftest copy(harness);
    EXPECT_TRUE(copy == harness);
    EXPECT_FALSE(copy.is_silent());
    copy.add_compare_file("x", "y");
    EXPECT_FALSE(copy == harness);
}
