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
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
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
                if (window.isNull() || !window->is_loaded())
                    return;
                auto& db = static_cast<MathsDB&>(window->get_db());
                for (int i = 0; i < C_Steps; ++i) {
                    Exercise* exercise = nullptr;
                    ASSERT_EQ(WZErrC_ok, db.create_exercise(exercise));
                    ASSERT_EQ(WZErrC_ok, db.complete_operation("Add exercise"));
                }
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
                seen.failedAfterCycles = full->failed();
                seen.stage = Stage::Cycled;
                return;
            case Stage::Cycled:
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
