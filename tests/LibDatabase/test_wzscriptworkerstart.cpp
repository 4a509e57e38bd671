// The worker's start and its endings, as the program reports them.
//   WZScriptWorkerStart  - a start held as long as a slow machine holds it
//                          costs no value of an opening; the program's file
//                          deleted under it; a start that fails blames no
//                          code and is told at the end of an opening
//   WZScriptWorkerEnding - each way an evaluation ends (its time, its
//                          memory, the user, a kill from outside, too long
//                          to hand over) is told as what happened, and only
//                          the code's own doing is remembered against it
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptwire.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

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
// for each value would hold an opening for that long once a value. The
// next sweep tries one start again.
TEST(WZScriptWorkerStart, AStartThatFailedIsTriedOnceASweep)
{
    const int count = 20;
    const std::string path = wztest::temp_dir() + "/derived.zavozar";
    dbtest::write_derived_document(path, "Derived", "$<n> * 2 + 1", count);
    WZScriptWorker::shut_down();
    WZScriptWatch::forget_stopped();
    wztest::WorkerStartGate gate;
    gate.refuse();
    WZDatabase db("T");
    (void)db.load(path, false, "", false, false, false); // the values not worked out are told by the window
    get_wzerror()->clear_all();
    EXPECT_EQ(worked_out(db), 0);
    EXPECT_EQ(gate.reached(), 1) << "one start for the opening";
    (void)db.update_vars(-1, false);
    get_wzerror()->clear_all();
    EXPECT_EQ(worked_out(db), 0);
    EXPECT_EQ(gate.reached(), 2) << "one more for the next pass";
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
