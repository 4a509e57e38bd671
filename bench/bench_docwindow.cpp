// The document window's update cycle on a maths document of 10 000
// finished runs, offscreen: a cycle with nothing changed, and a cycle
// after a finished run, which autosaves it (each meant to stay under
// 50 ms). The verified save that the full, idle cycle makes is measured
// on its own.
#include "LibCore/application/wzapplication.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDate/date/wzdateutils.h"
#include "LibGui/qt/wzqtapp.h"
#include "app/maths/mathsdb.h"
#include "bench/benchapp.h"
#include "bench/mathsbenchdoc.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

const int C_Runs = 10000;

// The document on its file, loaded in a window whose update cycle is
// driven directly; the user is idle and the full recalculation gate shut,
// as between two full cycles.
struct Document
{
    Document()
    {
        const std::string path = dir.path().toStdString() + "/bench.zavozar";
        db.load(path, /*create=*/true, "", true, true, false);
        exercises = benchdoc::add_exercises(db);
        const WZDate base = WZDateUtils::now() - WZDuration(400, 0, 0);
        for (int r = 0; r < C_Runs; ++r) {
            Go* go = benchdoc::finished_run(exercises[static_cast<size_t>(r % 10)], base + WZDuration(r * 60L));
            db.add_object(go, &db, MathsDB::C_GoTag, "", -1, "", -1);
        }
        db.complete_operation("Runs");
        db.start();
        db.set_autosave(true);
        db.save(false, false, false);
        window.reset(new WZDBManagerQt(db, nullptr));
        window->start(path, false, 60000, 300000, "maths", 0);
        window->db_loaded(path);
        window->get_interact_timer().stop();
        window->get_recalc_timer().start(300000);
    }
    ~Document()
    {
        window.reset();
        db.unload();
    }
    QTemporaryDir dir;
    MathsDB db;
    std::vector<int> exercises;
    std::unique_ptr<WZDBManagerQt> window;
};

Document& document()
{
    static Document* made = new Document();
    return *made;
}

void BM_CycleNothingChanged(benchmark::State& state)
{
    Document& doc = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.window->do_periodic_update());
    state.counters["runs"] = doc.db.get_nobjects();
}
BENCHMARK(BM_CycleNothingChanged)->Unit(benchmark::kMillisecond);

// A run finished since the last cycle: the cycle recalculates partially,
// rebuilds the notifications and autosaves (without verification).
void BM_CycleAfterFinishedRun(benchmark::State& state)
{
    Document& doc = document();
    WZDate start = WZDateUtils::now();
    for (auto _ : state) {
        state.PauseTiming();
        start += WZDuration(60L);
        doc.db.add_object(benchdoc::finished_run(doc.exercises[0], start), &doc.db, MathsDB::C_GoTag, "", -1, "", -1);
        doc.db.complete_operation("Finish run");
        state.ResumeTiming();
        benchmark::DoNotOptimize(doc.window->do_periodic_update());
        if (doc.db.needs_save())
            state.SkipWithError("the cycle did not autosave");
    }
}
BENCHMARK(BM_CycleAfterFinishedRun)->Unit(benchmark::kMillisecond);

// The verified save of a full cycle, alone.
void BM_VerifiedSave(benchmark::State& state)
{
    Document& doc = document();
    for (auto _ : state) {
        state.PauseTiming();
        doc.db.add_note("changed");
        state.ResumeTiming();
        benchmark::DoNotOptimize(doc.window->do_autosave(true));
    }
}
BENCHMARK(BM_VerifiedSave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    benchapp::use_home(home);
    WZQtApp qtApp(argc, argv);
    WZApplication::use_c_numbers();
    benchapp::BenchAppQt app(qtApp, "BenchDocWindow");
    benchapp::quiet_desktop();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
