// A maths document with its specs applied ("Default" on every object,
// "TopLevel" on the database object), built of 10 exercises and sessions of
// ten finished runs each:
//  - the forced consistency check of every update cycle on 10 000 objects,
//    full (after the specs were applied) and with nothing changed;
//  - importing an exported document of 1 000, 10 000 and 100 000 objects
//    into an empty one (read into the scratch database, specs matched,
//    objects renumbered and moved), expected to grow linearly;
//  - undo and redo after 1 000 journalled operations on 10 000 objects,
//    each rebuilding the document and applying its specs again.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbchecker.h"
#include "app/maths/mathsdb.h"
#include "bench/mathsbenchdoc.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const int C_Objects = 10000;

int load_empty(MathsDB& db)
{
    return db.load("", /*readOnly=*/false, /*create=*/false, /*templateName=*/"", /*keepPartial=*/false,
                   /*replayPartial=*/false, /*clean=*/false, /*skipClean=*/false);
}

// About `objects` objects: the exercises and sessions of ten runs.
void fill(MathsDB& db, int objects)
{
    benchdoc::add_sessions(db, benchdoc::add_exercises(db), (objects - 10) / 11);
}

void BM_PeriodicCheck(benchmark::State& state)
{
    const bool full = state.range(0) != 0;
    MathsDB db;
    load_empty(db);
    fill(db, C_Objects);
    db.apply_objectspecs();
    WZDBChecker* checker = db.get_checker();
    checker->periodic_check(60, /*force=*/true);
    for (auto _ : state) {
        if (full)
            checker->force_full_check();
        benchmark::DoNotOptimize(checker->periodic_check(60, /*force=*/true));
    }
    state.SetLabel(full ? "full" : "unchanged");
    state.counters["objects"] = db.get_nobjects();
    state.counters["findings"] = checker->get_nitems();
}
BENCHMARK(BM_PeriodicCheck)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ImportDocument(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/source.zavozar";
    {
        MathsDB source;
        load_empty(source);
        fill(source, objects);
        if (source.export_db(file, nullptr, false, "") != WZErrC_ok)
            state.SkipWithError("the source document was not exported");
    }
    int arrived = 0;
    for (auto _ : state) {
        MathsDB target;
        load_empty(target);
        const auto start = Clock::now();
        const int ret = target.import_db(file, nullptr);
        state.SetIterationTime(ms_since(start) / 1000.0);
        if (ret != WZErrC_ok)
            state.SkipWithError("the import failed");
        arrived = target.get_nobjects() - 1;
    }
    state.counters["objects"] = arrived;
    state.SetComplexityN(arrived);
}
BENCHMARK(BM_ImportDocument)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

void BM_UndoWithSpecs(benchmark::State& state)
{
    const int operations = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/maths.zavozar";
        MathsDB db;
        db.create(path, false);
        fill(db, C_Objects);
        db.save(true, false, false);
        // Reopened, as at the start of a session: the specs are applied at
        // the load, the journal starts empty, and a new session is started
        // as the main window does.
        db.unload();
        db.load(path, false, "", true, false, false);
        db.start();
        for (int op = 0; op < operations; ++op) {
            Exercise* exercise = db.get_exercise_no(op % db.get_nexercises());
            db.edit_object(exercise->get_id(), false, -1);
            exercise->set_name("Exercise " + std::to_string(op));
            db.commit_object(exercise->get_id(), "Edit exercise");
        }
        const int rounds = 5;
        double undoMs = 0;
        double redoMs = 0;
        for (int r = 0; r < rounds; ++r) {
            auto start = Clock::now();
            if (db.undo() != WZErrC_ok)
                state.SkipWithError("undo failed");
            undoMs += ms_since(start);
            start = Clock::now();
            if (db.redo() != WZErrC_ok)
                state.SkipWithError("redo failed");
            redoMs += ms_since(start);
        }
        state.counters["objects"] = db.get_nobjects();
        state.counters["undo_ms"] = undoMs / rounds;
        state.counters["redo_ms"] = redoMs / rounds;
        db.unload();
    }
}
BENCHMARK(BM_UndoWithSpecs)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    WZApplication::use_c_numbers();
    get_wzerror()->set_stream(nullptr, WZErrSeverityAll);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
