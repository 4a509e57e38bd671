// Editing an object: lock and back up, then commit or revert.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

// Changes three things during an edit and reverts. The added link and the deleted state go back to
// what the backup holds, but the id stays at 9 and does not return to 3.
TEST(WZDBObjectEdit, RevertRestoresTheRecordButKeepsTheId)
{
    wztest::TestClock clock;
    WZDBObject object;
    object.set_id(3, WZDateUtils::now(), true);
    // This link exists before the edit, so the revert must leave exactly one: neither none nor the
    // two present during the edit.
    object.add_link(1, "a");
    ASSERT_EQ(WZErrC_ok, object.edit(-1, false));
    EXPECT_TRUE(object.is_edited());
    ASSERT_NE(nullptr, object.get_backup());
    object.add_link(2, "b");
    object.set_state(WZDBObject::E_Deleted);
    object.set_id(9, WZDateUtils::now(), false);
    ASSERT_EQ(WZErrC_ok, object.revert());
    EXPECT_EQ(1u, object.get_all_links().size());
    EXPECT_EQ(WZDBObject::E_Normal, object.get_obj_state());
    EXPECT_EQ(9, object.get_id());
    EXPECT_FALSE(object.is_edited());
    EXPECT_EQ(nullptr, object.get_backup());
}

TEST(WZDBObjectEdit, CommitKeepsChangesAndStamps)
{
    wztest::TestClock clock;
    WZDBObject object;
    // The first argument is the id that holds the lock, the second says that the object was
    // created by this edit; the commit has to clear that flag.
    ASSERT_EQ(WZErrC_ok, object.edit(4, true));
    EXPECT_EQ(4, object.get_lock_id());
    object.add_link(2, "b");
    const long before = object.get_last_update();
    // Moves the clock on, so that the modify time can only match if the commit itself sets it.
    clock.advance(30);
    ASSERT_EQ(WZErrC_ok, object.commit());
    EXPECT_EQ(1u, object.get_all_links().size());
    EXPECT_GT(object.get_last_update(), before);
    EXPECT_EQ(WZDateUtils::now(), object.get_modify_time());
    EXPECT_FALSE(object.get_created());
    EXPECT_FALSE(object.is_edited());
}

TEST(WZDBObjectEdit, RefusedSecondEditKeepsTheRunningEditsFlag)
{
    WZDBObject object;
    ASSERT_EQ(WZErrC_ok, object.edit(-1, false));
    const WZDBObject* backup = object.get_backup();
    // The object is already locked, and the same lock id does not help. The refusal must come
    // before the created flag or the backup is touched, or the running edit would be reverted as a
    // creation.
    EXPECT_THROW(object.edit(-1, true), WZErrDetails);
    EXPECT_EQ("Could not lock for ID -1", dbtest::take_error_text());
    EXPECT_FALSE(object.get_created());
    EXPECT_EQ(backup, object.get_backup());
    ASSERT_EQ(WZErrC_ok, object.revert());
    EXPECT_FALSE(object.get_created());
}

// Revert on the object leaves the flag set, whereas commit clears it.
TEST(WZDBObjectEdit, RevertAfterCreatedEditKeepsTheFlag)
{
    WZDBObject object;
    ASSERT_EQ(WZErrC_ok, object.edit(-1, true));
    ASSERT_EQ(WZErrC_ok, object.revert());
    EXPECT_TRUE(object.get_created());
}

TEST(WZDBObjectEdit, CommitOrRevertWithoutEditFails)
{
    for (bool commit : {true, false}) {
        WZDBObject object;
        object.set_id(6, WZDate(), true);
        // The conditional runs just one of the two calls, each on a new unlocked object, and both
        // must give the same error code and text.
        EXPECT_THROW(commit ? object.commit() : object.revert(), WZErrDetails);
        EXPECT_EQ(WZLockable::WZErrC_ObjectNotLocked, get_wzerror()->get_code());
        EXPECT_EQ("The object 6 was not locked.", dbtest::take_error_text());
    }
}

// On revert, the created flag decides between restoring an object and marking it deleted. The kept
// object is edited without it and returns to normal; the fresh one is edited with it and ends as
// deleted, though its pointer can still be read.
TEST(WZDBObjectEdit, DatabaseRevertOfACreatedObjectDeletesIt)
{
    wztest::TestClock clock;
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load("", false, "", false, false, false));
    dbtest::add_objects(db, 2);
    WZDBObject* kept = db.get_object_by_index(1);
    WZDBObject* fresh = db.get_object_by_index(2);
    ASSERT_EQ(WZErrC_ok, db.edit_object(kept->get_id(), false, -1));
    // A refused second edit that claims creation must not make the revert
    // delete an object that existed before.
    EXPECT_THROW(db.edit_object(kept->get_id(), true, -1), WZErrDetails);
    get_wzerror()->clear_all();
    // The refused call must leave the first edit open, or the revert below would fail for want of
    // a lock.
    EXPECT_TRUE(db.object_edited());
    ASSERT_EQ(WZErrC_ok, db.revert_object(kept->get_id()));
    EXPECT_EQ(WZDBObject::E_Normal, kept->get_obj_state());

    ASSERT_EQ(WZErrC_ok, db.edit_object(fresh->get_id(), true, -1));
    ASSERT_EQ(WZErrC_ok, db.revert_object(fresh->get_id()));
    EXPECT_EQ(WZDBObject::E_Deleted, fresh->get_obj_state());
    EXPECT_FALSE(db.object_edited());

    EXPECT_THROW(db.edit_object(999, false, -1), WZErrDetails);
    EXPECT_EQ("Could not edit - Object ID 999 not found.", dbtest::take_error_text());
}
