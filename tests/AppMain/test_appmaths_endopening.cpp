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
// raised in it, where the program's own handler takes them. Each case is
// a suite of its own (a process with its own time-out: each starts the
// program several times, minutes on a loaded machine):
//   AppMathsEndDuringOpening(BySignal), AppMathsEndDuringOpeningOfValues
//       (BySignal): 1 000 objects of busy code (start-up scripts,
//       calculated values), each end after 20 runs (Quit and Close, or
//       SIGTERM and SIGHUP);
//   AppMathsEndAtAStartUpPrompt: 30 objects whose start-up script prompts;
//       Close (as the window system sends it) and Ctrl+Q at the first
//       prompt end the program with no second prompt, Cancel ends the
//       opening's prompts;
//   AppMathsEndDuringALargeOpening: 10 000 objects, SIGTERM, Close and
//       Quit early, halfway and late in the opening's walk of them;
//   AppMathsEndDuringOpeningOfLargeValues: start-up scripts that each set
//       a value of 4 MB, over a document with a journal of the user's
//       steps, every end after a few runs: nothing of what the scripts made
//       is written, the document and the journal are as they were; and a
//       journal of 24 MB of the user's steps, SIGTERM, Quit and Close while
//       the load reads it: the program ends within the allowance, with no
//       box, the journal as it was;
//   AppMathsQuitDuringARecovery: a damaged document, its question answered
//       Auto-Saved, then Ctrl+Q at every turn of the program's events until
//       the salvage runs: the program ends by itself, the files as they
//       were.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzlockfile.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzscriptprompter.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibDatabase/qt/wzdbstepthreadqt.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "tests/AppMain/appmathsstart.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/common/wztest.h"
#include "tests/common/wzturns.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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
// (appmathsstart::C_EndPromiseMs, measured by bench_quit): the opening
// ends its walk of the objects, and nothing is planned, listed or saved for
// the window going away. The allowance of every end, well below what the
// code left would take (980 runs of 20 ms).
const qint64 C_EndAllowedMs = appmathsstart::C_EndAllowedMs;
// Time given to the program after the user acted; one still open then is
// closed by the test.
const qint64 C_GiveUpMs = 60000;

// Makes the document at `path`: `objects` exercises, of one spec whose
// start-up script, or whose calculated value, is the busy code (those
// `coded` takes, when given; the others have none).
void make_large_document(const std::string& path, bool expression, int objects = C_Objects,
                         const std::function<bool(int)>& coded = nullptr)
{
    WZApplication maker;
    MathsDB db;
    ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
    ASSERT_EQ(WZErrC_ok, db.start());
    // Worked out here too, a value is stopped at once, and its text and
    // form fail at once for the other objects; the opening forgets that.
    const dbtest::ShortLimits quick(100, 1);
    const std::string busy = C_Busy;
    const std::string text = expression ? "$<d> = eval(\"$=((function(){ " + busy + " return 1; })())\");\n"
                                        : "@Script on_startup >\"" + busy + "\"<;\n";
    ASSERT_EQ(static_cast<size_t>(objects), appmathsstart::add_spec_exercises(db, "Busy", text, objects, coded).size());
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

// Starts the program on the document at `path` and asks for its end
// (`end`) once `runsBeforeAct` runs of its opening were handed over.
Seen start_and_end(const std::string& path, End end, long runsBeforeAct = C_RunsBeforeAct)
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
                if (runs_handed() - runsAtStart < runsBeforeAct)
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

// What every end during an opening must show: the program ended by itself,
// within the allowance, with no run or worker started after the request.
// False when the opening never reached the request.
bool expect_ended_at_once(const Seen& seen)
{
    EXPECT_FALSE(seen.timedOut);
    EXPECT_TRUE(seen.acted) << "the opening ran its code";
    if (!seen.acted)
        return false;
    EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
    EXPECT_FALSE(iswzwarn(seen.result)) << seen.result;
    EXPECT_EQ(seen.runsAfter, 0) << "no run was handed over after the request";
    EXPECT_EQ(seen.startsAfter, 0) << "no worker was started after the request";
    EXPECT_LT(seen.endedMs, C_EndAllowedMs) << "the program ended within the allowance";
    return true;
}

void end_during_opening(bool expression, const std::vector<End>& ends)
{
    const std::string path = wztest::temp_dir() + "/large" + MathsDB::C_FileExtension;
    make_large_document(path, expression);
    for (End end : ends) {
        SCOPED_TRACE(appmathsstart::end_name(end));
        const FreshHome home;
        if (!expect_ended_at_once(start_and_end(path, end)))
            return;
        appmathsstart::expect_put_away(path, [](const MathsDB& again) { EXPECT_GE(again.get_nobjects(), C_Objects); });
    }
}

} // namespace

TEST(AppMathsEndDuringOpening, StartUpScriptsOfALargeDocumentEndAtOnce)
{
    end_during_opening(/*expression=*/false, {End::Quit, End::Close});
}

TEST(AppMathsEndDuringOpeningBySignal, StartUpScriptsOfALargeDocumentEndAtOnce)
{
    end_during_opening(/*expression=*/false, {End::Sigterm, End::Sighup});
}

TEST(AppMathsEndDuringOpeningOfValues, CalculatedValuesOfALargeDocumentEndAtOnce)
{
    end_during_opening(/*expression=*/true, {End::Quit, End::Close});
}

TEST(AppMathsEndDuringOpeningOfValuesBySignal, CalculatedValuesOfALargeDocumentEndAtOnce)
{
    end_during_opening(/*expression=*/true, {End::Sigterm, End::Sighup});
}

namespace {

// A document whose opening prompts once per object: C_Prompting exercises
// of one spec whose start-up script asks a question.
const int C_Prompting = 30;

void make_prompting_document(const std::string& path)
{
    WZApplication maker;
    MathsDB db;
    ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
    ASSERT_EQ(WZErrC_ok, db.start());
    ASSERT_EQ(static_cast<size_t>(C_Prompting),
              appmathsstart::add_spec_exercises(
                  db, "Asking", "@Script on_startup >\"WZPromptText('How many questions?', '10');\"<;\n", C_Prompting)
                  .size());
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    EXPECT_EQ(WZErrC_ok, db.unload());
    get_wzerror()->clear_all();
}

// The prompt the program shows, null when none.
QInputDialog* prompt_shown()
{
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QInputDialog*>(shown); dialog != nullptr && dialog->isVisible())
            return dialog;
    return nullptr;
}

// What the user does while the opening's first prompt is up.
enum class AtPrompt {
    Close,  // the window system's Close of the main window (a logout sends it first)
    Quit,   // Ctrl+Q, typed in the prompt
    Cancel, // Esc in the prompt
};

const char* at_prompt_name(AtPrompt act)
{
    switch (act) {
    case AtPrompt::Close:
        return "the window system's Close";
    case AtPrompt::Quit:
        return "Ctrl+Q in the prompt";
    case AtPrompt::Cancel:
        return "Cancel";
    }
    return "";
}

struct Prompted
{
    int prompts = 0; // prompts shown
    bool acted = false;
    qint64 endedMs = -1; // from the act to the program's end
    bool opened = false; // the document opened after a Cancel
    bool closedByTest = false;
    bool timedOut = false;
    int result = WZErrC_ok;
};

Prompted start_and_act_at_prompt(const std::string& path, AtPrompt act)
{
    Prompted seen;
    QElapsedTimer clock;
    const appmathsstart::EventHook counter([&](QObject* object, QEvent* event) {
        if (event->type() == QEvent::Show && qobject_cast<QInputDialog*>(object) != nullptr)
            ++seen.prompts;
    });
    seen.result = appmathsstart::start_with_file(
        path,
        [&](AppMaths& app, QTimer& watch) {
            MathsMainQt* window = app.get_main_window();
            QInputDialog* prompt = prompt_shown();
            if (window == nullptr)
                return;
            if (!seen.acted) {
                if (prompt == nullptr)
                    return;
                seen.acted = true;
                clock.start();
                switch (act) {
                case AtPrompt::Close:
                    // As the window system asks: through the window, where
                    // Qt drops the Close of a window a modal dialog holds.
                    window->windowHandle()->close();
                    break;
                case AtPrompt::Quit:
                    QTest::keyClick(prompt->focusWidget() != nullptr ? prompt->focusWidget() : prompt, Qt::Key_Q,
                                    Qt::ControlModifier);
                    break;
                case AtPrompt::Cancel:
                    QTest::keyClick(prompt->focusWidget() != nullptr ? prompt->focusWidget() : prompt, Qt::Key_Escape);
                    break;
                }
                return;
            }
            if (act == AtPrompt::Cancel && prompt == nullptr && window->is_loaded() && !WZScriptWorker::busy()) {
                seen.opened = true;
                watch.stop();
                window->close();
                return;
            }
            // Given its time, a program that did not end is ended by the
            // test: every prompt still to come cancelled, then its window
            // closed.
            if (clock.elapsed() < C_GiveUpMs)
                return;
            seen.closedByTest = true;
            if (prompt != nullptr) {
                prompt->reject();
                return;
            }
            if (window->is_loaded() && !WZScriptWorker::busy()) {
                watch.stop();
                window->close();
            }
        },
        seen.timedOut, 120000);
    if (seen.acted)
        seen.endedMs = clock.elapsed();
    get_wzerror()->clear_all();
    return seen;
}

} // namespace

// A start-up trigger that prompts asks once per object. Close (as a logout
// sends it) and Quit while its first prompt is up were lost: the prompt
// held the main window, and Cancel ended only that object's run, so the
// window stayed in prompts. Each now cancels the prompt, and the rest of
// the opening's code (with its prompts) does not run: the program ends
// within the allowance, after one prompt. Cancel ends the opening's
// prompts: the document opens after one prompt.
TEST(AppMathsEndAtAStartUpPrompt, CloseQuitAndCancelAtAStartUpPromptEndItsPrompts)
{
    const std::string path = wztest::temp_dir() + "/asking" + MathsDB::C_FileExtension;
    make_prompting_document(path);
    for (AtPrompt act : {AtPrompt::Quit, AtPrompt::Cancel, AtPrompt::Close}) {
        SCOPED_TRACE(at_prompt_name(act));
        const FreshHome home;
        WZScriptWorker::shut_down();
        const Prompted seen = start_and_act_at_prompt(path, act);
        EXPECT_FALSE(seen.timedOut);
        ASSERT_TRUE(seen.acted) << "the opening prompted";
        EXPECT_EQ(seen.prompts, 1) << "no prompt after the first";
        EXPECT_FALSE(iswzwarn(seen.result)) << seen.result;
        if (act == AtPrompt::Cancel) {
            EXPECT_TRUE(seen.opened) << "the document opened";
        } else {
            EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
            EXPECT_LT(seen.endedMs, appmathsstart::C_EndAllowedMs) << "within the allowance";
        }
        // Looked at with no one to answer: its opening's prompts are
        // answered as cancelled.
        WZScriptPrompter* const shown = WZScriptPrompter::install(nullptr);
        appmathsstart::expect_put_away(path,
                                       [](const MathsDB& again) { EXPECT_GE(again.get_nobjects(), C_Prompting); });
        WZScriptPrompter::install(shown);
    }
}

namespace {

// A document of C_Huge exercises. The opening walks them all; C_RunsAt of
// them at its start, C_RunsAt halfway and C_RunsAt at its end have a
// start-up script of the busy code, where the end is asked for.
const int C_Huge = 10000;
const int C_RunsAt = 20;

bool coded_in_huge(int index)
{
    return index < C_RunsAt || (index >= C_Huge / 2 && index < C_Huge / 2 + C_RunsAt) || index >= C_Huge - C_RunsAt;
}

} // namespace

// An end asked for during a large opening waited for the opening: the rest
// of its objects were walked and the window's list was filled for 10 000
// exercises before the program ended (12 to 19.5 s). Asked early, halfway
// and late in the opening's walk, by SIGTERM, Close and Quit, the program
// now ends within the allowance of any end, and the document is whole.
TEST(AppMathsEndDuringALargeOpening, ALargeOpeningEndsWithinTheAllowanceWhereverTheEndIsAsked)
{
    const std::string path = wztest::temp_dir() + "/huge" + MathsDB::C_FileExtension;
    make_large_document(path, /*expression=*/false, C_Huge, coded_in_huge);
    // The end is asked for halfway through the runs of one place.
    const struct
    {
        const char* name;
        long runsBeforeAct;
    } points[] = {{"early", C_RunsAt / 2}, {"halfway", C_RunsAt + C_RunsAt / 2}, {"late", 2 * C_RunsAt + C_RunsAt / 2}};
    for (const auto& point : points) {
        for (End end : {End::Sigterm, End::Close, End::Quit}) {
            SCOPED_TRACE(std::string(point.name) + ", " + appmathsstart::end_name(end));
            const FreshHome home;
            if (!expect_ended_at_once(start_and_end(path, end, point.runsBeforeAct)))
                return;
            appmathsstart::expect_put_away(path, [](const MathsDB& again) { EXPECT_GE(again.get_nobjects(), C_Huge); });
        }
    }
}

namespace {

// A document's files before a start: its text and its journal.
struct SetBefore
{
    std::string path;
    std::string journal;
    std::string document;
    std::string steps;
};

// Makes the document at `path`: `objects` exercises of one spec of the
// text given, saved; then the user's step that `step` makes, journalled,
// as a program killed after it leaves it.
SetBefore make_killed_after_a_step(const std::string& path, const std::string& specText, int objects,
                                   const std::function<void(MathsDB&, const std::vector<Exercise*>&)>& step)
{
    const appmathsstart::AsTheProgram maker;
    MathsDB db;
    EXPECT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
    EXPECT_EQ(WZErrC_ok, db.start());
    const std::vector<Exercise*> made = appmathsstart::add_spec_exercises(db, "Valued", specText, objects);
    EXPECT_EQ(WZErrC_ok, db.save(false, false, false));
    step(db, made);
    EXPECT_EQ(WZErrC_ok, db.save_partial("The user's step"));
    SetBefore set{path, db.get_partial_file(), wztest::read_file(path), wztest::read_file(db.get_partial_file())};
    EXPECT_FALSE(set.steps.empty());
    // Killed: the document is not unloaded, and every file of its set stays.
    get_wzerror()->clear_all();
    return set;
}

// After the program ended: the document and its journal as they were, and
// its lock let go.
void expect_as_it_was(const SetBefore& set)
{
    EXPECT_TRUE(set.document == wztest::read_file(set.path)) << "the document changed";
    const std::string after = wztest::read_file(set.journal);
    EXPECT_TRUE(set.steps == after) << "the journal of " << set.steps.size() << " bytes has " << after.size();
    const appmathsstart::AsTheProgram looker;
    WZLockFile lock;
    EXPECT_EQ(WZErrC_ok, lock.lock(set.path, false)) << "its lock was let go";
    (void)lock.unlock(); // only looked at
    get_wzerror()->clear_all();
}

// Exercises whose start-up script sets a value of the most a variable
// holds (4 MB); the end is asked for once C_ValuedBeforeAct of them ran.
const int C_Valued = 12;
const long C_ValuedBeforeAct = 4;

} // namespace

// Start-up scripts that each set a value of 4 MB: an end during the opening
// was acted on after the opening's values had been journalled (tens of
// seconds for a journal of hundreds of megabytes, which every later start
// replayed at "Loading..."). What an opening cut short made is its own: the
// program ends within the allowance, and the document and the journal of
// the user's step (an exercise added) are as they were, so that the next
// open has all the user had and makes the values again.
TEST(AppMathsEndDuringOpeningOfLargeValues, StartUpScriptsSettingLargeValuesEndAtOnceAndKeepNothing)
{
    const std::string specText = "$<v> = init(\"\");\n@Script on_startup >\"var s = 'v'; while (s.length < 4194304) "
                                 "s += s; WZSet('v', s);\"<;\n";
    for (End end : {End::Quit, End::Close, End::Sigterm, End::Sighup}) {
        SCOPED_TRACE(appmathsstart::end_name(end));
        const FreshHome home;
        const SetBefore set = make_killed_after_a_step(wztest::temp_dir() + "/valued" + MathsDB::C_FileExtension,
                                                       specText, C_Valued,
                                                       [](MathsDB& db, const std::vector<Exercise*>&) {
                                                           Exercise* own = nullptr;
                                                           EXPECT_EQ(WZErrC_ok, db.create_exercise(own));
                                                       });
        if (!expect_ended_at_once(start_and_end(set.path, end, C_ValuedBeforeAct)))
            return;
        expect_as_it_was(set);
    }
}

namespace {

// Exercises given a value of 4 MB each after the last save: a journal of
// 24 MB, which a start reads and replays for seconds.
const int C_Journalled = 6;

struct InLoad
{
    bool acted = false;
    int boxesAfter = 0; // dialogs shown after the request
    qint64 endedMs = -1;
    bool closedByTest = false;
    bool timedOut = false;
    int result = WZErrC_ok;
};

// Starts the program on the document and asks for its end at the first
// turn of its events while the load reads it (the document named, the load
// window still over the main window).
InLoad start_and_end_in_load(const std::string& path, End end)
{
    InLoad seen;
    QElapsedTimer clock;
    const appmathsstart::EventHook shows([&](QObject* object, QEvent* event) {
        if (seen.acted && event->type() == QEvent::Show && qobject_cast<QDialog*>(object) != nullptr)
            ++seen.boxesAfter;
    });
    seen.result = appmathsstart::start_with_file(
        path,
        [&](AppMaths& app, QTimer& watch) {
            MathsMainQt* window = app.get_main_window();
            if (window == nullptr)
                return;
            if (!seen.acted) {
                const WZDBLoadQt* overlay = window->findChild<WZDBLoadQt*>();
                // Opened without a turn of events during its load: closed,
                // as the user would once able to.
                if (overlay == nullptr && window->is_loaded()) {
                    watch.stop();
                    window->close();
                    return;
                }
                if (overlay == nullptr || !overlay->isVisible() || window->get_db().get_filename().empty())
                    return;
                seen.acted = true;
                clock.start();
                appmathsstart::request_end(*window, end);
                return;
            }
            if (clock.elapsed() < C_GiveUpMs)
                return;
            seen.closedByTest = true;
            watch.stop();
            window->close();
        },
        seen.timedOut, 4 * C_GiveUpMs);
    if (seen.acted)
        seen.endedMs = clock.elapsed();
    get_wzerror()->clear_all();
    return seen;
}

} // namespace

// A start that replayed a journal of large values sat at "Loading..." until
// the replay was done (70 s for one of 168 MB), hearing neither SIGTERM nor
// Quit. The load now lets the window's events through as it reads, and an
// end stops it at the next piece: the program ends within the allowance,
// with no box about the stopped read, and the document and its journal are
// as they were for the next start.
TEST(AppMathsEndDuringOpeningOfLargeValues, AStartReplayingALargeJournalEndsAtOnceAndKeepsIt)
{
    for (End end : {End::Sigterm, End::Quit, End::Close}) {
        SCOPED_TRACE(appmathsstart::end_name(end));
        const FreshHome home;
        const SetBefore set = make_killed_after_a_step(
            wztest::temp_dir() + "/journalled" + MathsDB::C_FileExtension, "$<v> = init(\"\");\n", C_Journalled,
            [](MathsDB&, const std::vector<Exercise*>& made) {
                for (size_t i = 0; i < made.size(); ++i)
                    made[i]->set_var_value("v", std::string(WZVariable::C_MaxValueSize, static_cast<char>('a' + i)),
                                           false);
            });
        ASSERT_GT(set.steps.size(), C_Journalled * WZVariable::C_MaxValueSize);
        const InLoad seen = start_and_end_in_load(set.path, end);
        EXPECT_FALSE(seen.timedOut);
        ASSERT_TRUE(seen.acted) << "the load let the window's events through";
        EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
        EXPECT_FALSE(iswzwarn(seen.result)) << seen.result;
        EXPECT_EQ(seen.boxesAfter, 0) << "no box after the end";
        EXPECT_LT(seen.endedMs, C_EndAllowedMs) << "the program ended within the allowance";
        expect_as_it_was(set);
    }
}

namespace {

// Exercises of the damaged document: enough that its salvage reads for a
// while, few enough for a start per turn.
const int C_Damaged = 200;

// A document saved and checked (its auto-saved copy made), then one
// exercise added and journalled and the program killed; then a disk writes
// zeros over the text's last record in place. Its files before any start.
SetBefore make_damaged_document(const std::string& path)
{
    SetBefore set;
    {
        const appmathsstart::AsTheProgram maker;
        MathsDB db;
        EXPECT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
        EXPECT_EQ(WZErrC_ok, db.start());
        for (int i = 0; i < C_Damaged; ++i) {
            Exercise* made = nullptr;
            EXPECT_EQ(WZErrC_ok, db.create_exercise(made));
        }
        EXPECT_EQ(WZErrC_ok, db.save(false, false, /*validate=*/true));
        Exercise* later = nullptr;
        EXPECT_EQ(WZErrC_ok, db.create_exercise(later));
        EXPECT_EQ(WZErrC_ok, db.save_partial("The user's step"));
        set.path = path;
        set.journal = db.get_partial_file();
        get_wzerror()->clear_all();
    } // killed
    const std::string saved = wztest::read_file(path);
    const size_t record = saved.rfind("@O:\n{");
    EXPECT_NE(std::string::npos, record);
    if (record == std::string::npos)
        return set;
    std::string damaged = saved;
    const size_t end = saved.find("}\n", record) + 2;
    std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(record), damaged.begin() + static_cast<std::ptrdiff_t>(end),
              '\0');
    wztest::write_file(path, damaged);
    set.document = wztest::read_file(path);
    set.steps = wztest::read_file(set.journal);
    return set;
}

// What one start saw: the question answered Auto-Saved, then Ctrl+Q typed
// `turns` turns later.
struct QuitAtTurn
{
    bool answered = false;
    bool typed = false;
    bool salvaging = false; // the salvage's step ran as the Quit was typed
    int boxesAfter = 0;     // boxes shown after the Quit
    bool closedByTest = false;
    bool timedOut = false;
    int result = -1;
};

QuitAtTurn quit_at_turn(const std::string& path, int turns)
{
    QuitAtTurn seen;
    QElapsedTimer clock;
    const appmathsstart::EventHook shows([&](QObject* object, QEvent* event) {
        if (seen.typed && event->type() == QEvent::Show && qobject_cast<QDialog*>(object) != nullptr
            && static_cast<QWidget*>(object)->isWindow())
            ++seen.boxesAfter;
    });
    seen.result = appmathsstart::start_with_file(
        path,
        [&](AppMaths& app, QTimer& watch) {
            MathsMainQt* window = app.get_main_window();
            if (window == nullptr)
                return;
            if (!seen.answered) {
                auto* box = qobject_cast<WZMessageBoxQt*>(QApplication::activeModalWidget());
                if (box == nullptr || box->windowTitle() != "Corrupt File")
                    return;
                for (QPushButton* button : box->findChildren<QPushButton*>())
                    if (button->text() == QString::fromStdString(WZDBLoadQt::C_AutoSaved) && button->isVisible()) {
                        seen.answered = true;
                        wztest::after_turns(turns, *window, [&seen, &clock, window] {
                            seen.typed = true;
                            seen.salvaging = WZDBStepThreadQt::running(*window);
                            clock.start();
                            QApplication::setActiveWindow(window);
                            QWidget* focus = QApplication::focusWidget();
                            QTest::keyClick(focus != nullptr ? focus : window, Qt::Key_Q, Qt::ControlModifier);
                        });
                        QTest::mouseClick(button, Qt::LeftButton);
                        return;
                    }
                return;
            }
            if (!seen.typed || clock.elapsed() < C_GiveUpMs)
                return;
            // Not heard: the test ends it, answering what is asked.
            seen.closedByTest = true;
            if (QWidget* front = QApplication::activeModalWidget()) {
                front->close();
                return;
            }
            watch.stop();
            window->close();
        },
        seen.timedOut, 4 * C_GiveUpMs);
    get_wzerror()->clear_all();
    return seen;
}

// The most turns from the answer that are tried: well past the salvage's
// start, which the turns stop at once the Quit met it twice.
const int C_MostTurns = 100;

} // namespace

// Ctrl+Q typed at every turn of the program's events after Auto-Saved was
// pressed in the question about a damaged document: the box going, the
// step that starts the salvage, its thread starting and reading. Wherever
// it falls the Quit is heard: the program ends by itself with status 0,
// nothing is asked after it, and the document, its journal and its lock
// are as they were.
TEST(AppMathsQuitDuringARecovery, CtrlQAtEveryTurnAfterAutoSavedEndsTheProgram)
{
    int salvaging = 0; // starts whose Quit met the salvage's step
    for (int turns = 0; turns < C_MostTurns && salvaging < 2; ++turns) {
        SCOPED_TRACE("Ctrl+Q " + std::to_string(turns) + " turns after Auto-Saved");
        const FreshHome home;
        const SetBefore set = make_damaged_document(wztest::temp_dir() + "/damaged" + std::to_string(turns)
                                                    + MathsDB::C_FileExtension);
        const QuitAtTurn seen = quit_at_turn(set.path, turns);
        ASSERT_TRUE(seen.answered) << "the damage was asked about";
        ASSERT_TRUE(seen.typed);
        EXPECT_FALSE(seen.timedOut);
        EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
        EXPECT_EQ(seen.result, 0);
        EXPECT_EQ(seen.boxesAfter, 0) << "nothing asked after the Quit";
        expect_as_it_was(set);
        salvaging += seen.salvaging ? 1 : 0;
    }
    EXPECT_EQ(salvaging, 2) << "the turns reached the salvage";
}
