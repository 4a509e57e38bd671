// What the mirror folder of the web drive sends and takes, with the folder
// service's rules as the program runs them (this host's copies and the
// index are its own; the index is merged), against the stand-in drive:
//   PutBack:  a folder put back from a backup (its sync records left
//             current) sends nothing; the drive's newer versions come down.
//   OneSecond: the index written by another host in the second of this
//             host's push (one drive time, two contents) is told by its
//             digest, merged and sent, until the drive and the folder hold
//             one index with both hosts' entries.
//   Told:     a failed push that came in step another way leaves no trace:
//             a later failure is told, once.
//   Downloads: a download of the index or of this host's own copy holds
//             back no write of this host's; when it ends the index is
//             merged with that write and the copy gives way to it.
//   Names:    a copy whose name looks like a temporary file is sent.
#include "tests/LibComms/googletest.h"

#include "LibComms/cloud/wzcfile.h"
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzgcloudservice.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDate/date/wzdateutils.h"

#include "tests/common/wztest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <string>

using googletest::iso;

namespace {

const std::string C_Doc = "Practice.zavozar";

// The drive and the mirror folder service as the program has them: the
// process's one web-drive service on the folder service's folder, signed
// in to the stand-in.
class MirrorSends : public GoogleFixture
{
protected:
    void SetUp() override
    {
        GoogleFixture::SetUp();
        m_drive = WZGoogleService::instance();
        m_folder = WZGCloudService::instance();
        ASSERT_EQ(WZGCloudService::check_google_dir(), WZErrC_ok);
        m_dir = WZGCloudService::google_dir();
        // A folder of its own for each test: what earlier tests left goes.
        QDir(QString::fromStdString(m_dir)).removeRecursively();
        QFile::remove(QString::fromStdString(m_dir + ".sync"));
        ASSERT_EQ(WZGCloudService::check_google_dir(), WZErrC_ok);
        m_index = wz_filename(m_folder->index_file_name());
        m_own = WZCFile::host_filename(C_Doc, m_folder->get_host());
        m_folder->note_synced(C_Doc);
        store_valid_token();
        restart();
    }
    void TearDown() override
    {
        (void)m_drive->authorise(false);
        settle_drive();
        m_drive->set_defaults(true);
        (void)m_drive->initialise(m_dir, "", "");
        get_wzerror()->clear_all();
        GoogleFixture::TearDown();
    }

    // A new run of the program: the service forgets its files and reads
    // the records beside the folder again.
    void restart()
    {
        m_drive->set_defaults(true);
        ASSERT_EQ(m_drive->initialise(m_dir, "client-1", "secret-1234567890abcdefgh"), WZErrC_ok);
        ASSERT_EQ(m_drive->sign_in(), WZErrC_ok);
    }

    // Cycles of the drive as its timer runs them, each until nothing is on
    // its way.
    void cycles(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_drive->timer_triggred();
            settle_drive();
        }
    }
    void settle_drive()
    {
        const auto busy = [this] {
            if (m_drive->listing_in_progress())
                return true;
            for (int i = 0; i < m_drive->get_nfiles(); ++i)
                if (m_drive->get_file(i)->is_uploading()
                    || m_drive->get_file(i)->get_state() == WZWebFile::E_Downloading)
                    return true;
            return false;
        };
        for (int round = 0; round < 100; ++round) {
            ASSERT_TRUE(wztest::wait_until([&] { return !busy(); }));
            wztest::drain_events();
            if (!busy())
                return;
        }
    }

    // Another host's file on the drive, or a new content of it.
    void on_drive(const std::string& title, const std::string& content, long modified)
    {
        for (auto& file : m_server.files())
            if (file.title == QString::fromStdString(title)) {
                file.content = QByteArray::fromStdString(content);
                file.modified = iso(modified);
                return;
            }
        m_server.seed("d" + QString::number(m_server.files().size() + 1), QString::fromStdString(title),
                      QByteArray::fromStdString(content), iso(modified));
    }
    std::map<std::string, std::string> drive_files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& file : const_cast<wztest::WebStandIn&>(m_server).files())
            files[file.title.toStdString()] = file.content.toStdString();
        return files;
    }
    std::map<std::string, std::string> folder_files() const
    {
        std::map<std::string, std::string> files;
        for (const QString& name : QDir(QString::fromStdString(m_dir)).entryList(QDir::Files))
            files[name.toStdString()] = wztest::read_file(m_dir + "/" + name.toStdString());
        return files;
    }
    int uploads() const { return m_server.requests_to("/upload/drive/v2/files/", "PUT").size(); }

    WZGoogleService* m_drive = nullptr;
    WZGCloudService* m_folder = nullptr;
    std::string m_dir;
    std::string m_index;
    std::string m_own;
};

// An index block of a host's entry for the document.
std::string entry(const std::string& host, long written)
{
    return "{WZCFile\n!f!" + C_Doc + "\n!h!" + host + "\n!w!" + wzdate_stored_text(cloudtest::at(written)) + "\n!e!"
           + wzdate_stored_text(cloudtest::at(written + WZDate::C_WeekSecs)) + "\n}\n";
}

} // namespace

TEST_F(MirrorSends, AFolderPutBackFromABackupSendsNothingAndTakesTheDrivesVersions)
{
    // The first step: another host's copy and index on the drive, this
    // host's copy sent beside them.
    on_drive("beta@" + C_Doc, "beta 1\n", cloudtest::C_Start - 600);
    on_drive(m_index, entry("beta", cloudtest::C_Start - 600), cloudtest::C_Start - 600);
    cycles(1);
    ASSERT_EQ(m_folder->send(C_Doc, "alpha 1\n"), WZErrC_ok);
    cycles(2);
    ASSERT_EQ(drive_files()[m_own], "alpha 1\n");
    ASSERT_EQ(folder_files(), drive_files());
    const std::string backup = wztest::temp_dir() + "/backup";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(backup)));
    for (const auto& file : folder_files()) {
        ASSERT_TRUE(QFile::copy(QString::fromStdString(m_dir + "/" + file.first),
                                QString::fromStdString(backup + "/" + file.first)));
        cloudtest::set_mtime(backup + "/" + file.first, cloudtest::mtime(m_dir + "/" + file.first));
    }

    // Later steps: the other host writes again, and so does this one.
    WZDateUtils::advance_test_now(WZDuration(300));
    on_drive("beta@" + C_Doc, "beta 2\n", cloudtest::C_Start + 200);
    cycles(1);
    ASSERT_EQ(m_folder->send(C_Doc, "alpha 2\n"), WZErrC_ok);
    cycles(2);
    const std::map<std::string, std::string> newest = drive_files();
    ASSERT_EQ(newest.at(m_own), "alpha 2\n");
    ASSERT_EQ(newest.at("beta@" + C_Doc), "beta 2\n");
    ASSERT_EQ(folder_files(), newest);

    // The folder put back as the backup has it, its times kept, the sync
    // records beside it as they are; and again in a new run.
    for (const bool newRun : {false, true}) {
        SCOPED_TRACE(newRun ? "in a new run" : "while the program runs");
        for (const auto& file : folder_files()) {
            ASSERT_TRUE(QFile::remove(QString::fromStdString(m_dir + "/" + file.first)));
            ASSERT_TRUE(QFile::copy(QString::fromStdString(backup + "/" + file.first),
                                    QString::fromStdString(m_dir + "/" + file.first)));
            cloudtest::set_mtime(m_dir + "/" + file.first, cloudtest::mtime(backup + "/" + file.first));
        }
        if (newRun)
            restart();
        const int sent = uploads();
        cycles(3);
        EXPECT_EQ(uploads(), sent) << "something older was sent";
        EXPECT_EQ(drive_files(), newest);
        EXPECT_EQ(folder_files(), newest) << "the drive's versions are taken again";
    }
}

TEST_F(MirrorSends, AnIndexTheOtherHostWroteInTheSecondOfThisHostsPushIsMergedAndSent)
{
    on_drive(m_index, entry("beta", cloudtest::C_Start - 600), cloudtest::C_Start - 600);
    on_drive("beta@" + C_Doc, "beta 1\n", cloudtest::C_Start - 600);
    cycles(1);
    ASSERT_EQ(m_folder->send(C_Doc, "alpha 1\n"), WZErrC_ok);
    cycles(2);
    const std::string ours = drive_files()[m_index];
    ASSERT_NE(ours.find("!h!" + m_folder->get_host()), std::string::npos) << ours;
    ASSERT_NE(ours.find("!h!beta"), std::string::npos) << ours;

    // The other host, which had not seen this host's entry, sends its index
    // in the same second: the drive keeps the time this host gave it.
    const QString pushedTime = [&] {
        for (const auto& file : m_server.files())
            if (file.title == QString::fromStdString(m_index))
                return file.modified;
        return QString();
    }();
    const std::string theirs = entry("beta", cloudtest::C_Start + 5);
    for (auto& file : m_server.files())
        if (file.title == QString::fromStdString(m_index)) {
            file.content = QByteArray::fromStdString(theirs);
            file.modified = pushedTime;
        }
    cycles(3);
    const std::string index = drive_files()[m_index];
    EXPECT_NE(index.find("!h!" + m_folder->get_host()), std::string::npos)
        << "this host's entry is back on the drive:\n"
        << index;
    EXPECT_NE(index.find(wzdate_stored_text(cloudtest::at(cloudtest::C_Start + 5))), std::string::npos)
        << "the other host's newer entry is kept:\n"
        << index;
    EXPECT_EQ(wztest::read_file(m_dir + "/" + m_index), index) << "one index here and on the drive";
    // And it stays so: nothing more goes up.
    const int sent = uploads();
    cycles(2);
    EXPECT_EQ(uploads(), sent);
}

// The index's push fails and the index then comes in step another way (the
// other host's newer index is taken in): every push is through again, so a
// later failure, an upload reset at every try, is told, once.
TEST_F(MirrorSends, AFailureAfterAFailedPushCameInStepOtherwiseIsToldOnce)
{
    googletest::Dialogs dialogs;
    on_drive(m_index, entry("beta", cloudtest::C_Start - 600), cloudtest::C_Start - 600);
    cycles(1);
    ASSERT_EQ(m_folder->send(C_Doc, "alpha 1\n"), WZErrC_ok);
    cycles(2);
    QString indexId;
    for (const auto& file : m_server.files())
        if (file.title == QString::fromStdString(m_index))
            indexId = file.id;
    ASSERT_FALSE(indexId.isEmpty());

    m_server.fail_next("/upload/drive/v2/files/" + indexId, 503, 1000, "PUT");
    WZDateUtils::advance_test_now(WZDuration(60)); // a write later: the index changes
    ASSERT_EQ(m_folder->send(C_Doc, "alpha 2\n"), WZErrC_ok);
    cycles(1);
    ASSERT_EQ(dialogs.texts().size(), 1u);
    on_drive(m_index, entry("beta", cloudtest::C_Start + 100), cloudtest::C_Start + 100);
    m_server.clear_failures();
    WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_RefusedPushRetryMaxSecs));
    cycles(3);
    EXPECT_EQ(drive_files()[m_own], "alpha 2\n");
    EXPECT_EQ(wztest::read_file(m_dir + "/" + m_index), drive_files()[m_index]);

    m_server.reset_next("/upload/drive/v2/files/", 1000);
    WZDateUtils::advance_test_now(WZDuration(60));
    ASSERT_EQ(m_folder->send(C_Doc, "alpha 3\n"), WZErrC_ok);
    for (int i = 0; i < 3; ++i) {
        WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_RefusedPushRetryMaxSecs));
        cycles(1);
    }
    ASSERT_EQ(dialogs.texts().size(), 2u) << "the reset is told, once";
    EXPECT_NE(dialogs.texts()[1].find("the connection failed"), std::string::npos) << dialogs.texts()[1];
    m_server.clear_failures();
}

// A host named with a dot syncing a document with a six-letter extension:
// its copy "pc.home@maths.backup" has the shape of an earlier build's
// temporary name, but nothing in the folder is the file it would stand
// for. Written in one run and found at the start of the next, with no
// record of it (sync records of an earlier build), it is sent, not removed.
TEST_F(MirrorSends, ACopyWhoseNameLooksTemporaryIsSentAndKept)
{
    const std::string doc = "maths.backup";
    const std::string copy = "pc.home@" + doc;
    m_folder->override_host("pc.home");
    const struct HostBack
    {
        WZGCloudService* folder;
        ~HostBack() { folder->override_host(""); }
    } back{m_folder};
    m_folder->note_synced(doc);
    ASSERT_EQ(m_folder->send(doc, "runs\n"), WZErrC_ok);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(m_dir + ".sync")));
    restart();
    cycles(3);
    EXPECT_EQ(folder_files()[copy], "runs\n");
    EXPECT_EQ(drive_files()[copy], "runs\n");
}

TEST_F(MirrorSends, ADownloadUnderWayHoldsBackNoWriteAndGivesWayToIt)
{
    const WZExternalDB copy(WZExternalDB::C_WebDrive, C_Doc);
    const auto id_of = [&](const std::string& title) {
        for (const auto& file : m_server.files())
            if (file.title == QString::fromStdString(title))
                return file.id;
        return QString();
    };
    const auto downloading = [&](const std::string& title) {
        const WZWebFile* file = m_drive->find_file(title);
        return file != nullptr && file->get_state() == WZWebFile::E_Downloading;
    };
    cycles(1);
    ASSERT_EQ(m_folder->send(C_Doc, "alpha 1\n"), WZErrC_ok);
    cycles(2);
    ASSERT_EQ(drive_files()[m_own], "alpha 1\n");

    // The index: another host's entry on the drive comes down slowly while
    // this host writes its copy and the index.
    on_drive(m_index, drive_files()[m_index] + entry("beta", cloudtest::C_Start + 100), cloudtest::C_Start + 100);
    m_server.hold("/drive/v2/files/" + id_of(m_index));
    m_drive->timer_triggred();
    ASSERT_TRUE(wztest::wait_until([&] { return m_server.held_count() == 1; }));
    EXPECT_TRUE(copy.can_push()) << "the index coming down holds back no push";
    // A write later, the download still well short of a stall (the watch
    // of the transfers looks every second of the machine's own time).
    WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_StallSecs / 2));
    ASSERT_EQ(m_folder->send(C_Doc, "alpha 2\n"), WZErrC_ok);
    m_drive->timer_triggred(); // the wake-up of the write
    ASSERT_TRUE(wztest::wait_until([&] { return drive_files()[m_own] == "alpha 2\n"; })) << "sent meanwhile";
    EXPECT_TRUE(downloading(m_index));
    m_server.release_held();
    settle_drive();
    cycles(2);
    for (const std::string& host : {std::string("beta"), m_folder->get_host()})
        EXPECT_NE(drive_files()[m_index].find("!h!" + host + "\n"), std::string::npos) << host;
    EXPECT_EQ(folder_files(), drive_files());

    // This host's own copy: the drive holds another content of it (a
    // folder put back elsewhere), which comes down slowly while this host
    // writes its copy anew: the new write is kept, and sent.
    m_server.files()[id_of(m_own)].content = "from elsewhere\n";
    m_server.hold("/drive/v2/files/" + id_of(m_own));
    m_drive->timer_triggred();
    ASSERT_TRUE(wztest::wait_until([&] { return m_server.held_count() == 1; }));
    EXPECT_TRUE(copy.can_push()) << "this host's copy coming down holds back no push";
    WZDateUtils::advance_test_now(WZDuration(WZGoogleService::C_StallSecs / 2));
    ASSERT_EQ(m_folder->send(C_Doc, "alpha 3\n"), WZErrC_ok);
    m_drive->timer_triggred();
    m_server.release_held();
    settle_drive();
    EXPECT_EQ(folder_files()[m_own], "alpha 3\n") << "the download did not replace the new write";
    cycles(2);
    EXPECT_EQ(drive_files()[m_own], "alpha 3\n");
    EXPECT_EQ(folder_files(), drive_files());
}

// The document is written again while the first push of its copy is still
// looking the copy up on the drive: the drive gets one file of that name,
// holding the later write.
TEST_F(MirrorSends, AWriteDuringTheFirstPushMakesTheCopyOnce)
{
    cycles(1);
    ASSERT_EQ(m_folder->send(C_Doc, "alpha 1\n"), WZErrC_ok);
    m_drive->timer_triggred(); // the wake-up of the write: the lookup goes out
    WZDateUtils::advance_test_now(WZDuration(2));
    ASSERT_EQ(m_folder->send(C_Doc, "alpha 2\n"), WZErrC_ok);
    cloudtest::set_mtime(m_dir + "/" + m_own, cloudtest::C_Start + 5);
    m_drive->timer_triggred();
    settle_drive();
    cycles(2);
    int made = 0;
    for (const auto& file : m_server.files())
        made += file.title == QString::fromStdString(m_own) ? 1 : 0;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(drive_files()[m_own], "alpha 2\n");
    EXPECT_EQ(m_server.requests_to("/drive/v2/files", "POST").size(), 2) << "the copy and the index, once each";
}
