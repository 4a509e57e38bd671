// Specs, scripts and expressions: tokenising and parsing 1 000 and 10 000
// generated specs (ten variables, two child slots and a script each), a
// one-line trigger script run 10 000 times, and an expression read from its
// cache or evaluated anew after a change; as a yardstick a bare engine.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzvariable.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtScript/QScriptEngine>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string spec_text(int n)
{
    std::string text = "# spec " + std::to_string(n) + "\ninherits Base;\n";
    for (int v = 0; v < 10; ++v) {
        const std::string name = "v" + std::to_string(v);
        switch (v % 4) {
        case 0:
            text += "$<" + name + "> = init(\"start " + std::to_string(n) + "\");\n";
            break;
        case 1:
            text += "$<" + name + "> = eval(\"$<v0>-$=(2*" + std::to_string(v) + ")\");\n";
            break;
        case 2:
            text += "$<" + name + "> = prompt(\"Your " + name + "?\");\n";
            break;
        default:
            text += "$<" + name + ":Home> = auto(\"0001\");\n";
        }
    }
    text += "$[Items] = ${Item=Book}[^];\n$[Owner] = ${Person};\n";
    text += "@Script Go @Shortcut F5 >\"\nvar x = WZGet('v0');\nWZSet('v1', x + '" + std::to_string(n) + "');\n\"<;\n";
    return text;
}

void BM_ParseSpecs(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(spec_text(i));
    double ms = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const std::string& text : texts) {
            WZObjectSpec spec("Spec");
            spec.set_text(text);
            if (spec.parse(nullptr) != WZErrC_ok)
                state.SkipWithError("a generated spec did not parse");
            benchmark::DoNotOptimize(spec.get_nvarspecs());
        }
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    std::printf("parse %d specs: %.1f ms (%.1f us each)\n", count, ms, 1000.0 * ms / count);
}

void BM_TriggerScriptRuns(benchmark::State& state)
{
    WZDBObject object;
    object.add_var(new WZVariable("n", "0", true));
    object.add_script(new WZDBScript("on_edit", "WZSet('n', 1);"));
    const int runs = 10000;
    double ms = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < runs; ++i)
            object.run_trigger_script(WZDBObject::C_EditTrigger);
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    std::printf("one-line trigger script, %d runs: %.0f ms (%.3f ms per run)\n", runs, ms, ms / runs);
}

// The yardstick of the two above: a bare engine built, used once and
// destroyed, which every script run and every changed expression costs.
void BM_BareEngine(benchmark::State& state)
{
    for (auto _ : state) {
        QScriptEngine engine;
        benchmark::DoNotOptimize(engine.evaluate("1+2").toString());
    }
}

void BM_CachedExpression(benchmark::State& state)
{
    WZDBScriptCache cache;
    cache.evaluate("$=(1+2)", 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.evaluate("$=(1+2)", 0));
}

void BM_ChangedExpression(benchmark::State& state)
{
    WZDBScriptCache cache;
    long i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.evaluate("$=(1+" + std::to_string(++i) + ")", 0));
}

} // namespace

BENCHMARK(BM_ParseSpecs)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriggerScriptRuns)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedExpression)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ChangedExpression)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    get_wzerror()->set_stream(nullptr, WZErrSeverityAll);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
