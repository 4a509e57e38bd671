// How this computer's clock is judged (WZReferenceClock), one judge per
// source of witnesses:
//   Drive:   the web drive's answers judge it: ahead by more than an hour,
//            places held to an hour past the drive's time; behind, told.
//            Told once until found right again, by the true amount.
//   Devices: on a shared folder the other devices' writes judge it only
//            together: ahead of every other device (held to an hour past
//            the nearest), behind every other, or with one other device,
//            the two differ; a device with no evidence either way, or with
//            evidence of a clock set back since, keeps it unjudged only
//            beside a lone witness of it ahead, however many there are;
//            one that shows it within the hour always does. A device whose
//            newest write lies decades before this clock shows it ahead.
//            The tightest of what two folders show of one device counts.
//   Sources: a document is placed by the judges of its copies' sources
//            only; the drive, once it answered, above the folders.
//   Kept:    the verdict of the last observation that judged is kept with
//            its source and holds the next run back (told once, with why)
//            until an observation judges, but only while the time elapsed
//            since shows the clock still off: a clock set right since is
//            neither held nor told; after a new start of the computer the
//            user is told that it cannot be told, and nothing is held. A
//            look whose devices cannot tell judges nothing, so it stands.
//            Rewritten only when it changes by a minute or more; the key of
//            earlier builds, which named no source, is dropped unread.
//   Threads: observations on another thread give whole answers.
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "tests/common/wztest.h"
#include "tests/LibComms/cloudtest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const WZDate C_Clock = WZDate(2026, 340, 36000, 0, WZDate::C_GMT);
const long C_Hour = WZReferenceClock::C_AheadLimitSecs;
const long long C_Micros = 1000000;

// Another device: this clock at least `atLeast` seconds ahead of it (none
// when `known` is false) and at most `atMost`.
WZReferenceClock::Device device(const std::string& name, bool known, long atLeast, long atMost)
{
    return WZReferenceClock::Device{name, known, atLeast * C_Micros, atMost * C_Micros};
}

} // namespace

// Observations one after the other, as a device meets the drive: the latest
// stands. A clock more than an hour ahead places no later than an hour
// past the drive's time; ahead or behind by more than an hour, it is told
// once, until it is found right again or otherwise wrong.
TEST(WZReferenceClock, TheWebDrivesAnswersJudgeThisClock)
{
    WZReferenceClock judge;
    EXPECT_EQ(judge.bound(C_Clock), C_Clock) << "no reference: nothing is bounded";
    EXPECT_FALSE(judge.ahead());
    EXPECT_EQ(judge.take_news(), "");

    const long year = 365L * 86400;
    const struct
    {
        const char* name;
        long ahead; // seconds this clock runs ahead of the drive's
        const char* told;
    } rows[] = {
        {"ten minutes ahead", 600, ""},
        {"an hour ahead", C_Hour, ""},
        {"a second more", C_Hour + 1, "60 minutes ahead of the clock of the test drive"},
        {"still ahead: told once", 5 * 3600, ""},
        {"five hours behind", -5 * 3600, "5 hours behind the clock of the test drive"},
        {"a year ahead", year, "365 days ahead of the clock of the test drive"},
        {"right", 0, ""},
        {"five hours ahead but a second (the drive's time in whole seconds)", 5 * 3600 - 1,
         "5 hours ahead of the clock of the test drive"},
        {"right", 0, ""},
        {"four hours and 59 minutes ahead", 5 * 3600 - 60, "4 hours 59 minutes ahead of the clock of the test drive"},
        {"three hours ahead", 3 * 3600, ""},
        {"right again", 0, ""},
        {"two hours ahead", 2 * 3600, "2 hours ahead of the clock of the test drive"},
        {"an hour behind", -C_Hour, ""},
        {"a minute more", -C_Hour - 60, "61 minutes behind the clock of the test drive"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Observed a while before the clock is asked.
        const WZDate local = C_Clock - WZDuration(300);
        judge.observe(local - WZDuration(row.ahead), local, "the test drive");
        cloudtest::expect_clock_judged(judge, C_Clock, row.ahead > C_Hour ? row.ahead - C_Hour : 0,
                                       *row.told ? "The clock of this device is " + std::string(row.told) : "");
    }
    EXPECT_EQ(judge.bound(WZDate(WZDate::E_Blank)).is_ok(), false) << "no date stays no date";
}

// What a shared folder's index shows of the other devices, one look a row.
// The hold and the text follow from the nearest device: ahead of every
// other by more than the hour, the least of the lower bounds less the hour;
// behind every other, the least of how far behind.
TEST(WZReferenceClock, OnASharedFolderAClockIsJudgedAgainstEveryOtherDevice)
{
    const struct
    {
        const char* name;
        std::vector<WZReferenceClock::Device> devices;
        long hold; // seconds places are held back
        const char* told;
    } rows[] = {
        {"right against both", {device("beta", true, -30, 60), device("carol", true, -60, 30)}, 0, ""},
        {"two hours ahead of a slow device, right against the other",
         {device("beta", true, 2 * 3600, 2 * 3600 + 60), device("carol", true, -60, 30)},
         0,
         ""},
        {"ahead of both, the nearer by 90 minutes",
         {device("beta", true, 2 * 3600, 2 * 3600 + 60), device("carol", true, 5400, 5500)},
         1800,
         "The clock of this device is 90 minutes ahead of every other device's clock."},
        {"ahead of one, nothing known of the other (it never took a copy of ours)",
         {device("beta", true, 2 * 3600, 2 * 3600 + 60), device("carol", false, 0, 3 * 3600)},
         0,
         ""},
        {"ahead of the one other device",
         {device("beta", true, 3 * 3600, 3 * 3600 + 60)},
         2 * 3600,
         "The clocks of this device and of the other device differ by 3 hours."},
        {"behind both",
         {device("beta", true, -3 * 3600, -2 * 3600), device("carol", true, -6 * 3600, -5 * 3600)},
         0,
         "The clock of this device is 2 hours behind every other device's clock."},
        {"behind the one other device",
         {device("beta", false, 0, -2 * 3600)},
         0,
         "The clocks of this device and of the other device differ by 2 hours."},
        {"behind one, quiet for a day the other",
         {device("beta", true, -3 * 3600, -2 * 3600), device("carol", true, -60, 86400)},
         0,
         ""},
        {"ahead of three, nothing new from a fourth (it wrote before this clock went wrong)",
         {device("beta", true, 2 * 3600, 2 * 3600 + 60), device("carol", true, 5400, 5500),
          device("dave", true, 5460, 5600), device("erin", true, -300, 2 * 3600 + 86400)},
         1800,
         "The clock of this device is 90 minutes ahead of every other device's clock."},
        {"ahead of two, nothing known of two others (those who cannot tell block nothing)",
         {device("beta", true, 2 * 3600, 2 * 3600 + 60), device("carol", true, 5400, 5500),
          device("dave", false, 0, 3 * 3600), device("erin", true, -300, 2 * 3600 + 86400)},
         1800,
         "The clock of this device is 90 minutes ahead of every other device's clock."},
        {"ahead of one, nothing known of two others",
         {device("beta", true, 2 * 3600, 2 * 3600 + 60), device("dave", false, 0, 3 * 3600),
          device("erin", true, -300, 2 * 3600 + 86400)},
         0,
         ""},
        {"both wrote last decades before this clock, no write of this clock's seen since",
         {device("beta", false, 0, 25 * 365 * 86400L + 300), device("carol", true, 60, 25 * 365 * 86400L + 240)},
         25 * 365 * 86400L + 240 - 3600,
         "The clock of this device is 9125 days ahead of every other device's clock."},
        {"one wrote last decades before this clock, the other within the hour",
         {device("beta", false, 0, 25 * 365 * 86400L + 300), device("carol", true, -60, 240)},
         0,
         ""},
        {"ahead of three, within the hour of a fourth that wrote lately",
         {device("beta", true, 2 * 3600, 2 * 3600 + 60), device("carol", true, 5400, 5500),
          device("dave", true, 5460, 5600), device("erin", false, 0, 600)},
         0,
         ""},
        {"ahead of both by evidence from before this clock was set back",
         {device("beta", true, 5 * 3600, 600), device("carol", true, 5 * 3600, 900)},
         0,
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZReferenceClock judge;
        judge.observe_devices("the shared folder", row.devices);
        cloudtest::expect_clock_judged(judge, C_Clock, row.hold, row.told);
    }
}

// One device seen in two folders counts once, at the tightest of what
// either shows; a folder that judges nothing any more (its look is empty)
// leaves the other's judgement. A document whose copies go to a folder and
// to the drive is placed by both judges: the drive, once it answered, is
// the only one; before, the one that holds back furthest. A document of
// one source is placed by its judge alone.
TEST(WZReferenceClock, TheTightestEvidenceOfADeviceAndTheDriveAboveAll)
{
    WZReferenceClock folders;
    folders.observe_devices("the shared folder",
                            {device("beta", true, 2 * 3600, 4 * 3600), device("carol", false, 0, 4 * 3600)});
    EXPECT_FALSE(folders.ahead()) << "nothing known of carol";
    folders.observe_devices("iCloud", {device("carol", true, 3 * 3600, 3 * 3600 + 60)});
    EXPECT_EQ(folders.bound(C_Clock), C_Clock - WZDuration(C_Hour)) << "carol known from the other folder";
    EXPECT_NE(folders.take_news().find("2 hours ahead of every other device's clock"), std::string::npos);
    folders.observe_devices("iCloud", {});
    EXPECT_FALSE(folders.ahead());
    folders.observe_devices("iCloud", {device("carol", true, 3 * 3600, 3 * 3600 + 60)});
    ASSERT_TRUE(folders.ahead());

    WZReferenceClock drive;
    EXPECT_EQ(WZReferenceClock::bound({&folders, &drive, nullptr}, C_Clock), C_Clock - WZDuration(C_Hour))
        << "the drive has not answered";
    EXPECT_EQ(WZReferenceClock::bound({&drive}, C_Clock), C_Clock) << "the folder's verdict is not the drive's";
    drive.observe(C_Clock, C_Clock, "the test drive");
    EXPECT_EQ(WZReferenceClock::bound({&folders, &drive}, C_Clock), C_Clock) << "the drive finds this clock right";
    EXPECT_EQ(WZReferenceClock::bound({&folders}, C_Clock), C_Clock - WZDuration(C_Hour));
    drive.observe(C_Clock - WZDuration(3 * 3600), C_Clock, "the test drive");
    EXPECT_EQ(WZReferenceClock::bound({&folders, &drive}, C_Clock), C_Clock - WZDuration(2 * C_Hour));
    EXPECT_EQ(WZReferenceClock::bound({}, C_Clock), C_Clock) << "no copy: nothing judges";
}

// The web drive's clock is one every device trusts alike: while a
// document's own judges have found nothing (its copies go to a folder
// whose devices cannot tell yet), the drive's verdict bounds it too. A
// folder's stamps are no such clock, and a judge that found this clock
// right decides for its documents.
TEST(WZReferenceClock, ATrustedClocksVerdictBoundsDocumentsWhoseJudgesFoundNothing)
{
    const cloudtest::ReferenceReset reset;
    WZReferenceClock drive;
    WZReferenceClock share;
    drive.observe(C_Clock - WZDuration(3 * 3600), C_Clock, "the test drive", /*trusted=*/true);
    EXPECT_EQ(WZReferenceClock::bound({&share}, C_Clock), C_Clock - WZDuration(2 * C_Hour));
    EXPECT_EQ(WZReferenceClock::bound({&share, nullptr}, C_Clock), C_Clock - WZDuration(2 * C_Hour));
    EXPECT_EQ(WZReferenceClock::bound({}, C_Clock), C_Clock) << "no copy: nothing judges";
    EXPECT_FALSE(share.ahead()) << "nothing told by the share's judge";
    share.observe_devices("the shared folder", {device("beta", false, 0, 3 * 3600)});
    EXPECT_EQ(WZReferenceClock::bound({&share}, C_Clock), C_Clock - WZDuration(2 * C_Hour)) << "beta cannot tell";
    share.observe_devices("the shared folder", {device("beta", true, -30, 60), device("carol", true, -60, 30)});
    EXPECT_EQ(WZReferenceClock::bound({&share}, C_Clock), C_Clock) << "found right by its own judge";
    share.reset();
    drive.observe(C_Clock, C_Clock, "the test drive", /*trusted=*/true);
    EXPECT_EQ(WZReferenceClock::bound({&share}, C_Clock), C_Clock) << "the drive finds it right";

    drive.reset();
    WZReferenceClock server;
    server.observe(C_Clock - WZDuration(3 * 3600), C_Clock, "the server's folder");
    EXPECT_EQ(WZReferenceClock::bound({&server}, C_Clock), C_Clock - WZDuration(2 * C_Hour));
    EXPECT_EQ(WZReferenceClock::bound({&share}, C_Clock), C_Clock) << "a folder's stamps bound its own only";
}

// Observed on one thread while another places changes: each place is the
// clock or the bound of one of the observations, never anything between.
TEST(WZReferenceClock, ObservationsOnAnotherThreadGiveWholeAnswers)
{
    WZReferenceClock judge;
    const long year = 365L * 86400;
    std::thread observer([&] {
        for (int i = 0; i < 2000; ++i)
            judge.observe(C_Clock - WZDuration(i % 2 == 0 ? year : 0), C_Clock, "the test drive");
    });
    const WZDate bounded = C_Clock - WZDuration(year - C_Hour);
    for (int i = 0; i < 2000; ++i) {
        const WZDate placed = judge.bound(C_Clock);
        ASSERT_TRUE(placed == C_Clock || placed == bounded);
    }
    observer.join();
}

namespace {

// A settings store that can keep a verdict (the shared test main's may
// have no file).
void writable_store()
{
    if (wzparam()->set_system_value(WZReferenceClock::C_KeptKey, "") == WZErrC_ok)
        return;
    get_wzerror()->clear_all();
    const std::string config = wztest::temp_dir() + "/clock.cfg";
    wztest::write_file(config, "");
    WZParam::release_instance();
    wztest::install_param("WazeloMaths", "1.0", config);
}

} // namespace

// Runs one after the other on one computer, each a new judge of the same
// source restoring what the settings keep, the true time `real` seconds
// after C_Clock and the clock `ahead` of it. The verdict of the last run
// that could judge holds the next one back while the time elapsed since
// shows the clock still off by more than the hour (told once, with why),
// by as far as it is off now; a clock set right (or near enough) since is
// neither held nor told, and its kept verdict goes; after a new start of
// the computer, nothing is held and the user is told that it cannot be
// told. A run whose observations judge nothing keeps what it had.
TEST(WZReferenceClock, AKeptVerdictHoldsALaterRunOnlyWhileTheClockIsStillOff)
{
    const cloudtest::ReferenceReset reset;
    const wztest::TestClock clock;
    writable_store();
    const std::string source = "/shares/ours";
    const std::string key = WZReferenceClock::kept_key(source);
    const long day = 86400;
    const struct
    {
        const char* name;
        long ahead;    // how far ahead when judged (below 0: behind)
        bool folder;   // judged by a folder's devices (else the drive)
        long aheadNow; // how far ahead the next day
        bool rebooted; // the computer started again since
        bool made;     // the day is made (the computer's time went on seconds)
        long hold;     // the next day's hold
        const char* told;
    } rows[] = {
        {"two hours ahead, still", 2 * 3600, false, 2 * 3600, false, false, C_Hour,
         "The clock of this device is 2 hours ahead of the clock of the test drive. Until it is set right"},
        {"two hours ahead, set right", 2 * 3600, false, 0, false, false, 0, ""},
        {"five hours ahead, set right", 5 * 3600, false, 0, false, false, 0, ""},
        {"five hours ahead, set to 90 minutes ahead", 5 * 3600, false, 5400, false, false, 1800,
         "The clock of this device is 90 minutes ahead of the clock of the test drive."},
        {"five hours ahead, set to 50 minutes ahead", 5 * 3600, false, 3000, false, false, 0, ""},
        {"three hours ahead of every device, still", 3 * 3600, true, 3 * 3600, false, false, 2 * 3600,
         "The clock of this device is 3 hours ahead of every other device's clock."},
        {"three hours ahead of every device, set right", 3 * 3600, true, 0, false, false, 0, ""},
        {"two hours behind, set right", -2 * 3600, false, 0, false, false, 0, ""},
        {"two hours behind, still", -2 * 3600, false, -2 * 3600, false, false, 0,
         "The clock of this device is 2 hours behind the clock of the test drive."},
        {"two hours ahead, set right, restarted", 2 * 3600, false, 0, true, false, 0,
         "When the test drive was last reached, this device's clock was found 2 hours fast against it. Whether that "
         "still is so cannot be told until the test drive is reached again"},
        {"two hours ahead, still, restarted", 2 * 3600, false, 2 * 3600, true, false, 0,
         "When the test drive was last reached, this device's clock was found 2 hours fast"},
        {"three hours ahead of every device, still, restarted", 3 * 3600, true, 3 * 3600, true, false, 0,
         "When the shared folder was last reached, this device's clock was found 3 hours fast against every other"},
        {"two hours ahead, set right, the day made", 2 * 3600, false, 0, false, true, 0,
         "When the test drive was last reached, this device's clock was found 2 hours fast"},
        {"five hours ahead, still, the day made", 5 * 3600, false, 5 * 3600, false, true, 0,
         "When the test drive was last reached, this device's clock was found 5 hours fast"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(wzparam()->set_system_value(key, ""), WZErrC_ok);
        // The first run, with 1000 s since the computer started.
        cloudtest::set_elapsed(1000);
        WZDateUtils::set_test_now(C_Clock + WZDuration(row.ahead));
        {
            WZReferenceClock judge;
            judge.set_identity(source);
            judge.restore();
            if (row.folder)
                judge.observe_devices("the shared folder", {device("beta", true, row.ahead, row.ahead + 60),
                                                            device("carol", true, row.ahead + 30, row.ahead + 90)});
            else
                judge.observe(C_Clock, C_Clock + WZDuration(row.ahead), "the test drive");
            ASSERT_EQ(judge.keep(), WZErrC_ok);
            ASSERT_NE(wzparam()->get_system_value(key), "");
        }
        // A day later by the true time, offline.
        cloudtest::set_elapsed(row.made ? 1010 : 1000 + day, row.rebooted ? "another-boot" : "test-boot");
        const WZDate next = C_Clock + WZDuration(day + row.aheadNow);
        WZDateUtils::set_test_now(next);
        WZReferenceClock judge;
        judge.set_identity(source);
        judge.restore();
        const std::string news = judge.take_news();
        EXPECT_EQ(judge.bound(next), next - WZDuration(row.hold));
        EXPECT_EQ(judge.ahead(), row.hold > 0);
        EXPECT_EQ(news.rfind(row.told, 0), 0u) << news;
        EXPECT_EQ(news.empty(), *row.told == '\0') << news;
        EXPECT_EQ(judge.take_news(), "") << "told once";
        // A run that holds says why: the verdict is the one kept.
        if (row.hold > 0)
            EXPECT_TRUE(news.find("when the test drive was last reached") != std::string::npos
                        || news.find("when the shared folder was last reached") != std::string::npos)
                << news;
        // A folder that judges nothing changes nothing, nor what is kept;
        // nor one whose device cannot tell (it wrote a day ago).
        judge.observe_devices("the shared folder", {});
        EXPECT_EQ(judge.bound(next), next - WZDuration(row.hold));
        judge.observe_devices("the shared folder", {device("beta", true, -300, day)});
        EXPECT_EQ(judge.bound(next), next - WZDuration(row.hold));
        // Found set since, or started again: the stamps this clock made
        // before judge it no more (set_since), in this run and the next.
        // Otherwise the first run's start stands: it had no record to go
        // by, and the clock kept pace since.
        const bool set = row.rebooted || row.aheadNow != row.ahead || row.made;
        const WZDate since = set ? next : C_Clock + WZDuration(row.ahead);
        // Never blamed where it cannot be told.
        if (row.rebooted || row.made)
            EXPECT_EQ(news.find(" ahead"), std::string::npos) << news;
        EXPECT_EQ(judge.set_since(), since);
        const std::string kept = wzparam()->get_system_value(key);
        ASSERT_EQ(judge.keep(), WZErrC_ok);
        if (!set)
            EXPECT_EQ(wzparam()->get_system_value(key), kept) << "nothing new to keep";
        WZReferenceClock third;
        third.set_identity(source);
        third.restore();
        EXPECT_EQ(third.bound(next), next - WZDuration(row.hold)) << "the run after";
        // Whether the clock still is off could not be told: that is told
        // once, and the run after is judged afresh from the start before.
        if (row.rebooted || row.made)
            EXPECT_EQ(third.take_news(), "");
        EXPECT_EQ(third.set_since(), since);
    }
    EXPECT_EQ(wzparam()->set_system_value(key, ""), WZErrC_ok);
}

// What is kept, and where: with the source's identity only (another source,
// and the key of earlier builds, which named none, hold nothing; the latter
// goes), rewritten only when it changes by a minute or more (the drive's
// time comes in whole seconds), none once found right; a text this build
// never wrote holds nothing.
TEST(WZReferenceClock, AVerdictIsKeptWithItsSourceAndRewrittenOnlyWhenItChanges)
{
    const cloudtest::ReferenceReset reset;
    const wztest::TestClock clock;
    writable_store();
    WZDateUtils::set_test_now(C_Clock);
    const std::string ours = "/shares/ours";
    const std::string theirs = "/shares/theirs";
    const auto run = [](const std::string& identity) {
        std::unique_ptr<WZReferenceClock> judge(new WZReferenceClock());
        judge->set_identity(identity);
        judge->restore();
        return judge;
    };
    const auto kept = [](const std::string& identity) {
        return wzparam()->get_system_value(WZReferenceClock::kept_key(identity));
    };
    ASSERT_EQ(wzparam()->set_system_value(WZReferenceClock::kept_key(ours), ""), WZErrC_ok);
    ASSERT_EQ(wzparam()->set_system_value(WZReferenceClock::kept_key(theirs), ""), WZErrC_ok);
    EXPECT_NE(WZReferenceClock::kept_key(ours), WZReferenceClock::kept_key(theirs));

    {
        std::unique_ptr<WZReferenceClock> judge = run(ours);
        ASSERT_EQ(judge->keep(), WZErrC_ok);
        const std::string start = kept(ours);
        EXPECT_EQ(start.rfind("2 0 0 0 ", 0), 0u) << "nothing observed: only the run's start is kept: " << start;
        ASSERT_EQ(judge->keep(), WZErrC_ok);
        EXPECT_EQ(kept(ours), start) << "and once";
        EXPECT_FALSE(run(ours)->ahead());
        judge->observe(C_Clock - WZDuration(2 * 3600 + 1), C_Clock, "the test drive");
        ASSERT_EQ(judge->keep(), WZErrC_ok);
        const std::string first = kept(ours);
        EXPECT_NE(first, "");
        for (const long ahead : {2 * 3600L - 1, 2 * 3600L, 2 * 3600L + 59}) {
            SCOPED_TRACE(ahead);
            WZDateUtils::advance_test_now(WZDuration(10));
            judge->observe(WZDateUtils::now() - WZDuration(ahead), WZDateUtils::now(), "the test drive");
            ASSERT_EQ(judge->keep(), WZErrC_ok);
            EXPECT_EQ(kept(ours), first) << "the same verdict";
        }
        judge->observe(WZDateUtils::now() - WZDuration(3 * 3600), WZDateUtils::now(), "the test drive");
        ASSERT_EQ(judge->keep(), WZErrC_ok);
        EXPECT_NE(kept(ours), first) << "an hour more";
    }
    EXPECT_EQ(kept(theirs), "");
    EXPECT_FALSE(run(theirs)->ahead()) << "what one source found holds nothing of another";
    EXPECT_TRUE(run(ours)->ahead());
    {
        std::unique_ptr<WZReferenceClock> judge = run(ours);
        judge->set_identity(theirs);
        EXPECT_FALSE(judge->ahead()) << "a new source forgets the old one's verdict";
    }

    // The key of earlier builds named no source: never applied, and gone.
    ASSERT_EQ(wzparam()->set_system_value(WZReferenceClock::C_KeptKey, "1 3 10800000000 7200000000 0 the web drive"),
              WZErrC_ok);
    EXPECT_FALSE(run(theirs)->ahead());
    EXPECT_EQ(wzparam()->get_system_value(WZReferenceClock::C_KeptKey), "");

    // Texts this build never wrote.
    for (const std::string text : {"1 3 10800000000 7200000000 0 x", "2 9 10800000000 7200000000 0 0 b 0 x",
                                   "2 3 10800000000 -5 0 0 b 0 x", "2 3 ten", "held"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(wzparam()->set_system_value(WZReferenceClock::kept_key(theirs), text), WZErrC_ok);
        std::unique_ptr<WZReferenceClock> judge = run(theirs);
        cloudtest::expect_clock_judged(*judge, C_Clock, 0, "");
    }
    {
        std::unique_ptr<WZReferenceClock> judge = run(ours);
        judge->observe(WZDateUtils::now(), WZDateUtils::now(), "the test drive");
        ASSERT_EQ(judge->keep(), WZErrC_ok);
        EXPECT_EQ(kept(ours).rfind("2 0 0 0 ", 0), 0u) << "found right: " << kept(ours);
    }
    EXPECT_EQ(wzparam()->set_system_value(WZReferenceClock::kept_key(theirs), ""), WZErrC_ok);
}

// A kept verdict is the settings' text, which a damaged file or a hand can
// change: each number is read within its range, and a text with one number
// out of it is dropped (nothing held, nothing told, judged afresh), never
// computed with. Each row changes one number of a verdict kept by the drive
// with the clock two hours ahead, a minute before the next run of the same
// start of the computer; the verdict that still reads holds that run back.
TEST(WZReferenceClock, AKeptVerdictIsReadWithinTheRangeOfEachNumber)
{
    const cloudtest::ReferenceReset reset;
    const wztest::TestClock clock;
    writable_store();
    const std::string source = "/shares/edges";
    const std::string key = WZReferenceClock::kept_key(source);
    const long keptAt = C_Clock.get_time_t();
    const std::string max = "9223372036854775807";
    const std::string over = "9223372036854775808";
    // The fields of "2 <finding> <by> <hold> <keptAt> <offset> <boot>
    // <elapsed> <setSince> <name>" as kept.
    const std::vector<std::string> base = {
        "2",          "1",         "7200000000", "3600000000", std::to_string(keptAt),
        "7200000000", "test-boot", "1000000000", "0",          "the test drive"};
    enum Outcome { Held, CannotTell, Dropped };
    const struct
    {
        size_t field;
        std::string value;
        Outcome outcome;
    } rows[] = {
        {0, "2", Held}, // the text as kept
        {1, "0", Dropped},
        {1, "-1", Dropped},
        {1, max, Dropped},
        {1, "ahead", Dropped},
        {2, "0", Dropped},
        {2, "-1", Dropped},
        {2, max, Dropped},
        {2, over, Dropped},
        {2, "two", Dropped},
        {3, "0", Held},
        {3, "-1", Dropped},
        {3, max, Dropped},
        {3, "7200000001", Dropped},
        {3, "x", Dropped},
        {4, "0", Dropped},
        {4, "-1", Dropped},
        {4, max, Dropped},
        {4, "now", Dropped},
        {5, "0", Dropped},
        {5, "-1", Dropped},
        {5, "-7200000000", Dropped},
        {5, max, Dropped},
        {5, "-" + max, Dropped},
        {5, "far", Dropped},
        {7, "0", Held},
        {7, "-1", CannotTell},
        {7, "-2", Dropped},
        {7, max, Dropped},
        {7, "up", Dropped},
        {8, "0", Held},
        {8, "-1", Dropped},
        {8, max, Dropped},
        {8, "then", Dropped},
    };
    for (const auto& row : rows) {
        std::vector<std::string> fields = base;
        fields[row.field] = row.value;
        std::string text;
        for (const std::string& field : fields)
            text += (text.empty() ? "" : " ") + field;
        SCOPED_TRACE(text);
        ASSERT_EQ(wzparam()->set_system_value(key, text), WZErrC_ok);
        cloudtest::set_elapsed(1060);
        const WZDate next = C_Clock + WZDuration(60);
        WZDateUtils::set_test_now(next);
        WZReferenceClock judge;
        judge.set_identity(source);
        judge.restore();
        const std::string news = judge.take_news();
        if (row.outcome == Held) {
            EXPECT_TRUE(judge.ahead());
            EXPECT_LT(judge.bound(next), next);
            EXPECT_EQ(news.rfind("The clock of this device is ", 0), 0u) << news;
        } else {
            EXPECT_FALSE(judge.ahead());
            EXPECT_EQ(judge.bound(next), next);
            EXPECT_EQ(news.empty(), row.outcome == Dropped) << news;
        }
        // Judged afresh: no record tells what this clock did before.
        if (row.outcome == Dropped)
            EXPECT_EQ(judge.set_since(), next);
        // Whatever was read, keeping afterwards computes with nothing out
        // of range (the sanitizer build halts on an overflow).
        EXPECT_EQ(judge.keep(), WZErrC_ok);
        judge.observe(next, next, "the test drive");
        EXPECT_EQ(judge.keep(), WZErrC_ok);
        EXPECT_FALSE(judge.ahead());
    }
    EXPECT_EQ(wzparam()->set_system_value(key, ""), WZErrC_ok);
}
