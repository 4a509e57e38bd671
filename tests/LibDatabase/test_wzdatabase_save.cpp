// Saving a document: the file set, verification, backups and failures.
//   File set:  new text, previous text, undo base, last-good copy, backups.
//   Failures:  a failed save leaves the document and none of its own files;
//              a link at the new text is never followed; a scratch folder
//              that cannot be written is a warning only.
//   Modes:     the document keeps its mode; the program's copies stay
//              writable by their owner.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symbolic link counts as present even when its target is missing. The link test
// depends on this: a dangling link left at the new text would still be seen.
bool exists(const std::string& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Callback for nftw that opens one entry to every user. The result of chmod is ignored, and
// returning 0 keeps the walk going; any other value would end it at that entry.
int open_up(const char* path, const struct stat*, int, struct FTW*)
{
    ::chmod(path, 0777);
    return 0;
}

// Follows links and gives the permission bits only. A missing file yields 0, so a check for the
// owner's write bit also fails when the file is not there.
mode_t mode_of(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

using dbtest::value_of;

// A database whose verification copy expects another application type, so
// that every verifying load fails.
class FailingVerification : public WZDatabase
{
public:
    FailingVerification()
        : WZDatabase("T")
    {
    }
    WZDatabase* create_verification_db(const std::string&) const override { return new WZDatabase("Other"); }
};

// Common start of the tests: a clock they can move, a fresh folder, and the names derived from it.
// Members are initialised in the order written, so dir must stay before path and path before
// scratch. Tests declare it ahead of the database, which is therefore destroyed first.
struct SavedDoc
{
    wztest::TestClock clock;
    std::string dir = wztest::temp_dir();
    std::string path = dir + "/doc.zavozar";
    std::string scratch = WZDatabase::get_scratch_name(path);
};

} // namespace

TEST(WZDatabaseSave, FileSetAfterSavesAndBackupRotation)
{
    SavedDoc doc;
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    EXPECT_FALSE(exists(doc.path + ".new"));
    EXPECT_FALSE(exists(doc.path + ".old"));
    EXPECT_FALSE(exists(doc.scratch + ".bk0"));
    EXPECT_TRUE(exists(db.get_base_file()));
    const std::string first = wztest::read_file(doc.path);

    dbtest::add_objects(db, 1);
    // Ten seconds are too few for a backup, so this save leaves no backup 0. The later steps move
    // the clock by 7201 seconds, which is enough for the rotation to happen.
    doc.clock.advance(10);
    ASSERT_EQ(WZErrC_ok, db.save(true, false, false));
    EXPECT_FALSE(exists(doc.path + ".old"));
    EXPECT_FALSE(exists(doc.scratch + ".bk0"));
    const std::string second = wztest::read_file(doc.path);
    EXPECT_NE(first, second);

    dbtest::add_objects(db, 1);
    doc.clock.advance(7201);
    ASSERT_EQ(WZErrC_ok, db.save(true, false, true));
    // A backup holds the text that the save replaced, not the text it wrote: backup 0 equals the
    // second text, while the last-good copy equals the new document.
    EXPECT_EQ(second, wztest::read_file(doc.scratch + ".bk0"));
    EXPECT_EQ(wztest::read_file(doc.path), wztest::read_file(doc.scratch + ".lkg"));
    EXPECT_FALSE(exists(doc.path + ".new"));
    EXPECT_FALSE(exists(doc.path + ".old"));
    EXPECT_FALSE(db.needs_save());

    const std::string third = wztest::read_file(doc.path);
    dbtest::add_objects(db, 1);
    doc.clock.advance(7201);
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    // The series shifts by one with each rotation: the second text moves from backup 0 to backup
    // 1, and the third, just replaced, becomes backup 0.
    EXPECT_EQ(third, wztest::read_file(doc.scratch + ".bk0"));
    EXPECT_EQ(second, wztest::read_file(doc.scratch + ".bk1"));
}

TEST(WZDatabaseSave, FailedVerificationPutsThePreviousDocumentBack)
{
    SavedDoc doc;
    FailingVerification db;
    ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    const std::string before = wztest::read_file(doc.path);
    dbtest::add_objects(db, 2);
    // Here the failure comes back as a return value, unlike the failed write in the next test,
    // which throws. By this time the new text is already in place and the previous one is at .old,
    // which is why the message reports a move back.
    const int ret = db.save(true, false, true);
    EXPECT_TRUE(iswzerr(ret));
    EXPECT_EQ(WZDatabase::WZErrC_CorruptDatabase, get_wzerror()->get_code());
    const std::string text = dbtest::take_error_text();
    EXPECT_NE(std::string::npos, text.find("Unable to load database " + doc.path + "."));
    EXPECT_NE(std::string::npos, text.find("Moved " + doc.path + ".old back to " + doc.path));
    EXPECT_EQ(before, wztest::read_file(doc.path));
    EXPECT_FALSE(exists(doc.path + ".new"));
    // The two added objects exist only in memory after the move back, so the database must still
    // count as unsaved.
    EXPECT_TRUE(db.needs_save());
    get_wzerror()->clear_all();
}

TEST(WZDatabaseSave, FailedWriteLeavesTheDocumentUntouched)
{
    SavedDoc doc;
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    const std::string before = wztest::read_file(doc.path);
    // Fifty objects make the text longer than the 1024 bytes allowed below, so the write breaks
    // off part way. The limit ends with its block, and the final save of this test runs without
    // it.
    dbtest::add_objects(db, 50);
    {
        // Every write past the limit fails as one on a full disk does.
        wztest::FileSizeLimit full(1024);
        EXPECT_THROW(db.save(true, false, true), WZErrDetails);
    }
    EXPECT_EQ(WZErrC_FileWrite, get_wzerror()->get_code());
    EXPECT_EQ("Failed write of " + doc.path + ".new", dbtest::take_error_text());
    EXPECT_EQ(before, wztest::read_file(doc.path));
    EXPECT_FALSE(exists(doc.path + ".new")) << "the partial new text is removed";
    EXPECT_FALSE(exists(doc.path + ".old"));
    EXPECT_TRUE(db.needs_save());
    ASSERT_EQ(WZErrC_ok, db.save(true, false, true)) << "the next save starts afresh";
}

TEST(WZDatabaseSave, AFolderThatCannotBeWrittenFailsTheSaveAndLeavesNothing)
{
    SavedDoc doc;
    {
        // The block closes this database before the folder loses its write permission, so that
        // later only the database made inside steps works on the document.
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    }
    const std::string before = wztest::read_file(doc.path);
    // The folder is writable by root alone; root runs the save as another
    // user, in a child, with every other folder of the test open to it.
    ASSERT_EQ(0, ::nftw(wztest::root_dir().c_str(), open_up, 16, FTW_PHYS));
    // Mode 0555 still lets the other user list the folder and read the document, but not create or
    // rename anything in it. This has to follow the walk above, which sets 0777 on what it visits.
    ASSERT_EQ(0, ::chmod(doc.dir.c_str(), 0555));
    // Reports through a number because it may run in a child process, where a failed gtest check
    // would not reach the parent. 0 means the save was refused with the expected code and text.
    auto steps = [&] {
        WZDatabase db("T");
        if (iswzwarn(value_of([&] { return db.load(doc.path, false, "", true, false, false); })))
            return 2;
        dbtest::add_objects(db, 2);
        const int ret = value_of([&] { return db.save(true, false, true); });
        return ret != WZErrC_ok && get_wzerror()->get_code() == WZErrC_FileCreate
                       && dbtest::take_error_text() == "Could not create the file " + doc.path + ".old"
                   ? 0
                   : 1;
    };
    int outcome = 0;
    if (::geteuid() == 0) {
        const pid_t child = ::fork();
        // The group is changed first, since after setuid the process no longer has the right to
        // change it. _exit leaves without running destructors or exit handlers, so the child does
        // not clean up objects that the parent still uses.
        if (child == 0)
            ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? steps() : 3);
        int status = 0;
        ::waitpid(child, &status, 0);
        // 4 stands for a child that did not exit normally, for example one ended by a signal.
        outcome = WIFEXITED(status) ? WEXITSTATUS(status) : 4;
    } else {
        outcome = steps();
    }
    // Write permission returns before the results are checked, so a failed check does not leave
    // the folder closed.
    ASSERT_EQ(0, ::chmod(doc.dir.c_str(), 0700));
    EXPECT_EQ(0, outcome) << "1: not refused as expected, 2: could not load, 3: no other user";
    EXPECT_EQ(before, wztest::read_file(doc.path));
    EXPECT_FALSE(exists(doc.path + ".new"));
    EXPECT_FALSE(exists(doc.path + ".old"));
}

TEST(WZDatabaseSave, ALinkPlantedAtTheNewTextIsNeverFollowed)
{
    // Following the link would show in a different way in each case: the first would overwrite the
    // victim, /dev/full refuses every write for lack of space, and the dangling target lies in a
    // folder that does not exist. The last two would therefore make the save fail.
    const struct
    {
        const char* name;
        std::string target; // "": a file of the test
    } cases[] = {
        {"a link to another file", ""},
        {"a link to /dev/full", "/dev/full"},
        {"a dangling link", "/nonexistent/file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedDoc doc;
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
        const std::string victim = c.target.empty() ? doc.dir + "/victim" : c.target;
        if (c.target.empty())
            wztest::write_file(victim, "precious");
        // Planted after create and before save, so that the save finds the link already at the
        // name it wants to write.
        ASSERT_EQ(0, ::symlink(victim.c_str(), (doc.path + ".new").c_str()));
        dbtest::add_objects(db, 2);
        ASSERT_EQ(WZErrC_ok, db.save(true, false, true));
        if (c.target.empty()) {
            EXPECT_EQ("precious", wztest::read_file(victim));
        }
        struct stat info
        {};
        // lstat is needed here: if the link itself had been moved onto the document, stat would
        // look through it and could report a regular file.
        ASSERT_EQ(0, ::lstat(doc.path.c_str(), &info));
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "the document is a file of its own";
        EXPECT_FALSE(exists(doc.path + ".new"));
        WZDatabase reopened("T");
        ASSERT_EQ(WZErrC_ok, reopened.read(doc.path, false, false));
        // A created database already holds one object, so adding two gives 3. The other counts in
        // these tests include that first object too.
        EXPECT_EQ(3, reopened.get_nobjects());
    }
}

TEST(WZDatabaseSave, TheDocumentKeepsItsModeAndInternalCopiesStayOwnerWritable)
{
    // 0444 is the mode that tells the two rules apart. With 0600 or 0640 a copy that merely took
    // over the document's mode would also be writable by its owner.
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0444)}) {
        SCOPED_TRACE(mode);
        SavedDoc doc;
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
        ASSERT_EQ(0, ::chmod(doc.path.c_str(), mode));
        // The second round saves over a document, a last-good copy and a backup that the first
        // round left behind, so replacing existing files is covered as well as making them.
        for (int i = 0; i < 2; ++i) {
            dbtest::add_objects(db, 1);
            doc.clock.advance(7201);
            ASSERT_EQ(WZErrC_ok, db.save(true, false, true));
            EXPECT_EQ(mode, mode_of(doc.path));
            EXPECT_TRUE(mode_of(doc.scratch + ".lkg") & S_IWUSR);
            EXPECT_TRUE(mode_of(doc.scratch + ".bk0") & S_IWUSR);
        }
        EXPECT_EQ(3, [&] {
            WZDatabase reopened("T");
            reopened.read(doc.path, false, false);
            return reopened.get_nobjects();
        }());
    }
}

TEST(WZDatabaseSave, AScratchFolderThatCannotBeWrittenOnlyWarns)
{
    // A file where the scratch folder should be: nothing can be made in it,
    // also for root.
    struct ScratchIsAFile
    {
        std::string folder = wzapplication()->get_data_dir() + "/scratch";
        // The result of the first rename is ignored, as there may be no scratch folder yet. An
        // existing one is kept under another name, because other tests share the data folder.
        ScratchIsAFile()
        {
            wz_create_dir(wzapplication()->get_data_dir(), true);
            ::rename(folder.c_str(), (folder + ".kept").c_str());
            wztest::write_file(folder, "not a folder");
        }
        // The file must go first: a folder cannot be renamed onto a regular file. Being a
        // destructor, this also runs when an ASSERT leaves the test early.
        ~ScratchIsAFile()
        {
            ::unlink(folder.c_str());
            ::rename((folder + ".kept").c_str(), folder.c_str());
        }
    } scratch;
    SavedDoc doc;
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, value_of([&] { return db.create(doc.path, false); }));
    // Drops whatever create reported about the scratch folder, so the text examined further down
    // comes from the save.
    get_wzerror()->clear_all();
    dbtest::add_objects(db, 3);
    doc.clock.advance(7201);
    ASSERT_EQ(WZErrC_ok, value_of([&] { return db.save(true, false, true); }));
    EXPECT_FALSE(db.needs_save());
    EXPECT_NE(std::string::npos, dbtest::take_error_text().find("in the folder " + scratch.folder + ";"));
    EXPECT_FALSE(exists(doc.path + ".new"));
    EXPECT_FALSE(exists(doc.path + ".old"));
    WZDatabase reopened("T");
    ASSERT_EQ(WZErrC_ok, reopened.read(doc.path, false, false));
    EXPECT_EQ(4, reopened.get_nobjects());
}

TEST(WZDatabaseSave, BackupCountLimitsTheSeries)
{
    SavedDoc doc;
    WZDatabase db("T");
    db.set_backup_count(2);
    ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    // Four saves, each far enough apart to rotate, would fill more than two places. With a count
    // of 2 the oldest texts fall out and backup 2 never appears.
    for (int i = 0; i < 4; ++i) {
        dbtest::add_objects(db, 1);
        doc.clock.advance(7201);
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    }
    EXPECT_TRUE(exists(doc.scratch + ".bk0"));
    EXPECT_TRUE(exists(doc.scratch + ".bk1"));
    EXPECT_FALSE(exists(doc.scratch + ".bk2"));
    db.set_backup_count(5);
}

TEST(WZDatabaseSave, SnapshotRotatesEvenWithoutBackups)
{
    SavedDoc doc;
    WZDatabase db("T");
    db.set_backup_count(0);
    ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    const std::string before = wztest::read_file(doc.path);
    dbtest::add_objects(db, 1);
    // The clock is not moved and the backup count is 0, yet the snapshot still puts the replaced
    // text in backup 0. It also leaves the count and the last-backup time at zero.
    ASSERT_EQ(WZErrC_ok, db.save_snapshot(false));
    EXPECT_EQ(before, wztest::read_file(doc.scratch + ".bk0"));
    EXPECT_EQ(0, db.get_backup_count());
    EXPECT_TRUE(db.get_last_backup().is_zero());
    db.set_backup_count(5);
}

TEST(WZDatabaseSave, InMemoryDatabaseTouchesNoFile)
{
    WZDatabase db("T");
    // An empty path gives a loaded database with no document behind it. Save, verify and
    // clean_intermediate then succeed without work on disk, whatever flags are passed.
    ASSERT_EQ(WZErrC_ok, db.load("", false, "", false, false, false));
    EXPECT_TRUE(db.is_loaded());
    EXPECT_EQ(WZErrC_ok, db.save(true, true, true));
    EXPECT_EQ(WZErrC_ok, db.verify("", "T"));
    EXPECT_EQ(WZErrC_ok, db.clean_intermediate(false, false));
}

TEST(WZDatabaseSave, SaveNeedsALoadedWritableDatabase)
{
    SavedDoc doc;
    WZDatabase db("T");
    EXPECT_THROW(db.save(true, false, false), WZErrDetails);
    // The two spaces in a row belong to the expected text: nothing has been loaded, so no file
    // name stands between them.
    EXPECT_EQ("Database file  not loaded.", dbtest::take_error_text());
    ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    ASSERT_EQ(WZErrC_ok, db.unload());
    ASSERT_EQ(WZErrC_ok, db.read(doc.path, false, false));
    EXPECT_TRUE(db.is_readonly());
    EXPECT_THROW(db.save(true, false, false), WZErrDetails);
    EXPECT_EQ("This database was opened read-only.", dbtest::take_error_text());
}

TEST(WZDatabaseSave, CacheNames)
{
    const std::string cache = wzapplication()->get_cache_dir();
    struct Case
    {
        std::string path;
        std::string want;
    };
    // The folder under the cache is made of the first letter after each slash or backslash, the
    // file name's included: /home/user/maths.zavozar gives h, u, m. In a\b/c.x the a follows no
    // separator, which leaves bc. Without any such letter the folder is left out.
    const Case cases[] = {
        {"/home/user/maths.zavozar", cache + "/hum/maths.zavozar"},
        {"maths.zavozar", cache + "/maths.zavozar"},
        {"dir/", cache + "/"},
        {"a\\b/c.x", cache + "/bc/c.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.want, WZDatabase::get_cache_name(c.path, true));
        EXPECT_EQ(c.path, WZDatabase::get_cache_name(c.path, false));
    }
    // The document's folder does not enter the scratch name, so documents with equal file names
    // meet at the same scratch files. The ownership tests below build on this.
    EXPECT_EQ(wzapplication()->get_data_dir() + "/scratch/maths.zavozar.bpu",
              WZDatabase::partial_name("/x/y/maths.zavozar"));
}

TEST(WZDatabaseSave, SameFileNameInAnotherFolderDoesNotShareScratchFiles)
{
    SavedDoc one;
    // A second temporary folder with the same file name: both documents map to the scratch name
    // held in one.scratch, which is why that name is used below to read the second document's
    // last-good copy.
    const std::string otherPath = wztest::temp_dir() + "/doc.zavozar";
    WZDatabase first("T");
    ASSERT_EQ(WZErrC_ok, first.create(one.path, false));
    ASSERT_EQ(WZErrC_ok, first.save(true, false, true));
    EXPECT_TRUE(first.scratch_files_owned());
    const std::string firstGood = wztest::read_file(one.scratch + ".lkg");

    WZDatabase second("T");
    ASSERT_EQ(WZErrC_ok, second.create(otherPath, false));
    dbtest::add_objects(second, 3);
    ASSERT_EQ(WZErrC_ok, second.save(true, false, true));
    EXPECT_TRUE(second.scratch_files_owned());
    EXPECT_FALSE(first.scratch_files_owned());
    EXPECT_EQ(wztest::read_file(otherPath), wztest::read_file(one.scratch + ".lkg"));
    // Set aside, beside what earlier documents of this name left there.
    const std::string aside = wz_dirname(one.scratch) + "aside/doc.zavozar.lkg";
    std::string newest = wztest::read_file(aside);
    // Files set aside under a name already taken get .1, .2 and so on. The loop goes up to the
    // first gap, so with .1 and .2 present it ends on the text of .2, the latest.
    for (int n = 1; exists(aside + "." + std::to_string(n)); ++n)
        newest = wztest::read_file(aside + "." + std::to_string(n));
    EXPECT_EQ(firstGood, newest);
    get_wzerror()->clear_all();
}

TEST(WZDatabaseSave, AnotherDocumentsJournalIsSetAsideNotReplayed)
{
    SavedDoc doc;
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    }
    // Written after the first database is gone, so that the owner record names a different path
    // when the load looks at it. That mismatch is what makes the journal foreign; the load still
    // succeeds and takes the scratch files over.
    wztest::write_file(doc.scratch + ".owner", "/somewhere/else/doc.zavozar\n");
    wztest::write_file(doc.scratch + ".bpu", "WZDatabase:7685\n!Version!0\n");
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(doc.path, false, "", true, true, false));
    EXPECT_FALSE(exists(doc.scratch + ".bpu"));
    EXPECT_TRUE(exists(wz_dirname(doc.scratch) + "aside/doc.zavozar.bpu"));
    EXPECT_TRUE(db.scratch_files_owned());
    get_wzerror()->clear_all();
}

TEST(WZDatabaseSave, RestoringASnapshotKeepsTheCurrentDataAside)
{
    SavedDoc doc;
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    dbtest::add_objects(db, 2);
    // Traced by object count: the snapshot writes 3 objects and puts the text with 1 in backup 0.
    // Three more make 6, and the next save moves the text with 3 into backup 0.
    ASSERT_EQ(WZErrC_ok, db.save_snapshot(false));
    dbtest::add_objects(db, 3);
    ASSERT_EQ(WZErrC_ok, db.save(true, false, false));
    // The snapshot leaves the last-backup time at zero, so the next save
    // rotates too: backup 0 holds the state with two objects.
    const std::string snapshot = doc.scratch + ".bk0";
    std::string kept;
    ASSERT_EQ(WZErrC_ok, db.restore_snapshot(snapshot, kept));
    EXPECT_EQ(doc.scratch + ".bkc", kept);
    EXPECT_EQ(3, db.get_nobjects());
    WZDatabase aside("T");
    ASSERT_EQ(WZErrC_ok, aside.read(kept, false, false));
    EXPECT_EQ(6, aside.get_nobjects());

    std::string keptAgain;
    // Restoring from the kept copy must not overwrite it, so the current data with 3 objects goes
    // to .bkc1. A separate output string is used because kept names the source of this call.
    ASSERT_EQ(WZErrC_ok, db.restore_snapshot(kept, keptAgain));
    EXPECT_EQ(doc.scratch + ".bkc1", keptAgain);
    EXPECT_EQ(6, db.get_nobjects());

    // A snapshot that does not exist is reported as a returned warning with its text, not as an
    // exception.
    const int missing = db.restore_snapshot(doc.dir + "/nothing", kept);
    EXPECT_TRUE(iswzwarn(missing));
    EXPECT_EQ("Could not open " + doc.dir + "/nothing.", dbtest::take_error_text());
}

TEST(WZDatabaseSave, AJournalStartedAfterAnotherDocumentSavedIsReplayed)
{
    SavedDoc one;
    const std::string otherPath = wztest::temp_dir() + "/doc.zavozar";
    {
        WZDatabase first("T");
        ASSERT_EQ(WZErrC_ok, first.create(one.path, false));
        WZDatabase second("T");
        ASSERT_EQ(WZErrC_ok, second.create(otherPath, false));
        ASSERT_EQ(WZErrC_ok, second.save(true, false, true));
        EXPECT_FALSE(first.scratch_files_owned());
        // The first document records an operation and then stops without
        // saving, as a crash would.
        dbtest::add_objects(first, 2);
        // Completing an operation writes the journal and takes the scratch files back from the
        // second document. If the owner record still named the other path, the reload would set
        // the journal aside, as in the test of another document's journal.
        ASSERT_EQ(WZErrC_ok, first.complete_operation("Add"));
        EXPECT_TRUE(first.scratch_files_owned());
    }
    WZDatabase reopened("T");
    ASSERT_EQ(WZErrC_ok, reopened.load(one.path, false, "", true, true, false));
    // One object comes from the saved document and two from the replayed journal; without the
    // replay the count would be 1.
    EXPECT_EQ(3, reopened.get_nobjects());
    get_wzerror()->clear_all();
}
