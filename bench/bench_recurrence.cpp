// Costs of recurrence rules and date sets: the occurrences of a busy rule
// (expected flat per occurrence), a seconds rule past a century of
// exclusions, subtracting and adding interleaved sets, reading many stored
// entries, and adding slots one by one. Adding interleaved sets costs the
// same instructions per slot at 10 000 and 100 000 slots (2 120 under
// callgrind); its wall time grew 67 times for 10 times the slots only
// because the allocator gave the freed entries back and the next copy
// faulted them in again, which main now prevents.
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/dateset/wzdaterepeat.h"
#include "LibDate/dateset/wzdateset.h"
#include "LibDate/dateset/wzrepeatconfig.h"
#include "bench/steadyallocator.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

class MondayToFriday : public WZRepeatConfig
{
public:
    bool is_workday(const WZDateDetails& day, const std::string&) const override
    {
        return day.m_dayWeek != 0 && day.m_dayWeek != 6;
    }
};

WZDate utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    return WZDate(year, month, day, hour, minute, 0, 0, WZDate::C_GMT);
}

// Every 2 months on the 1st, 15th, last day and 2nd Tuesday at 09:00 and
// 17:00, only on work days, 50 days excluded.
WZDateRepeat busy_rule()
{
    WZDateRepeat rule;
    rule.from_string("T=4@N=2@D=0,14,-1,52@A=32400,61200@W=2;");
    for (int i = 0; i < 50; ++i)
        rule.exclude_day(utc(2030, 0, 0) + WZDuration(i * 9L * 86400));
    return rule;
}

void BM_BusyRuleOccurrences(benchmark::State& state)
{
    WZDateUtils::set_test_now(utc(2024, 0, 0));
    const MondayToFriday config;
    WZDateRepeat rule = busy_rule();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        WZDate from = utc(2024, 0, 0);
        for (int i = 0; i < count; ++i)
            from = rule.next_date(from, &config);
        benchmark::DoNotOptimize(from);
    }
    state.SetItemsProcessed(state.iterations() * count);
    WZDateUtils::clear_test_now();
}
BENCHMARK(BM_BusyRuleOccurrences)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SecondsRulePastCenturyExclusion(benchmark::State& state)
{
    WZDateUtils::set_test_now(utc(2024, 0, 0));
    WZDateRepeat rule;
    rule.from_string("T=1@N=1;");
    rule.exclude_range(WZDateSlot(utc(2024, 1, 0), utc(2124, 1, 0), false));
    const WZDate from = utc(2024, 0, 30, 23, 59);
    for (auto _ : state)
        benchmark::DoNotOptimize(rule.next_date(from, nullptr));
    WZDateUtils::clear_test_now();
}
BENCHMARK(BM_SecondsRulePastCenturyExclusion)->Unit(benchmark::kMicrosecond);

// Two sets of n one-hour slots, the second's slots starting half an hour
// into the first's, ids cycling through `ids`.
void interleaved(int n, int ids, WZDateSet& a, WZDateSet& b)
{
    const WZDate start = utc(2024, 0, 0);
    for (int i = 0; i < n; ++i) {
        const WZDate at = start + WZDuration(i * 7200L);
        a.bulk_add(WZDateSlot(at, at + WZDuration(3600), false), i % ids);
        b.bulk_add(WZDateSlot(at + WZDuration(1800), at + WZDuration(5400), false), i % ids);
    }
    a.finish_bulk_add();
    b.finish_bulk_add();
}

// Times one operation on a copy of the first set with the second.
template <class Operation>
void time_interleaved(benchmark::State& state, Operation operation)
{
    WZDateSet a;
    WZDateSet b;
    interleaved(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), a, b);
    for (auto _ : state) {
        state.PauseTiming();
        WZDateSet work(a);
        state.ResumeTiming();
        operation(work, b);
        benchmark::DoNotOptimize(work.size());
    }
}

void BM_SubtractInterleavedSets(benchmark::State& state)
{
    time_interleaved(state, [](WZDateSet& work, const WZDateSet& other) { work.subtract(other); });
}

void BM_AddInterleavedSets(benchmark::State& state)
{
    time_interleaved(state, [](WZDateSet& work, const WZDateSet& other) { work.add(other); });
}

// 10 000 and 100 000 slots of 1 id and of 100 ids.
#define WZ_INTERLEAVED_SIZES Args({10000, 1})->Args({10000, 100})->Args({100000, 1})->Args({100000, 100})
BENCHMARK(BM_SubtractInterleavedSets)->WZ_INTERLEAVED_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddInterleavedSets)->WZ_INTERLEAVED_SIZES->Unit(benchmark::kMillisecond);

void BM_ReadStoredEntries(benchmark::State& state)
{
    WZDateSet set;
    const WZDate start = utc(2024, 0, 0, 9);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i)
        set.bulk_add(WZDateSlot(start, start + WZDuration(3600), false), i);
    set.finish_bulk_add();
    std::string text;
    set.object_to_string(text, 0);
    for (auto _ : state) {
        WZObject* read = nullptr;
        WZObject::object_from_string(text, read, 0);
        std::unique_ptr<WZObject> owner(read);
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadStoredEntries)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OneByOneAdds(benchmark::State& state)
{
    const WZDate start = utc(2024, 0, 0);
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        WZDateSet set;
        for (int i = 0; i < count; ++i) {
            const WZDate at = start + WZDuration(i * 7200L);
            set.add(WZDateSlot(at, at + WZDuration(3600), false), i % 100);
        }
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OneByOneAdds)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchalloc::hold_steady();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
