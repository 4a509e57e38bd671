// The web drive when it misbehaves, against the stand-in drive.
//   Stalls:    a transfer that hardly moves is given up, the user told once,
//              and a download that failed holds back no push.
//   Bounds:    a body past the copies' size bound is refused as it arrives.
//   Listings:  one that is no object with an items array is refused; of
//              two files of one title the newest is taken; a title too
//              long for the disk is skipped and named once in the log;
//              only the files the sync uses are fetched.
//   Sign-in:   a drive that keeps refusing stops after one refresh and one
//              grant; a 403 for a limit is no refused sign-in; every expiry
//              is renewed with the refresh token.
#include "tests/LibComms/googletest.h"

#include "LibComms/cloud/wzgcloudfile.h"
#include "LibComms/cloud/wzgcloudservice.h"
#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzdateutils.h"

#include "tests/common/wztest.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrlQuery>

#include <set>

using WZGoogleHostile = GoogleFixture;
using googletest::Dialogs;
using googletest::iso;

namespace {

// Each search resumes one character past the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa". An empty part matches at every position and at the end, which gives 4 for
// "abc".
int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Tells refreshes from browser grants by the grant_type field of each recorded form body, as both
// go to the same address. The count runs over the server's whole record, so a test that needs
// exact numbers per case clears the requests first. A body without the field counts for neither
// type.
int token_requests(const wztest::WebStandIn& server, const QString& grantType)
{
    int count = 0;
    for (const auto& request : server.requests_to("/token"))
        count += QUrlQuery(QString::fromUtf8(request.body)).queryItemValue("grant_type") == grantType ? 1 : 0;
    return count;
}

} // namespace

// Runs one download through two stalls and a recovery, moving the test clock by hand and calling
// watch_transfers() and timer_triggred() itself. The waits depend on each other: the first failure
// is followed by one retry wait, the second by two, so a change to one clock step shifts what the
// later steps find.
TEST_F(WZGoogleHostile, AStalledDownloadIsGivenUpTheUserToldOnceAndPushesGoOn)
{
    Dialogs dialogs;
    store_valid_token();
    m_server.seed("x1", "beta@Practice.zavozar", "from beta\n", iso(cloudtest::C_Start - 100));
    // Armed before the service starts, as the download follows from the first listing without a
    // further call from the test.
    m_server.trickle_next("/drive/v2/files/x1");
    make_service();
    ASSERT_EQ(m_service->start(), WZErrC_ok);
    // The request has to reach the drive before the clock moves, otherwise there would be no
    // transfer yet whose stall could be timed.
    ASSERT_TRUE(wztest::wait_until([&] { return m_server.requests_to("/drive/v2/files/x1").size() == 1; }));
    EXPECT_TRUE(m_service->download_in_progress());

    // Bytes keep coming, too few to count as moving.
    WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_StallSecs - 1));
    m_service->watch_transfers();
    // Lets queued events run first, so that a transfer given up one second early would show in the
    // next check rather than pass unnoticed.
    wztest::drain_events();
    EXPECT_TRUE(m_service->download_in_progress()) << "not given up before its time";
    // This second brings the total to exactly C_StallSecs, so the limit itself already counts as
    // stalled.
    WZDateUtils::advance_test_now(WZDuration(1));
    m_service->watch_transfers();
    ASSERT_TRUE(wztest::wait_until([&] { return !m_service->download_in_progress(); }));
    ASSERT_EQ(dialogs.texts().size(), 1u);
    EXPECT_NE(dialogs.texts()[0].find("beta@Practice.zavozar"), std::string::npos) << dialogs.texts()[0];
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(mirror_path("beta@Practice.zavozar"))));

    // A cycle within the wait after the failure leaves the download alone.
    m_service->timer_triggred();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_server.requests_to("/drive/v2/files/x1").size(), 1) << "tried again at once";

    // Once the wait is over it is tried again and stalls again: a local
    // change still goes up meanwhile, and the user is not told a second
    // time.
    m_server.trickle_next("/drive/v2/files/x1");
    wztest::write_file(mirror_path("alpha@Practice.zavozar"), "from alpha\n");
    // The time is set by hand because the system would stamp the file with the real clock, while
    // the sync is tested against times around C_Start.
    cloudtest::set_mtime(mirror_path("alpha@Practice.zavozar"), cloudtest::C_Start + 10);
    WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_RefusedPushRetrySecs));
    m_service->timer_triggred();
    ASSERT_TRUE(wztest::wait_until([&] { return m_server.requests_to("/drive/v2/files/x1").size() == 2; }));
    // The retry has just reached the drive, yet it is not reported as a download in progress. That
    // is what lets the upload below go ahead, and why the end of this second stall cannot be
    // awaited through download_in_progress().
    EXPECT_FALSE(m_service->download_in_progress()) << "a failed download holds back no push";
    // Waits for the state as well as the request: the upload reaching the drive does not yet mean
    // that the service has taken in the answer.
    ASSERT_TRUE(wztest::wait_until([&] {
        const WZWebFile* sent = m_service->find_file("alpha@Practice.zavozar");
        return m_server.requests_to("/upload/drive/v2/files/").size() == 1 && sent != nullptr
               && sent->get_state() == WZWebFile::E_InStep;
    }));
    WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_StallSecs));
    m_service->watch_transfers();
    wztest::drain_events();
    EXPECT_EQ(dialogs.texts().size(), 1u);

    // Once the drive answers whole, the file comes down after the wait,
    // which the second failure doubled.
    WZDateUtils::advance_test_now(WZDuration(2 * WZGoogleService::C_RefusedPushRetrySecs));
    cycle();
    EXPECT_EQ(wztest::read_file(mirror_path("beta@Practice.zavozar")), "from beta\n");
}

TEST_F(WZGoogleHostile, ABodyPastTheCopiesBoundIsRefusedWhileItArrives)
{
    // Has to agree with the bound the service applies. The undeclared bodies are 67112960 bytes,
    // only 4096 past it, so a larger bound in the service would let them through and these cases
    // would fail.
    const qint64 bound = 64ll * 1024 * 1024;
    const struct
    {
        const char* name;
        const char* prefix;
        // A length of -1 stands for none declared. Such a body can only be refused by counting
        // what has arrived, while a declared 256 MiB shows its size beforehand.
        qint64 declared;
        qint64 sent;
    } cases[] = {
        {"a download declared past the bound", "/drive/v2/files/x1", 4 * bound, 4 * bound},
        {"a download past the bound, length not declared", "/drive/v2/files/x1", -1, bound + 4096},
        {"a listing past the bound, length not declared", "/drive/v2/files", -1, bound + 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        new_round("mine\n", cloudtest::C_Start - 2000);
        m_server.seed("x1", "beta@Practice.zavozar", "from beta\n", iso(cloudtest::C_Start - 100));
        // The prefix picks the answer that is spoilt: with x1 the listing before it arrives whole
        // and the download is hit, with the bare folder address the listing itself is hit, as it
        // is the first request there.
        m_server.oversize_next(c.prefix, c.declared, c.sent);
        make_service();
        // The log keeps growing across the cases, so only the text added from here on is searched;
        // the refusal of an earlier case would otherwise satisfy the wait at once.
        const std::string logBefore = cloudtest::cloud_log();
        // Listed by hand, without the timer: its next cycle would abandon a
        // listing still arriving.
        ASSERT_EQ(m_service->sign_in(), WZErrC_ok);
        ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
        // Up to the bound the body streams in: under the sanitizers that
        // takes a while.
        EXPECT_TRUE(wztest::wait_until(
            [&] { return cloudtest::cloud_log().substr(logBefore.size()).find("larger than") != std::string::npos; },
            60000));
        ASSERT_TRUE(settle());
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(mirror_path("beta@Practice.zavozar"))));
        // The next answer, whole, is taken, once the wait after a failed
        // download is over.
        WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_RefusedPushRetrySecs));
        ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
        ASSERT_TRUE(settle());
        EXPECT_EQ(wztest::read_file(mirror_path("beta@Practice.zavozar")), "from beta\n");
        m_service.reset();
    }
}

// Each bad body comes with status 200, so only its shape can give it away. Taking one for an empty
// drive would make the service believe its file is not there and create a second one, which the
// checks for no POST and a single file rule out.
TEST_F(WZGoogleHostile, AListingThatIsNoObjectWithAnItemsArrayIsRefused)
{
    const struct
    {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"not JSON", "{\"items\": [{\"id\": \"x9\""},
        {"items not an array", "{\"items\": {\"id\": \"x9\"}}"},
        {"an array, not an object", "[]"},
        {"an object without items", "{\"kind\": \"drive#fileList\"}"},
        {"a page of text", "<html><body>Service Unavailable</body></html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        new_round("mine\n", cloudtest::C_Start - 10);
        m_server.files().clear();
        // The drive's copy is 490 seconds older than the local one stamped C_Start - 10, so the
        // sync that follows has to send the local text up, to x9.
        m_server.seed("x9", "Practice.zavozar", "older\n", iso(cloudtest::C_Start - 500));
        m_server.clear_requests();
        m_server.fail_next("/drive/v2/files", 200, 1, "GET", c.body);
        make_service();
        ASSERT_EQ(m_service->start(), WZErrC_ok);
        ASSERT_TRUE(settle());
        EXPECT_FALSE(m_service->is_connected());
        // The next listing is whole: the file the drive holds is updated,
        // never made again.
        cycle();
        cycle();
        EXPECT_TRUE(m_server.requests_to("/drive/v2/files", "POST").isEmpty());
        EXPECT_EQ(m_server.requests_to("/upload/drive/v2/files/x9").size(), 1);
        EXPECT_EQ(m_server.files().size(), 1);
        m_service.reset();
    }
}

// Swaps the two times while the ids keep their order, so that neither "first wins" nor "last wins"
// could pass both cases. In the first case x1 is 500 seconds old and x2 100, so x2 is fetched and
// x1 never asked for; in the second it is the other way round.
TEST_F(WZGoogleHostile, OfTwoFilesOfOneTitleTheNewestIsTakenWhateverTheOrder)
{
    const struct
    {
        const char* name;
        long first;
        long second;
    } cases[] = {
        {"the newest listed last", cloudtest::C_Start - 500, cloudtest::C_Start - 100},
        {"the newest listed first", cloudtest::C_Start - 100, cloudtest::C_Start - 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        empty_drive();
        const bool firstNewest = c.first > c.second;
        m_server.seed("x1", "WazeloMaths-Google-index.txt", firstNewest ? "newest\n" : "stale\n", iso(c.first));
        m_server.seed("x2", "WazeloMaths-Google-index.txt", firstNewest ? "stale\n" : "newest\n", iso(c.second));
        start_listed();
        EXPECT_EQ(wztest::read_file(mirror_path("WazeloMaths-Google-index.txt")), "newest\n");
        EXPECT_EQ(m_server.requests_to(firstNewest ? "/drive/v2/files/x2" : "/drive/v2/files/x1").size(), 0)
            << "the stale one is not fetched";
        // A change here goes to the newest.
        wztest::write_file(mirror_path("WazeloMaths-Google-index.txt"), "changed here\n");
        // Later than both drive copies, so that the local text counts as the newer one and is sent
        // up.
        cloudtest::set_mtime(mirror_path("WazeloMaths-Google-index.txt"), cloudtest::C_Start + 10);
        cycle();
        EXPECT_EQ(m_server.files()[firstNewest ? "x1" : "x2"].content, "changed here\n");
        EXPECT_EQ(m_server.files()[firstNewest ? "x2" : "x1"].content, "stale\n");
        m_service.reset();
    }
}

TEST_F(WZGoogleHostile, ATitleTooLongForTheDiskIsSkippedAndNamedOnceInTheLog)
{
    Dialogs dialogs;
    store_valid_token();
    // The title comes to 317 bytes, past the 255 that common file systems allow for one name.
    const std::string longTitle = std::string(300, 'a') + "@Practice.zavozar";
    m_server.seed("x1", QString::fromStdString(longTitle), "long\n", iso(cloudtest::C_Start - 100));
    m_server.seed("x2", "beta@Practice.zavozar", "from beta\n", iso(cloudtest::C_Start - 100));
    const std::string logBefore = cloudtest::cloud_log();
    start_listed();
    cycle();
    cycle();
    // The message is only built when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(dialogs.texts().empty()) << dialogs.texts().front();
    EXPECT_TRUE(m_server.requests_to("/drive/v2/files/x1").isEmpty());
    EXPECT_EQ(wztest::read_file(mirror_path("beta@Practice.zavozar")), "from beta\n");
    // The file stays on the drive through the first listing and both cycles, so a service that did
    // not remember having named it would log it again.
    EXPECT_EQ(count_of(cloudtest::cloud_log().substr(logBefore.size()), "Skipped the web drive file"), 1);
}

TEST_F(WZGoogleHostile, OnlyTheFilesTheSyncUsesAreFetched)
{
    store_valid_token();
    make_service();
    const std::set<std::string> used{"WazeloMaths-Google-index.txt", "beta@Practice.zavozar", "gamma@Practice.zavozar"};
    // The filter has to be in place before the first listing, which is where the service decides
    // what to fetch.
    m_service->set_wanted([&](const std::string& name) { return used.count(name) > 0; });
    for (const std::string& name : used)
        m_server.seed(QString::fromStdString("u-" + name), QString::fromStdString(name), "used\n",
                      iso(cloudtest::C_Start - 100));
    for (int i = 0; i < 300; ++i)
        m_server.seed(QStringLiteral("n%1").arg(i), QStringLiteral("host%1@Other%1.zavozar").arg(i), "not used\n",
                      iso(cloudtest::C_Start - 100));
    start_listed();
    cycle();
    const QStringList fetched = QDir(QString::fromStdString(m_mirror)).entryList(QDir::Files);
    EXPECT_EQ(fetched.size(), 3) << fetched.join(",").toStdString();
    // The unused files have the ids n0 to n299, so this is the common start of their addresses,
    // not the address of one file.
    EXPECT_EQ(m_server.requests_to("/drive/v2/files/n").size(), 0);
    // The drive holds 303 files by now; the unwanted ones are not merely left unfetched, they are
    // not counted by the service either.
    EXPECT_EQ(m_service->get_nfiles(), 3);
}

// A copy is wanted when the part after the "@" is the file name of a registered document; the
// folder of that document and the part before the "@" do not matter. The check before
// set_filename() shows that the registration makes the difference, and a name without "@" is
// refused even when the document is known.
TEST_F(WZGoogleHostile, TheMirrorFolderWantsItsIndexAndTheCopiesOfTheDocumentsItSyncs)
{
    WZGCloudService* mirror = WZGCloudService::instance();
    EXPECT_TRUE(mirror->wanted("WazeloMaths-Google-index.txt"));
    EXPECT_FALSE(mirror->wanted("beta@Synced.zavozar"));
    WZGCloudFile copy;
    copy.set_filename("/somewhere/Synced.zavozar");
    EXPECT_TRUE(mirror->wanted("beta@Synced.zavozar"));
    EXPECT_TRUE(mirror->wanted("gamma@Synced.zavozar"));
    EXPECT_FALSE(mirror->wanted("beta@Other.zavozar"));
    EXPECT_FALSE(mirror->wanted("Synced.zavozar"));
    EXPECT_FALSE(mirror->wanted("WazeloMaths-Local-index.txt"));
}

// The expected run is: listing refused, refresh, listing refused, browser grant, listing refused,
// then a stop with one message. The five cycles after it must add nothing, which keeps the
// listings at 3. After C_RefusedRetrySecs one refresh and one listing follow, making 2 and 4.
TEST_F(WZGoogleHostile, ADriveThatKeepsRefusingStopsAfterOneRefreshAndOneGrantAndRetriesLater)
{
    const struct
    {
        const char* name;
        int status;
        QByteArray body;
    } cases[] = {
        {"401", 401, QByteArray()},
        {"403 for want of rights", 403,
         "{\"error\":{\"errors\":[{\"domain\":\"global\",\"reason\":\"insufficientPermissions\"}],\"code\":403}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs dialogs;
        store_valid_token("refused");
        m_server.clear_requests();
        // The count of 200 is far more than the four listings expected, so the drive refuses
        // throughout and a service that went on asking would be seen in the counts.
        m_server.fail_next("/drive/v2/files", c.status, 200, "GET", c.body);
        make_service();
        ASSERT_EQ(m_service->start(), WZErrC_ok);
        ASSERT_TRUE(settle());
        for (int i = 0; i < 5; ++i)
            cycle();
        EXPECT_EQ(token_requests(m_server, "refresh_token"), 1);
        EXPECT_EQ(token_requests(m_server, "authorization_code"), 1);
        EXPECT_EQ(dialogs.texts().size(), 1u);
        const int listings = m_server.requests_to("/drive/v2/files", "GET").size();
        EXPECT_EQ(listings, 3) << "the stored token, the refreshed one, the granted one";

        // Later the sign-in is tried again, once, without a browser.
        const int opened = m_browser.opened.size();
        WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_RefusedRetrySecs));
        cycle();
        // The second cycle shows that the later attempt is also made once, not on each cycle after
        // the wait.
        cycle();
        EXPECT_EQ(token_requests(m_server, "refresh_token"), 2);
        EXPECT_EQ(m_browser.opened.size(), opened);
        EXPECT_EQ(m_server.requests_to("/drive/v2/files", "GET").size(), listings + 1);
        EXPECT_EQ(dialogs.texts().size(), 1u) << "told once";
        m_service.reset();
        // Most of the 200 armed failures are still unused here and would otherwise answer the next
        // case with this one's status.
        m_server.clear_failures();
    }
}

// The status is the same 403 as for missing rights, so the service has to read the reason in the
// body. For a limit it asks for no new token and keeps the one it has, and the next cycle connects
// with it, as only one answer was spoilt.
TEST_F(WZGoogleHostile, A403ForALimitIsNoRefusedSignIn)
{
    for (const char* reason : {"userRateLimitExceeded", "rateLimitExceeded", "storageQuotaExceeded"}) {
        SCOPED_TRACE(reason);
        store_valid_token();
        m_server.clear_requests();
        m_server.fail_next("/drive/v2/files", 403, 1, "GET",
                           QByteArray("{\"error\":{\"errors\":[{\"domain\":\"usageLimits\",\"reason\":\"") + reason
                               + "\"}],\"code\":403}}");
        make_service();
        ASSERT_EQ(m_service->start(), WZErrC_ok);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(m_server.requests_to("/token").isEmpty());
        EXPECT_TRUE(m_service->is_authorised()) << "the token is kept";
        cycle();
        EXPECT_TRUE(m_service->is_connected());
        m_service.reset();
    }
}

TEST_F(WZGoogleHostile, EveryExpiryIsRenewedWithTheRefreshToken)
{
    store_valid_token();
    start_listed();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        WZDateUtils::advance_test_now(WZDuration(3600));
        cycle();
        // The count covers the whole test, so it has to equal the round: 1, 2, 3. A second refresh
        // within one round would carry it past the number and fail the test.
        ASSERT_TRUE(wztest::wait_until([&] { return token_requests(m_server, "refresh_token") == round; }));
        // The request having arrived is not enough: the next cycle needs the answer taken in and
        // the grant finished, so that it lists with the new token.
        ASSERT_TRUE(wztest::wait_until([&] { return m_service->is_authorised() && !m_service->is_granting(); }));
        cycle();
        EXPECT_TRUE(m_service->is_connected());
    }
    EXPECT_EQ(token_requests(m_server, "authorization_code"), 0);
    EXPECT_TRUE(m_browser.opened.isEmpty());
}
