#include "LibComms/cloud/wzexternaldb.h"
#include "LibCore/application/wzapplication.h"
#include "LibComms/cloud/wzcfile.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "tests/LibComms/cloudtest.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "LibDate/date/wzlocale.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

WZDate at(int day, int hour)
{
    return WZDate(2024, 2, day, hour, 0, 0, 0, WZDate::C_GMT);
}

// Pins the clock and the parts of the locale that the report's times show
// (24-hour clock, universal time as local and default zone).
class WZExternalDBTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A share folder of its own whose index nobody has read yet.
        cloudtest::install_store();
        const std::string share = wztest::temp_dir() + "/external-share";
        ASSERT_EQ(wz_create_dir(share, /*existing_ok=*/true), WZErrC_ok);
        ASSERT_EQ(WZLocalService::set_syncdir(share), WZErrC_ok);
        m_saved = *wzlocale();
        wzlocale()->set_24hour_clock(true);
        wzlocale()->set_local_timezone(WZDate::C_GMT);
        wzlocale()->set_timezone(WZDate::C_LocalTime);
    }
    void TearDown() override
    {
        *wzlocale() = m_saved;
        get_wzerror()->clear_all();
    }

    wztest::TestClock m_clock{at(14, 10)};

private:
    WZLocale m_saved;
};

} // namespace

TEST_F(WZExternalDBTest, NewCopyAndTypeCodes)
{
    const struct
    {
        int given;
        int kept;
    } types[] = {{'g', 103}, {'i', 105}, {'l', 108}, {'n', 110}, {'x', 'x'}, {0, 0}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.given);
        EXPECT_EQ(WZExternalDB(t.given, "a.zavozar").get_dbtype(), t.kept);
    }

    const WZExternalDB copy('l', "maths.zavozar");
    EXPECT_EQ(copy.get_name(), "maths.zavozar");
    EXPECT_FALSE(copy.get_manual());
    EXPECT_FALSE(copy.get_dbwarning());
    EXPECT_TRUE(copy.get_lastpushtime().is_invalid());
    EXPECT_TRUE(copy.get_lastreptime().is_invalid());
    EXPECT_EQ(copy.get_details(), "File: maths.zavozar\n\nNo new data to merge.");
    // An iCloud copy (and one of an unknown type) has no handle here:
    // nothing to read, nothing written.
    WZExternalDB none('i', "maths.zavozar");
    EXPECT_EQ(none.get_details(), "???\n\nNo new data to merge.");
    EXPECT_FALSE(none.is_available());
    EXPECT_FALSE(none.can_push());
    EXPECT_FALSE(none.has_data());
    EXPECT_EQ(none.get_state(), WZExternalDB::E_Unavailable);
    EXPECT_EQ(none.read(), "");
    WZExternalDB writable('x', "maths.zavozar");
    EXPECT_EQ(writable.write("text"), 0); // no file handle: nothing written
    writable.set_dbwarning(true);
    EXPECT_TRUE(writable.get_dbwarning());
    writable.set_manual(true);
    EXPECT_TRUE(writable.get_manual());
}

TEST_F(WZExternalDBTest, StoredFormRoundTrips)
{
    WZExternalDB copy('g', "maths.zavozar");
    copy.mark_push(at(10, 9));
    copy.mark_replace(WZDateUtils::now());
    copy.set_pulltime(at(11, 8), "laptop");
    copy.set_pulltime(at(12, 7), "phone");
    copy.set_details("Merged 3 objects.");
    std::string text;
    EXPECT_FALSE(iswzwarn(copy.object_to_string(text, 0)));
    for (const char* tag : {"dbType", "manual", "fileName", "merge", "lastSyncTime", "repTime", "laptop"})
        EXPECT_NE(text.find(tag), std::string::npos) << tag;
    EXPECT_EQ(text.find("Merged"), std::string::npos); // details are not stored

    WZObject* created = nullptr;
    ASSERT_FALSE(iswzwarn(WZObject::object_from_string(text, created, 0)));
    std::unique_ptr<WZObject> owner(created);
    const WZExternalDB* back = dynamic_cast<const WZExternalDB*>(created);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(*back, copy); // the details are part of the comparison, not of the stored form
    WZExternalDB expected(copy);
    expected.set_details("No new data to merge.");
    EXPECT_EQ(*back, expected);
    EXPECT_EQ(back->get_pulltime("phone"), at(12, 7));
    EXPECT_EQ(back->get_lastreptime(), at(14, 10));

    // An unknown type code read from a file is kept, so that it is written
    // back as it was; the copy has no handle.
    std::string odd = text;
    const size_t pos = odd.find("103");
    ASSERT_NE(pos, std::string::npos);
    odd.replace(pos, 3, "999");
    WZExternalDB other;
    EXPECT_FALSE(iswzwarn(other.object_from_string(odd, 0)));
    EXPECT_EQ(other.get_dbtype(), 999);
    EXPECT_EQ(other.get_state(), WZExternalDB::E_Unavailable);
    EXPECT_EQ(other.get_details(), "???\n\nNo new data to merge.");
    std::string again;
    EXPECT_FALSE(iswzwarn(other.object_to_string(again, 0)));
    EXPECT_EQ(again, odd);
}

TEST_F(WZExternalDBTest, MergeRecordsAndCopies)
{
    WZExternalDB copy('l', "maths.zavozar");
    EXPECT_TRUE(copy.get_pulltime("laptop").is_blank());
    copy.set_pulltime(at(1, 1), "laptop");
    copy.set_pulltime(at(2, 2), "laptop");
    EXPECT_EQ(copy.get_nmerges(), 1);
    EXPECT_EQ(copy.get_pulltime("laptop"), at(2, 2));

    WZExternalDB independent(copy);
    independent.set_pulltime(at(3, 3), "laptop");
    EXPECT_EQ(copy.get_pulltime("laptop"), at(2, 2));
    EXPECT_NE(independent, copy);

    // Only web-drive (and iCloud) copies take the database's new name.
    copy.set_dbname("other.zavozar");
    EXPECT_EQ(copy.get_name(), "maths.zavozar");
    WZExternalDB drive('g', "maths.zavozar");
    drive.set_dbname("other.zavozar");
    EXPECT_EQ(drive.get_name(), "other.zavozar");
    WZExternalDB none('n', "");
    none.set_dbname("x");
    EXPECT_EQ(none.get_name(), "");
}

TEST_F(WZExternalDBTest, SavingAndReadingDropBrokenMergeRecordsButNoneByAgeAlone)
{
    // Without a share folder the target's index was never read: a host
    // away for more than a week keeps its record, so that its stale copy
    // is not merged whole when it comes back.
    WZExternalDB copy('l', "maths.zavozar");
    copy.set_pulltime(at(6, 10), "old");    // eight days before now
    copy.set_pulltime(at(8, 10), "recent"); // six days
    copy.set_pulltime(WZDate::C_Invalid, "never");
    copy.set_pulltime(at(13, 10), "");
    copy.set_pulltime(at(12, 10), "phone");
    std::string text;
    EXPECT_FALSE(iswzwarn(copy.object_to_string(text, 0)));
    EXPECT_EQ(text.find("\"never\""), std::string::npos);
    WZExternalDB back;
    EXPECT_FALSE(iswzwarn(back.object_from_string(text, 0)));
    ASSERT_EQ(back.get_nmerges(), 3);
    EXPECT_EQ(back.get_pulltime("old"), at(6, 10));
    EXPECT_EQ(back.get_pulltime("recent"), at(8, 10));
    EXPECT_EQ(back.get_pulltime("phone"), at(12, 10));
    m_clock.set(at(26, 10));
    WZExternalDB later;
    EXPECT_FALSE(iswzwarn(later.object_from_string(text, 0)));
    EXPECT_EQ(later.get_nmerges(), 3);
    EXPECT_EQ(later.get_details(), "File: maths.zavozar\n\nNo new data to merge.");
}

TEST_F(WZExternalDBTest, PullAndPushDecisions)
{
    WZExternalDB copy('l', "maths.zavozar");
    const WZDate push = at(5, 12);
    // Pull: not our own write, an ok time, newer than what was merged from
    // that host by that host's own record: its time, and where the times do
    // not order the writes (the same second, or the host's clock set back)
    // the digest of its text. Another host's write in the second of our
    // last push is its own write all the same.
    const std::string self = WZApplication::get_hostname();
    EXPECT_FALSE(copy.should_pull(push, push, self)) << "our own push";
    EXPECT_TRUE(copy.should_pull(push, push, "laptop"));
    EXPECT_FALSE(copy.should_pull(WZDate::C_Blank, push, "laptop"));
    EXPECT_TRUE(copy.should_pull(at(6, 1), push, "laptop"));
    copy.set_pulltime(at(6, 1), "laptop", "digest-1");
    EXPECT_FALSE(copy.should_pull(at(6, 1), push, "laptop", "digest-1"));
    EXPECT_TRUE(copy.should_pull(at(6, 1), push, "laptop", "digest-2")) << "a second write in the same second";
    EXPECT_FALSE(copy.should_pull(at(6, 1), push, "laptop")) << "no digest: the same write";
    EXPECT_TRUE(copy.should_pull(at(5, 1), push, "laptop", "digest-2")) << "a write after the clock was set back";
    EXPECT_FALSE(copy.should_pull(at(5, 1), push, "laptop")) << "no digest: an older write";
    EXPECT_TRUE(copy.should_pull(at(7, 1), push, "laptop"));
    copy.set_pulltime(at(7, 1), "laptop");
    EXPECT_TRUE(copy.should_pull(at(7, 1), push, "laptop", "digest-1"))
        << "the old digest was of another write, and a record without one cannot tell: merged once more";
    copy.set_pulltime(at(7, 1), "laptop", "digest-3");
    EXPECT_FALSE(copy.should_pull(at(7, 1), push, "laptop", "digest-3"));
    copy.set_pulltime(WZDate::C_Blank, "phone");
    EXPECT_TRUE(copy.should_pull(at(1, 1), push, "phone"));

    // Push: only after both a replacement and a push, and later than both.
    EXPECT_FALSE(copy.should_push(at(20, 1)));
    copy.mark_replace(WZDateUtils::now()); // now: 15 March 10:00
    EXPECT_FALSE(copy.should_push(at(20, 1)));
    copy.mark_push(at(16, 0));
    EXPECT_TRUE(copy.should_push(at(20, 1)));
    EXPECT_FALSE(copy.should_push(at(16, 0)));
    EXPECT_FALSE(copy.should_push(at(14, 11)));
    EXPECT_FALSE(copy.should_push(WZDate::C_Invalid));
}

TEST_F(WZExternalDBTest, DebugReport)
{
    WZExternalDB copy('i', "maths.zavozar");
    EXPECT_EQ(copy.debug_info(), "No complete reload from ??? yet.\nNo write to ??? yet.\n???\n");
    copy.mark_replace(WZDateUtils::now());
    copy.set_pulltime(at(14, 9), "laptop");
    copy.mark_push(at(14, 8));
    const std::string report = copy.debug_info();
    EXPECT_NE(report.find("Complete reload from ???: "), std::string::npos);
    EXPECT_NE(report.find("Last merge from laptop: 09:00."), std::string::npos);
    EXPECT_NE(report.find("Last write to ???: 08:00."), std::string::npos);
}

// Stamps carried on from a clock that ran ahead order the bookkeeping; the
// report shows the clock readings kept beside them, which are stored only
// when they differ. A record of an older program has none: it shows its
// stamps, as before.
TEST_F(WZExternalDBTest, AStampCarriedOnOrdersButTheClockIsShown)
{
    const WZDate ahead = at(14, 9) + WZDuration(5L * 365 * 86400);
    WZExternalDB copy('i', "maths.zavozar");
    copy.mark_replace(ahead, at(14, 7));
    copy.set_pulltime(ahead + WZDuration(1), "laptop", "", at(14, 9));
    copy.mark_push(ahead + WZDuration(2), at(14, 8));
    copy.set_pulltime(at(14, 6), "phone", "", at(14, 6));
    std::string text;
    EXPECT_FALSE(iswzwarn(copy.object_to_string(text, 0)));
    WZExternalDB back;
    EXPECT_FALSE(iswzwarn(back.object_from_string(text, 0)));
    for (const WZExternalDB* shown : {&copy, &back}) {
        const std::string report = shown->debug_info();
        EXPECT_NE(report.find("Complete reload from ???: 07:00."), std::string::npos) << report;
        EXPECT_NE(report.find("Last merge from laptop: 09:00."), std::string::npos) << report;
        EXPECT_NE(report.find("Last merge from phone: 06:00."), std::string::npos) << report;
        EXPECT_NE(report.find("Last write to ???: 08:00."), std::string::npos) << report;
        EXPECT_EQ(shown->get_pulltime("laptop"), ahead + WZDuration(1));
        EXPECT_EQ(shown->get_lastpushtime(), ahead + WZDuration(2));
    }
    EXPECT_EQ(text.find("!clock!"), text.rfind("!clock!")) << "the phone's clock is its stamp: " << text;

    for (const char* key : {"lastSyncClock", "repClock", "clock"}) {
        const size_t line = text.find("!" + std::string(key) + "!");
        ASSERT_NE(line, std::string::npos) << key;
        text.erase(line, text.find('\n', line) + 1 - line);
    }
    WZExternalDB older;
    EXPECT_FALSE(iswzwarn(older.object_from_string(text, 0)));
    EXPECT_EQ(older.get_pullclock("laptop"), ahead + WZDuration(1));
    EXPECT_EQ(older.get_lastpushclock(), ahead + WZDuration(2));
}

TEST_F(WZExternalDBTest, AStaleMergeRecordGoesOnlyOnceTheReadIndexNoLongerListsItsHost)
{
    // The index lists this file's copies of "away" and "here" (both last
    // merged eight days ago), not of "gone".
    const std::string share = WZLocalService::get_syncdir();
    std::ostringstream index;
    for (const char* host : {"away", "here"})
        ASSERT_EQ(WZCFile("maths.zavozar", host).write_class(index, 0), WZErrC_ok);
    wztest::write_file(share + "/WazeloMaths-Local-index.txt", index.str());
    WZExternalDB copy('l', "maths.zavozar");
    for (const char* host : {"away", "here", "gone"})
        copy.set_pulltime(at(6, 10), host);
    copy.set_pulltime(at(13, 10), "recent");
    std::string text;
    EXPECT_FALSE(iswzwarn(copy.object_to_string(text, 0)));
    EXPECT_NE(text.find("gone"), std::string::npos) << "the index was not read yet";

    (void)copy.has_data(); // the service reads the index
    EXPECT_FALSE(iswzwarn(copy.object_to_string(text, 0)));
    WZExternalDB back;
    EXPECT_FALSE(iswzwarn(back.object_from_string(text, 0)));
    EXPECT_EQ(back.get_pulltime("away"), at(6, 10));
    EXPECT_EQ(back.get_pulltime("here"), at(6, 10));
    EXPECT_EQ(back.get_pulltime("recent"), at(13, 10)) << "recent records stay, listed or not";
    EXPECT_TRUE(back.get_pulltime("gone").is_blank());
}
