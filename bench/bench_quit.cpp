// The end of the program asked for while an opening runs its documents'
// code, offscreen: from the request to the end of the process, meant to
// stay under a second. The document has 1 000 exercises of one spec whose
// start-up script, or whose calculated value, runs 20 ms; each iteration
// starts this program again as a child that runs the program's own start-up
// (WZQtApp and AppMaths) on it and, once 20 runs of the opening were handed
// to the script worker, reports and asks for the end: SIGTERM (raised in
// the child, where the program's own handler takes it), File Quit, or a
// Close of the window. A document of 10 000 exercises whose start-up
// scripts run short code is ended so too, early in its opening's code (after
// 20 runs) and halfway (after 5 000). A document of 10 000 exercises without
// code is ended as the window shows its list's rows (all in one step: the
// request is made inside it whichever of rows 10, 5 000 or 9 990 it names). The tests that end a program (AppMathsEndDuring*,
// AppMathsEndAtAStartUpPrompt, AppMathsLooping*) allow several times this
// promise, for a loaded machine.
#include "LibCore/application/wzapplication.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibGui/qt/wzqtapp.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "app/qt/sessionviewqt.h"
#include "bench/benchapp.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char* const C_ChildSwitch = "--quit-child";
const int C_Objects = 1000;
const char* const C_Busy = "var t = Date.now(); while (Date.now() - t < 20) {}";
const long C_RunsBeforeAct = 20;
const int C_HugeObjects = 10000;
const char* const C_Short = "var n = 0; for (var i = 0; i < 10; i++) { n += i; }";

const char* const C_AtCode = "code";
const char* const C_AtList = "list";

long runs_handed()
{
    return WZDBScript::engines_built() + WZDBScriptCache::engines_built();
}

// Asks for the end (`how`: "term", "quit" or "close") and says so first.
void ask_end(MathsMainQt& window, const std::string& how)
{
    std::printf("acting\n");
    std::fflush(stdout);
    if (how == "term")
        std::raise(SIGTERM);
    else if (how == "quit")
        window.findChild<QAction*>("actionQuit")->trigger();
    else
        window.close();
}

// Asks for the end as the window's list shows its rows, once it shows the
// `atRow`th. The request waits in the program's queue of events, as the
// user's does.
class ListWatch : public QObject
{
public:
    ListWatch(AppMaths& app, const std::string& how, long atRow)
        : m_app(app)
        , m_how(how)
        , m_atRow(atRow)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        // Watched from the window's first event on, before its list shows.
        MathsMainQt* window = m_app.get_main_window();
        if (window == nullptr || m_watching || m_atRow <= 0)
            return false;
        m_watching = true;
        const QAbstractItemModel* rows = window->get_session_view()->model();
        connect(rows, &QAbstractItemModel::modelReset, this, [this, rows] {
            if (!m_acted && rows->rowCount() >= m_atRow) {
                m_acted = true;
                act();
            }
        });
        return false;
    }

private:
    void act()
    {
        MathsMainQt* window = m_app.get_main_window();
        if (window == nullptr)
            return;
        if (m_how == "term") {
            ask_end(*window, m_how);
        } else {
            QPointer<MathsMainQt> later(window);
            const std::string how = m_how;
            QTimer::singleShot(0, window, [later, how] {
                if (later)
                    ask_end(*later, how);
            });
        }
    }

    AppMaths& m_app;
    std::string m_how;
    long m_atRow;
    bool m_watching = false;
    bool m_acted = false;
};

// The child: the program on the document, which asks for its end once the
// opening has handed `count` runs over (`at` "code"), or as its list shows
// its row `count` (`at` "list").
int run_child(char** argv, const std::string& document, const std::string& how, long count, const std::string& at)
{
    int childArgc = 1;
    WZQtApp qtApp(childArgc, argv);
    std::string name = argv[0];
    std::string file = document;
    char* appArgv[] = {&name[0], &file[0], nullptr};
    AppMaths app(2, appArgv, qtApp);
    QTimer tick;
    bool acted = false;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        MathsMainQt* window = app.get_main_window();
        if (acted || window == nullptr || runs_handed() < count)
            return;
        acted = true;
        ask_end(*window, how);
    });
    if (at == C_AtCode)
        tick.start(10);
    const ListWatch rows(app, how, at == C_AtList ? count : -1);
    (void)app.start(); // its end is what is measured
    return 0;
}

std::string g_self;
std::string g_scripts;
std::string g_values;
std::string g_huge;
std::string g_rows;

// Makes the document: as the tests' large documents, `objects` exercises
// whose start-up script or calculated value is `code`; without code, plain
// exercises.
void make_document(const std::string& path, bool expression, int objects = C_Objects, const std::string& code = C_Busy)
{
    WZApplication maker;
    MathsDB db;
    if (db.load(path, false, true, "", false, false, false, false) != WZErrC_ok || db.start() != WZErrC_ok)
        throw std::runtime_error("cannot make " + path);
    // Worked out here, a value is stopped at once and its form with it.
    WZScriptWatch::set_limits(100, 1);
    WZObjectSpec* spec = nullptr;
    if (!code.empty()) {
        spec = new WZObjectSpec("Busy");
        (void)db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1); // looked at by parse
        spec->set_text(expression ? "$<d> = eval(\"$=((function(){ " + code + " return 1; })())\");\n"
                                  : "@Script on_startup >\"" + code + "\"<;\n");
        if (spec->parse(nullptr) != WZErrC_ok)
            throw std::runtime_error("the spec does not parse");
    }
    for (int i = 0; i < objects; ++i) {
        Exercise* exercise = nullptr;
        if (db.create_exercise(exercise) != WZErrC_ok
            || (spec != nullptr && exercise->apply_objectspec(*spec) != WZErrC_ok))
            throw std::runtime_error("cannot make an exercise");
    }
    WZScriptWatch::set_limits(WZScriptWatch::C_RunLimitMs, WZScriptWatch::C_ExpressionLimitMs);
    WZScriptWatch::forget_stopped();
    if (db.save(false, false, false) != WZErrC_ok)
        throw std::runtime_error("cannot save " + path);
    (void)db.unload(); // the bench reads the file only
    get_wzerror()->clear_all();
}

void end_during_opening(benchmark::State& state, const std::string& document, const char* how,
                        long runsBeforeAct = C_RunsBeforeAct, const char* at = C_AtCode)
{
    // The time from the child's start to its request: the opening to that
    // point (for the list, its fill's pace), beside the time measured.
    double toRequest = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess child;
        child.setProcessEnvironment(benchapp::child_environment(home.path()));
        QElapsedTimer started;
        started.start();
        child.start(QString::fromStdString(g_self),
                    {C_ChildSwitch, QString::fromStdString(document), QString::fromLatin1(how),
                     QString::number(runsBeforeAct), QString::fromLatin1(at)});
        bool acting = false;
        while (!acting && child.waitForReadyRead(60000))
            acting = child.readAllStandardOutput().contains("acting");
        toRequest += started.nsecsElapsed() / 1e6;
        QElapsedTimer timer;
        timer.start();
        const bool ended = acting && child.waitForFinished(60000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!ended) {
            child.kill();
            child.waitForFinished(10000);
            state.SkipWithError("the child did not reach its code or did not end");
            break;
        }
        state.SetIterationTime(seconds);
    }
    if (state.iterations() > 0)
        state.counters["toRequestMs"] = toRequest / static_cast<double>(state.iterations());
}

void BM_SigtermDuringStartUpScripts(benchmark::State& state)
{
    end_during_opening(state, g_scripts, "term");
}
void BM_SigtermDuringCalculatedValues(benchmark::State& state)
{
    end_during_opening(state, g_values, "term");
}
void BM_QuitDuringStartUpScripts(benchmark::State& state)
{
    end_during_opening(state, g_scripts, "quit");
}
void BM_CloseDuringCalculatedValues(benchmark::State& state)
{
    end_during_opening(state, g_values, "close");
}
// The opening of 10 000 exercises, ended early in its code and halfway.
void BM_SigtermDuringStartUpScriptsOf10000(benchmark::State& state)
{
    end_during_opening(state, g_huge, "term", state.range(0));
}
void BM_QuitDuringStartUpScriptsOf10000(benchmark::State& state)
{
    end_during_opening(state, g_huge, "quit", state.range(0));
}
void BM_CloseDuringStartUpScriptsOf10000(benchmark::State& state)
{
    end_during_opening(state, g_huge, "close", state.range(0));
}
BENCHMARK(BM_SigtermDuringStartUpScripts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SigtermDuringCalculatedValues)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QuitDuringStartUpScripts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CloseDuringCalculatedValues)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// The 10 000-exercise openings, ended early and halfway.
void early_and_halfway(benchmark::internal::Benchmark* bench)
{
    bench->Arg(C_RunsBeforeAct)->Arg(C_HugeObjects / 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(BM_SigtermDuringStartUpScriptsOf10000)->Apply(early_and_halfway);
BENCHMARK(BM_QuitDuringStartUpScriptsOf10000)->Apply(early_and_halfway);
BENCHMARK(BM_CloseDuringStartUpScriptsOf10000)->Apply(early_and_halfway);
// The list of 10 000 rows, ended as its row 10, 5 000 or 9 990 is made.
void BM_SigtermDuringTheListOf10000(benchmark::State& state)
{
    end_during_opening(state, g_rows, "term", state.range(0), C_AtList);
}
void BM_QuitDuringTheListOf10000(benchmark::State& state)
{
    end_during_opening(state, g_rows, "quit", state.range(0), C_AtList);
}
void BM_CloseDuringTheListOf10000(benchmark::State& state)
{
    end_during_opening(state, g_rows, "close", state.range(0), C_AtList);
}
void early_halfway_and_late(benchmark::internal::Benchmark* bench)
{
    bench->Arg(10)->Arg(C_HugeObjects / 2)->Arg(C_HugeObjects - 10)->UseManualTime()->Unit(benchmark::kMillisecond);
    bench->Iterations(3);
}
BENCHMARK(BM_SigtermDuringTheListOf10000)->Apply(early_halfway_and_late);
BENCHMARK(BM_QuitDuringTheListOf10000)->Apply(early_halfway_and_late);
BENCHMARK(BM_CloseDuringTheListOf10000)->Apply(early_halfway_and_late);

} // namespace

int main(int argc, char** argv)
{
    // The documents' code runs in this program, started as its worker.
    const int worker = WZScriptWorker::serve_if_asked(argc, argv);
    if (worker >= 0)
        return worker;
    if (argc > 5 && std::strcmp(argv[1], C_ChildSwitch) == 0)
        return run_child(argv, argv[2], argv[3], std::atol(argv[4]), argv[5]);
    g_self = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[0])).toStdString();
    QTemporaryDir home;
    benchapp::use_home(home);
    int appArgc = 1;
    WZQtApp app(appArgc, argv);
    benchapp::quiet_desktop();
    g_scripts = home.path().toStdString() + "/scripts" + MathsDB::C_FileExtension;
    g_values = home.path().toStdString() + "/values" + MathsDB::C_FileExtension;
    make_document(g_scripts, false);
    make_document(g_values, true);
    g_huge = home.path().toStdString() + "/huge" + MathsDB::C_FileExtension;
    make_document(g_huge, false, C_HugeObjects, C_Short);
    g_rows = home.path().toStdString() + "/rows" + MathsDB::C_FileExtension;
    make_document(g_rows, false, C_HugeObjects, "");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
