// The program's console start-up, run as a real process.
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Starts the built program as a child process and judges it by its exit code, its output and what
// it leaves on disk. The environment is copied from the test's own and then pointed at folders
// under a temporary home, so the program works on those and not on the user's. The first test
// names a cache folder it does not make and looks for it after the run. The printing test goes
// through run_program, which hands back exit code and standard output for a table of options.
TEST(ProgramStart, MakesTheCacheFolderForTheErrorLogOnAFirstRun)
{
    const std::string home = wztest::temp_dir();
    const QString cache = QString::fromStdString(home + "/fresh-cache");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing here may create this folder: the check at the end shows something only if the
    // program made it.
    env.insert("XDG_CACHE_HOME", cache);
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/fresh-config"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(WZTEST_PROGRAM), {"--version"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QDir(cache).exists()) << "the error log would have no folder to go to";
}

} // namespace

namespace {

struct ProgramRun
{
    int exitCode;
    std::string out;
};

ProgramRun run_program(const QStringList& args)
{
    const std::string home = wztest::temp_dir();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", QString::fromStdString(home + "/cache"));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/config"));
    env.insert("XDG_DATA_HOME", QString::fromStdString(home + "/data"));
    // Qt's offscreen platform lets the program start on a machine with no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(WZTEST_PROGRAM), args);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString()};
}

} // namespace

TEST(ProgramStart, PrintingOptionsPrintAndEndWithoutAWindow)
{
    const struct
    {
        const char* name;
        QStringList args;
        std::vector<std::string> holds;
        // When true, the whole output must equal the first text in holds; otherwise each text need
        // only occur somewhere.
        bool exact;
        bool startsWithFirst = false;
    } cases[] = {
        {"tag", {"--tag"}, {"WazeloMaths-2-0-0-8\n"}, true},
        {"release", {"--release"}, {"WazeloMaths-2.0.0\n"}, true},
        {"version",
         {"--version"},
         {"WazeloMaths 2.0.0", "  Build Tag:  WazeloMaths-2-0-0-8", "  Build Date: "},
         false,
         true},
        {"help",
         {"--help"},
         {"Specify the maths DB to load", "Name of the maths DB file.", "WazeloMaths (DB options) [maths] "},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = run_program(c.args);
        EXPECT_EQ(run.exitCode, 0);
        if (c.exact) {
            EXPECT_EQ(run.out, c.holds.front());
        } else {
            if (c.startsWithFirst) {
                // Searching backwards from position 0 can match only at the very start, so the
                // result is 0 for a prefix and npos for anything else.
                EXPECT_EQ(run.out.rfind(c.holds.front(), 0), 0u) << run.out;
            }
            for (const std::string& text : c.holds)
                EXPECT_NE(run.out.find(text), std::string::npos) << text << " in " << run.out;
        }
    }
}
