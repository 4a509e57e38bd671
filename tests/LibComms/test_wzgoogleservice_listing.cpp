// The web drive's listings: a failed one leaves the last sync time, and of
// two in quick succession only the second's answer is taken; the drive's
// answers carry its clock, the reference for this one's; a last sync time
// the settings file cannot take is told once, the syncs going on.
#include "tests/LibComms/googletest.h"

#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamfile.h"

#include "LibDate/date/wzdateutils.h"

#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <QDateTime>
#include <QFile>

using WZGoogleListing = GoogleFixture;

TEST_F(WZGoogleListing, AFailedListingDoesNotMoveTheLastSyncTime)
{
    store_valid_token();
    start_listed();
    const std::string listed = cloudtest::setting(WZGoogleService::C_LastSyncTag);
    ASSERT_EQ(listed, wzdate_stored_text(WZDateUtils::now()));

    for (const int status : {500, 404}) {
        SCOPED_TRACE(status);
        WZDateUtils::advance_test_now(WZDuration(60));
        m_server.fail_next("/drive/v2/files", status, 1, "GET");
        ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
        ASSERT_TRUE(settle());
        EXPECT_FALSE(m_service->listing_in_progress());
        EXPECT_EQ(cloudtest::setting(WZGoogleService::C_LastSyncTag), listed);
    }
    // The next good listing writes it.
    ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
    ASSERT_TRUE(settle());
    EXPECT_EQ(cloudtest::setting(WZGoogleService::C_LastSyncTag), wzdate_stored_text(WZDateUtils::now()));
}

TEST_F(WZGoogleListing, OfTwoListingsInQuickSuccessionOnlyTheSecondIsTaken)
{
    store_valid_token();
    start_listed();
    const QString remoteTime =
        QDateTime::fromSecsSinceEpoch(cloudtest::C_Start - 500, Qt::UTC).toString(Qt::ISODateWithMs);
    // The first listing's answer is made while the drive holds A only, the
    // second's once it holds B too.
    m_server.seed("a1", "A.zavozar", "from a\n", remoteTime);
    m_server.hold("/drive/v2/files");
    ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
    ASSERT_TRUE(wztest::wait_until([&] { return m_server.held_count() == 1; }));
    m_server.seed("b1", "B.zavozar", "from b\n", remoteTime);
    // The second listing abandons the first, whose connection the drive
    // then sees closed: wait for the second request to arrive and be held.
    const int listings = m_server.requests_to("/drive/v2/files", "GET").size();
    ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
    ASSERT_TRUE(wztest::wait_until([&] {
        return m_server.requests_to("/drive/v2/files", "GET").size() == listings + 1 && m_server.held_count() >= 1;
    }));
    m_server.release_held();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(wztest::wait_until([&] { return wztest::read_file(mirror_path("B.zavozar")) == "from b\n"; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(wztest::read_file(mirror_path("A.zavozar")), "from a\n");
    EXPECT_EQ(m_server.requests_to("/drive/v2/files/a1").size(), 1) << "A is taken once";
    EXPECT_EQ(m_server.requests_to("/drive/v2/files/b1").size(), 1);
}

// The drive's answers carry the time of its clock ("Date"): each listing
// observes it, so that this clock is known to run ahead of it (by more than
// the hour allowed, its changes placed an hour past the drive's time) or
// not. An answer without one observes nothing.
TEST_F(WZGoogleListing, TheDrivesAnswersTellHowFarThisClockRunsAheadOfIt)
{
    const cloudtest::ReferenceReset reset;
    store_valid_token();
    start_listed();
    WZReferenceClock& judge = cloudtest::drive_judge();
    EXPECT_FALSE(judge.ahead()) << "the stand-in gave no time";
    const long year = 365L * 86400;
    const struct
    {
        const char* name;
        long ahead; // this clock, ahead of the drive's
    } rows[] = {{"a year ahead", year}, {"ten minutes ahead", 600}, {"five hours ahead", 5 * 3600}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateUtils::advance_test_now(WZDuration(60));
        const WZDate now = WZDateUtils::now();
        m_server.set_date(QDateTime::fromSecsSinceEpoch(now.get_time_t() - row.ahead, Qt::UTC));
        ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
        ASSERT_TRUE(settle());
        const bool ahead = row.ahead > WZReferenceClock::C_AheadLimitSecs;
        EXPECT_EQ(judge.ahead(), ahead);
        EXPECT_EQ(cloudtest::share_judge().ahead(), false) << "the drive judges for the documents it serves";
        EXPECT_EQ(judge.bound(now), now - WZDuration(ahead ? row.ahead - WZReferenceClock::C_AheadLimitSecs : 0));
    }
    m_server.set_date(QDateTime());
}

// The drive finds this clock two or five hours ahead in one run, and its
// verdict is kept with the drive. The next day a run reaches no drive
// (offline): a clock set right meanwhile is neither held nor told anything,
// and a clock still ahead stays held, as far as it is ahead, and is told so
// once; as is one found ahead again when the drive answers.
TEST_F(WZGoogleListing, AKeptVerdictOfTheDriveHoldsOfflineOnlyAClockStillAhead)
{
    const cloudtest::ReferenceReset reset;
    store_valid_token();
    start_listed();
    WZReferenceClock& judge = cloudtest::drive_judge();
    const long hour = WZReferenceClock::C_AheadLimitSecs;
    const long day = 86400;
    const struct
    {
        const char* name;
        long ahead;    // this clock ahead of the drive's, the first day
        long aheadNow; // and the next
        const char* told;
    } rows[] = {
        {"two hours ahead, set right", 2 * hour, 0, ""},
        {"five hours ahead, set right", 5 * hour, 0, ""},
        {"two hours ahead, still", 2 * hour, 2 * hour,
         "The clock of this device is 2 hours ahead of the clock of the web drive."},
        {"five hours ahead, still", 5 * hour, 5 * hour,
         "The clock of this device is 5 hours ahead of the clock of the web drive."},
    };
    long real = cloudtest::C_Start;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        real += 2 * day;
        cloudtest::set_elapsed(real - cloudtest::C_Start);
        WZDateUtils::set_test_now(cloudtest::at(real + row.ahead));
        cloudtest::reset_references();
        WZGCloudService::instance()->restore_clock();
        m_server.set_date(QDateTime::fromSecsSinceEpoch(real, Qt::UTC));
        ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(judge.ahead());
        (void)judge.take_news();
        ASSERT_EQ(judge.keep(), WZErrC_ok);

        // The next day, offline.
        real += day;
        cloudtest::set_elapsed(real - cloudtest::C_Start);
        const WZDate now = cloudtest::at(real + row.aheadNow);
        WZDateUtils::set_test_now(now);
        cloudtest::reset_references();
        WZGCloudService::instance()->restore_clock();
        cloudtest::expect_clock_judged(judge, now, row.aheadNow > hour ? row.aheadNow - hour : 0, row.told);
        ASSERT_EQ(judge.keep(), WZErrC_ok);
    }
    m_server.set_date(QDateTime());
    cloudtest::set_setting(WZReferenceClock::kept_key(WZGCloudService::instance()->index_file_name()), "");
}

// A last sync time the settings file cannot take (a full disk, the device
// gone as the new file is renamed into place) never leaves the listing's
// network handler as an exception, and never ends the program: it is told
// once until one is stored, and the syncs go on; the first listing with
// room stores it.
TEST_F(WZGoogleListing, ALastSyncTimeThatCannotBeStoredIsToldOnceAndTheSyncsGoOn)
{
    store_valid_token();
    start_listed();
    const std::string config = wzparam()->get_user_config()->get_name();
    const auto stored_now = [&] {
        return wztest::read_file(config).find("System=" + WZGoogleService::C_LastSyncTag + "="
                                              + wzdate_stored_text(WZDateUtils::now()))
               != std::string::npos;
    };
    for (const syscallfaults::ReplaceFailure& row : syscallfaults::replace_failures(config, config + ".tmp")) {
        SCOPED_TRACE(row.name);
        googletest::Dialogs dialogs;
        {
            const syscallfaults::Fault fault(row.call, row.error, syscallfaults::exactly(row.path));
            for (int listing = 0; listing < 2; ++listing) {
                WZDateUtils::advance_test_now(WZDuration(60));
                ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
                ASSERT_TRUE(settle());
                EXPECT_FALSE(stored_now());
            }
            EXPECT_GT(fault.failed(), 0);
        }
        ASSERT_EQ(1u, dialogs.texts().size()) << "told once";
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << dialogs.texts()[0];
        EXPECT_NE(dialogs.texts()[0].find(row.words), std::string::npos) << dialogs.texts()[0];
        WZDateUtils::advance_test_now(WZDuration(60));
        ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(stored_now()) << "the listing with room stores it";
        EXPECT_EQ(1u, dialogs.texts().size());
    }
}
