// The database document at 1 000 to 1 000 000 small objects: adding them,
// a full save (verified, with a backup rotation), loading and closing, each
// timed, with the file size and the peak memory per object; as yardsticks
// the same records stored and read back with SQLite as a competent user
// writes it (see sqlite_save) and a plain write+fsync of the saved bytes.
// Wall times on a shared machine are noisy; for instruction counts run
//   valgrind --tool=callgrind --callgrind-out-file=cg.%p bench_database --benchmark_filter=/10000/
// with WZ_BENCH_ROUNDS=1 and compare the inclusive costs of load_document
// and sqlite_load (callgrind_annotate --inclusive=yes), and of save_first,
// save_steady and sqlite_save for the saves.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDate/date/wzdateutils.h"
#include "bench/peakmemory.h"
#include "bench/sqliteyardstick.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long file_size(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

double plain_write_fsync(const std::string& path, const std::string& bytes)
{
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return ms_since(start);
}

// A database with one container of plain objects under it.
class BenchDB : public WZDatabase
{
public:
    BenchDB()
        : WZDatabase("T")
        , m_items("X")
    {
        add_container(m_items);
    }
    WZDatabase* create_verification_db(const std::string&) const override { return new BenchDB(); }
    WZDBContainer<WZDBObject> m_items;
};

struct Figures
{
    double addMs = 0, saveMs = 0, saveUnverifiedMs = 0, saveSteadyMs = 0, loadMs = 0, closeMs = 0, plainMs = 0;
    double sqliteSaveMs = 0, sqliteLoadMs = 0;
    long bytes = 0, sqliteBytes = 0;
    // The highest resident memory above the start, per object, during the
    // saves and during the load (each with the document in memory).
    double savePeakKbPerObject = 0, loadPeakKbPerObject = 0;
    // The same during the steady save alone, and the resident memory once
    // the objects are added (before the saves).
    double steadyPeakKbPerObject = 0, madeKbPerObject = 0;
    // The file-backed pages (code and read-only data) mapped in during the
    // saves and during the load, per object: the part of each peak that is
    // not the document's (see benchmem::Resident).
    double saveFileKbPerObject = 0, loadFileKbPerObject = 0;
};

// The load alone, apart so that callgrind shows its instructions as the
// inclusive cost of this function.
__attribute__((noinline)) int load_document(BenchDB& db, const std::string& path)
{
    db.load(path, false, "", true, false, false);
    return db.get_nobjects();
}

// The three saves, apart for the same reason: the first verified save, the
// same save without the verification, and a verified save once the journal
// and the undo base exist. Each keeps its result differently, so that the
// compiler cannot fold the first and the steady save into one function
// (callgrind would then count both under one name).
__attribute__((noinline)) int save_first(BenchDB& db)
{
    return db.save(true, false, true);
}
__attribute__((noinline)) void save_unverified(BenchDB& db)
{
    db.save(true, false, false);
}
__attribute__((noinline)) void save_steady(BenchDB& db)
{
    const int result = db.save(true, false, true);
    benchmark::DoNotOptimize(result);
}

// Makes the document and saves it: first, unverified and steady saves.
Figures run_ours_saves(const std::string& dir, int count)
{
    Figures f;
    const std::string path = dir + "/bench.zavozar";
    std::remove(path.c_str());
    WZDateUtils::set_test_now(WZDate(2026, 11, 12, 10, 0, 0, 0, 0));
    const long rssBefore = benchmem::proc_kb("VmRSS");
    const long fileBefore = benchmem::resident().file;
    {
        BenchDB db;
        db.create(path, true);
        auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            WZDBObject* object = new WZDBObject();
            object->add_link(i, "prev");
            db.add_object(object, &db, "X", "", -1, "", -1);
        }
        f.addMs = ms_since(start);
        f.madeKbPerObject = static_cast<double>(benchmem::proc_kb("VmRSS") - rssBefore) / count;
        benchmem::reset_peak();
        WZDateUtils::advance_test_now(WZDuration(7201));
        start = Clock::now();
        save_first(db);
        f.saveMs = ms_since(start);
        f.bytes = file_size(path);
        // For comparison: the same save without the verifying load.
        WZDateUtils::advance_test_now(WZDuration(7201));
        start = Clock::now();
        save_unverified(db);
        f.saveUnverifiedMs = ms_since(start);
        // A verified save once the journal and the undo base exist, as
        // every later save of an open document is.
        f.savePeakKbPerObject = static_cast<double>(benchmem::proc_kb("VmHWM") - rssBefore) / count;
        WZDateUtils::advance_test_now(WZDuration(10));
        benchmem::reset_peak();
        start = Clock::now();
        save_steady(db);
        f.saveSteadyMs = ms_since(start);
        f.steadyPeakKbPerObject = static_cast<double>(benchmem::proc_kb("VmHWM") - rssBefore) / count;
        f.savePeakKbPerObject = std::max(f.savePeakKbPerObject, f.steadyPeakKbPerObject);
        f.saveFileKbPerObject = static_cast<double>(benchmem::resident().file - fileBefore) / count;
        db.unload();
    }
    f.plainMs = plain_write_fsync(dir + "/plain.txt", read_all(path));
    WZDateUtils::clear_test_now();
    return f;
}

// Loads the saved document and closes it.
Figures run_ours_load(const std::string& dir, int count)
{
    Figures f;
    const std::string path = dir + "/bench.zavozar";
    WZDateUtils::set_test_now(WZDate(2026, 11, 12, 12, 0, 0, 0, 0));
    benchmem::reset_peak();
    const long rssBefore = benchmem::proc_kb("VmRSS");
    const long fileBefore = benchmem::resident().file;
    {
        BenchDB db;
        auto start = Clock::now();
        const int loaded = load_document(db, path);
        f.loadMs = ms_since(start);
        f.loadPeakKbPerObject = static_cast<double>(benchmem::proc_kb("VmHWM") - rssBefore) / count;
        f.loadFileKbPerObject = static_cast<double>(benchmem::resident().file - fileBefore) / count;
        if (loaded != count + 1)
            std::fprintf(stderr, "load gave %d objects, expected %d\n", loaded - 1, count);
        start = Clock::now();
        db.unload();
        f.closeMs = ms_since(start);
    }
    WZDateUtils::clear_test_now();
    return f;
}

// A phase run in a child process (see benchmem::in_child).
Figures in_child(Figures (*phase)(const std::string&, int), const std::string& dir, int count)
{
    return benchmem::in_child<Figures>([&] { return phase(dir, count); });
}

// The yardstick: what a competent SQLite user writes for the same records.
// Dates and links are INTEGER columns, one prepared statement in one
// transaction, synchronous=FULL for the save, and the load reads the rows
// into plain structs.
struct SqliteRow
{
    int id = 0;
    int state = 0;
    int parent = 0;
    std::string containerTag;
    long long created = 0;
    int link = 0;
    std::string linkTag;
};

__attribute__((noinline)) void sqlite_save(const std::string& path, int count, long long created)
{
    sqlitebench::Writer db(path, "CREATE TABLE object (id INTEGER PRIMARY KEY, state INTEGER, parent INTEGER, "
                                 "ctag TEXT, created INTEGER, link INTEGER, linktag TEXT)");
    sqlitebench::Statement insert(db.db(), "INSERT INTO object VALUES (?, 0, 0, 'X', ?, ?, 'prev')");
    for (int i = 1; i <= count; ++i) {
        insert.bind(1, i);
        insert.bind(2, created);
        insert.bind(3, i - 1);
        insert.insert();
    }
}

__attribute__((noinline)) size_t sqlite_load(const std::string& path)
{
    sqlitebench::Reader db(path);
    sqlitebench::Statement select(db.db(), "SELECT id, state, parent, ctag, created, link, linktag FROM object");
    std::vector<SqliteRow> rows;
    while (select.next_row()) {
        SqliteRow row;
        row.id = select.integer(0);
        row.state = select.integer(1);
        row.parent = select.integer(2);
        row.containerTag = select.text(3);
        row.created = select.int64(4);
        row.link = select.integer(5);
        row.linkTag = select.text(6);
        rows.push_back(std::move(row));
    }
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

void run_sqlite(const std::string& dir, int count, Figures& f)
{
    const std::string path = dir + "/bench.sqlite";
    const WZDate when(2026, 11, 12, 10, 0, 0, 0, 0);
    auto start = Clock::now();
    sqlite_save(path, count, when.get_time_t());
    f.sqliteSaveMs = ms_since(start);
    f.sqliteBytes = file_size(path);
    start = Clock::now();
    if (sqlite_load(path) != static_cast<size_t>(count))
        std::fprintf(stderr, "SQLite load gave a wrong count\n");
    f.sqliteLoadMs = ms_since(start);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Rounds of ours and SQLite interleaved, so that a change in the shared
// machine's load falls on both; WZ_BENCH_ROUNDS sets their number.
int rounds_for(int count)
{
    if (const char* set = std::getenv("WZ_BENCH_ROUNDS"))
        return std::max(1, std::atoi(set));
    return count >= 1000000 ? 1 : 5;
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

void BM_DatabaseDocument(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const int rounds = rounds_for(count);
    std::vector<Figures> all;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            Figures f = in_child(run_ours_saves, dir.path().toStdString(), count);
            const Figures loaded = in_child(run_ours_load, dir.path().toStdString(), count);
            f.loadMs = loaded.loadMs;
            f.closeMs = loaded.closeMs;
            f.loadPeakKbPerObject = loaded.loadPeakKbPerObject;
            f.loadFileKbPerObject = loaded.loadFileKbPerObject;
            run_sqlite(dir.path().toStdString(), count, f);
            all.push_back(f);
        }
    }
    auto med = [&](double Figures::*field) {
        std::vector<double> values;
        for (const Figures& f : all)
            values.push_back(f.*field);
        return median(values);
    };
    Figures f;
    for (double Figures::*field :
         {&Figures::addMs, &Figures::saveMs, &Figures::saveUnverifiedMs, &Figures::saveSteadyMs, &Figures::loadMs,
          &Figures::closeMs, &Figures::plainMs, &Figures::sqliteSaveMs, &Figures::sqliteLoadMs,
          &Figures::savePeakKbPerObject, &Figures::loadPeakKbPerObject, &Figures::steadyPeakKbPerObject,
          &Figures::madeKbPerObject, &Figures::saveFileKbPerObject, &Figures::loadFileKbPerObject})
        f.*field = med(field);
    f.bytes = all.back().bytes;
    f.sqliteBytes = all.back().sqliteBytes;
    const double peak = std::max(f.savePeakKbPerObject, f.loadPeakKbPerObject);
    state.counters["add_ms"] = f.addMs;
    state.counters["save_ms"] = f.saveMs;
    state.counters["load_ms"] = f.loadMs;
    state.counters["close_ms"] = f.closeMs;
    state.counters["file_MB"] = f.bytes / 1e6;
    state.counters["peak_KB_per_obj"] = peak;
    state.counters["sqlite_save_ms"] = f.sqliteSaveMs;
    state.counters["sqlite_load_ms"] = f.sqliteLoadMs;
    state.counters["save_vs_sqlite"] = f.saveMs / f.sqliteSaveMs;
    state.counters["load_vs_sqlite"] = f.loadMs / f.sqliteLoadMs;
    state.counters["plain_write_fsync_ms"] = f.plainMs;
    state.counters["save_vs_plain"] = f.saveMs / f.plainMs;
    state.counters["save_unverified_ms"] = f.saveUnverifiedMs;
    state.counters["save_steady_ms"] = f.saveSteadyMs;
    state.counters["save_steady_vs_sqlite"] = f.saveSteadyMs / f.sqliteSaveMs;
    // Per-object costs, to judge how linear the load and the steady save are.
    state.counters["load_us_per_obj"] = f.loadMs * 1000 / count;
    state.counters["save_steady_us_per_obj"] = f.saveSteadyMs * 1000 / count;
    std::printf(
        "%7d objects, medians of %d interleaved rounds, load average %.1f:\n"
        "  load          %8.1f ms  SQLite %8.1f ms  x%.2f  (target x2.0)\n"
        "  first save    %8.1f ms  SQLite %8.1f ms  x%.2f  (target x2.0)\n"
        "  steady save   %8.1f ms  SQLite %8.1f ms  x%.2f  (target x1.2)\n"
        "  unverified    %8.1f ms  SQLite %8.1f ms  x%.2f\n"
        "  plain write+fsync of the file %.1f ms (first save x%.2f)\n"
        "  peak memory   save %.2f KB/object (steady save %.2f, %.2f once made), load %.2f KB/object  (target < 1 KB)\n"
        "    of these peaks, code and read-only data pages mapped in: save %.2f, load %.2f KB/object;\n"
        "    the rest, anonymous memory: save %.2f, load %.2f KB/object\n"
        "  add %.1f ms, close %.1f ms, file %.2f MB (SQLite %.2f MB)\n",
        count, rounds, load_average(), f.loadMs, f.sqliteLoadMs, f.loadMs / f.sqliteLoadMs, f.saveMs, f.sqliteSaveMs,
        f.saveMs / f.sqliteSaveMs, f.saveSteadyMs, f.sqliteSaveMs, f.saveSteadyMs / f.sqliteSaveMs, f.saveUnverifiedMs,
        f.sqliteSaveMs, f.saveUnverifiedMs / f.sqliteSaveMs, f.plainMs, f.saveMs / f.plainMs, f.savePeakKbPerObject,
        f.steadyPeakKbPerObject, f.madeKbPerObject, f.loadPeakKbPerObject, f.saveFileKbPerObject, f.loadFileKbPerObject,
        f.savePeakKbPerObject - f.saveFileKbPerObject, f.loadPeakKbPerObject - f.loadFileKbPerObject, f.addMs,
        f.closeMs, f.bytes / 1e6, f.sqliteBytes / 1e6);
    std::fflush(stdout);
}

} // namespace

// 1 000 to 1 000 000 objects shows whether the cost per object stays flat
// (the largest takes about a gigabyte and tens of seconds).
BENCHMARK(BM_DatabaseDocument)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    WZApplication::use_c_numbers();
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    get_wzerror()->set_stream(nullptr, WZErrSeverityAll);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
