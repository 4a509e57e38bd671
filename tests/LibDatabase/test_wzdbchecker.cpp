// The consistency checker of a database.
//   WZDBCheckerFindings - the three findings about objects, their texts and order;
//                         the database object's finding per copy from a newer version
//   WZDBCheckerMarks    - which runs examine which objects; kept and cleared findings
//   WZDBCheckerEdits    - removing extra variables, copies, look-ups, results page
#include "LibComms/cloud/wzexternaldb.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbchecker.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibMarkup/markup/wzmarkuppage.h"
#include "LibMarkup/markup/wzmarkupparagraph.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An object with one container "I" for its children.
class Shelf : public WZDBObject
{
public:
    // The container is registered under its own tag "I", the tag that add_shelf later names to
    // place a child in it.
    Shelf() { add_container(m_items); }
    WZDBContainer<WZDBObject> m_items{"I"};
};

// A loaded in-memory database with a spec "Shelf" (a prompted title and
// a child slot "Part") and one shelf under the database object.
struct CheckedDb : ::testing::Test
{
    // The fixture deletes none of the pointers below: spec and shelf are handed to db through
    // add_object, and checker is the database's own, so all three are of use only while db lives.
    WZDatabase db{"T"};
    WZObjectSpec* spec = nullptr;
    Shelf* shelf = nullptr;
    WZDBChecker* checker = nullptr;

    // The order matters: the spec is parsed and in the database before the first shelf applies it.
    // A failed assertion here ends the set-up, and GoogleTest then skips the test body, so no test
    // runs on the null pointers.
    void SetUp() override
    {
        ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
        spec = new WZObjectSpec("Shelf");
        // Each half of this text gives the tests one finding to provoke: a shelf whose title has
        // no value is unfilled, and a child under a shelf with a member tag other than "Part" is
        // not valid.
        spec->set_text("$<title> = prompt(\"Title\");\n$[Part] = ${Shelf};\n");
        ASSERT_EQ(spec->parse(nullptr), WZErrC_ok);
        ASSERT_EQ(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1), WZErrC_ok);
        shelf = add_shelf(nullptr, "");
        checker = db.get_checker();
    }

    // Adds a shelf and applies the spec to it, which gives it a title that is still unfilled. So
    // every new shelf earns an "Unfilled variables" finding until fill_title is called on it. A
    // null parent puts it at the top level, where no container tag is given.
    Shelf* add_shelf(WZDBObject* parent, const std::string& memberTag)
    {
        Shelf* object = new Shelf();
        EXPECT_EQ(db.add_object(object, parent, parent ? "I" : "", memberTag, -1, "", -1), WZErrC_ok);
        EXPECT_EQ(object->apply_objectspec(*spec), WZErrC_ok);
        return object;
    }

    // The short messages of one object's findings, in the checker's own order, so that comparing
    // the result with a list checks the order and the absence of other findings as well.
    std::vector<std::string> short_messages(int id) const
    {
        std::vector<std::string> found;
        for (int i = 0; i < checker->get_nitems(); ++i) {
            if (checker->get_item_by_index(i)->get_id() == id)
                found.push_back(checker->get_item_by_index(i)->get_short_message());
        }
        return found;
    }

    // The full text of the first finding that matches both the id and the short message. A missing
    // finding gives an empty string, which then fails the comparison with the expected text.
    std::string message(int id, const std::string& shortMessage) const
    {
        for (int i = 0; i < checker->get_nitems(); ++i) {
            const WZDBCheckItem* item = checker->get_item_by_index(i);
            if (item->get_id() == id && item->get_short_message() == shortMessage)
                return item->get_message();
        }
        return "";
    }

    // The object must already have its spec applied: the title is looked up and used without a
    // null check.
    void fill_title(WZDBObject& object) { object.get_var_by_tag("title", false)->set_value("x", true); }
};

using WZDBCheckerFindings = CheckedDb;
using WZDBCheckerMarks = CheckedDb;
using WZDBCheckerEdits = CheckedDb;

} // namespace

// ---------------------------------------------------------------- findings

TEST_F(WZDBCheckerFindings, OneObjectCarriesItsFindingsInOrderWithTheirTexts)
{
    // One object made to break three rules at once: "Wrong" is no slot of the parent's spec, a and
    // b are not defined by its own spec, and its title is left unfilled.
    Shelf* wrong = add_shelf(shelf, "Wrong");
    wrong->add_var(new WZVariable("a", "1", true));
    wrong->add_var(new WZVariable("b", "2", true));
    // Forced, so the run takes place however little time has passed.
    ASSERT_EQ(checker->periodic_check(1, true), WZErrC_ok);
    EXPECT_EQ(short_messages(wrong->get_id()),
              (std::vector<std::string>{"Extra variables", "Not valid child", "Unfilled variables"}));
    EXPECT_EQ(message(wrong->get_id(), "Extra variables"),
              "This entry has the following additional variables: a, b.   You will need to edit the object and "
              "remove them.");
    EXPECT_EQ(message(wrong->get_id(), "Not valid child"),
              "This child entry (Name:Wrong) is not in the list of valid child names for the parent.   It will "
              "need to be moved or change type.");
    EXPECT_EQ(message(wrong->get_id(), "Unfilled variables"),
              "This entry has the following unfilled variables: title.   You will need to edit the object and "
              "supply a value.");
    // The first item may belong to either shelf, as both have findings, so only the sign of its
    // code is checked.
    EXPECT_EQ(checker->get_item_by_index(0)->get_error_code() >= 0, true);
    // The top-level shelf is no invalid child, only unfilled.
    EXPECT_EQ(short_messages(shelf->get_id()), std::vector<std::string>{"Unfilled variables"});
}

TEST_F(WZDBCheckerFindings, ObjectsBeingEditedDeletedOrWithoutSpecAreSparedAsTheRulesSay)
{
    // "Part" is a valid slot, so the unfilled title is the one thing that could be reported, and
    // the edit opened below has to hold that back.
    Shelf* part = add_shelf(shelf, "Part");
    // Left alone, this shelf would have two findings, an invalid child and an unfilled title.
    // Deleting it must silence both.
    Shelf* gone = add_shelf(shelf, "Wrong");
    WZDBObject* plain = new WZDBObject();
    ASSERT_EQ(db.add_object(plain, shelf, "I", "Other", -1, "", -1), WZErrC_ok);
    plain->add_var(new WZVariable("loose", "1", true));
    ASSERT_EQ(db.delete_object(gone->get_id(), ""), WZErrC_ok);
    // The object has to be open for editing while the check runs; it is reverted at the end of the
    // test so that no edit is left open when the fixture goes.
    ASSERT_EQ(db.edit_object(part->get_id(), false, -1), WZErrC_ok);
    ASSERT_EQ(checker->periodic_check(1, true), WZErrC_ok);
    const struct
    {
        const char* name;
        int id;
        std::vector<std::string> findings;
    } cases[] = {
        {"edited: no unfilled finding", part->get_id(), {}},
        {"deleted: nothing", gone->get_id(), {}},
        {"no spec: no extra variables, still an invalid child", plain->get_id(), {"Not valid child"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(short_messages(c.id), c.findings);
    }
    ASSERT_EQ(db.revert_object(part->get_id()), WZErrC_ok);
}

TEST_F(WZDBCheckerFindings, EachCopyFromANewerVersionGivesTheDatabaseObjectOneFinding)
{
    const std::string text = "Cloud sync paused - Data from newer app version - Please update to latest app.";
    // With the only shelf filled there is nothing to report about objects, so the item counts
    // below are counts of copies.
    fill_title(*shelf);
    // A clean run first: the marks move past every object, so the findings
    // below can only come from the copies, which are no objects.
    ASSERT_EQ(checker->periodic_check(1, true), WZErrC_ok);
    ASSERT_EQ(checker->get_nitems(), 0);
    // Copies of a kind this machine cannot reach: adding them pushes nothing.
    WZExternalDB* copies[3] = {};
    const char* names[3] = {"One.zavozar", "Two.zavozar", "Three.zavozar"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(db.add_external('i', names[i], /*mode=*/0, copies[i]), WZErrC_ok);
        ASSERT_NE(copies[i], nullptr);
    }
    // The first and third copies warn and the second never does, so a finding for every copy would
    // show up as three instead of two.
    copies[0]->set_dbwarning(true);
    copies[2]->set_dbwarning(true);
    const struct
    {
        const char* name;
        bool firstWarns;
        int expected;
    } cases[] = {
        {"two copies warn: two identical findings", true, 2},
        {"a second run rebuilds them rather than adding more", true, 2},
        {"the warning gone from one copy: one finding", false, 1},
    };
    // Only the first copy's flag changes between rounds while the third keeps warning: the counts
    // are 1 + 1, again 1 + 1, then 0 + 1. The middle round would give four if a run added to the
    // old findings instead of replacing them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        copies[0]->set_dbwarning(c.firstWarns);
        ASSERT_EQ(checker->periodic_check(1, true), WZErrC_ok);
        ASSERT_EQ(checker->get_nitems(), c.expected);
        for (int i = 0; i < checker->get_nitems(); ++i) {
            const WZDBCheckItem* item = checker->get_item_by_index(i);
            // The finding carries the database object's id, not anything of the copy, which is why
            // two warning copies give findings that cannot be told apart.
            EXPECT_EQ(item->get_id(), db.get_id());
            EXPECT_EQ(item->get_error_code(), WZDatabase::WZErrC_NewerAppVersion);
            EXPECT_EQ(item->get_short_message(), text);
            EXPECT_EQ(item->get_message(), text);
        }
    }
    // Findings about objects follow the copies' findings.
    shelf->get_var_by_tag("title", false)->set_value("", false);
    // The clean runs have moved the marks past the shelf, so emptying its title is not enough: it
    // must also be marked as changed to be examined again.
    shelf->mark_changed("test", true);
    ASSERT_EQ(checker->periodic_check(1, true), WZErrC_ok);
    // One finding from the third copy, which still warns, and one from the shelf.
    ASSERT_EQ(checker->get_nitems(), 2);
    EXPECT_EQ(checker->get_item_by_index(0)->get_id(), db.get_id());
    EXPECT_EQ(checker->get_item_by_index(1)->get_short_message(), "Unfilled variables");
}

// ---------------------------------------------------------------- marks

TEST_F(WZDBCheckerMarks, ACleanRunMovesTheMarksAndOnlyChangedObjectsAreExaminedAgain)
{
    // Time moves only when the test advances it, so whether the period of 60 has passed does not
    // depend on how fast the test runs.
    wztest::TestClock clock;
    fill_title(*shelf);
    Shelf* other = add_shelf(nullptr, "");
    fill_title(*other);
    // This unforced first run must really take place: it is what moves the marks, and the later
    // check that the shelf is passed over relies on it.
    ASSERT_EQ(checker->periodic_check(60, false), WZErrC_ok);
    ASSERT_EQ(checker->get_nitems(), 0);
    // Nothing changed and the period has not passed: nothing runs.
    other->get_var_by_tag("title", false)->set_value("", false);
    other->mark_changed("test", true);
    clock.advance(10);
    ASSERT_EQ(checker->periodic_check(60, false), WZErrC_ok);
    EXPECT_EQ(checker->get_nitems(), 0);
    // Forced, it runs, but only over the objects changed since the clean run.
    shelf->get_var_by_tag("title", false)->set_value("", false);
    ASSERT_EQ(checker->periodic_check(60, true), WZErrC_ok);
    EXPECT_EQ(short_messages(other->get_id()), std::vector<std::string>{"Unfilled variables"});
    EXPECT_TRUE(short_messages(shelf->get_id()).empty());
    // A full check examines every object again.
    checker->force_full_check();
    // Unforced, and only 10 of the 60 have passed, yet it runs: force_full_check overrides the
    // period as well as the marks.
    ASSERT_EQ(checker->periodic_check(60, false), WZErrC_ok);
    EXPECT_EQ(short_messages(shelf->get_id()), std::vector<std::string>{"Unfilled variables"});
    EXPECT_TRUE(checker->has_error(shelf->get_id()));
}

TEST_F(WZDBCheckerMarks, RecordedFindingsSurviveRunsAndKeepTheMarksStill)
{
    fill_title(*shelf);
    // The title is filled first, so this recorded finding is the only one, and it can be seen to
    // outlast a run that finds nothing itself.
    checker->record_error(*shelf, 12345, "Mine", "Recorded from outside");
    ASSERT_EQ(checker->run_checks(), WZErrC_ok);
    ASSERT_EQ(checker->get_nitems(), 1);
    EXPECT_EQ(checker->get_item_by_index(0)->get_short_message(), "Mine");
    // The kept finding stops the marks, so a later change is still seen by
    // an unforced run.
    ASSERT_EQ(checker->periodic_check(0, false), WZErrC_ok);
    shelf->get_var_by_tag("title", false)->set_value("", false);
    shelf->mark_changed("test", true);
    ASSERT_EQ(checker->periodic_check(0, false), WZErrC_ok);
    // The recorded "Mine" and the shelf's new unfilled title.
    EXPECT_EQ(checker->get_nitems(), 2);
    // An id of -1 clears the findings of every object, recorded ones included.
    checker->clear_error(-1);
    EXPECT_EQ(checker->get_nitems(), 0);
    // An index out of range gives null, both below zero and at the end of a list that is now
    // empty.
    EXPECT_EQ(checker->get_item_by_index(-1), nullptr);
    EXPECT_EQ(checker->get_item_by_index(0), nullptr);
}

// ---------------------------------------------------------------- edits

TEST_F(WZDBCheckerEdits, RemovingExtraVariablesKeepsTheDefinedOnes)
{
    shelf->add_var(new WZVariable("a", "1", true));
    shelf->add_var(new WZVariable("b", "2", true));
    std::vector<std::string> tags;
    // Returns whether there are any extra variables and lists their tags, here in the order they
    // were added. The title is not among them because the spec defines it.
    EXPECT_TRUE(checker->extra_variables(shelf->get_id(), tags));
    EXPECT_EQ(tags, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(checker->remove_extra_vars(shelf->get_id()), WZErrC_ok);
    // Only the return value counts here; tags still held a and b when it was passed in.
    EXPECT_FALSE(checker->extra_variables(shelf->get_id(), tags));
    EXPECT_NE(shelf->get_var_by_tag("title", false), nullptr);
}

TEST_F(WZDBCheckerEdits, ACopyHasTheFindingsButStartsItsMarksAfresh)
{
    // The shelf's unfilled title gives the checker a finding, so the comparisons below are not
    // between two empty lists.
    ASSERT_EQ(checker->run_checks(), WZErrC_ok);
    const WZDBChecker copy(*checker);
    EXPECT_EQ(copy, *checker);
    WZDBChecker other;
    // Sharing the database does not make two checkers equal: this one has no findings until upload
    // brings them over.
    other.set_database(&db);
    EXPECT_NE(other, *checker);
    ASSERT_EQ(other.upload(*checker), WZErrC_ok);
    EXPECT_EQ(other, *checker);
}

TEST_F(WZDBCheckerEdits, AnObjectsResultsAreItsMessagesInRedAndBold)
{
    Shelf* wrong = add_shelf(shelf, "Wrong");
    ASSERT_EQ(checker->run_checks(), WZErrC_ok);
    WZMarkupPage page(/*useDefaults=*/true);
    ASSERT_EQ(checker->object_results(wrong->get_id(), page), WZErrC_ok);
    // Listed in the order the checker holds them, which the page must keep, one paragraph to a
    // finding.
    const std::vector<std::string> messages = {message(wrong->get_id(), "Not valid child"),
                                               message(wrong->get_id(), "Unfilled variables")};
    // The parent shelf is unfilled too, so a third element would mean that another object's
    // findings had got onto the page.
    ASSERT_EQ(page.get_nelements(), 2);
    for (int i = 0; i < page.get_nelements(); ++i) {
        SCOPED_TRACE(i);
        const auto* paragraph = dynamic_cast<const WZMarkupParagraph*>(page.get_element_by_index(i));
        // A wrong element type stops the test here, before the null pointer is used.
        ASSERT_NE(paragraph, nullptr);
        EXPECT_EQ(paragraph->get_foreground(), "#FF0000");
        EXPECT_TRUE(paragraph->get_bold());
        EXPECT_EQ(paragraph->get_header_level(), 0);
        EXPECT_EQ(paragraph->get_raw_text(), messages[static_cast<size_t>(i)]);
    }
}
