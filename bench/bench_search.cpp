// The search bar over 10 000 and 100 000 objects of five variables
// (offscreen): a new free-text search (meant to stay under 500 ms, also
// when every object matches), a further press stepping to the next match
// (under 1 ms), and spec and variable searches (under 300 ms). The two
// sizes show the growth.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/qt/wzsearchfieldqt.h"
#include "LibDatabase/worker/wzscriptworker.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <memory>
#include <string>

namespace {

class Holder : public WZDBObject
{
public:
    Holder() { add_container(m_tasks); }
    WZDBContainer<WZDBObject> m_tasks{"task"};
};

// `count` tasks of the spec "Task", five variables each; one in a hundred
// has the colour "Teal c++".
std::unique_ptr<WZDatabase> make_db(int count)
{
    auto db = std::make_unique<WZDatabase>("T");
    db->load("", false, "", false, false, false);
    auto* holder = new Holder;
    db->add_object(holder, nullptr, "", "", -1, "", -1);
    auto* spec = new WZObjectSpec("Task");
    spec->set_text("$<a> = init(\"1\");\n");
    db->add_objectspec(spec);
    db->parse_objectspec(*spec, nullptr);
    for (int i = 0; i < count; ++i) {
        auto* object = new WZDBObject;
        db->add_object(object, holder, "task", "", spec->get_id(), "", -1);
        object->add_var(new WZVariable("name", "Task " + std::to_string(i)));
        object->add_var(new WZVariable("Colour", i % 100 == 0 ? "Teal c++" : "Grey"));
        object->add_var(new WZVariable("score", std::to_string(i % 97)));
        object->add_var(new WZVariable("group", "Group " + std::to_string(i % 10)));
        object->add_var(new WZVariable("note", "practised on day " + std::to_string(i % 31)));
    }
    return db;
}

// The size searched and the matches found: a search that found nothing
// would time nothing worth knowing.
void count(benchmark::State& state, const WZSearchFieldQt& bar)
{
    WZQueryResult result;
    bar.fill_results(result);
    if (result.get_nids() == 0)
        state.SkipWithError("the phrase found nothing");
    state.counters["objects"] = static_cast<double>(state.range(0));
    state.counters["matches"] = static_cast<double>(result.get_nids());
}

// Each iteration types the phrase anew and presses once: a new query.
void new_search(benchmark::State& state, const char* phrase)
{
    const auto db = make_db(static_cast<int>(state.range(0)));
    WZSearchFieldQt bar;
    bar.start(*db, "task", "name", "");
    for (auto _ : state) {
        bar.searchField->setText("");
        bar.searchField->setText(phrase);
        bar.on_searchButton_pressed();
    }
    count(state, bar);
}

void BM_FreeTextSearch(benchmark::State& state)
{
    new_search(state, "teal C++");
}
// The broadest free text: every object's name holds it, so the whole
// result table is filled as well.
void BM_FreeTextSearchEveryObject(benchmark::State& state)
{
    new_search(state, "TASK");
}
void BM_SpecSearch(benchmark::State& state)
{
    new_search(state, "$<Spec>=Task");
}
void BM_VariableSearch(benchmark::State& state)
{
    new_search(state, "$<Colour>=Teal c++");
}

// After one search, each press selects the next match.
void BM_FurtherPress(benchmark::State& state)
{
    const auto db = make_db(static_cast<int>(state.range(0)));
    WZSearchFieldQt bar;
    bar.start(*db, "task", "name", "teal c++");
    for (auto _ : state)
        bar.on_searchButton_pressed();
    count(state, bar);
}

BENCHMARK(BM_FreeTextSearch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FreeTextSearchEveryObject)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SpecSearch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VariableSearch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FurtherPress)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(1000);

} // namespace

int main(int argc, char** argv)
{
    // A free-text search's pattern is matched in the script worker: this
    // program, started again.
    const int worker = WZScriptWorker::serve_if_asked(argc, argv);
    if (worker >= 0)
        return worker;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    get_wzerror()->set_errorui(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
