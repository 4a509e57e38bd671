// The edit lock: refused while held, whatever id asks.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzlockable.h"
#include "tests/LibDatabase/dbtestutil.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(WZLockable, SecondLockIsRefusedEvenWithTheSameId)
{
    WZLockable lock;
    ASSERT_EQ(WZErrC_ok, lock.lock(5));
    // The lock is not re-entrant: asking again with the holder's own id 5 throws just as a foreign
    // id does.
    EXPECT_THROW(lock.lock(5), WZErrDetails);
    EXPECT_EQ(WZLockable::WZErrC_ObjectLocked, get_wzerror()->get_code());
    EXPECT_EQ("Could not lock for ID 5", dbtest::take_error_text());
    EXPECT_TRUE(lock.is_locked());
    EXPECT_EQ(5, lock.get_lock_id());
    // The message names the id that asked (7), while get_lock_id() still gives the holder (5), so
    // a refused call must leave the held lock unchanged.
    EXPECT_THROW(lock.lock(7), WZErrDetails);
    EXPECT_EQ("Could not lock for ID 7", dbtest::take_error_text());
    EXPECT_EQ(5, lock.get_lock_id());
}

TEST(WZLockable, UnlockOfAnUnlockedObjectFails)
{
    WZLockable lock;
    // Unlocking a fresh object throws instead of returning a code, so callers must pair each
    // unlock with a successful lock.
    EXPECT_THROW(lock.unlock(), WZErrDetails);
    EXPECT_EQ(WZLockable::WZErrC_ObjectNotLocked, get_wzerror()->get_code());
    EXPECT_EQ("Object already unlocked.", dbtest::take_error_text());
    // -1 is accepted as an id and is also what get_lock_id() gives after the unlock, so only
    // is_locked() tells the two states apart.
    ASSERT_EQ(WZErrC_ok, lock.lock(-1));
    ASSERT_EQ(WZErrC_ok, lock.unlock());
    EXPECT_FALSE(lock.is_locked());
    EXPECT_EQ(-1, lock.get_lock_id());
}

TEST(WZLockable, CodesAreRegisteredInOrderWithTheirMessages)
{
    // Only the order of the two codes is pinned, not their numbers.
    EXPECT_LT(WZLockable::WZErrC_ObjectNotLocked, WZLockable::WZErrC_ObjectLocked);
    EXPECT_EQ("Attempting to edit a record that is not locked.",
              get_wzerror()->get_code(WZLockable::WZErrC_ObjectNotLocked).get_description());
    EXPECT_EQ("The specified record is locked elsewhere.",
              get_wzerror()->get_code(WZLockable::WZErrC_ObjectLocked).get_description());
}

TEST(WZLockable, DumpShowsIdAndState)
{
    WZLockable lock;
    ASSERT_EQ(WZErrC_ok, lock.lock(3));
    std::ostringstream os;
    lock.dump(os, 0);
    // Dumped while the lock is held: a held lock prints state 0, with the id given to lock().
    EXPECT_EQ("WZLockable\n id:    3\n state: 0\n", os.str());
    ASSERT_EQ(WZErrC_ok, lock.unlock());
}
