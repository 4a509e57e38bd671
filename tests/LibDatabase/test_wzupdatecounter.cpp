// The process-wide change counter and an object's stamp.
#include "LibDatabase/db/wzupdatecounter.h"

#include <gtest/gtest.h>

TEST(WZUpdateCounter, FreshStampIsMinusOne)
{
    WZUpdateCounter counter;
    EXPECT_EQ(-1, counter.get_last_update());
    // The comparison is strict: a stamp of -1 is later than -2 but not later than -1 itself.
    EXPECT_FALSE(counter.has_changed_since(-1));
    EXPECT_TRUE(counter.has_changed_since(-2));
}

TEST(WZUpdateCounter, StampsOrderChangesAcrossObjects)
{
    WZUpdateCounter a;
    WZUpdateCounter b;
    a.mark_update();
    // Passing false reads the counter without moving it on, so the mark equals the stamp of a, and
    // b gets the next number.
    const long mark = WZUpdateCounter::get_counter(false);
    b.mark_update();
    EXPECT_EQ(a.get_last_update() + 1, b.get_last_update());
    EXPECT_FALSE(a.has_changed_since(mark));
    EXPECT_TRUE(b.has_changed_since(mark));
}

TEST(WZUpdateCounter, IncrementingCounterGivesConsecutiveValues)
{
    const long first = WZUpdateCounter::get_counter(true);
    const long second = WZUpdateCounter::get_counter(true);
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(second, WZUpdateCounter::get_counter(false));
}

TEST(WZUpdateCounter, RestoreAndCopyKeepTheStamp)
{
    WZUpdateCounter a;
    a.mark_update();
    WZUpdateCounter copy(a);
    EXPECT_EQ(a, copy);
    // restore_update puts back a given stamp even when it is lower than the one held. set_defaults
    // returns the stamp to -1, that of a fresh object.
    copy.restore_update(3);
    EXPECT_EQ(3, copy.get_last_update());
    copy.set_defaults(false);
    EXPECT_EQ(-1, copy.get_last_update());
}
