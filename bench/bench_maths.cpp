// Costs of the maths model: judging one typed character, generating the
// questions of a large times-tables run, and planning a session in a maths
// database that holds many earlier runs (expected to grow linearly with the
// number of runs).
#include "LibCore/application/wzapplication.h"
#include "LibDate/date/wzdateutils.h"
#include "app/maths/mathsdb.h"
#include "bench/mathsbenchdoc.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>

#include <sstream>

namespace {

// Solution 56: "5" is not finished yet, "56" finishes, "57" fails.
void BM_JudgeTypedCharacter(benchmark::State& state)
{
    const char* const typed[] = {"5", "56", "57"};
    const char* text = typed[state.range(0)];
    Question q;
    q.set_text("7 x 8");
    q.set_solution(56);
    for (auto _ : state)
        benchmark::DoNotOptimize(q.set_answer(text, false));
    state.SetLabel(text);
}
BENCHMARK(BM_JudgeTypedCharacter)->DenseRange(0, 2);

// Twenty tables over 1 to 12: 240 questions, in order or shuffled.
void BM_GenerateTimesTables(benchmark::State& state)
{
    Exercise exercise;
    for (int v = 1; v <= 20; ++v)
        exercise.set_value(v, true);
    exercise.set_number(exercise.standard_number());
    exercise.set_sequence(static_cast<int>(state.range(0)));
    const WZPtrArray<Question> incorrect(true);
    for (auto _ : state) {
        Go go;
        exercise.generate_questions(go, incorrect);
        benchmark::DoNotOptimize(go.get_nquestions());
    }
    state.SetLabel(state.range(0) == Exercise::E_InOrder ? "in order" : "random");
    state.SetItemsProcessed(state.iterations() * 240);
}
BENCHMARK(BM_GenerateTimesTables)->Arg(Exercise::E_InOrder)->Arg(Exercise::E_Random)->Unit(benchmark::kMicrosecond);

// Fills db with 10 exercises and `runs` finished runs, ten to a closed
// session. False when a run read back is not complete with its times.
bool add_runs(MathsDB& db, int runs)
{
    return benchdoc::add_sessions(db, benchdoc::add_exercises(db), runs / 10);
}

// A database of 10 exercises and `runs` finished runs, ten to a closed
// session, and an open session; each iteration re-plans it.
void BM_PlanSession(benchmark::State& state)
{
    const int runs = static_cast<int>(state.range(0));
    MathsDB db;
    db.load("", false, false, "", false, false, false, false);
    if (!add_runs(db, runs))
        state.SkipWithError("a run read back is not complete with its times");
    db.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(db.recalculate(WZDatabase::E_RecalcFull));
    state.SetComplexityN(runs);
    state.counters["runs"] = runs;
    state.counters["per_run_ns"] = benchmark::Counter(
        static_cast<double>(runs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlanSession)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Opening a maths document of `runs` finished runs (saved once, unverified):
// each iteration loads it into a new database, as opening the file does;
// closing it is not timed.
void BM_LoadMathsDocument(benchmark::State& state)
{
    const int runs = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/runs" + MathsDB::C_FileExtension;
    {
        MathsDB db;
        db.create(path, true);
        if (!add_runs(db, runs))
            state.SkipWithError("a run read back is not complete with its times");
        db.save(true, false, false);
        db.unload();
    }
    for (auto _ : state) {
        MathsDB db;
        const auto start = std::chrono::steady_clock::now();
        db.load(path, false, "", true, false, false);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (db.get_nobjects() < runs)
            state.SkipWithError("the document did not load whole");
        db.unload();
    }
    state.counters["runs"] = runs;
}
BENCHMARK(BM_LoadMathsDocument)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    WZApplication::use_c_numbers();
    // Documents keep their scratch files under the cache folder: a temporary one.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
