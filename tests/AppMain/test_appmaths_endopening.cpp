// The program started on a large document whose opening runs code for
// every object (a start-up script each, or a calculated value each), ended
// by the user while that code runs: File Quit, Close, SIGTERM and
// SIGHUP (what a session's logout sends). The request ends the whole
// opening's code, not only the run under way:
//   - no run is handed to the script worker after it, and no worker is
//     started after it (both counted);
//   - the program ends within a bound, whatever the opening had left;
//   - the document is put away as at any quit: its lock is let go and it
//     opens again without a question.
// The program runs in this process, as a user meets it; the signals are
// raised in it, where the program's own handler takes them.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "tests/AppMain/appmathsstart.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>

namespace {

using appmathsstart::End;
using appmathsstart::FreshHome;

// Objects of the document, each with code its opening runs.
const int C_Objects = 1000;
// A run of the code: long enough for the window's events to be served
// while it runs (the user acts then), short beside every limit.
const char* const C_Busy = "var t = Date.now(); while (Date.now() - t < 20) {}";
// The user acts once this many runs of the opening were handed over: well
// into its code, wherever the machine's speed puts that in time.
const long C_RunsBeforeAct = 20;
// The program has ended within a second of the request on a quiet machine
// (appmathsstart::C_EndPromiseMs, measured by bench_quit). What is left
// after the request is the opening's own work on its 1000 exercises (the
// window's list, the save), which the sanitizers slow most: twice the
// allowance of the other endings, still well below what the code left
// would take (980 runs of 20 ms).
const qint64 C_EndAllowedMs = 2 * appmathsstart::C_EndAllowedMs;
// Time given to the program after the user acted; one still open then is
// closed by the test.
const qint64 C_GiveUpMs = 60000;

// Makes the document at `path`: C_Objects exercises of one spec whose
// start-up script, or whose calculated value, is the busy code.
void make_large_document(const std::string& path, bool expression)
{
    WZApplication maker;
    MathsDB db;
    ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
    ASSERT_EQ(WZErrC_ok, db.start());
    // Worked out here too, a value is stopped at once, and its text and
    // form fail at once for the other objects; the opening forgets that.
    const dbtest::ShortLimits quick(100, 1);
    auto* spec = new WZObjectSpec("Busy");
    ASSERT_FALSE(iswzwarn(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1)));
    const std::string busy = C_Busy;
    spec->set_text(expression ? "$<d> = eval(\"$=((function(){ " + busy + " return 1; })())\");\n"
                              : "@Script on_startup >\"" + busy + "\"<;\n");
    ASSERT_EQ(WZErrC_ok, spec->parse(nullptr));
    for (int i = 0; i < C_Objects; ++i) {
        Exercise* exercise = nullptr;
        ASSERT_EQ(WZErrC_ok, db.create_exercise(exercise));
        ASSERT_EQ(WZErrC_ok, exercise->apply_objectspec(*spec));
    }
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    EXPECT_EQ(WZErrC_ok, db.unload());
    get_wzerror()->clear_all();
}

// The runs of document code handed to the worker so far.
long runs_handed()
{
    return WZDBScript::engines_built() + WZDBScriptCache::engines_built();
}

// What one start saw from the request on.
struct Seen
{
    bool acted = false;
    long runsAfter = 0;   // runs handed to the worker after the request
    long startsAfter = 0; // workers started after the request
    qint64 endedMs = -1;  // from the request to the program's end
    bool closedByTest = false;
    bool timedOut = false;
    int result = WZErrC_ok;
};

Seen start_and_end(const std::string& path, End end)
{
    Seen seen;
    WZScriptWorker::shut_down();
    QElapsedTimer clock;
    long runsAtAct = 0;
    long startsAtAct = 0;
    const long runsAtStart = runs_handed();
    seen.result = appmathsstart::start_with_file(
        path,
        [&](AppMaths& app, QTimer& watch) {
            MathsMainQt* window = appmathsstart::window_past_dialogs(app);
            if (window == nullptr)
                return;
            if (!seen.acted) {
                if (runs_handed() - runsAtStart < C_RunsBeforeAct)
                    return;
                seen.acted = true;
                clock.start();
                appmathsstart::request_end(*window, end);
                // A signal is read by the program at its next turn of
                // events: a run handed over meanwhile came before the
                // request as the program sees it.
                for (int turns = 0; !WZScriptWorker::ending() && turns < 1000; ++turns)
                    QCoreApplication::processEvents();
                runsAtAct = runs_handed();
                startsAtAct = WZScriptWorker::starts();
                return;
            }
            if (clock.elapsed() > C_GiveUpMs) {
                seen.closedByTest = true;
                watch.stop();
                window->close();
            }
        },
        seen.timedOut, 10 * C_GiveUpMs);
    if (seen.acted) {
        seen.endedMs = clock.elapsed();
        seen.runsAfter = runs_handed() - runsAtAct;
        seen.startsAfter = WZScriptWorker::starts() - startsAtAct;
    }
    get_wzerror()->clear_all();
    return seen;
}

void end_during_opening(bool expression)
{
    const std::string path = wztest::temp_dir() + "/large" + MathsDB::C_FileExtension;
    make_large_document(path, expression);
    for (End end : {End::Quit, End::Close, End::Sigterm, End::Sighup}) {
        SCOPED_TRACE(appmathsstart::end_name(end));
        const FreshHome home;
        const Seen seen = start_and_end(path, end);
        EXPECT_FALSE(seen.timedOut);
        ASSERT_TRUE(seen.acted) << "the opening ran its code";
        EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
        EXPECT_FALSE(iswzwarn(seen.result)) << seen.result;
        EXPECT_EQ(seen.runsAfter, 0) << "no run was handed over after the request";
        EXPECT_EQ(seen.startsAfter, 0) << "no worker was started after the request";
        EXPECT_LT(seen.endedMs, C_EndAllowedMs) << "the program ended soon after the request";
        appmathsstart::expect_put_away(path, [](const MathsDB& again) { EXPECT_GE(again.get_nobjects(), C_Objects); });
    }
}

} // namespace

TEST(AppMathsEndDuringOpening, StartUpScriptsOfALargeDocumentEndAtOnce)
{
    end_during_opening(/*expression=*/false);
}

TEST(AppMathsEndDuringOpening, CalculatedValuesOfALargeDocumentEndAtOnce)
{
    end_during_opening(/*expression=*/true);
}
