// A document's patterns over 10 000 exercises: a query for a part of a
// name of 100 characters (".*Ann.*"), the exercise titles' pattern over
// titles of 40 characters, an alternation of 50 names, and a script's
// WZSearchDB("*ANN*"), each a whole run as the user waits for it (the
// worker started before; its time is in the real time, not in the CPU
// column, which is the program's thread). Meant to stay well under a
// second each.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzqueryresult.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/worker/wzscriptworker.h"

#include "bench/benchheadless.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

namespace {

class Holder : public WZDBObject
{
public:
    Holder() { add_container(m_exercises); }
    WZDBContainer<WZDBObject> m_exercises{"exercise"};
};

std::string pupil(int i)
{
    return "Pupil" + std::to_string(i);
}

// 10 000 exercises: a name of 100 characters of words ("Ann" among them),
// a title of about 40, and one of 60 pupils.
std::unique_ptr<WZDatabase> make_db()
{
    auto db = std::make_unique<WZDatabase>("T");
    if (db->load("", false, "", false, false, false) != WZErrC_ok)
        return nullptr;
    auto* holder = new Holder;
    db->add_object(holder, nullptr, "", "", -1, "", -1);
    std::mt19937 random(11);
    const char* const words[] = {"sum", "carry", "digit", "row", "table", "plus", "ten", "an", "nun"};
    // In one name of about twelve: "Ann" of any case, alone or in a word.
    const char* const anns[] = {"Ann", "ANN", "manner", "Joanna"};
    const char* const tables[] = {"times", "addition", "subtraction", "division"};
    for (int i = 0; i < 10000; ++i) {
        std::string name;
        while (name.size() < 100)
            name += std::string(random() % 240 == 0 ? anns[random() % 4] : words[random() % 9]) + " ";
        name.resize(100);
        auto* object = new WZDBObject;
        db->add_object(object, holder, "exercise", "", -1, "", -1);
        object->add_var(new WZVariable("name", name));
        object->add_var(
            new WZVariable("title", "Exercise " + std::to_string(i) + " of the " + tables[random() % 4] + " table"));
        object->add_var(new WZVariable("pupil", pupil(static_cast<int>(random() % 60))));
    }
    return db;
}

void query(benchmark::State& state, const std::string& field, const std::string& pattern)
{
    const auto db = make_db();
    if (db == nullptr || !WZScriptWorker::start()) {
        state.SkipWithError("no document or no worker");
        return;
    }
    WZQuery query;
    query.set_name("Q");
    query.set_text("Condition: From=exercise, Value=" + field + ", Regex=\"" + pattern
                   + "\";\nField: Title=N, From=exercise, Value=name;");
    if (query.parse(false, nullptr) != WZErrC_ok)
        state.SkipWithError("the query does not parse");
    int rows = 0;
    for (auto _ : state) {
        WZQueryResult result;
        if (query.execute(*db, result) != WZErrC_ok)
            state.SkipWithError("the query was not answered");
        rows = result.get_nids();
    }
    state.counters["rows"] = rows;
}

void BM_PartOfAName(benchmark::State& state)
{
    query(state, "name", ".*Ann.*");
}

void BM_ExerciseTitles(benchmark::State& state)
{
    query(state, "title", "Exercise [0-9]*7 of the (times|addition).*");
}

void BM_FiftyNames(benchmark::State& state)
{
    std::string alternatives;
    for (int i = 0; i < 50; ++i)
        alternatives += (i ? "|" : "") + pupil(i);
    query(state, "pupil", "(" + alternatives + ")");
}

void BM_SearchDB(benchmark::State& state)
{
    const auto db = make_db();
    if (db == nullptr || !WZScriptWorker::start()) {
        state.SkipWithError("no document or no worker");
        return;
    }
    // Run on an exercise: a search looks through its object's document.
    WZDBObject& exercise = *db->get_object_by_index(2);
    // The count comes back as what the script throws: setting a variable
    // would change the document between the runs.
    WZDBScript search("s", "throw String(WZSearchDB('*', 'name', '*ANN*').length);");
    for (auto _ : state) {
        (void)search.run(exercise, false); // fails with the count it threw
        if (search.get_error_text().find_first_not_of("0123456789") != std::string::npos)
            state.SkipWithError("the search was not answered");
    }
    state.counters["found"] = std::stod(search.get_error_text());
}

BENCHMARK(BM_PartOfAName)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExerciseTitles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FiftyNames)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchDB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    const int worker = WZScriptWorker::serve_if_asked(argc, argv);
    if (worker >= 0)
        return worker;
    return benchheadless::run(argc, argv);
}
