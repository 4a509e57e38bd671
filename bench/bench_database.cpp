// The database document at 10 000 and 100 000 small objects: adding them,
// a full save (verified, with a backup rotation), loading and closing, each
// timed, with the file size and the peak memory per object; as yardsticks
// the same records stored and read back with SQLite (one transaction,
// synchronous=FULL) and a plain write+fsync of the saved bytes.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDate/date/wzdateutils.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdio>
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

// Resident memory figures of this process in kB: VmRSS or VmHWM.
long proc_kb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    return 0;
}

// Starts a new peak: the kernel resets VmHWM to the current RSS.
void reset_peak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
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

void make_object(WZDBObject& object, int id, const WZDate& when)
{
    object.set_id(id, when, true);
    object.add_link(id - 1, "prev");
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
    double peakKbPerObject = 0;
};

Figures run_ours(const std::string& dir, int count)
{
    Figures f;
    const std::string path = dir + "/bench.zavozar";
    WZDateUtils::set_test_now(WZDate(2026, 11, 12, 10, 0, 0, 0, 0));
    const long rssBefore = proc_kb("VmRSS");
    reset_peak();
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
        WZDateUtils::advance_test_now(WZDuration(7201));
        start = Clock::now();
        db.save(true, false, true);
        f.saveMs = ms_since(start);
        f.bytes = file_size(path);
        // For comparison: the same save without the verifying load.
        WZDateUtils::advance_test_now(WZDuration(7201));
        start = Clock::now();
        db.save(true, false, false);
        f.saveUnverifiedMs = ms_since(start);
        // A verified save once the journal and the undo base exist, as
        // every later save of an open document is.
        WZDateUtils::advance_test_now(WZDuration(10));
        start = Clock::now();
        db.save(true, false, true);
        f.saveSteadyMs = ms_since(start);
        db.unload();
    }
    {
        BenchDB db;
        auto start = Clock::now();
        db.load(path, false, "", true, false, false);
        f.loadMs = ms_since(start);
        if (db.get_nobjects() != count + 1)
            std::fprintf(stderr, "load gave %d objects, expected %d\n", db.get_nobjects() - 1, count);
        start = Clock::now();
        db.unload();
        f.closeMs = ms_since(start);
    }
    f.peakKbPerObject = static_cast<double>(proc_kb("VmHWM") - rssBefore) / count;
    f.plainMs = plain_write_fsync(dir + "/plain.txt", read_all(path));
    WZDateUtils::clear_test_now();
    return f;
}

void run_sqlite(const std::string& dir, int count, Figures& f)
{
    const std::string path = dir + "/bench.sqlite";
    std::remove(path.c_str());
    const WZDate when(2026, 11, 12, 10, 0, 0, 0, 0);
    std::ostringstream whenText;
    whenText << when;
    auto start = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE object (id INTEGER PRIMARY KEY, state TEXT, parent INTEGER, ctag TEXT, ct TEXT, "
                 "link TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO object VALUES (?, 'N', 0, '', ?, ?)", -1, &insert, nullptr);
    for (int i = 1; i <= count; ++i) {
        const std::string link = "prev:" + std::to_string(i - 1) + ":";
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, whenText.str().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, link.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    f.sqliteSaveMs = ms_since(start);
    f.sqliteBytes = file_size(path);

    start = Clock::now();
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, state, parent, ctag, ct, link FROM object", -1, &select, nullptr);
    std::vector<std::unique_ptr<WZDBObject>> objects;
    while (sqlite3_step(select) == SQLITE_ROW) {
        std::unique_ptr<WZDBObject> object(new WZDBObject());
        WZDate created;
        std::istringstream(reinterpret_cast<const char*>(sqlite3_column_text(select, 4))) >> created;
        make_object(*object, sqlite3_column_int(select, 0), created);
        objects.push_back(std::move(object));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    f.sqliteLoadMs = ms_since(start);
}

void BM_DatabaseDocument(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    Figures f;
    for (auto _ : state) {
        f = run_ours(dir.path().toStdString(), count);
        run_sqlite(dir.path().toStdString(), count, f);
    }
    state.counters["add_ms"] = f.addMs;
    state.counters["save_ms"] = f.saveMs;
    state.counters["load_ms"] = f.loadMs;
    state.counters["close_ms"] = f.closeMs;
    state.counters["file_MB"] = f.bytes / 1e6;
    state.counters["peak_KB_per_obj"] = f.peakKbPerObject;
    state.counters["sqlite_save_ms"] = f.sqliteSaveMs;
    state.counters["sqlite_load_ms"] = f.sqliteLoadMs;
    state.counters["save_vs_sqlite"] = f.saveMs / f.sqliteSaveMs;
    state.counters["load_vs_sqlite"] = f.loadMs / f.sqliteLoadMs;
    state.counters["plain_write_fsync_ms"] = f.plainMs;
    state.counters["save_vs_plain"] = f.saveMs / f.plainMs;
    state.counters["save_unverified_ms"] = f.saveUnverifiedMs;
    state.counters["save_steady_ms"] = f.saveSteadyMs;
    // Per-object costs, to judge how linear the load and the steady save are.
    state.counters["load_us_per_obj"] = f.loadMs * 1000 / count;
    state.counters["save_steady_us_per_obj"] = f.saveSteadyMs * 1000 / count;
    std::printf("%7d objects: add %.1f ms, save %.1f ms (SQLite %.1f, x%.2f; plain write+fsync %.1f, x%.2f), "
                "unverified save %.1f ms (x%.2f SQLite), steady verified save %.1f ms (x%.2f SQLite), load %.1f ms "
                "(SQLite %.1f, x%.2f), close %.1f ms, file %.2f MB (SQLite %.2f MB), peak %.2f KB/object\n",
                count, f.addMs, f.saveMs, f.sqliteSaveMs, f.saveMs / f.sqliteSaveMs, f.plainMs, f.saveMs / f.plainMs,
                f.saveUnverifiedMs, f.saveUnverifiedMs / f.sqliteSaveMs, f.saveSteadyMs,
                f.saveSteadyMs / f.sqliteSaveMs, f.loadMs, f.sqliteLoadMs, f.loadMs / f.sqliteLoadMs, f.closeMs,
                f.bytes / 1e6, f.sqliteBytes / 1e6, f.peakKbPerObject);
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
