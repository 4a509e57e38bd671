// The base config of recurrence rules and the capabilities a rule has until
// a config gives it its own.
#include "tests/LibDate/repeattest.h"

#include <gtest/gtest.h>

TEST_F(RepeatTest, TheBaseCapabilitiesAreWholeDaysWithNoRangeChosen)
{
    const WZRepeatConfig base;
    EXPECT_EQ(WZDateRepeat::encode_capability(WZDateRepeat::E_RangeUnset, WZDateRepeat::E_LevelDays), 8);
    EXPECT_EQ(base.get_capability(), 8);
    const WZDateRepeat fresh;
    EXPECT_EQ(fresh.get_capabilities(), 8);
    EXPECT_EQ(WZDateRepeat(fresh).get_capabilities(), 8);
    // No range chosen reads as a single due date.
    EXPECT_EQ(fresh.get_range_type(), WZDateRepeat::E_RangeDue);
    EXPECT_EQ(fresh.get_level_type(), WZDateRepeat::E_LevelDays);

    // A stored rule reads, writes and behaves as before: no range chosen
    // writes no other end, and the base config keeps whole days.
    const struct
    {
        const char* stored;
        const char* written;
    } rows[] = {
        {"T=2@N=1@A=32400;", "T=2@N=1@A=32400;"},
        {"T=3@N=2@D=1,3;", "T=3@N=2@D=1,3;"},
        {"T=2@N=1@O=3610;", "T=2@N=1;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        const WZDateRepeat read = rule(row.stored);
        EXPECT_EQ(read.get_capabilities(), 8);
        EXPECT_EQ(read.to_string(), row.written);
        WZDateRepeat given(read);
        ASSERT_EQ(given.initialise(&base), WZErrC_ok);
        EXPECT_EQ(given.get_capabilities(), 8);
        EXPECT_TRUE(given.get_at_times().empty());
    }
}
