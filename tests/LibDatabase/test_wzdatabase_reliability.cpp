// What the document's file set does when a step fails or was cut short.
//   Journal:  an operation whose journal or undo index cannot be written
//             (taken names, a failed sync, faults made at the system calls)
//             stays done and one undoable step, the user is told it is kept
//             until the next save, and that save keeps it.
//   New:      a new document whose first save never completed is made anew
//             from its journal at the next open.
//   History:  a journal whose history the document's mark does not name
//             (its undo index lost with the cache folder) is replayed whole.
//   Aside:    the left-overs of interrupted saves set aside do not pile up.
//   Folder:   a save into a folder that cannot be written says why; a
//             file step whose folder cannot be flushed (a new journal's
//             among them) is no success.
//   Verify:   a failed verification whose previous text cannot be put back,
//             or whose folder cannot be flushed after it, says so.
//   Flush:    a save flushes the document's folder once, after the backup's
//             name is on the disk.
//   Names:    two documents of one file name in two folders (of other
//             initials or the same) share no scratch or cache file: after
//             a crash of one, open at once in two processes and killed or
//             closed in any order, with nothing that can be set aside; the
//             files of an earlier build's names are found and replayed;
//             files recorded as another document's are never touched.
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzlockfile.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <signal.h>
#include <system_error>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::map<int, std::string> notes_of(const WZDatabase& db)
{
    return dbtest::living_notes(db);
}

int add_note(WZDatabase& db, const std::string& text)
{
    WZDBNote* note = new WZDBNote();
    note->set_text(text);
    return dbtest::value_of([&] { return db.add_object(note, &db, WZDatabase::C_NoteTag, "", -1, "Add note", -1); });
}

int open_standard(WZDatabase& db, const std::string& path)
{
    return dbtest::value_of([&] { return db.load(path, false, "", true, db.has_partial(path), false); });
}

// The notes of the document at path as an open after a restart finds them.
std::map<int, std::string> notes_when_opened(const std::string& path)
{
    WZDatabase reopened("T");
    EXPECT_EQ(WZErrC_ok, open_standard(reopened, path)) << dbtest::take_error_text();
    return notes_of(reopened);
}

std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files))
        names.insert(name.toStdString());
    return names;
}

} // namespace

TEST(WZDatabaseReliability, AnOperationWhoseJournalCannotBeWrittenIsKeptAndSavedAndTheUserIsToldSo)
{
    const std::string path = wztest::temp_dir() + "/unjournalled.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    ASSERT_EQ(WZErrC_ok, add_note(db, "journalled"));
    // The journal's name is taken by a folder: no append can open it (as
    // with a scratch folder that cannot be written, for root too).
    ASSERT_EQ(WZErrC_ok, db.remove_partial(""));
    ASSERT_EQ(0, ::mkdir(db.get_partial_file().c_str(), 0700));

    const int added = add_note(db, "kept");
    EXPECT_EQ(WZErrSeverityWarnUser, WZErrDetails::compute_severity(added))
        << "the operation is done; the user is told, it is no failure of the operation";
    ASSERT_TRUE(get_wzerror()->is_error());
    const std::string told = get_wzerror()->error_details()->get_details(WZErrAspectUser);
    EXPECT_NE(told.find("kept in memory only until " + path + " is saved"), std::string::npos) << told;
    get_wzerror()->clear_all();
    EXPECT_EQ((std::map<int, std::string>{{1, "journalled"}, {2, "kept"}}), notes_of(db));
    EXPECT_TRUE(db.needs_save());

    // The next save keeps it, and so does the next open.
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, false); })) << dbtest::take_error_text();
    get_wzerror()->clear_all();
    ASSERT_EQ(0, ::rmdir(db.get_partial_file().c_str()));
    ASSERT_EQ(WZErrC_ok, db.unload());
    EXPECT_EQ((std::map<int, std::string>{{1, "journalled"}, {2, "kept"}}), notes_when_opened(path));
}

TEST(WZDatabaseReliability, AJournalThatCanBeWrittenAgainCarriesWhatAFailedWriteLeftOut)
{
    const std::string path = wztest::temp_dir() + "/again.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    ASSERT_EQ(WZErrC_ok, db.remove_partial(""));
    const std::string journal = db.get_partial_file();
    ASSERT_EQ(0, ::mkdir(journal.c_str(), 0700));
    EXPECT_TRUE(iswzwarn(add_note(db, "first")));
    get_wzerror()->clear_all();
    ASSERT_EQ(0, ::rmdir(journal.c_str()));
    ASSERT_EQ(WZErrC_ok, add_note(db, "second"));
    // Killed now: the journal alone brings both back.
    EXPECT_EQ((std::map<int, std::string>{{1, "first"}, {2, "second"}}), notes_when_opened(path));
}

TEST(WZDatabaseReliability, ANewDocumentWhoseFirstSaveDidNotCompleteIsMadeFromItsJournal)
{
    for (const bool create : {false, true}) {
        SCOPED_TRACE(create ? "opened with create on (the first-run path)" : "opened as a recent file");
        const std::string folder = wztest::temp_dir();
        const std::string path = folder + "/new.zavozar";
        {
            // The very first save cannot put the document in its folder (no
            // room there); the work goes on in the journal, and the program
            // is killed. Left: the journal, which names no document it
            // started from, and no document.
            const syscallfaults::Fault full(syscallfaults::Call::CreateName, ENOSPC,
                                            [folder](const std::string& at, bool) { return at == folder; });
            WZDatabase db("T");
            EXPECT_TRUE(iswzwarn(dbtest::value_of([&] { return db.create(path, false); })));
            get_wzerror()->clear_all();
            ASSERT_EQ(WZErrC_ok, add_note(db, "one"));
            ASSERT_EQ(WZErrC_ok, add_note(db, "two"));
        }
        ASSERT_NE(0, ::access(path.c_str(), F_OK));
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok,
                  dbtest::value_of([&] { return db.load(path, create, "", true, db.has_partial(path), false); }))
            << dbtest::take_error_text();
        EXPECT_EQ((std::map<int, std::string>{{1, "one"}, {2, "two"}}), notes_of(db));
        EXPECT_EQ(0, ::access(path.c_str(), F_OK)) << "saved at once";
        ASSERT_EQ(WZErrC_ok, db.undo()) << "the history goes on";
        EXPECT_EQ((std::map<int, std::string>{{1, "one"}}), notes_of(db));
        get_wzerror()->clear_all();
    }
}

TEST(WZDatabaseReliability, AJournalOfAnotherDocumentDoesNotMakeAMissingDocument)
{
    const std::string dir = wztest::temp_dir();
    const std::string other = dir + "/a/same.zavozar";
    const std::string missing = dir + "/b/same.zavozar";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir + "/a")));
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(other, false));
        ASSERT_EQ(WZErrC_ok, add_note(db, "other's"));
    }
    WZDatabase db("T");
    const int opened = dbtest::value_of([&] { return db.load(missing, false, "", true, true, false); });
    EXPECT_EQ(WZErrC_FileOpen, opened % 100000);
    EXPECT_EQ("The file " + missing + " does not exist.", dbtest::take_error_text());
    EXPECT_NE(0, ::access(missing.c_str(), F_OK));
    get_wzerror()->clear_all();
}

TEST(WZDatabaseReliability, LeftOversOfInterruptedSavesSetAsideAreKeptToTheNewestAndTheRecent)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/aside.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
    }
    const std::string aside = wz_dirname(WZDatabase::get_scratch_name(path)) + "aside";
    // The scratch folder is the process's: left-overs of saves interrupted
    // by earlier tests would count among the newest.
    QDir(QString::fromStdString(aside)).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(aside)));
    const time_t now = static_cast<time_t>(WZDateUtils::now().get_time_t());
    // Ten old left-overs a day apart (n days older than a week), two of
    // this week, and another document's journal of long ago.
    struct Planted
    {
        std::string name;
        long ageDays;
        bool kept;
    };
    std::vector<Planted> planted = {
        {"aside.zavozar.new", 2, true}, {"aside.zavozar.old.3", 6, true}, {"other.zavozar.bpu", 400, true}};
    for (int n = 0; n < 10; ++n)
        planted.push_back(
            {"aside.zavozar." + std::string(n % 2 ? "new" : "old") + "." + std::to_string(10 + n), 8 + n, n < 3});
    for (const Planted& file : planted) {
        const std::string full = aside + "/" + file.name;
        wztest::write_file(full, "WZDatabase:7685\n");
        const timeval times[2] = {{now - file.ageDays * 86400, 0}, {now - file.ageDays * 86400, 0}};
        ASSERT_EQ(0, ::utimes(full.c_str(), times));
    }
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, open_standard(db, path)) << dbtest::take_error_text();
    std::set<std::string> expected;
    std::set<std::string> left;
    const std::set<std::string> there = names_in(aside);
    for (const Planted& file : planted) {
        if (file.kept)
            expected.insert(file.name);
        if (there.count(file.name) != 0)
            left.insert(file.name);
    }
    EXPECT_EQ(expected, left);
}

TEST(WZDatabaseReliability, UndoAfterAFailedJournalWriteTakesBackOneOperation)
{
    const std::string path = wztest::temp_dir() + "/oneback.zavozar";
    // Each way an append fails, for one operation: set up before it and
    // mended after it.
    const std::string scratch = wz_dirname(WZDatabase::get_scratch_name(path));
    const std::string scratchFolder = scratch.substr(0, scratch.size() - 1);
    // A fault of the disk, in force from fail to mend.
    std::unique_ptr<syscallfaults::Fault> fault;
    const auto sync_fails = [&](const std::string& suffix) {
        return [&fault, suffix](const std::string&) {
            fault = std::make_unique<syscallfaults::Fault>(syscallfaults::Call::Sync, EIO,
                                                           syscallfaults::ends_with(suffix));
        };
    };
    const auto sync_mended = [&fault](const std::string&) {
        EXPECT_GT(fault->failed(), 0) << "the fault was met";
        fault.reset();
    };
    const struct
    {
        const char* name;
        std::function<void(const std::string& journal)> fail;
        std::function<void(const std::string& journal)> mend;
        // The file the user is told could not be written.
        bool index;
    } rows[] = {
        {"the journal's name is taken by a folder",
         [](const std::string& journal) {
             ASSERT_EQ(0, ::rename(journal.c_str(), (journal + ".aside").c_str()));
             ASSERT_EQ(0, ::mkdir(journal.c_str(), 0700));
         },
         [](const std::string& journal) {
             ASSERT_EQ(0, ::rmdir(journal.c_str()));
             ASSERT_EQ(0, ::rename((journal + ".aside").c_str(), journal.c_str()));
         },
         false},
        {"the scratch folder cannot be made (a file has its name)",
         [&](const std::string&) {
             ASSERT_EQ(0, ::rename(scratchFolder.c_str(), (scratchFolder + ".aside").c_str()));
             wztest::write_file(scratchFolder, "not a folder");
         },
         [&](const std::string&) {
             ASSERT_EQ(0, ::unlink(scratchFolder.c_str()));
             ASSERT_EQ(0, ::rename((scratchFolder + ".aside").c_str(), scratchFolder.c_str()));
         },
         false},
        {"the journal's sync fails (EIO)", sync_fails(".bpu"), sync_mended, false},
        {"the undo index's sync fails (EIO) once the journal holds the step", sync_fails(".wzdbindex"), sync_mended,
         true},
    };
    for (const auto& row : rows) {
        for (const bool restart : {false, true}) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(restart ? "undone after a restart" : "undone in the session");
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.create(path, true));
            ASSERT_EQ(WZErrC_ok, add_note(db, "first"));
            const std::string journal = db.get_partial_file();
            row.fail(journal);
            const int added = add_note(db, "second");
            EXPECT_EQ(WZErrSeverityWarnUser, WZErrDetails::compute_severity(added))
                << "the operation is done; the user is told, it is no failure of the operation";
            const std::string unwritten = row.index ? "undo index " + db.get_index_file() : "journal " + journal;
            EXPECT_EQ("The change was made, but the " + unwritten
                          + " could not be written: the change is kept in memory only until " + path + " is saved.",
                      get_wzerror()->is_error() ? get_wzerror()->get_details(WZErrAspectUser) : std::string());
            get_wzerror()->clear_all();
            row.mend(journal);
            ASSERT_EQ(WZErrC_ok, add_note(db, "third"));
            // Killed and opened again, or undone in the same session.
            WZDatabase reopened("T");
            WZDatabase& undone = restart ? reopened : db;
            if (restart)
                ASSERT_EQ(WZErrC_ok, open_standard(reopened, path)) << dbtest::take_error_text();
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return undone.undo(); })) << dbtest::take_error_text();
            EXPECT_EQ((std::map<int, std::string>{{1, "first"}, {2, "second"}}), notes_of(undone));
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return undone.undo(); })) << dbtest::take_error_text();
            EXPECT_EQ((std::map<int, std::string>{{1, "first"}}), notes_of(undone));
            ASSERT_EQ(WZErrC_ok, undone.unload());
        }
    }
}

TEST(WZDatabaseReliability, AnOperationWhoseUndoIndexCannotBeWrittenIsKeptAndTheUserIsToldSo)
{
    const std::string path = wztest::temp_dir() + "/unindexed.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    ASSERT_EQ(WZErrC_ok, add_note(db, "first"));
    // A full disk under the undo index alone: its name leads to /dev/full.
    const std::string index = db.get_index_file();
    ASSERT_EQ(0, ::rename(index.c_str(), (index + ".aside").c_str()));
    ASSERT_EQ(0, ::symlink("/dev/full", index.c_str()));

    const int added = add_note(db, "second");
    EXPECT_EQ(WZErrSeverityWarnUser, WZErrDetails::compute_severity(added))
        << "the operation is done; the user is told, it is no failure of the operation";
    ASSERT_TRUE(get_wzerror()->is_error());
    const std::string told = get_wzerror()->error_details()->get_details(WZErrAspectUser);
    EXPECT_NE(told.find("kept in memory only until " + path + " is saved"), std::string::npos) << told;
    get_wzerror()->clear_all();
    EXPECT_EQ((std::map<int, std::string>{{1, "first"}, {2, "second"}}), notes_of(db));
    EXPECT_TRUE(db.needs_save());

    // Room again: the step is undone and redone as one, and saved once.
    ASSERT_EQ(0, ::unlink(index.c_str()));
    ASSERT_EQ(0, ::rename((index + ".aside").c_str(), index.c_str()));
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.undo(); })) << dbtest::take_error_text();
    EXPECT_EQ((std::map<int, std::string>{{1, "first"}}), notes_of(db));
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.redo(); })) << dbtest::take_error_text();
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, false); })) << dbtest::take_error_text();
    ASSERT_EQ(WZErrC_ok, db.unload());
    EXPECT_EQ((std::map<int, std::string>{{1, "first"}, {2, "second"}}), notes_when_opened(path));
}

// The cache folder (undo base and index) can be lost: a cache cleaner, or a
// power cut before the folder's name reached the disk. The journal then
// names a base that is not there, and undo rebuilds from the document, which
// holds every step up to its last save: those are not offered, while a later
// step still is, and is taken back; so too after a kill of that session.
TEST(WZDatabaseReliability, WithoutItsUndoBaseNoStepTheDocumentHoldsIsOffered)
{
    const std::string path = wztest::temp_dir() + "/cacheless.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    ASSERT_EQ(WZErrC_ok, add_note(db, "saved"));
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, false); }));
    ASSERT_EQ(WZErrC_ok, add_note(db, "journalled"));
    // Killed now, and the cache folder is gone. Then killed again before a
    // save: the index made again goes on with the history the document
    // names, so that open still knows which steps the document holds.
    ASSERT_TRUE(QDir(QString::fromStdString(wz_dirname(db.get_index_file()))).removeRecursively());
    const std::map<int, std::string> both{{1, "saved"}, {2, "journalled"}};
    for (const char* open : {"the cache folder lost", "killed again"}) {
        SCOPED_TRACE(open);
        WZDatabase reopened("T");
        ASSERT_EQ(WZErrC_ok, open_standard(reopened, path)) << dbtest::take_error_text();
        EXPECT_EQ(both, notes_of(reopened));
        ASSERT_TRUE(reopened.can_undo());
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return reopened.undo(); })) << dbtest::take_error_text();
        EXPECT_EQ((std::map<int, std::string>{{1, "saved"}}), notes_of(reopened));
        EXPECT_FALSE(reopened.can_undo()) << "the document holds the first note; undo cannot take it back";
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return reopened.redo(); })) << dbtest::take_error_text();
        EXPECT_EQ(both, notes_of(reopened));
    }
}

namespace {

// The real path of a folder (as the system-call shim sees it), without a
// trailing separator.
std::string real_folder(const std::string& folder)
{
    char real[PATH_MAX];
    return ::realpath(folder.c_str(), real) != nullptr ? std::string(real) : folder;
}

// The folder's flush fails (EIO, a failing disk) while this lives.
syscallfaults::Fault folder_flush_fails(const std::string& folder)
{
    return syscallfaults::Fault(syscallfaults::Call::Sync, EIO, [folder](const std::string& path, bool isFolder) {
        return isFolder && path == folder;
    });
}

} // namespace

// A name made in a folder is on the disk only once the folder is flushed: a
// step whose flush fails is a failure, never success, and a file or folder
// it made is taken away again, so that the next try makes and flushes it.
TEST(WZDatabaseReliability, AFileStepWhoseFolderCannotBeFlushedFails)
{
    const std::string folder = real_folder(wztest::temp_dir()) + "/flushless";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string source = wztest::temp_dir() + "/moved";
    const struct
    {
        const char* name;
        std::string made;
        std::function<int()> step;
        // What the failed step leaves under the name.
        bool leftThere;
    } rows[] = {
        {"a file made by an append", folder + "/appended",
         [&] { return wz_append_file(folder + "/appended", "text\n"); }, false},
        {"a folder made", folder + "/made", [&] { return wz_create_dir(folder + "/made", false); }, false},
        {"a file renamed into the folder", folder + "/renamed",
         [&] {
             wztest::write_file(source, "text\n");
             return wz_rename_file(source, folder + "/renamed", /*replace=*/true, /*create_folder=*/false);
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            const syscallfaults::Fault fault = folder_flush_fails(folder);
            const int failed = dbtest::value_of(row.step);
            EXPECT_TRUE(iswzwarn(failed)) << "a step whose name may not survive a power cut is no success";
            EXPECT_GT(fault.failed(), 0);
        }
        EXPECT_EQ("Could not sync the folder " + folder + "/", dbtest::take_error_text());
        EXPECT_EQ(row.leftThere, dbtest::exists(row.made));
        get_wzerror()->clear_all();
        // Once the folder flushes the step goes through.
        EXPECT_EQ(WZErrC_ok, dbtest::value_of(row.step)) << dbtest::take_error_text();
        EXPECT_TRUE(dbtest::exists(row.made));
    }
}

// A journal made anew is on the disk only once its folder is flushed: an
// operation whose new journal's folder cannot be flushed is kept in memory
// and told so, and goes into the journal with the next operation.
TEST(WZDatabaseReliability, AnOperationWhoseNewJournalsFolderCannotBeFlushedIsKeptAndTold)
{
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "undone after a restart" : "undone in the session");
        const std::string path = wztest::temp_dir() + "/flushless.zavozar";
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        const std::string journal = db.get_partial_file();
        ASSERT_FALSE(dbtest::exists(journal)) << "no journal yet";
        ASSERT_TRUE(wz_dir_exists(wz_dirname(journal))) << "the fault is the journal's name, not its folder's";
        const std::string scratch = real_folder(wz_dirname(journal));
        {
            const syscallfaults::Fault fault = folder_flush_fails(scratch);
            const int added = add_note(db, "first");
            EXPECT_EQ(WZErrSeverityWarnUser, WZErrDetails::compute_severity(added))
                << "the operation is done, but not journalled";
            EXPECT_GT(fault.failed(), 0);
        }
        EXPECT_EQ("The change was made, but the journal " + journal
                      + " could not be written: the change is kept in memory only until " + path + " is saved.",
                  get_wzerror()->is_error() ? get_wzerror()->get_details(WZErrAspectUser) : std::string());
        get_wzerror()->clear_all();
        ASSERT_EQ(WZErrC_ok, add_note(db, "second"));
        // Killed and opened again, or undone in the same session.
        WZDatabase reopened("T");
        WZDatabase& undone = restart ? reopened : db;
        if (restart)
            ASSERT_EQ(WZErrC_ok, open_standard(reopened, path)) << dbtest::take_error_text();
        EXPECT_EQ((std::map<int, std::string>{{1, "first"}, {2, "second"}}), notes_of(undone));
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return undone.undo(); })) << dbtest::take_error_text();
        EXPECT_EQ((std::map<int, std::string>{{1, "first"}}), notes_of(undone));
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return undone.undo(); })) << dbtest::take_error_text();
        EXPECT_EQ((std::map<int, std::string>{}), notes_of(undone));
        EXPECT_FALSE(undone.can_undo());
        ASSERT_EQ(WZErrC_ok, undone.unload());
        get_wzerror()->clear_all();
    }
}

// A session's steps and its close, then a session killed after steps of its
// own, the cache folder (the undo index) lost, and the next session killed
// before its first save: the journal is of a history the document's mark
// does not name, so it is replayed whole at each open, and undo takes each
// of its steps back in turn; the closed session's steps it cannot reach.
TEST(WZDatabaseReliability, AJournalOfAHistoryTheDocumentDoesNotNameIsReplayedWholeAfterTheCacheIsLost)
{
    const std::string path = wztest::temp_dir() + "/twocrashes.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        for (const char* text : {"x1", "x2", "x3"})
            ASSERT_EQ(WZErrC_ok, add_note(db, text));
        // Closed: saved, and the scratch files cleaned.
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, false); }));
        ASSERT_EQ(WZErrC_ok, db.unload());
    }
    // What the killed session held after each of its steps.
    std::vector<std::map<int, std::string>> states;
    std::string index;
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, open_standard(db, path)) << dbtest::take_error_text();
        states.push_back(notes_of(db));
        ASSERT_EQ(3u, states[0].size()) << "the closed session's steps";
        for (const char* text : {"a1", "a2", "a3", "a4", "a5"}) {
            ASSERT_EQ(WZErrC_ok, add_note(db, text));
            states.push_back(notes_of(db));
        }
        index = db.get_index_file();
    } // killed
    ASSERT_TRUE(QDir(QString::fromStdString(wz_dirname(index))).removeRecursively());
    for (const char* open : {"the cache folder lost", "killed again before a save"}) {
        SCOPED_TRACE(open);
        WZDatabase reopened("T");
        ASSERT_EQ(WZErrC_ok, open_standard(reopened, path)) << dbtest::take_error_text();
        EXPECT_EQ(states.back(), notes_of(reopened));
        for (size_t step = states.size() - 1; step > 0; --step) {
            EXPECT_TRUE(reopened.can_undo()) << "step " << step;
            if (!reopened.can_undo())
                break;
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return reopened.undo(); })) << dbtest::take_error_text();
            EXPECT_EQ(states[step - 1], notes_of(reopened)) << "undone to step " << step - 1;
        }
        EXPECT_FALSE(reopened.can_undo()) << "the closed session's steps are the document's own";
        while (reopened.can_redo())
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return reopened.redo(); })) << dbtest::take_error_text();
        EXPECT_EQ(states.back(), notes_of(reopened));
    } // killed each time
}

// A save into a folder that cannot be written (no write permission, a file
// system mounted read-only) stops before it changes anything, and says why
// in words, the system's reason in the report; the faults are made at the
// system calls, as root may write any folder.
TEST(WZDatabaseReliability, ASaveIntoAFolderThatCannotBeWrittenSaysWhyAndLosesNothing)
{
    const struct
    {
        int error;
        const char* words;
    } causes[] = {{EACCES, "the folder cannot be written"}, {EROFS, "the disk is read-only"}};
    for (const auto& cause : causes) {
        const int error = cause.error;
        const std::string reason = std::system_category().message(error);
        SCOPED_TRACE(reason);
        const std::string path = wztest::temp_dir() + "/readonly.zavozar";
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        ASSERT_EQ(WZErrC_ok, add_note(db, "saved"));
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, false); }));
        ASSERT_EQ(WZErrC_ok, add_note(db, "pending"));
        const std::string before = wztest::read_file(path);
        {
            const std::string folder = wz_dirname(path).substr(0, wz_dirname(path).size() - 1);
            const syscallfaults::Fault readOnly(syscallfaults::Call::CreateName, error,
                                                [folder](const std::string& made, bool) { return made == folder; });
            const int saved = dbtest::value_of([&] { return db.save(false, false, false); });
            EXPECT_TRUE(iswzwarn(saved));
            EXPECT_GT(readOnly.failed(), 0);
        }
        EXPECT_EQ("Could not create the file " + path + ".old: " + cause.words + ".",
                  get_wzerror()->is_error() ? get_wzerror()->get_details(WZErrAspectUser) : std::string());
        EXPECT_EQ("Could not create the file " + path + ".old (error " + std::to_string(error) + " - " + reason + ")",
                  dbtest::take_error_text());
        get_wzerror()->clear_all();
        EXPECT_EQ(before, wztest::read_file(path)) << "the document is unchanged";
        EXPECT_EQ((std::map<int, std::string>{{1, "saved"}, {2, "pending"}}), notes_of(db));
        // Once the folder can be written the save goes through.
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, false); }))
            << dbtest::take_error_text();
        ASSERT_EQ(WZErrC_ok, db.unload());
        EXPECT_EQ((std::map<int, std::string>{{1, "saved"}, {2, "pending"}}), notes_when_opened(path));
    }
}

namespace {

// Its verifying loads fail, and a fault of the disk made by `arm` comes into
// force as the verification starts: after the new text is in place, before
// the previous text is put back.
class FaultAtVerification : public WZDatabase
{
public:
    explicit FaultAtVerification(std::function<std::unique_ptr<syscallfaults::Fault>()> arm)
        : WZDatabase("T")
        , m_arm(std::move(arm))
    {
    }
    WZDatabase* create_verification_db(const std::string&) const override
    {
        fault = m_arm();
        return new WZDatabase("Other");
    }
    mutable std::unique_ptr<syscallfaults::Fault> fault;

private:
    std::function<std::unique_ptr<syscallfaults::Fault>()> m_arm;
};

} // namespace

TEST(WZDatabaseReliability, APutBackOfThePreviousTextThatFailsIsTold)
{
    const struct
    {
        const char* name;
        syscallfaults::Call call;
        // The previous text is back under its name (only its flush failed).
        bool back;
    } cases[] = {
        {"the rename cannot be made", syscallfaults::Call::CreateName, false},
        {"the folder cannot be flushed", syscallfaults::Call::Sync, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = wztest::temp_dir() + "/putback-" + std::to_string(&c - cases);
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
        const std::string path = folder + "/doc.zavozar";
        const std::string told = c.back ? "Could not sync the folder " + folder + "/"
                                        : "Could not move " + path + ".old back to " + path;
        const auto in_folder = [folder](const std::string& at, bool isFolder) { return isFolder && at == folder; };
        wztest::TestClock clock;
        FaultAtVerification db(
            [&c, in_folder] { return std::make_unique<syscallfaults::Fault>(c.call, EIO, in_folder); });
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.create(path, false); }));
        const std::string before = wztest::read_file(path);
        ASSERT_EQ(WZErrC_ok, add_note(db, "not verified"));
        const int saved = dbtest::value_of([&] { return db.save(false, false, /*validate=*/true); });
        ASSERT_NE(db.fault, nullptr) << "the verification ran";
        EXPECT_GT(db.fault->failed(), 0) << "the fault was met";
        db.fault.reset();
        EXPECT_TRUE(iswzerr(saved)) << saved;
        const std::string text = dbtest::take_error_text();
        EXPECT_NE(std::string::npos, text.find(told)) << text;
        EXPECT_EQ(c.back, text.find("Moved " + path + ".old back to " + path) != std::string::npos) << text;
        // The previous text is kept whole: under its name, or else as D.old.
        EXPECT_EQ(before, wztest::read_file(c.back ? path : path + ".old"));
        get_wzerror()->clear_all();
    }
}

// The document's folder is flushed once per save, after every change of a
// name in it (the new text's, the previous text's going), and a backup made
// of the previous text is flushed into the scratch folder before that.
TEST(WZDatabaseReliability, ASaveFlushesTheDocumentsFolderOnceAfterTheBackupsName)
{
    wztest::TestClock clock;
    const std::string made = wztest::temp_dir() + "/flushed";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(made)));
    char real[PATH_MAX];
    ASSERT_NE(nullptr, ::realpath(made.c_str(), real));
    const std::string folder = real;
    const std::string path = folder + "/flushed.zavozar";
    const std::string backup = WZDatabase::get_scratch_name(path) + ".bk0";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    ASSERT_NE(nullptr, ::realpath(wz_dirname(backup).c_str(), real));
    const std::string scratchFolder = real;
    // The count is what matters here, not whether the setting is stored.
    (void)db.set_backup_count(2);
    const struct
    {
        const char* name;
        long wait;
        bool validate;
        bool backup;
    } cases[] = {
        {"no backup due", 10, false, false},
        {"a backup due", 7201, false, true},
        {"no backup due, verified", 10, true, false},
        {"a backup due, verified", 7201, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        add_note(db, c.name);
        clock.advance(c.wait);
        const std::string previous = wztest::read_file(path);
        const std::string lastBackup = ::access(backup.c_str(), F_OK) == 0 ? wztest::read_file(backup) : "";
        std::vector<std::string> flushed;
        {
            const syscallfaults::Fault counted(syscallfaults::Call::Sync, 0, [&](const std::string& p, bool isFolder) {
                if (isFolder)
                    flushed.push_back(p);
                return false;
            });
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/false, /*includeManual=*/false, c.validate))
                << dbtest::take_error_text();
        }
        EXPECT_EQ(1, std::count(flushed.begin(), flushed.end(), folder)) << "the document's folder flushed once";
        const auto documentFlush = std::find(flushed.begin(), flushed.end(), folder);
        if (c.backup) {
            EXPECT_EQ(previous, wztest::read_file(backup));
            EXPECT_NE(documentFlush, std::find(flushed.begin(), documentFlush, scratchFolder))
                << "the backup's name flushed before the document's folder";
        } else {
            EXPECT_EQ(lastBackup, ::access(backup.c_str(), F_OK) == 0 ? wztest::read_file(backup) : "");
        }
        EXPECT_NE(0, ::access((path + ".old").c_str(), F_OK));
    }
}

// ---------------------------------------------------------------- names

namespace {

// The notes 0..count-1 of a document whose notes are texts made of a
// letter and their number: what the test expects, worked out from the
// steps it made.
std::map<int, std::string> notes_up_to(char letter, int count)
{
    std::map<int, std::string> notes;
    for (int n = 0; n < count; ++n)
        notes[n + 1] = letter + std::to_string(n);
    return notes;
}

// A saved document holding the note letter + "0".
void make_saved(const std::string& path, char letter)
{
    get_wzerror()->clear_all(); // what an earlier test left pending is not this one's
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(wz_dirname(path))));
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    ASSERT_EQ(WZErrC_ok, add_note(db, std::string(1, letter) + "0"));
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, true); })) << dbtest::take_error_text();
    ASSERT_EQ(WZErrC_ok, db.unload());
}

// The document holds the notes 0..count-1 of its letter when opened after a
// restart. After a run that was killed, an undo takes back exactly the last
// one; after a close (a save) there is nothing to undo.
void expect_reopened(const std::string& path, char letter, int count, bool killed)
{
    SCOPED_TRACE("reopened " + path);
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, open_standard(db, path)) << dbtest::take_error_text();
    EXPECT_EQ(notes_up_to(letter, count), notes_of(db));
    ASSERT_EQ(killed, db.can_undo());
    if (killed) {
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.undo(); })) << dbtest::take_error_text();
        EXPECT_EQ(notes_up_to(letter, count - 1), notes_of(db));
    }
    get_wzerror()->clear_all();
}

// Two documents of one file name in two folders: with other initials (each
// its own cache key folder), and with the same (one key folder for both).
struct FolderPair
{
    const char* name;
    const char* first;
    const char* second;
};
const FolderPair C_FolderPairs[] = {
    {"folders of other initials", "anna", "ben"},
    {"folders of the same initials", "ann", "amy"},
};

// One document open in a process of its own, which runs the commands it is
// given: add a note, close (save and unload) or wait to be killed.
class DocumentProcess
{
public:
    explicit DocumentProcess(const std::string& path)
    {
        int commands[2];
        int answers[2];
        if (::pipe(commands) != 0 || ::pipe(answers) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(commands[1]);
            ::close(answers[0]);
            serve(path, commands[0], answers[1]);
        }
        ::close(commands[0]);
        ::close(answers[1]);
        m_commands = commands[1];
        m_answers = answers[0];
        m_opened = answer() == 'R';
    }
    ~DocumentProcess() { kill(); }
    DocumentProcess(const DocumentProcess&) = delete;
    DocumentProcess& operator=(const DocumentProcess&) = delete;

    bool opened() const { return m_opened; }
    // True once the note is added and journalled.
    bool add(const std::string& text) { return command("a" + text) == 'E'; }
    // True once the document is saved and closed; the process then ends.
    bool close()
    {
        const bool closed = command("c") == 'E';
        wait(false);
        return closed;
    }
    void kill()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
        wait(true);
    }

private:
    [[noreturn]] static void serve(const std::string& path, int commands, int answers)
    {
        WZDatabase db("T");
        const auto say = [answers](char c) {
            if (::write(answers, &c, 1) != 1)
                ::_exit(3);
        };
        if (iswzwarn(dbtest::value_of([&] { return db.load(path, false, "", true, db.has_partial(path), false); })))
            ::_exit(2);
        say('R');
        for (std::string line;;) {
            char c = 0;
            if (::read(commands, &c, 1) != 1)
                ::_exit(0);
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line[0] == 'a') {
                say(iswzwarn(add_note(db, line.substr(1))) ? 'F' : 'E');
            } else if (line[0] == 'c') {
                const bool saved = !iswzwarn(dbtest::value_of([&] { return db.save(false, false, true); }));
                say(saved && db.unload() == WZErrC_ok ? 'E' : 'F');
                ::_exit(0);
            }
            line.clear();
        }
    }
    char command(const std::string& text)
    {
        const std::string line = text + "\n";
        if (m_pid <= 0 || ::write(m_commands, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return 0;
        return answer();
    }
    char answer()
    {
        char c = 0;
        return m_pid > 0 && ::read(m_answers, &c, 1) == 1 ? c : 0;
    }
    void wait(bool killed)
    {
        if (m_pid <= 0)
            return;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        if (!killed)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        m_pid = -1;
        ::close(m_commands);
        ::close(m_answers);
    }

    pid_t m_pid = -1;
    int m_commands = -1;
    int m_answers = -1;
    bool m_opened = false;
};

} // namespace

// A run of one document is killed after a step; then a document of the
// same file name in another folder is opened, changed and closed (or
// killed): the first one's journal is still its own.
TEST(WZDatabaseReliability, ADocumentOfTheSameNameOpenedAfterACrashLeavesTheJournalAlone)
{
    for (const FolderPair& folders : C_FolderPairs) {
        for (const bool secondClosed : {true, false}) {
            SCOPED_TRACE(folders.name);
            SCOPED_TRACE(secondClosed ? "the second closed" : "the second killed too");
            const std::string dir = wztest::temp_dir();
            const std::string first = dir + "/" + folders.first + "/maths.zavozar";
            const std::string second = dir + "/" + folders.second + "/maths.zavozar";
            make_saved(first, 'x');
            make_saved(second, 'y');
            {
                WZDatabase a("T");
                ASSERT_EQ(WZErrC_ok, open_standard(a, first));
                ASSERT_EQ(WZErrC_ok, add_note(a, "x1"));
                // killed: the object goes without a save or a close
            }
            {
                WZDatabase b("T");
                ASSERT_EQ(WZErrC_ok, open_standard(b, second)) << dbtest::take_error_text();
                ASSERT_EQ(WZErrC_ok, add_note(b, "y1"));
                if (secondClosed) {
                    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return b.save(false, false, true); }));
                    ASSERT_EQ(WZErrC_ok, b.unload());
                }
            }
            EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
            expect_reopened(first, 'x', 2, /*killed=*/true);
            expect_reopened(second, 'y', 2, /*killed=*/!secondClosed);
        }
    }
}

// Two documents of one file name open at once in two processes, their
// steps interleaved; then both killed (in either order), or one closed
// while the other is killed.
TEST(WZDatabaseReliability, TwoDocumentsOfTheSameNameOpenAtOnceKeepTheirOwnJournals)
{
    enum class End { KillFirstThenSecond, KillSecondThenFirst, CloseFirstKillSecond, CloseSecondKillFirst };
    const struct
    {
        const char* name;
        End end;
    } ends[] = {
        {"the first killed, then the second", End::KillFirstThenSecond},
        {"the second killed, then the first", End::KillSecondThenFirst},
        {"the first closed, the second killed", End::CloseFirstKillSecond},
        {"the second closed, the first killed", End::CloseSecondKillFirst},
    };
    for (const FolderPair& folders : C_FolderPairs) {
        for (const auto& end : ends) {
            SCOPED_TRACE(folders.name);
            SCOPED_TRACE(end.name);
            const std::string dir = wztest::temp_dir();
            const std::string first = dir + "/" + folders.first + "/maths.zavozar";
            const std::string second = dir + "/" + folders.second + "/maths.zavozar";
            make_saved(first, 'x');
            make_saved(second, 'y');
            {
                DocumentProcess a(first);
                ASSERT_TRUE(a.opened());
                ASSERT_TRUE(a.add("x1"));
                DocumentProcess b(second);
                ASSERT_TRUE(b.opened());
                ASSERT_TRUE(b.add("y1"));
                ASSERT_TRUE(a.add("x2"));
                ASSERT_TRUE(b.add("y2"));
                switch (end.end) {
                case End::KillFirstThenSecond:
                    a.kill();
                    b.kill();
                    break;
                case End::KillSecondThenFirst:
                    b.kill();
                    a.kill();
                    break;
                case End::CloseFirstKillSecond:
                    ASSERT_TRUE(a.close());
                    b.kill();
                    break;
                case End::CloseSecondKillFirst:
                    ASSERT_TRUE(b.close());
                    a.kill();
                    break;
                }
            }
            expect_reopened(first, 'x', 3, /*killed=*/end.end != End::CloseFirstKillSecond);
            expect_reopened(second, 'y', 3, /*killed=*/end.end != End::CloseSecondKillFirst);
        }
    }
}

// A document of the same file name as one whose run was killed is opened
// and closed, opened and closed again, and saved under a third path of
// that file name, while the scratch folder cannot take a folder "aside"
// (the disk has no free inode, the user no free block, or a file has the
// name): neither document takes the other's journal.
TEST(WZDatabaseReliability, ADocumentOfTheSameNameTakesNothingWhenNothingCanBeSetAside)
{
    const std::string aside = wz_dirname(WZDatabase::get_scratch_name(wztest::temp_dir() + "/any.zavozar")) + "aside";
    const struct
    {
        const char* name;
        int error; // made at the system calls; 0: a file takes the name
    } causes[] = {
        {"no free inode", ENOSPC},
        {"no free block", EDQUOT},
        {"a file in the aside folder's place", 0},
    };
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.name);
        const std::string dir = wztest::temp_dir();
        const std::string first = dir + "/anna/maths.zavozar";
        const std::string second = dir + "/ben/maths.zavozar";
        const std::string third = dir + "/cleo/maths.zavozar";
        make_saved(first, 'x');
        make_saved(second, 'y');
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir + "/cleo")));
        {
            WZDatabase a("T");
            ASSERT_EQ(WZErrC_ok, open_standard(a, first));
            ASSERT_EQ(WZErrC_ok, add_note(a, "x1"));
            // killed
        }
        std::unique_ptr<syscallfaults::Fault> fault;
        QDir(QString::fromStdString(aside)).removeRecursively();
        if (cause.error != 0)
            fault = std::make_unique<syscallfaults::Fault>(syscallfaults::Call::CreateName, cause.error,
                                                           syscallfaults::ends_with("/aside"));
        else
            wztest::write_file(aside, "not a folder");
        {
            WZDatabase b("T");
            ASSERT_EQ(WZErrC_ok, open_standard(b, second));
            ASSERT_EQ(WZErrC_ok, add_note(b, "y1"));
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return b.save(false, false, true); }));
            ASSERT_EQ(WZErrC_ok, b.unload());
        }
        {
            WZDatabase b("T");
            ASSERT_EQ(WZErrC_ok, open_standard(b, second));
            ASSERT_EQ(WZErrC_ok, b.unload());
        }
        {
            WZDatabase b("T");
            ASSERT_EQ(WZErrC_ok, open_standard(b, second));
            ASSERT_EQ(WZErrC_ok, add_note(b, "y2"));
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return b.save_as(third, false); }))
                << dbtest::take_error_text();
            ASSERT_EQ(WZErrC_ok, add_note(b, "y3"));
            // killed
        }
        fault.reset();
        if (cause.error == 0)
            ASSERT_EQ(0, ::unlink(aside.c_str()));
        get_wzerror()->clear_all();
        expect_reopened(first, 'x', 2, /*killed=*/true);
        expect_reopened(third, 'y', 4, /*killed=*/true);
    }
}

// Where the two folders share their initials, the lock, the undo index, the
// backups and the last-known-good copy of one document are not the other's.
TEST(WZDatabaseReliability, DocumentsInFoldersOfTheSameInitialsShareNoFile)
{
    wztest::TestClock clock;
    const std::string dir = wztest::temp_dir();
    const std::string first = dir + "/ann/maths.zavozar";
    const std::string second = dir + "/amy/maths.zavozar";
    make_saved(first, 'x');
    make_saved(second, 'y');
    const std::string lastGood = wztest::read_file(WZDatabase::get_scratch_name(first) + ".lkg");
    WZLockFile firstLock;
    ASSERT_EQ(WZErrC_ok, firstLock.lock(first, false));
    {
        WZDatabase a("T");
        ASSERT_EQ(WZErrC_ok, open_standard(a, first));
        ASSERT_EQ(WZErrC_ok, add_note(a, "x1"));
        // killed, its lock still held
    }
    WZLockFile secondLock;
    EXPECT_EQ(WZErrC_ok, secondLock.lock(second, false)) << "the other document's lock is not this one's";
    {
        WZDatabase b("T");
        (void)b.set_backup_count(3); // the count is what matters, not whether the setting is stored
        get_wzerror()->clear_all();
        ASSERT_EQ(WZErrC_ok, open_standard(b, second));
        ASSERT_EQ(WZErrC_ok, add_note(b, "y1"));
        clock.advance(7201);
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return b.save(false, false, true); }));
        ASSERT_EQ(WZErrC_ok, add_note(b, "y2"));
        clock.advance(7201);
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return b.save(false, false, true); }));
        ASSERT_EQ(WZErrC_ok, b.unload());
    }
    EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
    EXPECT_EQ(lastGood, wztest::read_file(WZDatabase::get_scratch_name(first) + ".lkg"));
    EXPECT_FALSE(dbtest::exists(WZDatabase::get_scratch_name(first) + ".bk0"));
    expect_reopened(first, 'x', 2, /*killed=*/true);
    expect_reopened(second, 'y', 3, /*killed=*/false);
}

// Scratch files made under the names of an earlier build (the document's
// file name alone, recorded as this document's) are found and replayed,
// and a document of the same file name elsewhere leaves them alone.
TEST(WZDatabaseReliability, ScratchFilesUnderTheirFormerNamesAreFoundAndReplayed)
{
    const std::string dir = wztest::temp_dir();
    const std::string first = dir + "/anna/maths.zavozar";
    const std::string second = dir + "/ben/maths.zavozar";
    make_saved(first, 'x');
    make_saved(second, 'y');
    std::string journal;
    std::string index;
    {
        WZDatabase a("T");
        ASSERT_EQ(WZErrC_ok, open_standard(a, first));
        ASSERT_EQ(WZErrC_ok, add_note(a, "x1"));
        ASSERT_EQ(WZErrC_ok, add_note(a, "x2"));
        journal = a.get_partial_file();
        index = a.get_index_file();
        // killed
    }
    // The former names: the file name alone, in the same folders.
    const std::string scratch = wz_dirname(journal) + "maths.zavozar";
    const std::string formerIndex = wz_dirname(index) + "maths.zavozar.wzdbindex";
    if (journal != scratch + ".bpu") {
        ASSERT_EQ(0, ::rename(journal.c_str(), (scratch + ".bpu").c_str()));
        ASSERT_EQ(0, ::rename(index.c_str(), formerIndex.c_str()));
    }
    wztest::write_file(scratch + ".owner", WZDBFileSet::canonical_path(first) + "\n");
    {
        WZDatabase b("T");
        ASSERT_EQ(WZErrC_ok, open_standard(b, second));
        ASSERT_EQ(WZErrC_ok, add_note(b, "y1"));
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return b.save(false, false, true); }));
        ASSERT_EQ(WZErrC_ok, b.unload());
    }
    EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
    expect_reopened(first, 'x', 3, /*killed=*/true);
    expect_reopened(second, 'y', 2, /*killed=*/false);
}

// Scratch files under a document's names that are recorded as another
// document's (a key two paths share) are never written, moved or deleted:
// the document says so, keeps its changes in memory until it is saved, and
// the save keeps them.
TEST(WZDatabaseReliability, ScratchFilesRecordedAsAnotherDocumentsAreNeverTouched)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/claimed.zavozar";
    make_saved(path, 'x');
    const std::string scratch = WZDatabase::get_scratch_name(path);
    const std::map<std::string, std::string> others = {
        {scratch + WZDBFileSet::C_OwnerExtension, "/else/where/claimed.zavozar\n"},
        {scratch + ".bpu", "the other document's journal\n"},
        {scratch + ".lkg", "the other document's last-known-good copy\n"},
        {WZDatabase::get_cache_name(path, true) + ".wzdbindex", "the other document's undo index\n"},
    };
    for (const auto& file : others) {
        ::unlink(file.first.c_str()); // a new file: the document's own may share its data
        wztest::write_file(file.first, file.second);
    }
    {
        WZDatabase db("T");
        (void)db.set_backup_count(2); // the count is what matters, not whether the setting is stored
        get_wzerror()->clear_all();
        ASSERT_EQ(WZErrC_ok, open_standard(db, path));
        EXPECT_NE(dbtest::take_error_text().find("recorded as those of another document"), std::string::npos);
        get_wzerror()->clear_all();
        EXPECT_EQ(notes_up_to('x', 1), notes_of(db)) << "the other document's journal is not replayed";
        for (const char* text : {"x1", "x2"}) {
            const int added = add_note(db, text);
            EXPECT_EQ(WZErrSeverityWarnUser, WZErrDetails::compute_severity(added));
            const std::string told = get_wzerror()->is_error() ? get_wzerror()->get_details(WZErrAspectUser) : "";
            EXPECT_NE(told.find("kept in memory only until " + path + " is saved"), std::string::npos) << told;
            get_wzerror()->clear_all();
        }
        clock.advance(7201);
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, /*validate=*/true); }))
            << dbtest::take_error_text();
        get_wzerror()->clear_all();
        ASSERT_EQ(WZErrC_ok, db.unload());
    }
    for (const auto& file : others)
        EXPECT_EQ(file.second, wztest::read_file(file.first)) << file.first;
    EXPECT_FALSE(dbtest::exists(scratch + ".bk0")) << "no backup among the other document's files";
    EXPECT_EQ(notes_up_to('x', 3), notes_when_opened(path));
    get_wzerror()->clear_all();
}
