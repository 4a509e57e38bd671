// The search bar: the three forms of phrase, free text found literally in
// any letter case, stepping through the matches, and the results page.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzqueryid.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/qt/wzsearchfieldqt.h"
#include "tests/LibDatabase/docwintest.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

namespace {

class Holder : public WZDBObject
{
public:
    // The member is built before the constructor body runs, so add_container() gets a finished
    // container. Its name "task" is the one that add_object() and bar.start() are given below; the
    // three must agree.
    Holder() { add_container(m_tasks); }
    WZDBContainer<WZDBObject> m_tasks{"task"};
};

// Tasks named after their place, each with a colour; the second one's
// spec is derived from the first one's.
class SearchBar : public ::testing::Test
{
protected:
    // Order matters here: the database is loaded first, then the holder goes in, then the specs,
    // then the objects, which need both the holder as parent and a spec id.
    void SetUp() override
    {
        docwin::app();
        ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
        holder = new Holder;
        ASSERT_EQ(db.add_object(holder, nullptr, "", "", -1, "", -1), WZErrC_ok);
        const int task = add_spec("Task", "$<a> = init(\"1\");\n");
        // Task is already added and parsed when SubTask names it in its inherits line.
        const int sub = add_spec("SubTask", "inherits Task;\n");
        // add() extends m_ids on each pass, so its size is the index of the object about to be
        // made: the second colour, "a.b", gets the derived spec and becomes t1, the other five get
        // Task.
        for (const char* colour : {"c++ red", "a.b", "axb", "(v2) $5", "a>=b", "RED"})
            add(colour, m_ids.size() == 1 ? sub : task);
        bar.start(db, "task", "name", "");
        // Connected only after start(), so anything the bar emits while starting is not recorded
        // and each test begins with an empty list and a count of 0.
        QObject::connect(&bar, &WZSearchFieldQt::select_id, [this](WZId id) { selected.push_back(name_of(id)); });
        QObject::connect(&bar, &WZSearchFieldQt::search_done, [this] { ++done; });
    }
    void TearDown() override { get_wzerror()->clear_all(); }

    // Checks with EXPECT because gtest's ASSERT macros can't be used in a function that returns a
    // value; a failed step is reported and the id is still returned.
    int add_spec(const std::string& name, const std::string& text)
    {
        auto* spec = new WZObjectSpec(name);
        spec->set_text(text);
        EXPECT_EQ(db.add_objectspec(spec), WZErrC_ok);
        EXPECT_EQ(db.parse_objectspec(*spec, nullptr), WZErrC_ok);
        return spec->get_id();
    }
    void add(const std::string& colour, int specId)
    {
        auto* object = new WZDBObject;
        EXPECT_EQ(db.add_object(object, holder, "task", "", specId, "", -1), WZErrC_ok);
        // The name is taken before the id is pushed, so object i is named "t" plus i and name_of()
        // can rebuild the name from the position in m_ids alone.
        object->add_var(new WZVariable("name", "t" + std::to_string(m_ids.size())));
        object->add_var(new WZVariable("Colour", colour));
        m_ids.push_back(object->get_id());
    }
    std::string name_of(WZId id) const
    {
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (m_ids[i] == id.m_id)
                return "t" + std::to_string(i);
        // An id that add() did not make shows up as "?" in the compared list, instead of being
        // dropped unnoticed.
        return "?";
    }
    // The names of the objects the phrase finds.
    std::vector<std::string> found(const std::string& phrase)
    {
        bar.searchField->setText(QString::fromStdString(phrase));
        // A press can also emit select_id, so a test that looks at selected after found() has to
        // clear it beforehand.
        bar.on_searchButton_pressed();
        WZQueryResult result;
        bar.fill_results(result);
        std::vector<std::string> names;
        // Each result row holds ids of its own; the first id of the row is the object found. Rows
        // keep their order, so the comparisons check order too.
        for (int r = 0; r < result.get_nids(); ++r)
            names.push_back(name_of(result.get_id_no(r)->get_id_no(0)));
        return names;
    }

    WZDatabase db{"T"};
    Holder* holder = nullptr;
    std::vector<int> m_ids;
    WZSearchFieldQt bar;
    std::vector<std::string> selected;
    int done = 0;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(SearchBar, EachFormOfPhraseFindsItsObjects)
{
    // The colours are chosen so that a wrong reading gives another list. As a pattern "a.b" would
    // also find "axb" (t2). "$<Colour>=a>=b" cut at its first ">=" leaves the value "a>=b" (t4);
    // cut at the last one it would leave "b", which no object has.
    const struct
    {
        const char* name;
        const char* phrase;
        Names expect;
    } rows[] = {
        {"exact spec, not a derived one", "$<Spec>=Task", {"t0", "t2", "t3", "t4", "t5"}},
        {"derived spec", "$<Spec>=SubTask", {"t1"}},
        {"variable value", "$<Colour>=axb", {"t2"}},
        {"only the first >= separates", "$<Colour>=a>=b", {"t4"}},
        {"free text in any letter case", "red", {"t0", "t5"}},
        {"plus signs are literal", "c++", {"t0"}},
        {"a dot is literal", "a.b", {"t1"}},
        {"brackets and dollar are literal", "(v2) $5", {"t3"}},
        {"empty phrase finds all", "", {"t0", "t1", "t2", "t3", "t4", "t5"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(found(row.phrase), row.expect);
    }
}

TEST_F(SearchBar, AnIncompleteVariableSearchRunsNoQuery)
{
    // In turn these lack the variable's name, the value, and the closing bracket with the value.
    for (const char* phrase : {"$<>=x", "$<Colour>=", "$<Colour"}) {
        SCOPED_TRACE(phrase);
        found("red"); // a result to keep
        // Searching for "red" may have selected a match itself; only what the incomplete phrase
        // selects should count.
        selected.clear();
        EXPECT_EQ(found(phrase), (Names{"t0", "t5"})) << "the earlier result stays";
        EXPECT_TRUE(selected.empty());
    }
}

TEST_F(SearchBar, ReturnStepsThroughTheMatchesAndWrapsAround)
{
    bar.searchField->setText("red");
    // Two objects match "red", so the third Return has to come back to the first one.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(bar.searchField, Qt::Key_Return);
    EXPECT_EQ(selected, (Names{"t0", "t5", "t0"}));
    bar.searchField->setText("nothing like it");
    bar.on_searchButton_pressed();
    // The three entries are those of the Return presses above; a selection made by the failed
    // search would be a fourth.
    EXPECT_EQ(selected.size(), 3u) << "no match selects nothing";
    EXPECT_EQ(bar.get_selected(), 0);
}

TEST_F(SearchBar, WithTheResultsPageEachPressHandsTheResultOn)
{
    bar.tabCheckBox->setChecked(true);
    bar.searchField->setText("red");
    bar.on_searchButton_pressed();
    bar.on_searchButton_pressed();
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(selected.empty());
    // Still 1 after two presses although "red" has two matches: with the page on, a press does not
    // step.
    EXPECT_EQ(bar.get_selected(), 1);
}

TEST_F(SearchBar, StartWithATextSearchesAtOnceAndCloseHides)
{
    bar.start(db, "task", "name", "$<Colour>=RED");
    // The signals are connected since SetUp, so this search is recorded. t0 with "c++ red" comes
    // before t5 and would have been selected first had the value been looked for inside longer
    // texts.
    EXPECT_EQ(selected, Names{"t5"});
    EXPECT_FALSE(bar.isHidden());
    bar.on_closeButton_pressed();
    EXPECT_TRUE(bar.isHidden());
}
