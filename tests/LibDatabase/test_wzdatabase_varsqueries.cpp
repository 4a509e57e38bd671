// Database-wide operations over variables and queries.
//   WZDatabaseVarValues    - the values of a variable over every record, as a
//                            text field's suggestions
//   WZDatabaseParseQueries - every query compiled; what a query that does
//                            not parse does to the pass, in both modes; a
//                            pattern read at the opening without a compile
#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzerrhandler.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzvariable.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Records the value of every error offered to the handlers when a chain
// ends or a warning is handed over (the delayed offer, which the error log
// takes).
class DelayedHandler : public WZErrHandler
{
public:
    DelayedHandler()
        : WZErrHandler(/*immediate=*/false, /*intermediate=*/false, /*delayed=*/true, /*manageDeletion=*/false)
    {
        get_wzerror()->add_handler(this);
    }
    ~DelayedHandler() override { get_wzerror()->remove_handler(this); }
    int handle(WZErrDetails& record) override
    {
        seen.push_back(record.get_details(WZErrAspectSystem));
        where.push_back(record.get_location());
        return record.get_value();
    }
    std::vector<std::string> seen;
    std::vector<std::string> where;
};

WZQuery* add_query(WZDatabase& db, const std::string& name, const std::string& text)
{
    WZQuery* query = db.create_query();
    query->set_name(name);
    query->set_text(text);
    EXPECT_EQ(db.add_query(query), WZErrC_ok);
    return query;
}

} // namespace

// ---------------------------------------------------------------- values

TEST(WZDatabaseVarValues, EachTrimmedValueOnceInTheOrderItFirstAppearsDeletedRecordsIncluded)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    const struct
    {
        const char* value; // null: the object has no such variable
        bool deleted;
    } objects[] = {
        {"blue\t\n", false}, {"red", false},  {"green", true},          {"", false}, {"  \n", false}, {"Blue", false},
        {nullptr, false},    {"blue", false}, {"\tsky blue \r", false},
    };
    dbtest::add_objects(doc.db, static_cast<int>(std::size(objects)));
    // The database object comes first.
    doc.db.add_var(new WZVariable("colour", " red ", true));
    for (size_t i = 0; i < std::size(objects); ++i) {
        WZDBObject* object = doc.db.get_object_by_index(static_cast<int>(i) + 1);
        if (objects[i].value != nullptr)
            object->add_var(new WZVariable("colour", objects[i].value, true));
        object->add_var(new WZVariable("size", "1", true));
        if (objects[i].deleted) {
            ASSERT_EQ(doc.db.delete_object(object->get_id(), ""), WZErrC_ok);
        }
    }

    std::vector<std::string> values{"left over"};
    ASSERT_EQ(doc.db.get_var_values("colour", values), WZErrC_ok);
    EXPECT_EQ(values, (std::vector<std::string>{"red", "blue", "green", "Blue", "sky blue"}));
    ASSERT_EQ(doc.db.get_var_values("size", values), WZErrC_ok);
    EXPECT_EQ(values, (std::vector<std::string>{"1"}));
    ASSERT_EQ(doc.db.get_var_values("nowhere", values), WZErrC_ok);
    EXPECT_TRUE(values.empty());
}

// ---------------------------------------------------------------- queries

// A document with three queries, the middle one not parsing.
struct QueryDoc : dbtest::Doc
{
    QueryDoc()
    {
        first = add_query(db, "First", "Field: Title=Name, From=name, Value=name;");
        broken = add_query(db, "Broken", "Nonsense;");
        last = add_query(db, "Last", "Field: Title=Size, From=size, Value=size;");
        EXPECT_EQ(db.complete_operation("Queries"), WZErrC_ok);
        // Two fields once parsed again, whatever an earlier parse left.
        last->set_text("Field: Title=Size, From=size, Value=size;\nField: Title=Age, From=age, Value=age;");
        get_wzerror()->clear_all();
    }
    WZQuery* first = nullptr;
    WZQuery* broken = nullptr;
    WZQuery* last = nullptr;
};

TEST(WZDatabaseParseQueries, GoingOnAQueryThatDoesNotParseIsHandedToTheHandlersAndTheRestParse)
{
    wztest::TestClock clock;
    QueryDoc doc;
    DelayedHandler handler;
    EXPECT_EQ(doc.db.parse_queries(true), WZErrC_ok);
    EXPECT_EQ(doc.first->get_nfields(), 1);
    EXPECT_EQ(doc.last->get_nfields(), 2);
    // Reported once, with where it passed, and no longer pending: it is
    // not taken for the failure of what comes next.
    ASSERT_EQ(handler.seen.size(), 1u);
    EXPECT_EQ(handler.seen[0].rfind("Broken:1:", 0), 0u) << handler.seen[0];
    EXPECT_NE(handler.seen[0].find("Unknown symbol \"Nonsense\""), std::string::npos) << handler.seen[0];
    EXPECT_NE(handler.where[0].find("wzdatabasequeries.cpp"), std::string::npos) << handler.where[0];
    EXPECT_EQ(get_wzerror()->get_num_pending(), 0);

    // Without a faulty query nothing reaches the handlers.
    doc.broken->set_text("Field: Title=Colour, From=colour, Value=colour;");
    EXPECT_EQ(doc.db.parse_queries(true), WZErrC_ok);
    EXPECT_EQ(doc.broken->get_nfields(), 1);
    EXPECT_EQ(handler.seen.size(), 1u);
}

TEST(WZDatabaseParseQueries, NotGoingOnTheFirstQueryThatDoesNotParseEndsThePassAndIsReturned)
{
    wztest::TestClock clock;
    QueryDoc doc;
    DelayedHandler handler;
    const int value = doc.db.parse_queries(false);
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_FALSE(iswzerr(value));
    EXPECT_EQ(doc.first->get_nfields(), 1);
    EXPECT_NE(doc.last->get_nfields(), 2) << "the queries after it are not parsed";
    // Pending for the caller to show, not handed over.
    EXPECT_TRUE(handler.seen.empty());
    ASSERT_EQ(get_wzerror()->get_num_pending(), 1);
    EXPECT_EQ(wzerrorvalue(), value);
    EXPECT_NE(dbtest::take_error_text().find("Unknown symbol"), std::string::npos);
}

// A stored query whose condition was 4 999 ".*" then "x" held every opening
// of its document at "Loading..." 20 to 50 s: the queries' patterns were
// compiled while they were parsed, and this one took the compiler cubic
// time. Parsing compiles nothing now (the worker compiles a pattern when
// its query runs, test_wzquery_patterns.cpp): the document opens with no
// warning, the query with its text. The promise is an opening within a
// second: the sanitizers get five, of processor time.
TEST(WZDatabaseParseQueries, APatternTheCompilerWouldChokeOnIsReadWithoutACompile)
{
    wztest::TestClock clock;
    std::string text = "Condition: From=a, Value=v, Regex=\"";
    for (int i = 0; i < 4999; ++i)
        text += ".*";
    text += "x\";\n";
    std::string path;
    {
        dbtest::Doc doc;
        path = doc.path;
        add_query(doc.db, "Hostile", text);
        ASSERT_EQ(doc.db.save(true, false, false), WZErrC_ok);
        get_wzerror()->clear_all();
    }
    DelayedHandler handler;
    WZDatabase opened("T");
    // In the processor time of the reading thread, which a loaded machine
    // does not stretch.
    const long long from = WZProcessInfo::thread_cpu_ms();
    ASSERT_EQ(opened.read(path, false, false), WZErrC_ok);
    EXPECT_LT(WZProcessInfo::thread_cpu_ms() - from, 5000);
    EXPECT_EQ(handler.seen, std::vector<std::string>());
    const WZQuery* query = opened.get_query_by_name("Hostile");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->get_text(), text);
}
