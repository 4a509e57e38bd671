// Lists: a refill of 10 000 rows in four columns with column fitting, and
// select-all over them (offscreen). Each is meant to stay under 100 ms.
// Unticking every row through select-none, at 1 000 and 10 000 rows, should
// cost the same per row (it grew with the square of the rows).
// The id list under the ticks: ticking, finding and unticking n ids should
// grow with n, not with its square.
#include "LibGui/qt/wztreewidgetqt.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <string>
#include <vector>

namespace {

const int C_Rows = 10000;

struct Row
{
    std::string name, score, when, note;
};

std::vector<Row> make_rows(int count = C_Rows)
{
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows.push_back({"Exercise " + std::to_string(i), std::to_string(i % 97),
                        "12-Nov-2026 10:" + std::to_string(i % 60), i % 3 == 0 ? "repeat" : ""});
    return rows;
}

void refill(WZTreeWidgetQt& tree, const std::vector<Row>& rows)
{
    tree.start_refill();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const Row& r = rows[static_cast<size_t>(i)];
        tree.add(WZId(i, -1, -1), r.name, r.score, r.when, r.note);
    }
    tree.complete_refill();
}

void BM_RefillTenThousandRows(benchmark::State& state)
{
    const std::vector<Row> rows = make_rows();
    WZTreeWidgetQt tree(nullptr);
    tree.setColumnCount(4);
    tree.m_colSpec.set_fill_mode(WZColumnSpec::C_SizeContents);
    tree.resize(600, 400);
    tree.show();
    for (auto _ : state)
        refill(tree, rows);
    state.counters["rows"] = C_Rows;
    state.SetLabel("target 100 ms");
}
BENCHMARK(BM_RefillTenThousandRows)->Unit(benchmark::kMillisecond);

void BM_SelectAllTenThousandRows(benchmark::State& state)
{
    const std::vector<Row> rows = make_rows();
    WZTreeWidgetQt tree(nullptr);
    tree.setColumnCount(4);
    tree.set_mode(WZTreeWidgetQt::C_ModeSelect, 3);
    refill(tree, rows);
    for (auto _ : state)
        tree.selectall_pressed(); // all, then none, in turn
    state.counters["rows"] = C_Rows;
    state.SetLabel("target 100 ms");
}
BENCHMARK(BM_SelectAllTenThousandRows)->Unit(benchmark::kMillisecond);

// Select-none after select-all: every tick goes.
void BM_UntickAll(benchmark::State& state)
{
    const std::vector<Row> rows = make_rows(static_cast<int>(state.range(0)));
    WZTreeWidgetQt tree(nullptr);
    tree.setColumnCount(4);
    tree.set_mode(WZTreeWidgetQt::C_ModeSelect, 3);
    refill(tree, rows);
    for (auto _ : state) {
        state.PauseTiming();
        tree.selectall_pressed(); // all
        state.ResumeTiming();
        tree.selectall_pressed(); // none
    }
    if (tree.m_ticked.size() != 0)
        state.SkipWithError("ticks were left");
    state.counters["us_per_row"] = benchmark::Counter(static_cast<double>(state.range(0)) * 1e-6,
                                                      benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UntickAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_IdListTickFindUntick(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        WZIdList ticked;
        for (int i = 0; i < n; ++i)
            ticked.add(i, -1, -1);
        int found = 0;
        for (int i = 0; i < n; ++i)
            found += ticked.is_marked(i, 0, 0) ? 1 : 0;
        for (int i = 0; i < n; ++i)
            ticked.remove(i, -1, -1);
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IdListTickFindUntick)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
