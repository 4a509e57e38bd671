// When periodic work on a database is due.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzupdatechecker.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

// Without initialise the checker has no database to work for, and then nothing makes an action
// due. That holds even after mark_action, which would otherwise force the next do_action, as the
// end of DataAndStructureChanges shows.
TEST(WZUpdateChecker, WithoutDatabaseNeverDue)
{
    WZUpdateChecker checker;
    EXPECT_FALSE(checker.action_required());
    EXPECT_FALSE(checker.do_action());
    checker.mark_action();
    EXPECT_FALSE(checker.do_action());
}

TEST(WZUpdateChecker, TimerWithTimeout)
{
    wztest::TestClock clock;
    WZDatabase db;
    WZUpdateChecker checker;
    checker.initialise(&db, WZUpdateChecker::UC_Timer, 60);
    // A fresh checker is due at once because its action time starts at 0. When do_action returns
    // true it has also recorded the action, so the question right after it is answered with false.
    EXPECT_TRUE(checker.do_action());
    EXPECT_FALSE(checker.action_required());
    // The time-out must be exceeded, not just reached: after 60 nothing is due, after 61 it is.
    clock.advance(60);
    EXPECT_FALSE(checker.action_required());
    clock.advance(1);
    EXPECT_TRUE(checker.do_action());
    EXPECT_FALSE(checker.action_required());
}

TEST(WZUpdateChecker, DataAndStructureChanges)
{
    wztest::TestClock clock;
    WZDatabase db;
    WZUpdateChecker data;
    data.initialise(&db, WZUpdateChecker::UC_DataChange, 0);
    WZUpdateChecker structure;
    // A negative time-out acts like 0. After the long wait below, this checker is still not due.
    structure.initialise(&db, WZUpdateChecker::UC_StructureChange, -5);
    EXPECT_TRUE(data.do_action());
    EXPECT_TRUE(structure.do_action());
    EXPECT_FALSE(data.action_required());
    EXPECT_FALSE(structure.action_required());

    clock.advance(100000); // no time-out: time alone makes nothing due
    EXPECT_FALSE(data.action_required());

    // A change of data makes the data checker due and leaves the structure checker alone, so the
    // two kinds are told apart.
    db.mark_changed("here", true);
    EXPECT_TRUE(data.action_required());
    EXPECT_FALSE(structure.action_required());
    EXPECT_TRUE(data.do_action());
    EXPECT_FALSE(data.action_required());

    db.mark_db_structure_change(db);
    EXPECT_TRUE(structure.do_action());

    // No change has come since the last data action, so it is mark_action that makes this one due.
    data.mark_action();
    EXPECT_TRUE(data.do_action());
    EXPECT_FALSE(data.action_required());
}

TEST(WZUpdateChecker, CopiesCompareWithoutTheActionTime)
{
    wztest::TestClock clock;
    WZDatabase db;
    WZUpdateChecker a;
    a.initialise(&db, WZUpdateChecker::UC_Timer, 10);
    WZUpdateChecker b(a);
    EXPECT_TRUE(a == b);
    a.do_action(); // changes the action time and the last action
    // Assignment takes over the last action but not the action time, and equality leaves that time
    // out.
    b = a;
    EXPECT_TRUE(a == b);
    // b's own action time is still 0: its time-out has run out, a's has not.
    EXPECT_TRUE(b.action_required());
    EXPECT_FALSE(a.action_required());
}
