// The close overlay of the document window, driven offscreen: it saves or
// discards the changes as the user decides, then has the window unload the
// file and release its lock; a save onto a full disk unloads nothing, and a
// journal that cannot be deleted after the save is told and ends nothing.
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzlockfile.h"
#include "LibDatabase/qt/wzdbunloadqt.h"
#include "tests/LibComms/webstandin.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/drivetestutil.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <sys/stat.h>

using overlaytest::Answers;
using overlaytest::run_until;

namespace {

class CloseOverlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        overlaytest::fresh_app();
        static int made = 0;
        m_path = wztest::temp_dir() + "/close" + std::to_string(++made) + ".zavozar";
        overlaytest::make_document(m_path, {"saved"});
        m_win.reset(new overlaytest::Window);
        ASSERT_EQ(WZErrC_ok, m_win->window->lock(m_path, false));
        ASSERT_EQ(WZErrC_ok, m_win->db.load(m_path, false, "", true, false, false));
    }
    void TearDown() override { m_win.reset(); }

    // Starts a close overlay over the window (a close of the file, not the
    // window's end) and records how it ended.
    WZDBUnloadQt& start(bool wait)
    {
        auto* overlay = new WZDBUnloadQt(m_win->db, *m_win->window, wait, /*ending=*/false);
        QObject::connect(overlay, &WZDBUnloadQt::unload_complete, [this] { m_ends.push_back("complete"); });
        QObject::connect(overlay, &WZDBUnloadQt::unload_cancelled, [this] { m_ends.push_back("cancelled"); });
        QObject::connect(overlay, &WZDBUnloadQt::unload_failed, [this] { m_ends.push_back("failed"); });
        overlay->step1();
        return *overlay;
    }
    // Whether another holder could take the document's lock now.
    bool lock_free() const
    {
        WZLockFile other;
        const bool free = other.lock(m_path, false) == WZErrC_ok;
        other.unlock();
        return free;
    }
    // The document opened again as the program opens it (its journal
    // replayed) holds every step.
    void expect_reopened_whole() const
    {
        WZDatabase reopened("T");
        ASSERT_EQ(WZErrC_ok, reopened.load(m_path, false, "", true, reopened.has_partial(m_path), false))
            << dbtest::take_error_text();
        EXPECT_EQ((std::vector<std::string>{"saved", "changed"}), overlaytest::notes_of(reopened));
        EXPECT_EQ(WZErrC_ok, reopened.unload());
    }
    // The notes the file on the disk holds.
    std::vector<std::string> on_disk() const
    {
        WZDatabase reread("T");
        EXPECT_EQ(WZErrC_ok, reread.read(m_path, true, false));
        return overlaytest::notes_of(reread);
    }

    std::string m_path;
    std::unique_ptr<overlaytest::Window> m_win;
    std::vector<std::string> m_ends;
};

} // namespace

TEST_F(CloseOverlay, AFileWithoutChangesIsUnloadedWithoutAQuestion)
{
    Answers none({});
    start(false);
    EXPECT_EQ(std::vector<std::string>{"complete"}, m_ends);
    EXPECT_TRUE(none.shown().empty());
    EXPECT_FALSE(m_win->db.is_loaded());
    EXPECT_EQ(WZErrC_ok, m_win->db.load(m_path, false, "", true, false, false)) << "the lock is free again";
}

TEST_F(CloseOverlay, ChangesAreSavedAtOnceWhenAutosaveIsOn)
{
    m_win->db.set_autosave(true);
    dbtest::add_note(m_win->db, "changed", "Add note");
    Answers none({});
    start(false);
    EXPECT_EQ(std::vector<std::string>{"complete"}, m_ends);
    EXPECT_TRUE(none.shown().empty());
    EXPECT_EQ((std::vector<std::string>{"saved", "changed"}), on_disk());
}

TEST_F(CloseOverlay, WithoutAutosaveTheUserSavesDiscardsOrCancels)
{
    struct Row
    {
        const char* name;
        const char* answer;
        bool wait;
        std::vector<std::string> ends;
        std::vector<std::string> disk;
        bool loaded;
    };
    const Row rows[] = {
        {"Save", "Save", false, {"complete"}, {"saved", "changed"}, false},
        {"Discard", "Discard", false, {"complete"}, {"saved"}, false},
        // Discarded changes need no push: a waiting close does not wait
        // for one for ever.
        {"Discard while waiting", "Discard", true, {"complete"}, {"saved"}, false},
        {"Cancel", "Cancel", false, {"cancelled"}, {"saved"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_ends.clear();
        m_win->db.set_autosave(false);
        dbtest::add_note(m_win->db, "changed", "Add note");
        Answers answers({row.answer});
        start(row.wait);
        ASSERT_TRUE(run_until([this] { return !m_ends.empty(); }));
        ASSERT_EQ(1u, answers.shown().size());
        EXPECT_EQ("Save", answers.shown()[0].title);
        EXPECT_EQ(m_path + " has changes and needs to be saved.", answers.shown()[0].message);
        std::vector<std::string> buttons = answers.shown()[0].buttons;
        std::sort(buttons.begin(), buttons.end());
        EXPECT_EQ((std::vector<std::string>{"Cancel", "Discard", "Save"}), buttons);
        EXPECT_EQ(row.ends, m_ends);
        EXPECT_EQ(row.loaded, m_win->db.is_loaded());
        EXPECT_EQ(row.disk, on_disk());
        if (std::string(row.answer) == "Discard") {
            EXPECT_FALSE(m_win->db.has_partial(m_path)) << "no journal is left to replay the changes";
        }
        TearDown();
    }
}

// A document whose folder was renamed while it was open cannot be saved at
// its old path, and the save's advice is to close it before opening it at
// its new place. So the close is not refused for that: the user is told,
// the file closes, and its journal stays for the open at the new place,
// which brings the changes back. Discard still discards them.
TEST_F(CloseOverlay, ADocumentMovedAwayClosesAndItsChangesWaitForItsNewPlace)
{
    struct Row
    {
        const char* name;
        bool autosave;
        const char* answer; // to the save question, when autosave is off
        std::vector<std::string> reopened;
    };
    const Row rows[] = {
        {"saved at once by autosave", true, "", {"saved", "changed"}},
        {"Save chosen", false, "Save", {"saved", "changed"}},
        {"Discard chosen", false, "Discard", {"saved"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        const std::string dir = wztest::temp_dir();
        m_path = dir + "/lea/moved.zavozar";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir + "/lea")));
        overlaytest::make_document(m_path, {"saved"});
        m_win.reset(new overlaytest::Window);
        ASSERT_EQ(WZErrC_ok, m_win->window->lock(m_path, false));
        ASSERT_EQ(WZErrC_ok, m_win->db.load(m_path, false, "", true, false, false));
        m_ends.clear();
        m_win->db.set_autosave(row.autosave);
        dbtest::add_note(m_win->db, "changed", "Add note");
        ASSERT_EQ(0, std::rename((dir + "/lea").c_str(), (dir + "/lea moved").c_str()));
        guitest::ShownErrors errors;
        Answers answers(row.autosave ? std::vector<std::string>{} : std::vector<std::string>{row.answer});
        start(false);
        ASSERT_TRUE(run_until([this] { return !m_ends.empty(); }));
        EXPECT_EQ(std::vector<std::string>{"complete"}, m_ends);
        EXPECT_FALSE(m_win->db.is_loaded());
        const bool kept = std::string(row.answer) != "Discard";
        if (kept) {
            ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
            EXPECT_NE(guitest::ShownErrors::texts()[0].find("close it here before you open it at its new place"),
                      std::string::npos)
                << guitest::ShownErrors::texts()[0];
        }
        // The history goes with discarded changes, and stays with kept ones.
        EXPECT_EQ(kept, dbtest::exists(WZDatabase::get_cache_name(m_path, true) + ".wzdbindex"));
        const std::string moved = dir + "/lea moved/moved.zavozar";
        WZDatabase reopened("T");
        ASSERT_EQ(WZErrC_ok, reopened.load(moved, false, "", true, reopened.has_partial(moved), false))
            << dbtest::take_error_text();
        get_wzerror()->clear_all(); // told: the journal of the old path was taken over
        EXPECT_EQ(row.reopened, overlaytest::notes_of(reopened));
        EXPECT_EQ(kept, reopened.can_undo()) << "the kept change is one step undo takes back";
    }
}

// A push left due (here by a save as the final autosave saves) is no sync
// in progress: the close makes it without a question. When the copy still
// refuses it the user is told once that it goes with the next save, and the
// file closes; only a transfer that runs is asked about.
TEST_F(CloseOverlay, APushLeftDueIsMadeAtTheCloseWithoutASyncQuestion)
{
    const struct
    {
        const char* name;
        bool refused;    // the share refuses the copy
        bool toldBefore; // a refusal was told earlier in the session
    } rows[] = {
        {"the copy takes the push", false, false},
        {"the copy refuses it", true, false},
        {"the copy refuses it again", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_ends.clear();
        const std::string share = wztest::temp_dir() + "/close-share-" + std::to_string(&row - rows);
        ASSERT_EQ(WZErrC_ok, wz_create_dir(share, /*existing_ok=*/true));
        ASSERT_EQ(WZErrC_ok, WZLocalService::set_syncdir(share));
        WZExternalDB* added = nullptr;
        ASSERT_EQ(WZErrC_ok, m_win->db.add_external(WZExternalDB::C_SharedFolder, wz_filename(m_path), 0, added));
        const std::string copy = share + "/" + WZLocalService::instance()->get_host() + "@" + wz_filename(m_path);
        if (row.refused) {
            (void)wz_delete_file(copy, false);
            ASSERT_EQ(0, ::mkdir(copy.c_str(), 0700));
        }
        if (row.toldBefore) {
            dbtest::add_note(m_win->db, "told", "Add note");
            (void)WZ_CATCH_VALUE(m_win->db.save(/*push=*/true, false, false));
            get_wzerror()->clear_all();
        }
        dbtest::add_note(m_win->db, "changed", "Add note");
        // Saved as the final autosave saves: the copy still lacks the change.
        ASSERT_EQ(WZErrC_ok, m_win->db.save(/*push=*/false, false, false));
        ASSERT_TRUE(m_win->db.needs_push());
        guitest::ShownErrors errors;
        Answers answers({"No"});
        start(false);
        ASSERT_TRUE(run_until([this] { return !m_ends.empty(); }));
        EXPECT_TRUE(answers.shown().empty()) << "nothing syncs: " << answers.shown()[0].title;
        EXPECT_EQ(std::vector<std::string>{"complete"}, m_ends);
        EXPECT_FALSE(m_win->db.is_loaded());
        if (row.refused) {
            ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
            EXPECT_NE(guitest::ShownErrors::texts()[0].find("sent with the next save"), std::string::npos)
                << guitest::ShownErrors::texts()[0];
            EXPECT_EQ(0, ::rmdir(copy.c_str()));
        } else {
            EXPECT_TRUE(guitest::ShownErrors::texts().empty());
            EXPECT_NE(wztest::read_file(copy).find("changed"), std::string::npos) << "the copy holds the change";
        }
        TearDown();
        (void)WZLocalService::set_syncdir(""); // the share is no other test's
    }
}

// The web drive refuses the upload of the copy (503 to every upload): the
// push waits there for the drive's next cycle and no transfer runs, so the
// close asks nothing; it tries the push once, and tells that it did not go.
TEST_F(CloseOverlay, APushTheWebDriveRefusedIsTriedOnceAtTheCloseAndTold)
{
    wztest::WebStandIn server;
    const drivetest::SignedInDrive signedIn(server);
    ASSERT_TRUE(signedIn.connected());
    WZGoogleService* drive = signedIn.get();

    guitest::ShownErrors errors;
    server.fail_next("/upload/drive/v2/files/", 503, 1000, "PUT");
    WZExternalDB* added = nullptr;
    ASSERT_EQ(WZErrC_ok, m_win->db.add_external(WZExternalDB::C_WebDrive, wz_filename(m_path), 0, added));
    dbtest::add_note(m_win->db, "changed", "Add note");
    ASSERT_EQ(WZErrC_ok, m_win->db.save(/*push=*/true, false, false)) << "the mirror folder took the copy";
    // Cycles of the drive, as its timer runs them, until the pushes were
    // answered: refused, each waits for the next cycle.
    const auto uploading = [drive] {
        for (int i = 0; i < drive->get_nfiles(); ++i)
            if (drive->get_file(i)->is_uploading())
                return true;
        return drive->listing_in_progress();
    };
    const auto refused = [&] {
        bool due = false;
        for (int i = 0; i < drive->get_nfiles(); ++i)
            due = due || drive->get_file(i)->needs_push();
        return due && !uploading() && !server.requests_to("/upload/drive/v2/files/", "PUT").isEmpty();
    };
    for (int cycle = 0; cycle < 5 && !refused(); ++cycle) {
        drive->timer_triggred();
        ASSERT_TRUE(wztest::wait_until([&] { return !uploading(); }));
    }
    ASSERT_TRUE(refused());
    EXPECT_FALSE(m_win->db.is_syncing()) << "no transfer runs";
    guitest::ShownErrors::texts().clear();
    const int uploads = server.requests_to("/upload/drive/v2/files/", "PUT").size();

    Answers answers({"No"});
    start(false);
    ASSERT_TRUE(run_until([this] { return !m_ends.empty(); }));
    EXPECT_TRUE(answers.shown().empty()) << "asked: " << answers.shown()[0].title;
    EXPECT_EQ(std::vector<std::string>{"complete"}, m_ends);
    EXPECT_GT(server.requests_to("/upload/drive/v2/files/", "PUT").size(), uploads) << "tried at the close";
    ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
    EXPECT_NE(guitest::ShownErrors::texts()[0].find("sent with the next save"), std::string::npos)
        << guitest::ShownErrors::texts()[0];
}

// A close whose save finds the document's disk full (a stick with no room)
// tells so once, and its OK never ends the program; the document is never
// unloaded, which would delete the journal that holds every step. At the
// window's end it is put away in its journal, its lock let go, and the next
// open holds every step; any other close stops, the window keeping its
// document and lock, and a save once there is room writes every step.
TEST_F(CloseOverlay, ASaveOntoAFullDiskIsToldOnceAndKeepsEveryStepInTheJournal)
{
    const struct
    {
        const char* name;
        bool autosave;
        bool closeWindow; // else only the file is closed
    } rows[] = {
        {"autosave, the window closed", true, true},
        {"Save chosen, the window closed", false, true},
        {"autosave, the file closed", true, false},
        {"Save chosen, the file closed", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        m_win->db.set_autosave(row.autosave);
        dbtest::add_note(m_win->db, "changed", "Add note");
        const std::string bytes = wztest::read_file(m_path);
        const std::string folder = wz_dirname(m_path);
        {
            guitest::ShownErrors errors;
            Answers answers(row.autosave ? std::vector<std::string>{} : std::vector<std::string>{"Save"});
            const syscallfaults::Fault full(syscallfaults::Call::Write, ENOSPC, syscallfaults::within(folder));
            (void)m_win->window->user_close(row.closeWindow, /*wait=*/false);
            ASSERT_TRUE(run_until([] { return !guitest::ShownErrors::texts().empty(); }));
            // What the close does after the box, queued, runs.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            EXPECT_GT(full.failed(), 0);
            ASSERT_EQ(1u, guitest::ShownErrors::texts().size()) << guitest::ShownErrors::texts().back();
            const std::string& told = guitest::ShownErrors::texts()[0];
            EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
            EXPECT_NE(told.find("no space left for " + m_path), std::string::npos) << told;
            EXPECT_EQ(row.closeWindow, told.find("changes are kept") != std::string::npos) << told;
        }
        EXPECT_EQ(bytes, wztest::read_file(m_path));
        EXPECT_TRUE(m_win->db.is_loaded()) << "unloaded, its journal deleted";
        EXPECT_TRUE(m_win->db.has_partial(m_path));
        EXPECT_EQ(row.closeWindow, lock_free()) << "the lock after the close";
        if (row.closeWindow) {
            expect_reopened_whole();
        } else {
            EXPECT_EQ(WZErrC_ok, m_win->window->user_save());
            EXPECT_EQ((std::vector<std::string>{"saved", "changed"}), on_disk());
        }
    }
}

TEST_F(CloseOverlay, AJournalThatCannotBeDeletedAfterTheSaveIsToldAndNeverEndsTheProgram)
{
    // The save goes through; the journal's delete, as the file closes,
    // fails as on a device gone.
    const struct
    {
        const char* name;
        bool changes;     // the close saves first (through the overlay)
        bool closeWindow; // the window's end, else only the file is closed (File > New, Open)
    } rows[] = {
        {"saved at the close, the window closed", true, true},
        {"saved at the close, the file closed", true, false},
        {"nothing to save, the window closed", false, true},
        {"nothing to save, the file closed", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        m_win->db.set_autosave(true);
        dbtest::add_note(m_win->db, "changed", "Add note");
        if (!row.changes)
            ASSERT_EQ(WZErrC_ok, m_win->db.save(false, false, false));
        const std::string journal = m_win->db.get_partial_file();
        ASSERT_FALSE(journal.empty());
        {
            guitest::ShownErrors errors;
            // Only once the document's file holds the change: the save went
            // through, and what is left is the journal's delete.
            const std::string path = m_path;
            const syscallfaults::Fault gone(
                syscallfaults::Call::Any, EIO, [&journal, &path](const std::string& called, bool) {
                    return called == journal && wztest::read_file(path).find("changed") != std::string::npos;
                });
            (void)WZ_CATCH_VALUE(m_win->window->user_close(row.closeWindow, /*wait=*/false));
            ASSERT_TRUE(run_until([] { return !guitest::ShownErrors::texts().empty(); }));
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            EXPECT_GT(gone.failed(), 0);
            ASSERT_EQ(1u, guitest::ShownErrors::texts().size()) << guitest::ShownErrors::texts().back();
            const std::string& told = guitest::ShownErrors::texts()[0];
            EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
            EXPECT_NE(told.find(journal), std::string::npos) << told;
        }
        EXPECT_EQ((std::vector<std::string>{"saved", "changed"}), on_disk()) << "the save went through";
        // The window's end goes on, the document put away; any other close
        // stops, and the window keeps its document.
        EXPECT_EQ(row.closeWindow, lock_free()) << "the lock after the close";
        if (!row.closeWindow) {
            EXPECT_TRUE(m_win->db.is_loaded()) << "the close went on without its journal deleted";
            EXPECT_FALSE(m_win->db.needs_save());
        }
        // The next open holds every step, once and no more.
        if (row.closeWindow)
            expect_reopened_whole();
    }
}
