// The table widget with 100 000 rows of three columns (offscreen): shown
// from a table (populate), refilled after select-all with every cell
// selected again, each meant to stay under 2 s; and scrolled page by page,
// each page's repaint meant to stay under 16 ms. The refill at 10 000 rows
// shows whether the cost per row holds.
#include "LibGui/qt/wztablewidgetqt.h"
#include "LibMarkup/table/wztable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <string>
#include <vector>

namespace {

WZTable make_table(int rows)
{
    WZTable table;
    table.set_column_header(WZTableEntry::plain("Name"), 0);
    table.set_column_header(WZTableEntry::plain("Score"), 1);
    table.set_column_header(WZTableEntry::plain("When"), 2);
    table.set_size(3, rows);
    const WZColour white(100, 100, 100, 100);
    const WZColour green(80, 100, 80, 100);
    for (int i = 0; i < rows; ++i) {
        const WZId id(i, -1, -1);
        table.set_row_header(WZTableEntry(std::to_string(i + 1), id, white, -1), i);
        table.set_entry(WZTableEntry("Exercise " + std::to_string(i), id, white, -1), 0, i);
        table.set_entry(WZTableEntry(std::to_string(i % 97), id, green, -1), 1, i);
        table.set_entry(WZTableEntry("12-Nov-2026 10:" + std::to_string(i % 60), id, white, -1), 2, i);
    }
    return table;
}

void BM_ShowRows(benchmark::State& state)
{
    const WZTable table = make_table(static_cast<int>(state.range(0)));
    WZTableWidgetQt widget(nullptr);
    widget.resize(600, 400);
    widget.show();
    for (auto _ : state) {
        widget.populate(table, WZIdList(), /*read_only=*/true, /*selectable=*/true);
        QApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ShowRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefillAfterSelectAll(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const WZTable table = make_table(rows);
    WZTableWidgetQt widget(nullptr);
    widget.resize(600, 400);
    widget.show();
    widget.populate(table, WZIdList(), true, true);
    for (auto _ : state) {
        state.PauseTiming();
        widget.selectAll();
        QApplication::processEvents();
        state.ResumeTiming();
        // The caller's own fill, so that the selection saved by the refill
        // is the one restored.
        widget.start_refill();
        for (int i = 0; i < rows; ++i) {
            widget.set_cell(i, -1, table.get_row_header(i), true, true);
            for (int j = 0; j < 3; ++j)
                widget.set_cell(i, j, table.get_entry(j, i), true, true);
        }
        widget.complete_refill();
        QApplication::processEvents();
    }
    if (widget.selectedItems().size() != rows * 3)
        state.SkipWithError("the selection did not come back whole");
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RefillAfterSelectAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each iteration is one page down and a repaint, timed by hand; the
// slowest page is reported beside the mean.
void BM_ScrollPageByPage(benchmark::State& state)
{
    const WZTable table = make_table(100000);
    WZTableWidgetQt widget(nullptr);
    widget.resize(600, 400);
    widget.show();
    widget.populate(table, WZIdList(), true, true);
    widget.selectAll();
    QApplication::processEvents();
    QScrollBar* bar = widget.verticalScrollBar();
    double slowest = 0;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        QElapsedTimer timer;
        timer.start();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        widget.viewport()->repaint();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        slowest = std::max(slowest, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_ScrollPageByPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
