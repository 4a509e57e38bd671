// Saving a document under a new path keeps its journal and undo history
// with it, also when the new path has the same file name (and so the same
// scratch files) as the old one.
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

TEST(WZDatabaseSaveAs, UndoAfterSavingUnderANewPathUndoesOnlyTheLastOperation)
{
    wztest::TestClock clock;
    // Each case: the old path and the new one.
    struct Case
    {
        const char* name;
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {"same file name, other folder", wztest::temp_dir() + "/rev7saveas1.zavozar",
         wztest::temp_dir() + "/rev7saveas1.zavozar"},
        {"other file name", wztest::temp_dir() + "/rev7saveas2.zavozar", wztest::temp_dir() + "/rev7renamed.zavozar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        get_wzerror()->clear_all();
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(c.from, false));
        dbtest::add_objects(db, 2);
        ASSERT_EQ(WZErrC_ok, db.complete_operation("Add two"));
        ASSERT_EQ(WZErrC_ok, db.save_as(c.to, false));
        dbtest::add_objects(db, 1);
        ASSERT_EQ(WZErrC_ok, db.complete_operation("Add one"));
        ASSERT_EQ(4, db.get_nobjects());
        ASSERT_EQ(WZErrC_ok, db.undo());
        EXPECT_EQ(3, db.get_nobjects());
        ASSERT_EQ(WZErrC_ok, db.redo());
        EXPECT_EQ(4, db.get_nobjects());
        EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
        ASSERT_EQ(WZErrC_ok, db.unload());
        get_wzerror()->clear_all();
    }
}
