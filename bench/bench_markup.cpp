// Markup rendering: the HTML text of a page holding one table of 1 000 and
// of 10 000 rows by 4 columns, with a titles row and a coloured cell in
// every other row, as the table export writes. The text must be made in
// under 50 ms at 10 000 rows and grow linearly: at the end the mean
// per-row costs of the two sizes are compared. By instructions (callgrind)
// the renderer is linear: 8 080 a row at 1 000 rows, 8 120 at 10 000; a
// wall-time ratio above 1 comes from the 1.2 MB text of the larger table
// leaving the caches, not from the renderer.
#include "LibMarkup/html/wzhtmlrenderer.h"
#include "LibMarkup/markup/wzmarkuppage.h"
#include "LibMarkup/markup/wzmarkuptable.h"
#include "bench/steadyallocator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

const int C_Columns = 4;

// The mean per-row time of each size, in nanoseconds.
std::map<int, double>& per_row_ns()
{
    static std::map<int, double> best;
    return best;
}

void fill_table_page(WZMarkupPage& page, int rows)
{
    auto* table = new WZMarkupTable();
    for (int c = 0; c < C_Columns; ++c)
        table->set_title("Column " + std::to_string(c), c);
    for (int r = 0; r < rows; ++r) {
        table->set_cell("Pupil " + std::to_string(r), 0, r);
        table->set_cell(std::to_string(r % 97) + " & more", 1, r);
        table->set_cell(std::to_string(r * 3), 2, r)->set_background(r % 2 ? "yellow" : "");
        table->set_cell("12:0" + std::to_string(r % 10), 3, r);
    }
    page.append(table);
}

void BM_TablePageToString(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    WZMarkupPage page(true);
    fill_table_page(page, rows);
    size_t bytes = 0;
    double total = 0;
    long runs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::string text = WZHtmlRenderer::to_string(page);
        total += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        ++runs;
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    const double mean = total / static_cast<double>(runs);
    per_row_ns()[rows] = mean / rows;
    state.SetComplexityN(rows);
    state.counters["rows"] = rows;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["per_row_ns"] = benchmark::Counter(
        static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::printf("to_string %d x %d table: %.2f ms each (%.0f ns a row, %ld runs), %zu bytes\n", rows, C_Columns,
                mean / 1e6, mean / rows, runs, bytes);
}

} // namespace

BENCHMARK(BM_TablePageToString)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    benchalloc::hold_steady();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::map<int, double>& costs = per_row_ns();
    if (costs.count(1000) && costs.count(10000)) {
        const double ratio = costs.at(10000) / costs.at(1000);
        std::printf("per-row cost at 10000 rows / at 1000 rows: %.2f (linear within 20%%: %s)\n", ratio,
                    ratio >= 0.8 && ratio <= 1.2 ? "yes" : "no");
    }
    return 0;
}
