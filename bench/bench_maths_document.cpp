// A maths document with its specs applied ("Default" on every object,
// "TopLevel" on the database object), built of 10 exercises and sessions of
// ten finished runs each:
//  - the forced consistency check of every update cycle on 10 000 objects,
//    full (after the specs were applied) and with nothing changed;
//  - importing an exported document of 1 000, 10 000 and 100 000 objects
//    into an empty one (read into the scratch database, specs matched,
//    objects renumbered and moved), expected to grow linearly;
//  - undo and redo after 1 000 journalled operations on 10 000 objects,
//    each rebuilding the document and applying its specs again;
//  - loading the document of 10 000 runs (1 000 sessions), beside the same
//    rows read back with SQLite as a competent user writes it: dates and
//    links as INTEGER, one prepared statement, one transaction, rows read
//    into plain structs. For instruction counts run it under
//      valgrind --tool=callgrind bench_maths_document --benchmark_filter=MathsLoad
//    with WZ_BENCH_ROUNDS=1 and compare the inclusive costs of
//    load_maths_document and sqlite_load_maths;
//  - the peak memory per object during a verified save and a load, from
//    10 000 to 1 000 000 objects;
//  - the opening of a document as its window opens it, its text read ahead
//    (WZDBReadAhead, on a worker there) and then loaded, beside its load
//    alone: of the document WZ_BENCH_DOCUMENT names (the fixtures'
//    make-maths-doc.py OUT N makes one of N exercises), else of 10 000
//    runs. For instruction counts run it under
//      valgrind --tool=callgrind bench_maths_document --benchmark_filter=MathsOpening/0
//    and compare the inclusive costs of open_maths_document and
//    load_maths_document; MathsOpening/1 gives the peak memory per object
//    of each, each in a process of its own.
#include "LibComms/cloud/wzexternaldb.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/db/wzdbchecker.h"
#include "LibDatabase/db/wzdbreadahead.h"
#include "app/maths/mathsdb.h"
#include "bench/mathsbenchdoc.h"
#include "bench/peakmemory.h"
#include "bench/sqliteyardstick.h"

#include "bench/benchheadless.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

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

// The maths rows as a competent SQLite user stores them.
struct SqlExercise
{
    int id = 0, type = 0, minimum = 0, maximum = 0, number = 0, schedule = 0;
    std::string name, values;
};
struct SqlSession
{
    int id = 0;
    long long created = 0, start = 0;
    bool complete = false;
    std::vector<int> gos;
};
struct SqlGo
{
    int id = 0, exercise = 0, session = 0;
    long long created = 0, start = 0, end = 0;
    bool complete = false;
};
struct SqlMaths
{
    std::vector<SqlExercise> exercises;
    std::vector<SqlSession> sessions;
    std::vector<SqlGo> gos;
};

void sqlite_save_maths(const std::string& path, MathsDB& db)
{
    sqlitebench::Writer sql(path, "CREATE TABLE exercise (id INTEGER PRIMARY KEY, type INTEGER, minimum INTEGER, "
                                  "maximum INTEGER, number INTEGER, schedule INTEGER, name TEXT, vals TEXT);"
                                  "CREATE TABLE session (id INTEGER PRIMARY KEY, created INTEGER, start INTEGER, "
                                  "complete INTEGER);"
                                  "CREATE TABLE go (id INTEGER PRIMARY KEY, session INTEGER, exercise INTEGER, "
                                  "created INTEGER, start INTEGER, end INTEGER, complete INTEGER);");
    {
        sqlitebench::Statement exercise(sql.db(), "INSERT INTO exercise VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < db.get_nexercises(); ++i) {
            const Exercise* e = db.get_exercise_no(i);
            exercise.bind(1, e->get_id());
            exercise.bind(2, e->get_type());
            exercise.bind(3, e->get_minimum());
            exercise.bind(4, e->get_maximum());
            exercise.bind(5, e->get_number());
            exercise.bind(6, e->get_schedule());
            exercise.bind(7, e->get_name());
            exercise.bind(8, e->get_values());
            exercise.insert();
        }
    }
    sqlitebench::Statement session(sql.db(), "INSERT INTO session VALUES (?, ?, ?, ?)");
    sqlitebench::Statement go(sql.db(), "INSERT INTO go VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < db.get_nobjects(); ++i) {
        const Session* s = dynamic_cast<const Session*>(db.get_object_by_index(i));
        if (s == nullptr)
            continue;
        session.bind(1, s->get_id());
        session.bind(2, static_cast<long long>(s->get_create_time().get_time_t()));
        session.bind(3, static_cast<long long>(s->get_start().get_time_t()));
        session.bind(4, s->get_complete() ? 1 : 0);
        session.insert();
        for (int k = 0; k < s->get_ngos(); ++k) {
            const Go* g = dynamic_cast<const Go*>(db.get_object_by_id(s->get_go_no(k)));
            go.bind(1, g->get_id());
            go.bind(2, s->get_id());
            go.bind(3, g->get_exercise());
            go.bind(4, static_cast<long long>(g->get_create_time().get_time_t()));
            go.bind(5, static_cast<long long>(g->get_time().get_start().get_time_t()));
            go.bind(6, static_cast<long long>(g->get_time().get_end().get_time_t()));
            go.bind(7, g->is_complete() ? 1 : 0);
            go.insert();
        }
    }
}

__attribute__((noinline)) size_t sqlite_load_maths(const std::string& path, SqlMaths& maths)
{
    sqlitebench::Reader sql(path);
    {
        sqlitebench::Statement select(sql.db(),
                                      "SELECT id, type, minimum, maximum, number, schedule, name, vals FROM exercise");
        while (select.next_row()) {
            SqlExercise e;
            e.id = select.integer(0);
            e.type = select.integer(1);
            e.minimum = select.integer(2);
            e.maximum = select.integer(3);
            e.number = select.integer(4);
            e.schedule = select.integer(5);
            e.name = select.text(6);
            e.values = select.text(7);
            maths.exercises.push_back(std::move(e));
        }
    }
    {
        sqlitebench::Statement select(sql.db(), "SELECT id, created, start, complete FROM session ORDER BY id");
        while (select.next_row()) {
            SqlSession s;
            s.id = select.integer(0);
            s.created = select.int64(1);
            s.start = select.int64(2);
            s.complete = select.integer(3) != 0;
            maths.sessions.push_back(std::move(s));
        }
    }
    // The runs come in the order of their session, so each joins the
    // session found last or the next one.
    sqlitebench::Statement select(sql.db(),
                                  "SELECT id, session, exercise, created, start, end, complete FROM go ORDER BY id");
    size_t at = 0;
    while (select.next_row()) {
        SqlGo g;
        g.id = select.integer(0);
        g.session = select.integer(1);
        g.exercise = select.integer(2);
        g.created = select.int64(3);
        g.start = select.int64(4);
        g.end = select.int64(5);
        g.complete = select.integer(6) != 0;
        while (at < maths.sessions.size() && maths.sessions[at].id != g.session)
            ++at;
        if (at < maths.sessions.size())
            maths.sessions[at].gos.push_back(g.id);
        maths.gos.push_back(g);
    }
    return maths.gos.size();
}

__attribute__((noinline)) int load_maths_document(MathsDB& db, const std::string& path)
{
    db.load(path, false, "", true, false, false);
    return db.get_nobjects();
}

// A load before those measured: what the first load of a process does once
// (the classes' first use, the caches' first fill) is counted in neither.
__attribute__((noinline)) int warm_maths_document(MathsDB& db, const std::string& path)
{
    db.load(path, false, "", true, false, false);
    return db.get_nobjects();
}

// The opening: the text read ahead, then the load.
__attribute__((noinline)) int open_maths_document(MathsDB& db, const std::string& path)
{
    db.set_next_read_ahead(WZDBReadAhead::of_file(path));
    db.load(path, false, "", true, false, false);
    return db.get_nobjects();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double load_average()
{
    double load = 0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = 0;
        std::fclose(file);
    }
    return load;
}

// The document of 10 000 runs loaded, beside its SQLite yardstick, in
// interleaved rounds (WZ_BENCH_ROUNDS, 5 by default) and their medians.
// Marked: the document is kept with a copy, so that every object made
// carries the marks of its version (maker and what it includes).
void maths_load(benchmark::State& state, bool marked)
{
    const int runs = 10000;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/maths.zavozar";
    const std::string sqlPath = dir.path().toStdString() + "/maths.sqlite";
    int objects = 0;
    {
        MathsDB db;
        db.create(path, false);
        if (marked) {
            wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, "bench-host");
            WZExternalDB* added = nullptr;
            db.add_external(WZExternalDB::C_SharedFolder, "maths.zavozar", /*mode=*/0, added);
        }
        benchdoc::add_sessions(db, benchdoc::add_exercises(db), runs / 10);
        if (marked) {
            // Each run completed once more after it was made, as practice does.
            for (int i = 0; i < db.get_nobjects(); ++i) {
                WZDBObject* object = db.get_object_by_index(i);
                if (object != &db)
                    object->mark_changed("bench", true);
            }
        }
        db.save(true, false, false);
        sqlite_save_maths(sqlPath, db);
        objects = db.get_nobjects();
        db.unload();
    }
    const char* set = std::getenv("WZ_BENCH_ROUNDS");
    const int rounds = set ? std::max(1, std::atoi(set)) : 5;
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            {
                MathsDB db;
                const auto start = Clock::now();
                const int loaded = load_maths_document(db, path);
                ours.push_back(ms_since(start));
                if (loaded != objects)
                    state.SkipWithError("the load gave another number of objects");
                db.unload();
            }
            SqlMaths maths;
            const auto start = Clock::now();
            if (sqlite_load_maths(sqlPath, maths) != static_cast<size_t>(runs))
                state.SkipWithError("the SQLite load gave another number of runs");
            theirs.push_back(ms_since(start));
        }
    }
    const double load = median(ours);
    const double yardstick = median(theirs);
    state.counters["objects"] = objects;
    state.counters["load_ms"] = load;
    state.counters["sqlite_load_ms"] = yardstick;
    state.counters["load_vs_sqlite"] = load / yardstick;
    std::printf("maths document of %d runs (%d objects%s), medians of %d interleaved rounds, load average %.1f:\n"
                "  load %.1f ms (target 15 ms)  SQLite %.1f ms  x%.2f  (target x3.0 by instructions)\n",
                runs, objects, marked ? ", marked" : "", rounds, load_average(), load, yardstick, load / yardstick);
    std::fflush(stdout);
}

void BM_MathsLoad(benchmark::State& state)
{
    maths_load(state, false);
}
BENCHMARK(BM_MathsLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MathsLoadMarked(benchmark::State& state)
{
    maths_load(state, true);
}
BENCHMARK(BM_MathsLoadMarked)->Iterations(1)->Unit(benchmark::kMillisecond);

// The highest resident memory above the start of the phase, per object,
// with the document in memory: during a first and a steady verified save,
// and during a load.
struct PeakFigures
{
    double saveKbPerObject = 0, loadKbPerObject = 0;
    // Resident memory once the document is made, before the saves: the
    // document with what making it left in the heap.
    double madeKbPerObject = 0;
    // The code and read-only data pages mapped in during the saves and
    // during the load: the part of each peak that is not the document's
    // (see benchmem::Resident).
    double saveFileKbPerObject = 0, loadFileKbPerObject = 0;
    int objects = 0;
};

PeakFigures maths_saves(const std::string& path, int objects)
{
    PeakFigures f;
    const long before = benchmem::proc_kb("VmRSS");
    const long fileBefore = benchmem::resident().file;
    MathsDB db;
    db.create(path, false);
    fill(db, objects);
    const long made = benchmem::proc_kb("VmRSS");
    benchmem::reset_peak();
    db.save(true, false, true);
    db.save(true, false, true);
    f.objects = db.get_nobjects();
    f.madeKbPerObject = static_cast<double>(made - before) / f.objects;
    f.saveKbPerObject = static_cast<double>(benchmem::proc_kb("VmHWM") - before) / f.objects;
    f.saveFileKbPerObject = static_cast<double>(benchmem::resident().file - fileBefore) / f.objects;
    db.unload();
    return f;
}

PeakFigures maths_load(const std::string& path)
{
    PeakFigures f;
    benchmem::reset_peak();
    const long before = benchmem::proc_kb("VmRSS");
    const long fileBefore = benchmem::resident().file;
    MathsDB db;
    f.objects = load_maths_document(db, path);
    f.loadKbPerObject = static_cast<double>(benchmem::proc_kb("VmHWM") - before) / f.objects;
    f.loadFileKbPerObject = static_cast<double>(benchmem::resident().file - fileBefore) / f.objects;
    db.unload();
    return f;
}

// Peak memory of the maths document from 10 000 to 1 000 000 objects, each
// phase in its own process (target: below 1 KB per object at every moment).
void BM_MathsPeakMemory(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/maths.zavozar";
    PeakFigures f;
    for (auto _ : state) {
        f = benchmem::in_child<PeakFigures>([&] { return maths_saves(path, objects); });
        const PeakFigures loaded = benchmem::in_child<PeakFigures>([&] { return maths_load(path); });
        f.loadKbPerObject = loaded.loadKbPerObject;
        f.loadFileKbPerObject = loaded.loadFileKbPerObject;
    }
    state.counters["objects"] = f.objects;
    state.counters["save_peak_KB_per_obj"] = f.saveKbPerObject;
    state.counters["load_peak_KB_per_obj"] = f.loadKbPerObject;
    std::printf("maths document of %d objects: peak memory save %.2f KB/object (%.2f once made), load %.2f KB/object "
                "(target < 1 KB)\n"
                "  of these peaks, code and read-only data pages mapped in: save %.2f, load %.2f KB/object;\n"
                "  the rest, anonymous memory: save %.2f, load %.2f KB/object\n",
                f.objects, f.saveKbPerObject, f.madeKbPerObject, f.loadKbPerObject, f.saveFileKbPerObject,
                f.loadFileKbPerObject, f.saveKbPerObject - f.saveFileKbPerObject,
                f.loadKbPerObject - f.loadFileKbPerObject);
    std::fflush(stdout);
}
BENCHMARK(BM_MathsPeakMemory)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

struct OpeningFigures
{
    double kbPerObject = 0;
    int objects = 0;
};

// The peak resident memory per object of an opening (read ahead, then
// load) or of the load alone, above the start of the phase.
OpeningFigures opening_peak(const std::string& path, bool readAhead)
{
    OpeningFigures f;
    benchmem::reset_peak();
    const long before = benchmem::proc_kb("VmRSS");
    MathsDB db;
    f.objects = readAhead ? open_maths_document(db, path) : load_maths_document(db, path);
    f.kbPerObject = static_cast<double>(benchmem::proc_kb("VmHWM") - before) / f.objects;
    db.unload();
    return f;
}

// The opening of a document against its load alone: Arg(0) once each in
// this process after a load that warms it (for callgrind), Arg(1) their
// peak memory, each in a process of its own.
void BM_MathsOpening(benchmark::State& state)
{
    const bool peak = state.range(0) != 0;
    QTemporaryDir dir;
    const char* named = std::getenv("WZ_BENCH_DOCUMENT");
    std::string path = named != nullptr ? named : "";
    if (path.empty()) {
        path = dir.path().toStdString() + "/maths.zavozar";
        MathsDB db;
        db.create(path, false);
        fill(db, 10000);
        db.save(true, false, false);
        db.unload();
    }
    int objects = 0;
    double loadKb = 0, openKb = 0;
    for (auto _ : state) {
        if (peak) {
            const OpeningFigures load = benchmem::in_child<OpeningFigures>([&] { return opening_peak(path, false); });
            const OpeningFigures open = benchmem::in_child<OpeningFigures>([&] { return opening_peak(path, true); });
            objects = open.objects;
            loadKb = load.kbPerObject;
            openKb = open.kbPerObject;
            if (load.objects != open.objects)
                state.SkipWithError("the opening gave another number of objects");
            continue;
        }
        MathsDB warm;
        warm_maths_document(warm, path);
        warm.unload();
        MathsDB loaded;
        objects = load_maths_document(loaded, path);
        loaded.unload();
        MathsDB opened;
        if (open_maths_document(opened, path) != objects)
            state.SkipWithError("the opening gave another number of objects");
        opened.unload();
    }
    state.counters["objects"] = objects;
    if (peak) {
        state.counters["load_peak_KB_per_obj"] = loadKb;
        state.counters["opening_peak_KB_per_obj"] = openKb;
        std::printf("document of %d objects: peak memory load %.2f KB/object, opening (read ahead and load) %.2f "
                    "KB/object\n",
                    objects, loadKb, openKb);
        std::fflush(stdout);
    }
}
BENCHMARK(BM_MathsOpening)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchheadless::run(argc, argv);
}
