// Database objects: identity, tree, change marks, copies and managed children.
//   WZDBObjectContent - variables and scripts, which few objects have, kept
//                       apart: copies, records and clears in every pairing
//   WZDBObjectNotify - notification items: owned, offered in order, copied
//                      with the object, left out of equality
#include "LibCore/error/wzerror.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifylist.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// An object that keeps two child containers, as a class with children does.
class Holder : public WZDBObject
{
public:
    // Both containers are registered under the same tag, so a look-up by "A" has to choose one or
    // search both.
    Holder()
        : first("A")
        , second("A")
    {
        add_container(first);
        add_container(second);
    }
    WZDBContainer<WZDBObject> first;
    WZDBContainer<WZDBObject> second;
};

// Makes a child that already names its parent, the container tag "A" and a member tag, as the
// look-ups by member tag need. The caller has to delete it.
WZDBObject* child_with(int id, const std::string& memberTag, WZDBObject& parent)
{
    WZDBObject* child = new WZDBObject();
    child->set_id(id, WZDate(), true);
    child->set_parent(&parent, "A", memberTag, nullptr);
    return child;
}

// The messages of the items the object offers to a fresh list, in order.
std::vector<std::string> offered(const WZDBObject& object)
{
    // The list is new at each call, so the messages returned come from this one object and this
    // one offer.
    WZNotifyList list;
    object.get_notify(list);
    std::vector<std::string> messages;
    for (const WZNotifyItem* item : list.current())
        messages.push_back(item->get_message());
    return messages;
}

// Items differ in their message alone, which is what offered() compares. The new item is meant to
// go straight to add_notify, which takes it over.
WZNotifyItem* item(const std::string& message)
{
    return new WZNotifyItem(message, WZId(1, -1, -1), 5, 1.0, WZDate(WZDate::E_Blank));
}

} // namespace

// Runs sequences of set_id calls on one object. In the first case id 3 is set as fresh; 5 without
// fresh moves the id but keeps 3 as create id; 5 again with fresh makes the create id 5 while the
// id stays. That last step changes no id and so leaves no change mark.
TEST(WZDBObject, SetIdKeepsTheFirstIdAsCreateId)
{
    struct Step
    {
        int id;
        bool fresh;
        int wantId;
        int wantCreateId;
        // Whether the step must move the object's last update.
        bool marks;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"fresh with the current id clears the create id only",
         {{3, true, 3, 3, true}, {5, false, 5, 3, true}, {5, true, 5, 5, false}}},
        {"renumbering remembers the first id", {{3, true, 3, 3, true}, {5, false, 5, 3, true}, {7, false, 7, 3, true}}},
        {"no id yet leaves the create id unset", {{4, false, 4, 4, true}}},
        {"the same id without fresh changes nothing", {{6, true, 6, 6, true}, {6, false, 6, 6, false}}},
    };
    wztest::TestClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, but not for each step: a step's result depends on the ids
        // that the steps before it left.
        WZDBObject object;
        for (const Step& step : c.steps) {
            const long before = object.get_last_update();
            object.set_id(step.id, WZDateUtils::now(), step.fresh);
            EXPECT_EQ(step.wantId, object.get_id());
            EXPECT_EQ(step.wantCreateId, object.get_create_id());
            EXPECT_EQ(step.marks, object.get_last_update() != before);
        }
    }
}

TEST(WZDBObject, SetParentMarksOnlyRealChanges)
{
    WZDatabase db("T");
    WZDBObject parent;
    parent.set_id(4, WZDate(), true);
    WZDBObject object;
    const long before = object.get_last_update();
    // Without a parent the two tags are dropped, and the database pointer alone is no change worth
    // a stamp.
    object.set_parent(nullptr, "X", "Y", &db);
    EXPECT_EQ(before, object.get_last_update());
    EXPECT_EQ(&db, object.get_database());
    EXPECT_EQ("", object.get_member_tag());

    // Gives the object a fresh stamp, so that the move below can be placed exactly: the database
    // must record this same value, and the object must then get a larger one.
    object.mark_changed("x", true);
    const long beforeMove = object.get_last_update();
    object.set_parent(&parent, "C", "M", &db);
    // The database hears of the structure change before the object is stamped.
    EXPECT_EQ(beforeMove, db.get_last_structure_change());
    EXPECT_GT(object.get_last_update(), beforeMove);
    EXPECT_EQ(4, object.get_parent_id());
    EXPECT_EQ(&parent, object.get_parent());
    EXPECT_EQ("C", object.get_container_tag());
    EXPECT_EQ("M", object.get_member_tag());

    const long after = object.get_last_update();
    // The same parent, tags and database again: nothing differs, so the stamp must stay.
    object.set_parent(&parent, "C", "M", &db);
    EXPECT_EQ(after, object.get_last_update());

    // Leaving the parent drops the tags even though they are passed in, and this time it is a real
    // change that needs a stamp.
    object.set_parent(nullptr, "C", "M", &db);
    EXPECT_EQ(-1, object.get_parent_id());
    EXPECT_EQ("", object.get_container_tag());
    EXPECT_EQ("", object.get_member_tag());
    EXPECT_GT(object.get_last_update(), after);
}

TEST(WZDBObject, SetParentPtrFollowsTheStoredParentId)
{
    WZDBObject parent;
    parent.set_id(2, WZDate(), true);
    WZDBObject object;
    // The pointer is taken only when its id matches the stored parent id. Here that is still -1
    // and the parent has id 2, so the object keeps no pointer.
    object.set_parent_ptr(&parent, nullptr);
    EXPECT_EQ(nullptr, object.get_parent());
    object.set_parent(&parent, "C", "", nullptr);
    object.set_parent_ptr(&parent, nullptr);
    EXPECT_EQ(&parent, object.get_parent());
    // A null pointer clears the stored id as well, so the two cannot disagree.
    object.set_parent_ptr(nullptr, nullptr);
    EXPECT_EQ(-1, object.get_parent_id());
    EXPECT_EQ(nullptr, object.get_parent());
}

TEST(WZDBObject, RemapIdFollowsParentAndLinks)
{
    WZDBObject parent;
    parent.set_id(9, WZDate(), true);
    WZDBObject object;
    object.set_parent(&parent, "C", "", nullptr);
    object.add_link(9, "next");
    object.add_link(3, "prev");
    long stamp = object.get_last_update();
    // Neither the parent id nor a link holds 42, so the call must not count as a change.
    object.remap_id(42, 43);
    EXPECT_EQ(stamp, object.get_last_update());
    // Both places that hold 9, the parent id and the "next" link, become 10; the "prev" link to 3
    // must stay as it is.
    object.remap_id(9, 10);
    EXPECT_EQ(10, object.get_parent_id());
    EXPECT_EQ(10, object.get_links("next").at(0).get_id());
    EXPECT_EQ(3, object.get_links("prev").at(0).get_id());
    EXPECT_GT(object.get_last_update(), stamp);
}

TEST(WZDBObject, AlertStateRaisesOrSets)
{
    WZDBObject object;
    // With true the state can only rise: 3 followed by 2 stays 3. With false the value is set as
    // given, so 2 then replaces 3.
    object.set_alert_state(3, true);
    object.set_alert_state(2, true);
    EXPECT_EQ(3, object.get_alert_state());
    object.set_alert_state(2, false);
    EXPECT_EQ(2, object.get_alert_state());
}

TEST(WZDBObject, CopyIsUnlockedHasNoContainersAndComparesEqual)
{
    Holder source;
    source.set_id(5, WZDate(), true);
    source.add_link(1, "a");
    // The source is copied while it is locked and has a backup, which is when a copy could wrongly
    // take over the edit.
    ASSERT_EQ(WZErrC_ok, source.edit(7, false));
    WZDBObject copy(source);
    EXPECT_FALSE(copy.is_edited());
    // The containers are members of the Holder. A copy that listed them too would refer to parts
    // of another object and be left with dangling references once that object ends.
    EXPECT_EQ(0, copy.get_ncontainers());
    EXPECT_NE(-1, copy.get_last_update());
    EXPECT_EQ(5, copy.get_id());
    EXPECT_TRUE(copy == source);
    copy.add_link(2, "b");
    EXPECT_FALSE(copy == source);
    // The edit of the source is still open after the copy was made, so it can be committed as
    // usual.
    ASSERT_EQ(WZErrC_ok, source.commit());
}

// Assigning an object to itself must not return before the stamp and the variable trigger are set,
// as callers see the same effects as with any other assignment.
TEST(WZDBObject, SelfAssignmentStillStampsAndTriggersVariables)
{
    WZDBObject object;
    const long before = object.get_last_update();
    // The detour through a reference avoids the warning that compilers may give for a plain
    // self-assignment.
    WZDBObject& self = object;
    object = self;
    EXPECT_GT(object.get_last_update(), before);
    EXPECT_TRUE(object.get_trigger_update_vars());
}

// Objects with no variables (most of a document's) still have their pending
// update cleared, whether they never had a variable or had theirs removed.
TEST(WZDBObject, UpdatingVariablesClearsTheTriggerWithOrWithoutVariables)
{
    WZDBObject none;
    WZDBObject emptied;
    // Had a variable and lost it, which may leave the object in another inner state than one that
    // never had any; both must behave alike.
    emptied.add_var(new WZVariable("v", "1", true));
    ASSERT_EQ(WZErrC_ok, emptied.remove_var_by_index(0));
    WZDBObject one;
    one.add_var(new WZVariable("v", "1", true));
    const std::pair<const char*, WZDBObject*> cases[] = {{"none", &none}, {"emptied", &emptied}, {"one", &one}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // The trigger is set by hand and checked first, so that finding it cleared afterwards is
        // the work of update_vars.
        c.second->trigger_update_vars();
        ASSERT_TRUE(c.second->get_trigger_update_vars());
        EXPECT_EQ(WZErrC_ok, c.second->update_vars());
        EXPECT_FALSE(c.second->get_trigger_update_vars());
    }
    EXPECT_EQ(one.get_nvars(false), 1);
}

// Children come out from the end: a and b go in, b and then a come out, and an empty holder gives
// null.
TEST(WZDBObject, ManagedChildrenComeBackInTheirOrder)
{
    WZDBObject holder;
    WZDBObject* a = new WZDBObject();
    WZDBObject* b = new WZDBObject();
    ASSERT_EQ(WZErrC_ok, holder.add_managed_child(a));
    ASSERT_EQ(WZErrC_ok, holder.add_managed_child(b));
    // Null is refused before it is stored, so the next extraction still yields b and not a null
    // that would look like the end.
    EXPECT_THROW(holder.add_managed_child(nullptr), WZErrDetails);
    EXPECT_EQ("Assertion Failed: nentry != nullptr", dbtest::take_error_text());
    WZDBObject* first = holder.extract_managed_child();
    WZDBObject* second = holder.extract_managed_child();
    EXPECT_EQ(b, first);
    EXPECT_EQ(a, second);
    EXPECT_EQ(nullptr, holder.extract_managed_child());
    // An extracted child no longer belongs to the holder, so the caller must delete it.
    delete first;
    delete second;
}

TEST(WZDBObject, ContainersUnderOneTagAreAllSearched)
{
    Holder holder;
    holder.set_id(1, WZDate(), true);
    WZDBObject* x = child_with(2, "m", holder);
    WZDBObject* y = child_with(3, "m", holder);
    ASSERT_EQ(WZErrC_ok, holder.first.add_object(x));
    ASSERT_EQ(WZErrC_ok, holder.second.add_object(y));
    // The container look-up gives the one registered last, while the child look-ups go through
    // both: x is found in the first, and two children carry the member tag "m".
    EXPECT_EQ(&holder.second, holder.get_container("A"));
    EXPECT_EQ(x, holder.get_child_by_mtag("m"));
    EXPECT_EQ(2, holder.get_num_member_tag("m"));
    // Made with false, the array does not own what it lists; otherwise the deletes at the end
    // would free the children a second time.
    WZPtrArray<WZDBObject> found(false);
    ASSERT_EQ(WZErrC_ok, holder.get_children_by_mtag("m", found));
    ASSERT_EQ(2, found.size());
    EXPECT_EQ(x, found[0]);
    // An array that already holds entries is refused, so the results of two look-ups cannot mix.
    EXPECT_THROW(holder.get_children_by_mtag("m", found), WZErrDetails);
    EXPECT_EQ("The array already contains values.", dbtest::take_error_text());
    delete x;
    delete y;
}

TEST(WZDBObject, CreateFunctionRefusesAnotherClass)
{
    // A plain base object as source: the cast to WZDBObject must fail, and out must stay null.
    WZObject other;
    WZObject* out = nullptr;
    EXPECT_THROW(WZDBObject::create_wzobject(out, &other), WZErrDetails);
    EXPECT_EQ("Dynamic cast to WZDBObject failed.", dbtest::take_error_text());
    EXPECT_EQ(nullptr, out);
}

TEST(WZDBObject, DumpListsMembersThenTheBase)
{
    WZDBObject object;
    object.set_id(4, WZDate(), true);
    std::ostringstream os;
    object.dump(os, 0);
    const std::string text = os.str();
    EXPECT_EQ(0u, text.find("WZDBObject"));
    // The dump writer shows member names without "impl->" and "m_".
    for (const char* part : {"backup", "NULL", "state", "parentId", "Base Class", "WZObject"})
        EXPECT_NE(std::string::npos, text.find(part)) << part;
    // The object's own members must stand before the part of its base class, so the positions are
    // compared and not only the presence.
    EXPECT_LT(text.find("parentId"), text.find("Base Class"));
}

// ---------------------------------------------------------------- notification items

TEST(WZDBObjectNotify, ItemsAreOfferedInOrderAndEachCopyOwnsItsOwn)
{
    WZDBObject object;
    ASSERT_EQ(WZErrC_ok, object.add_notify(item("first")));
    ASSERT_EQ(WZErrC_ok, object.add_notify(item("second")));
    EXPECT_EQ(offered(object), (std::vector<std::string>{"first", "second"}));
    // Offering hands out copies: the object still holds its items.
    EXPECT_EQ(offered(object), (std::vector<std::string>{"first", "second"}));

    WZDBObject copy(object);
    EXPECT_EQ(offered(copy), (std::vector<std::string>{"first", "second"}));
    // The items are no part of the content: equality holds when they differ.
    object.clear_notify();
    EXPECT_TRUE(offered(object).empty());
    EXPECT_EQ(offered(copy), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(object == copy);
    // Resetting the copy deletes its items (the sanitizer sees a double or
    // a missed delete).
    copy.set_defaults(true);
    EXPECT_TRUE(offered(copy).empty());
}

TEST(WZDBObjectNotify, AssignmentReplacesTheItemsWithCopiesOfTheOthers)
{
    WZDBObject source;
    ASSERT_EQ(WZErrC_ok, source.add_notify(item("theirs")));
    WZDBObject target;
    ASSERT_EQ(WZErrC_ok, target.add_notify(item("mine")));
    // The item "mine" must go and "theirs" must arrive as a copy; a list added to the old one
    // would offer both.
    target = source;
    EXPECT_EQ(offered(target), std::vector<std::string>{"theirs"});
    // From an object that never had an item: none remain.
    const WZDBObject empty;
    target = empty;
    EXPECT_TRUE(offered(target).empty());
    // The source still has its item after the target took a copy and then dropped it, so the two
    // never shared one.
    EXPECT_EQ(offered(source), std::vector<std::string>{"theirs"});
}

TEST(WZDBObjectNotify, ANullItemIsAnAssertionFailureThatChangesNothing)
{
    WZDBObject object;
    ASSERT_EQ(WZErrC_ok, object.add_notify(item("kept")));
    EXPECT_THROW(object.add_notify(nullptr), WZErrDetails);
    EXPECT_EQ("Assertion Failed: nentry != nullptr", dbtest::take_error_text());
    EXPECT_EQ(offered(object), std::vector<std::string>{"kept"});
}

TEST(WZDBObjectNotify, TheDumpShowsEachItemBetweenTheChangeMarksAndTheAlertState)
{
    WZDBObject object;
    ASSERT_EQ(WZErrC_ok, object.add_notify(item("Look here")));
    std::ostringstream os;
    object.dump(os, 0);
    const std::string text = os.str();
    // The item is located by its message, and its place is then checked against the member names
    // written before and after it.
    const size_t at = text.find("Look here");
    ASSERT_NE(std::string::npos, at);
    EXPECT_LT(text.find("modifyLoc"), at);
    EXPECT_LT(at, text.find("alertState"));
}

namespace {

// An object with count variables and count scripts.
void fill_content(WZDBObject& object, int count)
{
    // Names and values depend on the index alone: a count of 2 gives v0 and v1 with "value 0" and
    // "value 1", and scripts s0 and s1. Two objects filled with the same count are therefore
    // equal, and with different counts unequal.
    for (int i = 0; i < count; ++i) {
        object.add_var(new WZVariable("v" + std::to_string(i), "value " + std::to_string(i), true));
        object.add_script(new WZDBScript("s" + std::to_string(i), "return " + std::to_string(i) + ";"));
    }
}

// Puts the variables and then the script names into one text, each ended by "|", so that two
// objects can be compared without relying on their own equality operator.
std::string content_of(const WZDBObject& object)
{
    std::string text;
    for (int i = 0; i < object.get_nvars(false); ++i)
        text += object.var_to_string(*object.get_var_by_index(i, false)) + "|";
    for (int i = 0; i < object.get_nscripts(); ++i)
        text += object.get_script_no(i)->get_name() + "|";
    return text;
}

} // namespace

// Goes through all nine pairings of 0, 1 and 2 entries. Assigning 0 onto 2 must empty the target,
// 2 onto 0 must give it entries where it had none, and equal counts must replace like with like.
TEST(WZDBObjectContent, CopiesRecordsAndClearsInEveryPairing)
{
    for (int from = 0; from <= 2; ++from)
        for (int to = 0; to <= 2; ++to) {
            SCOPED_TRACE(std::to_string(from) + " onto " + std::to_string(to));
            WZDBObject source;
            fill_content(source, from);
            WZDBObject target;
            fill_content(target, to);
            EXPECT_EQ(from == to, source == target);
            target = source;
            EXPECT_TRUE(source == target);
            // Checked beside operator==, which alone would not show a content that both the copy
            // and the comparison overlook.
            EXPECT_EQ(content_of(source), content_of(target));
            EXPECT_EQ(from, target.get_nvars(false));
            EXPECT_EQ(from, target.get_nscripts());

            const std::unique_ptr<WZDBObject> read = dbtest::record_round_trip(target);
            ASSERT_NE(nullptr, read);
            EXPECT_EQ(content_of(source), content_of(*read));

            // Clearing the target after the assignment shows that it holds its own entries: if
            // they were shared, the source's count would fall too.
            target.clear_vars();
            target.clear_scripts();
            EXPECT_EQ(0, target.get_nvars(false));
            EXPECT_EQ(0, target.get_nscripts());
            EXPECT_EQ(from, source.get_nvars(false));
        }
    // Whatever the others went through, an object made now has nothing.
    const WZDBObject fresh;
    EXPECT_EQ("", content_of(fresh));
    WZDBObject empty;
    // Clearing or removing where nothing is held succeeds and leaves no trace, so the object still
    // equals a fresh one.
    empty.clear_scripts();
    EXPECT_EQ(WZErrC_ok, empty.remove_script(0));
    EXPECT_EQ(WZErrC_ok, empty.remove_var_by_index(0));
    EXPECT_TRUE(empty == fresh);
}
