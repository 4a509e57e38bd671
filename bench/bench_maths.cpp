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

// A database of 10 exercises and `runs` finished runs, ten to a closed
// session, and an open session; each iteration re-plans it.
void BM_PlanSession(benchmark::State& state)
{
    const int runs = static_cast<int>(state.range(0));
    MathsDB db;
    db.load("", false, false, "", false, false, false, false);
    const std::vector<int> exercises = benchdoc::add_exercises(db);
    if (!benchdoc::add_sessions(db, exercises, runs / 10))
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    WZApplication::use_c_numbers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
