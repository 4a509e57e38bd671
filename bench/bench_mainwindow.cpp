// The maths main window on a document of 10 000 finished runs (a thousand
// closed sessions of ten), offscreen.
//   Start: from process start to the filled main window, meant to stay
//          under 300 ms beyond the fixed waits (the 100 ms of the start-up
//          step and the 200 ms of the "Loading..." overlay). Each iteration
//          starts this program again as a child that runs the program's own
//          start-up (WZQtApp and AppMaths) on a home whose data folder holds
//          the document as the default file, and reports when the empty
//          window is shown, when the overlay has loaded the file and when
//          the list of the session this start opened and the reward picture
//          are painted. Split into
//          start-up (process start to the empty window, less 100 ms), load
//          (window to file loaded, less 200 ms) and fill (the new session,
//          the list and the painting; the first update cycle follows the
//          filled window). On a clean home the empty window's time alone.
//          Fresh home: the first start ever, with the document but no
//          configuration, cache or logs. Used home: a home the program was
//          started on once and quit normally (configuration with the recent
//          file, cache folder, undo files and logs present), as a user with
//          such a document has; copied back before each start so that every
//          start finds it the same. Beside them, the first start on a
//          document of 10 000 exercises each planned in every session: the
//          list of the session it opens has 10 000 rows.
//   Yardstick: the same start with the document beside a one-window Qt
//          program on the same Qt libraries (bench-tools/onewindow_yardstick,
//          a list over a picture), in interleaved rounds: the medians and
//          their ratio, meant to stay at most 1.3.
//   Keys:  a key press in the practice-run window embedded in that main
//          window: judged, rows refreshed, the whole window repainted
//          (under 16 ms); the finishing key, which also draws the graph of
//          the exercise's thousand timed runs, apart.
#include "LibCore/application/wzapplication.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDate/date/wzdateutils.h"
#include "LibGui/qt/wzqtapp.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/maths/session.h"
#include "app/qt/goexerciseqt.h"
#include "app/qt/mathsmainqt.h"
#include "app/qt/sessionviewqt.h"
#include "bench/benchapp.h"
#include "bench/mathsbenchdoc.h"
#include "bench/practicekeys.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const C_ChildSwitch = "--mainwindow-child";
const char* const C_WriteDocumentSwitch = "--write-document";
const double C_StartupStepSeconds = 0.100;
const double C_OverlaySeconds = 0.200;
const int C_Sessions = 1000;  // of ten runs each
const int C_ListRows = 10000; // exercises, each a run of every session

// The same monotonic clock in the parent and the child.
long long now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What a child does: the empty window only, the start to the filled window,
// or that start followed by a normal quit (closing the main window), which
// leaves a used home behind.
enum class ChildRun { Empty, Document, DocumentThenQuit };

// The child's reports: "shown", "loaded" and "filled", each with the time.
class StartWatch : public QObject
{
public:
    StartWatch(AppMaths& app, ChildRun run)
        : m_app(app)
        , m_withDocument(run != ChildRun::Empty)
        , m_quit(run == ChildRun::DocumentThenQuit)
    {
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_shown && object->inherits("MathsMainQt")) {
            m_shown = true;
            report("shown");
            if (!m_withDocument)
                ::_exit(0);
        } else if (event->type() == QEvent::Close && object->inherits("WZDBLoadQt")) {
            m_loaded = true;
            report("loaded");
        } else if (event->type() == QEvent::Paint && m_loaded && !m_filled) {
            MathsMainQt* window = m_app.get_main_window();
            if (window == nullptr)
                return false;
            // The list counts once it shows the session this start opened,
            // not rows of the session before.
            if (object == window->get_session_view()->viewport() && shows_new_session(*window))
                m_listPainted = true;
            const QGraphicsView* view = window->get_image_view();
            if (object == view->viewport() && view->scene() != nullptr && !view->scene()->items().isEmpty())
                m_picturePainted = true;
            if (m_listPainted && m_picturePainted) {
                m_filled = true;
                report("filled");
                // The parent has what it came for; the final save is not
                // part of the measure, unless the home is being prepared.
                if (!m_quit)
                    ::_exit(0);
                QTimer::singleShot(0, window, &QWidget::close);
            }
        }
        return false;
    }

private:
    // The rows are the runs of the open session, in its order.
    static bool shows_new_session(const MathsMainQt& window)
    {
        const Session* session = static_cast<const MathsDB&>(window.get_db()).current_session();
        const SessionViewQt* list = window.get_session_view();
        if (session == nullptr || session->get_complete() || list->model()->rowCount() != session->get_ngos())
            return false;
        for (int i = 0; i < session->get_ngos(); ++i)
            if (list->run_at(i) != session->get_go_no(i))
                return false;
        return session->get_ngos() > 0;
    }

    static void report(const char* what)
    {
        std::printf("%s %lld\n", what, now_ns());
        std::fflush(stdout);
    }

    AppMaths& m_app;
    bool m_withDocument;
    bool m_quit;
    bool m_filled = false;
    bool m_shown = false;
    bool m_loaded = false;
    bool m_listPainted = false;
    bool m_picturePainted = false;
};

int run_child(char** argv, ChildRun run)
{
    int childArgc = 1;
    WZQtApp qtApp(childArgc, argv);
    WZApplication::use_c_numbers();
    AppMaths app(1, argv, qtApp);
    StartWatch watch(app, run);
    qtApp.installEventFilter(&watch);
    return app.start() == WZErrC_ok ? 0 : 1;
}

std::string g_self;

// Writes a document named `name` once, in a folder that lasts the run, by
// `fill`. A document that could not be made leaves the start without its
// list, which the benchmark reports.
std::string write_document(const char* name, const std::function<bool(MathsDB&)>& fill)
{
    static QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/" + name;
    MathsDB db;
    if (db.load(path, /*create=*/true, "", true, true, false) == WZErrC_ok && fill(db))
        (void)db.save(false, false, false); // a failure shows as a start without the list
    (void)db.unload();                      // the bench reads the file only
    return path;
}

// The document file: ten exercises and the sessions.
const std::string& document_file()
{
    static const std::string path = write_document("history.zavozar", [](MathsDB& db) {
        const std::vector<int> exercises = benchdoc::add_exercises(db);
        benchdoc::add_sessions(db, exercises, C_Sessions);
        (void)db.complete_operation("History"); // saved either way, as it always was
        return true;
    });
    return path;
}

// The document whose opening plans a session of C_ListRows runs.
const std::string& rows_file()
{
    static const std::string path = write_document("rows.zavozar", [](MathsDB& db) {
        for (int i = 0; i < C_ListRows; ++i) {
            Exercise* exercise = nullptr;
            if (db.create_exercise(exercise) != WZErrC_ok)
                return false;
        }
        return db.complete_operation("Exercises") == WZErrC_ok;
    });
    return path;
}

// Puts the document (or the one of C_ListRows exercises) as the default
// file into the data folder of a home.
void place_document(const QString& home, bool rows = false)
{
    const QString dataDir = home + "/XDG_DATA_HOME/Wazelo/WazeloMaths";
    QDir().mkpath(dataDir);
    QFile::copy(QString::fromStdString(rows ? rows_file() : document_file()), dataDir + "/WazeloMaths.zavozar");
}

// Starts the program as a child on the home and waits for its last report:
// the report times, empty when the child did not report.
std::map<std::string, long long> run_program(const QString& home, ChildRun run, long long& started)
{
    QProcess child;
    child.setProcessEnvironment(benchapp::child_environment(home));
    started = now_ns();
    const char* mode = run == ChildRun::Empty ? "empty" : run == ChildRun::Document ? "document" : "quit";
    child.start(QString::fromStdString(g_self), {C_ChildSwitch, mode});
    std::map<std::string, long long> at;
    const char* last = run == ChildRun::Empty ? "shown" : "filled";
    while (at.count(last) == 0 && (child.canReadLine() || child.waitForReadyRead(20000))) {
        while (child.canReadLine()) {
            char name[16] = {};
            long long when = 0;
            if (std::sscanf(child.readLine().constData(), "%15s %lld", name, &when) == 2)
                at[name] = when;
        }
    }
    // A quitting child saves the document and records the recent file.
    child.waitForFinished(run == ChildRun::DocumentThenQuit ? 60000 : 20000);
    if (at.count(last) == 0 || (run == ChildRun::DocumentThenQuit && child.exitCode() != 0))
        at.clear();
    return at;
}

// One start of the program as a child on the home (holding the document as
// the default file, or a clean home): the seconds beyond the fixed waits,
// with each phase added to phases; a negative value when the child did not
// report.
double start_program_on(const QString& home, bool withDocument, std::map<std::string, double>& phases)
{
    long long started = 0;
    std::map<std::string, long long> at = run_program(home, withDocument ? ChildRun::Document : ChildRun::Empty,
                                                      started);
    if (at.empty())
        return -1;
    const double startup = (at["shown"] - started) / 1e9 - C_StartupStepSeconds;
    double total = startup;
    phases["startup_ms"] += startup;
    if (withDocument) {
        const double load = (at["loaded"] - at["shown"]) / 1e9 - C_OverlaySeconds;
        const double fill = (at["filled"] - at["loaded"]) / 1e9;
        phases["load_ms"] += load;
        phases["fill_ms"] += fill;
        total += load + fill;
    }
    return total;
}

// One start on a fresh home: the first start ever.
double start_program(bool withDocument, std::map<std::string, double>& phases, bool rows = false)
{
    QTemporaryDir home;
    if (withDocument)
        place_document(home.path(), rows);
    return start_program_on(home.path(), withDocument, phases);
}

// The used home: the program started on it once and quit normally. The
// configuration names the document by its full path, so every start runs
// in the same folder, copied back from the prepared state before each.
class UsedHome
{
public:
    UsedHome()
        : m_home(m_base.path() + "/home")
        , m_prepared(m_base.path() + "/prepared")
    {
        place_document(m_home);
        long long started = 0;
        m_ok = !run_program(m_home, ChildRun::DocumentThenQuit, started).empty()
               && QProcess::execute("cp", {"-a", m_home, m_prepared}) == 0;
    }
    // One start on the home as prepared, as start_program. The copy is put
    // on disk first: a used home's files were written long before, and
    // megabytes of them still waiting to be written would slow the start's
    // own syncs.
    double start(std::map<std::string, double>& phases)
    {
        if (!m_ok || !QDir(m_home).removeRecursively() || QProcess::execute("cp", {"-a", m_prepared, m_home}) != 0)
            return -1;
        const int folder = ::open(m_home.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return -1;
        ::syncfs(folder);
        ::close(folder);
        return start_program_on(m_home, true, phases);
    }

private:
    QTemporaryDir m_base;
    QString m_home;
    QString m_prepared;
    bool m_ok = false;
};

// One start of the one-window Qt program: seconds to its filled window.
double start_yardstick()
{
    QTemporaryDir home;
    QProcess child;
    child.setProcessEnvironment(benchapp::child_environment(home.path()));
    const long long started = now_ns();
    child.start(QString::fromUtf8(WZ_ONEWINDOW_YARDSTICK), QStringList());
    long long filled = 0;
    while (filled == 0 && (child.canReadLine() || child.waitForReadyRead(20000))) {
        while (child.canReadLine())
            std::sscanf(child.readLine().constData(), "filled %lld", &filled);
    }
    child.waitForFinished(20000);
    return filled == 0 ? -1 : (filled - started) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Arg 1: the document as the default file; arg 0: a clean home (the empty
// window only).
// First starts, each timed to the filled window, with the mean of each
// phase as a counter.
void time_first_starts(benchmark::State& state, bool withDocument, bool rows)
{
    std::map<std::string, double> phases; // summed seconds
    for (auto _ : state) {
        const double seconds = start_program(withDocument, phases, rows);
        if (seconds < 0) {
            state.SkipWithError("the child did not report the window");
            break;
        }
        state.SetIterationTime(seconds);
    }
    for (const auto& phase : phases)
        state.counters[phase.first] = 1000 * phase.second / static_cast<double>(state.iterations());
}

void BM_StartToFilledMainWindow(benchmark::State& state)
{
    const bool withDocument = state.range(0) == 1;
    time_first_starts(state, withDocument, /*rows=*/false);
    state.SetLabel(withDocument ? "10 000 runs, beyond 300 ms of fixed waits" : "empty window, beyond the 100 ms step");
}
BENCHMARK(BM_StartToFilledMainWindow)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The first start on the document of C_ListRows exercises: the list of the
// session it opens has a row (and a Go button) for each.
void BM_StartToFilledListOf10000(benchmark::State& state)
{
    time_first_starts(state, /*withDocument=*/true, /*rows=*/true);
}
BENCHMARK(BM_StartToFilledListOf10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The program with the 10 000-run document beside its yardstick, a one-window
// Qt program on the same Qt libraries, in interleaved rounds: the medians and
// their ratio (target at most 1.3), on a fresh home and on a used one.
void BM_StartVersusOneWindowQt(benchmark::State& state)
{
    UsedHome used;
    std::vector<double> program;
    std::vector<double> usedProgram;
    std::vector<double> yardstick;
    std::map<std::string, double> phases;
    std::map<std::string, double> usedPhases;
    for (auto _ : state) {
        const double own = start_program(true, phases);
        const double again = used.start(usedPhases);
        const double plain = start_yardstick();
        if (own < 0 || again < 0 || plain < 0) {
            state.SkipWithError("a child did not report its window");
            break;
        }
        program.push_back(own);
        usedProgram.push_back(again);
        yardstick.push_back(plain);
        state.SetIterationTime(own);
    }
    const double plain = median(yardstick);
    const double ratio = plain > 0 ? median(program) / plain : 0;
    const double usedRatio = plain > 0 ? median(usedProgram) / plain : 0;
    state.counters["program_ms"] = 1000 * median(program);
    state.counters["used_program_ms"] = 1000 * median(usedProgram);
    state.counters["onewindow_ms"] = 1000 * plain;
    state.counters["ratio"] = ratio;
    state.counters["used_ratio"] = usedRatio;
    // The mean phases of each home, to see where the two differ.
    const double rounds = static_cast<double>(program.size());
    for (const auto& phase : phases)
        state.counters[phase.first] = rounds > 0 ? 1000 * phase.second / rounds : 0;
    for (const auto& phase : usedPhases)
        state.counters["used_" + phase.first] = rounds > 0 ? 1000 * phase.second / rounds : 0;
    std::printf("start to the filled window, medians of %zu interleaved rounds, beyond the 300 ms of fixed waits: "
                "program on a fresh home %.1f ms (ratio %.2f), on a used home %.1f ms (ratio %.2f), one-window Qt "
                "program %.1f ms (target <= 1.3)\n",
                program.size(), 1000 * median(program), ratio, 1000 * median(usedProgram), usedRatio, 1000 * plain);
}
BENCHMARK(BM_StartVersusOneWindowQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// Processes events for the given time: the overlay's waits and the slides.
void run_events(int msec)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < msec)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The main window over a copy of the document, loaded by its own overlay,
// with the practice window open on the first run of the new session.
struct PracticeInMainWindow
{
    PracticeInMainWindow()
    {
        // The application's default file: the overlay loads it without
        // the first-run offer.
        path = WZDBManager::get_default_filename(wzapplication()->get_application());
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        QFile::remove(QString::fromStdString(path));
        QFile::copy(QString::fromStdString(document_file()), QString::fromStdString(path));
        window.reset(new MathsMainQt(db, nullptr));
        window->resize(1024, 768);
        window->start(path, false, 60000, 300000, "maths", 0);
        for (int i = 0; i < 100 && !(window->is_loaded() && window->get_session_view()->model()->rowCount() > 0); ++i)
            run_events(50);
        // No update cycle runs between the keys.
        window->get_periodic_timer().stop();
        const Session* session = db.current_session();
        if (session == nullptr || session->get_ngos() == 0)
            return;
        window->start_exercise(session->get_go_no(0));
        run_events(600);
        auto* manager = window->findChild<WZWidgetMgrQt*>("centralwidget");
        run = manager != nullptr ? dynamic_cast<GoExerciseQt*>(manager->get_last_dialog()) : nullptr;
        if (run == nullptr)
            return;
        run->refresh_timer().stop();
        const Session* current = db.current_session();
        go = db.get_go_id(current->get_go_no(0));
    }
    ~PracticeInMainWindow()
    {
        window.reset();
        if (db.is_loaded())
            db.unload();
    }
    // The first row whose answer has two digits or more; -1 for none.
    int two_digit_row() const
    {
        for (int i = 0; go != nullptr && i < go->get_nquestions(); ++i)
            if (go->get_question_no(i)->get_solution() >= 10)
                return i;
        return -1;
    }

    std::string path;
    MathsDB db;
    std::unique_ptr<MathsMainQt> window;
    GoExerciseQt* run = nullptr;
    Go* go = nullptr;
};

// Arg 0: a wrong answer (cleared, beep); arg 1: a right one (focus moves on).
void BM_PracticeKeyInMainWindow(benchmark::State& state)
{
    const bool right = state.range(0) == 1;
    PracticeInMainWindow doc;
    const int row = doc.two_digit_row();
    if (doc.run == nullptr || row < 0) {
        state.SkipWithError("no practice window with a two-digit answer");
        return;
    }
    practicekeys::PaintCounter paints;
    doc.run->questionList->viewport()->installEventFilter(&paints);
    for (auto _ : state) {
        state.PauseTiming();
        practicekeys::reopen_questions(*doc.go, 0);
        const std::string answer = practicekeys::prepare_row(*doc.run, *doc.go, row);
        const char last = right ? answer.back() : practicekeys::wrong_digit(answer);
        state.ResumeTiming();
        practicekeys::type_digit(*practicekeys::field(*doc.run, row), last);
        doc.window->repaint();
    }
    if (paints.m_paints < state.iterations())
        state.SkipWithError("the list was not repainted at every key");
    state.SetLabel(right ? "right answer" : "wrong answer");
}
BENCHMARK(BM_PracticeKeyInMainWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FinishingKeyInMainWindow(benchmark::State& state)
{
    PracticeInMainWindow doc;
    if (doc.run == nullptr || doc.go->get_nquestions() == 0) {
        state.SkipWithError("no practice window");
        return;
    }
    const int last = doc.go->get_nquestions() - 1;
    for (auto _ : state) {
        state.PauseTiming();
        doc.go->restart();
        practicekeys::reopen_questions(*doc.go, last);
        doc.go->update(true);
        const std::string answer = practicekeys::prepare_row(*doc.run, *doc.go, last);
        state.ResumeTiming();
        practicekeys::type_digit(*practicekeys::field(*doc.run, last), answer.back());
        doc.window->repaint();
        if (!doc.go->is_complete())
            state.SkipWithError("the last key did not finish the run");
    }
    state.counters["graphed_runs"] = static_cast<double>(doc.db.get_times(*doc.go).size());
}
BENCHMARK(BM_FinishingKeyInMainWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], C_ChildSwitch) == 0)
        return run_child(argv, std::strcmp(argv[2], "document") == 0 ? ChildRun::Document
                               : std::strcmp(argv[2], "quit") == 0   ? ChildRun::DocumentThenQuit
                                                                     : ChildRun::Empty);
    g_self = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[0])).toStdString();
    QTemporaryDir home;
    benchapp::use_home(home);
    WZQtApp qtApp(argc, argv);
    WZApplication::use_c_numbers();
    benchapp::BenchAppQt app(qtApp, "BenchMainWindow");
    benchapp::use_config_file(home);
    benchapp::quiet_desktop();
    // For profiling a start by hand (callgrind on "--mainwindow-child
    // document"): the document, written to the given path.
    if (argc > 2 && std::strcmp(argv[1], C_WriteDocumentSwitch) == 0)
        return QFile::copy(QString::fromStdString(document_file()), QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
