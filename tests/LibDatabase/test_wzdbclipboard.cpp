// The object clipboard: pasting cut and copied objects and the lists of
// possible children.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbclipboard.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

namespace {

// The window layer's part: filling the lists on copy and cut.
class TestClipboard : public WZDBClipboard
{
public:
    explicit TestClipboard(WZDatabase& db)
        : WZDBClipboard(db)
    {
    }
    // A copy drops any cut marks, so ids from an earlier cut no longer count as cut.
    void copy(std::vector<int> ids)
    {
        m_id.set_ids(ids);
        m_wereCopied = true;
        m_cutID.clear();
    }
    // The ids go into both lists: m_id is what a paste works from, m_cutID what is_cut answers
    // from. As is_cut is static, the marks are not tied to one clipboard.
    void cut(std::vector<int> ids)
    {
        m_id.set_ids(ids);
        m_cutID.set_ids(ids);
        m_wereCopied = false;
    }
};

struct Boxes : dbtest::BoxDoc
{
    // A chain of 1, 2 and 3, each inside the one before, with 4 beside it. The ids follow the
    // order of adding, and box(1) and box(2) rely on that while the tree is being built.
    Boxes()
    {
        add(&db);    // 1
        add(box(1)); // 2
        add(box(2)); // 3
        add(&db);    // 4
        // Closing the step makes "Build" the name undo reports, so a test can tell whether a paste
        // recorded anything after it.
        EXPECT_EQ(WZErrC_ok, db.complete_operation("Build"));
    }
    dbtest::Box* box(int id) { return dynamic_cast<dbtest::Box*>(db.get_object_by_id(id)); }
    // The spec id of -1 leaves each box without a spec, which the refused pastes below depend on.
    void add(WZDBObject* parent) { db.add_object(new dbtest::Box(), parent, "K", "m", -1, "", -1); }
};

} // namespace

TEST(WZDBClipboard, CutObjectsAreNeverPastedIntoThemselves)
{
    wztest::TestClock clock;
    Boxes b;
    TestClipboard clip(b.db);
    clip.cut({1});
    EXPECT_TRUE(WZDBClipboard::is_cut(1));
    // The cut object itself, its child and its grandchild: the refusal has to reach all the way
    // down, not just one level.
    for (int target : {1, 2, 3}) {
        WZPtrArray<WZDBObject> out;
        const int ret = clip.do_paste(b.box(target), out, "m");
        // The refusal comes back as a warning and is not thrown, unlike the missing spec in the
        // next test.
        EXPECT_TRUE(iswzwarn(ret)) << target;
        EXPECT_FALSE(iswzerr(ret)) << target;
        EXPECT_EQ(dbtest::take_error_text(), "Cannot paste object 1 into itself or one of its own children.");
        EXPECT_EQ(out.size(), 0);
        const int asRet = clip.do_paste_as(b.box(target), out, "m", "Spec");
        EXPECT_TRUE(iswzwarn(asRet)) << target;
        // Clears what do_paste_as reported, so that the next round reads only its own message.
        get_wzerror()->clear_all();
    }
    // Nothing moved, nothing recorded, the cut still waits.
    EXPECT_EQ(b.box(1)->get_parent_id(), 0);
    EXPECT_EQ(b.box(2)->get_parent_id(), 1);
    EXPECT_TRUE(WZDBClipboard::is_cut(1));
    EXPECT_EQ(b.db.get_undo_operation(), "Build");
}

TEST(WZDBClipboard, PasteWithoutSpecsAndWithoutObjects)
{
    wztest::TestClock clock;
    Boxes b;
    TestClipboard clip(b.db);
    WZPtrArray<WZDBObject> out;
    // An object without a spec cannot be pasted.
    clip.copy({2});
    EXPECT_THROW(clip.do_paste(b.box(4), out, "m"), WZErrDetails);
    EXPECT_EQ(dbtest::take_error_text(), "Missing spec or member tag.");

    // Ids without objects: nothing pasted, yet the paste is recorded.
    clip.cut({77});
    // The id 77 belongs to no object, so the missing tag is never complained about. The cut is
    // still used up: 77 loses its mark.
    ASSERT_EQ(clip.do_paste(b.box(4), out, ""), WZErrC_ok);
    EXPECT_EQ(out.size(), 0);
    EXPECT_FALSE(WZDBClipboard::is_cut(77));
    EXPECT_EQ(b.db.get_undo_operation(), "Paste objects");
    EXPECT_FALSE(clip.get_was_copied());

    // Pasting as a spec that does not exist pastes nothing and turns the
    // clipboard into copies.
    clip.cut({2});
    ASSERT_EQ(clip.do_paste_as(b.box(4), out, "m", ""), WZErrC_ok);
    EXPECT_TRUE(clip.get_was_copied());
    EXPECT_EQ(b.box(2)->get_parent_id(), 1);

    // A second clipboard on the same database starts empty although clip still holds an id, so the
    // ids to paste belong to each clipboard.
    TestClipboard empty(b.db);
    EXPECT_THROW(empty.do_paste_as(b.box(4), out, "m", "S"), WZErrDetails);
    EXPECT_EQ(dbtest::take_error_text(), "No object on the clipboard.");
    // Box 1 has no spec, so there are no child slots to offer in either list.
    EXPECT_TRUE(WZDBClipboard::get_possible_children(b.db, *b.box(1)).empty());
    EXPECT_TRUE(clip.get_matching_children(*b.box(1)).empty());
}

// An entry is a spec name, a member tag and a text that finalise_list fills in. The text shows
// what tells the entries apart, and both parts when both differ: X with A and Y with B become "B
// (Y)" and "A (X)". The order is descending, so "abc" comes before "ab".
TEST(WZDBClipboard, FinaliseListOrdersAndLabels)
{
    using E = WZDBClipboard::ListEntry;
    const struct
    {
        const char* name;
        std::vector<E> in;
        std::vector<std::string> texts;
    } cases[] = {
        {"same spec shows member tags", {{"S", "A", ""}, {"S", "B", ""}}, {"B", "A"}},
        {"same member tag shows specs", {{"X", "M", ""}, {"Y", "M", ""}}, {"Y", "X"}},
        {"both differ", {{"X", "A", ""}, {"Y", "B", ""}}, {"B (Y)", "A (X)"}},
        {"single entry", {{"X", "A", ""}}, {"A"}},
        {"longer tag first", {{"S", "ab", ""}, {"S", "abc", ""}}, {"abc", "ab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // finalise_list changes the list in place, and the cases are const, so it works on a copy.
        std::vector<E> list = c.in;
        WZDBClipboard::finalise_list(list);
        std::vector<std::string> texts;
        for (const E& e : list)
            texts.push_back(e.m_text);
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}
