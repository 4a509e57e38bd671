// The salvage of a damaged maths document and its join with the auto-saved
// copy, as the load window runs them after Auto-Saved: 20 000 exercises, in
// the damaged text every second one's class line changed, the copy whole.
// One round: the two salvages, the join, and the ten records named for the
// question. Counted: the bytes the records raised put on standard error
// (through a stream handler, as the program installs one), and the slices
// the pace was asked at. For instruction counts run
//   valgrind --tool=callgrind bench_salvage --benchmark_filter=Salvage
// and compare the inclusive cost of salvage_and_join.
#include "LibCore/error/wzerrhandlerstream.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/db/wzdbsalvage.h"
#include "app/maths/mathsdb.h"

#include "bench/benchheadless.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Counts the bytes written to it, keeping none.
class CountingBuffer : public std::streambuf
{
public:
    long long bytes = 0;

protected:
    int_type overflow(int_type c) override
    {
        ++bytes;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        bytes += count;
        return count;
    }
};

// The whole text of a document of `exercises` exercises.
std::string document_text(MathsDB& db, int exercises)
{
    (void)db.load("", false, false, "", false, false, false, false); // an empty document in memory
    for (int i = 0; i < exercises; ++i) {
        Exercise* e = new Exercise();
        e->set_type(i % 3 == 2 ? Exercise::E_Addition : Exercise::E_TimesTables);
        e->set_value(i % 12 + 2, true);
        e->set_name("Exercise " + std::to_string(i));
        db.add_exercise(e);
    }
    std::ostringstream os;
    (void)db.write(os, 0, true, "", -1); // a write into memory does not fail
    return os.str();
}

// Every second record after the database's with its class line changed.
std::string every_second_renamed(std::string text)
{
    const std::string opening = "@O:\n{";
    int record = 0;
    for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1))
        if (record++ % 2 == 0 && record > 1)
            text.insert(at + opening.size(), "Renamed");
    return text;
}

size_t salvage_and_join(const MathsDB& like, const std::string& damaged, const std::string& copy)
{
    const WZDBSalvage kept = WZDBSalvage::of_text(like, copy);
    const WZDBSalvage refused = WZDBSalvage::of_text(like, damaged, &kept);
    const WZDBSalvage::Join join = WZDBSalvage::join(like, refused, kept);
    const std::string named = WZDBSalvage::named(refused.lacks(kept));
    return join.text.size() + named.size();
}

void BM_SalvageHalfDamaged(benchmark::State& state)
{
    MathsDB db;
    const std::string copy = document_text(db, static_cast<int>(state.range(0)));
    const std::string damaged = every_second_renamed(copy);
    CountingBuffer stderrBytes;
    std::ostream standardError(&stderrBytes);
    WZErrHandlerStream handler(standardError, false, true, true, false);
    get_wzerror()->add_handler(&handler);
    long long slices = 0;
    const WZDBReadPace pace([&slices] {
        ++slices;
        return true;
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(salvage_and_join(db, damaged, copy));
    state.counters["text_MB"] = static_cast<double>(copy.size()) / 1e6;
    state.counters["records_read"] = WZDBSalvage::of_text(db, damaged).records_read();
    state.counters["stderr_MB"] = static_cast<double>(stderrBytes.bytes) / 1e6;
    state.counters["slices"] = static_cast<double>(slices);
    get_wzerror()->remove_handler(&handler);
    get_wzerror()->clear_all();
}
BENCHMARK(BM_SalvageHalfDamaged)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchheadless::run(argc, argv);
}
