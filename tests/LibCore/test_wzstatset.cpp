/*
 * Checks two containers that add up counts per value. WZCountSet compares and prints by key,
 * whatever the order of addition, while WZStatSet keeps its entries in the order first added,
 * which decides equality, the printed text and ties for the mode. The statistics of WZStatSet
 * weight each value by its count.
 */
#include "LibCore/values/wzcountset.h"
#include "LibCore/values/wzstatset.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

TEST(WZCountSet, AddsCountsPerKey)
{
    WZCountSet set(10);
    set.add(3, 2);
    // Counts are signed and add up: 2 and -1 leave 1.
    set.add(3, -1);
    set.add(-4, 5);
    EXPECT_EQ(set.count(3), 1);
    EXPECT_EQ(set.count(-4), 5);
    EXPECT_EQ(set.count(7), 0);

    set.set_defaults(true);
    EXPECT_EQ(set.count(3), 0);
    EXPECT_EQ(set.count(-4), 0);
}

TEST(WZCountSet, EqualityIgnoresTheOrderOfAdditionAndTheSizeArgument)
{
    WZCountSet a(1), b(99), c(1);
    a.add(1, 1);
    a.add(2, 3);
    b.add(2, 3);
    b.add(1, 1);
    c.add(1, 1);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    WZCountSet copy(a);
    EXPECT_TRUE(copy == a);
    c = a;
    EXPECT_TRUE(c == a);
}

TEST(WZCountSet, DumpListsOneLinePerKeyInKeyOrder)
{
    WZCountSet set;
    set.add(5, 2);
    set.add(-1, 7);
    std::ostringstream os;
    os << set;
    EXPECT_EQ(os.str(), "WZCountSet\n count: [-1] = 7\n count: [5] = 2\n");
}

TEST(WZStatSet, MergesEqualValuesAndAnswersTheStatistics)
{
    WZStatSet set;
    set.add(2.5, 1);
    set.add(1.0, 3);
    set.add(2.5, 2);
    EXPECT_EQ(set.size(), 2);
    EXPECT_DOUBLE_EQ(set.mode(), 2.5); // equal counts: the first entry wins
    // The sum 2.5 * 3 + 1.0 * 3 = 10.5 is divided by the total count 6, not by the 2 entries.
    EXPECT_DOUBLE_EQ(set.get_average(), 1.75);
    EXPECT_DOUBLE_EQ(set.get_minimum(), 1.0);
    EXPECT_DOUBLE_EQ(set.get_maximum(), 2.5);
    // A rank is 1 plus the counts of the entries strictly below the value, or strictly above it
    // for rank_high(): here 3 + 1 = 4, and for rank_high(0.0) all 6 + 1 = 7.
    EXPECT_EQ(set.rank_low(2.5), 4);
    EXPECT_EQ(set.rank_high(1.0), 4);
    EXPECT_EQ(set.rank_low(1.0), 1); // equal values are not counted
    EXPECT_EQ(set.rank_high(0.0), 7);

    std::ostringstream os;
    os << set;
    EXPECT_EQ(os.str(), "WZStatSet\n entry[0]: 2.5,3\n entry[1]: 1,3\n");
}

TEST(WZStatSet, EdgeCasesOfEmptyNegativeAndZeroCountSets)
{
    WZStatSet empty;
    // With no entries the minimum is the largest double and the maximum the lowest, so the two are
    // the wrong way round and neither is a value of the set.
    EXPECT_EQ(empty.get_minimum(), std::numeric_limits<double>::max());
    EXPECT_EQ(empty.get_maximum(), std::numeric_limits<double>::lowest());
    EXPECT_EQ(empty.mode(), 0.0);
    EXPECT_EQ(empty.get_average(), 0.0);

    WZStatSet negative;
    negative.add(-3.0, 1);
    negative.add(-1.5, 1);
    // A search for the maximum that started from 0 would miss -1.5, as all values here are
    // negative.
    EXPECT_DOUBLE_EQ(negative.get_maximum(), -1.5);
    EXPECT_DOUBLE_EQ(negative.get_minimum(), -3.0);

    // Counts that add up to 0 give the undivided sum; no count above 0, no mode.
    WZStatSet zero;
    zero.add(4.0, 1);
    zero.add(2.0, -1);
    // The sum is 4.0 * 1 + 2.0 * -1 = 2.0 and the counts cancel out.
    EXPECT_DOUBLE_EQ(zero.get_average(), 2.0);
    WZStatSet nonPositive;
    nonPositive.add(9.0, 0);
    nonPositive.add(8.0, -2);
    EXPECT_EQ(nonPositive.mode(), 0.0);
}

TEST(WZStatSet, EqualityDependsOnTheOrderOfEntries)
{
    WZStatSet a, b;
    a.add(1.0, 1);
    a.add(2.0, 1);
    b.add(2.0, 1);
    b.add(1.0, 1);
    EXPECT_FALSE(a == b);
    WZStatSet copy(a);
    EXPECT_TRUE(copy == a);
}
