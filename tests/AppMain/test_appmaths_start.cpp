// The program's own start-up, in process: WZQtApp (the tests' shared one)
// and AppMaths, started as main starts them.
//   First run:   the start-up step runs after the event loop has waited
//                100 ms, reads the locale, and run shows the empty main
//                window; closing it ends the loop with success.
//   First file:  command line, then the configuration's "maths", then a
//                file-open request made before start-up; a clean home
//                gives "<data folder>/WazeloMaths.zavozar".
//   Failure:     an uncreatable configuration folder shows the error
//                dialog and ends with a failure before any window opens;
//                a document that cannot be read (named, or the last one)
//                is told, then a choice is offered (find it or another,
//                create, quit), the name is not recorded, and only the
//                user's Quit ends the program, with status 0.
//   Scripts:     a document whose start-up script never ends on its own
//                opens; its window is shown and lists the script's error.
//   Session:     every paint of the session list shows the session the
//                start opened, never the last one, and the list is filled
//                once.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifylist.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wzwrappedtextqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wznotifybarqt.h"
#include "LibGui/qt/wzqtapp.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/go.h"
#include "app/maths/mathsdb.h"
#include "app/maths/question.h"
#include "app/maths/session.h"
#include "app/qt/mathsmainqt.h"
#include "app/qt/sessionviewqt.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/AppMain/appmathsstart.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using appmathsstart::answer_first_run;
using appmathsstart::EventHook;
using appmathsstart::FreshHome;
using appmathsstart::opened;
using appmathsstart::qt_app;
using appmathsstart::start_with_file;

// What one start saw.
struct StartRun
{
    int result = WZErrC_ok;
    std::string file; // the file the main window chose
    bool windowShown = false;
    bool dialogShown = false;
    qint64 shownAfterMs = -1; // from start to the window shown
};

// Starts the program's application object; closes the main window (or an
// error dialog) as soon as it is up, as a user would.
StartRun start_program(std::vector<std::string> args, const std::string& fileOpenedBefore = "")
{
    StartRun run;
    std::vector<std::string> texts = args;
    texts.insert(texts.begin(), "WazeloMaths");
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(&text[0]);
    argv.push_back(nullptr);
    AppMaths app(static_cast<int>(texts.size()), argv.data(), qt_app());
    if (!fileOpenedBefore.empty()) {
        QFileOpenEvent open(QString::fromStdString(fileOpenedBefore));
        qt_app().event(&open);
    }
    QElapsedTimer clock;
    clock.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            run.dialogShown = true;
            modal->close();
            return;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            MathsMainQt* window = qobject_cast<MathsMainQt*>(widget);
            if (window == nullptr || !window->isVisible())
                continue;
            run.windowShown = true;
            run.shownAfterMs = clock.elapsed();
            run.file = window->get_start_file();
            window->close();
        }
    });
    watch.start(5);
    run.result = app.start();
    return run;
}

} // namespace

// About showed the release of 2022 long after: the date and the copyright's
// year come from the sources' own commit (or the day of the build), so
// they are one date, of this program's time, not one written in by hand.
TEST(AppMathsStart, AboutNamesTheDateAndYearOfTheSources)
{
    const std::string date = AppMaths::C_Date;
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    ASSERT_EQ(11u, date.size()) << date;
    EXPECT_NE(std::end(months), std::find(std::begin(months), std::end(months), date.substr(3, 3))) << date;
    const std::string year = date.substr(7);
    EXPECT_GE(std::stoi(year), 2026) << "no earlier than this very test";
    EXPECT_EQ("Copyright (c) " + year + " Wazelo", std::string(AppMaths::C_Copyright));
}

TEST(AppMathsStart, AFirstRunShowsTheEmptyMainWindowAfterTheStartUpStep)
{
    FreshHome home;
    wztest::write_file(home.config_file(), "System=DateIs24Hours=0\n");
    wzlocale()->set_24hour_clock(true);

    const StartRun run = start_program({});
    EXPECT_EQ(run.result, WZErrC_ok) << "closing the main window ends the program well";
    EXPECT_TRUE(run.windowShown);
    EXPECT_FALSE(run.dialogShown);
    EXPECT_GE(run.shownAfterMs, 100) << "the start-up step waits for the running event loop";
    EXPECT_FALSE(wzlocale()->is_24hour_clock()) << "the locale is read from the configuration";
}

TEST(AppMathsStart, TheFirstFileFollowsTheCommandLineThenTheConfigurationThenAFileOpenRequest)
{
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        const char* configured;
        const char* opened;
        const char* expect; // empty: the data folder's WazeloMaths.zavozar
    } cases[] = {
        {"the command line comes first",
         {"/docs/cmd.zavozar"},
         "/docs/cfg.zavozar",
         "/docs/open.zavozar",
         "/docs/cmd.zavozar"},
        {"then the configuration", {}, "/docs/cfg.zavozar", "/docs/open.zavozar", "/docs/cfg.zavozar"},
        {"then a file-open request before start-up", {}, "", "/docs/open.zavozar", "/docs/open.zavozar"},
        {"a clean home opens the application's own file", {}, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshHome home;
        if (*c.configured != '\0')
            wztest::write_file(home.config_file(), std::string("maths=") + c.configured + "\n");
        const StartRun run = start_program(c.args, c.opened);
        ASSERT_TRUE(run.windowShown);
        // The data folder follows the company and the application.
        const std::string ownFile = qgetenv("XDG_DATA_HOME").toStdString() + "/Wazelo/WazeloMaths/WazeloMaths.zavozar";
        EXPECT_EQ(run.file, *c.expect != '\0' ? std::string(c.expect) : ownFile);
    }
}

TEST(AppMathsStart, AnUncreatableConfigurationFolderEndsWithAFailureAndNoWindow)
{
    FreshHome home;
    home.block_config_folder();
    const StartRun run = start_program({});
    EXPECT_TRUE(iswzwarn(run.result)) << "main exits 1 on this";
    EXPECT_TRUE(run.dialogShown) << "the error is shown";
    EXPECT_FALSE(run.windowShown);
    get_wzerror()->clear_all();
}

TEST(AppMathsStart, AFirstRunCreatesTheDefaultFileHoldsItsLockAndQuitEndsWell)
{
    FreshHome home;
    std::string loaded;
    std::string lockFile;
    bool lockHeld = false;
    bool created = false;
    bool timedOut = false;
    int result = -1;
    result = start_with_file(
        "",
        [&](AppMaths& app, QTimer& watch) {
            // The first-run stand-in: "Create a new file".
            if (answer_first_run(created))
                return;
            MathsMainQt* window = app.get_main_window();
            if (!opened(window))
                return;
            loaded = window->get_db().get_filename();
            // Named while the application lives: the cache folder comes from it.
            lockFile = WZDatabase::get_cache_name(loaded, true) + ".dblock";
            lockHeld = QFileInfo::exists(QString::fromStdString(lockFile));
            watch.stop();
            window->close(); // Quit
        },
        timedOut);
    EXPECT_FALSE(timedOut) << "Quit ends the event loop";
    const std::string dataDir = qgetenv("XDG_DATA_HOME").toStdString() + "/Wazelo/WazeloMaths";
    EXPECT_EQ(result, WZErrC_ok);
    EXPECT_TRUE(created) << "the stand-in was offered";
    EXPECT_EQ(loaded, dataDir + "/WazeloMaths.zavozar");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(loaded)));
    EXPECT_TRUE(lockHeld) << "the lock is held while the file is loaded";
    EXPECT_FALSE(lockFile.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(lockFile))) << "and released by Quit";
    const std::string config = wztest::read_file(home.config_file());
    EXPECT_NE(config.find("AutoSave"), std::string::npos) << config;
    EXPECT_NE(config.find("LastFile"), std::string::npos) << config;
}

TEST(AppMathsStart, OkOnACorruptFileShowsTheErrorThenTheChoiceWhoseQuitEndsWell)
{
    FreshHome home;
    const std::string path = wztest::temp_dir() + "/damaged.zavozar";
    wztest::write_file(path, "WZDatabase:7685\n!Version!0\n@O:\n{NoSuchClass\n");
    // A file used before: no first-run offer.
    wztest::write_file(home.config_file(), "System=LastFile=" + path + ";\n");
    std::string question;
    bool errorShown = false;
    std::string choice;
    bool timedOut = false;
    const int result = start_with_file(
        path,
        [&](AppMaths&, QTimer&) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible())
                return;
            if (question.empty()) {
                question = modal->windowTitle().toStdString();
                for (QPushButton* button : modal->findChildren<QPushButton*>())
                    if (button->text() == "Ok" && button->isVisible()) {
                        button->click();
                        return;
                    }
                ADD_FAILURE() << "no Ok in " << question;
            } else if (qobject_cast<WZErrorQt*>(modal) != nullptr) {
                // The error dialog with the load error.
                errorShown = true;
            } else if (choice.empty()) {
                // The choice that follows; closed, it answers its Quit.
                choice = modal->windowTitle().toStdString();
            }
            modal->close();
        },
        timedOut);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(question, "Corrupt File");
    EXPECT_TRUE(errorShown) << "Ok shows the load error";
    EXPECT_EQ(choice, "Load File") << "the choice after the error";
    EXPECT_EQ(0, result) << "the user's Quit ends with status 0";
    EXPECT_EQ(wztest::read_file(path), "WZDatabase:7685\n!Version!0\n@O:\n{NoSuchClass\n") << "the file is left alone";
    get_wzerror()->clear_all();
}

TEST(AppMathsStart, AFileNamedOnTheCommandLineLoadsWithoutTheFirstRunWizard)
{
    const std::string named = wztest::temp_dir() + "/named" + MathsDB::C_FileExtension;
    {
        // The document asks for an application while it is made: one of
        // the test's own, gone before the program starts.
        WZApplication maker;
        MathsDB db;
        ASSERT_EQ(WZErrC_ok, db.load(named, false, true, "", false, false, false, false));
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
        EXPECT_EQ(WZErrC_ok, db.unload());
    }
    FreshHome home; // no recent file, no default file
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(named)));
    std::string loaded;
    bool wizard = false;
    bool timedOut = false;
    start_with_file(
        named,
        [&](AppMaths& app, QTimer& watch) {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                wizard = wizard || modal->findChild<QPushButton*>("initNewButton") != nullptr;
                modal->close();
                return;
            }
            MathsMainQt* window = app.get_main_window();
            if (!opened(window))
                return;
            loaded = window->get_db().get_filename();
            watch.stop();
            window->close();
        },
        timedOut);
    get_wzerror()->clear_all();
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(wizard) << "the first-run wizard is only for a start with no file";
    EXPECT_EQ(loaded, named);
}

TEST(AppMathsStart, AHostileStartUpScriptEndsAndTheWindowListsItsError)
{
    // Each form once ran for ever. Carried by the document's session,
    // which the start-up clean-up deletes when it holds no runs, the error
    // was lost on the way to the window.
    const struct
    {
        const char* name;
        bool onExercise; // else on the session
        const char* script;
        const char* error; // a part of the listed error
    } cases[] = {
        {"an object whose toString loops, passed to a function", false,
         "var x = 1;\nWZGet({toString: function(){ while (true) {} }});", "time limit reached"},
        {"a thrown object whose toString loops", false, "throw {toString: function(){ while (true) {} }};",
         "a thrown object"},
        {"recursion that catches its own overflow", false, "function f(){ try{f();} catch(e){f();} }\nf();",
         "time limit reached"},
        {"one long native call", false, "new Array(4294967295).join('x');", "1000000"},
        {"a looping script on an exercise", true, "while (true) {}", "time limit reached"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const dbtest::ShortLimits limits(400, 400);
        const std::string path = wztest::temp_dir() + "/hostile" + std::to_string(++n) + MathsDB::C_FileExtension;
        {
            WZApplication maker;
            MathsDB db;
            ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
            ASSERT_EQ(WZErrC_ok, db.start());
            WZDBObject* carrier = db.current_session();
            if (c.onExercise) {
                Exercise* exercise = nullptr;
                ASSERT_EQ(WZErrC_ok, db.create_exercise(exercise));
                carrier = exercise;
            }
            ASSERT_NE(carrier, nullptr);
            ASSERT_EQ(WZErrC_ok, carrier->add_script(new WZDBScript("on_startup", c.script)));
            ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
            EXPECT_EQ(WZErrC_ok, db.unload());
        }
        FreshHome home;
        wztest::write_file(home.config_file(), "System=LastFile=" + path + ";\n");
        bool dialog = false;
        bool shown = false;
        std::string listed; // the notification bar's rows
        bool timedOut = false;
        start_with_file(
            path,
            [&](AppMaths& app, QTimer& watch) {
                MathsMainQt* window = appmathsstart::window_past_dialogs(app, &dialog);
                if (!appmathsstart::opened(window) || !window->isVisible())
                    return;
                shown = true;
                // Listed a cycle or two after the window shows; the rest of
                // the minute is for a loaded machine.
                listed = appmathsstart::listed_script_errors(*window);
                if (listed.empty())
                    return;
                watch.stop();
                window->close();
            },
            timedOut);
        get_wzerror()->clear_all();
        EXPECT_FALSE(timedOut) << "the error was not listed within a minute";
        EXPECT_TRUE(shown);
        EXPECT_FALSE(dialog) << "a script's failure is listed, not put in a dialog";
        EXPECT_NE(listed.find("Script errors in on_startup"), std::string::npos) << listed;
        EXPECT_NE(listed.find(c.error), std::string::npos) << listed;
    }
}

// Every start opens a new session. The list used to be filled with the last
// session's rows and painted, and only then filled again by the update
// cycle: for a moment the user saw, and could press, the old runs' Again
// buttons.
TEST(AppMathsStart, TheListIsPaintedOnlyWithTheOpenedSessionsRunsAndFilledOnce)
{
    const std::string path = wztest::temp_dir() + "/lastsession" + MathsDB::C_FileExtension;
    std::vector<int> lastRuns;
    {
        WZApplication maker;
        MathsDB db;
        ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
        auto* exercise = new Exercise();
        exercise->set_value(7, true);
        exercise->set_minimum(1);
        exercise->set_maximum(12);
        exercise->set_sequence(Exercise::E_InOrder);
        exercise->set_number(exercise->standard_number());
        exercise->set_name(exercise->generate_name());
        ASSERT_EQ(WZErrC_ok, db.add_exercise(exercise));
        ASSERT_EQ(WZErrC_ok, db.start());
        const Session* session = db.current_session();
        ASSERT_NE(session, nullptr);
        ASSERT_GT(session->get_ngos(), 0);
        // A finished run: the session stays in the document.
        Go* go = db.get_go_id(session->get_go_no(0));
        ASSERT_NE(go, nullptr);
        ASSERT_EQ(WZErrC_ok, db.fill_questions(*go));
        go->restart();
        go->update(true);
        for (int i = 0; i < go->get_nquestions(); ++i)
            go->get_question_no(i)->set_answer(go->get_question_no(i)->get_solution());
        go->update(true);
        ASSERT_TRUE(go->is_complete());
        for (int i = 0; i < session->get_ngos(); ++i)
            lastRuns.push_back(session->get_go_no(i));
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
        EXPECT_EQ(WZErrC_ok, db.unload());
    }
    FreshHome home;

    // Each paint of the list's rows: the runs shown and the runs of the
    // session open at that moment.
    struct Painted
    {
        std::vector<int> shown;
        std::vector<int> open;
    };
    std::vector<Painted> painted;
    int fills = 0;
    bool watching = false;
    std::vector<int> opened;
    bool timedOut = false;
    MathsMainQt* seen = nullptr;
    EventHook paints([&](QObject* object, QEvent* event) {
        if (event->type() != QEvent::Paint || seen == nullptr || object != seen->get_session_view()->viewport())
            return;
        const SessionViewQt* tree = seen->get_session_view();
        if (tree->model()->rowCount() == 0)
            return;
        Painted row;
        for (int i = 0; i < tree->model()->rowCount(); ++i)
            row.shown.push_back(tree->run_at(i));
        if (const Session* session = static_cast<const MathsDB&>(seen->get_db()).current_session())
            for (int i = 0; i < session->get_ngos(); ++i)
                row.open.push_back(session->get_go_no(i));
        painted.push_back(row);
    });
    start_with_file(
        path,
        [&](AppMaths& app, QTimer& watch) {
            MathsMainQt* window = appmathsstart::window_past_dialogs(app);
            if (window == nullptr)
                return;
            if (!watching) {
                // Made by the start-up step, shown empty; the load comes
                // after the overlay's wait.
                watching = true;
                seen = window;
                const QAbstractItemModel* rows = window->get_session_view()->model();
                QObject::connect(rows, &QAbstractItemModel::rowsInserted,
                                 [&fills](const QModelIndex& parent) { fills += parent.isValid() ? 0 : 1; });
                QObject::connect(rows, &QAbstractItemModel::modelReset,
                                 [&fills, rows] { fills += rows->rowCount() > 0 ? 1 : 0; });
            }
            // The start is done once the update timer runs: it is started
            // after the first update cycle.
            if (!window->is_loaded() || !window->get_periodic_timer().isActive() || painted.empty())
                return;
            const Session* session = static_cast<const MathsDB&>(window->get_db()).current_session();
            for (int i = 0; session != nullptr && i < session->get_ngos(); ++i)
                opened.push_back(session->get_go_no(i));
            watch.stop();
            seen = nullptr;
            window->close();
        },
        timedOut);
    get_wzerror()->clear_all();
    ASSERT_FALSE(timedOut);
    ASSERT_FALSE(opened.empty()) << "the start opened a session with runs";
    ASSERT_FALSE(painted.empty());
    for (const Painted& each : painted) {
        EXPECT_EQ(each.shown, each.open) << "a painted list shows the session open then";
        EXPECT_EQ(each.shown, opened) << "and that is the session this start opened";
        for (int run : lastRuns)
            EXPECT_EQ(std::count(each.shown.begin(), each.shown.end(), run), 0) << "the last session's run " << run;
    }
    EXPECT_EQ(fills, 1) << "the list is filled once at the start";
}

namespace {

// What a start on a document that cannot be read saw, box by box.
struct UnreadStart
{
    std::vector<std::string> told;    // the error boxes' texts
    std::vector<std::string> asked;   // the questions' texts
    std::vector<std::string> choices; // the buttons of the first question
    bool endedBeforeAnswer = true;    // the program ended before the Quit was typed
    std::string opened;               // the document the window opened, if any
    bool timedOut = false;
    int result = -1;
};

// Starts the program (with `file` named unless empty): every error box is
// answered with Return, the first question is read and answered with Esc
// (its Quit) unless `open` is set, when the first-run offer creates the
// default document instead and the window opens it.
UnreadStart start_on_unreadable(const std::string& file)
{
    UnreadStart seen;
    bool escTyped = false;
    bool created = false;
    seen.result = start_with_file(
        file,
        [&](AppMaths& app, QTimer& watch) {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<WZErrorQt*>(modal)) {
                if (!box->isVisible())
                    return;
                seen.told.push_back(box->form().errorField->text().toStdString());
                QApplication::setActiveWindow(box);
                QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : box,
                                Qt::Key_Return);
                return;
            }
            if (auto* question = qobject_cast<WZMessageBoxQt*>(modal)) {
                if (!question->isVisible() || escTyped)
                    return;
                seen.asked.push_back(question->form().messageField->text().toStdString());
                for (QPushButton* button : question->form().button)
                    if (button != nullptr && button->isVisibleTo(question))
                        seen.choices.push_back(button->text().toStdString());
                escTyped = true;
                seen.endedBeforeAnswer = false;
                QApplication::setActiveWindow(question);
                QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : question,
                                Qt::Key_Escape);
                return;
            }
            if (answer_first_run(created))
                return;
            MathsMainQt* window = app.get_main_window();
            if (!opened(window))
                return;
            seen.opened = window->get_db().get_filename();
            seen.endedBeforeAnswer = false;
            watch.stop();
            window->close();
        },
        seen.timedOut);
    return seen;
}

} // namespace

TEST(AppMathsStart, ADocumentThatCannotBeReadOffersAChoiceAndOnlyTheUsersQuitEndsTheProgram)
{
    // A folder where the document should be: every read of it fails.
    const struct
    {
        const char* name;
        bool named; // on the command line, else the last document of an earlier start
    } cases[] = {
        {"named on the command line", true},
        {"the last document of an earlier start", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FreshHome home;
        const std::string folder = wztest::temp_dir() + "/x" + MathsDB::C_FileExtension;
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        if (!c.named)
            wztest::write_file(home.config_file(), "System=LastFile=" + folder + ";\n");

        const UnreadStart first = start_on_unreadable(c.named ? folder : "");
        EXPECT_FALSE(first.timedOut);
        ASSERT_EQ(1u, first.told.size()) << "the read failure is told";
        EXPECT_NE(first.told[0].find("a folder has that name"), std::string::npos) << first.told[0];
        EXPECT_FALSE(first.endedBeforeAnswer) << "OK on the failure ended the program";
        ASSERT_EQ(1u, first.asked.size()) << "no choice after the failure";
        EXPECT_NE(first.asked[0].find(folder), std::string::npos) << first.asked[0];
        const auto offers = [&first](const std::string& label) {
            return std::any_of(first.choices.begin(), first.choices.end(),
                               [&label](const std::string& text) { return text.find(label) != std::string::npos; });
        };
        EXPECT_TRUE(offers("Find")) << "no way to find it or open another";
        EXPECT_TRUE(offers("Create")) << "no way to create a document";
        EXPECT_TRUE(offers("Quit"));
        EXPECT_EQ(0, first.result) << "the user's Quit ends with status 0";
        const std::string config = wztest::read_file(home.config_file());
        EXPECT_EQ(c.named, config.find(folder) == std::string::npos)
            << "a document that never opened is recorded as the last one: " << config;

        // The next start with no file named opens the default document (the
        // first run's offer where there is none), or asks; never ends by
        // itself.
        if (c.named) {
            const FreshHome again(home.root());
            const UnreadStart second = start_on_unreadable("");
            EXPECT_FALSE(second.timedOut);
            EXPECT_TRUE(second.told.empty()) << second.told.front();
            EXPECT_EQ(qgetenv("XDG_DATA_HOME").toStdString() + "/Wazelo/WazeloMaths/WazeloMaths.zavozar",
                      second.opened);
            EXPECT_EQ(0, second.result);
        }
        get_wzerror()->clear_all();
    }
}
