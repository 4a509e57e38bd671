// Running programs.
//   Commands:  command lines and terminal templates become a program and
//              its arguments; nothing outside a template's words is
//              substituted.
//   Ends:      success, failure, a crash, a program that cannot start, each
//              with its status, code, error text and signals.
//   Waiting:   a blocking run waits in the event loop, not on a busy core.
//   Ending:    cancel and the runner's end leave no child, grandchild or
//              zombie; a wait cut short by the program's end kills the child.
#include "LibObject/object/wzobject.h"
#include "LibProcess/process/wzprocess.h"
#include "tests/LibProcess/processfixture.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records the runner's object signals in order.
class SignalLog : public WZObject
{
public:
    // Only signals raised after construction are recorded, so a test that wants a whole run
    // creates the log before calling run. The tests declare it after the process, so it is
    // destroyed first.
    explicit SignalLog(WZProcess& process)
    {
        connect_signal(&process, WZProcess::C_ProcessStatus, &SignalLog::on_status);
        connect_signal(&process, WZProcess::C_ProcessFinished, &SignalLog::on_finished);
    }
    int on_status(WZObject*)
    {
        seen.push_back("status");
        return WZErrC_ok;
    }
    int on_finished(WZObject*)
    {
        seen.push_back("finished");
        return WZErrC_ok;
    }
    std::vector<std::string> seen;
};

// The system value "Terminal" for the life of the guard.
class TerminalTemplate
{
public:
    // The old value is read in the initialiser list, before the body overwrites it; the other way
    // round the destructor would restore the test's own value.
    explicit TerminalTemplate(const std::string& value)
        : m_saved(proctest::param()->get_system_value(WZProcess::C_TerminalParameter))
    {
        // A fatal ASSERT cannot be used in a constructor, as it returns from the function, so a
        // failure is recorded and the test goes on.
        EXPECT_EQ(WZErrC_ok, proctest::param()->set_system_value(WZProcess::C_TerminalParameter, value));
    }
    // Restoring here also covers a test that leaves early through a failed ASSERT.
    ~TerminalTemplate() { proctest::param()->set_system_value(WZProcess::C_TerminalParameter, m_saved); }
    // A copy would restore the saved value a second time, possibly in the middle of another
    // guard's life.
    TerminalTemplate(const TerminalTemplate&) = delete;
    TerminalTemplate& operator=(const TerminalTemplate&) = delete;

private:
    std::string m_saved;
};

std::string app_dir()
{
    return QCoreApplication::applicationDirPath().toStdString();
}

using Words = std::vector<std::string>;

} // namespace

TEST(WZProcessCommand, CommandLinesSplitAtBlanksWithQuotesGroupingWords)
{
    const struct
    {
        const char* name;
        std::string line;
        std::string program;
        Words arguments;
    } cases[] = {
        {"an editor with its option", "ed -s", "ed", {"-s"}},
        {"a single-quoted text keeps its blank", "prog -t 'two words'", "prog", {"-t", "two words"}},
        {"a quoted part joins the text around it", "prog a\"b c\"d", "prog", {"ab cd"}},
        {"tabs separate and runs of blanks give no empty word", "prog\t a   b", "prog", {"a", "b"}},
        {"the other quote is text inside quotes", "prog \"it's\"", "prog", {"it's"}},
        {"an empty line changes nothing", "", "kept", {"old"}},
        {"a blank line changes nothing", "  \t ", "kept", {"old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start with content, so the empty and blank lines can show that nothing is
        // touched, while the other rows show that the old argument is replaced and not appended
        // to.
        std::string program = "kept";
        Words arguments = {"old"};
        WZProcess::split_commandline(c.line, program, arguments);
        EXPECT_EQ(c.program, program);
        EXPECT_EQ(c.arguments, arguments);
    }
}

TEST(WZProcessCommand, TemplatesSubstituteOnlyInTheirOwnWords)
{
    // The default terminal script is expected in the folder of the running application, here that
    // of the test program.
    const std::string wzterm = app_dir() + "/wzterm.sh";
    EXPECT_EQ(wzterm, WZProcess::get_wzterm());
    // The command and its arguments are appended after the template's words, and $cmd is filled in
    // besides. With "xterm -T $cmd -e", command ed and argument f, the title becomes ed and the
    // rest follows: -T ed -e ed f. Inserted text is not scanned again, so a command named
    // x$dir.zavozar keeps its $dir.
    const struct
    {
        const char* name;
        std::string terminal;
        std::string command;
        Words arguments;
        bool inTerminal;
        std::string program;
        Words expected;
    } cases[] = {
        {"without the terminal nothing is substituted",
         "",
         "/opt/a$dir/ed",
         {"x$cmd"},
         false,
         "/opt/a$dir/ed",
         {"x$cmd"}},
        {"an empty template runs wzterm.sh with command and arguments",
         "",
         "ed",
         {"-s", "f"},
         true,
         wzterm,
         {"ed", "-s", "f"}},
        {"a terminal with title, command and execute option",
         "xterm -T $cmd -e",
         "ed",
         {"f"},
         true,
         "xterm",
         {"-T", "ed", "-e", "ed", "f"}},
        {"a quoted program path keeps its blank",
         "\"/opt/my term/run\" -e",
         "ed",
         {},
         true,
         "/opt/my term/run",
         {"-e", "ed"}},
        {"the folder and the script inside a word", "$wzterm --dir=$dir", "ed", {}, true, wzterm, {"--dir=/w", "ed"}},
        {"a command holding a placeholder stays as it is",
         "term -t $cmd",
         "x$dir.zavozar",
         {"$cmd"},
         true,
         "term",
         {"-t", "x$dir.zavozar", "x$dir.zavozar", "$cmd"}},
        {"a template of quotes and blanks gives no program", "\" \"  \"\"", "ed", {}, true, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard lives for one pass of the loop, so each row starts from the value that was set
        // before the test.
        TerminalTemplate terminal(c.terminal);
        // Unlike split_commandline with an empty line, a template without any word must clear both
        // outputs; the filler makes a leftover visible.
        std::string program = "before";
        Words arguments = {"before"};
        // The third argument is what $dir stands for, so --dir=$dir turns into --dir=/w.
        WZProcess::split_command(c.command, c.arguments, "/w", c.inTerminal, program, arguments);
        EXPECT_EQ(c.program, program);
        EXPECT_EQ(c.expected, arguments);
    }
}

TEST(WZProcessCommand, BlockingTypesReadTheirTagsInAnyCase)
{
    EXPECT_EQ(WZProcess::NON_BLOCKING, WZProcess::get_blocking_type("non-blocking"));
    EXPECT_EQ(WZProcess::DETACHED, WZProcess::get_blocking_type("Detached"));
    // Text that gives neither of the other two types reads as BLOCKING, the empty text included.
    EXPECT_EQ(WZProcess::BLOCKING, WZProcess::get_blocking_type("USER-BLOCKING"));
    EXPECT_EQ(WZProcess::BLOCKING, WZProcess::get_blocking_type(""));
    EXPECT_EQ("NON-BLOCKING", WZProcess::get_blocking_string(WZProcess::NON_BLOCKING));
    // A number forced into the type falls back to the BLOCKING text, in line with how the empty
    // text is read.
    EXPECT_EQ("BLOCKING", WZProcess::get_blocking_string(static_cast<WZProcess::E_BlockingType>(7)));
}

TEST(WZProcessRun, EachWayARunEndsGivesItsStatusCodeAndText)
{
    // The two crash rows let the shell send itself a signal. Such an end has no exit code, so -1
    // is reported. Error lines alone do not make a run fail: the second row prints two and still
    // finishes with code 0.
    const struct
    {
        const char* name;
        std::string body;
        WZProcess::E_ProcessStatus status;
        int code;
        std::string error;
    } cases[] = {
        {"silent success", "exit 0\n", WZProcess::FINISHED, 0, ""},
        {"errors with exit code 0 still finish", "echo 'Error: a'\necho 'Error: b'\n", WZProcess::FINISHED, 0, "a\nb"},
        {"an exit code fails with the error line", "echo 'Error: boom'\nexit 1\n", WZProcess::FAILED, 1, "boom"},
        {"a crash fails with -1 and the error line", "echo 'Error: boom'\nkill -SEGV $$\n", WZProcess::FAILED, -1,
         "boom"},
        {"a crash without error lines names the program", "kill -SEGV $$\n", WZProcess::FAILED, -1,
         "An error occurred in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string child = proctest::write_script("child.sh", c.body);
        WZProcess process(nullptr);
        SignalLog record(process);
        // The return value only says that the call itself went through. How the child ended is
        // read from the status, so the failing rows expect WZErrC_ok here too.
        ASSERT_EQ(WZErrC_ok, process.run(child, {}, WZProcess::BLOCKING, false));
        EXPECT_EQ(c.status, process.get_status());
        EXPECT_EQ(c.code, process.get_return_code());
        // The script's path is known only after it is written, so the table holds just the start
        // of this message and the path is added here.
        const std::string error = c.error == "An error occurred in " ? c.error + child : c.error;
        EXPECT_EQ(error, process.get_error_text());
        // The exact comparison also fails on a repeated signal: each run gives one status and one
        // finished, in that order, whether it succeeds or not.
        EXPECT_EQ((Words{"status", "finished"}), record.seen);
        EXPECT_EQ(child, process.get_command());
    }
}

TEST(WZProcessRun, AProgramThatCannotStartFailsAtOnce)
{
    const std::string missing = wztest::temp_dir() + "/no-such-program";
    // No event loop runs between the call and the checks, so even the non-blocking run must know
    // its failure by the time it returns.
    for (const WZProcess::E_BlockingType blocking : {WZProcess::BLOCKING, WZProcess::NON_BLOCKING}) {
        SCOPED_TRACE(WZProcess::get_blocking_string(blocking));
        WZProcess process(nullptr);
        SignalLog record(process);
        ASSERT_EQ(WZErrC_ok, process.run(missing, {"a"}, blocking, false));
        EXPECT_EQ(WZProcess::FAILED, process.get_status());
        EXPECT_EQ("Could not execute " + missing, process.get_error_text());
        EXPECT_EQ(-1, process.get_return_code());
        EXPECT_EQ((Words{"status", "finished"}), record.seen);
    }

    // Detached: the same text, no status signal.
    WZProcess detached(nullptr);
    SignalLog record(detached);
    ASSERT_EQ(WZErrC_ok, detached.run(missing, {}, WZProcess::DETACHED, false));
    EXPECT_EQ(WZProcess::FAILED, detached.get_status());
    EXPECT_EQ("Could not execute " + missing, detached.get_error_text());
    EXPECT_EQ((Words{"finished"}), record.seen);

    // A template without a word leaves nothing to start.
    TerminalTemplate terminal("\"\"");
    WZProcess inTerminal(nullptr);
    // The template holds only an empty pair of quotes, so the split gives an empty program. The
    // message therefore names the command that was asked for.
    ASSERT_EQ(WZErrC_ok, inTerminal.run("ed", {}, WZProcess::BLOCKING, true));
    EXPECT_EQ(WZProcess::FAILED, inTerminal.get_status());
    EXPECT_EQ("Could not execute ed", inTerminal.get_error_text());

    // Cancelling a failed run keeps the failure.
    ASSERT_EQ(WZErrC_ok, inTerminal.cancel());
    EXPECT_EQ(WZProcess::FAILED, inTerminal.get_status());
}

TEST(WZProcessRun, TheChildFindsProgramsBesideTheApplication)
{
    const std::string child = proctest::write_script("path.sh", "echo \"$PATH\"\n");
    WZProcess process(nullptr);
    ASSERT_EQ(WZErrC_ok, process.run(child, {}, WZProcess::BLOCKING, false));
    // The application's folder goes at the end of the search path, so a program of the same name
    // found earlier in PATH wins.
    const std::string expected = std::string(::getenv("PATH")) + ":" + app_dir() + "\n";
    EXPECT_EQ(expected, process.get_log());
}

TEST(WZProcessRun, ABlockingRunWaitsWithoutKeepingACoreBusy)
{
    QTimer ticking;
    int ticks = 0;
    QObject::connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
    ticking.start(100);

    // How often the event loop woke during the wait: a wait that sleeps
    // wakes for its timers (the run's poll and the tick above, both 100 ms)
    // and the child's output, a few dozen times in a second; one that spins
    // wakes thousands of times. A count, so the machine's load does not
    // change the verdict.
    int wakeUps = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    // The lambda refers to a local counter while the dispatcher outlives this test, so the
    // connection has to be cut after the run.
    const QMetaObject::Connection counting = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake,
                                                              [&wakeUps] { ++wakeUps; });

    WZProcess process(nullptr);
    ASSERT_EQ(WZErrC_ok, process.run("sleep", {"1"}, WZProcess::BLOCKING, false));
    QObject::disconnect(counting);

    EXPECT_EQ(WZProcess::FINISHED, process.get_status());
    // Two 100 ms timers give about 20 wake-ups in a second; 200 leaves ample room for output and
    // the child's end, yet is far below what a spinning loop reaches.
    EXPECT_LT(wakeUps, 200) << "wake-ups of the event loop in a 1 s wait";
    // About 10 ticks fit into the second, so 5 leaves slack for a loaded machine.
    EXPECT_GE(ticks, 5) << "the event loop ran during the wait";
}

TEST(WZProcessRun, CancelLeavesNoChildGrandchildOrZombie)
{
    // The shell prints its own id from $$, then that of the background sleep from $!, and stays
    // alive in wait so that there is a tree of two processes to end.
    const std::string child = proctest::write_script("tree.sh", "sleep 60 &\n"
                                                                "echo \"Pid: $$\"\n"
                                                                "echo \"Pid: $!\"\n"
                                                                "wait\n");
    WZProcess process(nullptr);
    process.add_keyword("Pid");
    ASSERT_EQ(WZErrC_ok, process.run(child, {}, WZProcess::NON_BLOCKING, false));
    // The child's output arrives as events, so the loop must run until both lines are parsed; the
    // results then stand in the order they were printed.
    ASSERT_TRUE(proctest::wait_until([&] { return process.get_nkeyword("Pid") == 2; }));
    const long childPid = std::stol(process.get_keyword_result("Pid", 0));
    const long grandchildPid = std::stol(process.get_keyword_result("Pid", 1));
    // Both must be alive at this point, or the checks after the cancel would pass without proving
    // anything.
    ASSERT_TRUE(proctest::left_behind(childPid));
    ASSERT_TRUE(proctest::left_behind(grandchildPid));

    // Connected only now, the log holds the signals of the cancel and nothing from the start of
    // the run.
    SignalLog record(process);
    ASSERT_EQ(WZErrC_ok, process.cancel());
    EXPECT_EQ(WZProcess::CANCELLED, process.get_status());
    EXPECT_EQ((Words{"status", "finished"}), record.seen);
    // Checked at once, without a wait: cancel has to reap its direct child before it returns, as a
    // zombie of this process counts as left behind.
    EXPECT_FALSE(proctest::left_behind(childPid));
    // The grandchild is not this process's own child, so it cannot be reaped here and may vanish a
    // moment later. It gets up to 2 seconds.
    EXPECT_TRUE(proctest::wait_until([&] { return !proctest::left_behind(grandchildPid); }, 2000));
}

TEST(WZProcessRun, TheRunnersEndTakesItsRunningChildrenWithIt)
{
    const std::string child = proctest::write_script("tree.sh", "sleep 60 &\n"
                                                                "echo \"Pid: $!\"\n"
                                                                "wait\n");
    // Kept outside the block because the id is still needed after the runner is destroyed.
    long grandchildPid = 0;
    {
        WZProcess process(nullptr);
        process.add_keyword("Pid");
        ASSERT_EQ(WZErrC_ok, process.run(child, {}, WZProcess::NON_BLOCKING, false));
        ASSERT_TRUE(proctest::wait_until([&] { return process.get_nkeyword("Pid") == 1; }));
        // The block ends right after this without a cancel, so the destructor alone has to end the
        // shell and its sleep.
        grandchildPid = std::stol(process.get_keyword_result("Pid", 0));
    }
    EXPECT_TRUE(proctest::wait_until([&] { return !proctest::left_behind(grandchildPid); }, 2000));
}

TEST(WZProcessRun, AWaitCutShortByTheProgramsEndKillsTheChild)
{
    // With exec the sleep replaces the shell and keeps its process id, so the printed id is that
    // of the process that has to be killed.
    const std::string child = proctest::write_script("long.sh", "echo \"Pid: $$\"\nexec sleep 60\n");
    WZProcess process(nullptr);
    process.add_keyword("Pid");
    // This must be armed before run, which does not return while the child lives. It fires inside
    // the run's own event loop, and the 300 ms give the child time to print its id.
    QTimer::singleShot(300, [] { QCoreApplication::exit(0); });
    ASSERT_EQ(WZErrC_ok, process.run(child, {}, WZProcess::BLOCKING, false));
    EXPECT_EQ(WZProcess::CANCELLED, process.get_status());
    // Fatal on purpose: without a result the text would be empty and std::stol would throw.
    ASSERT_EQ(1, process.get_nkeyword("Pid"));
    EXPECT_FALSE(proctest::left_behind(std::stol(process.get_keyword_result("Pid", 0))));

    // The application's quit stays set until its loop has run once: let it
    // run and end, so later tests' event loops work.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    // The loop returns only because the zero timer queued above ends it.
    QCoreApplication::exec();
}
