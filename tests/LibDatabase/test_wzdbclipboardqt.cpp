// The document window's object clipboard: the checks before a cut, the cut
// marks, and a cut that deletes at once.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/qt/wzdbclipboardqt.h"
#include "LibObject/object/wzidlist.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

WZIdList ids_of(const std::vector<int>& ids)
{
    WZIdList list;
    list.set_ids(ids);
    return list;
}

// A holder box with one box in a mandatory slot of its spec, and two free
// boxes; `id` maps the names used below (1 holder, 2 its child, 3 and 4
// free; 99 none) to the document's ids.
struct Clipped : dbtest::BoxDoc
{
    Clipped()
    {
        add_spec("Item", "$<a> = init(\"1\");\n");
        const int holder = add_spec("Holder", "$[m] = ${Item};\n");
        WZDBObject* top = add(&db, holder);
        add(top, -1);
        add(&db, -1);
        add(&db, -1);
        EXPECT_EQ(db.complete_operation("Build"), WZErrC_ok);
    }
    ~Clipped() { clip.cancel_cut(); } // the cut marks are shared by the process

    int add_spec(const std::string& name, const std::string& text)
    {
        auto* spec = new WZObjectSpec(name);
        spec->set_text(text);
        EXPECT_EQ(db.add_objectspec(spec), WZErrC_ok);
        EXPECT_EQ(db.parse_objectspec(*spec, nullptr), WZErrC_ok);
        return spec->get_id();
    }
    WZDBObject* add(WZDBObject* parent, int specId)
    {
        auto* box = new dbtest::Box();
        EXPECT_EQ(db.add_object(box, parent, "K", "m", specId, "", -1), WZErrC_ok);
        m_ids.push_back(box->get_id());
        return box;
    }
    int id(int name) const { return name >= 1 && name <= 4 ? m_ids[name - 1] : 999; }
    WZIdList ids(const std::vector<int>& names) const
    {
        std::vector<int> ids;
        for (int name : names)
            ids.push_back(id(name));
        return ids_of(ids);
    }
    bool deleted(int name) const { return db.get_object_by_id(id(name))->get_obj_state() == WZDBObject::E_Deleted; }
    bool cut(int name) const { return WZDBClipboard::is_cut(id(name)); }

    std::vector<int> m_ids;

    wztest::TestClock clock;
    WZDBClipboardQt clip{db};
};

} // namespace

TEST(WZDBClipboardQt, RefusedCutsSayWhyAndChangeNothing)
{
    const struct
    {
        const char* name;
        std::vector<int> ids;
        const char* message; // null: the text naming the mandatory object
    } rows[] = {
        {"empty selection", {}, "You must select and entry to remove."},
        {"no such object", {99}, "You must select and entry to remove."},
        {"one mandatory object", {2}, "That object is mandatory and cannot be removed."},
        {"a mandatory object among several", {3, 2}, nullptr},
        {"an unknown id after a good one", {3, 99}, "You must select and entry to remove."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Clipped c;
        ASSERT_EQ(c.clip.cut_objects(c.ids({4}), false), WZErrC_ok);
        docwin::BoxAnswerer box("OK");
        EXPECT_EQ(c.clip.cut_objects(c.ids(row.ids), true), WZErrC_ok);
        EXPECT_EQ(box.m_title, "Cut Object");
        EXPECT_EQ(box.m_message, row.message != nullptr
                                     ? row.message
                                     : "Object " + std::to_string(c.id(2)) + " is mandatory and cannot be removed.");
        // The earlier cut stands and nothing was deleted.
        EXPECT_TRUE(c.cut(4));
        EXPECT_FALSE(c.cut(3));
        EXPECT_FALSE(c.clip.get_was_copied());
        for (int id : {1, 2, 3, 4})
            EXPECT_FALSE(c.deleted(id)) << id;
        EXPECT_EQ(c.db.get_undo_operation(), "Build");
    }
}

TEST(WZDBClipboardQt, CopyClearsTheCutMarksAndCancelClearsBoth)
{
    Clipped c;
    ASSERT_EQ(c.clip.cut_object(WZId(c.id(3), -1, -1), false), WZErrC_ok);
    EXPECT_TRUE(c.clip.objects_cut());
    EXPECT_TRUE(c.cut(3));
    EXPECT_FALSE(c.deleted(3)) << "a plain cut deletes nothing";

    ASSERT_EQ(c.clip.copy_objects(c.ids({4})), WZErrC_ok);
    EXPECT_FALSE(c.clip.objects_cut());
    EXPECT_FALSE(c.cut(3));
    EXPECT_TRUE(c.clip.get_was_copied());
    EXPECT_TRUE(c.clip.clipboard_has_object());

    ASSERT_EQ(c.clip.cut_objects(c.ids({3}), false), WZErrC_ok);
    ASSERT_EQ(c.clip.cancel_cut(), WZErrC_ok);
    EXPECT_FALSE(c.clip.objects_cut());
    EXPECT_FALSE(c.clip.clipboard_has_object());
}

TEST(WZDBClipboardQt, CutThatDeletesNowIsOneUndoableStep)
{
    Clipped c;
    ASSERT_EQ(c.clip.cut_objects(c.ids({3, 1, 4}), true), WZErrC_ok);
    for (int id : {1, 2, 3, 4})
        EXPECT_TRUE(c.deleted(id)) << id;
    EXPECT_EQ(c.db.get_undo_operation(), "Delete Objects");
    EXPECT_TRUE(c.cut(1));
    EXPECT_TRUE(c.cut(4));
    EXPECT_FALSE(c.clip.get_was_copied());

    ASSERT_EQ(c.db.undo(), WZErrC_ok);
    for (int id : {1, 2, 3, 4})
        EXPECT_FALSE(c.deleted(id)) << id;
    EXPECT_EQ(c.db.get_undo_operation(), "Build");
}

// An object open in an editor cannot be deleted: the cut stops there and
// says so, what it deleted before stays one undoable step, and the
// clipboard keeps what it held.
TEST(WZDBClipboardQt, RefusedDeleteStopsTheCutAndReports)
{
    Clipped c;
    ASSERT_EQ(c.clip.copy_objects(c.ids({1})), WZErrC_ok);
    ASSERT_EQ(c.db.edit_object(c.id(4), false, 7), WZErrC_ok);
    const auto refused = dbtest::outcome([&] { return c.clip.cut_objects(c.ids({3, 4}), true); });
    EXPECT_TRUE(iswzwarn(refused.first));
    EXPECT_NE(refused.second.find("Could not lock for ID"), std::string::npos) << refused.second;
    EXPECT_TRUE(c.deleted(3));
    EXPECT_FALSE(c.deleted(4));
    EXPECT_EQ(c.db.get_undo_operation(), "Delete Objects");
    EXPECT_FALSE(c.clip.objects_cut());
    EXPECT_TRUE(c.clip.get_was_copied());
    ASSERT_EQ(c.db.revert_object(c.id(4)), WZErrC_ok);
}
