/*
 * Checks a store of tagged text values: reads with a fallback, overwriting, copying, equality and
 * the printed form.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "LibCore/values/wztagvalue.h"

namespace {

TEST(WZTagValue, TypedGettersUseTheDefaultOnlyForAbsentTags)
{
    WZTagValue values;
    EXPECT_DOUBLE_EQ(values.get_double("x", 1.5), 1.5);
    values.set("n", "");
    // An empty value still counts as present, so it reads as 0 and the default 5 is not used.
    EXPECT_EQ(values.get_int("n", 5), 0);
    EXPECT_EQ(values.get_int("m", 5), 5);
    EXPECT_EQ(values.get_string("n", "dflt"), "");
    EXPECT_EQ(values.get_string("m", "dflt"), "dflt");
    values.set("n", "7");
    values.set("n", "8");
    EXPECT_EQ(values.get_string("n", ""), "8");
    EXPECT_EQ(values.get_int("n", 0), 8);
    // The number is taken from the front of the text: 2.25kg reads as 2.25, or as 2 for an int.
    values.set("d", "2.25kg");
    EXPECT_DOUBLE_EQ(values.get_double("d", 0.0), 2.25);
    EXPECT_EQ(values.get_int("d", 9), 2);
}

TEST(WZTagValue, CopyEqualityAndDumpInTagOrder)
{
    WZTagValue values;
    values.set("b", "2");
    values.set("a", "1");
    WZTagValue copy(values);
    EXPECT_EQ(copy, values);
    copy.set("a", "other");
    EXPECT_FALSE(copy == values);
    std::ostringstream os;
    os << values;
    EXPECT_EQ(os.str(), "WZTagValue\n a: 1\n b: 2\n");
    copy.set_defaults(true);
    EXPECT_EQ(copy, WZTagValue());
}

} // namespace
