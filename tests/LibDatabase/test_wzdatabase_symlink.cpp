// A document reached through another path to the same file (a linked
// folder) is the same document: its journal is replayed, not set aside.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(WZDatabasePaths, AJournalIsReplayedWhenTheDocumentIsOpenedThroughALinkedFolder)
{
    wztest::TestClock clock;
    const std::string real = wztest::temp_dir();
    const std::string linked = wztest::temp_dir() + "/linked";
    ASSERT_EQ(0, ::symlink(real.c_str(), linked.c_str()));
    {
        // Operations recorded in the journal, then the run ends without a save.
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(real + "/rev7linked.zavozar", false));
        dbtest::add_objects(db, 2);
        ASSERT_EQ(WZErrC_ok, db.complete_operation("Add"));
    }
    get_wzerror()->clear_all();
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(linked + "/rev7linked.zavozar", false, "", true, true, false));
    EXPECT_EQ(3, db.get_nobjects());
    EXPECT_TRUE(db.scratch_files_owned());
    EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
}
