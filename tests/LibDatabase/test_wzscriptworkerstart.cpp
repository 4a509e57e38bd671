// The worker's start and its endings, as the program reports them.
//   WZScriptWorkerStart  - a start held as long as a slow machine holds it
//                          costs no value of an opening; the program's file
//                          deleted under it; a start that fails blames no
//                          code and is told at the end of an opening; one
//                          that hangs is not waited for again before its
//                          back-off is over
//   WZScriptWorkerStall  - a worker the machine keeps from running 3 s
//                          (stopped before or in the middle of an
//                          evaluation, or of an opening), or the program
//                          held 6 s while it answers a call or 3 s as it
//                          takes a value of an opening, is not taken for
//                          the code's time: nothing remembered or told so;
//                          nor the program held 10 s at any step of a
//                          script's run or of an opening's values
//   WZScriptWorkerEnding - each way an evaluation ends (its time, its
//                          memory, the user, a kill from outside, the
//                          system's out-of-memory killer, too long to hand
//                          over) is told as what happened, and only the
//                          code's own doing is remembered against it (a
//                          kill from outside by what the code grew); a
//                          worker given a quarter of a processor runs to
//                          its own limit, and is remembered; a loop of host
//                          calls is stopped by its limit as one of
//                          arithmetic is
#include "LibCore/action/wzactionmgr.h"
#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptwire.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibObject/object/wzid.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/logtaker.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

using dbtest::LogTaker;
using dbtest::ShortLimits;

namespace {

// The derived values of the document that are worked out: d = 2 n + 1.
int worked_out(const WZDatabase& db)
{
    int worked = 0;
    for (int i = 0; i < db.get_nobjects(); ++i) {
        const WZDBObject* object = db.get_object_by_index(i);
        const WZVariable* n = object ? object->get_var_by_tag("n", false) : nullptr;
        const WZVariable* d = object ? object->get_var_by_tag("d", false) : nullptr;
        if (n != nullptr && d != nullptr && d->get_value() == std::to_string(2 * std::stoi(n->get_value()) + 1))
            ++worked;
    }
    return worked;
}

// The derived values of the document left as written for a reason that is
// not their own result (WZDBScriptCache::not_worked_out), each with its
// object's index.
std::vector<std::string> not_worked_out(WZDatabase& db)
{
    std::vector<std::string> left;
    for (int i = 0; i < db.get_nobjects(); ++i) {
        WZVariable* d = db.get_object_by_index(i)->get_var_by_tag("d", false);
        if (d != nullptr && !d->get_script_cache().not_worked_out().empty())
            left.push_back(std::to_string(i) + ": " + d->get_script_cache().not_worked_out());
    }
    return left;
}

} // namespace

// With the worker held 0.6 s at its start, 1 of 1 000 values was worked
// out; held 0.9 s or 2.5 s, none, and the load said nothing: the start was
// counted in the first value's time, and that one slow value stopped the
// form of all the others for the opening.
TEST(WZScriptWorkerStart, AnOpeningWorksOutEveryValueHoweverLongTheStartIsHeld)
{
    // Fewer than 1 000, which under the sanitizers on a loaded machine take
    // the opening's whole time limit by their own work.
    const int count = 100;
    const std::string path = wztest::temp_dir() + "/derived.zavozar";
    dbtest::write_derived_document(path, "Derived", "$<n> * 2 + 1", count);
    for (const int heldMs : {600, 900, 2500}) {
        SCOPED_TRACE(std::to_string(heldMs) + " ms");
        WZScriptWorker::shut_down();
        WZScriptWatch::forget_stopped();
        wztest::WorkerStartGate gate;
        // The gate opens at the earliest that long after the load begins;
        // nothing here depends on how much later.
        std::thread opener([&gate, heldMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
            gate.open();
        });
        WZDatabase db("T");
        const int loaded = db.load(path, false, "", false, false, false);
        opener.join();
        ASSERT_EQ(loaded, WZErrC_ok);
        EXPECT_EQ(worked_out(db), count);
    }
}

// A start that failed fails the other values of its sweep at once: each
// start costs up to the bound of a start (30 s), and a start tried again
// for each value would hold an opening for that long once a value. A pass
// before the start's back-off is over tries none; one after it, or the
// next opening, tries one start again.
TEST(WZScriptWorkerStart, AStartThatFailedIsTriedOnceASweep)
{
    const int count = 20;
    const std::string path = wztest::temp_dir() + "/derived.zavozar";
    dbtest::write_derived_document(path, "Derived", "$<n> * 2 + 1", count);
    WZScriptWorker::shut_down();
    WZScriptWatch::forget_stopped();
    const dbtest::WorkerClock clock;
    wztest::WorkerStartGate gate;
    gate.refuse();
    WZDatabase db("T");
    (void)db.load(path, false, "", false, false, false); // the values not worked out are told by the window
    get_wzerror()->clear_all();
    EXPECT_EQ(worked_out(db), 0);
    EXPECT_EQ(gate.reached(), 1) << "one start for the opening";
    (void)db.update_vars(-1, false);
    get_wzerror()->clear_all();
    EXPECT_EQ(gate.reached(), 1) << "none for a pass within the back-off";
    dbtest::WorkerClock::pass(WZScriptWorker::C_RetryMs);
    (void)db.update_vars(-1, false);
    get_wzerror()->clear_all();
    EXPECT_EQ(worked_out(db), 0);
    EXPECT_EQ(gate.reached(), 2) << "one more for the next pass after it";
    WZDatabase again("T");
    (void)again.load(path, false, "", false, false, false);
    get_wzerror()->clear_all();
    EXPECT_EQ(gate.reached(), 3) << "one more for the next opening";
}

namespace {
// Holds every worker's start past its bound: as soon as one has come to
// the gate, the worker's clock is moved on past C_StartMs.
class StartHolder
{
public:
    explicit StartHolder(const wztest::WorkerStartGate& gate)
        : m_thread([this, &gate] {
            int held = 0;
            while (!m_done) {
                if (gate.reached() > held) {
                    ++held;
                    dbtest::WorkerClock::pass(WZScriptWorker::C_StartMs + 1);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        })
    {
    }
    ~StartHolder() { end(); }
    StartHolder(const StartHolder&) = delete;
    StartHolder& operator=(const StartHolder&) = delete;
    void end()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};
} // namespace

// With every start held past its bound (30 s), making 3 objects with a
// calculated value took 90 s, and 1 000 did not end in 300 s: outside a
// sweep every evaluation tried a start of its own. After a start that
// failed, evaluations are refused at once, told once, until the start's
// back-off is over.
TEST(WZScriptWorkerStart, AStartThatHangsIsNotWaitedForByEveryEvaluation)
{
    const int count = 1000;
    WZScriptWorker::shut_down();
    WZScriptWatch::forget_stopped();
    const dbtest::WorkerClock clock;
    wztest::WorkerStartGate gate;
    const LogTaker log;
    StartHolder holder(gate);
    std::vector<WZDBScriptCache> values(count);
    for (int i = 0; i < count; ++i) {
        bool failed = false;
        const std::string expression = "$=(" + std::to_string(i) + " * 2 + 1)";
        EXPECT_EQ(values[i].evaluate(expression, 0, failed), expression);
        EXPECT_TRUE(failed);
        EXPECT_EQ(values[i].not_worked_out(), WZScriptWorker::C_NotStartedMessage);
        if (gate.reached() > 1)
            break; // one start for each: the rest would take as long
    }
    WZDBObject object;
    WZDBScript script("made", "throw String(6 * 7)");
    EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
    EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWorker::C_NotStartedMessage);
    EXPECT_EQ(gate.reached(), 1) << "one start held, not one for each evaluation";
    EXPECT_EQ(log.count(WZScriptWorker::C_NotStartedMessage), 1) << "told once";
    EXPECT_FALSE(WZScriptWatch::is_stopped("$=(1 * 2 + 1)", false)) << "no doing of the code";
    // The back-off over, a start is tried again, and this one is ready.
    holder.end();
    gate.open();
    dbtest::WorkerClock::pass(WZScriptWorker::C_RetryMs);
    bool failed = true;
    EXPECT_EQ(values[1].evaluate("$=(1 * 2 + 1)", 0, failed), "3");
    EXPECT_FALSE(failed);
    EXPECT_EQ(gate.reached(), 2);
}

// A child of this test program, started from a copy of its file: it runs a
// script, deletes the file it runs from (an upgrade or an uninstall while
// the program runs), ends its worker, and runs a script and a value again.
TEST(WZScriptWorkerStart, DISABLED_FromADeletedFile)
{
    WZDBObject object;
    object.add_var(new WZVariable("v", "old", true));
    WZDBScript script("s", "throw String(6 * 7)");
    ASSERT_EQ(script.run(object, false), WZErrC_okCancel);
    ASSERT_EQ(script.get_error_text(), "42");
    const QString self = QFile::symLinkTarget("/proc/self/exe");
    ASSERT_TRUE(QFile::remove(self));
    ASSERT_FALSE(QFile::exists(self));
    WZScriptWorker::shut_down();
    EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
    EXPECT_EQ(script.get_error_text(), "42");
    WZDBScriptCache cache;
    bool failed = true;
    EXPECT_EQ(cache.evaluate("$=(6 * 7)", 0, failed), "42");
    EXPECT_FALSE(failed);
}

// Every later script said "the script engine could not be started" and
// every derived value stayed written text, marked failing for the session:
// the worker was started from the text the link /proc/self/exe reads,
// which ends in " (deleted)" once the file is gone.
TEST(WZScriptWorkerStart, AWorkerStartsAfterTheProgramsFileIsDeleted)
{
    const QString copy = QString::fromStdString(wztest::temp_dir() + "/copy-of-tests");
    ASSERT_TRUE(QFile::copy(QFile::symLinkTarget("/proc/self/exe"), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy,
                {"--gtest_also_run_disabled_tests", "--gtest_filter=WZScriptWorkerStart.DISABLED_FromADeletedFile"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_FALSE(QFile::exists(copy)) << "the child deleted its file";
}

namespace {

// A door code comes in by.
struct Door
{
    const char* name;
    // Runs the code: what the user is told of its end ("" when it ended by
    // itself), and whether it is remembered as failing.
    std::function<std::string(WZDBObject&, const std::string& code)> run;
    std::function<bool(const std::string& code)> remembered;
};

std::vector<Door> doors()
{
    return {
        {"a script",
         [](WZDBObject& object, const std::string& code) {
             WZDBScript script("ending", code);
             (void)script.run(object, false);
             const std::string error = script.get_error_text();
             return error.rfind("Error: ", 0) == 0 ? error.substr(7) : error;
         },
         [](const std::string& code) { return WZScriptWatch::is_stopped(code, true); }},
        {"a value",
         [](WZDBObject&, const std::string& code) {
             WZDBScriptCache cache;
             bool failed = false;
             const std::string expression = "$=((function(){ " + code + "; return 1; })())";
             const std::string value = cache.evaluate(expression, 0, failed);
             if (!failed)
                 return std::string();
             EXPECT_EQ(value, expression) << "a value not worked out shows its written text";
             return cache.not_worked_out();
         },
         [](const std::string& code) {
             return WZScriptWatch::is_stopped("$=((function(){ " + code + "; return 1; })())", false);
         }},
    };
}

// Does `act` once the program waits for the evaluation under way.
void soon(const std::function<void()>& act)
{
    QTimer::singleShot(300, act);
}

} // namespace

// A worker killed from outside (the out-of-memory killer) was reported as
// a crash of the engine on the code, and the code was not run again: at
// later runs "time limit reached". A script over the 64 MB a message may
// hold was reported as a crash and remembered. Each ending is now told as
// what happened; only what the code did itself is remembered.
TEST(WZScriptWorkerEnding, EachEndingIsToldAsWhatHappened)
{
    const std::string loop = "while (true) {}";
    // Texts of 16 MB, flattened, kept until the worker holds over 1 GB.
    const std::string grow = "var s = 'ab'; for (var i = 0; i < 22; i++) s += s; var kept = [];"
                             " for (var j = 0; ; j++) { var t = s + j; t.charCodeAt(1); kept.push(t); }";
    const std::string tooLong = "/*" + std::string(WZScriptWire::C_MaxMessageBytes, ' ') + "*/";
    struct Row
    {
        const char* name;
        std::string code;
        int limitMs;
        std::function<void()> act;
        std::string told;
        bool remembered;
    };
    const Row rows[] = {
        {"its time", loop, 300, nullptr, WZScriptWatch::C_StoppedMessage, true},
        {"its memory", grow, 60000, nullptr, WZScriptWorker::C_MemoryMessage, true},
        {"the user's Stop", loop, 60000, [] { WZScriptWorker::stop(); }, WZScriptWorker::C_UserStopMessage, false},
        {"a kill from outside", loop, 60000, [] { ::kill(static_cast<pid_t>(WZScriptWorker::worker_pid()), SIGKILL); },
         WZScriptWorker::C_KilledMessage, false},
        {"too long to hand over", tooLong, 60000, nullptr, WZScriptWorker::C_TooLongMessage, false},
    };
    // With a wait hook the program lets every event through while it waits.
    const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook([](bool) {});
    WZDBObject object;
    const std::vector<Door> all = doors();
    for (const Door& door : all) {
        for (const Row& row : rows) {
            // The program watches the memory of every evaluation and
            // refuses every text too long alike; a gigabyte, or 64 MB
            // copied from door to door, is made once (seconds under the
            // sanitizers).
            if ((row.code == grow || row.code == tooLong) && &door != &all.front())
                continue;
            SCOPED_TRACE(std::string(door.name) + ", " + row.name);
            const ShortLimits limits(row.limitMs, row.limitMs);
            // Twice: what is not remembered runs again, and ends as before.
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                if (row.act)
                    soon(row.act);
                EXPECT_EQ(door.run(object, row.code), row.told);
                EXPECT_EQ(door.remembered(row.code), row.remembered);
                ASSERT_TRUE(WZScriptWorker::start());
            }
        }
    }
    WZScriptWorker::set_wait_hook(previous);
}

// The worker kept the system's default out-of-memory score, so the system
// short of memory could end another program (or this one) first; ended
// itself by the system's out-of-memory killer, it was told as "ended from
// outside ... runs again next time" and its code never remembered. It now
// asks to be the first to go, and a kill once its code grew it by most of
// its memory limit is told as the code's memory.
TEST(WZScriptWorkerEnding, TheWorkerGoesFirstWhenMemoryRunsShort)
{
    // A worker of its own, which no earlier evaluation left grown.
    WZScriptWorker::shut_down();
    ASSERT_TRUE(WZScriptWorker::start());
    EXPECT_GT(WZProcessInfo::oom_score_adj(WZScriptWorker::worker_pid()),
              WZProcessInfo::oom_score_adj(WZProcessInfo::C_Self));
    // 40 texts of 16 MB, flattened and kept: well past half the limit,
    // and under it.
    const std::string grow = "var s = 'ab'; for (var i = 0; i < 22; i++) s += s; var kept = [];"
                             " for (var j = 0; j < 40; j++) { var t = s + j; t.charCodeAt(1); kept.push(t); }"
                             " while (true) {}";
    const long long large = 600LL << 20;
    static_assert((600LL << 20) * 2 > WZScriptWorker::C_MemoryLimitBytes, "near the limit");
    const ShortLimits limits(60000, 60000);
    const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook([](bool) {});
    // Ends the worker as the killer does (SIGKILL) once it grew by that
    // much.
    const long long before = WZProcessInfo::resident_bytes(WZScriptWorker::worker_pid());
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [before] {
        const long long pid = WZScriptWorker::worker_pid();
        if (WZScriptWorker::busy() && pid > 0 && WZProcessInfo::resident_bytes(pid) - before >= large)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    });
    killer.start(20);
    WZDBObject object;
    WZDBScript script("grows", grow);
    const long started = WZScriptWorker::starts();
    (void)script.run(object, false);
    killer.stop();
    EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWorker::C_OutOfMemoryMessage);
    EXPECT_TRUE(WZScriptWatch::is_stopped(grow, true));
    // Remembered: not run again (no worker is ended for it again).
    (void)script.run(object, false);
    EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWorker::C_OutOfMemoryMessage);
    EXPECT_EQ(WZScriptWorker::starts(), started + 1) << "only the ended one replaced";
    WZScriptWorker::set_wait_hook(previous);
}

// Document A's trigger left the worker holding 785 MB; document B's ordinary
// trigger, ended from outside at 273 MB (as the system's out-of-memory
// killer ends the worker first, whoever used the memory up), was told "the
// system ran short of memory while it held most of its 1 GB ... Not run
// again" (3 of 3): a kill was judged by all the worker held in the
// evaluation, not by what its code grew. What the earlier evaluation left is
// read here as 700 MB more than the worker holds.
TEST(WZScriptWorkerEnding, AKillFromOutsideIsJudgedByWhatTheCodeItselfGrew)
{
    const std::string loop = "while (true) {}";
    // A fresh worker, which no earlier evaluation left grown: with what the
    // reading adds it stays under the memory limit.
    WZScriptWorker::shut_down();
    const ShortLimits limits(60000, 60000);
    const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook([](bool) {});
    const dbtest::LeftHolding left(700LL << 20);
    static_assert((700LL << 20) * 2 > WZScriptWorker::C_MemoryLimitBytes, "most of the limit");
    WZDBObject object;
    for (const Door& door : doors()) {
        SCOPED_TRACE(door.name);
        // Twice: not remembered, it runs again, and ends as before.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            soon([] { ::kill(static_cast<pid_t>(WZScriptWorker::worker_pid()), SIGKILL); });
            EXPECT_EQ(door.run(object, loop), WZScriptWorker::C_KilledMessage);
            EXPECT_FALSE(door.remembered(loop));
            ASSERT_TRUE(WZScriptWorker::start());
        }
    }
    WZScriptWorker::set_wait_hook(previous);
}

namespace {

// How long the machine keeps the worker from running: three times the
// limit of an expression.
const int C_StallMs = 3000;

// Stops the worker for C_StallMs, as a machine busy or short of memory
// does: at once, or once it has used `afterMs` of processor time from now
// (in the middle of an evaluation that takes longer). The stall itself is
// the time the test is about, not a wait for something to happen.
class Stall
{
public:
    explicit Stall(long long afterMs)
        : m_pid(static_cast<pid_t>(WZScriptWorker::worker_pid()))
    {
        const long long from = WZProcessInfo::cpu_ms(m_pid);
        if (afterMs == 0)
            ::kill(m_pid, SIGSTOP);
        m_thread = std::thread([this, from, afterMs] {
            while (afterMs > 0 && !m_done && WZProcessInfo::cpu_ms(m_pid) - from < afterMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (afterMs > 0 && !m_done)
                ::kill(m_pid, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(C_StallMs));
            ::kill(m_pid, SIGCONT);
        });
    }
    ~Stall() { end(); }
    Stall(const Stall&) = delete;
    Stall& operator=(const Stall&) = delete;
    // Waits for the worker to run again (a stall that did not come while
    // the code ran ends all the same).
    void end()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    pid_t m_pid;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

// With the worker stopped 3 s (by SIGSTOP, as a swapping machine keeps it
// from running) while it worked out `$<a> + 1`, the program ended it at the
// expression's 1 s and remembered the text as too slow: the value stayed
// written text for the session, told as "time limit reached". The time
// charged is the time the worker ran.
TEST(WZScriptWorkerStall, AStalledWorkerIsNotTakenForTheCodesTime)
{
    // A value of 42 whose code runs 0.6 s of the worker's time by the
    // clock: most of its limit, and well under it.
    const std::string busy = "(function(){ var t = Date.now(); while (Date.now() - t < 600) {} return 6 * 7; })()";
    const struct
    {
        const char* name;
        bool script;
        std::string code;
        long long stallAfterMs; // of the worker's processor time
    } rows[] = {
        {"a value, the worker stopped before", false, "6 * 7", 0},
        {"a value, the worker stopped while it works", false, busy, 100},
        {"a script, the worker stopped before", true, "throw String(6 * 7)", 0},
        {"a script, the worker stopped while it runs", true, "throw String(" + busy + ")", 100},
    };
    WZDBObject object;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ShortLimits limits(WZScriptWatch::C_ExpressionLimitMs, WZScriptWatch::C_ExpressionLimitMs);
        const LogTaker log;
        Stall stall(row.stallAfterMs);
        std::string told;
        if (row.script) {
            WZDBScript script("stalled", row.code);
            (void)script.run(object, false);
            told = script.get_error_text();
        } else {
            WZDBScriptCache cache;
            bool failed = true;
            told = cache.evaluate("$=(" + row.code + ")", 0, failed);
            EXPECT_FALSE(failed) << cache.not_worked_out();
        }
        stall.end();
        EXPECT_EQ(told, "42");
        EXPECT_FALSE(WZScriptWatch::is_stopped(row.code, row.script));
        EXPECT_FALSE(WZScriptWatch::is_stopped("$=(" + row.code + ")", false));
        for (const std::string& line : log.lines)
            EXPECT_EQ(line.find(WZScriptWatch::C_StoppedMessage), std::string::npos) << line;
    }
}

// The same stall while an opening works out a value on each of its
// objects: every value is worked out at the opening or at the next pass,
// none is remembered as failing (nor its form), and nothing is told as the
// code's time.
TEST(WZScriptWorkerStall, AnOpeningWithItsWorkerStalledWorksOutEveryValue)
{
    const int count = 100;
    const std::string path = wztest::temp_dir() + "/stalled.zavozar";
    dbtest::write_derived_document(path, "Derived", "$<n> * 2 + 1", count);
    const struct
    {
        const char* name;
        long long stallAfterMs;
    } rows[] = {{"stopped before the opening", 0}, {"stopped while it works values out", 20}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZScriptWatch::forget_stopped();
        ASSERT_TRUE(WZScriptWorker::start());
        const LogTaker log;
        WZDatabase db("T");
        {
            Stall stall(row.stallAfterMs);
            ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
        }
        get_wzerror()->clear_all();
        for (int i = 0; i < db.get_nobjects(); ++i) {
            WZVariable* d = db.get_object_by_index(i)->get_var_by_tag("d", false);
            if (d != nullptr)
                EXPECT_NE(d->get_script_cache().not_worked_out(), WZScriptWatch::C_StoppedMessage);
        }
        if (worked_out(db) < count)
            ASSERT_EQ(db.update_vars(-1, false), WZErrC_ok);
        EXPECT_EQ(worked_out(db), count);
        for (const std::string& line : log.lines)
            EXPECT_EQ(line.find(WZScriptWatch::C_StoppedMessage), std::string::npos) << line;
    }
}

namespace {

// A window's commands as a program the system holds while it carries one
// out: the program's thread held `heldMs` of the clock, using none of it.
class HeldCommands : public WZActionMgr
{
public:
    explicit HeldCommands(long long heldMs)
        : m_heldMs(heldMs)
    {
    }
    int run_command(const std::string&, const WZId&, const std::string&, const std::string&, const std::string&,
                    const std::string&, const std::string&) override
    {
        ++commands;
        dbtest::ProgramHeld::hold(m_heldMs);
        return WZErrC_ok;
    }
    int commands = 0;

private:
    long long m_heldMs;
};

} // namespace

// With the program's side stopped 6 s while a script made host calls (a
// loaded machine descheduling it), the script was stopped as having reached
// its time limit and remembered for the session: the program's real time
// answering a call was charged to the code. It is charged the program's
// processor time only.
TEST(WZScriptWorkerStall, AProgramHeldWhileItAnswersIsNotTakenForTheCodesTime)
{
    const int limit = 3000;
    const long long heldMs = 6000;
    const ShortLimits limits(limit, WZScriptWatch::C_ExpressionLimitMs);
    const dbtest::TickingClock clock;
    const dbtest::ProgramHeld program;
    HeldCommands commands(heldMs);
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    db.set_actionmgr(&commands);
    WZDBObject* object = new WZDBObject;
    ASSERT_EQ(db.add_object(object, nullptr, "", "", -1, "", -1), WZErrC_ok);
    object->add_var(new WZVariable("v", "old", true));
    // Calls before and after the one held: the time charged is what the
    // worker and the program used on them, a small part of the limit.
    const int calls = 20;
    const std::string code = "for (var i = 0; i < " + std::to_string(calls)
                             + "; i++) WZSet('v', String(i)); WZGuiCall('held'); for (var j = 0; j < "
                             + std::to_string(calls) + "; j++) WZSet('v', String(j + 100)); throw 'done';";
    WZDBScript script("calls", code);
    const long long before = clock.now();
    (void)script.run(*object, false);
    db.set_actionmgr(nullptr);
    EXPECT_EQ(commands.commands, 1);
    EXPECT_GE(clock.now() - before, heldMs) << "the program was held within the run";
    EXPECT_EQ(script.get_error_text(), "done");
    EXPECT_EQ(object->get_var_by_tag("v", false)->get_value(), std::to_string(calls - 1 + 100));
    EXPECT_FALSE(WZScriptWatch::is_stopped(code, true));
}

// In an opening, a 3 s stall of the program cut 392 of 1 000 values as
// "one run took most of the time limit": the stall came while the program
// took one value's result, and was charged to that value's form. Every
// value is worked out at the opening, none cut or remembered.
TEST(WZScriptWorkerStall, AnOpeningWithTheProgramHeldWorksOutEveryValue)
{
    const int count = 100;
    const long long heldMs = 3000;
    const std::string path = wztest::temp_dir() + "/held.zavozar";
    dbtest::write_derived_document(path, "Derived", "$<n> * 2 + 1", count);
    WZScriptWatch::forget_stopped();
    ASSERT_TRUE(WZScriptWorker::start());
    const dbtest::TickingClock clock;
    const dbtest::ProgramHeld program;
    const LogTaker log;
    // The program held once, as it takes the tenth value's result.
    int ended = 0;
    const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook([&ended](bool waiting) {
        if (!waiting && ++ended == 10)
            dbtest::ProgramHeld::hold(heldMs);
    });
    WZDatabase db("T");
    const int loaded = db.load(path, false, "", false, false, false);
    WZScriptWorker::set_wait_hook(previous);
    ASSERT_EQ(loaded, WZErrC_ok);
    ASSERT_GE(ended, 10);
    EXPECT_EQ(worked_out(db), count);
    EXPECT_EQ(not_worked_out(db), std::vector<std::string>());
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find(WZScriptWatch::C_SweepCutMessage), std::string::npos) << line;
}

namespace {

// How long a loaded machine holds the program at one step: as long as the
// time limit of a whole opening.
const long long C_HeldMs = 10000;

// Holds the program at steps of the evaluations to come (WZScriptWorker's
// step hook): at the step numbered `at`, counting every step from the
// guard's making from 0, or at every step when `at` is -1. A hold moves the
// clocks of the worker's bounds and of the watch on by C_HeldMs, in which
// the program's thread uses no processor time (dbtest::ProgramHeld, where
// the watch's clock is a test's).
class HeldAtSteps
{
public:
    explicit HeldAtSteps(int at)
        : m_previous(WZScriptWorker::set_step_hook(&reach))
    {
        s_at = at;
        s_steps = 0;
        s_held = 0;
    }
    ~HeldAtSteps() { WZScriptWorker::set_step_hook(m_previous); }
    HeldAtSteps(const HeldAtSteps&) = delete;
    HeldAtSteps& operator=(const HeldAtSteps&) = delete;
    static int steps() { return s_steps; }
    static int held() { return s_held; }

private:
    static void reach(WZScriptWorker::Step)
    {
        if (s_at < 0 || s_steps == s_at) {
            ++s_held;
            dbtest::ProgramHeld::hold(C_HeldMs);
            dbtest::WorkerClock::pass(C_HeldMs);
        }
        ++s_steps;
    }
    static inline int s_at = -1;
    static inline int s_steps = 0;
    static inline int s_held = 0;
    WZScriptWorker::StepHook m_previous;
};

// The clocks of a test's run: the worker's bounds on a clock the test moves
// on, and the watch on the program's clock or on a test's, with the
// program's processor time beside it.
struct HeldClocks
{
    explicit HeldClocks(bool ticking)
    {
        if (ticking) {
            clock.emplace();
            program.emplace();
        }
    }
    dbtest::WorkerClock worker;
    std::optional<dbtest::TickingClock> clock;
    std::optional<dbtest::ProgramHeld> program;
};

} // namespace

// With the program's side stopped 10 s during a script of host calls, the
// script was told "time limit reached. Not run again ..." in 2 of 6 runs:
// the program ended the worker on the real clock, from a deadline set
// before it handed the code over or answered a call. Held 10 s at each step
// in turn (handing over, taking each call, each answer, taking the result),
// on the program's clock and on a test's, the script runs to its end and is
// not remembered.
TEST(WZScriptWorkerStall, AScriptWithTheProgramHeldAtAnyStepRunsToItsEnd)
{
    const int calls = 20;
    const std::string code = "for (var i = 0; i < " + std::to_string(calls)
                             + "; i++) WZSet('v', String(i)); throw 'done';";
    // Handing over, each call taken and answered, the result taken.
    const int steps = 1 + 2 * calls + 1;
    // Less than the time the program is held, and its grace.
    const int limit = 3000;
    static_assert(C_HeldMs > limit + WZScriptWorker::C_GraceMs, "held past the limit");
    for (const bool ticking : {false, true}) {
        SCOPED_TRACE(ticking ? "a test's clock" : "the program's clock");
        const ShortLimits limits(limit, WZScriptWatch::C_ExpressionLimitMs);
        const HeldClocks clocks(ticking);
        WZDatabase db("T");
        ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
        WZDBObject* object = new WZDBObject;
        ASSERT_EQ(db.add_object(object, nullptr, "", "", -1, "", -1), WZErrC_ok);
        object->add_var(new WZVariable("v", "old", true));
        for (int at = 0; at < steps; ++at) {
            SCOPED_TRACE("held at step " + std::to_string(at));
            WZScriptWatch::forget_stopped(); // each step on its own
            const HeldAtSteps held(at);
            WZDBScript script("calls", code);
            (void)script.run(*object, false);
            EXPECT_EQ(HeldAtSteps::steps(), steps);
            EXPECT_EQ(HeldAtSteps::held(), 1);
            EXPECT_EQ(script.get_error_text(), "done");
            EXPECT_EQ(object->get_var_by_tag("v", false)->get_value(), std::to_string(calls - 1));
            EXPECT_FALSE(WZScriptWatch::is_stopped(code, true));
        }
    }
}

// With the program's side stopped 10 s during the opening of 10 000 values,
// 3 of 33 openings left every value of the spec written text for the
// session: one value was ended as stopped by its time, and its form was
// remembered for every object. Held 10 s at every step of every value (its
// handing over, the taking of its result), on the program's clock and on a
// test's, an opening works out every value and remembers nothing.
TEST(WZScriptWorkerStall, AnOpeningWithTheProgramHeldAtEveryStepWorksOutEveryValue)
{
    for (const bool ticking : {false, true}) {
        SCOPED_TRACE(ticking ? "a test's clock" : "the program's clock");
        // A test's clock counts a tick at every look, the program's too:
        // 100 values, not 1 000, fit the opening's time in its ticks.
        const int count = ticking ? 100 : 1000;
        const std::string path = wztest::temp_dir() + "/held.zavozar";
        dbtest::write_derived_document(path, "Derived", "$<n> * 2 + 1", count);
        const ShortLimits limits(WZScriptWatch::C_RunLimitMs, WZScriptWatch::C_ExpressionLimitMs);
        const LogTaker log;
        WZDatabase db("T");
        {
            const HeldClocks clocks(ticking);
            const HeldAtSteps held(-1);
            ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
            EXPECT_EQ(HeldAtSteps::held(), 2 * count);
        }
        get_wzerror()->clear_all();
        EXPECT_EQ(worked_out(db), count);
        EXPECT_EQ(not_worked_out(db), std::vector<std::string>());
        for (const std::string& line : log.lines)
            EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
    }
}

namespace {

// The worker's use of the processors read as unknown (a system that gives
// no clock for it), each reading a second later on the worker's clock.
WZProcessUsage usage_unread(long long pid)
{
    WZProcessUsage usage = WZProcessInfo::usage(pid);
    usage.ranMs = -1;
    usage.queuedMs = -1;
    dbtest::WorkerClock::pass(1000);
    return usage;
}

} // namespace

// A worker whose use of the processors cannot be read was waited for
// without end: only its own time was charged, and there was none to read.
// The real time that passes is charged then, and a loop is stopped at its
// limit.
TEST(WZScriptWorkerEnding, AWorkerWhoseTimeCannotBeReadIsStoppedByTheRealTime)
{
    const ShortLimits limits(WZScriptWatch::C_RunLimitMs, WZScriptWatch::C_ExpressionLimitMs);
    const dbtest::WorkerClock clock;
    WZDBObject object;
    WZDBScript script("looping", "while (true) {}");
    const WZScriptWorker::UsageSource previous = WZScriptWorker::set_usage_source(&usage_unread);
    (void)script.run(object, false);
    WZScriptWorker::set_usage_source(previous);
    EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
}

// A worker that only shares a busy processor gathered "stall" (the real
// time it did not run): at load 28 a script that should end at its 10 s
// limit ended after 41 s as "the system did not let the script engine run
// for 30 s ... runs again next time", never remembered, so a looping
// trigger cost its 40 s again at every run. Given a quarter of a
// processor, a loop runs 40 s of real time to its 10 s limit, and is
// stopped by that limit and remembered.
TEST(WZScriptWorkerEnding, AWorkerGivenAQuarterOfAProcessorIsStoppedByItsLimit)
{
    const std::string loop = "while (true) {}";
    const ShortLimits limits(WZScriptWatch::C_RunLimitMs, WZScriptWatch::C_ExpressionLimitMs);
    const LogTaker log;
    const dbtest::WorkerClock clock;
    WZDBObject object;
    WZDBScript script("looping", loop);
    const double share = 0.25;
    {
        const dbtest::ProcessorShare quarter(share);
        (void)script.run(object, false);
        // It ran to its limit, and half a second more at most: four times
        // that in real time.
        const long long step = dbtest::ProcessorShare::C_StepMs;
        EXPECT_GE(dbtest::ProcessorShare::passed(), WZScriptWatch::C_RunLimitMs / share - step);
        EXPECT_LE(dbtest::ProcessorShare::passed(),
                  (WZScriptWatch::C_RunLimitMs + WZScriptWorker::C_GraceMs) / share + 2 * step);
    }
    EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
    EXPECT_TRUE(WZScriptWatch::is_stopped(loop, true));
    // Remembered: not run again.
    const long started = WZScriptWorker::starts();
    (void)script.run(object, false);
    EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
    EXPECT_EQ(WZScriptWorker::starts(), started);
    EXPECT_EQ(log.count(WZScriptWorker::C_StalledMessage), 0);
}

// A script made only of host calls, looping for ever, ran 150 s on its
// 10 s limit until the user stopped it: a call costs a fraction of a
// millisecond on each side, and the worker told its time from taking the
// program's message to sending its own, cut to whole milliseconds (0 for
// most calls), the program's time answering between the messages was cut
// so too, and its time handing over and taking the messages was charged to
// nobody. On a 1 s limit such loops took 9 to 22 s of processor time, two
// of them until the test stopped them. Each loop below is now stopped by
// that limit as a loop of arithmetic is, within a few times it of the
// processor time of the worker and the program together (which a loaded
// machine does not stretch); one that runs on is stopped by the test at
// five times the bound.
TEST(WZScriptWorkerEnding, AHostCallLoopIsStoppedByItsLimitAsALoopOfArithmeticIs)
{
    const int limit = 1000;
    const long long bound = 3 * (limit + WZScriptWorker::C_GraceMs);
    const struct
    {
        const char* name;
        const char* code;
    } rows[] = {
        {"arithmetic", "for (var i = 0; ; i++) {}"},
        {"WZDateEval", "for (;;) WZDateEval('+1 day');"},
        {"WZGet", "for (;;) WZGet('v');"},
        {"WZSet", "for (var i = 0; ; i++) WZSet('v', String(i));"},
        {"WZSearchDB", "for (;;) WZSearchDB('*', 'v', 'x');"},
        {"a nested run", "for (;;) WZCallSelf('inner');"},
    };
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 3);
    WZDBObject& object = *db.get_object_by_index(1);
    object.add_var(new WZVariable("v", "0", true));
    ASSERT_EQ(object.add_script(new WZDBScript("inner", "var x = 6 * 7;")), WZErrC_ok);
    // With a wait hook the program serves its events (the guard) while it
    // waits.
    const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook([](bool) {});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ShortLimits limits(limit, limit);
        const dbtest::CodeTime time;
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&time] {
            if (time.both() > 5 * bound)
                WZScriptWorker::stop();
        });
        guard.start(50);
        WZDBScript script("looping", row.code);
        (void)script.run(object, false);
        guard.stop();
        EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWatch::C_StoppedMessage);
        EXPECT_LE(time.both(), bound) << "worker " << time.worker() << " ms, program " << time.program() << " ms";
        EXPECT_TRUE(WZScriptWatch::is_stopped(row.code, true));
    }
    WZScriptWorker::set_wait_hook(previous);
}
