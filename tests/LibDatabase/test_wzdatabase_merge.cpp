// Merging one object into another must keep the tree a tree and must never
// delete the kept object.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

using dbtest::Box;

// Tries merges that would loop the tree and checks that nothing moves. Each case builds a fresh
// chain of three nested boxes and calls merge_objects with the id to keep first and the id to
// merge away second. Merging a box into itself passes silently, while merging one into a box below
// it must warn.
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
        // Only this last add names an operation, so its label must still be the one to undo after
        // the merge.
        ASSERT_EQ(db.add_object(boxes[3], boxes[2], "K", "m", -1, "Build tree", -1), WZErrC_ok);
        get_wzerror()->clear_all();

        const int ret = db.merge_objects(c.to, c.from);
        EXPECT_EQ(iswzwarn(ret), c.warned);
        EXPECT_EQ(dbtest::take_error_text().empty(), !c.warned);
        for (int id = 1; id <= 3; ++id) {
            EXPECT_EQ(boxes[id]->get_obj_state(), WZDBObject::E_Normal) << id;
            // Ids follow the order of adding: box 3 has parent 2, and box 1 has parent 0, the
            // database.
            EXPECT_EQ(boxes[id]->get_parent_id(), id - 1) << id;
            EXPECT_FALSE(db.is_ancestor(id, id)) << id;
        }
        EXPECT_EQ(boxes[1]->kids.m_object.size(), 1);
        EXPECT_EQ(db.get_undo_operation(), "Build tree");
    }
}
