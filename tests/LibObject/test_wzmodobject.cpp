// The modification baseline.
#include "tests/LibObject/objtestclasses.h"

#include "LibObject/object/wzmodobject.h"

using ModObjectTest = ObjTest;

TEST_F(ModObjectTest, ReportsChangesToStoredMembersOnly)
{
    // Without a recorded baseline there is nothing to compare with, so the object counts as
    // modified.
    WZModObject mod;
    EXPECT_TRUE(mod.is_modified());

    TstOther object;
    object.m_value = 4;
    EXPECT_EQ(WZErrC_ok, mod.record_baseline(&object));
    EXPECT_FALSE(mod.is_modified());
    object.m_value = 5;
    EXPECT_TRUE(mod.is_modified());
    // The comparison is by content: going from 5 back to 4 matches the baseline again, so an
    // earlier change leaves no lasting mark.
    object.m_value = 4;
    EXPECT_FALSE(mod.is_modified());
    object.m_fallback = true; // not part of the text form
    EXPECT_FALSE(mod.is_modified());

    // The copy takes the baseline along and answers like its source.
    WZModObject copy(mod);
    EXPECT_TRUE(copy == mod);
    EXPECT_FALSE(copy.is_modified());
    WZModObject empty;
    WZModObject empty2;
    EXPECT_TRUE(empty == empty2);
    EXPECT_FALSE(empty == mod);
}

TEST_F(ModObjectTest, AnUnregisteredObjectGivesNoBaseline)
{
    // The failed recording must leave the state as it was, still reporting modified.
    WZModObject mod;
    WZObject root;
    EXPECT_EQ("Object has invalid id -1", thrown_message([&] { return mod.record_baseline(&root); }));
    EXPECT_TRUE(mod.is_modified());
}
