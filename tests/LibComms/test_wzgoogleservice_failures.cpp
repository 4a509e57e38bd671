// The web drive when its transfers fail or its listings mislead, against
// the stand-in drive, with the program's clock set by the test.
//   Slow:      a download that moves steadily just over the stall rule is
//              given up after a time scaled to what it moved, the user told
//              once, and the other files' pulls go first next time.
//   Damaged:   a download that is not the version listed (cut short with
//              no length announced, changed on its way) or that fails (404,
//              500) writes nothing, is fetched again after its wait, and is
//              told damaged when it keeps coming so, not when a newer
//              version explains it.
//   Refused:   a drive that fails or refuses every push (503, a full
//              drive) while its listings answer tells the user once, keeps
//              the push due and says so, tries again once a cycle, and
//              tells again after a push got through; an upload whose
//              connection is reset or whose answer is cut is told as such
//              and tried again.
//   Unreached: a service started while every request fails (reset at any
//              point, refused, 503, a full drive), its sign-in's refresh
//              among them, is not left initialising: the push is due and
//              refused, told once, and sent within a step of the poll (or
//              of the sign-in's wait) after the drive heals.
//   Deleted:   a copy deleted on the drive (its upload answers 404) is
//              looked up and made again at once, telling nothing; a drive
//              that answers 404 to every upload is told once.
//   Listings:  one listing's silence never makes a file the drive holds a
//              second time; a listing with an entry of a wrong type (every
//              field, every type) is refused whole; one that does not read
//              (cut short with no length, no listing) is told damaged from
//              the second in a row until one reads.
#include "tests/LibComms/googletest.h"

#include "LibComms/web/wzdrivelisting.h"
#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzdateutils.h"

#include "tests/common/wztest.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrlQuery>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using WZGoogleFailures = GoogleFixture;
using googletest::Dialogs;
using googletest::iso;

namespace {

const char* const C_Index = "WazeloMaths-Google-index.txt";

// The state of the mirror file of that name; -1 when there is none.
int state_of(const WZGoogleService& service, const std::string& name)
{
    const WZWebFile* file = service.find_file(name);
    return file != nullptr ? file->get_state() : -1;
}

} // namespace

TEST_F(WZGoogleFailures, ASteadySlowDownloadIsGivenUpAfterATimeScaledToWhatItMoved)
{
    Dialogs dialogs;
    store_valid_token();
    // Another host's large copy, and an index that changed behind it.
    const qint64 declared = 8 * 1024 * 1024;
    m_server.seed("x1", "beta@Practice.zavozar", "from beta\n", iso(cloudtest::C_Start - 100));
    m_server.seed("x2", C_Index, "index\n", iso(cloudtest::C_Start - 100));
    m_server.pace_next("/drive/v2/files/x1", declared);
    make_service();
    // Listed by hand: no timer of the service runs a cycle of its own.
    ASSERT_EQ(m_service->sign_in(), WZErrC_ok);
    ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
    ASSERT_TRUE(wztest::wait_until([&] { return m_server.requests_to("/drive/v2/files/x1").size() == 1; }));

    // 300 bytes a second, told in steps of ten: more than the stall rule
    // asks, so only a bound on the whole transfer ends it.
    const qint64 rate = 300;
    const long step = 10;
    ASSERT_GE(rate * WZGoogleService::C_StallSecs, WZGoogleService::C_StallBytes);
    qint64 moved = 0;
    long elapsed = 0;
    long expectedEnd = -1;
    while (expectedEnd < 0 && elapsed < 3600) {
        ASSERT_TRUE(m_server.send_paced(rate * step));
        moved += rate * step;
        ASSERT_TRUE(wztest::wait_until([&] { return m_service->bytes_moved() >= moved; }))
            << "the download still runs after " << elapsed << " s";
        WZDateUtils::advance_test_now(WZDuration(step));
        elapsed += step;
        if (elapsed > WZGoogleService::C_TransferGraceSecs + moved / WZGoogleService::C_MinTransferRate)
            expectedEnd = elapsed;
        m_service->watch_transfers();
    }
    ASSERT_GT(expectedEnd, 0);
    ASSERT_TRUE(wztest::wait_until([&] {
        return state_of(*m_service, "beta@Practice.zavozar") == WZWebFile::E_NeedsPull;
    })) << "still downloading after "
        << elapsed << " s";
    ASSERT_EQ(dialogs.texts().size(), 1u);
    EXPECT_NE(dialogs.texts()[0].find("beta@Practice.zavozar"), std::string::npos) << dialogs.texts()[0];
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(mirror_path("beta@Practice.zavozar"))));

    // The next listing pulls the index before the copy that was too slow,
    // which, once the wait after the failure is over, is slow again: the
    // user is not told a second time.
    m_server.pace_next("/drive/v2/files/x1", declared);
    WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_RefusedPushRetrySecs));
    m_service->timer_triggred();
    ASSERT_TRUE(wztest::wait_until([&] { return state_of(*m_service, C_Index) == WZWebFile::E_InStep; }));
    EXPECT_EQ(wztest::read_file(mirror_path(C_Index)), "index\n");
    ASSERT_TRUE(wztest::wait_until([&] { return m_server.requests_to("/drive/v2/files/x1").size() == 2; }));
    WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_TransferGraceSecs + 1));
    m_service->watch_transfers();
    ASSERT_TRUE(
        wztest::wait_until([&] { return state_of(*m_service, "beta@Practice.zavozar") == WZWebFile::E_NeedsPull; }));
    EXPECT_EQ(dialogs.texts().size(), 1u);
}

// A copy of another host whose downloads keep coming not as the version
// listed (cut short with no length announced, changed on their way) or
// keep failing (answered 404 or 500): none is written, each is fetched
// again after the wait after failed downloads, and from the second of that
// version in a row the copy is told damaged, by name and why. One that a newer version explains (the drive took it
// between its listing and the download) is fetched again after the wait,
// written then, and tells nothing.
TEST_F(WZGoogleFailures, ADownloadNotOfTheVersionListedIsFetchedAgainAndToldOnlyWhenItKeepsComingSo)
{
    const QString copy = "/drive/v2/files/b1";
    const struct
    {
        const char* name;
        std::function<void(wztest::WebStandIn&)> damage;
        bool damaged; // else a newer version came between
        const char* why;
    } cases[] = {
        {"cut short, no length announced",
         [&](wztest::WebStandIn& s) { s.reset_next(copy, 1000, wztest::WebStandIn::E_AfterHalfBody, false); }, true,
         "cut short or changed on its way"},
        {"changed on its way", [&](wztest::WebStandIn& s) { s.change_next(copy, 1000); }, true,
         "cut short or changed on its way"},
        {"answered 404", [&](wztest::WebStandIn& s) { s.fail_next(copy, 404, 1000, "GET"); }, true,
         "failed (the web drive answered 404)"},
        {"answered 500", [&](wztest::WebStandIn& s) { s.fail_next(copy, 500, 1000, "GET"); }, true,
         "failed (the web drive answered 500)"},
        {"a newer version between the listing and the download",
         [](wztest::WebStandIn& s) {
             s.afterListing = [&s] { s.files()["b1"].content = "beta's newer copy, long enough to be cut\n"; };
         },
         false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        empty_drive();
        m_server.seed("b1", "beta@Practice.zavozar", "beta's copy, long enough to be cut in two\n",
                      iso(cloudtest::C_Start - 100));
        c.damage(m_server);
        make_service();
        std::vector<std::pair<std::string, std::string>> told;
        m_service->set_damaged(
            [&told](const std::string& name, const std::string& why) { told.emplace_back(name, why); });
        start_listed();
        const std::string path = mirror_path("beta@Practice.zavozar");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path))) << "nothing written";
        ASSERT_EQ(m_server.requests_to(copy, "GET").size(), 1);
        cycle();
        EXPECT_EQ(m_server.requests_to(copy, "GET").size(), 1) << "not fetched within the wait";
        EXPECT_TRUE(told.empty());

        WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_RefusedPushRetrySecs));
        cycle();
        EXPECT_EQ(m_server.requests_to(copy, "GET").size(), 2);
        if (!c.damaged) {
            EXPECT_EQ(wztest::read_file(path), "beta's newer copy, long enough to be cut\n");
            EXPECT_TRUE(told.empty());
            m_service.reset();
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
        ASSERT_EQ(told.size(), 1u) << "the second of the version in a row";
        EXPECT_EQ(told[0].first, "beta@Practice.zavozar");
        EXPECT_NE(told[0].second.find(c.why), std::string::npos) << told[0].second;

        // Whole once more: written, in step.
        m_server.clear_failures();
        WZDateUtils::advance_test_now(WZDuration(2 * WZGoogleService::C_RefusedPushRetrySecs));
        cycle();
        EXPECT_EQ(wztest::read_file(path), "beta's copy, long enough to be cut in two\n");
        EXPECT_EQ(state_of(*m_service, "beta@Practice.zavozar"), WZWebFile::E_InStep);
        m_service.reset();
    }
}

// A listing that comes whole from the connection and does not read: cut
// short with no length announced, changed on its way, or an object that is
// no listing. Nothing is listed; the second such listing in a row is told
// to the Damaged hook as the listing's (an empty name), and so is each one
// after it; the first listing that reads is told to the Read hook, and one
// alone after it is not told again. A download taken whole is told to the
// Read hook by its name.
TEST_F(WZGoogleFailures, AListingThatDoesNotReadIsToldDamagedFromTheSecondInARowUntilOneReads)
{
    const QString listing = "/drive/v2/files";
    const struct
    {
        const char* name;
        std::function<void(wztest::WebStandIn&, int count)> spoil;
    } cases[] = {
        {"cut short, no length announced",
         [&](wztest::WebStandIn& s, int count) {
             s.reset_next(listing, count, wztest::WebStandIn::E_AfterHalfBody, /*announced=*/false, "GET");
         }},
        {"an object that is no listing",
         [&](wztest::WebStandIn& s, int count) { s.fail_next(listing, 200, count, "GET", "{\"items\":{}}"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        empty_drive();
        m_server.seed("b1", "beta@Practice.zavozar", "beta's copy\n", iso(cloudtest::C_Start - 100));
        make_service();
        std::vector<std::string> damaged;
        std::vector<std::string> read;
        m_service->set_damaged([&](const std::string& name, const std::string& why) {
            damaged.push_back(name);
            EXPECT_NE(why.find("list of files"), std::string::npos) << why;
        });
        m_service->set_read([&](const std::string& name) { read.push_back(name); });
        start_listed();
        EXPECT_EQ(read, (std::vector<std::string>{"", "beta@Practice.zavozar"}));
        read.clear();

        // Every listing spoilt until the drive heals: the network layer
        // may send a request again on its own when its connection ended
        // before it read the answer (as it may on a busy machine), and that
        // one must come spoilt too, as a cycle's one listing.
        c.spoil(m_server, 1000);
        cycle();
        EXPECT_TRUE(damaged.empty()) << "one alone is not told";
        EXPECT_FALSE(m_service->listing_failure().empty());
        cycle();
        EXPECT_EQ(damaged, std::vector<std::string>{""});
        cycle();
        EXPECT_EQ(damaged.size(), 2u);
        EXPECT_TRUE(read.empty());

        m_server.clear_failures();
        cycle();
        EXPECT_EQ(read, std::vector<std::string>{""});
        EXPECT_TRUE(m_service->listing_failure().empty());
        c.spoil(m_server, 1);
        cycle();
        cycle();
        EXPECT_EQ(damaged.size(), 2u) << "one alone after a listing that read";
        m_service.reset();
    }
}

TEST_F(WZGoogleFailures, ADriveThatFailsEveryPushTellsTheUserOnceAndKeepsThePushDue)
{
    const QByteArray quota =
        "{\"error\":{\"errors\":[{\"domain\":\"usageLimits\",\"reason\":\"storageQuotaExceeded\"}],\"code\":403}}";
    const struct
    {
        const char* name;
        const char* prefix;
        QByteArray method;
        int status;
        QByteArray body;
    } cases[] = {
        {"503 on create", "/drive/v2/files", "POST", 503, QByteArray()},
        {"503 on upload", "/upload/drive/v2/files/", "PUT", 503, QByteArray()},
        {"503 on the details", "/drive/v2/files/", "PUT", 503, QByteArray()},
        {"a full drive on create", "/drive/v2/files", "POST", 403, quota},
        {"a full drive on upload", "/upload/drive/v2/files/", "PUT", 403, quota},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs dialogs;
        new_round("mine\n", cloudtest::C_Start - 10);
        m_server.files().clear();
        m_server.clear_requests();
        m_server.fail_next(c.prefix, c.status, 1000, c.method, c.body);
        start_listed();
        // The listings answer all along: each cycle's, sent after the push
        // failed, ends the wait, and the push is tried again at once and
        // fails again: one try a cycle of the poll, however the clock
        // stands, and none more.
        for (int round = 1; round <= 3; ++round) {
            m_service->timer_triggred();
            ASSERT_TRUE(wztest::wait_until([&] {
                return m_server.requests_to(c.prefix, c.method).size() >= round
                       && state_of(*m_service, "Practice.zavozar") == WZWebFile::E_NeedsPush;
            }));
            ASSERT_TRUE(settle());
            EXPECT_EQ(m_server.requests_to(c.prefix, c.method).size(), round) << "one try a cycle";
        }
        EXPECT_EQ(dialogs.texts().size(), 1u) << "told once";
        for (const std::string& text : dialogs.texts())
            EXPECT_NE(text.find("Practice.zavozar"), std::string::npos) << text;
        EXPECT_TRUE(m_service->push_refused()) << "the push is due, not done";
        EXPECT_FALSE(m_service->upload_in_progress()) << "no transfer runs until the next cycle";
        EXPECT_TRUE(m_service->is_authorised()) << "no refused sign-in";

        // Once a push gets through the copy is in step.
        m_server.clear_failures();
        m_service->timer_triggred();
        ASSERT_TRUE(
            wztest::wait_until([&] { return state_of(*m_service, "Practice.zavozar") == WZWebFile::E_InStep; }));
        EXPECT_FALSE(m_service->upload_in_progress());
        EXPECT_FALSE(m_service->push_refused());
        ASSERT_EQ(m_server.files().size(), 1);
        EXPECT_EQ(m_server.files().first().content, "mine\n");
        if (&c != &cases[0]) {
            m_service.reset();
            continue;
        }
        // A later failure is told again.
        m_server.fail_next("/upload/drive/v2/files/", c.status, 1000, "PUT", c.body);
        wztest::write_file(mirror_path("Practice.zavozar"), "mine again\n");
        cloudtest::set_mtime(mirror_path("Practice.zavozar"), cloudtest::C_Start + 10);
        m_service->timer_triggred();
        EXPECT_TRUE(wztest::wait_until([&] { return dialogs.texts().size() == 2; }));
        m_server.clear_failures();
        m_service.reset();
    }
}

TEST_F(WZGoogleFailures, AnUploadResetOrCutIsToldAsSuchAndTriedAgainAfterItsWait)
{
    const struct
    {
        const char* name;
        std::function<void(wztest::WebStandIn&)> fail;
        const char* why;
    } cases[] = {
        // More resets than the network library sends the request again.
        {"the upload's connection reset", [](wztest::WebStandIn& s) { s.reset_next("/upload/drive/v2/files/", 1000); },
         "the connection failed"},
        {"the upload's answer cut short", [](wztest::WebStandIn& s) { s.cut_next("/upload/drive/v2/files/"); },
         "the web drive's answer was cut short"},
        // The drive took the upload; its answer is lost on the way back.
        {"the upload's connection reset after the answer's head",
         [](wztest::WebStandIn& s) { s.reset_next("/upload/drive/v2/files/", 1000, wztest::WebStandIn::E_AfterHead); },
         "the web drive's answer was cut short"},
        {"the upload's connection reset after half the answer",
         [](wztest::WebStandIn& s) {
             s.reset_next("/upload/drive/v2/files/", 1000, wztest::WebStandIn::E_AfterHalfBody);
         },
         "the web drive's answer was cut short"},
        // The end of the connection ends an answer of no announced length:
        // only what came tells that it is not whole.
        {"the upload's connection reset after half an answer of no announced length",
         [](wztest::WebStandIn& s) {
             s.reset_next("/upload/drive/v2/files/", 1000, wztest::WebStandIn::E_AfterHalfBody, false);
         },
         "the web drive's answer was cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs dialogs;
        new_round("mine\n", cloudtest::C_Start - 10);
        m_server.files().clear();
        start_listed();
        cycle();
        ASSERT_EQ(state_of(*m_service, "Practice.zavozar"), WZWebFile::E_InStep);
        ASSERT_EQ(m_server.files().size(), 1);

        wztest::write_file(mirror_path("Practice.zavozar"), "mine again\n");
        cloudtest::set_mtime(mirror_path("Practice.zavozar"), cloudtest::C_Start + 10);
        c.fail(m_server);
        // The program's clock stands still: nothing waits for a stall. The
        // push is due again (or, when the drive took the content and its
        // time before the answer was cut, the listing finds it in step).
        m_service->timer_triggred();
        ASSERT_TRUE(wztest::wait_until([&] {
            const int state = state_of(*m_service, "Practice.zavozar");
            return (state == WZWebFile::E_NeedsPush || state == WZWebFile::E_InStep) && !dialogs.texts().empty();
        }));
        ASSERT_EQ(dialogs.texts().size(), 1u);
        EXPECT_NE(dialogs.texts()[0].find(c.why), std::string::npos) << dialogs.texts()[0];
        EXPECT_EQ(dialogs.texts()[0].find("answered 200"), std::string::npos) << dialogs.texts()[0];

        m_server.clear_failures();
        WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_RefusedPushRetrySecs));
        cycle();
        EXPECT_EQ(state_of(*m_service, "Practice.zavozar"), WZWebFile::E_InStep);
        ASSERT_EQ(m_server.files().size(), 1);
        EXPECT_EQ(m_server.files().first().content, "mine again\n");
        EXPECT_EQ(dialogs.texts().size(), 1u);
        m_service.reset();
    }
}

TEST_F(WZGoogleFailures, AServiceStartedWhileTheDriveFailsHoldsThePushDueTellsOnceAndSendsSoonAfterItHeals)
{
    const long C_Outage = 900;
    for (const bool expired : {false, true}) {
        for (const wztest::FailurePoint& p : wztest::failure_points()) {
            // (A drive that holds its answers leaves requests in flight,
            // which the window's tests wait through.)
            if (p.held)
                continue;
            SCOPED_TRACE(std::string(p.name) + (expired ? ", the stored token expired" : ", a stored token"));
            Dialogs dialogs;
            new_round("mine\n", cloudtest::C_Start - 10);
            if (expired)
                cloudtest::set_setting(WZGoogleService::C_AuthExpiresTag,
                                       wzdate_stored_text(WZDateUtils::now() - WZDuration(1)));
            m_server.files().clear();
            m_server.clear_requests();
            for (const QString& prefix : {QString("/drive/v2/files"), QString("/upload/drive/v2/files/")})
                p.fail(m_server, prefix);
            // The sign-in's refresh fails too, but for a failure of the
            // drive's own.
            if (!p.driveOnly)
                p.fail(m_server, "/token");
            make_service();
            long elapsed = 0;
            // The poll's cycles as its timer runs them, on the program's
            // clock; the copy's state looked at after each.
            const auto run = [&](long until, const std::function<void()>& each) {
                while (elapsed < until) {
                    const long wait = m_service->get_interval() / 1000;
                    WZDateUtils::advance_test_now(WZDuration(wait));
                    elapsed += wait;
                    m_service->watch_transfers();
                    cycle();
                    each();
                }
            };
            ASSERT_EQ(m_service->start(), WZErrC_ok);
            ASSERT_TRUE(settle());
            run(C_Outage, [&] {
                // Not initialising, nothing coming or going: the push due
                // and refused.
                EXPECT_FALSE(m_service->listing_failure().empty()) << "at " << elapsed;
                EXPECT_FALSE(m_service->upload_in_progress()) << "at " << elapsed;
                EXPECT_FALSE(m_service->download_in_progress()) << "at " << elapsed;
                EXPECT_TRUE(m_service->push_refused()) << "at " << elapsed;
            });
            EXPECT_TRUE(m_server.requests_to("/upload/drive/v2/files/").isEmpty()) << "nothing goes up unlisted";
            ASSERT_EQ(dialogs.texts().size(), 1u) << "told once";
            EXPECT_NE(dialogs.texts()[0].find("Practice.zavozar"), std::string::npos) << dialogs.texts()[0];

            wztest::heal(m_server);
            const long healedAt = elapsed;
            long upAt = -1;
            run(healedAt + 900, [&] {
                if (upAt < 0 && state_of(*m_service, "Practice.zavozar") == WZWebFile::E_InStep)
                    upAt = elapsed;
            });
            ASSERT_GE(upAt, 0) << "never sent";
            // One step of the poll; a sign-in first waits out its own wait.
            EXPECT_LE(upAt - healedAt, (expired && !p.driveOnly ? WZDriveSignIn::C_UnreachedRetryMaxSecs : 0)
                                           + WZWebService::C_MaxInterval / 1000);
            ASSERT_EQ(m_server.files().size(), 1);
            EXPECT_EQ(m_server.files().first().content, "mine\n");
            EXPECT_FALSE(m_service->push_refused());
            EXPECT_TRUE(m_service->listing_failure().empty());
            EXPECT_EQ(dialogs.texts().size(), 1u);
            m_service.reset();
        }
    }
}

TEST_F(WZGoogleFailures, ACopyDeletedOnTheDriveIsMadeAgainAtOnceAndA404ToEveryUploadIsToldOnce)
{
    Dialogs dialogs;
    store_valid_token();
    m_mirror = wztest::temp_dir();
    const std::string copy = "alpha@Practice.zavozar";
    const auto write_both = [&](const std::string& text, long at) {
        for (const std::string& name : {copy, std::string(C_Index)}) {
            wztest::write_file(mirror_path(name), text + name + "\n");
            cloudtest::set_mtime(mirror_path(name), at);
        }
    };
    const auto copies_on_drive = [&]() {
        std::vector<QByteArray> contents;
        for (const auto& file : m_server.files())
            if (file.title == QString::fromStdString(copy))
                contents.push_back(file.content);
        return contents;
    };
    write_both("first ", cloudtest::C_Start - 10);
    start_listed();
    cycle();
    ASSERT_EQ(m_server.files().size(), 2);

    // Deleted on the drive after the listing that gave this host its id.
    m_server.afterListing = [&]() {
        for (const auto& file : m_server.files())
            if (file.title == QString::fromStdString(copy)) {
                m_server.files().remove(file.id);
                return;
            }
    };
    cycle();
    ASSERT_FALSE(m_server.afterListing);
    for (int save = 1; save <= 3; ++save) {
        SCOPED_TRACE("save " + std::to_string(save));
        const std::string text = "save " + std::to_string(save) + " ";
        write_both(text, cloudtest::C_Start + save);
        cycle();
        EXPECT_EQ(state_of(*m_service, copy), WZWebFile::E_InStep);
        EXPECT_EQ(copies_on_drive(), (std::vector<QByteArray>{QByteArray::fromStdString(text + copy + "\n")}));
    }
    EXPECT_TRUE(dialogs.texts().empty()) << dialogs.texts()[0];
    EXPECT_FALSE(m_service->upload_in_progress());

    // Deleted again, and written twice while the first upload to the id it
    // lost is on its way: both answer 404, the second after the lookup
    // began. It is one deletion, made good once, telling nothing.
    const QString lost = QString::fromStdString(m_service->find_file(copy)->get_id());
    ASSERT_EQ(m_server.files().remove(lost), 1);
    const int sent = m_server.requests_to("/upload/drive/v2/files/" + lost, "PUT").size();
    m_server.hold("/upload/drive/v2/files/");
    for (int write = 1; write <= 2; ++write) {
        wztest::write_file(mirror_path(copy), "write " + std::to_string(write) + " " + copy + "\n");
        cloudtest::set_mtime(mirror_path(copy), cloudtest::C_Start + 3 + write);
        m_service->timer_triggred();
        ASSERT_TRUE(wztest::wait_until(
            [&] { return m_server.requests_to("/upload/drive/v2/files/" + lost, "PUT").size() == sent + write; }));
    }
    m_server.release_held();
    cycle();
    cycle();
    EXPECT_EQ(copies_on_drive(), (std::vector<QByteArray>{QByteArray::fromStdString("write 2 " + copy + "\n")}));
    EXPECT_TRUE(dialogs.texts().empty()) << dialogs.texts()[0];
    EXPECT_FALSE(m_service->upload_in_progress());

    // A drive that answers 404 to every upload of the copy: told once, and
    // each cycle asks a bounded number of times.
    m_server.fail_next("/upload/drive/v2/files/", 404, 1000, "PUT");
    for (int save = 4; save <= 6; ++save) {
        write_both("save " + std::to_string(save) + " ", cloudtest::C_Start + save);
        const int before = m_server.requests_to("/upload/drive/v2/files/").size();
        cycle();
        EXPECT_LE(m_server.requests_to("/upload/drive/v2/files/").size() - before, 4);
        EXPECT_NE(state_of(*m_service, copy), WZWebFile::E_Uploading);
    }
    EXPECT_EQ(dialogs.texts().size(), 1u);
    m_server.clear_failures();
}

TEST(WZDriveListing, AnEntryOfAWrongTypeRefusesTheWholeListing)
{
    const QJsonObject good{{"id", "x9"},
                           {"title", "Practice.zavozar"},
                           {"modifiedDate", iso(cloudtest::C_Start - 500)},
                           {"downloadUrl", "http://127.0.0.1/drive/v2/files/x9?alt=media"},
                           {"explicitlyTrashed", false},
                           {"md5Checksum", "0123456789abcdef0123456789abcdef"}};
    const auto body = [](const QJsonArray& items) {
        return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
    };
    WZDriveListing listing;
    ASSERT_TRUE(listing.read(body(QJsonArray{good})));
    ASSERT_EQ(listing.entries().size(), 1u);
    EXPECT_EQ(listing.entries()[0].id, "x9");
    EXPECT_EQ(listing.entries()[0].modified, cloudtest::at(cloudtest::C_Start - 500));

    // Every field with every JSON type it must not have, and entries that
    // are no object, beside a good entry.
    const QJsonValue kinds[] = {QJsonValue(),       QJsonValue(42),   QJsonValue(true),
                                QJsonValue("text"), QJsonArray{"x9"}, QJsonObject{{"id", "x9"}}};
    std::vector<std::pair<std::string, QJsonArray>> forms;
    for (const QString& field : good.keys()) {
        const QJsonValue::Type right = good.value(field).type();
        for (const QJsonValue& kind : kinds) {
            if (kind.type() == right)
                continue;
            QJsonObject item = good;
            item[field] = kind;
            forms.emplace_back(field.toStdString() + " as " + body(QJsonArray{kind}).toStdString(),
                               QJsonArray{good, item});
        }
    }
    for (const char* needed : {"id", "title"}) {
        QJsonObject item = good;
        item.remove(needed);
        forms.emplace_back(std::string("no ") + needed, QJsonArray{item, good});
    }
    QJsonObject emptyId = good;
    emptyId["id"] = "";
    forms.emplace_back("an empty id", QJsonArray{emptyId});
    for (const QJsonValue& kind : kinds) {
        if (!kind.isObject())
            forms.emplace_back("an entry that is no object: " + body(QJsonArray{kind}).toStdString(),
                               QJsonArray{kind, good});
    }
    for (const auto& form : forms) {
        SCOPED_TRACE(form.first);
        EXPECT_FALSE(listing.read(body(form.second)));
        EXPECT_TRUE(listing.entries().empty());
    }

    // What may be absent is: a file without a time, and one that cannot be
    // downloaded (left out), read as a listing.
    for (const char* optional : {"modifiedDate", "downloadUrl", "explicitlyTrashed"}) {
        SCOPED_TRACE(optional);
        QJsonObject item = good;
        item.remove(optional);
        ASSERT_TRUE(listing.read(body(QJsonArray{item})));
        EXPECT_EQ(listing.entries().size(), std::string(optional) == "downloadUrl" ? 0u : 1u);
    }
    EXPECT_TRUE(listing.read(body(QJsonArray())));
    EXPECT_TRUE(listing.entries().empty());
}

TEST_F(WZGoogleFailures, NoListingMakesAFileTheDriveHoldsASecondTime)
{
    QJsonObject entry{{"id", "x9"},
                      {"title", "Practice.zavozar"},
                      {"modifiedDate", iso(cloudtest::C_Start - 500)},
                      {"downloadUrl", m_server.base() + "/drive/v2/files/x9?alt=media"}};
    const auto with_id = [&](const QJsonValue& id) {
        QJsonObject item = entry;
        item["id"] = id;
        return QJsonArray{item};
    };
    const struct
    {
        const char* name;
        QJsonArray items;
        bool seenBefore;
    } cases[] = {
        {"an empty listing", QJsonArray(), false},
        {"an empty listing after a whole one", QJsonArray(), true},
        {"a null id", with_id(QJsonValue()), false},
        {"a null id after a whole listing", with_id(QJsonValue()), true},
        {"a numeric id after a whole listing", with_id(QJsonValue(9)), true},
        {"an entry that is no object", QJsonArray{QJsonValue("x9")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        new_round("mine\n", cloudtest::C_Start - 10);
        m_server.files().clear();
        m_server.seed("x9", "Practice.zavozar", "older\n", iso(cloudtest::C_Start - 500));
        m_server.clear_requests();
        if (c.seenBefore)
            record_last_step("mine\n");
        make_service();
        ASSERT_EQ(m_service->sign_in(), WZErrC_ok);
        if (c.seenBefore) {
            // Unchanged since the last step: a whole listing brings the
            // drive's file down first; then it changes here.
            cloudtest::set_mtime(mirror_path("Practice.zavozar"), cloudtest::C_Start - 2000);
            ASSERT_EQ(m_service->scan(), WZErrC_ok);
            ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
            ASSERT_TRUE(wztest::wait_until([&] {
                return !m_service->listing_in_progress()
                       && state_of(*m_service, "Practice.zavozar") == WZWebFile::E_InStep;
            }));
            ASSERT_EQ(wztest::read_file(mirror_path("Practice.zavozar")), "older\n");
            wztest::write_file(mirror_path("Practice.zavozar"), "mine\n");
            cloudtest::set_mtime(mirror_path("Practice.zavozar"), cloudtest::C_Start + 10);
        }
        ASSERT_EQ(m_service->scan(), WZErrC_ok);
        ASSERT_EQ(state_of(*m_service, "Practice.zavozar"), WZWebFile::E_NeedsPush);
        const QByteArray listing = QJsonDocument(QJsonObject{{"items", c.items}}).toJson(QJsonDocument::Compact);
        m_server.fail_next("/drive/v2/files", 200, 1, "GET", listing);
        ASSERT_EQ(m_service->list_drive(), WZErrC_ok);
        ASSERT_TRUE(wztest::wait_until([&] { return !m_service->listing_in_progress(); }));
        // The local change goes up at the next cycles, to the file the
        // drive holds.
        for (int i = 0; i < 2; ++i) {
            m_service->timer_triggred();
            ASSERT_TRUE(wztest::wait_until([&] {
                const int state = state_of(*m_service, "Practice.zavozar");
                return !m_service->listing_in_progress() && state != WZWebFile::E_Uploading
                       && state != WZWebFile::E_Downloading;
            }));
        }
        EXPECT_TRUE(m_server.requests_to("/drive/v2/files", "POST").isEmpty());
        EXPECT_EQ(m_server.files().size(), 1);
        EXPECT_EQ(m_server.files()["x9"].content, "mine\n");
        // A lookup asks the application's folder for the title alone.
        for (const auto& request : m_server.requests_to("/drive/v2/files", "GET")) {
            const QUrlQuery query(request.query);
            if (query.hasQueryItem("q")) {
                EXPECT_EQ(query.queryItemValue("spaces"), "appDataFolder");
                EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), "title = 'Practice.zavozar'");
            }
        }
        m_service.reset();
    }
}
