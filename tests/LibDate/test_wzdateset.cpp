#include "LibComms/cloud/wzexternaldbmerge.h"
#include "LibDate/calendar/wzcalendarentry.h"
#include "LibDate/dateset/wzdaterepeat.h"
#include "LibDate/dateset/wzdatesetentry.h"

#include "LibCore/error/wzerrcodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

TEST(WZDateSetTest, RuleAndEntryTextsRoundTrip)
{
    // The stream operators carry the stored forms: a rule up to its ";",
    // an entry as slot "=" id.
    WZDateRepeat rule;
    ASSERT_EQ(rule.from_string("T=3@N=2@D=1,4@A=32400;"), WZErrC_ok);
    std::ostringstream out;
    out << rule;
    EXPECT_EQ(out.str(), "T=3@N=2@D=1,4@A=32400;");
    std::istringstream in(out.str() + "T=0;");
    WZDateRepeat back;
    in >> back;
    EXPECT_EQ(back, rule);
    EXPECT_FALSE(in.fail());
    EXPECT_NE(back, WZDateRepeat());

    const WZDateSetEntry entry(WZDateSlot(WZDate(2024, 2, 3, 9, 0, 0, 0, WZDate::C_GMT),
                                          WZDate(2024, 2, 3, 10, 30, 0, 0, WZDate::C_GMT), false),
                               7);
    std::ostringstream entryOut;
    entryOut << entry;
    EXPECT_EQ(entryOut.str(), "000009030202024000000=003010030202024000000=7");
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
    EXPECT_FALSE(iswzwarn(
        WZExternalDBMerge("laptop", WZDate(2024, 2, 14, 9, 0, 0, 0, WZDate::C_GMT)).object_to_string(text, 0)));
    const std::string from = "WZExternalDBMerge";
    text.replace(text.find(from), from.size(), "WZCalendarEntry");

    WZObject* created = nullptr;
    EXPECT_FALSE(iswzwarn(WZObject::object_from_string(text, created, 0)));
    std::unique_ptr<WZObject> owner(created);
    ASSERT_NE(dynamic_cast<WZCalendarEntry*>(created), nullptr);
    std::string written;
    EXPECT_FALSE(iswzwarn(created->object_to_string(written, 0)));
    // The entry's own keys come first (it has members now), then the kept
    // fields as they were read.
    const std::string kept = text.substr(text.find('\n') + 1);
    ASSERT_GT(written.size(), kept.size());
    EXPECT_EQ(written.substr(written.size() - kept.size()), kept);
    const WZCalendarEntry copy(*dynamic_cast<WZCalendarEntry*>(created));
    std::string copied;
    EXPECT_FALSE(iswzwarn(copy.object_to_string(copied, 0)));
    EXPECT_EQ(copied, written);
}
