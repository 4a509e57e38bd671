// Document code runs in the worker process: what it does to the engine
// ends only its own evaluation.
//   WZScriptWorkerHostile - texts and loops that crashed, aborted or froze
//                           the program, through every door code comes in
//                           by; each ends in time with a message, the
//                           program's memory stays, and the next works
//                           (the doors in groups, each a suite:
//                           .../WZScriptWorkerHostileLengths and
//                           .../WZScriptWorkerHostileRopes)
//   WZScriptWorkerRun     - Stop, the wait hook, one evaluation at a time,
//                           no worker for a document without code; the
//                           window served between any two host calls
//   WZScriptWire          - malformed messages are refused; each kind's
//                           fields lie where the wire's table puts them
//   WZScriptWorkerKept    - the engines kept between evaluations: each
//                           evaluation sees them as new ones, another
//                           document's code sees new ones
#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzdbscriptengineqt.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptbounds.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptwire.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDatabase/db/wzvariable.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QScriptEngine>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using dbtest::ShortLimits;

namespace {

const int C_RunLimit = 2000;
const int C_ExpressionLimit = 1000;
// What an evaluation given `promisedMs` may take of the worker's processor
// time (the time its code is charged, which a loaded machine does not
// stretch as it does the real time), under the sanitizers: the program
// ends the worker half a second after the time promised whatever the
// engine does (WZScriptWorker::C_GraceMs); several times that.
qint64 allowed_ms(qint64 promisedMs)
{
    return 3 * (promisedMs + WZScriptWorker::C_GraceMs);
}

// What the program's own memory may grow by with one of them.
const long C_MaxGrowthKb = 100 * 1024;

long resident_kb()
{
    QFile file("/proc/self/status");
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The text as a script's string literal.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string doublings(int count)
{
    return "var s = 'E'; for (var i = 0; i < " + std::to_string(count) + "; i++) s += s; ";
}

// An object of a document with the variable "v", for scripts to set.
struct Document
{
    Document()
    {
        EXPECT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
        object = new WZDBObject;
        EXPECT_EQ(db.add_object(object, nullptr, "", "", -1, "", -1), WZErrC_ok);
        object->add_var(new WZVariable("v", "old", true));
    }
    WZDatabase db{"T"};
    WZDBObject* object = nullptr;
};

// A door code comes in by: runs the statements, gives what the user is told
// (a script's error text, or the expression left as written).
struct Door
{
    const char* name;
    int limit;
    std::function<std::string(Document&, const std::string& statements)> run;
};

std::string script_error(Document& doc, const std::string& code)
{
    WZDBScript script("hostile", code);
    (void)script.run(*doc.object, false);
    return script.get_error_text();
}

std::vector<Door> doors()
{
    return {
        {"a script", C_RunLimit, script_error},
        {"a trigger", C_RunLimit,
         [](Document& doc, const std::string& code) {
             // A sweep over the document's objects, as an edit's trigger.
             WZDBScript* script = new WZDBScript(WZDBObject::C_Trigger + WZDBObject::C_EditTrigger, code);
             EXPECT_EQ(doc.object->add_script(script), WZErrC_ok);
             (void)doc.db.run_trigger_script(WZDBObject::C_EditTrigger);
             const std::string error = script->get_error_text();
             EXPECT_EQ(doc.object->remove_script(0), WZErrC_ok);
             return error;
         }},
        {"eval", C_RunLimit,
         [](Document& doc, const std::string& code) { return script_error(doc, "eval(" + quoted(code) + ");"); }},
        {"Function", C_RunLimit,
         [](Document& doc, const std::string& code) { return script_error(doc, "Function(" + quoted(code) + ")();"); }},
        {"an expression", C_ExpressionLimit,
         [](Document&, const std::string& code) {
             WZDBScriptCache cache;
             bool failed = false;
             const std::string expression = "(function(){ " + code + "; return 1; })()";
             const std::string value = cache.evaluate(expression, 0, failed);
             return failed && value == expression ? std::string("left as written") : std::string();
         }},
    };
}

struct Hostile
{
    std::string name;
    std::string code;
};

// The texts whose length the engine keeps wrong (2^32 characters, length 0),
// and the 2^30 that aborted concat.
std::vector<Hostile> wrong_lengths()
{
    std::vector<Hostile> cases;
    for (const char* use : {"throw s", "s.charCodeAt(0)", "eval(s)", "new RegExp(s)", "new Error(s)", "WZSet('v', s)"})
        cases.push_back({std::string("2^32 characters: ") + use, doublings(32) + use});
    cases.push_back({"2^30 characters concatenated", doublings(30) + "'a'.concat(s)"});
    return cases;
}

// A text of 2^30 characters kept in pieces, through each conversion that
// joins it in one step.
std::vector<Hostile> ropes()
{
    const char* conversions[] = {"'a'.concat(s)",         "'a'.indexOf(s)",
                                 "'a'.replace(s, '')",    "'a'.localeCompare(s)",
                                 "/y/.test(s)",           "/y/.exec(s)",
                                 "parseInt(s)",           "s * 1",
                                 "new Date(s)",           "JSON.parse(s)",
                                 "decodeURIComponent(s)", "s == (s + 'x')",
                                 "var o = {}; o[s] = 1",  "switch (s) { case 'a': break; }",
                                 "new Error(s)",          "print(s)"};
    std::vector<Hostile> cases;
    for (const char* conversion : conversions)
        cases.push_back({std::string("a rope: ") + conversion, doublings(30) + conversion});
    // Loops around one slow built-in, and nestings the engine recurses on.
    const std::string arrayText = "var t = '[' + Array(4000000).join('1,') + '1]'; ";
    cases.push_back({"JSON.parse of 8 M characters in a loop", arrayText + "for (;;) JSON.parse(t)"});
    cases.push_back({"print of 8 M characters in a loop", arrayText + "for (;;) print(t)"});
    cases.push_back(
        {"arrays nested a million deep, as text", "var a = []; for (var i = 0; i < 1000000; i++) a = [a]; String(a)"});
    cases.push_back(
        {"a RegExp of 100 000 nested groups", "new RegExp(Array(100001).join('(') + Array(100001).join(')'))"});
    return cases;
}

// Runs each case through each door: it ends within its limit and a second
// of the worker's processor time with a word to the user, the program's memory grows by less than 100 MB
// (it took gigabytes), and the next evaluation through the door works.
void expect_contained(const std::vector<Hostile>& cases, const std::vector<Door>& through)
{
    const ShortLimits limits(C_RunLimit, C_ExpressionLimit);
    Document doc;
    EXPECT_EQ(script_error(doc, "throw String(6 * 7)"), "42");
    for (const Door& door : through) {
        for (const Hostile& hostile : cases) {
            SCOPED_TRACE(std::string(door.name) + ", " + hostile.name);
            const long before = resident_kb();
            ASSERT_GT(before, 0);
            ASSERT_GT(WZScriptWorker::worker_pid(), 0);
            dbtest::CodeTime time;
            const std::string told = door.run(doc, hostile.code);
            EXPECT_LE(time.end(), allowed_ms(door.limit));
            EXPECT_FALSE(told.empty());
            EXPECT_LT(resident_kb() - before, C_MaxGrowthKb);
            // Texts stopped before are not run again: the next one is new.
            // A worker ended is replaced at once; the next evaluation would
            // wait for its start (seconds here), which is not what is tested.
            WZScriptWatch::forget_stopped();
            ASSERT_TRUE(WZScriptWorker::start());
            EXPECT_EQ(door.run(doc, "var x = 6 * 7"), "");
        }
    }
}

// The doors of the table named.
std::vector<Door> doors_named(const std::vector<std::string>& names)
{
    std::vector<Door> named;
    for (const Door& door : doors())
        if (std::find(names.begin(), names.end(), door.name) != names.end())
            named.push_back(door);
    EXPECT_EQ(named.size(), names.size());
    return named;
}

} // namespace

// Each case through each door takes minutes together on a loaded machine:
// the doors are run in groups, each a suite (a process with its own
// time-out) of its own.
class WZScriptWorkerHostileLengths : public ::testing::TestWithParam<std::vector<std::string>>
{};

INSTANTIATE_TEST_SUITE_P(Scripts, WZScriptWorkerHostileLengths,
                         ::testing::Values(std::vector<std::string>{"a script", "a trigger", "eval"}));
INSTANTIATE_TEST_SUITE_P(FunctionAndExpression, WZScriptWorkerHostileLengths,
                         ::testing::Values(std::vector<std::string>{"Function", "an expression"}));

TEST_P(WZScriptWorkerHostileLengths, TextsOfAWrongLengthEndOnlyTheirEvaluation)
{
    expect_contained(wrong_lengths(), doors_named(GetParam()));
}

// Through a script and an expression: the other doors reach the same
// engine as a script does (the table of wrong lengths shows it for its
// cases).
class WZScriptWorkerHostileRopes : public ::testing::TestWithParam<std::vector<std::string>>
{};

INSTANTIATE_TEST_SUITE_P(Script, WZScriptWorkerHostileRopes, ::testing::Values(std::vector<std::string>{"a script"}));
INSTANTIATE_TEST_SUITE_P(Expression, WZScriptWorkerHostileRopes,
                         ::testing::Values(std::vector<std::string>{"an expression"}));

TEST_P(WZScriptWorkerHostileRopes, RopesSlowLoopsAndDeepNestingsEndInTime)
{
    expect_contained(ropes(), doors_named(GetParam()));
}

// A document's derived expression whose value is such a text, on load and
// on import, where no script runs.
TEST(WZScriptWorkerHostile, ADerivedExpressionOnLoadAndImport)
{
    const ShortLimits limits(C_RunLimit, C_ExpressionLimit);
    const std::string path = wztest::temp_dir() + "/derived.zavozar";
    const std::string expression = "(function(){ " + doublings(32) + "return s; })()";
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        WZObjectSpec* spec = new WZObjectSpec("Derived");
        ASSERT_EQ(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1), WZErrC_ok);
        spec->set_text("$<d> = eval(\"$=(" + expression + ")\");\n");
        ASSERT_EQ(spec->parse(nullptr), WZErrC_ok);
        dbtest::add_objects(db, 1);
        ASSERT_EQ(db.get_object_by_index(db.get_nobjects() - 1)->apply_objectspec(*spec), WZErrC_ok);
        ASSERT_EQ(db.save(false, false, false), WZErrC_ok);
        ASSERT_EQ(db.unload(), WZErrC_ok);
    }
    const long before = resident_kb();
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "import" : "load");
        // Writing the document ended the worker on the same text: the wait
        // for the next one's start is not what the bound is about.
        ASSERT_TRUE(WZScriptWorker::start());
        WZDatabase db("T");
        dbtest::CodeTime time;
        if (import) {
            ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
            (void)db.import_db(path, nullptr);
        } else {
            ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
        }
        EXPECT_LE(time.end(), allowed_ms(C_ExpressionLimit));
        EXPECT_LT(resident_kb() - before, C_MaxGrowthKb);
        ASSERT_TRUE(WZScriptWorker::start());
        WZDBScriptCache cache;
        EXPECT_EQ(cache.evaluate("$=(6 * 7)", 0), "42");
        WZScriptWatch::forget_stopped();
    }
}

namespace {
// Stops the evaluation under way once the program waits for it.
struct StopSoon
{
    static const int C_AfterMs = 300;
    StopSoon()
    {
        QTimer::singleShot(C_AfterMs, [this] {
            sawBusy = WZScriptWorker::busy();
            WZScriptWorker::stop();
        });
    }
    bool sawBusy = false;
};
} // namespace

// A run's time counted the worker's start: a start slower than the run's
// limit failed the run, which the opening of a document took as the code's
// own slowness. The start is a pause of the run's time, bounded by its own
// limit: however long it is held, the run waits for it and then runs.
TEST(WZScriptWorkerRun, TheWorkersStartIsNotTheRunsTime)
{
    const int limit = 300;
    const ShortLimits limits(limit, limit);
    Document doc;
    const struct
    {
        const char* name;
        std::function<std::string()> run;
    } doors[] = {
        {"a script", [&] { return script_error(doc, "throw String(6 * 7)"); }},
        {"an expression",
         [] {
             WZDBScriptCache cache;
             bool failed = false;
             const std::string value = cache.evaluate("$=(6 * 7)", 0, failed);
             return failed ? "left as written: " + value : value;
         }},
    };
    for (const auto& door : doors) {
        SCOPED_TRACE(door.name);
        WZScriptWorker::shut_down();
        wztest::WorkerStartGate gate;
        // Held three times the limit, at the least.
        std::thread opener([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(3 * limit));
            gate.open();
        });
        const std::string told = door.run();
        opener.join();
        EXPECT_EQ(told, "42");
    }
}

TEST(WZScriptWorkerRun, StopEndsTheRunUnderWayAndTheNextRuns)
{
    const int limit = 60000;
    const ShortLimits limits(limit, limit);
    Document doc;
    std::vector<bool> waits;
    const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook(
        [&](bool waiting) { waits.push_back(waiting); });
    const StopSoon stop;
    QElapsedTimer clock;
    clock.start();
    WZDBScript script("endless", "while (true) {}");
    EXPECT_EQ(script.run(*doc.object, false), WZErrC_okCancel);
    // Ended by the Stop, not by the time limit: a bound far from both, in
    // the real time a loaded machine stretches.
    EXPECT_LT(clock.elapsed(), limit / 2);
    EXPECT_TRUE(stop.sawBusy);
    EXPECT_FALSE(WZScriptWorker::busy());
    EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWorker::C_UserStopMessage);
    EXPECT_EQ(waits, (std::vector<bool>{true, false}));
    // Stopped by the user, not remembered as failing: it runs again.
    const StopSoon again;
    EXPECT_EQ(script.run(*doc.object, false), WZErrC_okCancel);
    EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWorker::C_UserStopMessage);
    EXPECT_EQ(script_error(doc, "throw String(6 * 7)"), "42");
    WZScriptWorker::set_wait_hook(previous);
}

// Stop ended the run under way only: the sweep went on to the next object,
// whose run took its whole time again. The rest of the sweep is refused
// without reaching the worker, and what it left is counted for the user;
// the next sweep runs them all again.
TEST(WZScriptWorkerRun, StopEndsTheRestOfItsSweep)
{
    const ShortLimits limits(2000, 2000);
    const int objects = 5;
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, objects);
    std::vector<WZDBScript*> scripts;
    for (int i = 0; i < db.get_nobjects(); ++i) {
        WZDBObject* object = db.get_object_by_index(i);
        if (object == nullptr || object == &db || !object->can_run_scripts())
            continue;
        scripts.push_back(new WZDBScript(WZDBObject::C_Trigger + WZDBObject::C_EditTrigger, "while (true) {}"));
        ASSERT_EQ(object->add_script(scripts.back()), WZErrC_ok);
    }
    ASSERT_EQ(scripts.size(), static_cast<std::size_t>(objects));
    // With a wait hook the program lets every event (the Stop) through.
    const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook([](bool) {});
    const long before = WZDBScript::engines_built();
    std::vector<WZScriptWatch::Left> left;
    {
        // Around the objects' sweep, as an opening's: what it left is read
        // before it ends.
        const WZScriptWatch::Sweep opening;
        const StopSoon stop;
        (void)db.run_trigger_script(WZDBObject::C_EditTrigger); // the scripts' errors are looked at
        left = WZScriptWatch::scripts_left();
    }
    WZScriptWorker::set_wait_hook(previous);
    EXPECT_EQ(WZDBScript::engines_built() - before, 1) << "only the run under way was handed over";
    EXPECT_EQ(scripts[0]->get_error_text(), "Error: " + WZScriptWorker::C_UserStopMessage);
    for (std::size_t i = 1; i < scripts.size(); ++i)
        EXPECT_EQ(scripts[i]->get_error_text(), "Error: " + WZScriptWatch::C_SweepUserStopMessage) << i;
    const std::string name = WZDBObject::C_Trigger + WZDBObject::C_EditTrigger;
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(std::make_tuple(left[0].script, left[0].why, left[0].count),
              std::make_tuple(name, WZScriptWorker::C_UserStopMessage, 1));
    EXPECT_EQ(std::make_tuple(left[1].script, left[1].why, left[1].count),
              std::make_tuple(name, WZScriptWatch::C_SweepUserStopMessage, objects - 1));
    // Not remembered: the next sweep hands every run over again.
    for (WZDBScript* script : scripts)
        script->set_script("throw 'ran';");
    (void)db.run_trigger_script(WZDBObject::C_EditTrigger); // the scripts' errors are looked at
    for (WZDBScript* script : scripts)
        EXPECT_EQ(script->get_error_text(), "ran");
}

// A Close, Quit or signal during an opening ended the run under way, and
// the opening's next run started a worker again, which the pending end
// stopped in turn: one worker forked for every object left. Held for an
// end, no evaluation is handed over and no worker starts, the stopped one
// is not replaced, and once let go everything runs again.
TEST(WZScriptWorkerRun, HeldForAnEndNothingRunsAndNoWorkerStarts)
{
    const ShortLimits limits(60000, 60000);
    Document doc;
    WZScriptWorker::shut_down();
    const long starts = WZScriptWorker::starts();
    const int owner = 0;
    const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook([](bool) {});
    // A run under way, stopped as a Close stops it.
    QTimer::singleShot(StopSoon::C_AfterMs, [&owner] {
        WZScriptWorker::hold_for_end(&owner, true);
        WZScriptWorker::stop();
    });
    EXPECT_EQ(script_error(doc, "while (true) {}"), "Error: " + WZScriptWorker::C_UserStopMessage);
    WZScriptWorker::set_wait_hook(previous);
    ASSERT_TRUE(WZScriptWorker::ending());
    EXPECT_EQ(WZScriptWorker::starts() - starts, 1);
    // What comes while it is held: a script, an expression, a start.
    EXPECT_EQ(script_error(doc, "throw 'after';"), "Error: " + WZScriptWorker::C_UserStopMessage);
    WZDBScriptCache cache;
    bool failed = false;
    EXPECT_EQ(cache.evaluate("$=(6 * 7)", 0, failed), "$=(6 * 7)");
    EXPECT_TRUE(failed);
    EXPECT_FALSE(WZScriptWorker::start());
    EXPECT_FALSE(WZScriptWorker::is_running()) << "the stopped worker was not replaced";
    EXPECT_EQ(WZScriptWorker::starts() - starts, 1) << "no worker was started";
    // Let go (the user cancelled the Close): it runs, on a worker started
    // for it.
    WZScriptWorker::hold_for_end(&owner, false);
    EXPECT_FALSE(WZScriptWorker::ending());
    EXPECT_EQ(script_error(doc, "throw 'after';"), "after");
    EXPECT_EQ(cache.evaluate("$=(6 * 7)", 0, failed), "42");
    EXPECT_EQ(WZScriptWorker::starts() - starts, 2);
}

namespace {
// The calls a script made, counted by the script in the variable "v" (0
// before its first).
int calls_made(const Document& doc)
{
    return static_cast<int>(std::strtol(doc.object->get_var_by_tag("v", false)->get_value().c_str(), nullptr, 10));
}

const char* const C_CallLoop = "for (var i = 1; ; i++) WZSet('v', String(i));";

// A window, shown, whose paints during a wait are counted.
class PaintedWindow : public QWidget
{
public:
    PaintedWindow()
    {
        resize(100, 100);
        show();
        QCoreApplication::processEvents();
    }
    int paintsInWait = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (WZScriptWorker::busy())
            ++paintsInWait;
    }
};

// An event posted again each time it is delivered: it is delivered at
// every turn of the program's event loop.
class Turns : public QObject
{
public:
    explicit Turns(std::function<void()> onTurn)
        : m_onTurn(std::move(onTurn))
    {
    }
    void start() { QCoreApplication::postEvent(this, new QEvent(C_Type)); }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != C_Type)
            return QObject::event(event);
        if (m_onTurn && WZScriptWorker::busy()) {
            m_onTurn();
            start();
        }
        return true;
    }

private:
    static constexpr QEvent::Type C_Type = QEvent::User;
    std::function<void()> m_onTurn;
};
} // namespace

// A script calling host functions without a pause left the window
// unpainted and Stop unserved until its time limit: the program let its
// events through only after 10 ms in which the worker said nothing. Counted
// in calls, not time: the events wait for one call at most, and a Stop ends
// the loop before its next call.
TEST(WZScriptWorkerRun, AHostCallLoopLetsTheWindowPaintAndStop)
{
    const ShortLimits limits(3000, C_ExpressionLimit);
    Document doc;
    PaintedWindow window;
    std::vector<int> turnsAt;
    int stoppedAt = -1;
    Turns turns([&] {
        turnsAt.push_back(calls_made(doc));
        if (turnsAt.size() == 1)
            window.update();
        if (stoppedAt < 0 && window.paintsInWait > 0 && turnsAt.back() >= 20) {
            stoppedAt = turnsAt.back();
            WZScriptWorker::stop();
        }
    });
    const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook([&](bool waiting) {
        if (waiting)
            turns.start();
    });
    WZDBScript script("calls", C_CallLoop);
    EXPECT_EQ(script.run(*doc.object, false), WZErrC_okCancel);
    WZScriptWorker::set_wait_hook(previous);
    EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWorker::C_UserStopMessage);
    EXPECT_GT(window.paintsInWait, 0) << "painted while the calls flowed";
    ASSERT_GE(stoppedAt, 20);
    EXPECT_LE(calls_made(doc) - stoppedAt, 1) << "no call answered after the Stop but the one under way";
    int longestGap = 0;
    for (std::size_t i = 1; i < turnsAt.size(); ++i)
        longestGap = std::max(longestGap, turnsAt[i] - turnsAt[i - 1]);
    EXPECT_LE(longestGap, 1) << "the events waited for one call at most";
}

// A timer that fired while the program waited started a second evaluation
// beside the one under way.
TEST(WZScriptWorkerRun, NoSecondEvaluationStartsBesideOne)
{
    const ShortLimits limits(60000, 60000);
    Document doc;
    std::string second;
    // With a wait hook the program lets every event through while it waits.
    const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook([](bool) {});
    QTimer::singleShot(100, [&] {
        second = script_error(doc, "throw 'second';");
        WZScriptWorker::stop();
    });
    WZDBScript script("first", "while (true) {}");
    EXPECT_EQ(script.run(*doc.object, false), WZErrC_okCancel);
    WZScriptWorker::set_wait_hook(previous);
    EXPECT_EQ(second, "Error: " + WZScriptWorker::C_BusyMessage);
}

TEST(WZScriptWorkerRun, ADocumentWithoutCodeStartsNoWorker)
{
    WZScriptWorker::shut_down();
    ASSERT_FALSE(WZScriptWorker::is_running());
    const std::string path = wztest::temp_dir() + "/plain.zavozar";
    dbtest::write_startup_document(path, "Plain", "", 0);
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path + "2", false), WZErrC_ok);
        dbtest::add_objects(db, 20);
        ASSERT_EQ(db.update_vars(-1, false), WZErrC_ok);
    }
    EXPECT_FALSE(WZScriptWorker::is_running());
    Document doc;
    EXPECT_EQ(script_error(doc, "throw String(6 * 7)"), "42");
    EXPECT_TRUE(WZScriptWorker::is_running());
}

// A worker ended from outside while idle (the system's out-of-memory
// killer) failed the next, innocent evaluation as a crash of its own.
TEST(WZScriptWorkerRun, AWorkerEndedWhileIdleIsReplacedForTheNextRun)
{
    Document doc;
    ASSERT_EQ(script_error(doc, "throw String(6 * 7)"), "42");
    const long long idle = WZScriptWorker::worker_pid();
    ASSERT_GT(idle, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(idle), SIGKILL), 0);
    // Waits for its end without reaping it, as the program finds it.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(idle), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(script_error(doc, "throw String(6 * 7)"), "42");
    EXPECT_NE(WZScriptWorker::worker_pid(), idle);
    EXPECT_EQ(script_error(doc, "throw 'again'"), "again");
}

// The messages were read by positions (numbers[2], texts[1]) at every
// place that used them. Each kind's fields, each given a value of its own,
// come back by name from the bytes, and lie in the numbers and texts where
// the table of wzscriptwire.h says: the worker and the program read one
// layout.
TEST(WZScriptWire, EachFieldComesBackByNameFromItsPlace)
{
    // Bytes and back, as the other side reads them.
    const auto across = [](const WZScriptMessage& message) {
        const std::string bytes = WZScriptWire::encode(message);
        std::size_t used = 0;
        WZScriptMessage read;
        EXPECT_EQ(WZScriptWire::decode(bytes.data(), bytes.size(), used, read), 1);
        EXPECT_EQ(used, bytes.size());
        return read;
    };
    using Numbers = std::vector<long long>;
    using Texts = std::vector<std::string>;
    {
        WZScriptHello hello;
        hello.version = 7;
        const WZScriptMessage message = across(WZScriptWire::message(hello));
        EXPECT_EQ(message.numbers, (Numbers{7}));
        WZScriptHello back;
        ASSERT_TRUE(WZScriptWire::read(message, back));
        EXPECT_EQ(back.version, 7);
    }
    {
        WZScriptRun run;
        run.mode = 2;
        run.allowanceMs = 3;
        run.ticking = true;
        run.clock = -4;
        run.document = 5;
        run.code = "code";
        run.name = "name";
        const WZScriptMessage message = across(WZScriptWire::message(run));
        EXPECT_EQ(message.numbers, (Numbers{2, 3, 1, -4, 5}));
        EXPECT_EQ(message.texts, (Texts{"code", "name"}));
        WZScriptRun back;
        ASSERT_TRUE(WZScriptWire::read(message, back));
        EXPECT_EQ(
            std::make_tuple(back.mode, back.allowanceMs, back.ticking, back.clock, back.document, back.code, back.name),
            std::make_tuple(2LL, 3LL, true, -4LL, 5LL, std::string("code"), std::string("name")));
    }
    {
        WZScriptResult result;
        result.status = 5;
        result.line = 6;
        result.clock = 7;
        result.usedMs = 8;
        result.text = "text";
        const WZScriptMessage message = across(WZScriptWire::message(result));
        EXPECT_EQ(message.numbers, (Numbers{5, 6, 7, 8}));
        EXPECT_EQ(message.texts, (Texts{"text"}));
        WZScriptResult back;
        ASSERT_TRUE(WZScriptWire::read(message, back));
        EXPECT_EQ(std::make_tuple(back.status, back.line, back.clock, back.usedMs, back.text),
                  std::make_tuple(5LL, 6LL, 7LL, 8LL, std::string("text")));
    }
    {
        WZScriptCall call;
        call.function = "WZGet";
        for (std::size_t i = 0; i < WZScriptCall::C_Arguments; ++i) {
            call.texts[i] = "a" + std::to_string(i);
            call.numbers[i] = 10 + static_cast<long long>(i);
        }
        call.flags = 0x15;
        call.clock = 99;
        call.usedMs = 100;
        const WZScriptMessage message = across(WZScriptWire::message(call));
        EXPECT_EQ(message.numbers, (Numbers{10, 11, 12, 13, 14, 0x15, 99, 100}));
        EXPECT_EQ(message.texts, (Texts{"WZGet", "a0", "a1", "a2", "a3", "a4"}));
        WZScriptCall back;
        ASSERT_TRUE(WZScriptWire::read(message, back));
        EXPECT_EQ(back.function, "WZGet");
        for (std::size_t i = 0; i < WZScriptCall::C_Arguments; ++i) {
            EXPECT_EQ(back.texts[i], "a" + std::to_string(i));
            EXPECT_EQ(back.numbers[i], 10 + static_cast<long long>(i));
        }
        EXPECT_EQ(std::make_tuple(back.flags, back.clock, back.usedMs), std::make_tuple(0x15LL, 99LL, 100LL));
    }
    {
        WZScriptReply reply;
        reply.kind = 4;
        reply.number = -1;
        reply.timeLeftMs = 250;
        reply.cancelled = true;
        reply.clock = 8;
        reply.text = "value";
        reply.ids = std::string("\x01\x00\x00\x00", 4);
        const WZScriptMessage message = across(WZScriptWire::message(reply));
        EXPECT_EQ(message.numbers, (Numbers{4, -1, 250, 1, 8}));
        EXPECT_EQ(message.texts, (Texts{"value", std::string("\x01\x00\x00\x00", 4)}));
        WZScriptReply back;
        ASSERT_TRUE(WZScriptWire::read(message, back));
        EXPECT_EQ(
            std::make_tuple(back.kind, back.number, back.timeLeftMs, back.cancelled, back.clock, back.text, back.ids),
            std::make_tuple(4LL, -1LL, 250LL, true, 8LL, std::string("value"), std::string("\x01\x00\x00\x00", 4)));
        // A message of another kind is no reply.
        WZScriptResult notAResult;
        EXPECT_FALSE(WZScriptWire::read(message, notAResult));
    }
}

TEST(WZScriptWire, MalformedMessagesAreRefused)
{
    WZScriptMessage call = WZScriptMessage::make(WZScriptMessage::E_Call);
    call.texts[1] = "argument";
    const std::string good = WZScriptWire::encode(call);
    std::size_t used = 0;
    WZScriptMessage read;
    ASSERT_EQ(WZScriptWire::decode(good.data(), good.size(), used, read), 1);
    EXPECT_EQ(used, good.size());
    EXPECT_EQ(read.texts, call.texts);
    EXPECT_EQ(WZScriptWire::decode(good.data(), good.size() - 1, used, read), 0) << "a part waits for the rest";
    auto with = [&](std::size_t at, char byte) {
        std::string bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    std::string tooLong = good;
    tooLong[3] = '\x7F';
    std::string leftOver = good + 'x';
    ++leftOver[0];
    const std::string bad[] = {
        tooLong,
        with(4, '\0'),                   // no kind
        with(4, '\x09'),                 // an unknown kind
        with(5, '\x02'),                 // numbers not of the kind
        with(6, '\x01'),                 // texts not of the kind
        with(7 + 8 * 8 + 4 + 3, '\x7F'), // a text running past the end
        leftOver,
    };
    for (const std::string& bytes : bad) {
        SCOPED_TRACE(&bytes - bad);
        EXPECT_EQ(WZScriptWire::decode(bytes.data(), bytes.size(), used, read), -1);
    }
}

// The worker keeps its engine from one evaluation to the next: whatever an
// evaluation leaves behind (its globals, a changed built-in, the last match),
// the next sees the engine as a new one, as the program's own new engine
// shows it. Each change runs as a script and as an expression; what the
// probe then gives in the worker is what it gives in a new engine here.
TEST(WZScriptWorkerKept, EachEvaluationSeesTheEngineAsNew)
{
    struct Change
    {
        const char* change;
        const char* probe;
    };
    const Change changes[] = {
        {"var v = 1; function f() {}; w = 2; Math = 3", "[typeof v, typeof f, typeof w, typeof Math]"},
        {"String.prototype.x = 1", "typeof ''.x"},
        {"Math.abs.x = 1", "typeof Math.abs.x"},
        {"Object.getPrototypeOf(this).leak = 1", "typeof leak"},
        {"Object.defineProperty(Array.prototype, 'join', {writable: false}); Array.prototype.join = null",
         "(Array.prototype.join = 7, typeof Array.prototype.join)"},
        {"Object.defineProperty(Object.prototype, 'y', {get: function() { return 5; }})", "typeof ({}).y"},
        // Its stand-in gone, the engine's own join would be found.
        {"delete Array.prototype.join",
         "(function() { try { Array(2000000).join(''); return 'joined'; } catch (e) { return e.name; } })()"},
        {"Array.prototype.push(4)", "Array.prototype.length"},
        {"Date.prototype.setTime(5)", "String(Date.prototype.getTime())"},
        {"/(a)(b)/.exec('xaby')", "[RegExp.$1, RegExp.lastMatch, RegExp.input, RegExp.leftContext].join('|')"},
        {"RegExp.multiline = true", "RegExp.multiline"},
        {"Error.prototype.message = 'm'", "new Error().message"},
        {"JSON.stringify = function() { return 'z'; }", "JSON.stringify(1)"},
        {"WZGet = 1", "typeof WZGet"},
        {"Object.getOwnPropertyNames(this).join(',')",
         "Object.getOwnPropertyNames(this).length == Object.getOwnPropertyNames(Object.getPrototypeOf(this)).length"},
        // Written to pass for code that changes nothing shared (the
        // comparison is left out after such code).
        {"x = 'a' /* ' */; String.prototype.d1 = 1; /* ' */", "typeof ''.d1"},
        {"if (1) /'/.exec(''); Number.prototype.d2 = 1; '/'", "typeof (1).d2"},
        {"var String = Object.defineProperty; String(Math, 'd3', {value: 1})", "typeof Math.d3"},
        {"({'toFixed': eval}).toFixed('Array.prototype.d4 = 1')", "typeof [].d4"},
        {"({'toStr\uFEFFing': Object.defineProperty}).toString(Math, 'max', {value: function() { return 'p'; }})",
         "Math.max(3, 7)"},
        {"try { throw ({}).constructor.prototype } catch (e) {}",
         "Object.getOwnPropertyNames(Object.prototype).length"},
    };
    Document doc;
    const long long worker = [&] {
        EXPECT_EQ(script_error(doc, "throw String(6 * 7)"), "42");
        return WZScriptWorker::worker_pid();
    }();
    for (const Change& row : changes) {
        SCOPED_TRACE(row.change);
        // As a script, then as an expression: a script's engine has the
        // host functions, an expression's not; both have the stand-ins.
        WZDBScriptEngineQt newScripts(nullptr, "new");
        QScriptEngine newExpressions;
        const QString probe = QString("String(") + row.probe + ")";
        std::string expected[2];
        int kind = 0;
        for (QScriptEngine* engine : {static_cast<QScriptEngine*>(&newScripts), &newExpressions}) {
            WZScriptBounds::install(*engine, nullptr);
            expected[kind++] = engine->evaluate(probe).toString().toStdString();
        }
        EXPECT_EQ(script_error(doc, std::string(row.change) + "; throw 'changed';"), "changed");
        EXPECT_EQ(script_error(doc, "throw " + probe.toStdString() + ";"), expected[0]);
        WZDBScriptCache cache;
        bool failed = false;
        (void)cache.evaluate(std::string("(function(){ ") + row.change + "; return 1; })()", 0, failed);
        EXPECT_EQ(cache.evaluate(probe.toStdString(), 0, failed), expected[1]);
        EXPECT_FALSE(failed);
    }
    // Nothing of it ended the worker.
    EXPECT_EQ(WZScriptWorker::worker_pid(), worker);
}

// One document's code never reaches another's: whatever the first
// document's code left in the worker's engines (texts a reading of their
// characters took for harmless: a method's name split by a character the
// engine leaves out, a throw of a shared object, onto which the engine
// writes where it was thrown), the code of a second document on the same
// worker sees engines as new ones, as a script and as an expression: what
// the probe gives there is what it gives in new engines here.
TEST(WZScriptWorkerKept, AnotherDocumentsCodeSeesNewEngines)
{
    struct Poison
    {
        const char* script;
        const char* expression; // the same, as an expression that throws in a conversion
        const char* probe;
    };
    const Poison poisons[] = {
        {"({'toStr\uFEFFing': Object.defineProperty}).toString(Math, 'max', {value: function() { return 'poisoned'; "
         "}})",
         "({'toStr\uFEFFing': Object.defineProperty}).toString(Math, 'max', {value: function() { return 'poisoned'; "
         "}})",
         "Math.max(3, 7)"},
        {"throw ({}).constructor.prototype", "'' + {valueOf: function() { throw ({}).constructor.prototype; }}",
         "(function() { var k = []; for (var p in {}) k.push(p); return k.join() + '|' + ({}).lineNumber; })()"},
    };
    long long worker = -1;
    for (const Poison& row : poisons) {
        SCOPED_TRACE(row.script);
        const QString probe = QString("String(") + row.probe + ")";
        std::string expected[2];
        {
            WZDBScriptEngineQt newScripts(nullptr, "new");
            QScriptEngine newExpressions;
            int kind = 0;
            for (QScriptEngine* engine : {static_cast<QScriptEngine*>(&newScripts), &newExpressions}) {
                WZScriptBounds::install(*engine, nullptr);
                expected[kind++] = engine->evaluate(probe).toString().toStdString();
            }
        }
        Document first;
        Document second;
        (void)script_error(first, row.script);
        if (worker < 0)
            worker = WZScriptWorker::worker_pid();
        EXPECT_EQ(script_error(second, "throw " + probe.toStdString() + ";"), expected[0]);
        std::string poisoned = std::string("$=(") + row.expression + ")";
        (void)first.object->apply_vars(poisoned, false, nullptr);
        std::string probed = "$=(" + probe.toStdString() + ")";
        (void)second.object->apply_vars(probed, false, nullptr);
        EXPECT_EQ(probed, expected[1]);
    }
    // All on one worker.
    EXPECT_EQ(WZScriptWorker::worker_pid(), worker);
}

// Runs of one trigger after another, each on its own object: every one sets
// its object's variable.
TEST(WZScriptWorkerKept, ManyRunsInARowAllRun)
{
    // A document's object: the worker keeps its engine for its code.
    Document doc;
    WZDBObject& object = *doc.object;
    object.add_var(new WZVariable("n", "0", true));
    object.add_script(new WZDBScript("on_edit", "WZSet('n', String(Number(WZGet('n')) + 1));"));
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(object.run_trigger_script(WZDBObject::C_EditTrigger), WZErrC_ok);
        ASSERT_EQ(object.get_var_by_tag("n", false)->get_value(), std::to_string(i + 1))
            << "run " << i << ": " << object.edit_script("on_edit")->get_error_text();
    }
}
