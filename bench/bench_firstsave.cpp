// The first save of a document window after an opening, as the update
// cycle makes it (the opening's first cycle, full and verified), on maths
// documents of 10 000, 20 000 and 50 000 exercises: how long the window's
// event loop went without a turn from the opening's end (the window shows
// the document, its first cycle runs) until the document is saved (gap_ms,
// the longest interval between two ticks of a 1 ms timer), and how long
// that took in all (save_ms); and, of the gap, how long the document's
// whole text takes to make in memory (text_ms), which the save makes on the
// window's thread. The window answers within a gap: it is the figure the
// user feels.
//
// Each document is the shape the fixtures' maths document script writes
// (exercises "Ex 1".."Ex N", the 12 times table); with WZ_BENCH_FIXTURES
// set to a folder, maths-<N>.zavozar there is opened instead.
//   WZ_BENCH_FIXTURES=/tmp/docs build-bench/bench/bench_firstsave
#include "LibCore/application/wzapplication.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDatabase/qt/wzdbstepthreadqt.h"
#include "LibGui/qt/wzqtapp.h"
#include "app/maths/mathsdb.h"
#include "bench/benchapp.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The text of a maths document of `exercises` exercises, as the fixtures
// make it.
void write_document(const std::string& path, int exercises)
{
    std::ofstream out(path);
    out << "WZDatabase:7685\n!Version!0\n@O:\n{MathsDB\n!reminder!0000000000026100@\n!imageDir!\n!recentImage!\n"
        << "!D+UnID!" << exercises + 10 << "\n"
        << "!D+AppType!ZAVozar\n!D+Comment!\n!D+WriteTime!000009111102026000000\n!D+WriteHost!fixture\n"
           "!D+AppType!ZAVozar\n!D+AppRelease!\n!D+NoteURL!\n!D+I!0\n!D+CT!000009111102026000000\n"
           "!D+MT!420009111102026000000\n}\n";
    for (int i = 1; i <= exercises; ++i)
        out << "@O:\n{Exercise\n!name!Ex " << i
            << "\n!type!0\n!minimum!1\n!maximum!12\n!value!12\n!number!4\n!sequencing!1\n"
               "!maxTime!0000000000000090@\n!maxMistakes!12\n!active!1\n!schedule!1\n!WZDBObject+I!"
            << i << "\n!WZDBObject+P!0\n!WZDBObject+C!E\n!WZDBObject+CT!000009111102026000000\n}\n";
}

void BM_FirstSave(benchmark::State& state)
{
    const int exercises = static_cast<int>(state.range(0));
    double gapMs = 0;
    double saveMs = 0;
    double textMs = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/maths.zavozar";
        const char* fixtures = std::getenv("WZ_BENCH_FIXTURES");
        if (fixtures != nullptr)
            QFile::copy(
                QString::fromStdString(std::string(fixtures) + "/maths-" + std::to_string(exercises) + ".zavozar"),
                QString::fromStdString(path));
        else
            write_document(path, exercises);
        MathsDB db;
        if (iswzwarn(WZ_CATCH_VALUE(db.load(path, false, "", true, false, false)))) {
            state.SkipWithError("the document did not load");
            return;
        }
        db.set_autosave(true);
        // The opening's own changes make its first save; a document that
        // has none gets one.
        if (!db.needs_save())
            db.add_note("opened");
        auto window = std::make_unique<WZDBManagerQt>(db, nullptr);
        (void)window->start(path, false, 60000, 300000, "maths", 0);

        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longest = 0;
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - lastTick);
            lastTick = now;
        });
        clock.start();
        heartbeat.start();
        // The opening's end, as the load's overlay calls it: its first
        // cycle saves; else the next idle one, full, does.
        QTimer::singleShot(0, window.get(), [&] {
            window->db_loaded(path);
            window->get_interact_timer().stop();
            window->get_recalc_timer().stop();
            (void)window->do_periodic_update();
        });
        const auto saving = [&] { return db.needs_save() || WZDBStepThreadQt::running(*window); };
        do
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        while (saving() && clock.elapsed() < 120000);
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTick);
        heartbeat.stop();
        gapMs = std::max(gapMs, static_cast<double>(longest));
        saveMs = static_cast<double>(now);
        if (db.needs_save())
            state.SkipWithError("the cycle did not save");
        // Of the gap: the whole text made in memory, as the save's step 1
        // makes it on the window's thread.
        QElapsedTimer text;
        text.start();
        std::ostringstream os;
        (void)db.write(os, 0, true, "", -1);
        textMs = static_cast<double>(text.elapsed());
        window.reset();
        (void)db.unload();
    }
    state.counters["gap_ms"] = gapMs;
    state.counters["save_ms"] = saveMs;
    state.counters["text_ms"] = textMs;
}
BENCHMARK(BM_FirstSave)->Arg(10000)->Arg(20000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    benchapp::use_home(home);
    WZQtApp qtApp(argc, argv);
    WZApplication::use_c_numbers();
    benchapp::BenchAppQt app(qtApp, "BenchFirstSave");
    benchapp::quiet_desktop();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
