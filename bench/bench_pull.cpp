// A pull from an external copy on a maths document of 1 000 and 10 000
// runs, where this host and the copy's host each changed half the runs
// since they last agreed:
//  - a plain load of the document, the yardstick;
//  - the merge step alone (every object of the read copy into the
//    document), meant to stay under two plain loads;
//  - the whole pull (fetch, read, merge, initialise, save), meant to stay
//    under 300 ms at 10 000 runs, and within 12 times its 1 000-run figure;
//  - a second ask for data of an unchanged copy, which reads nothing.
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "app/maths/mathsdb.h"
#include "bench/mathsbenchdoc.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

const std::string C_File = "Practice.zavozar";

// Opens the merge step to the benchmark.
class PullDB : public MathsDB
{
public:
    // Neither side has merged before: every difference is judged by its
    // modification time alone.
    int merge_from(WZDatabase& scratch)
    {
        std::string details;
        const WZDate never(WZDate::E_Blank);
        return merge_copy(scratch, never, never, details);
    }
};

int load_file(WZDatabase& db, const std::string& path)
{
    return db.load(path, /*readOnly=*/false, /*create=*/false, /*templateName=*/"", /*keepPartial=*/false,
                   /*replayPartial=*/false, /*clean=*/true, /*skipClean=*/false);
}

void as_host(const std::string& host)
{
    wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, host);
    WZLocalService::instance()->override_host(host);
}

// Marks every other run in [from, to) of the index changed now.
void change_runs(WZDatabase& db, int from, int to)
{
    for (int i = from; i < to && i < db.get_nobjects(); i += 2) {
        WZDBObject* object = db.get_object_by_index(i);
        if (dynamic_cast<Go*>(object) != nullptr)
            object->mark_changed("bench", true);
    }
}

// The two hosts' documents: "alpha" wrote the copy in the share after
// changing the first half of the runs; "beta" (on disk at `local`) changed
// the second half. The copy's text is returned.
struct Scene
{
    QTemporaryDir dir;
    std::string local;
    std::string localText; // beta's file as saved, put back before every pull
    std::string copyText;
    bool ok = false;

    explicit Scene(int sessions)
    {
        const std::string root = dir.path().toStdString();
        WZLocalService::set_syncdir(root);
        const std::string shared = root + "/shared.zavozar";
        {
            MathsDB start;
            start.load("", false, false, "", false, false, false, false);
            benchdoc::add_sessions(start, benchdoc::add_exercises(start), sessions);
            if (start.export_db(shared, nullptr, false, "") != WZErrC_ok)
                return;
        }
        local = root + "/beta/" + C_File;
        std::string alphaFile = root + "/alpha/" + C_File;
        {
            as_host("alpha");
            MathsDB alpha;
            if (alpha.load(shared, false, false, "", false, false, true, false) != WZErrC_ok)
                return;
            alpha.set_filename(alphaFile);
            WZDateUtils::advance_test_now(WZDuration(60L));
            change_runs(alpha, 0, alpha.get_nobjects() / 2);
            // A save with a push stamps the write time and host that a
            // pull goes by: a copy without them is never pulled.
            if (alpha.save(/*push=*/true, false, false) != WZErrC_ok)
                return;
            if (alpha.export_db("", &copyText, false, "") != WZErrC_ok)
                return;
        }
        {
            MathsDB beta;
            if (beta.load(shared, false, false, "", false, false, true, false) != WZErrC_ok)
                return;
            beta.set_filename(local);
            WZDateUtils::advance_test_now(WZDuration(60L));
            change_runs(beta, beta.get_nobjects() / 2, beta.get_nobjects());
            if (beta.save(false, false, false) != WZErrC_ok)
                return;
        }
        {
            std::ifstream saved(local, std::ios::binary);
            std::ostringstream text;
            text << saved.rdbuf();
            localText = text.str();
        }
        as_host("alpha");
        WZLocalService::instance()->send(C_File, copyText);
        as_host("beta");
        ok = true;
    }
};

void BM_PlainLoad(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)) / 10);
    if (!scene.ok)
        state.SkipWithError("the documents were not made");
    for (auto _ : state) {
        MathsDB db;
        benchmark::DoNotOptimize(load_file(db, scene.local));
        state.PauseTiming();
        db.unload();
        state.ResumeTiming();
    }
    state.counters["runs"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PlainLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MergeStep(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)) / 10);
    if (!scene.ok)
        state.SkipWithError("the documents were not made");
    for (auto _ : state) {
        state.PauseTiming();
        PullDB db;
        load_file(db, scene.local);
        MathsDB scratch;
        scratch.set_scratch(true);
        std::istringstream text(scene.copyText);
        scratch.read(text, /*isPartial=*/false, /*skipSaved=*/false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(db.merge_from(scratch));
        state.PauseTiming();
        db.unload();
        state.ResumeTiming();
    }
    state.counters["runs"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_MergeStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WholePull(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)) / 10);
    if (!scene.ok)
        state.SkipWithError("the documents were not made");
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The last pull saved its merge, and the copy's merge record, over
        // beta's file: every pull starts from the same document.
        wz_write_file(scene.local, scene.localText);
        MathsDB db;
        load_file(db, scene.local);
        WZExternalDB* copy = nullptr;
        db.add_external('l', C_File, /*mode=*/0, copy);
        WZLocalService::instance()->reset_files();
        copy->has_data();
        copy->has_data(); // the copy's text is read here, as the 1 s poll does
        std::string details;
        state.ResumeTiming();
        result = db.pull(*copy, /*allowReplace=*/false, details);
        state.PauseTiming();
        db.unload();
        state.ResumeTiming();
    }
    if (result != WZErrC_ok)
        state.SkipWithError("the pull did not merge");
    state.counters["runs"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_WholePull)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// An unchanged copy: the second ask finds the same modification time and
// reads (and parses) nothing.
void BM_UnchangedCopyIsNotRead(benchmark::State& state)
{
    Scene scene(1000);
    if (!scene.ok)
        state.SkipWithError("the documents were not made");
    WZExternalDB copy('l', C_File);
    copy.has_data();
    copy.has_data();
    (void)copy.read();
    for (auto _ : state)
        benchmark::DoNotOptimize(copy.has_data());
}
BENCHMARK(BM_UnchangedCopyIsNotRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The documents, their scratch files and the settings stay in a folder
    // of the run's own.
    static QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qputenv(name, home.path().toUtf8());
    QCoreApplication app(argc, argv);
    get_wzerror()->set_errorui(false);
    WZDateUtils::set_test_now(WZDateUtils::now());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
