// The runner's output protocol under a chatty child: 1 000 000 lines of
// output. Each line is parsed once as it arrives and only the last MiB of
// log is kept, so the last polls must cost no more than the first (within
// 20 %) and the memory beyond the kept log must stay under 10 MB.
//   BM_ChildOfAMillionLines: a real child writes the lines as fast as a pipe
//     goes, through the runner's own reads and polls; counter
//     growth_beyond_log_MB (the peak resident memory gained, less the log).
//   BM_PollsOfAMillionLines: the lines fed in 1000 polls of 1000 lines, as a
//     child's reads arrive; counters first_poll_us and last_poll_us (the
//     mean of the first and last 100 polls), last_to_first and
//     growth_beyond_log_MB (resident memory gained, less the kept log).
//   BM_BlockingWaitOfOneSecond: a blocking run of `sleep 1`; counter
//     cpu_seconds (user and system time of this process during the wait,
//     which the event loop's wait keeps near nothing).
#include "LibProcess/process/wzprocess.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The base runner writes its reports to standard output: not wanted here.
class QuietProcess : public WZProcess
{
public:
    QuietProcess()
        : WZProcess(nullptr)
    {
    }

protected:
    void on_progress_changed(double, const WZDuration&, const std::string&) override {}
};

const int C_Lines = 1000000;
const int C_Polls = 1000;
const int C_Measured = 100;

// The highest resident memory of this process so far, in bytes; the child
// benchmark runs first, before the fed one has made its large inputs.
double peak_bytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// Resident memory of this process in bytes.
double resident_bytes()
{
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

void BM_ChildOfAMillionLines(benchmark::State& state)
{
    // As fast as a pipe goes: the output must not pile up between polls.
    const std::string script = "yes 'copying a file of the backup set to the archive' | head -n 1000000";
    for (auto _ : state) {
        QuietProcess process;
        const double before = peak_bytes();
        process.run("/bin/sh", {"-c", script}, WZProcess::BLOCKING, false);
        // The peak, as the output might pile up for a moment and go.
        const double growth = peak_bytes() - before - static_cast<double>(process.get_log().size());
        if (process.get_status() != WZProcess::FINISHED || process.get_log_total() < 45u * C_Lines)
            state.SkipWithError("the child did not write its lines");
        state.counters["growth_beyond_log_MB"] = growth / 1e6;
        state.counters["log_total_MB"] = static_cast<double>(process.get_log_total()) / 1e6;
    }
}
BENCHMARK(BM_ChildOfAMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string poll_text(int poll)
{
    std::string text;
    const int perPoll = C_Lines / C_Polls;
    for (int i = 0; i < perPoll; ++i) {
        const int line = poll * perPoll + i;
        if (line % 50 == 0)
            text += "Progress: " + std::to_string(line / (C_Lines / 100)) + "%\n";
        else
            text += "copying file " + std::to_string(line) + " of the backup set to the archive\n";
    }
    return text;
}

void BM_PollsOfAMillionLines(benchmark::State& state)
{
    std::vector<std::string> polls;
    for (int i = 0; i < C_Polls; ++i)
        polls.push_back(poll_text(i));
    for (auto _ : state) {
        WZProcess process(nullptr);
        const double before = resident_bytes();
        std::vector<double> costs;
        for (const std::string& text : polls) {
            QElapsedTimer clock;
            clock.start();
            process.parse_output(text);
            costs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1000.0);
        }
        double first = 0, last = 0;
        for (int i = 0; i < C_Measured; ++i) {
            first += costs[static_cast<size_t>(i)] / C_Measured;
            last += costs[costs.size() - 1 - static_cast<size_t>(i)] / C_Measured;
        }
        const double growth = resident_bytes() - before - static_cast<double>(process.get_log().size());
        state.counters["first_poll_us"] = first;
        state.counters["last_poll_us"] = last;
        state.counters["last_to_first"] = last / first;
        state.counters["growth_beyond_log_MB"] = growth / 1e6;
        benchmark::DoNotOptimize(process.get_log().size());
    }
}
BENCHMARK(BM_PollsOfAMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);

double cpu_seconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_BlockingWaitOfOneSecond(benchmark::State& state)
{
    for (auto _ : state) {
        QuietProcess process;
        const double before = cpu_seconds();
        process.run("sleep", {"1"}, WZProcess::BLOCKING, false);
        state.counters["cpu_seconds"] = cpu_seconds() - before;
    }
}
BENCHMARK(BM_BlockingWaitOfOneSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The runner is a dialog: a widget application, drawn nowhere.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
