// Object operations of a database: adding, extracting and deleting trees,
// cloning, replacing, renumbering, merging, re-parenting and notes, and the
// tree kept a tree when an operation or a damaged file would loop it.
//   WZDatabaseObjects - adding and its refusals, deleting, edit, commit and
//                       revert, cloning, renumbering, merging, replacing and
//                       re-parenting, active notes, outlying ids, the
//                       containers rebuilt by parent and tag
//   WZDatabaseMerge   - merging into itself or an object below changes nothing
//   WZDatabaseCycles  - cloning an object whose parents loop (a damaged file)
//                       ends
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using dbtest::Box;

namespace {

using dbtest::outcome;

// A document with a tree: box 1 under the database holding box 2 (holding
// box 3) and box 4, and box 5 linking to box 1.
struct Tree : dbtest::BoxDoc
{
    Tree()
    {
        add(nullptr); // 1
        add(box(1));  // 2
        add(box(2));  // 3
        add(box(1));  // 4
        add(nullptr); // 5
        box(5)->add_link(1, "L");
        EXPECT_EQ(WZErrC_ok, db.complete_operation("Build tree"));
    }
    Box* box(int id) { return dynamic_cast<Box*>(db.get_object_by_id(id)); }
    void add(Box* parent)
    {
        Box* b = new Box();
        if (parent)
            db.add_object(b, parent, "K", "m", -1, "", -1);
        else
            db.add_object(b, &db, "K", "top", -1, "", -1);
    }
};

} // namespace

TEST(WZDatabaseObjects, AddRefusals)
{
    wztest::TestClock clock;
    Tree t;
    Box unplaced;
    const struct
    {
        const char* name;
        WZDBObject* object;
        WZDBObject* parent;
        const char* containerTag;
        std::string message;
    } cases[] = {
        {"null object", nullptr, nullptr, "", "The supplied object was nullptr."},
        {"parent without container tag", new Box(), t.box(1), "",
         "The container tag must be set if a parent is assigned."},
        {"parent without id", new Box(), &unplaced, "K", "The parent object of -1 does not have a valid ID set (-1)."},
        {"parent without container", new Box(), t.box(1), "Q", "The parent container tag Q could not be located."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = outcome(
            [&] { return t.db.add_object(c.object, c.parent, c.containerTag, "", -1, "", -1); });
        EXPECT_TRUE(iswzerr(result.first)) << c.name;
        EXPECT_EQ(result.second, c.message) << c.name;
        if (c.object && t.db.get_object_by_id(c.object->get_id()) != c.object)
            delete c.object;
    }
}

TEST(WZDatabaseObjects, AddGivesIdsParentsAndManagedChildren)
{
    wztest::TestClock clock;
    Tree t;
    EXPECT_EQ(t.db.get_nobjects(), 6);
    EXPECT_EQ(t.db.next_id(), 6);
    EXPECT_EQ(t.box(3)->get_parent_id(), 2);
    EXPECT_EQ(t.box(1)->kids.m_object.size(), 2);
    EXPECT_EQ(t.top.m_object.size(), 2);
    EXPECT_TRUE(t.db.is_ancestor(3, 1));
    EXPECT_TRUE(t.db.is_ancestor(3, 0));
    EXPECT_FALSE(t.db.is_ancestor(3, 3));
    EXPECT_FALSE(t.db.is_ancestor(1, 2));
    EXPECT_EQ(t.db.get_object_container(3), &t.box(2)->kids);

    // An explicit id is kept and does not move the counter.
    Box* fixed = new Box();
    ASSERT_EQ(t.db.add_object(fixed, &t.db, "K", "", -1, "", 40), WZErrC_ok);
    EXPECT_EQ(fixed->get_id(), 40);
    EXPECT_EQ(t.db.next_id(), 6);

    // A copy with managed children adds the whole tree under fresh ids.
    WZDBObject* copy = nullptr;
    ASSERT_EQ(t.db.clone_object(1, copy), WZErrC_ok);
    ASSERT_EQ(t.db.add_object(copy, &t.db, "K", "", -1, "Paste objects", -1), WZErrC_ok);
    EXPECT_EQ(copy->get_id(), 6);
    EXPECT_EQ(t.box(7)->get_parent_id(), 6);
    EXPECT_EQ(t.box(8)->get_parent_id(), 7);
    EXPECT_EQ(t.box(9)->get_parent_id(), 6);
    EXPECT_EQ(t.db.get_undo_operation(), "Paste objects");
}

TEST(WZDatabaseObjects, DeleteLeavesDeletedRecordsAndNoReferences)
{
    wztest::TestClock clock;
    Tree t;
    // An object open in an editor cannot be deleted.
    ASSERT_EQ(t.db.edit_object(1, false, 7), WZErrC_ok);
    auto locked = outcome([&] { return t.db.delete_object(1, "Delete box"); });
    EXPECT_EQ(locked.second, "Could not lock for ID -1");
    EXPECT_EQ(t.box(2)->get_obj_state(), WZDBObject::E_Normal);
    ASSERT_EQ(t.db.revert_object(1), WZErrC_ok);
    // Also when the object open in an editor is a descendant: nothing is
    // deleted and nothing is left locked.
    ASSERT_EQ(t.db.edit_object(3, false, 7), WZErrC_ok);
    locked = outcome([&] { return t.db.delete_object(1, "Delete box"); });
    EXPECT_EQ(locked.second, "Could not lock for ID -1");
    for (int id : {1, 2})
        EXPECT_FALSE(t.box(id)->is_edited()) << id;
    EXPECT_EQ(t.box(2)->get_obj_state(), WZDBObject::E_Normal);
    ASSERT_EQ(t.db.revert_object(3), WZErrC_ok);

    ASSERT_EQ(t.db.delete_object(1, "Delete box"), WZErrC_ok);
    for (int id : {1, 2, 3, 4})
        EXPECT_EQ(t.db.get_object_by_id(id)->get_obj_state(), WZDBObject::E_Deleted) << id;
    EXPECT_EQ(t.box(2)->get_parent_id(), -1);
    EXPECT_EQ(t.box(3)->get_parent_id(), 2); // its parent's id is not the deleted one
    EXPECT_EQ(t.box(5)->get_links("L").at(0).get_id(), -1);
    EXPECT_EQ(t.top.m_object.size(), 1);
    EXPECT_EQ(t.db.get_undo_operation(), "Delete box");

    // Undo brings the whole tree back, redo deletes it again.
    ASSERT_EQ(t.db.undo(), WZErrC_ok);
    EXPECT_EQ(t.box(3)->get_obj_state(), WZDBObject::E_Normal);
    EXPECT_EQ(t.box(2)->get_parent_id(), 1);
    EXPECT_EQ(t.box(5)->get_links("L").at(0).get_id(), 1);
    ASSERT_EQ(t.db.redo(), WZErrC_ok);
    EXPECT_EQ(t.box(3)->get_obj_state(), WZDBObject::E_Deleted);

    clock.advance(60);
    const WZDate before = t.box(1)->get_modify_time();
    EXPECT_EQ(t.db.delete_object(1, ""), WZErrC_ok);
    EXPECT_GT(t.box(1)->get_modify_time(), before);
    EXPECT_EQ(outcome([&] { return t.db.delete_object(0, ""); }).second, "Could not delete - Object ID 0 not found.");
}

TEST(WZDatabaseObjects, EditCommitRevert)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    const int a = dbtest::add_note(doc.db, "a", "Add note");
    EXPECT_EQ(outcome([&] { return doc.db.commit_object(a, "x"); }).second, "The object 1 was not locked.");
    EXPECT_EQ(outcome([&] { return doc.db.edit_object(99, false, -1); }).second,
              "Could not edit - Object ID 99 not found.");
    // Reverting a created object deletes it as "Cancel object creation".
    WZDBNote* fresh = new WZDBNote();
    ASSERT_EQ(doc.db.add_object(fresh, &doc.db, "NO", "", -1, "", -1), WZErrC_ok);
    const int id = fresh->get_id();
    ASSERT_EQ(doc.db.edit_object(id, true, -1), WZErrC_ok);
    ASSERT_EQ(doc.db.revert_object(id), WZErrC_ok);
    EXPECT_EQ(dbtest::note_text(doc.db, id), "<deleted>");
    EXPECT_EQ(doc.db.get_undo_operation(), "Cancel object creation");
    // Reverting an edit restores the values.
    doc.db.edit_object(a, false, -1);
    dynamic_cast<WZDBNote*>(doc.db.get_object_by_id(a))->set_text("changed");
    ASSERT_EQ(doc.db.revert_object(a), WZErrC_ok);
    EXPECT_EQ(dbtest::note_text(doc.db, a), "a");
}

TEST(WZDatabaseObjects, CloneCopiesLivingChildrenOnly)
{
    wztest::TestClock clock;
    Tree t;
    Box* dead = new Box();
    t.db.add_object(dead, t.box(1), "K", "m", -1, "", -1);
    t.db.delete_object(dead->get_id(), "");
    const std::string before = dbtest::objects_text(t.db);
    WZDBObject* copy = nullptr;
    ASSERT_EQ(t.db.clone_object(1, copy), WZErrC_ok);
    std::unique_ptr<WZDBObject> owned(copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_id(), 1);
    EXPECT_EQ(copy->get_nmanaged_children(), 2);
    WZDBObject* first = copy->extract_managed_child();
    std::unique_ptr<WZDBObject> firstOwned(first);
    EXPECT_EQ(first->get_id(), 2);
    EXPECT_EQ(first->get_nmanaged_children(), 1);
    EXPECT_EQ(dbtest::objects_text(t.db), before);

    for (int id : {0, 99}) {
        WZDBObject* none = reinterpret_cast<WZDBObject*>(1);
        EXPECT_EQ(t.db.clone_object(id, none), WZErrC_ok);
        EXPECT_EQ(none, nullptr);
    }
}

TEST(WZDatabaseObjects, ChangeIdKeepsCreationIdAndReferencesFollow)
{
    wztest::TestClock clock;
    Tree t;
    Box* one = t.box(1);
    ASSERT_EQ(t.db.change_id(*one, 9), WZErrC_ok);
    ASSERT_EQ(t.db.change_id(*one, 12), WZErrC_ok);
    EXPECT_EQ(one->get_create_id(), 1);
    EXPECT_EQ(t.db.get_object_by_id(12), one);
    EXPECT_EQ(t.db.get_object_by_id(1), nullptr);
    EXPECT_EQ(t.db.get_object_by_index(t.db.get_nobjects() - 1), one);
    EXPECT_EQ(t.box(5)->get_links("L").at(0).get_id(), 12);
    EXPECT_EQ(t.box(2)->get_parent_id(), 12);
    EXPECT_EQ(t.db.get_object_by_createid(1, one->get_create_time()), one);

    Box stray;
    stray.set_id(77, WZDate(), true);
    EXPECT_TRUE(iswzerr(outcome([&] { return t.db.change_id(stray, 78); }).first));
}

TEST(WZDatabaseObjects, MergeKeepsOneRecordPerId)
{
    wztest::TestClock clock;
    Tree t;
    // Box 4 is merged into box 5: box 4's references and children go to 5.
    Box* child = new Box();
    t.db.add_object(child, t.box(4), "K", "m", -1, "", -1);
    t.box(3)->add_link(4, "L");
    ASSERT_EQ(t.db.merge_objects(5, 4), WZErrC_ok);
    EXPECT_EQ(t.db.get_undo_operation(), "Merged object");
    EXPECT_EQ(t.box(4)->get_id(), 4);
    EXPECT_EQ(t.box(4)->get_obj_state(), WZDBObject::E_Deleted);
    EXPECT_EQ(child->get_parent_id(), 5);
    EXPECT_EQ(child->get_obj_state(), WZDBObject::E_Normal);
    EXPECT_EQ(t.box(3)->get_links("L").at(0).get_id(), 5);

    ASSERT_EQ(t.db.save(true, false, false), WZErrC_ok);
    const std::string text = wztest::read_file(t.path);
    for (int id = 1; id <= 6; ++id) {
        const std::string key = "!WZDBObject+I!" + std::to_string(id) + "\n";
        size_t n = 0;
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
            ++n;
        EXPECT_EQ(n, 1u) << "records with id " << id;
    }

    for (auto ids : {std::make_pair(5, 99), std::make_pair(99, 5)}) {
        const auto result = outcome([&] { return t.db.merge_objects(ids.first, ids.second); });
        EXPECT_EQ(result.first, WZDatabase::WZErrC_ObjectIdNotFound);
    }
}

TEST(WZDatabaseObjects, NoSaveWritesTwoRecordsOfOneId)
{
    wztest::TestClock clock;
    Tree t;
    ASSERT_EQ(t.db.save(true, false, false), WZErrC_ok);
    const std::string before = wztest::read_file(t.path);
    // Renumbering onto an id in use is refused and loses nothing.
    EXPECT_TRUE(iswzwarn(outcome([&] { return t.db.change_id(*t.box(5), 4); }).first));
    ASSERT_NE(t.box(4), nullptr);
    EXPECT_EQ(t.box(5)->get_id(), 5);
    // An object whose own id was changed behind the database's back is
    // never written as a second record of that id.
    t.box(5)->set_id(4, WZDate(), true);
    const auto result = outcome([&] { return t.db.save(true, false, false); });
    EXPECT_TRUE(iswzwarn(result.first));
    EXPECT_EQ(wztest::read_file(t.path), before);
}

// The same refusal whatever order the objects lie in: ids out of order are
// written, and a repeat is found next to its twin, far from it, after the
// ids stopped ascending or on the database's own id.
TEST(WZDatabaseObjects, RepeatedIdsAreFoundInAnyOrder)
{
    const int own = -100; // stands for the database's own id
    const struct
    {
        std::vector<int> ids; // of boxes 1 to 5, in the order they lie
        int repeated;         // 0 when the text is written
    } cases[] = {{{1, 2, 3, 4, 5}, 0}, {{5, 4, 3, 2, 1}, 0},     {{1, 3, 2, 5, 4}, 0},    {{10, 20, 30, 40, 50}, 0},
                 {{1, 2, 2, 3, 4}, 2}, {{1, 2, 3, 4, 1}, 1},     {{2, 5, 1, 2, 3}, 2},    {{3, 1, 4, 1, 5}, 1},
                 {{5, 6, 7, 1, 6}, 6}, {{1, 2, 3, 4, own}, own}, {{own, 1, 2, 3, 4}, own}};
    wztest::TestClock clock;
    for (const auto& c : cases) {
        Tree t;
        Box* boxes[] = {t.box(1), t.box(2), t.box(3), t.box(4), t.box(5)};
        const int dbId = t.db.get_id();
        for (size_t i = 0; i < c.ids.size(); ++i)
            boxes[i]->set_id(c.ids[i] == own ? dbId : c.ids[i], WZDate(), true);
        std::ostringstream os;
        const auto result = outcome([&] { return t.db.write(os, 0, true, "", -1); });
        if (c.repeated == 0) {
            EXPECT_EQ(result.first, WZErrC_ok) << c.ids[0] << " " << result.second;
        } else {
            const int id = c.repeated == own ? dbId : c.repeated;
            EXPECT_EQ(WZErrDetails::compute_code(result.first), WZDatabase::WZErrC_CorruptDatabase) << c.ids[0];
            EXPECT_EQ(result.second, "Two objects hold the id " + std::to_string(id) + "; nothing was written.");
        }
    }
}

TEST(WZDatabaseObjects, ReplaceAndReparent)
{
    wztest::TestClock clock;
    Tree t;
    std::unique_ptr<Box> unused(new Box()); // a refused replacement stays the caller's
    EXPECT_TRUE(iswzwarn(outcome([&] { return t.db.replace_object(99, unused.get(), "K", "", -1, ""); }).first));
    Box* replacement = new Box();
    ASSERT_EQ(t.db.replace_object(2, replacement, "K", "m", -1, "Replace"), WZErrC_ok);
    EXPECT_EQ(replacement->get_id(), 2);
    EXPECT_EQ(replacement->get_parent_id(), 1);
    EXPECT_EQ(replacement->kids.m_object.size(), 1);
    EXPECT_EQ(t.box(3)->get_parent(), replacement);

    ASSERT_EQ(t.db.reparent(t.box(4), t.box(5), ""), WZErrC_ok);
    EXPECT_EQ(t.box(4)->get_member_tag(), "m");
    EXPECT_EQ(t.box(5)->kids.m_object.size(), 1);
    EXPECT_EQ(t.box(1)->kids.m_object.size(), 1);
    ASSERT_EQ(t.db.reparent(t.box(4), nullptr, ""), WZErrC_ok);
    EXPECT_EQ(t.box(4)->get_parent_id(), -1);
    EXPECT_EQ(t.box(5)->kids.m_object.size(), 0);
}

namespace {
// An object that takes over an offered note.
class NoteTaker : public Box
{
public:
    bool apply_note(const WZDBNote& note) override
    {
        taken = note.get_text();
        return true;
    }
    std::string taken;
};
} // namespace

TEST(WZDatabaseObjects, ActiveNotes)
{
    wztest::TestClock clock;
    Tree t;
    const int keep = dbtest::add_note(t.db, "keep me", "Add note");
    const int once = dbtest::add_note(t.db, "use once", "Add note");
    EXPECT_FALSE(t.db.is_active_note(-1));
    t.db.set_active_note(keep, true, 3);
    EXPECT_TRUE(t.db.is_active_note(3));
    EXPECT_FALSE(t.db.is_active_note(4));
    NoteTaker* taker = new NoteTaker();
    ASSERT_EQ(t.db.add_object(taker, &t.db, "K", "", -1, "", -1), WZErrC_ok);
    EXPECT_EQ(taker->taken, "keep me");
    EXPECT_FALSE(t.db.is_active_note(3));
    EXPECT_EQ(dbtest::note_text(t.db, keep), "keep me");

    t.db.set_active_note(once, false, -1);
    EXPECT_TRUE(t.db.is_active_note(12));
    // An object that does not take notes leaves the note active.
    t.add(nullptr);
    EXPECT_TRUE(t.db.is_active_note(12));
    NoteTaker* second = new NoteTaker();
    ASSERT_EQ(t.db.add_object(second, &t.db, "K", "", -1, "", -1), WZErrC_ok);
    EXPECT_EQ(second->taken, "use once");
    EXPECT_EQ(dbtest::note_text(t.db, once), "<deleted>");
    EXPECT_EQ(t.db.get_undo_operation(), "Delete note");
    EXPECT_EQ(t.db.get_nnotes(), 1);
    t.db.set_active_note(-1, true, 0);
    EXPECT_FALSE(t.db.is_active_note(-1));
}

TEST(WZDatabaseObjects, OutlyingIdStaysFoundWhileTheDocumentGrows)
{
    wztest::TestClock clock;
    dbtest::BoxDoc doc;
    Box* far = new Box();
    ASSERT_EQ(doc.db.add_object(far, &doc.db, "K", "", -1, "", 5000), WZErrC_ok);
    for (int i = 0; i < 4200; ++i)
        ASSERT_EQ(doc.db.add_object(new Box(), &doc.db, "K", "", -1, "", -1), WZErrC_ok);
    EXPECT_EQ(doc.db.get_object_by_id(5000), far);
    // Renumbering and replacing still find it, so no second record of the
    // id can arise.
    ASSERT_EQ(doc.db.change_id(*far, 6000), WZErrC_ok);
    EXPECT_EQ(doc.db.get_object_by_id(6000), far);
    EXPECT_EQ(doc.db.get_object_by_id(5000), nullptr);
}

namespace {
// The database's containers beside "K", made before the document and so
// outliving it: "J" for a second kind at the top, the ones that gather each
// kind wherever it lies ("DB:" and the tag), and the one of every kind ("").
struct MoreContainers
{
    WZDBContainer<WZDBObject> second{"J"};
    WZDBContainer<WZDBObject> allK{WZDatabase::C_DatabaseAllTag + "K"};
    WZDBContainer<WZDBObject> allJ{WZDatabase::C_DatabaseAllTag + "J"};
    WZDBContainer<WZDBObject> every{""};
};
struct KindsDoc : MoreContainers, dbtest::BoxDoc
{
    KindsDoc()
    {
        db.add_container(second);
        db.add_container(allK);
        db.add_container(allJ);
        db.add_container(every);
    }
};

std::vector<const WZDBObject*> members(const WZDBContainerBase* container)
{
    std::vector<const WZDBObject*> held;
    const auto* box = dynamic_cast<const WZDBContainer<WZDBObject>*>(container);
    if (box != nullptr)
        for (const WZDBObject* object : box->m_object)
            held.push_back(object);
    return held;
}
} // namespace

// Rebuilding the containers puts each object in its parent's container of
// its tag, in the database's container of every object of that tag, and in
// its parent's container of every tag, in the order of the document, however
// the objects' parents and tags follow each other: runs of one, two taking
// turns, a third coming between them. The expectation is kept as the
// objects are made.
TEST(WZDatabaseObjects, RebuiltContainersHoldEachObjectByItsParentAndTag)
{
    wztest::TestClock clock;
    KindsDoc doc;
    WZDatabase& db = doc.db;
    std::map<const WZDBContainerBase*, std::vector<const WZDBObject*>> expected;
    std::vector<Box*> tops;
    const auto add = [&](WZDBObject* parent, const std::string& tag) {
        Box* box = new Box();
        EXPECT_EQ(db.add_object(box, parent, tag, "", -1, "", -1), WZErrC_ok);
        if (parent == &db) {
            expected[tag == "K" ? &doc.top : &doc.second].push_back(box);
            expected[&doc.every].push_back(box);
        } else {
            expected[&dynamic_cast<Box*>(parent)->kids].push_back(box);
        }
        expected[tag == "K" ? &doc.allK : &doc.allJ].push_back(box);
        return box;
    };
    // Two boxes at the top, then rounds of: one of each kind in turn at the
    // top, children taking turns between the two boxes and the top, a run of
    // one parent and tag, and a child of a child.
    tops.push_back(add(&db, "K"));
    tops.push_back(add(&db, "J"));
    for (int round = 0; round < 3; ++round) {
        add(&db, "J");
        add(&db, "K");
        add(tops[0], "K");
        add(tops[1], "K");
        add(&db, "J");
        add(tops[0], "K");
        for (int i = 0; i < 3; ++i)
            add(tops[0], "K");
        add(add(tops[1], "K"), "K");
        add(&db, "K");
    }
    ASSERT_EQ(db.resolve_containers(), WZErrC_ok);
    for (const WZDBContainerBase* container :
         {static_cast<const WZDBContainerBase*>(&doc.top), static_cast<const WZDBContainerBase*>(&doc.second),
          static_cast<const WZDBContainerBase*>(&doc.allK), static_cast<const WZDBContainerBase*>(&doc.allJ),
          static_cast<const WZDBContainerBase*>(&doc.every)})
        EXPECT_EQ(members(container), expected[container]) << container->get_tag();
    for (int i = 1; i < db.get_nobjects(); ++i) {
        Box* box = dynamic_cast<Box*>(db.get_object_by_index(i));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(members(&box->kids), expected[&box->kids]) << box->get_id();
        EXPECT_EQ(box->get_parent(),
                  box->get_parent_id() == db.get_id() ? &db : db.get_object_by_id(box->get_parent_id()));
    }
}

// Merging one object into another must keep the tree a tree and must never
// delete the kept object.

TEST(WZDatabaseMerge, IntoItselfOrAnObjectBelowChangesNothing)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        int to;
        int from;
        bool warned;
    } cases[] = {
        {"an object into itself", 2, 2, false},
        {"into its child", 2, 1, true},
        {"into its grandchild", 3, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::BoxDoc doc;
        WZDatabase& db = doc.db;
        // Box 1 under the database holds box 2, which holds box 3.
        Box* boxes[4] = {nullptr, new Box(), new Box(), new Box()};
        ASSERT_EQ(db.add_object(boxes[1], &db, "K", "top", -1, "", -1), WZErrC_ok);
        ASSERT_EQ(db.add_object(boxes[2], boxes[1], "K", "m", -1, "", -1), WZErrC_ok);
        ASSERT_EQ(db.add_object(boxes[3], boxes[2], "K", "m", -1, "Build tree", -1), WZErrC_ok);
        get_wzerror()->clear_all();

        const int ret = db.merge_objects(c.to, c.from);
        EXPECT_EQ(iswzwarn(ret), c.warned);
        EXPECT_EQ(dbtest::take_error_text().empty(), !c.warned);
        for (int id = 1; id <= 3; ++id) {
            EXPECT_EQ(boxes[id]->get_obj_state(), WZDBObject::E_Normal) << id;
            EXPECT_EQ(boxes[id]->get_parent_id(), id - 1) << id;
            EXPECT_FALSE(db.is_ancestor(id, id)) << id;
        }
        EXPECT_EQ(boxes[1]->kids.m_object.size(), 1);
        EXPECT_EQ(db.get_undo_operation(), "Build tree");
    }
}

// Parent chains that loop can only come from a damaged file; the walks
// over children must still end.

TEST(WZDatabaseCycles, CloningALoopOfParentsEnds)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        int parentOf1; // the damaged parent id of box 1
        int managed;   // managed children of the copy of box 1
    } cases[] = {
        {"its own parent", 1, 1},
        {"a loop through its child", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::BoxDoc doc;
        WZDatabase& db = doc.db;
        Box* one = new Box();
        Box* two = new Box();
        ASSERT_EQ(db.add_object(one, &db, "K", "top", -1, "", -1), WZErrC_ok);
        ASSERT_EQ(db.add_object(two, one, "K", "m", -1, "", -1), WZErrC_ok);
        one->set_parent(db.get_object_by_id(c.parentOf1), "K", "m", &db);

        WZDBObject* copy = nullptr;
        ASSERT_EQ(db.clone_object(1, copy), WZErrC_ok);
        std::unique_ptr<WZDBObject> owned(copy);
        ASSERT_NE(copy, nullptr);
        int n = 0;
        while (WZDBObject* child = copy->extract_managed_child()) {
            std::unique_ptr<WZDBObject> c2(child);
            EXPECT_EQ(child->get_id(), 2);
            ++n;
        }
        EXPECT_EQ(n, c.managed);
    }
}
