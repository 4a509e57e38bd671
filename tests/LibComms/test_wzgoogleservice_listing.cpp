// The web drive's listings: a failed one leaves the last sync time, and of
// two in quick succession only the second's answer is taken; the drive's
// answers carry its clock, the reference for this one's.
#include "tests/LibComms/googletest.h"

#include "LibComms/cloud/wzreferenceclock.h"

#include "LibDate/date/wzdateutils.h"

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
    EXPECT_FALSE(WZReferenceClock::ahead()) << "the stand-in gave no time";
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
        EXPECT_EQ(WZReferenceClock::ahead(), ahead);
        EXPECT_EQ(WZReferenceClock::bound(now),
                  now - WZDuration(ahead ? row.ahead - WZReferenceClock::C_AheadLimitSecs : 0));
    }
    m_server.set_date(QDateTime());
}
