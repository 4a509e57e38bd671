// How this computer's clock is judged (WZReferenceClock):
//   Drive:   the web drive's answers judge it: ahead by more than an hour,
//            places held to an hour past the drive's time; behind, told.
//            Told once until found right again.
//   Devices: on a shared folder the other devices' writes judge it only
//            together: ahead of every other device (held to an hour past
//            the nearest), behind every other, or with one other device,
//            the two differ; a device with no evidence either way, or with
//            evidence of a clock set back since, keeps it unjudged unless
//            more devices, two at least, show it ahead; one that shows it
//            within the hour always does. The tightest of what two folders
//            show of one device counts.
//   Best:    while the drive has answered, the devices judge nothing.
//   Kept:    the verdict of the last observation that judged is kept in the
//            settings and holds the next run back (told again) until an
//            observation judges; not after the clock was set back past the
//            moment it was judged, nor from a text this build never wrote.
//   Threads: observations on another thread give whole answers.
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "tests/common/wztest.h"
#include "tests/LibComms/cloudtest.h"

#include <gtest/gtest.h>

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
    const cloudtest::ReferenceReset reset;
    EXPECT_EQ(WZReferenceClock::bound(C_Clock), C_Clock) << "no reference: nothing is bounded";
    EXPECT_FALSE(WZReferenceClock::ahead());
    EXPECT_EQ(WZReferenceClock::take_news(), "");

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
        WZReferenceClock::observe(local - WZDuration(row.ahead), local, "the test drive");
        cloudtest::expect_clock_judged(C_Clock, row.ahead > C_Hour ? row.ahead - C_Hour : 0,
                                       *row.told ? "The clock of this device is " + std::string(row.told) : "");
    }
    EXPECT_EQ(WZReferenceClock::bound(WZDate(WZDate::E_Blank)).is_ok(), false) << "no date stays no date";
}

// What a shared folder's index shows of the other devices, one look a row.
// The hold and the text follow from the nearest device: ahead of every
// other by more than the hour, the least of the lower bounds less the hour;
// behind every other, the least of how far behind.
TEST(WZReferenceClock, OnASharedFolderAClockIsJudgedAgainstEveryOtherDevice)
{
    const cloudtest::ReferenceReset reset;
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
        {"ahead of two, nothing known of two others",
         {device("beta", true, 2 * 3600, 2 * 3600 + 60), device("carol", true, 5400, 5500),
          device("dave", false, 0, 3 * 3600), device("erin", true, -300, 2 * 3600 + 86400)},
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
        WZReferenceClock::reset();
        WZReferenceClock::observe_devices("the shared folder", row.devices);
        cloudtest::expect_clock_judged(C_Clock, row.hold, row.told);
    }
}

// One device seen in two folders counts once, at the tightest of what
// either shows; a folder that judges nothing any more (its look is empty)
// leaves the other's judgement. The drive, once it answered, is the only
// judge: what the devices show counts for nothing while it does.
TEST(WZReferenceClock, TheTightestEvidenceOfADeviceAndTheDriveAboveAll)
{
    const cloudtest::ReferenceReset reset;
    WZReferenceClock::observe_devices("the shared folder",
                                      {device("beta", true, 2 * 3600, 4 * 3600), device("carol", false, 0, 4 * 3600)});
    EXPECT_FALSE(WZReferenceClock::ahead()) << "nothing known of carol";
    WZReferenceClock::observe_devices("iCloud", {device("carol", true, 3 * 3600, 3 * 3600 + 60)});
    EXPECT_EQ(WZReferenceClock::bound(C_Clock), C_Clock - WZDuration(C_Hour)) << "carol known from the other folder";
    EXPECT_NE(WZReferenceClock::take_news().find("2 hours ahead of every other device's clock"), std::string::npos);
    WZReferenceClock::observe_devices("iCloud", {});
    EXPECT_FALSE(WZReferenceClock::ahead());

    WZReferenceClock::observe_devices("iCloud", {device("carol", true, 3 * 3600, 3 * 3600 + 60)});
    ASSERT_TRUE(WZReferenceClock::ahead());
    WZReferenceClock::observe(C_Clock, C_Clock, "the test drive");
    EXPECT_FALSE(WZReferenceClock::ahead()) << "the drive finds this clock right";
    EXPECT_EQ(WZReferenceClock::bound(C_Clock), C_Clock);
}

// Observed on one thread while another places changes: each place is the
// clock or the bound of one of the observations, never anything between.
TEST(WZReferenceClock, ObservationsOnAnotherThreadGiveWholeAnswers)
{
    const cloudtest::ReferenceReset reset;
    const long year = 365L * 86400;
    std::thread observer([&] {
        for (int i = 0; i < 2000; ++i)
            WZReferenceClock::observe(C_Clock - WZDuration(i % 2 == 0 ? year : 0), C_Clock, "the test drive");
    });
    const WZDate bounded = C_Clock - WZDuration(year - C_Hour);
    for (int i = 0; i < 2000; ++i) {
        const WZDate placed = WZReferenceClock::bound(C_Clock);
        ASSERT_TRUE(placed == C_Clock || placed == bounded);
    }
    observer.join();
}

// Runs one after the other on one computer, each a reset of what this run
// observed and a restore of what the settings keep, the clock at C_Clock:
// the verdict of the last run that could judge holds the next one back as
// it was (and is told there once) until an observation judges; a run whose
// observations judge nothing keeps what it had. A clock set back past the
// moment of the verdict, and a text this build never wrote, hold nothing.
TEST(WZReferenceClock, TheLastVerdictHoldsTheNextRunBackUntilAnObservationJudges)
{
    const cloudtest::ReferenceReset reset;
    const wztest::TestClock clock;
    const long year = 365L * 86400;
    const auto next_run = [](const WZDate& at) {
        WZDateUtils::set_test_now(at);
        WZReferenceClock::reset();
        WZReferenceClock::restore();
    };
    const auto kept = [] { return wzparam()->get_system_value(WZReferenceClock::C_KeptKey); };
    // A settings store that can keep it.
    if (wzparam()->set_system_value(WZReferenceClock::C_KeptKey, "") != WZErrC_ok) {
        get_wzerror()->clear_all();
        const std::string config = wztest::temp_dir() + "/clock.cfg";
        wztest::write_file(config, "");
        WZParam::release_instance();
        wztest::install_param("WazeloMaths", "1.0", config);
    }
    ASSERT_EQ(wzparam()->set_system_value(WZReferenceClock::C_KeptKey, ""), WZErrC_ok);

    next_run(C_Clock);
    EXPECT_EQ(WZReferenceClock::keep(), WZErrC_ok);
    EXPECT_EQ(kept(), "") << "nothing observed: nothing kept";
    WZReferenceClock::observe(C_Clock - WZDuration(year), C_Clock, "the test drive");
    ASSERT_EQ(WZReferenceClock::keep(), WZErrC_ok);
    const std::string keptYear = kept();
    EXPECT_NE(keptYear, "");

    // Offline a day later: held as the last run was, and told so.
    next_run(C_Clock + WZDuration(86400));
    cloudtest::expect_clock_judged(C_Clock + WZDuration(86400), year - C_Hour,
                                   "The clock of this device is 365 days ahead of the clock of the test drive");
    // A folder with nobody to judge by changes nothing, nor what is kept;
    // nor one whose device cannot tell (it wrote a day ago).
    WZReferenceClock::observe_devices("the shared folder", {});
    EXPECT_EQ(WZReferenceClock::bound(C_Clock), C_Clock - WZDuration(year - C_Hour));
    WZReferenceClock::observe_devices("the shared folder", {device("beta", true, -300, 86400)});
    EXPECT_EQ(WZReferenceClock::bound(C_Clock), C_Clock - WZDuration(year - C_Hour));
    ASSERT_EQ(WZReferenceClock::keep(), WZErrC_ok);
    EXPECT_EQ(kept(), keptYear);
    // The drive judges: two hours ahead now, kept; then right, kept as none.
    WZReferenceClock::observe(C_Clock - WZDuration(2 * 3600), C_Clock, "the test drive");
    EXPECT_EQ(WZReferenceClock::bound(C_Clock), C_Clock - WZDuration(C_Hour));
    ASSERT_EQ(WZReferenceClock::keep(), WZErrC_ok);
    next_run(C_Clock + WZDuration(2 * 86400));
    EXPECT_EQ(WZReferenceClock::bound(C_Clock), C_Clock - WZDuration(C_Hour)) << "the two hours kept";
    WZReferenceClock::observe(C_Clock, C_Clock, "the test drive");
    ASSERT_EQ(WZReferenceClock::keep(), WZErrC_ok);
    EXPECT_EQ(kept(), "");
    next_run(C_Clock + WZDuration(3 * 86400));
    cloudtest::expect_clock_judged(C_Clock, 0, "");

    // The folder's verdict is kept as the drive's is.
    WZReferenceClock::observe_devices("the shared folder", {device("beta", true, 3 * 3600, 3 * 3600 + 60),
                                                            device("carol", true, 3 * 3600 + 30, 3 * 3600 + 90)});
    ASSERT_EQ(WZReferenceClock::keep(), WZErrC_ok);
    next_run(C_Clock + WZDuration(4 * 86400));
    cloudtest::expect_clock_judged(C_Clock, 2 * 3600,
                                   "The clock of this device is 3 hours ahead of every other device's clock.");

    // Set back past the moment it was judged: the verdict was of a clock
    // that is no more. A text this build never wrote holds nothing.
    const std::string keptFolder = kept();
    next_run(C_Clock - WZDuration(600));
    cloudtest::expect_clock_judged(C_Clock, 0, "");
    for (const std::string text : {"2 3 10800000000 7200000000 0 x", "1 9 10800000000 7200000000 0 x",
                                   "1 3 10800000000 -5 0 x", "1 3 ten", "held"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(wzparam()->set_system_value(WZReferenceClock::C_KeptKey, text), WZErrC_ok);
        next_run(C_Clock + WZDuration(5 * 86400));
        cloudtest::expect_clock_judged(C_Clock, 0, "");
    }
    EXPECT_EQ(wzparam()->set_system_value(WZReferenceClock::C_KeptKey, keptFolder), WZErrC_ok);
    next_run(C_Clock + WZDuration(5 * 86400));
    EXPECT_TRUE(WZReferenceClock::ahead()) << "the folder's verdict, as written";
    EXPECT_EQ(wzparam()->set_system_value(WZReferenceClock::C_KeptKey, ""), WZErrC_ok);
}
