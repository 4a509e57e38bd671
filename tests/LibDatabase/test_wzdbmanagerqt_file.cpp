// The file life cycle of a document window: the end of the event loop,
// the exit status after a failed load (the user's Quit: a good end), File New while a file is loaded,
// Quit, the lock, Save As (a failed one moves nothing), Export (a held name
// refused), a link changed while its document is open, copies in the data
// folder, recent files and undo; a save asked for onto a full disk never
// ends the program, and a close that is not the window's end stops when
// its save fails, even after a Quit was cancelled in that window.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzlockfile.h"
#include "LibDatabase/qt/wzcloudbuttonqt.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibGui/base/wzmessagebox.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

#include <functional>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using docwin::TestWindow;

namespace {

// Runs the application's event loop until `step`, run from the loop, or a
// time-out ends it; the loop's exit code.
int run_loop(std::function<void()> step, int timeoutMs = 2000)
{
    QTimer::singleShot(0, step);
    // Stopped on return, so that it cannot end a later loop.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(-12345); });
    timeout.start(timeoutMs);
    return QCoreApplication::exec();
}

// Whether another holder could take the document's lock now.
bool lock_free(const std::string& path)
{
    WZLockFile other;
    const bool free = other.lock(path, false) == WZErrC_ok;
    other.unlock();
    return free;
}

// The notes of the document as a fresh load (journal replayed) finds them.
int notes_on_disk(const std::string& path)
{
    docwin::CountingDB reread;
    if (docwin::load(reread, path) != WZErrC_ok)
        return -1;
    const int count = reread.get_nnotes();
    EXPECT_EQ(WZErrC_ok, reread.unload());
    return count;
}

// A document another program has open, holding the note "theirs", saved:
// its path (empty when it could not be made), its database and lock.
std::string held_elsewhere(docwin::CountingDB& other, WZLockFile& otherLock)
{
    const std::string held = docwin::fresh_doc();
    if (docwin::load(other, held) != WZErrC_ok || otherLock.lock(held, false) != WZErrC_ok)
        return std::string();
    other.add_note("theirs");
    return other.save(true, false, true) == WZErrC_ok ? held : std::string();
}

std::string first_recent()
{
    wzapplication()->load_recent();
    const auto& files = wzapplication()->get_recent_files();
    return files.empty() ? std::string() : files.front();
}

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        docwin::app();
        m_path = docwin::fresh_doc();
        ASSERT_EQ(docwin::load(m_db, m_path), WZErrC_ok);
        m_window.reset(new TestWindow(m_db));
        ASSERT_EQ(m_window->lock(m_path, false), WZErrC_ok);
    }
    void TearDown() override
    {
        m_window.reset();
        if (m_db.is_loaded())
            EXPECT_EQ(WZErrC_ok, m_db.unload());
    }
    docwin::QuietErrors m_quiet;
    docwin::CountingDB m_db;
    std::string m_path;
    std::unique_ptr<TestWindow> m_window;
};

} // namespace

TEST_F(FileTest, EveryEndOfTheLoopPutsTheFileAwayWithoutQuestions)
{
    const struct
    {
        const char* name;
        bool autosave;
        bool savedInFile; // else only the journal holds the change
    } cases[] = {
        {"autosave on: a final save", true, true},
        {"autosave off: the journal is kept and replayed", false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = docwin::fresh_doc();
        docwin::CountingDB db;
        ASSERT_EQ(docwin::load(db, path), WZErrC_ok);
        db.set_autosave(row.autosave);
        TestWindow window(db);
        ASSERT_EQ(window.lock(path, false), WZErrC_ok);
        ASSERT_FALSE(lock_free(path));
        db.add_note("made after the last save");
        ASSERT_TRUE(db.needs_save());

        // An error dialog's Ok ends the loop with its value; no Quit runs.
        const int code = run_loop([] { QCoreApplication::exit(300042); });
        EXPECT_EQ(code, 300042);
        EXPECT_TRUE(lock_free(path)) << "the lock is released";
        EXPECT_EQ(first_recent(), path) << "the recent files are recorded";
        EXPECT_EQ(db.is_loaded(), !row.savedInFile);
        EXPECT_EQ(wztest::read_file(path).find("made after the last save") != std::string::npos, row.savedInFile);
        EXPECT_EQ(notes_on_disk(path), 1) << "no completed operation is lost";
    }
}

TEST_F(FileTest, AnOpeningEndsOnlyByTheUsersQuitAndThenWell)
{
    // The opening's end is the user's Quit (or cancel): whatever a load
    // left, told before the choice, the status is a good end's.
    EXPECT_EQ(run_loop([this] { m_window->db_failed(); }), WZErrC_okShutdown) << "the user's Quit or cancel";
    EXPECT_FALSE(iswzwarn(WZErrC_okShutdown));

    const int code = run_loop([this] {
        wzwarning(WZErrC_FileRead, WZ_HERE, "The file could not be read.");
        m_window->db_failed();
    });
    EXPECT_EQ(code, WZErrC_okShutdown) << "a load error the user has read gives no failure status";
    EXPECT_EQ(get_wzerror()->get_num_pending(), 0);
}

TEST_F(FileTest, TheLoadOverlaysOutcomeGivesTheExitStatus)
{
    // The document's text newer than its auto-saved copy (saved an hour
    // later), then a line appended to it: it reads, and Auto-Saved asks
    // which of the two to open.
    wztest::TestClock clock;
    const auto newer_than_its_copy = [&clock](docwin::CountingDB& made) {
        made.add_note("in the copy");
        ASSERT_EQ(WZErrC_ok, made.save(/*push=*/true, false, /*validate=*/true));
        clock.advance(3600);
        made.add_note("later");
        ASSERT_EQ(WZErrC_ok, made.save(/*push=*/true, false, /*validate=*/false));
    };
    const struct
    {
        const char* name;
        const char* text; // the file's contents (appended when made); empty: a sound document
        bool lockedElsewhere;
        std::vector<std::string> answers; // "<Esc>": no button, the box closed
        std::vector<std::string> titles;
        bool newerThanItsCopy;
    } cases[] = {
        {"Corrupt File, Ok: the error is shown, then the choice, whose Quit ends well",
         "WZDatabase:7685\n!Version!0\n@O:\n{NoSuchClass\n",
         false,
         {"Ok", "Quit"},
         {"Corrupt File", "Load File"},
         false},
        {"a locked file, Quit: the user's choice ends well", "", true, {"Quit"}, {"Load File"}, false},
        {"Esc at Auto-Saved's question: the user's Quit ends well",
         "a line a sync program appended\n",
         false,
         {"Auto-Saved", "<Esc>"},
         {"Corrupt File", "Auto-Saved"},
         true},
    };
    ASSERT_EQ(WZErrC_ok, m_window->do_unload());
    m_window->show(); // the question box is not the last window closed
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = docwin::fresh_doc();
        {
            docwin::CountingDB made;
            ASSERT_EQ(WZErrC_ok, docwin::load(made, path));
            if (row.newerThanItsCopy)
                newer_than_its_copy(made);
            EXPECT_EQ(WZErrC_ok, made.unload());
        }
        ASSERT_TRUE(wz_file_exists(path));
        if (row.newerThanItsCopy)
            wztest::write_file(path, wztest::read_file(path) + row.text);
        else if (*row.text != '\0')
            wztest::write_file(path, row.text);
        WZLockFile other;
        if (row.lockedElsewhere) {
            ASSERT_EQ(WZErrC_ok, other.lock(path, false));
        }
        // A recent file: no first-run wizard.
        wzapplication()->add_recent(path, 0);
        docwin::BoxAnswerer answer(row.answers);
        const int code = run_loop([&] { m_window->do_load(path, "", false, false); }, 5000);
        other.unlock();
        EXPECT_EQ(answer.m_titles, row.titles);
        EXPECT_NE(code, -12345) << "the Quit ends the loop";
        EXPECT_EQ(code, WZErrC_okShutdown);
        EXPECT_FALSE(m_db.is_loaded());
        EXPECT_EQ(get_wzerror()->get_num_pending(), 0);
    }
}

TEST_F(FileTest, FileNewWhileLoadedUnloadsFirstAndRecordsTheNameOnlyThen)
{
    const std::string fresh = wztest::temp_dir() + "/fresh";
    // Changes with autosave on: the close overlay saves without asking,
    // unloads, and only then is the new name recorded.
    m_db.set_autosave(true);
    m_db.add_note("unsaved");
    wzapplication()->add_recent(m_path, 0);
    m_window->file_new_selected(fresh);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(m_db.is_loaded());
    EXPECT_EQ(notes_on_disk(m_path), 1) << "the present file was saved first";
    EXPECT_EQ(first_recent(), fresh + ".zavozar") << "recorded once the present file is put away";

    // Nothing to save: the file is unloaded at once.
    ASSERT_EQ(docwin::load(m_db, m_path), WZErrC_ok);
    ASSERT_EQ(m_window->lock(m_path, false), WZErrC_ok);
    m_window->file_new_selected(fresh + "2.zavozar");
    EXPECT_FALSE(m_db.is_loaded());
    EXPECT_TRUE(lock_free(m_path));
    EXPECT_EQ(first_recent(), fresh + "2.zavozar") << "a name with the extension is used unchanged";
}

TEST_F(FileTest, QuitWithNothingToSaveUnloadsAndEndsWell)
{
    const int code = run_loop([this] { EXPECT_EQ(m_window->user_quit(false), WZErrC_ok); });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(m_db.is_loaded());
    EXPECT_TRUE(lock_free(m_path));
    EXPECT_EQ(first_recent(), m_path);
}

TEST_F(FileTest, QuitWithUnsavedChangesAsksAndCancelKeepsRunning)
{
    m_db.set_autosave(false);
    m_db.add_note("unsaved");
    m_window->show(); // the question box is not the last window closed
    docwin::BoxAnswerer answer("Cancel");
    int result = -1;
    bool heldAfterwards = false;
    const int code = run_loop(
        [&] {
            result = m_window->user_quit(false);
            QTimer::singleShot(100, [&] { heldAfterwards = m_db.is_loaded() && !lock_free(m_path); });
        },
        500);
    EXPECT_EQ(result, WZErrC_okCancel);
    EXPECT_EQ(answer.m_title, "Save");
    EXPECT_EQ(answer.m_message, m_path + " has changes and needs to be saved.");
    EXPECT_EQ(answer.m_buttons, std::vector<std::string>({"Save", "Discard", "Cancel"}));
    EXPECT_EQ(code, -12345) << "Cancel keeps the program running";
    EXPECT_TRUE(heldAfterwards) << "the file stays loaded and locked";
}

TEST_F(FileTest, AHeldLockIsReportedAndAReleasedOneTakenAgain)
{
    TestWindow second(m_db);
    EXPECT_EQ(second.lock(m_path, false), WZErrC_FileOpen);
    m_window->unlock();
    EXPECT_EQ(second.lock(m_path, false), WZErrC_ok);
    second.unlock();
}

TEST_F(FileTest, SaveAsAddsTheExtensionAndHeadsTheRecentList)
{
    const std::string target = wztest::temp_dir() + "/report";
    m_db.add_note("kept under the new name");
    m_window->file_saveas_selected(target);
    EXPECT_EQ(m_db.get_filename(), target + ".zavozar");
    EXPECT_TRUE(wz_file_exists(target + ".zavozar"));
    EXPECT_EQ(first_recent(), target + ".zavozar");
    EXPECT_FALSE(m_db.needs_save());
    EXPECT_FALSE(lock_free(target + ".zavozar")) << "the lock follows the document";
    EXPECT_TRUE(lock_free(m_path));
}

// Save As onto a document another program has open: its lock is asked for
// before anything is written, so the answer is no, with nothing written
// there. Each program keeps its own document, name and lock, and saves it.
TEST_F(FileTest, SaveAsOntoADocumentAnotherProgramHoldsWritesNothing)
{
    docwin::CountingDB other;
    WZLockFile otherLock;
    const std::string held = held_elsewhere(other, otherLock);
    ASSERT_FALSE(held.empty());
    const std::string bytes = wztest::read_file(held);

    m_db.add_note("mine");
    m_window->file_saveas_selected(held);

    EXPECT_EQ(wztest::read_file(held), bytes) << "the held document was written";
    EXPECT_FALSE(wz_file_exists(held + ".new"));
    EXPECT_EQ(m_db.get_filename(), m_path);
    EXPECT_FALSE(lock_free(m_path)) << "the window let go of its own lock";
    EXPECT_FALSE(lock_free(held));
    EXPECT_EQ(m_window->user_save(), WZErrC_ok);
    EXPECT_EQ(notes_on_disk(m_path), 1);
    other.add_note("theirs too");
    EXPECT_EQ(other.save(true, false, true), WZErrC_ok);
    EXPECT_EQ(other.unload(), WZErrC_ok);
    EXPECT_EQ(notes_on_disk(held), 2);
    // Once the other program has let go, the same Save As goes through.
    otherLock.unlock();
    m_window->file_saveas_selected(held);
    EXPECT_EQ(m_db.get_filename(), held);
    EXPECT_EQ(notes_on_disk(held), 1);
    EXPECT_FALSE(lock_free(held));
    EXPECT_TRUE(lock_free(m_path));
}

TEST_F(FileTest, ExportWritesTheWholeDocument)
{
    m_db.add_note("exported");
    const std::string target = wztest::temp_dir() + "/copy.zavozar";
    m_window->db_export(target);
    EXPECT_EQ(notes_on_disk(target), 1);
}

namespace {

using docwin::ToldErrors;

// The number of notes the file itself holds, read as it is (no journal).
int notes_in_file(const std::string& path)
{
    docwin::CountingDB reread;
    if (dbtest::value_of([&] { return reread.read(path, /*keepPartial=*/true, /*replayPartial=*/false); })
        != WZErrC_ok) {
        get_wzerror()->clear_all();
        return -1;
    }
    return reread.get_nnotes();
}

// The number of notes a program opening the path after a kill finds: the
// file with its journal replayed.
int notes_after_a_kill(const std::string& path)
{
    docwin::CountingDB reopened;
    if (dbtest::value_of([&] {
            return reopened.load(path, /*create=*/false, "", /*keepPartial=*/true, /*replayPartial=*/true,
                                 /*clean=*/false);
        })
        != WZErrC_ok) {
        get_wzerror()->clear_all();
        return -1;
    }
    // Left without an unload, as a killed program leaves it.
    return reopened.get_nnotes();
}

} // namespace

// A Save As whose new text cannot be written (a folder that cannot be
// written, a full disk, a name that is a folder) moves nothing: the document
// keeps its name, journal and lock and says so; its later saves and steps go
// to its own name, and a program opening that name after a kill finds every
// step.
TEST_F(FileTest, AFailedSaveAsLeavesTheNameFilesAndLockWhereTheyWere)
{
    enum class Why { Unwritable, Full, AFolder };
    const struct
    {
        const char* name;
        Why why;
    } rows[] = {
        {"a folder that cannot be written", Why::Unwritable},
        {"a full disk", Why::Full},
        {"a name that is a folder", Why::AFolder},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        m_db.add_note("saved");
        ASSERT_EQ(m_window->user_save(), WZErrC_ok);
        m_db.add_note("journalled");
        const std::string journal = m_db.get_partial_file();
        const std::string journalText = wztest::read_file(journal);
        ASSERT_FALSE(journalText.empty());
        const std::string bytes = wztest::read_file(m_path);
        const std::string folder = wztest::temp_dir();
        const std::string target = folder + "/copy.zavozar";
        if (row.why == Why::AFolder)
            ASSERT_EQ(0, ::mkdir(target.c_str(), 0700));
        std::string told;
        {
            ToldErrors errors;
            const int error = row.why == Why::Full ? ENOSPC : EACCES;
            const syscallfaults::Fault refused(
                syscallfaults::Call::CreateName, row.why == Why::AFolder ? 0 : error,
                [folder](const std::string& at, bool isFolder) { return isFolder && at == folder; });
            m_window->file_saveas_selected(target);
            told = errors.all();
        }
        EXPECT_EQ(m_db.get_filename(), m_path) << "the document moved";
        EXPECT_EQ(m_db.get_partial_file(), journal);
        EXPECT_EQ(wztest::read_file(journal), journalText) << "the journal moved";
        EXPECT_EQ(wztest::read_file(m_path), bytes);
        EXPECT_FALSE(lock_free(m_path)) << "the window let go of its lock";
        EXPECT_TRUE(lock_free(target)) << "the window holds the new name";
        if (row.why == Why::AFolder)
            EXPECT_TRUE(wz_dir_exists(target));
        else
            EXPECT_FALSE(dbtest::exists(target));
        EXPECT_NE(told.find(m_path + " was not saved as " + target), std::string::npos) << told;
        EXPECT_NE(told.find("keeps its name"), std::string::npos) << told;
        // What comes after goes to the document's own name, and a kill
        // loses none of it.
        m_db.add_note("after the Save As");
        EXPECT_EQ(notes_after_a_kill(m_path), 3);
        ASSERT_EQ(m_window->user_save(), WZErrC_ok);
        EXPECT_EQ(notes_in_file(m_path), 3);
        EXPECT_EQ(m_db.get_filename(), m_path);
    }
}

// A Save As that fails after its first write at the new name (a disk with
// room for the document once but not twice, the device gone while the
// journal follows, a folder at the journal's name) is told with its cause in
// words, and its OK goes on: the window stays on the document at its name,
// with its title, recent files and lock, and a program that opens that name
// after a kill finds every step. A Save As that goes through names the new
// file in the title and the recent files, with its lock.
TEST_F(FileTest, ASaveAsThatFailsPartWayLeavesTheWindowOnTheDocument)
{
    enum class Fault { RoomOnce, GoneAtTheJournal, FolderAtTheJournal, None };
    const struct
    {
        const char* name;
        Fault fault;
        const char* words; // empty: the Save As goes through
    } rows[] = {
        {"a disk with room for one write of the document", Fault::RoomOnce, ""},
        {"the device gone as the journal follows", Fault::GoneAtTheJournal, "the device is gone"},
        {"a folder at the name of the new journal", Fault::FolderAtTheJournal, "a folder has that name"},
        {"nothing in the way", Fault::None, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        ASSERT_EQ(WZErrC_ok, m_window->set_window_title());
        const QString title = m_window->windowTitle();
        m_db.add_note("saved");
        ASSERT_EQ(m_window->user_save(), WZErrC_ok);
        m_db.add_note("journalled");
        const std::string folder = wztest::temp_dir();
        const std::string target = folder + "/copy.zavozar";
        const std::string journal = WZDatabase::partial_name(target);
        if (row.fault == Fault::FolderAtTheJournal)
            ASSERT_EQ(WZErrC_ok, wz_create_dir(journal, true));
        // Room for one file's text in the new folder: the second file
        // written there is refused, as a full disk refuses it.
        std::string firstWritten;
        const syscallfaults::Fault full(syscallfaults::Call::Write, row.fault == Fault::RoomOnce ? ENOSPC : 0,
                                        [&](const std::string& at, bool) {
                                            if (at.compare(0, folder.size() + 1, folder + "/") != 0)
                                                return false;
                                            if (firstWritten.empty())
                                                firstWritten = at;
                                            return at != firstWritten;
                                        });
        const syscallfaults::Fault gone(syscallfaults::Call::Any, row.fault == Fault::GoneAtTheJournal ? EIO : 0,
                                        syscallfaults::ends_with(journal));
        std::string told;
        {
            ToldErrors errors;
            m_window->file_saveas_selected(target);
            told = errors.all();
            if (*row.words != '\0') {
                ASSERT_EQ(1u, guitest::ShownErrors::ends().size()) << told;
                EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
            }
        }
        if (*row.words == '\0') {
            EXPECT_EQ("", told);
            EXPECT_EQ(m_db.get_filename(), target);
            EXPECT_EQ(m_window->windowTitle().toStdString(), target);
            EXPECT_EQ(first_recent(), target);
            EXPECT_FALSE(lock_free(target));
            EXPECT_TRUE(lock_free(m_path));
            EXPECT_EQ(notes_after_a_kill(target), 2);
            continue;
        }
        EXPECT_NE(told.find(m_path + " was not saved as " + target), std::string::npos) << told;
        EXPECT_NE(told.find(row.words), std::string::npos) << told;
        EXPECT_EQ(told.find("Internal program error"), std::string::npos) << told;
        EXPECT_EQ(m_db.get_filename(), m_path);
        EXPECT_EQ(m_window->windowTitle(), title);
        EXPECT_NE(first_recent(), target);
        EXPECT_FALSE(lock_free(m_path)) << "the window let go of its lock";
        EXPECT_TRUE(lock_free(target)) << "the window holds the new name";
        EXPECT_FALSE(dbtest::exists(target));
        EXPECT_EQ(notes_after_a_kill(m_path), 2);
        m_db.add_note("after the Save As");
        ASSERT_EQ(m_window->user_save(), WZErrC_ok);
        EXPECT_EQ(notes_in_file(m_path), 3);
    }
}

// A document opened by a link keeps the file it was opened as: the link
// re-pointed at another document (held by a second program or not), or
// removed, while it is open moves nothing. The window's saves write the
// file it opened, the other document keeps every saved step, the link is
// left as it was made, each program keeps its lock, and a kill after loses
// no step of either.
TEST(WZDBManagerQtLinks, ALinkChangedWhileOpenNeverMovesTheDocument)
{
    docwin::app();
    docwin::QuietErrors quiet;
    const struct
    {
        const char* name;
        bool removed;
        bool benHeld;
    } rows[] = {
        {"re-pointed at ben's document", false, false},
        {"re-pointed at ben's document, which another program has open", false, true},
        {"removed", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = wztest::temp_dir();
        const std::string ann = dir + "/ann.zavozar";
        const std::string ben = dir + "/ben.zavozar";
        const std::string link = dir + "/current.zavozar";
        for (const std::string& path : {ann, ben}) {
            docwin::CountingDB made;
            ASSERT_EQ(docwin::load(made, path), WZErrC_ok);
            made.add_note("first");
            ASSERT_EQ(made.save(true, false, true), WZErrC_ok);
            ASSERT_EQ(made.unload(), WZErrC_ok);
        }
        ASSERT_EQ(0, ::symlink(ann.c_str(), link.c_str()));
        docwin::CountingDB db;
        ASSERT_EQ(docwin::load(db, link), WZErrC_ok);
        TestWindow window(db);
        ASSERT_EQ(window.lock(link, false), WZErrC_ok);
        db.add_note("saved before");
        ASSERT_EQ(window.user_save(), WZErrC_ok);

        ASSERT_EQ(0, ::unlink(link.c_str()));
        if (!row.removed)
            ASSERT_EQ(0, ::symlink(ben.c_str(), link.c_str()));
        docwin::CountingDB other;
        WZLockFile otherLock;
        if (row.benHeld) {
            ASSERT_EQ(otherLock.lock(ben, false), WZErrC_ok);
            ASSERT_EQ(docwin::load(other, ben), WZErrC_ok);
            other.add_note("ben's second");
            ASSERT_EQ(other.save(true, false, true), WZErrC_ok);
        }
        const std::string benBytes = wztest::read_file(ben);

        db.add_note("saved after");
        EXPECT_EQ(window.user_save(), WZErrC_ok);
        db.add_note("journalled after");
        EXPECT_EQ(notes_in_file(ann), 3) << "the save did not write the file opened";
        EXPECT_EQ(wztest::read_file(ben), benBytes) << "ben's document was written";
        EXPECT_EQ(notes_in_file(ben), row.benHeld ? 2 : 1);
        if (row.removed)
            EXPECT_FALSE(dbtest::exists(link));
        else
            EXPECT_EQ(dbtest::resolved(link), dbtest::resolved(ben)) << "the link was changed";
        EXPECT_FALSE(lock_free(ann)) << "the window let go of its file's lock";
        if (row.benHeld) {
            other.add_note("ben's third");
            EXPECT_EQ(other.save(true, false, true), WZErrC_ok);
            EXPECT_EQ(notes_in_file(ben), 3);
            EXPECT_EQ(other.unload(), WZErrC_ok);
            otherLock.unlock();
        }
        EXPECT_EQ(notes_after_a_kill(ann), 4);
        window.unlock();
        EXPECT_EQ(db.unload(), WZErrC_ok);
    }
}

// File > Export > Data File onto a document another program has open is
// refused as Save As is, with nothing written; so is one onto the document
// the window itself has open. A free name is written.
TEST_F(FileTest, ExportOntoAHeldDocumentWritesNothing)
{
    docwin::CountingDB other;
    WZLockFile otherLock;
    const std::string held = held_elsewhere(other, otherLock);
    ASSERT_FALSE(held.empty());
    m_db.add_note("mine");
    ASSERT_EQ(m_window->user_save(), WZErrC_ok);
    const std::string heldBytes = wztest::read_file(held);
    const std::string ownBytes = wztest::read_file(m_path);
    for (const std::string& onto : {held, m_path}) {
        SCOPED_TRACE(onto);
        ToldErrors errors;
        m_window->db_export(onto);
        EXPECT_NE(errors.all().find(onto + " is in use"), std::string::npos) << errors.all();
    }
    EXPECT_EQ(wztest::read_file(held), heldBytes) << "the held document was written";
    EXPECT_EQ(wztest::read_file(m_path), ownBytes) << "the open document was written";
    EXPECT_FALSE(lock_free(held));
    EXPECT_FALSE(lock_free(m_path));
    other.add_note("theirs too");
    EXPECT_EQ(other.save(true, false, true), WZErrC_ok);
    EXPECT_EQ(notes_in_file(held), 2);
    EXPECT_EQ(other.unload(), WZErrC_ok);
    otherLock.unlock();
    m_window->db_export(held);
    EXPECT_EQ(notes_in_file(held), 1) << "a free name is written";
    EXPECT_TRUE(lock_free(held)) << "the export let go of the lock";
}

// An export whose file cannot be made (the folder cannot be written, the
// disk is full, the device is gone) is told with its cause in words and
// writes nothing; the OK that closes the message never ends the program,
// which goes on with its document.
TEST_F(FileTest, AFailedExportIsToldAndNeverEndsTheProgram)
{
    m_db.add_note("mine");
    const std::string folder = wztest::temp_dir() + "/exports";
    ASSERT_EQ(WZErrC_ok, wz_create_dir(folder, true));
    const std::string target = folder + "/copy.zavozar";
    const struct
    {
        int error;
        const char* words;
    } causes[] = {
        {EACCES, "the folder cannot be written"},
        {ENOSPC, "the disk is full"},
        {EIO, "the device is gone"},
    };
    for (const auto& cause : causes) {
        SCOPED_TRACE(std::strerror(cause.error));
        ToldErrors errors;
        {
            const syscallfaults::Fault fault(syscallfaults::Call::CreateName, cause.error,
                                             [folder](const std::string& at, bool) { return at == folder; });
            m_window->db_export(target);
            EXPECT_GT(fault.failed(), 0);
        }
        ASSERT_EQ(1u, guitest::ShownErrors::ends().size()) << errors.all();
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << errors.all();
        EXPECT_NE(errors.all().find(cause.words), std::string::npos) << errors.all();
        EXPECT_EQ(errors.all().find("Internal program error"), std::string::npos) << errors.all();
        EXPECT_FALSE(wz_file_exists(target));
        EXPECT_TRUE(m_db.is_loaded());
        EXPECT_EQ(m_db.get_filename(), m_path);
    }
}

// A save the user asks for in the window (the copy offered before the specs
// are edited, the cloud button's push) onto a full disk is told with its
// cause, and its OK never ends the program: the document stays open with its
// change, every step in the journal, and the specs wait for the copy.
TEST_F(FileTest, ASaveAskedForOntoAFullDiskIsToldAndNeverEndsTheProgram)
{
    enum class Asked { CopyBeforeSpecs, CloudPush };
    const struct
    {
        const char* name;
        Asked asked;
    } rows[] = {
        {"the copy before the specs are edited", Asked::CopyBeforeSpecs},
        {"the cloud button's push", Asked::CloudPush},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        m_db.add_note("journalled");
        const std::string bytes = wztest::read_file(m_path);
        const std::string folder = wz_dirname(m_path);
        std::string told;
        {
            ToldErrors errors;
            const syscallfaults::Fault full(syscallfaults::Call::Write, ENOSPC, syscallfaults::within(folder));
            if (row.asked == Asked::CopyBeforeSpecs) {
                m_window->start_spec_confirm(WZMessageBox::C_Yes);
            } else {
                QWidget strip;
                WZCloudButtonQt button(m_window.get(), &strip);
                button.click();
            }
            EXPECT_GT(full.failed(), 0);
            told = errors.all();
            ASSERT_EQ(1u, guitest::ShownErrors::ends().size()) << told;
            EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
        }
        EXPECT_NE(told.find("no space left for " + m_path), std::string::npos) << told;
        EXPECT_EQ(nullptr, QApplication::activeModalWidget()) << "a dialog opened after the failure";
        EXPECT_TRUE(m_db.needs_save());
        EXPECT_EQ(bytes, wztest::read_file(m_path));
        EXPECT_EQ(1, notes_after_a_kill(m_path));
    }
}

TEST_F(FileTest, SaveWithoutAFileOnlySaysSo)
{
    ASSERT_EQ(WZErrC_ok, m_db.unload());
    docwin::BoxAnswerer answer("Ok");
    EXPECT_EQ(m_window->user_save(), WZErrC_ok);
    EXPECT_TRUE(answer.m_seen);
    EXPECT_EQ(answer.m_title, "Save");
    EXPECT_EQ(answer.m_message, "There is no database file loaded.");
}

TEST(WZDBManagerQtFiles, ACopyInTheDataFolderTakesTheFirstFreeName)
{
    docwin::app();
    const std::string data = wzapplication()->get_data_dir();
    EXPECT_EQ(WZErrC_ok, wz_create_dir(data, true));
    const std::string base = "copytest" + std::to_string(::getpid());
    EXPECT_EQ(WZDBManagerQt::app_file("/elsewhere/" + base + ".zavozar"), data + "/" + base + ".zavozar");
    wztest::write_file(data + "/" + base + ".zavozar", "");
    wztest::write_file(data + "/" + base + "0.zavozar", "");
    EXPECT_EQ(WZDBManagerQt::app_file("/elsewhere/" + base + ".zavozar"), data + "/" + base + "1.zavozar");
    for (int i = 1; i < 1000; ++i)
        wztest::write_file(data + "/" + base + std::to_string(i) + ".zavozar", "");
    EXPECT_EQ(WZDBManagerQt::app_file("/elsewhere/" + base + ".zavozar"), "") << "all 1000 names taken";
}

TEST(WZDBManagerQtMenus, TheRecentMenuIsHiddenBelowTwoFilesAndListsThemInOrder)
{
    const struct
    {
        const char* name;
        std::vector<std::string> files; // added in this order, so listed reversed
        std::vector<std::string> listed;
    } cases[] = {
        {"none", {}, {}},
        {"one", {"/d/a.zavozar"}, {}},
        {"two", {"/d/a.zavozar", "/d/b.zavozar"}, {"/d/b.zavozar", "/d/a.zavozar"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        docwin::app();
        for (const std::string& file : row.files)
            wzapplication()->add_recent(file, 0);
        docwin::CountingDB db;
        TestWindow window(db);
        QMenu bar;
        QMenu* recent = bar.addMenu("Recent");
        EXPECT_EQ(window.recent_menu(*recent, &window, SLOT(db_cancelled())), WZErrC_ok);
        std::vector<std::string> listed;
        for (QAction* action : recent->actions())
            listed.push_back(action->text().toStdString());
        EXPECT_EQ(listed, row.listed);
        EXPECT_EQ(recent->menuAction()->isVisible(), !row.listed.empty());
    }
}

TEST_F(FileTest, UndoAsksWithTheOperationsNameAndNoChangesNothing)
{
    m_db.add_note("to undo");
    const std::string operation = m_db.get_undo_operation();
    {
        docwin::BoxAnswerer answer("No");
        m_window->undo_selected();
        QCoreApplication::processEvents();
        EXPECT_EQ(answer.m_title, "Undo");
        EXPECT_EQ(answer.m_message, "Undo " + operation + "?");
    }
    EXPECT_EQ(m_db.get_nnotes(), 1);
    {
        docwin::BoxAnswerer answer("Yes");
        m_window->undo_selected();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(m_db.get_nnotes(), 0);
    {
        docwin::BoxAnswerer answer("Yes");
        m_window->redo_selected();
        QCoreApplication::processEvents();
        EXPECT_EQ(answer.m_message, "Redo " + operation + "?");
    }
    EXPECT_EQ(m_db.get_nnotes(), 1);
}

TEST(WZDBManagerQtMenus, HelpEntriesEndTheirTipsWithTheApplication)
{
    docwin::app();
    docwin::CountingDB db;
    TestWindow window(db);
    QMenu menu;
    QMenu help;
    window.add_menus(menu, help);
    EXPECT_TRUE(menu.actions().isEmpty());
    ASSERT_EQ(help.actions().size(), 4);
    EXPECT_TRUE(help.actions()[0]->isSeparator());
    const char* expect[][2] = {{"User Manual", "Open the user manual for DocWin"},
                               {"New Features", "List new features in DocWin"},
                               {"Feedback", "Supply feedback for DocWin"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expect[i][0]);
        EXPECT_EQ(help.actions()[i + 1]->text().toStdString(), expect[i][0]);
        EXPECT_EQ(help.actions()[i + 1]->toolTip().toStdString(), expect[i][1]);
        EXPECT_EQ(help.actions()[i + 1]->statusTip().toStdString(), expect[i][1]);
    }
    EXPECT_TRUE(help.actions()[1]->shortcut().isEmpty()) << "F1 belongs to the quick tour";
}

TEST_F(FileTest, CloseFileUnloadsAndKeepsTheLastWindowOpenCloseWindowClosesIt)
{
    for (const bool closeWindow : {false, true}) {
        SCOPED_TRACE(closeWindow ? "close the window" : "close the file");
        if (!m_db.is_loaded()) {
            ASSERT_EQ(docwin::load(m_db, m_path), WZErrC_ok);
            ASSERT_EQ(m_window->lock(m_path, false), WZErrC_ok);
        }
        m_window->show();
        ASSERT_TRUE(m_window->isVisible());
        EXPECT_EQ(m_window->user_close(closeWindow, false), WZErrC_ok);
        EXPECT_FALSE(m_db.is_loaded());
        EXPECT_TRUE(lock_free(m_path));
        EXPECT_EQ(first_recent(), m_path);
        EXPECT_EQ(m_window->isVisible(), !closeWindow) << "the only window stays open, empty, on Close File";
    }
}

TEST_F(FileTest, CloseWithUnsavedChangesLeavesItToTheCloseOverlayAndCancelKeepsTheFile)
{
    m_db.set_autosave(false);
    m_db.add_note("unsaved");
    m_window->show();
    docwin::BoxAnswerer answer("Cancel");
    int result = -1;
    run_loop([&] { result = m_window->user_close(true, false); }, 500);
    EXPECT_EQ(result, WZErrC_okCancel);
    EXPECT_EQ(answer.m_title, "Save");
    EXPECT_TRUE(m_db.is_loaded());
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(FileTest, AQuitCancelledInAnotherWindowLeavesItsLaterFileCloseAnOrdinaryOne)
{
    // The Quit is asked from this window, which has nothing to save; the
    // other window's Save question comes first, and the user cancels there.
    const std::string other = docwin::fresh_doc();
    docwin::CountingDB otherDb;
    ASSERT_EQ(docwin::load(otherDb, other), WZErrC_ok);
    TestWindow otherWindow(otherDb);
    ASSERT_EQ(otherWindow.lock(other, false), WZErrC_ok);
    otherDb.set_autosave(false);
    otherDb.add_note("unsaved");
    m_window->show();
    otherWindow.show();
    {
        overlaytest::Answers cancel({"Cancel"});
        EXPECT_EQ(m_window->user_quit(false), WZErrC_okCancel);
        ASSERT_TRUE(overlaytest::run_until([&] { return !cancel.shown().empty(); }));
        // What the cancel does, queued, runs.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(1u, cancel.shown().size());
        EXPECT_EQ(cancel.shown()[0].title, "Save");
    }
    ASSERT_TRUE(otherDb.is_loaded());

    // Later, in that window, only the file is closed, and its save finds
    // the disk full: the close stops, and the window keeps its document.
    const std::string bytes = wztest::read_file(other);
    std::string told;
    {
        ToldErrors errors;
        overlaytest::Answers save({"Save"});
        const syscallfaults::Fault full(syscallfaults::Call::Write, ENOSPC, syscallfaults::within(wz_dirname(other)));
        (void)otherWindow.user_close(/*closeWindow=*/false, /*wait=*/false);
        ASSERT_TRUE(overlaytest::run_until([] { return !guitest::ShownErrors::texts().empty(); }));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_GT(full.failed(), 0);
        told = errors.all();
        EXPECT_EQ(1u, guitest::ShownErrors::texts().size()) << told;
        EXPECT_EQ(1u, save.shown().size());
    }
    EXPECT_NE(told.find("no space left for " + other), std::string::npos) << told;
    EXPECT_EQ(told.find("changes are kept"), std::string::npos) << "told as the window's end: " << told;
    EXPECT_EQ(bytes, wztest::read_file(other));
    EXPECT_TRUE(otherDb.is_loaded());
    EXPECT_TRUE(otherWindow.isVisible()) << "the window closed with its file";
    EXPECT_FALSE(lock_free(other)) << "the lock was let go";

    // With room again a save writes every step.
    EXPECT_EQ(WZErrC_ok, otherWindow.user_save());
    EXPECT_FALSE(otherDb.needs_save());
    EXPECT_NE(wztest::read_file(other).find("unsaved"), std::string::npos);
    EXPECT_FALSE(lock_free(m_path)) << "the quitting window keeps its own lock";
}
