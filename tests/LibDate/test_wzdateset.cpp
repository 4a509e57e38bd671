#include "LibComms/cloud/wzexternaldbmerge.h"
#include "LibDate/calendar/wzcalendarentry.h"
#include "LibDate/dateset/wzdaterepeat.h"
#include "LibDate/dateset/wzdatesetentry.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

TEST(WZDateSetTest, RuleAndEntryTextsRoundTrip)
{
    const WZDateRepeat rule("Every 2 weeks from @start (9am | 5pm)");
    std::ostringstream out;
    out << rule;
    std::istringstream in(out.str());
    WZDateRepeat back;
    in >> back;
    EXPECT_EQ(back, rule);
    EXPECT_FALSE(in.fail());
    EXPECT_NE(back, WZDateRepeat());

    const WZDateSetEntry entry("20240315 10:00 x");
    std::ostringstream entryOut;
    entryOut << entry;
    std::istringstream entryIn(entryOut.str());
    WZDateSetEntry entryBack;
    entryIn >> entryBack;
    EXPECT_EQ(entryBack, entry);
}

TEST(WZDateSetTest, CalendarEntryKeepsItsStoredEntries)
{
    // A block of another class's fields, read as a calendar entry: the
    // entries are kept and written back.
    std::string text;
    WZExternalDBMerge("laptop", WZDate(2024, 2, 14, 9, 0, 0, 0, WZDate::C_GMT)).object_to_string(text, 0);
    const std::string from = "WZExternalDBMerge";
    text.replace(text.find(from), from.size(), "WZCalendarEntry");

    WZObject* created = nullptr;
    WZObject::object_from_string(text, created, 0);
    std::unique_ptr<WZObject> owner(created);
    ASSERT_NE(dynamic_cast<WZCalendarEntry*>(created), nullptr);
    std::string written;
    created->object_to_string(written, 0);
    EXPECT_EQ(written, text);
    const WZCalendarEntry copy(*dynamic_cast<WZCalendarEntry*>(created));
    std::string copied;
    copy.object_to_string(copied, 0);
    EXPECT_EQ(copied, text);
}
