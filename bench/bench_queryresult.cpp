// The query result view (offscreen) over results of 10 000 and 100 000
// rows of three columns, each row made of two objects: select-all, which
// fills both selection lists (rows and first objects) from the grid, meant
// to stay under 200 ms at 100 000 rows; and set_ids_selected of one id per
// ten rows (10 000 at 100 000 rows), meant to stay under 100 ms. The
// 10 000-row figures show whether the cost per row holds as results grow.
#include "LibDatabase/qt/wzqueryresultqt.h"
#include "LibGui/qt/wztablewidgetqt.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <string>

namespace {

// Row i: "Exercise i", a score and a date; its objects are 100000 + i
// (first) and i % 50 (a partner many rows share).
void fill(WZQueryResultQt& view, int rows)
{
    view.set_column_header(WZTableEntry::plain("Name"), 0);
    view.set_column_header(WZTableEntry::plain("Score"), 1);
    view.set_column_header(WZTableEntry::plain("When"), 2);
    view.set_size(3, rows);
    for (int i = 0; i < rows; ++i) {
        view.set_entry(WZTableEntry::plain("Exercise " + std::to_string(i)), 0, i);
        view.set_entry(WZTableEntry::plain(std::to_string(i % 97)), 1, i);
        view.set_entry(WZTableEntry::plain("12-Nov-2026 10:" + std::to_string(i % 60)), 2, i);
        auto* ids = new WZQueryId;
        ids->add_id(WZId(100000 + i, -1, -1));
        ids->add_id(WZId(i % 50, -1, -1));
        view.add_id(ids);
    }
    view.map_row_ids();
}

// The result filled and shown in its grid.
void show(WZQueryResultQt& view, int rows)
{
    fill(view, rows);
    view.resize(600, 400);
    view.show();
    view.update_display();
}

void check_every_row(benchmark::State& state, const WZQueryResultQt& view, int rows)
{
    if (view.get_rows_selected().size() != rows || view.get_ids_selected().size() != rows)
        state.SkipWithError("the lists do not hold every row");
    state.counters["rows"] = rows;
}

void BM_SelectAll(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    WZQueryResultQt view(nullptr);
    show(view, rows);
    WZTableWidgetQt* grid = view.get_table();
    for (auto _ : state) {
        state.PauseTiming();
        grid->clearSelection();
        QApplication::processEvents();
        state.ResumeTiming();
        grid->selectAll();
    }
    check_every_row(state, view, rows);
}
BENCHMARK(BM_SelectAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The view's own share of select-all: both lists taken from a grid whose
// every cell is selected already (emptying the lists of the run before).
void BM_TakeSelection(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    WZQueryResultQt view(nullptr);
    show(view, rows);
    view.get_table()->selectAll();
    for (auto _ : state)
        view.on_table_itemSelectionChanged();
    check_every_row(state, view, rows);
}
BENCHMARK(BM_TakeSelection)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SetIdsSelected(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    WZQueryResultQt view(nullptr);
    fill(view, rows);
    WZIdList ids;
    for (int i = 0; i < rows; i += 10)
        ids.add(100000 + i, -1, -1);
    for (auto _ : state)
        view.set_ids_selected(ids);
    if (view.get_rows_selected().size() != ids.size())
        state.SkipWithError("a row is missing");
    state.counters["rows"] = rows;
    state.counters["ids"] = ids.size();
}
BENCHMARK(BM_SetIdsSelected)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
