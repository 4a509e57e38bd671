// Running queries against a database.
//   Binding:  each From type binds its objects in index order, a+b every
//             pair; deleted objects and tags of another case never bind.
//   Values:   a column reads its first type's object ("*" all its values);
//             a type no condition bound fails the run; a missing variable
//             or spec is empty.
//   Bounds:   a join makes no more rows than its limit and fails beyond;
//             a join does no more work than its limit (objects bound,
//             conditions tested); thousands of conditions run without a
//             stack that grows with them. (Patterns:
//             test_wzquery_patterns.cpp.)
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzqueryresult.h"
#include "LibDatabase/db/wzvariable.h"
#include "tests/LibDatabase/dbtestutil.h"

#include <gtest/gtest.h>

namespace {
// Holds the objects of the test types; "A" differs from "a" only in case.
class Holder : public WZDBObject
{
public:
    Holder()
    {
        for (auto* container : {&m_a, &m_b, &m_exercise, &m_caps})
            add_container(*container);
    }
    WZDBContainer<WZDBObject> m_a{"a"};
    WZDBContainer<WZDBObject> m_b{"b"};
    WZDBContainer<WZDBObject> m_exercise{"exercise"};
    WZDBContainer<WZDBObject> m_caps{"A"};
};

class WZQueryExecuteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
        holder = new Holder;
        ASSERT_EQ(db.add_object(holder, nullptr, "", "", -1, "", -1), WZErrC_ok);
    }
    void TearDown() override { get_wzerror()->clear_all(); }

    WZDBObject* add(const std::string& tag, const std::string& name, const std::string& score)
    {
        auto* object = new WZDBObject;
        EXPECT_EQ(db.add_object(object, holder, tag, "", -1, "", -1), WZErrC_ok);
        object->add_var(new WZVariable("name", name));
        object->add_var(new WZVariable("kept", "1"));
        if (!score.empty())
            object->add_var(new WZVariable("score", score));
        return object;
    }

    // Ann (score 7), Bob (no score) and Cy (9), all kept: the rows of
    // C_NamedRows.
    void add_ann_bob_cy()
    {
        add("a", "Ann", "7");
        add("a", "Bob", "");
        add("a", "Cy", "9");
    }
    static constexpr const char* C_NamedRows = "Condition: From=a, Value=kept, Equal=1;\n"
                                               "Field: Title=Name, From=a, Value=name;\n";

    // Parses and runs the text; the run's value and error text.
    std::pair<int, std::string> run(const std::string& text)
    {
        query.set_name("Q");
        query.set_text(text);
        EXPECT_EQ(query.parse(false, nullptr), WZErrC_ok);
        return dbtest::outcome([&] { return query.execute(db, result); });
    }

    std::vector<std::vector<int>> row_ids() const
    {
        std::vector<std::vector<int>> rows;
        for (int r = 0; r < result.get_nids(); ++r) {
            std::vector<int> ids;
            for (int k = 0; k < result.get_id_no(r)->get_nids(); ++k)
                ids.push_back(result.get_id_no(r)->get_id_no(k).m_id);
            rows.push_back(ids);
        }
        return rows;
    }

    WZDatabase db{"T"};
    Holder* holder = nullptr;
    WZQuery query;
    WZQueryResult result;
};
} // namespace

TEST_F(WZQueryExecuteTest, AFieldOfATypeNoConditionBindsFailsTheRun)
{
    add("exercise", "e1", "1");
    const auto [value, text] = run("Field: Title=Name, From=exercise, Value=x;");
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_NE(text.find("Object type exercise used in Name field is missing from the query."), std::string::npos)
        << text;
}

TEST_F(WZQueryExecuteTest, NameAndScoreGiveOneScoreColumnUnderNamedRows)
{
    add_ann_bob_cy();
    const auto [value, text] = run(std::string(C_NamedRows) + "Field: Title=Score, From=a, Value=score;");
    ASSERT_EQ(value, WZErrC_ok) << text;
    ASSERT_EQ(result.get_columns(), 1);
    EXPECT_EQ(result.get_column_header(0).get_text(), "Score");
    ASSERT_EQ(result.get_rows(), 3);
    const char* names[] = {"Ann", "Bob", "Cy"};
    const char* scores[] = {"7", "", "9"};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(names[r]);
        EXPECT_EQ(result.get_row_header(r).get_text(), names[r]);
        EXPECT_EQ(result.get_entry(0, r).get_text(), scores[r]);
        EXPECT_EQ(result.get_entry(0, r).get_id(), WZId(r, -1, -1));
    }
}

TEST_F(WZQueryExecuteTest, AnAllValuesColumnListsOnlyItsOwnRowsVariables)
{
    // "*" appends each variable's value and a blank: a cell must start
    // from nothing, whatever the row before it read.
    add_ann_bob_cy();
    const auto [value, text] = run(std::string(C_NamedRows)
                                   + "Field: Title=All, From=a, Value=*;\n"
                                     "Field: Title=Score, From=a, Value=score;");
    ASSERT_EQ(value, WZErrC_ok) << text;
    ASSERT_EQ(result.get_rows(), 3);
    const char* all[] = {"Ann 1 7 ", "Bob 1 ", "Cy 1 9 "};
    const char* scores[] = {"7", "", "9"};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(all[r]);
        EXPECT_EQ(result.get_entry(0, r).get_text(), all[r]);
        EXPECT_EQ(result.get_entry(1, r).get_text(), scores[r]);
    }
}

TEST_F(WZQueryExecuteTest, TwoTypesBindEveryPairInIndexOrder)
{
    const int a1 = add("a", "a1", "1")->get_id();
    const int b1 = add("b", "b1", "5")->get_id();
    const int a2 = add("a", "a2", "2")->get_id();
    const int b2 = add("b", "b2", "6")->get_id();
    const auto [value, text] = run("Condition: From=a+b, Value=score, GreaterThan=0;\n"
                                   "Field: Title=A, From=a, Value=name;\n"
                                   "Field: Title=B, From=b, Value=name;");
    ASSERT_EQ(value, WZErrC_ok) << text;
    EXPECT_EQ(row_ids(), (std::vector<std::vector<int>>{{a1, b1}, {a1, b2}, {a2, b1}, {a2, b2}}));
    EXPECT_EQ(result.get_entry(0, 1).get_text(), "b2");
    EXPECT_EQ(result.get_row_header(2).get_text(), "a2");
}

TEST_F(WZQueryExecuteTest, DeletedObjectsAndTagsOfAnotherCaseAreNeverBound)
{
    const int kept = add("a", "kept", "1")->get_id();
    add("a", "gone", "1")->set_state(WZDBObject::E_Deleted);
    add("A", "capital", "1");
    const auto [value, text] = run("Condition: From=a, Value=kept, Equal=1;");
    ASSERT_EQ(value, WZErrC_ok) << text;
    EXPECT_EQ(row_ids(), (std::vector<std::vector<int>>{{kept}}));

    // Two conditions on one type test the same object.
    add("a", "other", "5");
    const auto [both, bothText] = run("Condition: From=a, Value=score, GreaterThan=0;\n"
                                      "Condition: From=a, Value=score, LessThan=3;");
    ASSERT_EQ(both, WZErrC_ok) << bothText;
    EXPECT_EQ(row_ids(), (std::vector<std::vector<int>>{{kept}}));
}

TEST_F(WZQueryExecuteTest, ObjectsWithoutASpecFailASpecConditionQuietly)
{
    add("a", "new", "1");
    const auto [value, text] = run("Condition: From=a, Spec=Thing;\nField: Title=N, From=a, Value=name;");
    EXPECT_EQ(value, WZErrC_ok) << text;
    EXPECT_EQ(result.get_nids(), 0);
    EXPECT_EQ(get_wzerror()->error_details(), nullptr);
}

TEST_F(WZQueryExecuteTest, AQueryWithoutConditionsGivesOneRowWithoutIds)
{
    const auto [value, text] = run("Field: Title=N, From=a, Value=name;\nField: Title=S, From=a, Value=score;");
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_NE(text.find("Object type a used in N field"), std::string::npos) << text;
    ASSERT_EQ(result.get_nids(), 1);
    EXPECT_EQ(result.get_id_no(0)->get_nids(), 0);
}

// A cross product of a few types of a large document used to take all the
// memory there was before the run ended.
TEST_F(WZQueryExecuteTest, AJoinMakesNoMoreRowsThanItsLimitAndFailsBeyondIt)
{
    struct LowLimit
    {
        LowLimit() { WZQuery::set_row_limit(20); }
        ~LowLimit() { WZQuery::set_row_limit(WZQuery::C_MaxRows); }
    } limit;
    for (int i = 0; i < 5; ++i)
        add("a", "a" + std::to_string(i), "");
    for (int i = 0; i < 4; ++i)
        add("b", "b" + std::to_string(i), "");
    const std::string pairs = "Condition: From=a+b, Value=kept, Equal=1;\n"
                              "Field: Title=A, From=a, Value=name;\n";
    const auto [fits, fitsText] = run(pairs);
    ASSERT_EQ(fits, WZErrC_ok) << fitsText;
    EXPECT_EQ(result.get_nids(), 20);
    add("b", "b4", "");
    const auto [over, overText] = run(pairs);
    EXPECT_TRUE(iswzwarn(over));
    EXPECT_EQ(overText, "The query Q gives more than 20 rows.");
    EXPECT_EQ(result.get_nids(), 20);
}

// A join whose condition rejected every combination made no rows and so met
// no bound (8 M combinations in 1.7 s, 200^4 in minutes).
TEST_F(WZQueryExecuteTest, ARunEndsWithAWarningBeforeItsWorkPassesTheLimit)
{
    struct Limit
    {
        explicit Limit(double steps) { WZQuery::set_work_limit(steps); }
        ~Limit() { WZQuery::set_work_limit(WZQuery::C_MaxWork); }
    };
    for (int i = 0; i < 12; ++i) {
        add("a", "a" + std::to_string(i), "");
        add("b", "b" + std::to_string(i), "");
        add("exercise", "e" + std::to_string(i), "");
    }
    const std::string none = "Condition: From=a+b+exercise, Value=kept, Equal=0;";
    const struct
    {
        const char* name;
        double limit;
        std::string text;
        const char* warning; // empty when the run ends well
    } cases[] = {
        // 12 + 12 * 12 + 12 * 12 * 12 bindings and 12 * 12 * 12 tests.
        {"every combination rejected, past the limit", 3611, none,
         "The query Q needs more work than one run may do: at most 3611 steps."},
        {"every combination rejected, within the limit", 3612, none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Limit limit(c.limit);
        const auto [value, text] = run(c.text);
        EXPECT_EQ(text, c.warning);
        EXPECT_EQ(iswzwarn(value), *c.warning != '\0');
        EXPECT_EQ(result.get_nids(), 0);
    }
}

// The join went one call deeper for every condition: the search bar writes
// one condition per word, and some thousand conditions overflowed the stack.
TEST_F(WZQueryExecuteTest, AQueryOfThousandsOfConditionsRunsAsItsRowsSay)
{
    std::vector<int> low;
    for (int i = 0; i < 5; ++i) {
        const int id = add("a", "a" + std::to_string(i), std::to_string(i))->get_id();
        if (i < 3)
            low.push_back(id);
    }
    const std::vector<int> bs = {add("b", "b0", "")->get_id(), add("b", "b1", "")->get_id()};
    const int conditions = 10000;
    std::string query;
    for (int i = 1; i < conditions; ++i)
        query += "Condition: From=a+b, Value=kept, Equal=1;\n";
    query += "Condition: From=a, Value=score, LessThan=2;\n";
    // Every pair passes the kept conditions; the last one keeps the a's
    // scored 2 at most (a maximum), each with every b in index order.
    std::vector<std::vector<int>> expected;
    for (int a : low)
        for (int b : bs)
            expected.push_back({a, b});
    const auto [value, message] = run(query);
    ASSERT_EQ(value, WZErrC_ok) << message;
    EXPECT_EQ(row_ids(), expected);
}
