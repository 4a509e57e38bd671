// The start of a session on a 10 000- and a 100 000-note document: its open,
// its first edit, which starts the journal (naming the text it starts from
// by its size and hash), and a later edit, which only appends. Wall times
// on a shared machine are noisy; for instruction counts run
//   valgrind --tool=callgrind --callgrind-out-file=cg.%p bench_database_firstedit --benchmark_filter=/10000
// and compare the inclusive costs of open_document, first_edit and
// later_edit (callgrind_annotate --inclusive=yes).
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"

#include "bench/benchheadless.h"

#include <benchmark/benchmark.h>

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

// Each step its own function, so that a profiler names its cost.
__attribute__((noinline)) void open_document(WZDatabase& db, const std::string& path)
{
    (void)db.load(path, false, "", true, false, false);
}

__attribute__((noinline)) void edit_note(WZDatabase& db, int id, const std::string& text)
{
    (void)db.edit_object(id, false, -1);
    static_cast<WZDBNote*>(db.get_object_by_id(id))->set_text(text);
    (void)db.commit_object(id, "Edit note");
}

__attribute__((noinline)) void first_edit(WZDatabase& db)
{
    edit_note(db, 1, "the first edit");
}

__attribute__((noinline)) void later_edit(WZDatabase& db)
{
    edit_note(db, 2, "a later edit");
}

void BM_FirstEdit(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/doc.zavozar";
        {
            WZDatabase made("T");
            (void)made.create(path, false);
            for (int i = 0; i < objects; ++i) {
                WZDBNote* note = new WZDBNote();
                note->set_text("note " + std::to_string(i) + " with a line of text to store");
                (void)made.add_object(note, &made, WZDatabase::C_NoteTag, "", -1, "", -1);
            }
            (void)made.save(true, false, false);
            (void)made.unload();
        }
        WZDatabase db("T");
        auto start = Clock::now();
        open_document(db, path);
        const double openMs = ms_since(start);
        start = Clock::now();
        first_edit(db);
        const double firstMs = ms_since(start);
        start = Clock::now();
        later_edit(db);
        const double laterMs = ms_since(start);
        state.counters["open_ms"] = openMs;
        state.counters["first_edit_ms"] = firstMs;
        state.counters["later_edit_ms"] = laterMs;
        std::printf("%d notes: open %.1f ms, first edit %.2f ms, later edit %.2f ms\n", objects, openMs, firstMs,
                    laterMs);
        std::fflush(stdout);
        (void)db.unload();
    }
}

} // namespace

BENCHMARK(BM_FirstEdit)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchheadless::run(argc, argv);
}
