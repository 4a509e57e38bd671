// Specs, scripts and expressions: tokenising and parsing 1 000 and 10 000
// generated specs (ten variables, two child slots and a script each), a
// one-line trigger script run 10 000 times and once, an expression read from
// its cache or evaluated anew after a change, and the open of a document
// with its own derived expression on each of 1 000 objects (all worked out);
// as a yardstick a bare engine. Scripts and expressions run in the script
// worker, which this program is too (see main).
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDatabase/db/wzvariable.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtScript/QScriptEngine>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The runs of each benchmark of evaluations when fixed (see main); 0 when
// the benchmark library chooses.
int g_runs = 0;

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

// An object with the trigger of the benchmarks, in a document of its own
// (new, not saved), as the program's objects are: the worker keeps its
// engines for one document's code, and builds one for each evaluation of
// code of no document.
struct TriggerDocument
{
    TriggerDocument()
    {
        auto* made = new WZDBObject;
        if (db.load("", false, "", false, false, false) != WZErrC_ok
            || iswzwarn(db.add_object(made, nullptr, "", "", -1, "", -1)))
            return;
        made->add_var(new WZVariable("n", "0", true));
        made->add_script(new WZDBScript("on_edit", "WZSet('n', 1);"));
        object = made;
    }
    WZDatabase db{"T"};
    WZDBObject* object = nullptr;
};

void BM_TriggerScriptRuns(benchmark::State& state)
{
    TriggerDocument doc;
    if (doc.object == nullptr) {
        state.SkipWithError("the document could not be made");
        return;
    }
    WZDBObject& object = *doc.object;
    const int runs = g_runs > 0 ? g_runs : 10000;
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
// destroyed, which every script run and every changed expression cost
// while each evaluation had an engine of its own (the worker now keeps
// its engines between evaluations).
void BM_BareEngine(benchmark::State& state)
{
    for (auto _ : state) {
        QScriptEngine engine;
        benchmark::DoNotOptimize(engine.evaluate("1+2").toString());
    }
}

// One run of the trigger, the worker started before.
void BM_OneTriggerRun(benchmark::State& state)
{
    TriggerDocument doc;
    if (doc.object == nullptr) {
        state.SkipWithError("the document could not be made");
        return;
    }
    WZDBObject& object = *doc.object;
    object.run_trigger_script(WZDBObject::C_EditTrigger);
    for (auto _ : state)
        object.run_trigger_script(WZDBObject::C_EditTrigger);
}

// A saved document of 1 000 objects, each with a derived expression of its
// own: the spec's expression names the object's own number, so no two
// objects evaluate the same text. Derived values are not stored, so the
// expression comes from the spec, as in a document made by hand.
std::string derived_document()
{
    const std::string path = QDir::tempPath().toStdString() + "/bench_specs_derived.zavozar";
    QFile::remove(QString::fromStdString(path));
    WZDatabase db("T");
    if (db.create(path, false) != WZErrC_ok)
        return std::string();
    auto* spec = new WZObjectSpec("Derived");
    if (iswzwarn(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1)))
        return std::string();
    spec->set_text("$<n> = init(\"\");\n$<d> = eval(\"$=($<n> * 2 + 1)\");\n");
    if (spec->parse(nullptr) != WZErrC_ok)
        return std::string();
    for (int i = 0; i < 1000; ++i) {
        auto* object = new WZDBObject;
        if (iswzwarn(db.add_object(object, nullptr, "", "", -1, "", -1))
            || object->apply_objectspec(*spec) != WZErrC_ok)
            return std::string();
        object->set_var_value("n", std::to_string(i), false);
    }
    if (db.save(false, false, false) != WZErrC_ok || db.unload() != WZErrC_ok)
        return std::string();
    return path;
}

// The objects whose derived value is worked out: twice their number plus
// one, never the expression as written.
int worked_out(const WZDatabase& db)
{
    int worked = 0;
    for (int i = 0; i < db.get_nobjects(); ++i) {
        const WZDBObject* object = db.get_object_by_index(i);
        const WZVariable* number = object->get_var_by_tag("n", false);
        const WZVariable* derived = object->get_var_by_tag("d", false);
        if (number == nullptr || derived == nullptr || number->get_value().empty())
            continue;
        worked += derived->get_value() == std::to_string(2 * std::stoi(number->get_value()) + 1) ? 1 : 0;
    }
    return worked;
}

void BM_OpenDerivedDocument(benchmark::State& state)
{
    const std::string path = derived_document();
    if (path.empty()) {
        state.SkipWithError("the document could not be made");
        return;
    }
    int worked = 0;
    int objects = 0;
    for (auto _ : state) {
        WZDatabase db("T");
        if (db.load(path, false, "", false, false, false) != WZErrC_ok)
            state.SkipWithError("the document did not load");
        objects = db.get_nobjects();
        worked = worked_out(db);
    }
    state.counters["objects"] = objects;
    state.counters["worked_out"] = worked;
}

void BM_CachedExpression(benchmark::State& state)
{
    WZDBScriptCache cache;
    cache.evaluate("$=(1+2)", 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.evaluate("$=(1+2)", 0));
}

// An expression of one document's, changed at every evaluation.
void BM_ChangedExpression(benchmark::State& state)
{
    const WZDatabase db("T");
    WZDBScriptCache cache;
    long i = 0;
    bool failed = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            cache.evaluate("$=(1+" + std::to_string(++i) + ")", 0, failed, std::string(), db.code_owner()));
}

// What runs in the worker is timed by the wall clock: this process's CPU
// time leaves out the worker's work and the wait for it.
//
// WZ_BENCH_RUNS=N, for a count of instructions (callgrind, which follows
// the worker with --trace-children=yes): each benchmark of evaluations runs
// exactly N times (the trigger N runs in its one iteration, the open N
// opens), with the time limits lifted so that an evaluation slowed down by
// the tool is not stopped; two counts of different N give the cost of one
// run, whatever the start costs.
void register_benchmarks()
{
    const char* fixed = std::getenv("WZ_BENCH_RUNS");
    g_runs = fixed != nullptr ? std::max(0, std::atoi(fixed)) : 0;
    if (g_runs > 0)
        WZScriptWatch::set_limits(3600 * 1000, 3600 * 1000);
    const auto runs = [](benchmark::internal::Benchmark* bench, int otherwise) {
        if (g_runs > 0)
            bench->Iterations(g_runs);
        else if (otherwise > 0)
            bench->Iterations(otherwise);
        return bench;
    };
    benchmark::RegisterBenchmark("BM_ParseSpecs", BM_ParseSpecs)
        ->Arg(1000)
        ->Arg(10000)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TriggerScriptRuns", BM_TriggerScriptRuns)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    runs(benchmark::RegisterBenchmark("BM_OneTriggerRun", BM_OneTriggerRun), 0)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    runs(benchmark::RegisterBenchmark("BM_OpenDerivedDocument", BM_OpenDerivedDocument), 3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BareEngine", BM_BareEngine)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_CachedExpression", BM_CachedExpression)->Unit(benchmark::kNanosecond);
    runs(benchmark::RegisterBenchmark("BM_ChangedExpression", BM_ChangedExpression), 0)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    // The scripts it runs run in this program, started as their worker.
    const int worker = WZScriptWorker::serve_if_asked(argc, argv);
    if (worker >= 0)
        return worker;
    QCoreApplication app(argc, argv);
    get_wzerror()->set_stream(nullptr, WZErrSeverityAll);
    register_benchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
