// The program on a document whose stick has no room left, as a user meets
// it: every write in the document's folder fails as a full disk fails it
// (the fault layer of the database's tests), while the journal, in the
// program's own folders, takes every step.
//   Save:  File > Save tells that there is no space left, and Return on
//          its box leaves the program running with its window; the
//          autosave that fails at the next cycles tells nothing more.
//   Quit:  tells once that the document was not saved, and the program
//          ends with status 0, the document on the stick as it was and
//          every step in the journal: the next open holds every step.
//   A box left unanswered (the Save's, the Quit's, or one that tells
//          nothing of the stick) stays, with the window, through every
//          cycle's failing autosave; nothing is shown over it, a failure
//          it held back is told once it is answered, and only the user's
//          Quit ends the program, with status 0.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzdbstepthreadqt.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wzwrappedtextqt.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "tests/AppMain/appmathsstart.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using appmathsstart::FreshHome;

// Steps the user makes before the stick fills up, each one journalled.
const int C_Steps = 3;
// Cycles of the window run after the Save's box, each with its autosave.
const int C_Cycles = 3;

// The error dialog in front; null when none is.
WZErrorQt* error_box()
{
    return qobject_cast<WZErrorQt*>(QApplication::activeModalWidget());
}

// Return where the box has the keys, as a user answers it.
void press_return(WZErrorQt& box)
{
    QApplication::setActiveWindow(&box);
    QWidget* keys = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &box;
    QTest::keyClick(keys, Qt::Key_Return);
}

// The user's steps, each journalled.
void make_steps(MathsMainQt& window)
{
    auto& db = static_cast<MathsDB&>(window.get_db());
    for (int i = 0; i < C_Steps; ++i) {
        Exercise* exercise = nullptr;
        ASSERT_EQ(WZErrC_ok, db.create_exercise(exercise));
        ASSERT_EQ(WZErrC_ok, db.complete_operation("Add exercise"));
    }
}

enum class Stage { Opening, Saved, Cycled, Quit };

// What the run saw.
struct Seen
{
    Stage stage = Stage::Opening;
    std::vector<std::string> boxes; // the error boxes, in order
    std::vector<Stage> boxStages;   // the stage each came at
    bool windowAfterSave = false;   // the window was there after the Save's box
    int failedBeforeCycles = 0;
    int failedAfterCycles = 0;
    bool timedOut = false;
    int result = -1;
};

} // namespace

TEST(AppMathsFullStick, SaveTellsTheCauseOnceAndTheProgramGoesOnThenQuitKeepsEveryStep)
{
    const FreshHome home;
    const std::string stick = wztest::temp_dir() + "/stick";
    ASSERT_EQ(0, ::mkdir(stick.c_str(), 0700));
    const std::string path = stick + "/practice" + MathsDB::C_FileExtension;
    appmathsstart::make_document(path, [](MathsDB&, Exercise&) {});
    const std::string onStick = wztest::read_file(path);
    ASSERT_FALSE(onStick.empty());

    // Every write in the stick's folder fails as on a full disk, once the
    // steps are made.
    std::unique_ptr<syscallfaults::Fault> full;
    const auto fill_the_stick = [&] {
        full = std::make_unique<syscallfaults::Fault>(syscallfaults::Call::Write, ENOSPC, syscallfaults::within(stick));
    };
    Seen seen;
    QPointer<MathsMainQt> window;
    seen.result = appmathsstart::start_with_file(
        path,
        [&](AppMaths& app, QTimer&) {
            if (WZErrorQt* box = error_box()) {
                // Each box is answered once: a repeat of this tick inside
                // its loop finds it hidden.
                if (!box->isVisible())
                    return;
                seen.boxes.push_back(box->form().errorField->text().toStdString());
                seen.boxStages.push_back(seen.stage);
                press_return(*box);
                return;
            }
            if (QApplication::activeModalWidget() != nullptr) {
                appmathsstart::window_past_dialogs(app);
                return;
            }
            switch (seen.stage) {
            case Stage::Opening: {
                window = app.get_main_window();
                if (!appmathsstart::opened(window.data()))
                    return;
                make_steps(*window);
                fill_the_stick();
                seen.stage = Stage::Saved;
                // Queued: the box of the Save comes up in its own turn.
                QTimer::singleShot(0, window, [&window] { window->findChild<QAction*>("actionSave")->trigger(); });
                return;
            }
            case Stage::Saved:
                if (seen.boxes.empty())
                    return;
                seen.windowAfterSave = !window.isNull() && window->isVisible();
                if (window.isNull())
                    return;
                // The user is idle: each cycle autosaves, onto the full
                // stick.
                seen.failedBeforeCycles = full->failed();
                for (int i = 0; i < C_Cycles; ++i) {
                    window->get_interact_timer().stop();
                    window->periodic_timer_expired();
                    window->frequent_timer_expired();
                }
                seen.stage = Stage::Cycled;
                return;
            case Stage::Cycled:
                // An autosave writes its files on a thread of its own: what
                // it tried is counted once it has returned.
                if (WZDBStepThreadQt::running(*window))
                    return;
                seen.failedAfterCycles = full->failed();
                seen.stage = Stage::Quit;
                QTimer::singleShot(0, window, [&window] { window->findChild<QAction*>("actionQuit")->trigger(); });
                return;
            case Stage::Quit:
                return;
            }
        },
        seen.timedOut);
    full.reset();
    get_wzerror()->clear_all();

    EXPECT_FALSE(seen.timedOut);
    ASSERT_GE(seen.boxes.size(), 1u) << "the Save told nothing";
    EXPECT_EQ(Stage::Saved, seen.boxStages[0]);
    EXPECT_NE(seen.boxes[0].find("no space left for " + path), std::string::npos) << seen.boxes[0];
    EXPECT_TRUE(seen.windowAfterSave) << "Return on the Save's box ended the program";
    EXPECT_EQ(Stage::Quit, seen.stage) << "the program ended before its Quit";
    EXPECT_GT(seen.failedAfterCycles, seen.failedBeforeCycles) << "no autosave tried the stick";
    ASSERT_EQ(2u, seen.boxes.size()) << "one box for the Save, one for the Quit";
    EXPECT_EQ(Stage::Quit, seen.boxStages[1]);
    EXPECT_NE(seen.boxes[1].find("no space left for " + path), std::string::npos) << seen.boxes[1];
    EXPECT_NE(seen.boxes[1].find("changes are kept"), std::string::npos) << seen.boxes[1];
    EXPECT_EQ(0, seen.result);

    EXPECT_EQ(onStick, wztest::read_file(path)) << "the document on the stick was changed";
    {
        const WZApplication opener;
        EXPECT_TRUE(MathsDB().has_partial(path)) << "the journal is gone";
    }
    appmathsstart::expect_put_away(
        path, [](const MathsDB& reopened) { EXPECT_EQ(1 + C_Steps, reopened.get_nexercises()) << "a step was lost"; });
}

namespace {

// A box that waits for its answer while the full stick fails the autosave
// of every cycle: the Save's box, the Quit's box after a failed save, and a
// box that tells nothing of the stick (the About box) up as the stick fills.
enum class Waiting { SavesBox, QuitsBox, AnotherBox };

enum class Phase { Opening, ForTheBox, UnderTheBox, PastTheBox };

// What a start on the full stick saw of the box that waited.
struct Waited
{
    Phase phase = Phase::Opening;
    int ticksUnder = 0;            // ticks of the event loop while the box waited, after the cycles
    bool boxStayed = false;        // the box was still up after every cycle and tick
    bool windowStayed = false;     // and the window with it
    int boxesOnTop = 0;            // error boxes shown over the waiting box
    std::vector<std::string> told; // the error boxes, in order
    bool quitAsked = false;
    bool timedOut = false;
    int result = -1;
};

// Cycles of the window, each with its autosave onto the full stick, run
// while the box waits; and the ticks of the event loop counted after them.
const int C_CyclesUnderABox = 5;
const int C_TicksUnderABox = 5;

// The cycles as the window's timers run them, queued: a box one of them
// shows runs in its own turn, where the test's ticks go on.
void queue_cycles(QPointer<MathsMainQt>& window, int cycles, bool& done)
{
    done = false;
    QTimer::singleShot(0, window, [&window, cycles, &done] {
        for (int i = 0; i < cycles && !window.isNull(); ++i) {
            window->get_interact_timer().stop();
            window->periodic_timer_expired();
            window->frequent_timer_expired();
        }
        done = true;
    });
}

void queue_action(QPointer<MathsMainQt>& window, const char* action)
{
    QTimer::singleShot(0, window, [&window, action] { window->findChild<QAction*>(action)->trigger(); });
}

} // namespace

TEST(AppMathsFullStick, ABoxLeftUnansweredWaitsThroughEveryCycleAndOnlyTheUsersQuitEndsTheProgram)
{
    const struct
    {
        const char* name;
        Waiting waiting;
    } cases[] = {
        {"File > Save's box", Waiting::SavesBox},
        {"Ctrl+Q's box after a failed save", Waiting::QuitsBox},
        {"the About box, up as the stick fills", Waiting::AnotherBox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FreshHome home;
        const std::string stick = wztest::temp_dir() + "/stick";
        ASSERT_EQ(0, ::mkdir(stick.c_str(), 0700));
        const std::string path = stick + "/practice" + MathsDB::C_FileExtension;
        appmathsstart::make_document(path, [](MathsDB&, Exercise&) {});
        // What the stick holds as it fills up.
        std::string onStick;

        std::unique_ptr<syscallfaults::Fault> full;
        Waited seen;
        QPointer<MathsMainQt> window;
        QPointer<QWidget> waiting; // the box that waits, once it is up
        bool cyclesQueued = false;
        bool cyclesDone = false;
        seen.result = appmathsstart::start_with_file(
            path,
            [&](AppMaths& app, QTimer&) {
                QWidget* modal = QApplication::activeModalWidget();
                if (seen.phase == Phase::Opening) {
                    if (modal != nullptr) {
                        appmathsstart::window_past_dialogs(app);
                        return;
                    }
                    window = app.get_main_window();
                    // Past its opening: the poll of the cycles runs once
                    // the document is shown.
                    if (!appmathsstart::opened(window.data()) || !window->get_poll_timer().isActive())
                        return;
                    make_steps(*window);
                    onStick = wztest::read_file(path);
                    full = std::make_unique<syscallfaults::Fault>(syscallfaults::Call::Write, ENOSPC,
                                                                  syscallfaults::within(stick));
                    seen.phase = Phase::ForTheBox;
                    queue_action(window, c.waiting == Waiting::AnotherBox ? "actionAbout" : "actionSave");
                    return;
                }
                if (WZErrorQt* box = error_box()) {
                    if (!box->isVisible())
                        return;
                    const bool waitsHere = seen.phase == Phase::ForTheBox
                                           && (c.waiting == Waiting::SavesBox
                                               || (c.waiting == Waiting::QuitsBox && seen.quitAsked));
                    if (waitsHere) {
                        waiting = box;
                        seen.phase = Phase::UnderTheBox;
                        seen.told.push_back(box->form().errorField->text().toStdString());
                    } else if (box != waiting.data()) {
                        if (!waiting.isNull() && waiting->isVisible())
                            ++seen.boxesOnTop;
                        seen.told.push_back(box->form().errorField->text().toStdString());
                        press_return(*box);
                        if (c.waiting == Waiting::QuitsBox && !seen.quitAsked) {
                            // The Save failed and was answered: now Ctrl+Q.
                            seen.quitAsked = true;
                            queue_action(window, "actionQuit");
                        }
                        return;
                    }
                } else if (seen.phase == Phase::ForTheBox && c.waiting == Waiting::AnotherBox && modal != nullptr) {
                    waiting = modal;
                    seen.phase = Phase::UnderTheBox;
                }
                if (seen.phase == Phase::UnderTheBox) {
                    if (!cyclesQueued) {
                        cyclesQueued = true;
                        queue_cycles(window, C_CyclesUnderABox, cyclesDone);
                        return;
                    }
                    if (!cyclesDone || waiting.isNull() || !waiting->isVisible())
                        return;
                    if (++seen.ticksUnder <= C_TicksUnderABox)
                        return;
                    seen.boxStayed = true;
                    seen.windowStayed = !window.isNull() && window->isVisible();
                    seen.phase = Phase::PastTheBox;
                    cyclesQueued = false;
                    if (auto* box = qobject_cast<WZErrorQt*>(waiting.data()))
                        press_return(*box);
                    else
                        waiting->close();
                    return;
                }
                if (seen.phase != Phase::PastTheBox || modal != nullptr || seen.quitAsked || window.isNull())
                    return;
                // Past the box: a cycle more, in which a failure the box
                // held back is told; then Quit, as the user ends the
                // program.
                if (!cyclesQueued) {
                    cyclesQueued = true;
                    queue_cycles(window, 1, cyclesDone);
                    return;
                }
                if (!cyclesDone)
                    return;
                seen.quitAsked = true;
                queue_action(window, "actionQuit");
            },
            seen.timedOut);
        full.reset();
        get_wzerror()->clear_all();

        EXPECT_FALSE(seen.timedOut);
        EXPECT_TRUE(seen.boxStayed) << "the box went before it was answered";
        EXPECT_TRUE(seen.windowStayed) << "the window went while the box waited";
        EXPECT_EQ(0, seen.boxesOnTop) << "a box was shown over the one that waits";
        EXPECT_EQ(0, seen.result) << "the user's Quit ends with status 0";
        // Each failure told once: the Save's (or, with another box up, the
        // autosave's once that box is answered), then the Quit's.
        std::string allTold;
        for (const std::string& text : seen.told)
            allTold += text + "\n";
        EXPECT_EQ(2u, seen.told.size()) << allTold;
        for (const std::string& text : seen.told)
            EXPECT_NE(text.find("no space left for " + path), std::string::npos) << text;
        EXPECT_NE(seen.told.back().find("changes are kept"), std::string::npos) << seen.told.back();
        EXPECT_EQ(onStick, wztest::read_file(path)) << "the document on the stick was changed";
        appmathsstart::expect_put_away(path, [](const MathsDB& reopened) {
            EXPECT_EQ(1 + C_Steps, reopened.get_nexercises()) << "a step was lost";
        });
    }
}
