/*
 * Runs the self-test harness in temporary folders and checks the files, return values and errors
 * it produces. A run writes check lines to test.fhn, and the same lines plus test output and the
 * result listing to test.str; it then compares both with gold.fhn and gold.str. Differences go to
 * the program named by DIFFER, and exit status 0 from it makes the result the new expected copy.
 * The environment and the pending error are shared by the whole process, so the fixture resets
 * them around each test.
 */
#include "LibCore/diagnostics/wzsanitizer.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/selftest/wzselftest.h"

#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#if WZ_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Loads the fonts the way the first box shown in a process does. The font
// library keeps what it loads then for the life of the process and never
// frees it, which the leak checker would report; allocations made here are
// not counted as leaks.
void load_fonts()
{
#if WZ_ADDRESS_SANITIZER
    // Must be paired with the enable call below: an exit in between would leave leak detection off
    // for the rest of this thread.
    __lsan_disable();
#endif
    QFontMetrics(QApplication::font()).height();
#if WZ_ADDRESS_SANITIZER
    __lsan_enable();
#endif
}

// Harnesses run without the differ step and without messages unless a test
// says otherwise.
class WZSelftestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("WZENV_SILENT_TEST", "1", 1);
        // A DIFFER set in the environment of whoever runs the tests would otherwise start a real
        // program.
        unsetenv("DIFFER");
        m_dir = wztest::temp_dir();
    }
    void TearDown() override
    {
        unsetenv("WZENV_SILENT_TEST");
        unsetenv("DIFFER");
        // Errors stay pending in the global error object after they are caught, so they are
        // dropped here before the next test.
        get_wzerror()->clear_all();
    }
    std::string file(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

int passing_test(WZSelftest& harness)
{
    *harness.get_stream() << "output of the passing test" << std::endl;
    // One comma-separated list yields a line per name. Only alpha is ended, so the expected files
    // hold two ">" lines and one "<" line for this function; any change here must be repeated in
    // those strings.
    harness.start_fn_check("alpha,beta");
    harness.end_fn_check("alpha");
    harness.record_result("passing", true);
    return 0;
}

int failing_test(WZSelftest& harness)
{
    // The failure is carried by the recorded result alone; the function still returns 0.
    harness.record_result("failing", false);
    return 0;
}

// Registered as "second": its check lines carry that section.
int finds_its_checks(WZSelftest& harness)
{
    // check_function gives 0 when a start line for the section and name exists and 1 when it does
    // not. The lookups happen in the middle of a run, so lines just written must already be
    // readable.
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

// Throws a record that was never raised, so none is pending.
int throwing_unraised(WZSelftest&)
{
    // Unlike the error in throwing_test, this one exists only in the thrown record. The run must
    // take its return value from there, as the global error object has nothing to offer.
    WZErrDetails record;
    record.set_code(WZErrC_InvalidState);
    record.set_severity(WZErrSeverityError);
    throw record;
}

int never_run(WZSelftest& harness)
{
    // Records a pass so that a run which wrongly went on after a throw would show up in the
    // listing as one passed test.
    harness.record_result("never_run", true);
    return 0;
}

// Writes a differ that appends its two arguments to `argsFile` and exits
// with `status`; returns its path.
std::string write_differ(const std::string& dir, const std::string& argsFile, int status)
{
    const std::string script = dir + "/differ.sh";
    // Appending keeps one line per call, so the file shows how often the differ ran and in which
    // order. The "|" between the quoted arguments reveals a path that was split or altered on the
    // way.
    wztest::write_file(script, "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" >> '" + argsFile + "'\nexit "
                                   + std::to_string(status) + "\n");
    // The script is started directly as a program, so its owner needs execute permission.
    QFile::setPermissions(QString::fromStdString(script), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// Answers the next modal question box by pressing the button with the given
// label, keeping the box's title and text.
class QuestionAnswerer
{
public:
    explicit QuestionAnswerer(const QString& label)
    {
        // A modal box blocks the code that opened it but runs an event loop, and that loop
        // delivers these timeouts. The timer polls every 5 ms until a visible dialog appears, so
        // it must be started before the call that asks.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, label]() {
            // The question box the GUI installed: a dialog with its message
            // in the label "messageField" and a push button per answer.
            QDialog* box = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && qobject_cast<QDialog*>(widget))
                    box = qobject_cast<QDialog*>(widget);
            }
            if (!box)
                return;
            // Stopped before the click so that one answerer handles one box and cannot answer it
            // twice.
            m_timer.stop();
            ++asked;
            title = box->windowTitle().toStdString();
            if (const QLabel* message = box->findChild<QLabel*>("messageField"))
                text = message->text().toStdString();
            for (QPushButton* button : box->findChildren<QPushButton*>()) {
                // Buttons hidden in this box are passed over, even if their label matches.
                if (button->isVisibleTo(box) && button->text() == label) {
                    button->click();
                    return;
                }
            }
            // No button carries the label: closing the box lets the test go on and fail on its
            // checks instead of hanging.
            box->reject();
        });
        m_timer.start();
    }

    int asked = 0;
    std::string title;
    std::string text;

private:
    // Being a member, the timer dies with the answerer, so the lambda that captured this cannot
    // fire afterwards.
    QTimer m_timer;
};

} // namespace

TEST_F(WZSelftestTest, CheckLinesOutsideARun)
{
    // Outside a run there is no section, so a line is just the mark and the name. Each comma
    // separates two names even when one is empty: "a,,b" gives three lines, "a," gives two, and an
    // empty list still gives one.
    const struct
    {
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
        SCOPED_TRACE(c.names);
        // Every case opens the same two files anew. The expected text holds only that case's
        // lines, so opening must discard the earlier content.
        WZSelftest harness(m_dir, true);
        ASSERT_EQ(harness.openfiles(), 0);
        if (c.start)
            harness.start_fn_check(c.names);
        else
            harness.end_fn_check(c.names);
        // Closing comes before reading so that buffered output has reached the files.
        harness.closefiles();
        EXPECT_EQ(wztest::read_file(file("test.fhn")), c.expected) << c.names;
        EXPECT_EQ(wztest::read_file(file("test.str")), c.expected) << c.names;
    }

    WZSelftest harness(m_dir, true);
    std::string line;
    harness.make_check_string(line, "sect", "fn", true);
    EXPECT_EQ(line, ">sect::fn");
    harness.make_check_string(line, "", "fn", false);
    // With an empty section the "::" is left out as well.
    EXPECT_EQ(line, "<fn");
}

TEST_F(WZSelftestTest, RunWritesChecksAndTheListingAndComparesWithTheExpectedFiles)
{
    WZSelftest harness(m_dir, true);
    harness.register_function("first", passing_test);
    harness.register_function("second", finds_its_checks);

    // No expected copies yet: the comparison fails.
    EXPECT_EQ(harness.run(false), 1);
    // The functions run in the order they were registered, each under its own section. There is no
    // end line for beta because passing_test never ends it.
    EXPECT_EQ(wztest::read_file(file("test.fhn")),
              ">first::alpha\n>first::beta\n<first::alpha\n>second::f\n<second::g\n");
    EXPECT_EQ(wztest::read_file(file("test.str")),
              "output of the passing test\n>first::alpha\n>first::beta\n<first::alpha\n>second::f\n<second::g\n"
              "Passed 2 tests out of 2\n\nPassed the following tests:\n  passing\n  finds_its_checks\n\n");

    // With the results taken as the expected copies the next run passes.
    QFile::copy(QString::fromStdString(file("test.str")), QString::fromStdString(file("gold.str")));
    QFile::copy(QString::fromStdString(file("test.fhn")), QString::fromStdString(file("gold.fhn")));
    WZSelftest again(m_dir, true);
    // Same functions, same names, same order: the files are compared as a whole, so any difference
    // in registration would show as a failure.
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
    // The flag skips only the comparison; a failed test still makes the run return 1.
    EXPECT_EQ(harness.run(true), 1);
    // Cuts off the test output and check lines that precede the listing in the same file.
    EXPECT_EQ(wztest::read_file(file("test.str")).substr(wztest::read_file(file("test.str")).find("Passed 1")),
              "Passed 1 tests out of 2\n\nPassed the following tests:\n  passing\n\n"
              "Failed the following tests:\n  failing\n\n");

    std::ostringstream os;
    // These flags leave only the list of failed tests, without the summary line. The result is
    // false because one test failed.
    EXPECT_FALSE(harness.display_results(os, false, true, false));
    EXPECT_EQ(os.str(), "Failed the following tests:\n  failing\n\n");
}

TEST_F(WZSelftestTest, AThrownErrorEndsTheRunWithItsValue)
{
    for (WZSelftest::TestFunction thrower : {throwing_test, throwing_unraised}) {
        WZSelftest harness(m_dir, true);
        harness.register_function("throws", thrower);
        harness.register_function("later", never_run);
        // The thrown error does not leave run: it comes back as a value that holds both code and
        // severity, and the functions registered after the thrower are skipped.
        const int value = harness.run(true);
        EXPECT_EQ(WZErrDetails::compute_code(value), WZErrC_InvalidState);
        EXPECT_EQ(WZErrDetails::compute_severity(value), 3);
        harness.closefiles();
        std::ostringstream os;
        // Only recorded results count, so the display reports success even though the run was cut
        // short. The return value of run is what tells of the error.
        EXPECT_TRUE(harness.display_results(os, true, true, true)); // "later" never ran
        EXPECT_EQ(os.str(), "Passed 0 tests out of 0\n\n");
        get_wzerror()->clear_all();
    }
}

TEST_F(WZSelftestTest, FilesThatCannotBeOpenedAreWarnings)
{
    // A folder in the place of the result stream: the check file opens, the
    // stream does not.
    const std::string blocked = wztest::temp_dir();
    // A folder cannot be opened as a file for writing, so this blocks just the one name.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(blocked + "/test.str")));
    const struct
    {
        std::string dir;
        std::string unopened;
        bool checkFileOpen;
    } cases[] = {
        {m_dir + "/missing", m_dir + "/missing/test.fhn", false},
        {blocked, blocked + "/test.str", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        WZSelftest harness(c.dir, true);
        harness.register_function("first", passing_test);
        const int value = harness.run(false);
        EXPECT_EQ(WZErrDetails::compute_code(value), WZErrC_FileCreate) << c.unopened;
        EXPECT_EQ(WZErrDetails::compute_severity(value), 2) << c.unopened;
        // In the missing folder neither file can be created, and the message names test.fhn, which
        // is therefore tried first.
        EXPECT_EQ(wzsysinfo_get(), "Could not open " + c.unopened + " for writing.");
        // After a failed open the check file may still be open, so closefiles has to cope with one
        // open file as well as with none.
        EXPECT_EQ(harness.get_fhandle() != nullptr, c.checkFileOpen) << c.unopened;
        harness.closefiles();
        EXPECT_EQ(harness.get_fhandle(), nullptr);
        EXPECT_EQ(harness.get_stream(), nullptr);
        get_wzerror()->clear_all();
    }

    // Asking for a check line needs the check file.
    WZSelftest harness(m_dir + "/missing", true);
    try {
        harness.check_function("section", "name");
        ADD_FAILURE() << "no error raised";
    } catch (WZErrDetails&) {
        EXPECT_EQ(WZErrDetails::compute_code(get_wzerror()->get_value()), WZErrC_FileOpen);
        EXPECT_EQ(wzsysinfo_get(), "Could not open " + m_dir + "/missing/test.fhn for reading.");
    }
}

TEST_F(WZSelftestTest, CompareReportsADifferenceUnlessSilent)
{
    wztest::write_file(file("a"), "one\ntwo\n");
    wztest::write_file(file("b"), "one\ntwo\n");
    wztest::write_file(file("c"), "one\n");
    // The silent flag mutes the message on the error stream but does not change the result.
    const struct
    {
        const char* name;
        bool silent;
        std::string expected;
        int result;
        std::string message;
    } cases[] = {
        {"equal files", false, file("b"), 0, ""},
        {"different files are reported", false, file("c"), WZErrC_FileInvalid,
         file("a") + " and " + file("c") + " differ.\n"},
        {"different files, silently", true, file("c"), WZErrC_FileInvalid, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZSelftest harness(m_dir, c.silent);
        testing::internal::CaptureStderr();
        EXPECT_EQ(harness.compare(file("a"), c.expected), c.result) << c.expected;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

TEST_F(WZSelftestTest, RunOffersEachDifferenceToTheDifferAndThenPasses)
{
    // The fixture's setting would keep the run from calling the differ at all.
    unsetenv("WZENV_SILENT_TEST");
    const std::string argsFile = m_dir + "/args.txt";
    setenv("DIFFER", write_differ(m_dir, argsFile, 0).c_str(), 1);
    wztest::write_file(file("gold.str"), "old listing\n");
    wztest::write_file(file("gold.fhn"), "old checks\n");

    WZSelftest harness(m_dir, true);
    harness.register_function("first", passing_test);
    // The expected copies are out of date at this point, so the 0 shows that nothing was compared.
    EXPECT_EQ(harness.run(true), 0); // the flag skips the differ
    EXPECT_EQ(wztest::read_file(argsFile), "");
    EXPECT_EQ(harness.run(false), 0); // the differ took both results
    // The listing pair is offered first, then the check lines, each as the result followed by its
    // expected copy.
    EXPECT_EQ(wztest::read_file(argsFile),
              file("test.str") + "|" + file("gold.str") + "\n" + file("test.fhn") + "|" + file("gold.fhn") + "\n");
    // The differ script never touches the gold files. The harness copies the results over them
    // because the script exits with 0.
    EXPECT_EQ(wztest::read_file(file("gold.fhn")), ">first::alpha\n>first::beta\n<first::alpha\n");
    EXPECT_EQ(wztest::read_file(file("gold.str")), wztest::read_file(file("test.str")));
}

TEST_F(WZSelftestTest, RunWithoutADifferSettingThrowsAfterClosingItsFiles)
{
    // DIFFER stays unset from SetUp, so the run reaches the step that needs it and throws there.
    unsetenv("WZENV_SILENT_TEST");
    WZSelftest harness(m_dir, true);
    harness.register_function("first", passing_test);
    try {
        harness.run(false);
        ADD_FAILURE() << "no error raised";
    } catch (WZErrDetails&) {
        EXPECT_EQ(WZErrDetails::compute_code(get_wzerror()->get_value()), WZErrC_StringNull);
        EXPECT_EQ(wzsysinfo_get(), "The DIFFER environment variable is not set.");
    }
    // The files are closed before the differ step, so the stream is gone and the whole listing is
    // on disk despite the throw.
    EXPECT_EQ(harness.get_stream(), nullptr);
    EXPECT_NE(wztest::read_file(file("test.str")).find("Passed 1 tests out of 1"), std::string::npos);
}

TEST_F(WZSelftestTest, AMissingExpectedFileIsCopiedOnlyWhenTheUserAgrees)
{
    // Needed before the first question box of this test, which would otherwise load the fonts
    // where the leak checker counts them.
    load_fonts();
    const std::string argsFile = m_dir + "/args.txt";
    setenv("DIFFER", write_differ(m_dir, argsFile, 0).c_str(), 1);
    wztest::write_file(file("test.str"), "result\n");
    wztest::write_file(file("test.fhn"), "new checks\n");

    // Refusing the copy ends diff with 0 before it gets to the check files, so the differ receives
    // nothing. Agreeing copies the listing without the differ and moves on to the check files,
    // which do differ.
    const struct
    {
        const char* label;
        bool copied;
        std::string differArgs; // the later pair reaches the differ only after a copy
    } cases[] = {
        {"No", false, ""},
        {"Yes", true, file("test.fhn") + "|" + file("gold.fhn") + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs the listing's expected copy missing, the check files different and no
        // arguments left from the case before.
        QFile::remove(QString::fromStdString(file("gold.str")));
        QFile::remove(QString::fromStdString(argsFile));
        wztest::write_file(file("gold.fhn"), "old checks\n");
        WZSelftest harness(m_dir, true);
        QuestionAnswerer answerer(c.label);
        EXPECT_EQ(harness.diff(), 0) << c.label;
        EXPECT_EQ(answerer.asked, 1) << c.label;
        EXPECT_EQ(answerer.title, "Missing File");
        EXPECT_EQ(answerer.text, file("gold.str") + " is missing.   Copy?");
        EXPECT_EQ(QFile::exists(QString::fromStdString(file("gold.str"))), c.copied) << c.label;
        EXPECT_EQ(wztest::read_file(argsFile), c.differArgs) << c.label;
    }
    // State left by the last case, "Yes": one file copied by consent, the other taken over after
    // the differ exited with 0.
    EXPECT_EQ(wztest::read_file(file("gold.str")), "result\n");
    EXPECT_EQ(wztest::read_file(file("gold.fhn")), "new checks\n");
}

TEST_F(WZSelftestTest, DifferRunsWithoutAShellAndTakesTheResult)
{
    // A folder name full of shell characters: the differ must receive the
    // paths exactly as they are.
    const std::string dir = m_dir + "/a dir; $(touch pwned) 'q'";
    // Spaces, a quote, a semicolon and a command substitution are all legal in a folder name, but
    // a shell would split or run them.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    const std::string argsFile = m_dir + "/args.txt";
    const std::string script = write_differ(m_dir, argsFile, 0);

    WZSelftest harness(dir, true);
    wztest::write_file(dir + "/test.str", "new result\n");
    wztest::write_file(dir + "/gold.str", "old result\n");
    wztest::write_file(dir + "/test.fhn", "same\n");
    wztest::write_file(dir + "/gold.fhn", "same\n");
    setenv("DIFFER", script.c_str(), 1);
    EXPECT_EQ(harness.diff(), 0);
    EXPECT_EQ(wztest::read_file(argsFile), dir + "/test.str|" + dir + "/gold.str\n"); // only the differing pair
    EXPECT_EQ(wztest::read_file(dir + "/gold.str"), "new result\n");
    // Had a shell run the substitution, touch would have left its file in the current folder of
    // that process, so both the test folder and the working folder are checked.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_dir + "/pwned")));
    EXPECT_FALSE(QFile::exists("pwned"));
}

TEST_F(WZSelftestTest, DifferFailuresAndAMissingDifferSetting)
{
    WZSelftest harness(m_dir, true);
    wztest::write_file(file("test.str"), "new\n");
    wztest::write_file(file("gold.str"), "old\n");
    // Two empty files are equal, so only the listing pair can lead to the differ.
    wztest::write_file(file("test.fhn"), "");
    wztest::write_file(file("gold.fhn"), "");

    // A missing setting is thrown as an error, while a differ that fails to start or exits
    // non-zero comes back below as a warning value.
    EXPECT_THROW(harness.diff(), WZErrDetails);
    EXPECT_EQ(wzsysinfo_get(), "The DIFFER environment variable is not set.");
    get_wzerror()->clear_all();

    const struct
    {
        const char* differ;
        const char* why;
    } failing[] = {
        {"/bin/false", "non-zero exit status"},
        {"/nonexistent/differ", "program that cannot start"},
    };
    for (const auto& f : failing) {
        SCOPED_TRACE(f.why);
        setenv("DIFFER", f.differ, 1);
        const int value = harness.diff();
        EXPECT_EQ(WZErrDetails::compute_code(value), WZErrC_EnvVar) << f.why;
        EXPECT_EQ(WZErrDetails::compute_severity(value), 2) << f.why;
        EXPECT_EQ(wzsysinfo_get(), "Could not run the differ") << f.why;
        // Without an exit status of 0 the expected copy must stay as it was.
        EXPECT_EQ(wztest::read_file(file("gold.str")), "old\n") << f.why;
        get_wzerror()->clear_all();
    }
}

TEST_F(WZSelftestTest, PathsAndFileNames)
{
    const struct
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {"a/b/c.cpp", "c.cpp"}, {"a\\b\\c.cpp", "c.cpp"}, {"name", "name"}, {"dir/", ""}, {"", ""},
    };
    // Both kinds of slash separate folders, and what follows the last one is the name. A path that
    // ends in a slash therefore has an empty name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(WZSelftest::strip_path(c.path), c.expected) << c.path;
    }

    WZSelftest root("", true);
    // The slash is added even after an empty folder, which makes the path start at the root.
    EXPECT_EQ(root.get_localfile("test.str"), "/test.str");

    WZSelftest harness(m_dir, true);
    harness.register_function("first", passing_test);
    WZSelftest copy(harness);
    EXPECT_TRUE(copy == harness);
    // The original was built silent and the copy is not, yet the two compare equal: the flag is
    // neither copied nor part of equality, whereas the list of files to compare is part of it.
    EXPECT_FALSE(copy.is_silent());
    copy.add_compare_file("x", "y");
    EXPECT_FALSE(copy == harness);
}
