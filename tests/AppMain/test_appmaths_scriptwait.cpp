// The program started on a document whose code never ends (named as the
// last document in the configuration), as a user meets it: a start-up
// script, and a derived value (each suite one). One start after another on
// the same home, each the next start after the one before:
//   Each start:  the window is shown, the strip says a script is running,
//                and the window repaints while the code runs.
//   Stop:        the code ends within a second and the document opens.
//   Quit:        from the menu (a click on File, then on Quit; or a press
//                on Quit, the menu closed at the wait's end before the
//                release) and by its shortcut, and Close: the code ends
//                within a second, no code of the opening begins after it,
//                and the program ends.
//   SIGTERM:     the program, a process of its own, ends within a second.
// "Within a second" is the program's promise on a quiet machine; these
// starts allow several times it (appmathsstart::C_EndAllowedMs).
//   Next start:  none of these leaves the next start stuck on the code: the
//                last start, whose code its time limit stops, opens the
//                document (listing a stopped script).
// The starts but the SIGTERM one run in this process, where the test acts
// on the real widgets as a user would.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDatabase/qt/wzscriptstripqt.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "tests/AppMain/appmathsstart.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <string>

namespace {

using appmathsstart::cpu_ticks;
using appmathsstart::EventHook;
using appmathsstart::FreshHome;

// Code that never ends, where an opening meets it.
struct Looping
{
    bool expression;    // the derived value of an exercise; else its start-up script
    const char* listed; // a part of the notification once its limit stops it
    // SIGTERM comes once the worker has run the code a while; else as soon
    // as the worker is there (starting it is part of the wait, and an
    // expression's own run lasts a second only).
    bool signalWhileRunning;
};

// Makes the document at `path`: an exercise with the code.
void make_document(const Looping& looping, const std::string& path)
{
    appmathsstart::make_document(path, [&](MathsDB& db, Exercise& exercise) {
        if (!looping.expression) {
            ASSERT_EQ(WZErrC_ok, exercise.add_script(new WZDBScript("on_startup", "while (true) {}")));
            return;
        }
        // Derived values are not stored: the expression is the spec's, as
        // in a document made by hand. Worked out here too, it is stopped
        // at once.
        const dbtest::ShortLimits quick(100, 100);
        auto* spec = new WZObjectSpec("Looping");
        ASSERT_FALSE(iswzwarn(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1)));
        spec->set_text("$<d> = eval(\"$=(function(){ while (true) {} }())\");\n");
        ASSERT_EQ(WZErrC_ok, spec->parse(nullptr));
        ASSERT_EQ(WZErrC_ok, exercise.apply_objectspec(*spec));
    });
}

// The worker of this process started and ready, as after a session's
// first evaluation: the wait a start then shows is the code's own run.
void start_worker()
{
    WZDBObject object;
    WZDBScript script("ready", "1;");
    ASSERT_EQ(WZErrC_ok, script.run(object, false));
}

// The script worker the process started, 0 while it has none.
qint64 worker_of(qint64 pid)
{
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        QFile stat("/proc/" + entry + "/stat");
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The parent's id is the second field after the closing bracket.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1].toLongLong() != pid)
            continue;
        QFile command("/proc/" + entry + "/cmdline");
        if (command.open(QIODevice::ReadOnly) && command.readAll().contains(WZScriptWorker::C_WorkerArgument))
            return child;
    }
    return 0;
}

// What the user does while the code runs.
enum class Act { Stop, QuitFromMenu, QuitPressedInAClosingMenu, QuitByShortcut, Close, None };

const char* act_name(Act act)
{
    switch (act) {
    case Act::Stop:
        return "Stop";
    case Act::QuitFromMenu:
        return "Quit from the menu";
    case Act::QuitPressedInAClosingMenu:
        return "Quit pressed in a menu that closes at the wait's end";
    case Act::QuitByShortcut:
        return "Quit by its shortcut";
    case Act::Close:
        return "Close";
    case Act::None:
        break;
    }
    return "nothing";
}

// Time given to the program after the user acted; one still open then is
// closed by the test.
const qint64 C_GiveUpMs = 20000;

// What one start in this process saw.
struct Seen
{
    bool stripShown = false;
    bool repainted = false; // a repaint asked for while the code ran was painted
    bool acted = false;
    bool menuOpened = true; // for Quit from the menu
    qint64 endedMs = -1;    // from the act to the end of the wait
    int laterWaits = 0;     // waits for code begun after that
    bool opened = false;    // the document loaded and no code running
    bool closedByTest = false;
    bool dialog = false;
    bool timedOut = false;
    int result = WZErrC_ok;
    std::string file;
    std::string listed;
};

// The window gone back to: the menus the end of a wait closes (a window it
// brings up closes them on a desktop), then the release of a press on Quit
// where Quit was.
void release_after_menus_close(const QPoint& global)
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (QWidget* under = QApplication::widgetAt(global))
        QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFromGlobal(global));
}

// Does what the user does; false when the menu did not open. A press on
// Quit whose release is still to come leaves its place in `pressedAt`.
bool act_on(MathsMainQt& window, WZScriptStripQt& strip, Act act, QPoint& pressedAt)
{
    switch (act) {
    case Act::Stop:
        QTest::mouseClick(&strip.stop_button(), Qt::LeftButton);
        break;
    case Act::QuitFromMenu:
    case Act::QuitPressedInAClosingMenu: {
        QMenuBar* bar = window.menuBar();
        auto* file = window.findChild<QMenu*>("menuFile");
        auto* quit = window.findChild<QAction*>("actionQuit");
        // The click goes to what lies at the title's place: while the
        // window loads, its cover lies above the bar.
        const QPoint title = bar->mapTo(&window, bar->actionGeometry(file->menuAction()).center());
        QWidget* under = window.childAt(title);
        under = under != nullptr ? under : &window;
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window, title));
        if (!file->isVisible())
            return false;
        const QPoint at = file->actionGeometry(quit).center();
        if (act == Act::QuitFromMenu) {
            QTest::mouseClick(file, Qt::LeftButton, {}, at);
            break;
        }
        pressedAt = file->mapToGlobal(at);
        QTest::mousePress(file, Qt::LeftButton, {}, at);
        break;
    }
    case Act::QuitByShortcut:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        break;
    case Act::Close:
        window.close();
        break;
    case Act::None:
        break;
    }
    return true;
}

// Starts the program in this process on the home's last document and does
// `act` once the window shows the code running and has repainted; with no
// act, waits for the document to open (and `listed` to be listed).
Seen start_and_act(Act act, const std::string& listed = "")
{
    Seen seen;
    QElapsedTimer clock;
    clock.start();
    MathsMainQt* watched = nullptr;
    WZScriptStripQt* strip = nullptr;
    int paints = 0;
    int paintsAsked = -1;
    qint64 actedAt = -1;
    QPoint pressedAt(-1, -1);
    const EventHook hook([&](QObject* object, QEvent* event) {
        if (watched == nullptr || strip == nullptr)
            return;
        if (event->type() == QEvent::Paint && object == watched->centralWidget() && strip->is_waiting())
            ++paints;
        if (object != strip || actedAt < 0)
            return;
        if (event->type() == QEvent::Hide && seen.endedMs < 0)
            seen.endedMs = clock.elapsed() - actedAt;
        else if (event->type() == QEvent::Show)
            ++seen.laterWaits;
    });
    seen.result = appmathsstart::start_with_file(
        "",
        [&](AppMaths& app, QTimer& watch) {
            MathsMainQt* window = appmathsstart::window_past_dialogs(app, &seen.dialog);
            if (window == nullptr)
                return;
            watched = window;
            strip = window->findChild<WZScriptStripQt*>();
            const bool waiting = strip != nullptr && strip->is_waiting();
            seen.stripShown = seen.stripShown || (waiting && strip->isVisible() && window->isVisible());
            if (!seen.acted && act != Act::None) {
                if (!seen.stripShown || !waiting)
                    return;
                // A repaint asked for, then seen while the code still runs.
                if (paintsAsked < 0) {
                    paintsAsked = paints;
                    window->centralWidget()->update();
                    return;
                }
                if (paints == paintsAsked)
                    return;
                seen.repainted = true;
                seen.acted = true;
                actedAt = clock.elapsed();
                seen.menuOpened = act_on(*window, *strip, act, pressedAt);
                return;
            }
            if (pressedAt.x() >= 0 && !strip->is_waiting()) {
                release_after_menus_close(pressedAt);
                pressedAt = QPoint(-1, -1);
            }
            if (act == Act::None || act == Act::Stop) {
                if (!window->is_loaded() || WZScriptWorker::busy())
                    return;
                seen.file = window->get_db().get_filename();
                // Listed a cycle or two after the load.
                seen.listed = appmathsstart::listed_script_errors(*window);
                if (seen.listed.find(listed) == std::string::npos && clock.elapsed() < C_GiveUpMs)
                    return;
                seen.opened = true;
                watch.stop();
                window->close();
                return;
            }
            if (clock.elapsed() - actedAt > C_GiveUpMs) {
                seen.closedByTest = true;
                watch.stop();
                window->close();
            }
        },
        seen.timedOut);
    get_wzerror()->clear_all();
    return seen;
}

// Starts the program as a process of its own on the home's last document
// and sends it SIGTERM while its worker runs the code (or as soon as it is
// there); the time from the signal to the program's end, -1 when the
// program did not end or started no worker.
qint64 start_and_terminate(const std::string& root, bool whileRunning, long startTicks)
{
    QProcess program;
    program.setProcessEnvironment(appmathsstart::program_environment(root));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QString::fromUtf8(WZTEST_PROGRAM), QStringList());
    if (!program.waitForStarted(30000))
        return -1;
    const qint64 pid = program.processId();
    // The worker runs the code once it has used more processor time than
    // its start takes (twice a start, and a tenth of a second).
    const long runningTicks = 2 * startTicks + 10;
    QElapsedTimer clock;
    clock.start();
    qint64 worker = 0;
    while (clock.elapsed() < 60000 && program.state() == QProcess::Running) {
        worker = worker != 0 ? worker : worker_of(pid);
        if (worker != 0 && (!whileRunning || cpu_ticks(worker) >= runningTicks))
            break;
        QThread::msleep(10);
    }
    EXPECT_NE(worker, 0) << "the program started a worker";
    if (whileRunning)
        EXPECT_GE(cpu_ticks(worker), runningTicks) << "it ran the code";
    QElapsedTimer ending;
    ending.start();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished(30000);
        return -1;
    }
    const qint64 endedMs = ending.elapsed();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    return worker != 0 ? endedMs : -1;
}

// The rows of one document, each start the next start after the one before.
void start_on_looping_code(const Looping& looping)
{
    // The processor time a worker's start takes on this machine.
    WZScriptWorker::shut_down();
    start_worker();
    const long startTicks = cpu_ticks(WZScriptWorker::worker_pid());
    ASSERT_GT(startTicks, -1);
    const std::string path = wztest::temp_dir() + "/looping" + MathsDB::C_FileExtension;
    make_document(looping, path);
    const std::string root = wztest::temp_dir();
    {
        const FreshHome home(root);
        wztest::write_file(home.config_file(), "System=LastFile=" + path + ";\n");
    }
    for (Act act : {Act::Stop, Act::QuitFromMenu, Act::QuitPressedInAClosingMenu, Act::QuitByShortcut, Act::Close}) {
        SCOPED_TRACE(act_name(act));
        const FreshHome home(root);
        // An expression may take as long as a script here: the test
        // acts while it runs, also on a loaded machine.
        const dbtest::ShortLimits limits(WZScriptWatch::C_RunLimitMs, WZScriptWatch::C_RunLimitMs);
        start_worker();
        const Seen seen = start_and_act(act);
        EXPECT_FALSE(seen.timedOut);
        EXPECT_FALSE(seen.dialog);
        EXPECT_TRUE(seen.stripShown) << "the window showed the code running";
        EXPECT_TRUE(seen.repainted) << "and repainted meanwhile";
        EXPECT_TRUE(seen.menuOpened);
        EXPECT_GE(seen.endedMs, 0) << "the wait ended";
        EXPECT_LT(seen.endedMs, appmathsstart::C_EndAllowedMs) << "within a second of the act";
        if (act == Act::Stop) {
            EXPECT_TRUE(seen.opened) << "the document opened";
            EXPECT_EQ(seen.file, path);
        } else {
            EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
            EXPECT_EQ(seen.laterWaits, 0) << "no code of the opening began after the act";
            EXPECT_FALSE(iswzwarn(seen.result)) << seen.result;
        }
    }
    {
        SCOPED_TRACE("SIGTERM");
        const qint64 endedMs = start_and_terminate(root, looping.signalWhileRunning, startTicks);
        EXPECT_GE(endedMs, 0) << "the program ended";
        EXPECT_LT(endedMs, appmathsstart::C_EndAllowedMs) << "within a second of the signal";
    }
    {
        SCOPED_TRACE("the next start");
        const FreshHome home(root);
        const dbtest::ShortLimits limits(1000, 300);
        const Seen seen = start_and_act(Act::None, looping.listed);
        EXPECT_FALSE(seen.timedOut);
        EXPECT_FALSE(seen.dialog);
        EXPECT_TRUE(seen.stripShown) << "the window showed the code running";
        EXPECT_TRUE(seen.opened);
        EXPECT_EQ(seen.file, path);
        EXPECT_NE(seen.listed.find(looping.listed), std::string::npos) << seen.listed;
    }
}

} // namespace

TEST(AppMathsLoopingStartUpScript, IsEndedByStopQuitCloseAndSigtermAndNoNextStartIsStuck)
{
    start_on_looping_code({/*expression=*/false, "time limit reached", /*signalWhileRunning=*/true});
}

TEST(AppMathsLoopingDerivedValue, IsEndedByStopQuitCloseAndSigtermAndNoNextStartIsStuck)
{
    start_on_looping_code({/*expression=*/true, "", /*signalWhileRunning=*/false});
}
