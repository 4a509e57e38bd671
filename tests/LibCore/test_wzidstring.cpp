/*
 * Checks an ordered list of id and name pairs through lookups by row, id and name, duplicate
 * entries, appending, sorting, equality and the text dump. The lookup, append and dump tests start
 * from the same two-entry helper list, while the duplicate test fills its own. No state passes
 * from one test to another.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "LibCore/values/wzidstring.h"

namespace {

WZIdString schedules()
{
    WZIdString list;
    list.add(WZId(1, -1, -1), "Daily");
    list.add(WZId(2, -1, -1), "Weekly");
    return list;
}

TEST(WZIdString, LooksUpRowsIdsAndNames)
{
    const WZIdString list = schedules();
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list.get_row_name(1), "Weekly");
    EXPECT_EQ(list.get_row_name(2), "");
    EXPECT_EQ(list.get_row_name(-1), "");
    EXPECT_EQ(list.get_row_id(0), WZId(1, -1, -1));
    // Addresses are compared because a miss returns a reference to the one shared empty id;
    // comparing values would also accept a separate empty object.
    EXPECT_EQ(&list.get_row_id(5), &WZId::C_Empty);
    EXPECT_EQ(&list.get_row_id(-1), &WZId::C_Empty);
    EXPECT_EQ(list.get_id_row(WZId(2, -1, -1)), 1);
    EXPECT_EQ(list.get_id_row(WZId(2, 0, -1)), -1); // no wildcards
    EXPECT_EQ(list.get_id_name(WZId(1, -1, -1)), "Daily");
    EXPECT_EQ(list.get_id_name(WZId(3, -1, -1)), "");
    EXPECT_EQ(list.get_name_id("Weekly"), WZId(2, -1, -1));
    EXPECT_EQ(&list.get_name_id("weekly"), &WZId::C_Empty); // names compare exactly
}

TEST(WZIdString, DuplicatesGiveTheFirstEntry)
{
    WZIdString list;
    list.add(WZId(7, -1, -1), "first");
    list.add(WZId(7, -1, -1), "second");
    list.add(WZId(8, -1, -1), "first");
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list.get_id_row(WZId(7, -1, -1)), 0);
    EXPECT_EQ(list.get_id_name(WZId(7, -1, -1)), "first");
    EXPECT_EQ(list.get_name_id("first"), WZId(7, -1, -1));
}

TEST(WZIdString, AppendSortAndEquality)
{
    WZIdString list;
    list.add(WZId(1, -1, -1), "b");
    list.add(WZId(2, -1, -1), "B");
    list.add(WZId(3, -1, -1), "a");
    // Copied before the sort, so it keeps the order b, B, a for the inequality check further down.
    WZIdString copy(list);
    EXPECT_EQ(copy, list);
    list.sort();
    // Byte order puts 'B' (66) before 'a' (97) and 'b' (98); a sort that ignored case would start
    // with "a".
    EXPECT_EQ(list.get_row_name(0), "B");
    EXPECT_EQ(list.get_row_name(1), "a");
    EXPECT_EQ(list.get_row_name(2), "b");
    EXPECT_EQ(list.get_row_id(0), WZId(2, -1, -1));
    EXPECT_FALSE(copy == list); // same entries, other order
    copy.append(schedules());
    EXPECT_EQ(copy.size(), 5);
    EXPECT_EQ(copy.get_row_name(4), "Weekly");
    copy.append(copy); // appending itself doubles the list
    EXPECT_EQ(copy.size(), 10);
    EXPECT_EQ(copy.get_row_name(9), "Weekly");
    copy.set_defaults(true);
    EXPECT_EQ(copy.size(), 0);
    WZIdString empty;
    empty.sort();
    EXPECT_EQ(empty, copy);
    EXPECT_FALSE(WZIdEntry(WZId(1, -1, -1), "x") == WZIdEntry(WZId(1, 0, -1), "x"));
    // The name decides the order here: "ab" sorts before "abc" although its id, 9, is the larger.
    EXPECT_TRUE(WZIdEntry(WZId(9, -1, -1), "ab") < WZIdEntry(WZId(1, -1, -1), "abc"));
}

TEST(WZIdString, DumpNestsEachEntry)
{
    std::ostringstream os;
    os << schedules();
    EXPECT_EQ(os.str(), "WZIdString\n"
                        " entry[0]\n"
                        "    WZIdEntry\n"
                        "     id:   1/-1/-1/\n"
                        "     name: Daily\n"
                        " entry[1]\n"
                        "    WZIdEntry\n"
                        "     id:   2/-1/-1/\n"
                        "     name: Weekly\n");
}

} // namespace
