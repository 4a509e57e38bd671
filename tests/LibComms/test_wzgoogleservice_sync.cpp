// The web drive's REST client against the stand-in drive.
//   Push:     a new file is created, uploaded and described, dates in UTC;
//             it is in step only once the drive has taken its time.
//   Listing:  only live, downloadable files are pulled, with their times.
//   Failure:  failed or cut transfers change nothing and are tried again
//             (a push by the next cycle whose listing answers)
//             (a download of no announced length cut short, or changed on
//             its way, told by the digest the listing gave);
//             a file that cannot be read is never sent; a transfer ends
//             for its own file whatever id or title the answer names.
//   Names:    listing titles that are not plain names are skipped.
#include "tests/LibComms/googletest.h"

#include "LibDate/date/wzdateutils.h"

#include "tests/common/wztest.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <functional>
#include <memory>

using WZGoogleSync = GoogleFixture;
using googletest::iso;

TEST_F(WZGoogleSync, ANewFileIsCreatedUploadedAndDescribedWithUniversalTimes)
{
    cloudtest::ZoneGuard zone("IST-5:30");
    store_valid_token();
    const std::string path = mirror_path("Practice.zavozar");
    wztest::write_file(path, "line 1\nline 2\n");
    const long modified = cloudtest::C_Start - 10;
    cloudtest::set_mtime(path, modified);
    start_listed();
    cycle();
    ASSERT_TRUE(wztest::wait_until([&] { return m_server.requests_to("/drive/v2/files/", "PUT").size() == 1; }));
    settle();

    const auto creates = m_server.requests_to("/drive/v2/files", "POST");
    ASSERT_EQ(creates.size(), 1);
    const QJsonObject create = QJsonDocument::fromJson(creates[0].body).object();
    EXPECT_EQ(create.value("title").toString(), "Practice.zavozar");
    EXPECT_EQ(create.value("originalFilename").toString(), "Practice.zavozar");
    EXPECT_EQ(create.value("modifiedDate").toString(), iso(modified - 1));
    EXPECT_TRUE(create.value("modifiedDate").toString().endsWith("Z"));
    EXPECT_EQ(create.value("createdDate").toString(), iso(modified));
    const QJsonArray parents = create.value("parents").toArray();
    ASSERT_EQ(parents.size(), 1);
    EXPECT_EQ(parents[0].toObject().value("id").toString(), "appDataFolder");

    const auto uploads = m_server.requests_to("/upload/drive/v2/files/id1", "PUT");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].query, "uploadType=media&modifiedDateBehavior=noChange");
    EXPECT_EQ(uploads[0].body, "line 1\nline 2\n");

    const auto updates = m_server.requests_to("/drive/v2/files/id1", "PUT");
    ASSERT_EQ(updates.size(), 1);
    const QJsonObject update = QJsonDocument::fromJson(updates[0].body).object();
    EXPECT_EQ(update.value("modifiedDate").toString(), iso(modified));
    EXPECT_EQ(update.value("title").toString(), "Practice.zavozar");

    for (const auto& request : {creates[0], uploads[0], updates[0]})
        EXPECT_EQ(request.headers.value("authorization"), "Bearer stored-1") << request.line.constData();
    ASSERT_EQ(m_service->get_nfiles(), 1);
    EXPECT_EQ(m_service->get_file(0)->get_state(), WZWebFile::E_InStep);

    // In step on both sides: the next cycle neither pushes nor pulls.
    m_server.clear_requests();
    cycle();
    EXPECT_TRUE(m_server.requests_to("/drive/v2/files", "POST").isEmpty());
    EXPECT_TRUE(m_server.requests_to("/upload/").isEmpty());
    EXPECT_EQ(m_server.requests_to("/drive/v2/files/id1").size(), 0);
}

TEST_F(WZGoogleSync, AListingPullsOnlyLiveDownloadableFilesWithTheirTimes)
{
    cloudtest::ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
    store_valid_token();
    const long remoteTime = cloudtest::C_Start - 500;
    m_server.seed("a1", "A.zavozar", "from zed\n", iso(remoteTime));
    m_server.seed("b1", "B.zavozar", "trashed\n", iso(remoteTime), /*trashed=*/true);
    m_server.seed("c1", "C.zavozar", "no link\n", iso(remoteTime), false, /*downloadable=*/false);
    start_listed();
    ASSERT_TRUE(wztest::wait_until([&] { return wztest::read_file(mirror_path("A.zavozar")) == "from zed\n"; }));
    settle();
    const auto downloads = m_server.requests_to("/drive/v2/files/");
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(downloads[0].path, "/drive/v2/files/a1");
    EXPECT_EQ(downloads[0].query, "alt=media");
    EXPECT_EQ(cloudtest::mtime(mirror_path("A.zavozar")), remoteTime);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(mirror_path("B.zavozar"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(mirror_path("C.zavozar"))));
    EXPECT_EQ(cloudtest::setting(WZGoogleService::C_LastSyncTag), wzdate_stored_text(WZDateUtils::now()));

    m_server.clear_requests();
    WZDateUtils::advance_test_now(WZDuration(60));
    cycle();
    EXPECT_EQ(m_server.requests_to("/drive/v2/files", "GET").size(), 1);
    EXPECT_TRUE(m_server.requests_to("/drive/v2/files/").isEmpty()) << "a pulled file is not pulled again";
    EXPECT_TRUE(m_server.requests_to("/upload/").isEmpty()) << "nor pushed back";
    EXPECT_EQ(cloudtest::setting(WZGoogleService::C_LastSyncTag), wzdate_stored_text(WZDateUtils::now()));
}

namespace {

// The downloads of the service's first file, as the service starts them:
// its state looked at before every event of the thread and at every change
// the service tells. What the drive sees is no count of them: on a busy
// machine a request may reach it after the service gave it up, and the
// network layer sends one again by itself when the connection closed
// before any of its answer was read.
class DownloadsStarted : public QObject
{
public:
    explicit DownloadsStarted(WZGoogleService& service)
        : m_service(service)
    {
        QCoreApplication::instance()->installEventFilter(this);
        connect(&service, &WZGoogleService::state_changed, this, [this] { look(); });
    }
    ~DownloadsStarted() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        look();
        return false;
    }

private:
    void look()
    {
        const bool downloading = m_service.get_nfiles() > 0
                                 && m_service.get_file(0)->get_state() == WZWebFile::E_Downloading;
        if (downloading && !m_downloading)
            ++m_count;
        m_downloading = downloading;
    }
    WZGoogleService& m_service;
    bool m_downloading = false;
    int m_count = 0;
};

} // namespace

TEST_F(WZGoogleSync, AFailedOrCutDownloadReplacesNothingAndIsTriedAgainAfterItsWait)
{
    const struct
    {
        const char* name;
        std::function<void(wztest::WebStandIn&, const QString& path)> fail;
    } cases[] = {
        {"cut short", [](wztest::WebStandIn& s, const QString& path) { s.cut_next(path); }},
        // Only its digest tells that the body is not the version listed.
        {"cut short, no length announced",
         [](wztest::WebStandIn& s, const QString& path) {
             s.reset_next(path, 1, wztest::WebStandIn::E_AfterHalfBody, /*announced=*/false);
         }},
        {"changed on its way", [](wztest::WebStandIn& s, const QString& path) { s.change_next(path); }},
        {"server error", [](wztest::WebStandIn& s, const QString& path) { s.fail_next(path, 500); }},
        {"refused", [](wztest::WebStandIn& s, const QString& path) { s.fail_next(path, 404); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_valid_token();
        m_mirror = wztest::temp_dir();
        const std::string path = mirror_path("A.zavozar");
        wztest::write_file(path, "old text\n");
        cloudtest::set_mtime(path, cloudtest::C_Start - 2000);
        m_server.seed("a1", "A.zavozar", QByteArray("new text, long enough to be cut in two\n"),
                      iso(cloudtest::C_Start - 100));
        c.fail(m_server, "/drive/v2/files/a1");
        make_service();
        auto downloads = std::make_unique<DownloadsStarted>(*m_service);
        start_listed();
        EXPECT_EQ(wztest::read_file(path), "old text\n");
        ASSERT_EQ(m_service->get_nfiles(), 1);
        EXPECT_EQ(m_service->get_file(0)->get_state(), WZWebFile::E_NeedsPull)
            << "the state before the request comes back";
        EXPECT_EQ(downloads->count(), 1);
        // Within the wait after the failure the download is not tried.
        cycle();
        EXPECT_EQ(downloads->count(), 1);
        WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_RefusedPushRetrySecs));
        cycle();
        EXPECT_EQ(downloads->count(), 2);
        EXPECT_EQ(wztest::read_file(path), "new text, long enough to be cut in two\n");
        EXPECT_EQ(m_service->get_file(0)->get_state(), WZWebFile::E_InStep);
        downloads.reset();
        m_service.reset();
    }
}

// The drive fails one request of a push while its listings answer: the
// next cycle's listing, sent after the failure, ends the wait, and the push
// goes again at once, the clock standing still.
TEST_F(WZGoogleSync, AFailedCreateOrUploadIsPushedAgainByTheNextCycleWhoseListingAnswers)
{
    const struct
    {
        const char* name;
        const char* prefix;
        const char* method;
    } cases[] = {
        {"create", "/drive/v2/files", "POST"},
        {"upload", "/upload/", "PUT"},
        {"details (the drive keeps the old time, so no other host would fetch it)", "/drive/v2/files/id", "PUT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The run before has synced since; this one starts before the file.
        new_round("text\n", cloudtest::C_Start - 10);
        start_listed();
        m_server.fail_next(c.prefix, 500, 1, c.method);
        cycle();

        ASSERT_EQ(m_service->get_nfiles(), 1);
        EXPECT_EQ(m_service->get_file(0)->get_state(), WZWebFile::E_NeedsPush);
        EXPECT_TRUE(m_service->push_refused()) << "the push is due: the copy is not in step";
        EXPECT_FALSE(m_service->upload_in_progress()) << "no transfer runs until the next cycle";
        const int tries = m_server.requests_to(c.prefix, c.method).size();
        cycle();
        EXPECT_EQ(m_service->get_file(0)->get_state(), WZWebFile::E_InStep);
        EXPECT_EQ(m_server.requests_to(c.prefix, c.method).size(), tries + 1) << "one try more";
        bool uploaded = false;
        for (const auto& file : m_server.files())
            uploaded = uploaded || (file.title == "Practice.zavozar" && file.content == "text\n");
        EXPECT_TRUE(uploaded);
        m_service.reset();
        m_server.files().clear();
    }
}

TEST_F(WZGoogleSync, AFileIsStillUploadingUntilTheDriveHasTakenItsTime)
{
    store_valid_token();
    const std::string path = mirror_path("Practice.zavozar");
    wztest::write_file(path, "text\n");
    cloudtest::set_mtime(path, cloudtest::C_Start - 10);
    start_listed();
    m_server.hold("/drive/v2/files/id");
    m_service->timer_triggred();
    ASSERT_TRUE(wztest::wait_until([&] { return m_server.held_count() == 1; }));
    ASSERT_EQ(m_service->get_nfiles(), 1);
    EXPECT_EQ(m_service->get_file(0)->get_state(), WZWebFile::E_Uploading);
    EXPECT_TRUE(m_service->upload_in_progress()) << "a program ending now must wait";
    m_server.release_held();
    EXPECT_TRUE(wztest::wait_until([&] { return !m_service->upload_in_progress(); }));
    EXPECT_EQ(m_service->get_file(0)->get_state(), WZWebFile::E_InStep);
}

// The drive's answer names another file than the one the request went
// out for: the id changed while a download ran (made again by another
// device), or an upload's answer carries a title given on the drive
// meanwhile. The transfer still ends for the file it was made for: none
// stays on its way with nothing in flight, which would hold a program's
// end and every later push of it.
TEST_F(WZGoogleSync, ATransferEndsForItsFileWhateverTheAnswerNames)
{
    store_valid_token();
    m_server.seed("a1", "A.zavozar", "from zed\n", iso(cloudtest::C_Start - 500));
    m_server.hold("/drive/v2/files/a1");
    make_service();
    ASSERT_EQ(m_service->start(), WZErrC_ok);
    ASSERT_TRUE(wztest::wait_until([&] { return m_server.held_count() == 1; }));
    WZWebFile* pulled = m_service->find_file("A.zavozar");
    ASSERT_NE(pulled, nullptr);
    ASSERT_EQ(pulled->get_state(), WZWebFile::E_Downloading);
    // Made again under a new id; the listing tells it while the download
    // is held.
    wztest::WebStandIn::RemoteFile again = m_server.files().take("a1");
    again.id = "a2";
    again.content = "from zed, again\n";
    m_server.files().insert(again.id, again);
    m_service->timer_triggred();
    ASSERT_TRUE(wztest::wait_until([&] { return !m_service->listing_in_progress(); }));
    m_server.release_held();
    EXPECT_TRUE(settle()) << "the download of the old id ended";
    EXPECT_NE(pulled->get_state(), WZWebFile::E_Downloading);
    EXPECT_NE(wztest::read_file(mirror_path("A.zavozar")), "from zed\n") << "not the content of an id it lost";
    WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_RefusedPushRetryMaxSecs));
    cycle();
    EXPECT_EQ(wztest::read_file(mirror_path("A.zavozar")), "from zed, again\n");
    EXPECT_EQ(pulled->get_state(), WZWebFile::E_InStep);

    const std::string path = mirror_path("Practice.zavozar");
    wztest::write_file(path, "text\n");
    cloudtest::set_mtime(path, cloudtest::C_Start - 10);
    cycle(); // listed: new to the drive
    cycle(); // sent
    WZWebFile* pushed = m_service->find_file("Practice.zavozar");
    ASSERT_NE(pushed, nullptr);
    ASSERT_EQ(pushed->get_state(), WZWebFile::E_InStep);
    m_server.files()[QString::fromStdString(pushed->get_id())].title = "Renamed.zavozar";
    wztest::write_file(path, "more text\n");
    cloudtest::set_mtime(path, cloudtest::C_Start - 5);
    m_server.clear_requests();
    m_service->timer_triggred();
    EXPECT_TRUE(settle()) << "the push ended";
    EXPECT_NE(pushed->get_state(), WZWebFile::E_Uploading);
    EXPECT_FALSE(m_service->upload_in_progress());
    const auto updates = m_server.requests_to("/drive/v2/files/" + QString::fromStdString(pushed->get_id()), "PUT");
    ASSERT_EQ(updates.size(), 1) << "the push described its file";
    EXPECT_EQ(QJsonDocument::fromJson(updates[0].body).object().value("title").toString(), "Practice.zavozar");
    EXPECT_EQ(m_server.files()[QString::fromStdString(pushed->get_id())].content, "more text\n");
}

TEST_F(WZGoogleSync, AFileThatCannotBeReadIsNeverSent)
{
    store_valid_token();
    const std::string path = mirror_path("Practice.zavozar");
    wztest::write_file(path, "text\n");
    cloudtest::set_mtime(path, cloudtest::C_Start - 10);
    start_listed();
    cycle();
    ASSERT_EQ(m_service->get_file(0)->get_state(), WZWebFile::E_InStep);
    ASSERT_FALSE(m_service->get_file(0)->get_id().empty());
    // Gone between the scan and the push: nothing replaces the remote text.
    QFile::remove(QString::fromStdString(path));
    m_server.clear_requests();
    EXPECT_EQ(m_service->push(*m_service->get_file(0)), WZErrC_okNotFinished);
    settle();
    EXPECT_TRUE(m_server.requests_to("/upload/").isEmpty());
    EXPECT_FALSE(m_service->get_file(0)->is_uploading());
    EXPECT_NE(cloudtest::cloud_log().find("Could not read Practice.zavozar"), std::string::npos);
}

TEST_F(WZGoogleSync, ListingTitlesThatAreNotPlainNamesAreSkipped)
{
    store_valid_token();
    m_mirror = wztest::temp_dir() + "/deep/mirror";
    QDir().mkpath(QString::fromStdString(m_mirror));
    const QString time = iso(cloudtest::C_Start - 100);
    const char* titles[] = {"../escape.txt", "sub/x.txt", "..", ".", "back\\slash", ""};
    int id = 0;
    for (const char* title : titles)
        m_server.seed(QStringLiteral("bad%1").arg(++id), title, "outside\n", time);
    m_server.seed("good", "ok.txt", "inside\n", time);
    start_listed();
    ASSERT_TRUE(wztest::wait_until([&] { return wztest::read_file(mirror_path("ok.txt")) == "inside\n"; }));
    settle();
    EXPECT_EQ(m_server.requests_to("/drive/v2/files/").size(), 1);
    // Beside the mirror folder only the records of its last steps.
    EXPECT_EQ(QDir(QString::fromStdString(m_mirror + "/..")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              (QStringList{"mirror", "mirror.sync"}));
    EXPECT_EQ(QDir(QString::fromStdString(m_mirror)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"ok.txt"});
    EXPECT_NE(cloudtest::cloud_log().find("Skipped the web drive file \"../escape.txt\""), std::string::npos);
}

TEST_F(WZGoogleSync, AWriteInTheSecondOfAPullReachesTheOtherHost)
{
    // Alpha's file reaches the drive; beta pulls it and writes it again at
    // once: same time (the second of alpha's write), same size.
    store_valid_token();
    const long written = cloudtest::C_Start - 5;
    const std::string alphaMirror = m_mirror;
    wztest::write_file(mirror_path("index.txt"), "alpha 1\n");
    cloudtest::set_mtime(mirror_path("index.txt"), written);
    start_listed();
    cycle();
    std::unique_ptr<WZGoogleService> alpha = std::move(m_service);
    ASSERT_EQ(m_server.files().value("id1").content, "alpha 1\n");

    m_mirror = wztest::temp_dir();
    start_listed();
    ASSERT_EQ(wztest::read_file(mirror_path("index.txt")), "alpha 1\n");
    ASSERT_EQ(cloudtest::mtime(mirror_path("index.txt")), written);
    wztest::write_file(mirror_path("index.txt"), "beta 22\n");
    cloudtest::set_mtime(mirror_path("index.txt"), written);
    m_server.clear_requests();
    cycle();
    const auto uploads = m_server.requests_to("/upload/drive/v2/files/id1", "PUT");
    ASSERT_EQ(uploads.size(), 1) << "beta's write is a change";
    EXPECT_EQ(uploads[0].body, "beta 22\n");
    const auto updates = m_server.requests_to("/drive/v2/files/id1", "PUT");
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(updates[0].body).object().value("modifiedDate").toString(), iso(written + 1))
        << "a time alpha has not seen yet";

    // Alpha's next cycle fetches it; then neither host moves it again.
    std::swap(m_service, alpha);
    m_mirror = alphaMirror;
    cycle();
    EXPECT_EQ(wztest::read_file(mirror_path("index.txt")), "beta 22\n");
    m_server.clear_requests();
    cycle();
    std::swap(m_service, alpha);
    cycle();
    EXPECT_TRUE(m_server.requests_to("/upload/").isEmpty());
    EXPECT_TRUE(m_server.requests_to("/drive/v2/files/id1").isEmpty());
}

TEST_F(WZGoogleSync, StoppingLetsTheLastCycleFinishItsUploads)
{
    // The program quits right after stop: what the last cycle sends must
    // be on the drive by then, also when it waited for the listing first.
    const struct
    {
        const char* name;
        bool listedBefore;
    } cases[] = {{"listed before", true}, {"stopped before the first listing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = new_round("first save\n", cloudtest::C_Start - 10);
        if (c.listedBefore) {
            start_listed();
            cycle();
            ASSERT_EQ(m_service->get_file(0)->get_state(), WZWebFile::E_InStep);
            wztest::write_file(path, "the last save\n");
            cloudtest::set_mtime(path, cloudtest::C_Start - 5);
        } else {
            // The first cycle's push waits for the listing still on its way.
            make_service();
            ASSERT_EQ(m_service->start(), WZErrC_ok);
            ASSERT_TRUE(m_service->listing_in_progress());
        }
        EXPECT_EQ(m_service->stop(), WZErrC_ok);
        bool sent = false;
        for (const auto& file : m_server.files())
            sent = sent || file.content == (c.listedBefore ? "the last save\n" : "first save\n");
        EXPECT_TRUE(sent);
        // Whether the copy's details came back before the stop or not, the
        // service reads as ready only when the copy is in step.
        ASSERT_EQ(m_service->get_nfiles(), 1);
        EXPECT_EQ(m_service->upload_in_progress(), m_service->get_file(0)->get_state() != WZWebFile::E_InStep);
        m_service.reset();
        m_server.files().clear();
    }
}
