// The real program on a fresh home under a virtual X server, driven by
// synthetic X input (xdotool) as a user would: the first run creates the
// file and a "7 times tables" exercise; then, for each of ten seeds, runs
// are answered and closed and the program is killed (SIGKILL) at a random
// moment. The restart must reach the filled window (Delete when "Temp
// Files" asks), and the document as that restart found it (read beside the
// running program, journal included) holds every run closed more than a
// second before the kill; the restart goes on as the next seed's program,
// and after the last one's Quit the saved document still holds them all.
// A click while a panel slides is swallowed by the panel manager, so every
// click waits for the screen to hold still and is repeated when it changed
// nothing. A second test starts runs as a child does, with a double click
// on Go or Return on it, and types the answers at once, without waiting for
// the screen to hold still. A third opens the manual from the menu: with no
// window manager it must take the keys itself and give them back. Two more
// type Ctrl+Q right after a run closes, and in About, the manual and the
// tour: the program ends, status 0. Skipped when Xvfb, xdotool or
// ImageMagick's import is missing.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "app/main/appmaths.h"
#include "app/maths/go.h"
#include "app/maths/mathsdb.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <signal.h>

namespace {

using Clock = std::chrono::steady_clock;

// Each seed kills between 0.2 s after the filled window and the time of
// C_RunsToKill runs as the set-up's run took (at least 4 s): before the
// first Go, while answers are typed, while a Close is journalled, between
// runs. The machine's speed sets how long a run takes.
const int C_Seeds = 10;
const double C_RunsToKill = 2.5;
// The window's layout at its own size (895 x 706), placed at 0,0 (there is
// no window manager): the Set exercises button, the 7 of the editor's
// tables, the first row's Go (or Again) button.
const int C_SetExercisesFromRight = 66;
const int C_StripY = 44;
const int C_SevenX = 490, C_SevenY = 231;
const int C_GoX = 41, C_GoY = 117;
// The answers of "7 times tables" in order, typed as one stream: each
// right answer moves the focus on to the next row.
const char* const C_Answers = "71421283542495663707784";
// The virtual screen, and a band across all of it through the windows' top
// strips (the main window's buttons, the list's header, the editor's type,
// the practice window's status): every slide of a panel changes it, and no
// text caret blinks in it.
const char* const C_Screen = "1024x768x24";
const char* const C_Band = "1024x33+0+28";
// The top left, where the main window's Help button (blue) gives way to
// the practice window's status field (white).
const char* const C_Top = "17x9+19+36";
// Longer than a slide (250 ms): a band unchanged over this long is still.
const double C_StillSeconds = 0.4;
// A click that changed nothing within this long is given again.
const double C_ClickSeconds = 6;
const int C_Clicks = 3;
// How long gdb may take for the stacks of a program that hangs.
const int C_GdbSeconds = 150;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Polls until done() holds or the time is up; done()'s last answer.
bool wait_for(const std::function<bool()>& done, double seconds)
{
    const Clock::time_point start = Clock::now();
    while (!done()) {
        if (seconds_since(start) > seconds)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A virtual X server of our own for the life of the guard. Xvfb picks a
// free display itself and names it only once it takes clients
// (-displayfd): xvfb-run -a chooses the number by looking for lock files,
// so two servers started at the same moment can take the same one, and the
// loser's clients are refused by the winner. The server's own messages are
// kept in a file, so that a server that went away can say why. -noreset:
// the server is not started afresh whenever its last client leaves (a
// killed program often is the last), so a restart never meets a server in
// the middle of its own reset.
class XServer
{
public:
    bool start()
    {
        const std::string dir = wztest::temp_dir();
        m_info = QString::fromStdString(dir + "/display");
        m_errors = QString::fromStdString(dir + "/xvfb-errors");
        m_xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_xvfb.start("sh", {"-c", QString("exec Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 ") + C_Screen
                                      + " 3>'" + m_info + "' 2>'" + m_errors + "'"});
        if (!m_xvfb.waitForStarted(10000))
            return false;
        const bool named = wait_for(
            [&] {
                QFile file(m_info);
                if (!file.open(QIODevice::ReadOnly))
                    return false;
                const QByteArray text = file.readAll();
                if (!text.endsWith('\n'))
                    return false;
                m_display = ":" + QString::fromUtf8(text).trimmed();
                return true;
            },
            30);
        // The server counts as started once a client is let in: a program
        // started before that cannot connect and ends at once.
        return named && wait_for([&] { return accepts_clients(); }, 30);
    }
    // Whether a client with the server's display can connect.
    bool accepts_clients() const
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        add_to(env);
        probe.setProcessEnvironment(env);
        probe.start("xdotool", {"getdisplaygeometry"});
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }
    ~XServer()
    {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(20000))
            m_xvfb.kill();
    }
    // For a failure's message: whether the server still runs, and what it
    // wrote.
    std::string state()
    {
        std::string text = "the X server " + m_display.toStdString()
                           + (m_xvfb.state() == QProcess::NotRunning || m_xvfb.waitForFinished(0)
                                  ? " has ended (exit " + std::to_string(m_xvfb.exitCode()) + ")"
                                  : " runs");
        QFile errors(m_errors);
        if (errors.open(QIODevice::ReadOnly) && errors.size() > 0)
            text += "; it wrote: " + errors.readAll().toStdString();
        return text;
    }
    void add_to(QProcessEnvironment& env) const
    {
        env.insert("DISPLAY", m_display);
        // The server checks no cookie; one of another display is not sent.
        env.remove("XAUTHORITY");
    }

private:
    QProcess m_xvfb;
    QString m_info;
    QString m_errors;
    QString m_display;
};

// The user at the virtual screen, with the program's home.
class Desk
{
public:
    Desk(XServer& x, const std::string& home)
        : m_x(x)
        , m_home(home)
    {
        m_env = QProcessEnvironment::systemEnvironment();
        x.add_to(m_env);
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            m_env.insert(var, QString::fromStdString(home + "/" + var));
        m_env.insert("HOME", QString::fromStdString(home));
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        // The program's leaks are checked by the other tests; here the X
        // libraries would only add their own at every Quit.
        m_env.insert("ASAN_OPTIONS", "detect_leaks=0");
    }

    const std::string& home() const { return m_home; }
    // The X server's state, and xdotool's last failure: a server that
    // refuses new clients shows there.
    std::string x_state() const
    {
        return m_x.state() + (m_x.accepts_clients() ? ", takes clients" : ", refuses clients")
               + "; xdotool's last failure: " + m_toolFailure;
    }
    bool x_takes_clients() const { return m_x.accepts_clients(); }
    std::string document() const { return m_home + "/XDG_DATA_HOME/Wazelo/WazeloMaths/WazeloMaths.zavozar"; }

    // xdotool's output (empty when it failed).
    std::string xdo(const QStringList& args) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_env);
        tool.start("xdotool", args);
        if (!tool.waitForFinished(20000) || tool.exitCode() != 0) {
            const QByteArray said = tool.readAllStandardError().trimmed();
            if (!said.isEmpty())
                m_toolFailure = said.toStdString();
            return std::string();
        }
        return tool.readAllStandardOutput().trimmed().toStdString();
    }
    // The first visible window with exactly this title; empty when none.
    std::string window(const std::string& title) const
    {
        const std::string found = xdo({"search", "--onlyvisible", "--name", QString::fromStdString("^" + title + "$")});
        return found.substr(0, found.find('\n'));
    }
    void focus(const std::string& window) const { xdo({"windowfocus", "--sync", QString::fromStdString(window)}); }
    void click(const std::string& window, int x, int y) const
    {
        xdo({"mousemove", "--window", QString::fromStdString(window), QString::number(x), QString::number(y), "click",
             "1"});
    }
    void keys(const QStringList& keys) const
    {
        QStringList args = {"key", "--delay", "30"};
        xdo(args + keys);
    }
    void type(const char* text) const { xdo({"type", "--delay", "15", text}); }
    // The window that has the keyboard (empty when xdotool cannot tell).
    std::string focused() const { return xdo({"getwindowfocus"}); }

    // What shows at the top left of the window: three points of the main
    // window's Help button (blue) or of the practice window's status field
    // (white), counted.
    struct Top
    {
        int white = 0;
        int sky = 0;
    };
    Top top() const
    {
        Top seen;
        const QByteArray image = grab(C_Top);
        for (const auto& point : {std::make_pair(0, 8), std::make_pair(16, 8), std::make_pair(8, 0)}) {
            const int offset = 3 * (point.second * 17 + point.first);
            if (offset + 2 >= image.size())
                return Top();
            const int r = static_cast<unsigned char>(image[offset]);
            const int g = static_cast<unsigned char>(image[offset + 1]);
            const int b = static_cast<unsigned char>(image[offset + 2]);
            seen.white += r >= 245 && g >= 245 && b >= 245 ? 1 : 0;
            seen.sky += b >= r + 15 ? 1 : 0;
        }
        return seen;
    }
    bool main_shown() const { return top().sky == 3; }
    bool practice_shown() const { return top().white == 3; }

    // The screen's pixels in the crop ("WxH+X+Y"), 3 bytes each; empty when
    // the grab failed.
    QByteArray grab(const QString& crop) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_env);
        tool.start("import", {"-window", "root", "-crop", crop, "-depth", "8", "rgb:-"});
        if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
            return QByteArray();
        return tool.readAllStandardOutput();
    }
    // Whether the crop now differs from before (a failed grab is no change).
    bool changed(const QString& crop, const QByteArray& before) const
    {
        const QByteArray now = grab(crop);
        return !now.isEmpty() && now != before;
    }
    // Waits until the crop holds still for longer than a slide: a click
    // while a panel slides is swallowed. False when it never did, or at
    // the stop.
    bool settle(const QString& crop, const std::atomic<bool>& stop, double seconds = 30) const
    {
        QByteArray last = grab(crop);
        Clock::time_point grabbed = Clock::now();
        const bool still = wait_for(
            [&] {
                if (stop)
                    return true;
                // From the end of one grab to the start of the next.
                if (seconds_since(grabbed) < C_StillSeconds)
                    return false;
                const QByteArray now = grab(crop);
                grabbed = Clock::now();
                if (!now.isEmpty() && now == last)
                    return true;
                last = now;
                return false;
            },
            seconds);
        return still && !stop;
    }
    // A click on a still screen, given again (up to C_Clicks times) while
    // the watched crop stays as it was; true once it changed.
    bool click_until_changed(const std::string& window, int x, int y, const QString& watch,
                             const std::atomic<bool>& stop) const
    {
        for (int i = 0; i < C_Clicks && !stop; ++i) {
            if (!settle(C_Band, stop))
                return false;
            const QByteArray before = grab(watch);
            click(window, x, y);
            if (wait_for([&] { return stop || changed(watch, before); }, C_ClickSeconds))
                return !stop;
        }
        return false;
    }
    // Keys, then the band changed (a panel came or went) and holds still.
    bool keys_then_settle(const QStringList& keys, const std::atomic<bool>& stop, double seconds = 30) const
    {
        const QByteArray before = grab(C_Band);
        this->keys(keys);
        return wait_for([&] { return stop || changed(C_Band, before); }, seconds) && settle(C_Band, stop);
    }
    // With WZTEST_SCREENS naming a folder, the screen goes there as
    // <name>.png: what a failure looked like.
    void keep_screen(const std::string& name) const
    {
        const QString folder = qEnvironmentVariable("WZTEST_SCREENS");
        if (folder.isEmpty())
            return;
        QProcess grab;
        grab.setProcessEnvironment(m_env);
        grab.start("import", {"-window", "root", folder + "/" + QString::fromStdString(name) + ".png"});
        grab.waitForFinished(20000);
    }
    // The threads of a program that hangs: each one's state and kernel
    // stack, taken at once, then their stacks from gdb when it is at hand.
    // gdb needs minutes for the sanitized build on a loaded machine, and
    // one stopped early leaves nothing, so it has up to C_GdbSeconds.
    static std::string stacks(const QProcess& program)
    {
        if (program.state() == QProcess::NotRunning)
            return std::string();
        const QString pid = QString::number(program.processId());
        QProcess kernel;
        kernel.setProcessChannelMode(QProcess::MergedChannels);
        kernel.start("sh", {"-c", "for t in /proc/" + pid
                                      + "/task/*; do echo \"== $t $(cat $t/comm) "
                                        "$(cut -d' ' -f3 $t/stat) $(cat $t/wchan)\"; cat $t/stack; done"});
        kernel.waitForFinished(20000);
        std::string text = kernel.readAll().toStdString();
        if (!QStandardPaths::findExecutable("gdb").isEmpty()) {
            QProcess gdb;
            gdb.setProcessChannelMode(QProcess::MergedChannels);
            gdb.start("gdb", {"-p", pid, "-batch", "-ex", "thread apply all bt"});
            if (!gdb.waitForFinished(C_GdbSeconds * 1000))
                gdb.kill();
            text += "== gdb\n" + gdb.readAll().toStdString();
        }
        return text;
    }
    // With WZTEST_SCREENS naming a folder, a program that hangs leaves
    // there its stacks as <name>.stacks and the home it ran on as
    // <name>-home.
    void keep_program(const std::string& name, const std::string& stacks) const
    {
        const QString folder = qEnvironmentVariable("WZTEST_SCREENS");
        if (folder.isEmpty())
            return;
        const QString kept = folder + "/" + QString::fromStdString(name);
        QFile file(kept + ".stacks");
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::fromStdString(stacks));
        QProcess::execute("cp", {"-a", QString::fromStdString(m_home), kept + "-home"});
    }
    bool locked() const
    {
        QDirIterator it(QString::fromStdString(m_home), {"*.dblock"}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext();
    }

    void start(QProcess& program) const
    {
        program.setProcessEnvironment(m_env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QString::fromUtf8(WZTEST_PROGRAM), QStringList());
    }

private:
    XServer& m_x;
    // What xdotool last wrote on a failure (a search that finds nothing
    // fails without a word).
    mutable std::string m_toolFailure;
    std::string m_home;
    QProcessEnvironment m_env;
};

// Whether the program has ended. The test's waits poll without an event
// loop, so QProcess learns of an end (and takes in what the program wrote)
// only when asked to wait: a program that ended would otherwise pass for
// running, a zombie, and its last words would stay in the pipe.
bool ended(QProcess& program)
{
    return program.state() == QProcess::NotRunning || program.waitForFinished(0);
}

// The program's state for a failure's message: still running, or how it
// ended, with what it wrote.
std::string program_state(QProcess& program)
{
    ended(program);
    const std::string output = program.readAll().toStdString();
    if (program.state() != QProcess::NotRunning)
        return "the program runs; it wrote: " + output;
    const std::string how = program.exitStatus() == QProcess::CrashExit
                                ? "crashed"
                                : "exited with " + std::to_string(program.exitCode());
    return "the program " + how + "; it wrote: " + output;
}

// Waits for the main window, loaded, with its picture; a "Temp Files"
// question on the way is answered Delete. The main window's id, or empty
// with why.
std::string reach_filled_window(const Desk& desk, QProcess& program, std::string& why)
{
    std::string main;
    int settled = 0;
    const bool reached = wait_for(
        [&] {
            if (ended(program)) {
                why = program_state(program) + "; " + desk.x_state();
                return true;
            }
            for (const char* question : {"Partial Save", "Corrupt File", "Load File"}) {
                if (!desk.window(question).empty()) {
                    why = std::string("the restart asked \"") + question + "\"";
                    return true;
                }
            }
            const std::string temp = desk.window("Temp Files");
            if (!temp.empty()) {
                desk.focus(temp);
                desk.keys({"d"}); // Delete, by its own key: Return quits
                return false;
            }
            main = desk.window("WazeloMaths");
            if (main.empty() || !desk.locked() || !desk.main_shown())
                return false;
            // Loaded once the lock is held; a question about the file
            // would come right after it.
            if (++settled < 3)
                return false;
            return true;
        },
        90);
    if (!reached) {
        const Desk::Top seen = desk.top();
        why = "the filled window did not come (main window " + main + ", lock " + (desk.locked() ? "held" : "free")
              + ", white " + std::to_string(seen.white) + ", sky " + std::to_string(seen.sky) + "); "
              + program_state(program) + "; " + desk.x_state();
        desk.keep_screen("not-filled");
        // The start-up watchdog: a program still running without its
        // filled window is not given another start; it fails the test
        // with where its threads stopped.
        const std::string stacks = Desk::stacks(program);
        desk.keep_program("not-filled", stacks);
        if (!stacks.empty())
            why += "\nits threads:\n" + stacks;
    }
    return why.empty() ? main : std::string();
}

// Starts the program and waits for its filled window.
std::string start_to_filled_window(const Desk& desk, std::unique_ptr<QProcess>& program, std::string& why)
{
    for (int attempt = 1;; ++attempt) {
        program = std::make_unique<QProcess>();
        desk.start(*program);
        why.clear();
        const std::string main = reach_filled_window(desk, *program, why);
        // A program the X server turned away never ran: under a loaded
        // machine the server has refused a connection for a moment while
        // it took others. That start is made again once; what the test
        // checks (the runs a kill leaves) is not touched by it.
        const bool turnedAway = main.empty() && why.find("could not connect to display") != std::string::npos;
        if (!turnedAway || attempt == 2 || !desk.x_takes_clients())
            return main;
        std::printf("the X server turned the program away (%s); started again\n", why.c_str());
        std::fflush(stdout);
    }
}

// One run from the main window: Go (or Again) on the first row, every
// answer, Close. Empty, or the step that did not show (the screen kept as
// <step>.png); a kill (killed set) ends the waits at once.
std::string answer_a_run(const Desk& desk, const std::string& main, const std::atomic<bool>& killed)
{
    const auto failed = [&](const std::string& step) {
        if (killed)
            return step;
        desk.keep_screen(step);
        const Desk::Top seen = desk.top();
        return step + " (white " + std::to_string(seen.white) + ", sky " + std::to_string(seen.sky) + ")";
    };
    if (!desk.click_until_changed(main, C_GoX, C_GoY, C_Top, killed)
        || !wait_for([&] { return killed || desk.practice_shown(); }, 20) || killed)
        return failed("no-practice-window");
    // The first answer field takes the keyboard when the practice window's
    // slide has ended; keys typed while it slides go to the main window's
    // focus and are lost. The top left turns white part way through the
    // slide, so the band must hold still first: typed at once, the first
    // keys were lost and the rest were judged against the wrong rows.
    if (!desk.settle(C_Band, killed))
        return failed("practice-window-not-still");
    desk.focus(main);
    desk.type(C_Answers);
    desk.keys({"Return"}); // Close, the default button once the run is finished
    if (!wait_for([&] { return killed || desk.main_shown(); }, 20) || killed)
        return failed("run-not-closed");
    return std::string();
}

// For the life of the guard this process's standard folders are the
// program's (the same folders and names), so that the document's journal
// and undo index are found where the program keeps them.
class AsTheProgram
{
public:
    explicit AsTheProgram(const std::string& home)
        : m_application(QCoreApplication::applicationName())
        , m_company(QCoreApplication::organizationName())
    {
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            m_saved.emplace_back(var, qgetenv(var));
            qputenv(var, QByteArray::fromStdString(home + "/" + var));
        }
        QCoreApplication::setApplicationName(AppMaths::C_Application);
        QCoreApplication::setOrganizationName(AppMaths::C_Company);
        // The database finds its folders through the registered
        // application: the guard's own when none is registered, gone with
        // the guard (one made on first use would stay, owned by no one,
        // and leak once a later test releases the slot).
        if (WZApplication::get_instance() == nullptr)
            m_app = std::make_unique<WZApplication>();
    }
    ~AsTheProgram()
    {
        for (const auto& saved : m_saved)
            qputenv(saved.first, saved.second);
        QCoreApplication::setApplicationName(m_application);
        QCoreApplication::setOrganizationName(m_company);
    }

private:
    QString m_application;
    QString m_company;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
    std::unique_ptr<WZApplication> m_app;
};

// The complete runs a start would find now: the document with its journal
// replayed, read only, so the program may hold it open meanwhile (a save
// only appends to the journal and replaces the document whole). -1 when it
// does not read.
int complete_runs_in(const Desk& desk)
{
    const AsTheProgram folders(desk.home());
    MathsDB db;
    if (iswzwarn(WZ_CATCH_VALUE(db.read(desk.document(), /*keepPartial=*/true, /*replayPartial=*/true)))) {
        get_wzerror()->clear_all();
        return -1;
    }
    int complete = 0;
    for (int i = 0; i < db.get_nobjects(); ++i) {
        const Go* go = dynamic_cast<const Go*>(db.get_object_by_index(i));
        if (go != nullptr && go->is_complete())
            ++complete;
    }
    EXPECT_EQ(WZErrC_ok, db.unload());
    return complete;
}

bool quit(const Desk& desk, QProcess& program, const std::string& main)
{
    desk.focus(main);
    desk.keys({"ctrl+q"});
    return program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

// The program's first start on an empty home: the stand-in's "Create a
// new file", then Set exercises, Add, tick 7, Ok, and Close, which plans
// the session; the main window shows it. The program runs on; `main` is
// its window's id.
void first_start_with_sevens(const Desk& desk, QProcess& program, std::string& main)
{
    desk.start(program);
    std::string standIn;
    ASSERT_TRUE(wait_for([&] { return ended(program) || !(standIn = desk.window("Database Load")).empty(); }, 90)
                && !standIn.empty())
        << program_state(program) << "; " << desk.x_state();
    desk.focus(standIn);
    desk.keys({"Return"});
    ASSERT_TRUE(wait_for([&] { return desk.locked() && !(main = desk.window("WazeloMaths")).empty(); }, 60));
    ASSERT_TRUE(wait_for([&] { return QFile::exists(QString::fromStdString(desk.document())); }, 30));
    const std::string geometry = desk.xdo({"getwindowgeometry", "--shell", QString::fromStdString(main)});
    const size_t widthAt = geometry.find("WIDTH=");
    ASSERT_NE(widthAt, std::string::npos) << geometry;
    const int width = std::stoi(geometry.substr(widthAt + 6));
    const std::atomic<bool> never(false);
    ASSERT_TRUE(desk.click_until_changed(main, width - C_SetExercisesFromRight, C_StripY, C_Band, never))
        << "the exercise list did not open; " << program_state(program);
    desk.focus(main);
    ASSERT_TRUE(desk.keys_then_settle({"ctrl+i"}, never)) << "Add opened no editor; " << program_state(program);
    // The tick changes the box around the click.
    const QString seven = QString("21x21+%1+%2").arg(C_SevenX - 10).arg(C_SevenY - 10);
    ASSERT_TRUE(desk.click_until_changed(main, C_SevenX, C_SevenY, seven, never))
        << "7 was not ticked; " << program_state(program);
    ASSERT_TRUE(desk.keys_then_settle({"ctrl+Return"}, never)) << "Ok did not close the editor";
    ASSERT_TRUE(desk.keys_then_settle({"Escape"}, never)) << "Escape did not close the list";
    ASSERT_TRUE(wait_for([&] { return desk.main_shown(); }, 30)) << "the main window shows again";
}

// A virtual X server of its own for each test, and the user at it.
class AppMathsEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is missing (packages xvfb, xdotool, imagemagick)";
        ASSERT_TRUE(m_x.start()) << "no virtual X server";
        m_desk = std::make_unique<Desk>(m_x, wztest::temp_dir());
    }

    XServer m_x;
    std::unique_ptr<Desk> m_desk;
};

} // namespace

TEST_F(AppMathsEndToEnd, EveryRunClosedASecondBeforeAKillIsThereAfterTheRestart)
{
    const Desk& desk = *m_desk;
    double killBy = 0;

    // First run: the "7 times tables", then one run answered, which gives
    // the machine's speed.
    {
        QProcess program;
        std::string main;
        ASSERT_NO_FATAL_FAILURE(first_start_with_sevens(desk, program, main));
        const std::atomic<bool> never(false);
        const Clock::time_point runStart = Clock::now();
        ASSERT_EQ(answer_a_run(desk, main, never), "") << "the first run; " << program_state(program);
        killBy = std::max(4.0, C_RunsToKill * seconds_since(runStart));
        ASSERT_TRUE(quit(desk, program, main)) << program.readAll().toStdString();
    }
    int safe = complete_runs_in(desk);
    ASSERT_EQ(safe, 1) << "the exercise and its first run were made";

    // Seed 1's program; each seed's restart is the next seed's program.
    std::unique_ptr<QProcess> program;
    std::string why;
    std::string main = start_to_filled_window(desk, program, why);
    ASSERT_FALSE(main.empty()) << why;
    std::printf("kills up to %.1f s after the filled window\n", killBy);

    for (int seed = 1; seed <= C_Seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(static_cast<unsigned>(seed));
        const double killAfter = std::uniform_real_distribution<double>(0.2, killBy)(random);
        const Clock::time_point seedStart = Clock::now();

        // Runs until the kill; a run counts once its Close was pressed.
        std::atomic<bool> killed(false);
        Clock::time_point killedAt;
        const pid_t pid = static_cast<pid_t>(program->processId());
        std::thread killer([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(killAfter));
            killedAt = Clock::now();
            ::kill(pid, SIGKILL);
            killed = true;
        });
        std::vector<Clock::time_point> closed;
        while (!killed) {
            const std::string failed = answer_a_run(desk, main, killed);
            if (!failed.empty()) {
                // Only the kill may stop a run.
                EXPECT_TRUE(killed) << failed << "; " << program_state(*program);
                break;
            }
            closed.push_back(Clock::now());
        }
        killer.join();
        program->waitForFinished(20000);
        int closedSafely = 0;
        for (const Clock::time_point& at : closed)
            if (std::chrono::duration<double>(killedAt - at).count() > 1.0)
                ++closedSafely;
        safe += closedSafely;

        const Clock::time_point restart = Clock::now();
        main = start_to_filled_window(desk, program, why);
        ASSERT_FALSE(main.empty()) << why;
        const double restarted_s = seconds_since(restart);
        const int found = complete_runs_in(desk);
        EXPECT_GE(found, safe) << closed.size() << " runs closed, killed after " << killAfter << " s";
        safe = std::max(safe, found);
        std::printf("seed %d: killed after %.1f s with %zu runs closed (%d a second before), restart %.1f s, "
                    "%d runs kept, seed %.1f s\n",
                    seed, killAfter, closed.size(), closedSafely, restarted_s, found, seconds_since(seedStart));
        std::fflush(stdout);
    }
    // The last restart's own Quit saves what it found.
    ASSERT_TRUE(quit(desk, *program, main)) << program->readAll().toStdString();
    EXPECT_GE(complete_runs_in(desk), safe) << "after the last Quit";
}

// A child starts the run with a double click on Go, or with Return on Go
// (it has the focus after a run), and types every answer at once, without
// waiting for the run's window to hold still: each run finishes right (a
// key lost or judged against the wrong row leaves it unfinished, and an
// unfinished run closed is discarded).
TEST_F(AppMathsEndToEnd, ARunStartedByADoubleClickOrReturnTakesTheAnswersTypedAtOnce)
{
    const Desk& desk = *m_desk;
    QProcess program;
    std::string main;
    ASSERT_NO_FATAL_FAILURE(first_start_with_sevens(desk, program, main));
    const std::atomic<bool> never(false);

    const struct
    {
        const char* name;
        QStringList start;
    } starts[] = {
        {"a double click, 80 ms apart",
         {"mousemove", "--window", QString::fromStdString(main), QString::number(C_GoX), QString::number(C_GoY),
          "click", "--repeat", "2", "--delay", "80", "1"}},
        {"a double click, 200 ms apart",
         {"mousemove", "--window", QString::fromStdString(main), QString::number(C_GoX), QString::number(C_GoY),
          "click", "--repeat", "2", "--delay", "200", "1"}},
        // The run before leaves the focus on its row's button.
        {"Return", {"key", "Return"}},
    };
    int complete = 0;
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        ASSERT_TRUE(desk.settle(C_Band, never)) << "the main window holds still";
        desk.focus(main);
        desk.xdo(start.start);
        desk.type(C_Answers);
        // The run's status covers the main window's Help button: white, or
        // yellow for a record time.
        if (!wait_for([&] { return !desk.main_shown(); }, 20)) {
            desk.keep_screen(std::string("no-run-") + start.name);
            FAIL() << "the run's window did not open";
        }
        ASSERT_TRUE(desk.settle(C_Band, never));
        // A finished run is journalled at once.
        const int found = complete_runs_in(desk);
        if (found != complete + 1)
            desk.keep_screen(std::string("unfinished-") + start.name);
        EXPECT_EQ(complete + 1, found) << "the run finished right; " << program_state(program);
        complete = std::max(complete, found);
        desk.focus(main);
        desk.keys({"Escape"}); // closes a run, finished or not
        ASSERT_TRUE(wait_for([&] { return desk.main_shown(); }, 20)) << "the run closed";
    }
    ASSERT_TRUE(quit(desk, program, main)) << program.readAll().toStdString();
}

// Help > User Manual, with no window manager to give the new window the
// keys: the manual has them (Esc closes it), and once it has gone the keys
// are back on the main window's Go, where Space and the answers typed at
// once make a finished run.
TEST_F(AppMathsEndToEnd, TheManualTakesTheKeysAndEscGivesThemBack)
{
    const Desk& desk = *m_desk;
    QProcess program;
    std::string main;
    ASSERT_NO_FATAL_FAILURE(first_start_with_sevens(desk, program, main));
    const std::atomic<bool> never(false);
    ASSERT_TRUE(desk.settle(C_Band, never)) << "the main window holds still";

    // Help is the menu bar's last menu; User Manual its second entry.
    desk.focus(main);
    desk.keys({"alt+h", "Down", "Return"});
    std::string manual;
    ASSERT_TRUE(wait_for([&] { return !(manual = desk.window("WazeloMaths Help")).empty(); }, 30))
        << "the manual opened; " << program_state(program);
    const bool focused = wait_for([&] { return desk.focused() == manual; }, 10);
    if (!focused)
        desk.keep_screen("manual-without-keys");
    ASSERT_TRUE(focused) << "the manual has the keys: they are on " << desk.focused() << ", the manual is " << manual
                         << ", the main window " << main;

    desk.keys({"Escape"});
    ASSERT_TRUE(wait_for([&] { return desk.window("WazeloMaths Help").empty(); }, 20)) << "Esc closed the manual";
    ASSERT_TRUE(wait_for([&] { return desk.focused() == main; }, 10))
        << "the main window has the keys again: they are on " << desk.focused();

    desk.keys({"space"});
    desk.type(C_Answers);
    if (!wait_for([&] { return !desk.main_shown(); }, 20)) {
        desk.keep_screen("manual-no-run");
        FAIL() << "Space started no run";
    }
    ASSERT_TRUE(desk.settle(C_Band, never));
    EXPECT_EQ(1, complete_runs_in(desk)) << "the run finished right; " << program_state(program);
    desk.keys({"Escape"});
    ASSERT_TRUE(wait_for([&] { return desk.main_shown(); }, 20)) << "the run closed";
    ASSERT_TRUE(quit(desk, program, main)) << program.readAll().toStdString();
}

namespace {

// The first start on the desk's fresh home, to its main window holding
// still, with the keys.
void start_to_still_window(const Desk& desk, QProcess& program, std::string& main)
{
    ASSERT_NO_FATAL_FAILURE(first_start_with_sevens(desk, program, main));
    const std::atomic<bool> never(false);
    ASSERT_TRUE(desk.settle(C_Band, never)) << "the main window holds still";
    desk.focus(main);
}

// Whether the program ended by itself, well (within a minute, status 0);
// the screen of one that did not is kept as <name>.png.
bool ended_well(const Desk& desk, QProcess& program, const std::string& name)
{
    const bool well = program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit
                      && program.exitCode() == 0;
    if (!well)
        desk.keep_screen(name);
    return well;
}

} // namespace

// Ctrl+Q typed right after Esc closed an unfinished run was not heard (the
// run's answer field kept the keys while the run slid out): the program
// went on. Typed 150 ms after Esc, and after Return closed a finished run,
// it ends the program as the menu's Quit does, status 0, the finished run
// kept.
TEST_F(AppMathsEndToEnd, CtrlQRightAfterARunClosesEndsTheProgram)
{
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "Return closes a finished run" : "Esc closes an unfinished run");
        const Desk desk(m_x, wztest::temp_dir());
        QProcess program;
        std::string main;
        ASSERT_NO_FATAL_FAILURE(start_to_still_window(desk, program, main));
        const std::atomic<bool> never(false);
        desk.keys({"space"});
        ASSERT_TRUE(wait_for([&] { return desk.practice_shown(); }, 20)) << "Space started a run";
        ASSERT_TRUE(desk.settle(C_Band, never));
        desk.type(finish ? C_Answers : "7");
        // As typed: Ctrl+Q 150 ms after the key, as the run slides out.
        desk.xdo({"key", "--delay", "150", finish ? "Return" : "Escape", "ctrl+q"});
        ASSERT_TRUE(ended_well(desk, program, finish ? "quit-after-return" : "quit-after-escape"))
            << program_state(program);
        EXPECT_EQ(finish ? 1 : 0, complete_runs_in(desk));
    }
}

// Ctrl+Q typed in About (a box modal to the program), in the manual beside
// the main window and in the quick tour over it was not heard. It ends the
// program as the menu's Quit does, status 0.
TEST_F(AppMathsEndToEnd, CtrlQInAboutTheManualAndTheTourEndsTheProgram)
{
    struct Row
    {
        const char* name;
        QStringList open;
        bool window; // a window of its own
    };
    // About is the Help menu's first entry, the manual its second; F1 on
    // the main window starts its tour.
    for (const Row& row :
         {Row{"About", {"alt+h", "Return"}, true}, Row{"the manual", {"alt+h", "Down", "Return"}, true},
          Row{"the quick tour", {"F1"}, false}}) {
        SCOPED_TRACE(row.name);
        const Desk desk(m_x, wztest::temp_dir());
        QProcess program;
        std::string main;
        ASSERT_NO_FATAL_FAILURE(start_to_still_window(desk, program, main));
        const std::atomic<bool> never(false);
        // Shown: the tour covers the main window's top strip, a window of
        // its own takes the keys.
        if (row.window) {
            desk.keys(row.open);
            ASSERT_TRUE(wait_for(
                [&] {
                    const std::string focused = desk.focused();
                    return !focused.empty() && focused != main;
                },
                30))
                << "it opened and took the keys: they are on " << desk.focused() << "; " << program_state(program);
        } else {
            ASSERT_TRUE(desk.keys_then_settle(row.open, never)) << "it opened; " << program_state(program);
        }
        desk.keys({"ctrl+q"});
        ASSERT_TRUE(ended_well(desk, program, std::string("quit-in-") + row.name)) << program_state(program);
    }
}
