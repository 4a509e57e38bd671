// Query runs and result tables: a one-type query over a 10 000-run maths
// document; a 1 000 x 100 join (and 500 x 100 for its growth); 10 000 and
// 100 000 rows run with totals and prefix totals, then sorted and exported
// (per-row cost of each step as a counter, to compare the two sizes).
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzquerycond.h"
#include "LibDatabase/db/wzqueryfield.h"
#include "LibDatabase/db/wzqueryresult.h"
#include "LibDatabase/db/wzvariable.h"
#include "bench/mathsbenchdoc.h"

#include "bench/benchheadless.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>

#include <chrono>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Holds the objects of the two test types.
class Holder : public WZDBObject
{
public:
    Holder()
    {
        add_container(m_a);
        add_container(m_b);
    }
    WZDBContainer<WZDBObject> m_a{"a"};
    WZDBContainer<WZDBObject> m_b{"b"};
};

// A database of `as` objects of type a and `bs` of type b, each with a
// name of ten groups ("Group 3 item 17") and a score.
std::unique_ptr<WZDatabase> make_db(int as, int bs)
{
    auto db = std::make_unique<WZDatabase>("T");
    db->load("", false, "", false, false, false);
    auto* holder = new Holder;
    db->add_object(holder, nullptr, "", "", -1, "", -1);
    auto add = [&](const std::string& tag, int i) {
        auto* object = new WZDBObject;
        db->add_object(object, holder, tag, "", -1, "", -1);
        object->add_var(new WZVariable("name", "Group " + std::to_string(i % 10) + " item " + std::to_string(i)));
        object->add_var(new WZVariable("score", std::to_string(i % 97)));
    };
    for (int i = 0; i < as; ++i)
        add("a", i);
    for (int i = 0; i < bs; ++i)
        add("b", i);
    return db;
}

WZQuery parsed(const std::string& text)
{
    WZQuery query;
    query.set_name("Q");
    query.set_text(text);
    query.parse(false, nullptr);
    return query;
}

void BM_MathsDocumentQuery(benchmark::State& state)
{
    MathsDB db;
    db.load("", false, "", false, false, false);
    benchdoc::add_sessions(db, benchdoc::add_exercises(db), 1000);
    // The maths containers have capital tags, which a statement's lower-cased
    // types never match: the types are set as they are.
    WZQuery query = parsed("Condition: From=g, Value=ID, GreaterThan=0;\n"
                           "Field: Title=Id, From=g, Value=ID;\nField: Title=All, From=g, Value=*;");
    for (int i = 0; i < query.get_nconditions(); ++i) {
        query.get_condition(i)->clear_objects();
        query.get_condition(i)->add_object(MathsDB::C_GoTag);
    }
    for (int i = 0; i < query.get_nfields(); ++i) {
        query.get_field_no(i)->clear_objects();
        query.get_field_no(i)->add_object(MathsDB::C_GoTag);
    }
    int rows = 0;
    for (auto _ : state) {
        WZQueryResult result;
        const auto start = Clock::now();
        if (query.execute(db, result) != WZErrC_ok)
            state.SkipWithError("the query failed");
        state.SetIterationTime(ms_since(start) / 1000.0);
        rows = result.get_nids();
    }
    state.counters["objects"] = db.get_nobjects();
    state.counters["rows"] = rows;
}
BENCHMARK(BM_MathsDocumentQuery)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Join(benchmark::State& state)
{
    const int as = static_cast<int>(state.range(0));
    const auto db = make_db(as, 100);
    WZQuery query = parsed("Condition: From=a+b, Value=score, GreaterThan=-1;\n"
                           "Field: Title=A, From=a, Value=name;\nField: Title=B, From=b, Value=score;");
    int rows = 0;
    for (auto _ : state) {
        WZQueryResult result;
        const auto start = Clock::now();
        if (query.execute(*db, result) != WZErrC_ok)
            state.SkipWithError("the join failed");
        state.SetIterationTime(ms_since(start) / 1000.0);
        rows = result.get_nids();
    }
    state.counters["rows"] = rows;
    state.SetComplexityN(rows);
}
BENCHMARK(BM_Join)->Arg(500)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One run of `rows` rows with a total row and prefix totals, then a sort by
// the score column and an export; each step's time per row in µs.
void BM_ResultRows(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const auto db = make_db(rows, 0);
    WZQuery query = parsed("Condition: From=a, Value=score, GreaterThan=-1;\n"
                           "Field: Title=Name, From=a, Value=name;\nField: Title=Score, From=a, Value=score;");
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/result.csv";
    double runMs = 0;
    double sortMs = 0;
    double exportMs = 0;
    int made = 0;
    for (auto _ : state) {
        WZQueryResult result;
        auto start = Clock::now();
        if (query.execute(*db, result) != WZErrC_ok)
            state.SkipWithError("the query failed");
        result.add_summary({"Total"}, "%g", WZQueryResult::ST_Total, true, -1);
        result.post_process(WZQueryResult::PF_PrefixTotals, 0, "%g");
        runMs = ms_since(start);
        start = Clock::now();
        result.sort(0);
        sortMs = ms_since(start);
        start = Clock::now();
        if (result.export_table(path) != WZErrC_ok)
            state.SkipWithError("the export failed");
        exportMs = ms_since(start);
        state.SetIterationTime((runMs + sortMs + exportMs) / 1000.0);
        made = result.get_rows();
    }
    state.counters["rows"] = made;
    state.counters["run_ms"] = runMs;
    state.counters["sort_ms"] = sortMs;
    state.counters["export_ms"] = exportMs;
    state.counters["run_us_per_row"] = 1000.0 * runMs / rows;
}
BENCHMARK(BM_ResultRows)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchheadless::run(argc, argv);
}
