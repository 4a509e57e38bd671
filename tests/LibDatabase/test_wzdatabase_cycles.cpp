// Parent chains that loop can only come from a damaged file; the walks
// over children must still end.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <memory>

using dbtest::Box;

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
