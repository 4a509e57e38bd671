// A document's file set and its saving.
//   WZDatabaseSave     - what a save writes beside the document (previous
//                        text, undo base, last-good copy, backups), verification,
//                        failed writes and unwritable folders, links planted at
//                        the new text, file modes, snapshots (any sequence of
//                        restores taken back, each keeping the document as it
//                        was), a restore of a damaged document failing at any
//                        call, cache and scratch names, scratch files recorded
//                        as another document's
//   WZDatabaseFileSet  - the less travelled edges: a derived database's own
//                        containers at destruction, records read with the
//                        layout version of their file, check mode, rotation by
//                        clock and count, and the files an interrupted save
//                        leaves beside the document
//   WZDatabaseLastGood - the last-known-good copy changes only with a save
//                        that verified
//   WZDatabaseReadBack - a verified save and a Save As read the text back
//                        without running the document's code
//   WZDatabaseStatus   - the status line a save shows while it lasts
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibObject/object/wzobjectcreate.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/stepmodel.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"
#include "tests/common/wztestsum.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using dbtest::exists;
using dbtest::FailingVerification;
using dbtest::open_up;
using dbtest::value_of;

// Stands in the storage of a destroyed container: counts the calls that
// reach a container after its owner destroyed it. after its owner destroyed it.
class Tripwire : public WZDBContainerBase
{
public:
    Tripwire()
        : WZDBContainerBase("")
    {
    }
    int clear() override
    {
        ++s_touched;
        return WZErrC_ok;
    }
    static int s_touched;
};
int Tripwire::s_touched = 0;

// A derived database that registers a container of its own, as an
// application's database does, and destroys it in its own destructor
// (before the database part's destructor runs). The storage is then reused.
class OwnContainerDb : public WZDatabase
{
public:
    using Kids = WZDBContainer<WZDBObject>;
    OwnContainerDb()
        : WZDatabase("T")
    {
        add_container(*new (m_storage) Kids("K"));
    }
    ~OwnContainerDb() override
    {
        reinterpret_cast<Kids*>(m_storage)->~Kids();
        new (m_storage) Tripwire();
    }

private:
    alignas(Kids) alignas(
        Tripwire) unsigned char m_storage[sizeof(Kids) > sizeof(Tripwire) ? sizeof(Kids) : sizeof(Tripwire)];
};

// Records the flags each record of its class was read with.
class FlagProbe : public WZDBObject
{
public:
    FlagProbe() { register_wzobject(); }
    FlagProbe(const FlagProbe& other)
        : WZDBObject(other)
    {
        register_wzobject();
    }
    int serialise(std::istream* in, std::ostream* out, const std::string&, int flags) override
    {
        if (in)
            s_readFlags.push_back(flags);
        return WZDBObject::serialise(in, out, "WZDBObject", flags);
    }
    void register_wzobject() override { register_objectname("RevFlagProbe", &FlagProbe::create_wzobject); }
    static int create_wzobject(WZObject*& out, const WZObject* source)
    {
        return wzobject_create<FlagProbe>(out, source, "RevFlagProbe");
    }
    static std::vector<int> s_readFlags;
};
std::vector<int> FlagProbe::s_readFlags;
WZObjectPreReg s_flagProbe("RevFlagProbe", &FlagProbe::create_wzobject);

// A database whose build writes the record layout 2.
class LayoutTwoDb : public WZDatabase
{
public:
    LayoutTwoDb()
        : WZDatabase("T")
    {
        register_wzobject();
    }
    LayoutTwoDb(const LayoutTwoDb& other)
        : WZDBObject(other)
        , WZDatabase(other)
    {
        register_wzobject();
    }
    int current_appfileversion() const override { return 2; }
    void register_wzobject() override { register_objectname("RevLayoutTwoDb", &LayoutTwoDb::create_wzobject); }
    static int create_wzobject(WZObject*& out, const WZObject* source)
    {
        return wzobject_create<LayoutTwoDb>(out, source, "RevLayoutTwoDb");
    }
    WZDatabase* create_verification_db(const std::string&) const override { return new LayoutTwoDb(); }
};
WZObjectPreReg s_layoutTwo("RevLayoutTwoDb", &LayoutTwoDb::create_wzobject);

// A fresh folder for a document. The scratch folder is shared by every
// test, so each test names its document after itself.
struct Folder
{
    explicit Folder(const std::string& name)
        : path(wztest::temp_dir() + "/" + name)
    {
    }
    wztest::TestClock clock;
    std::string path;
    std::string scratch = WZDatabase::get_scratch_name(path);
    // The left-overs of an interrupted save go aside under their own names.
    std::string aside = wz_dirname(scratch) + "aside/" + wz_filename(path);
};

mode_t mode_of(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

struct SavedDoc
{
    wztest::TestClock clock;
    std::string dir = wztest::temp_dir();
    std::string path = dir + "/doc.zavozar";
    std::string scratch = WZDatabase::get_scratch_name(path);
};

// Its verifying loads fail once `fail` is set.
class SwitchedVerification : public WZDatabase
{
public:
    SwitchedVerification()
        : WZDatabase("T")
    {
    }
    WZDatabase* create_verification_db(const std::string&) const override
    {
        return new WZDatabase(fail ? "Other" : "T");
    }
    bool fail = false;
};

// Records every status line pushed while it is the registered application.
class RecordingApp : public WZApplication
{
public:
    void push_status(const std::string& text, double percentage, bool foreground, int delay) override
    {
        m_pushed.push_back(text);
        WZApplication::push_status(text, percentage, foreground, delay);
    }
    std::vector<std::string> m_pushed;
};

// Runs steps as a user whom the folder's modes hold back: root is not held
// back by them, so as root the steps run in a child as nobody. Returns the
// steps' outcome, 3 when the child could not become nobody, 4 when it did
// not exit.
int as_unprivileged_user(const std::function<int()>& steps)
{
    if (::geteuid() != 0)
        return steps();
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? steps() : 3);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

} // namespace

// Saving a document: the file set, verification, backups and failures. A
// failed save leaves the document and none of its own files; a link at the
// new text is never followed; a scratch folder that cannot be written is a
// warning only; the document keeps its mode and the program's copies stay
// writable by their owner.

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
    doc.clock.advance(10);
    ASSERT_EQ(WZErrC_ok, db.save(true, false, false));
    EXPECT_FALSE(exists(doc.path + ".old"));
    EXPECT_FALSE(exists(doc.scratch + ".bk0"));
    const std::string second = wztest::read_file(doc.path);
    EXPECT_NE(first, second);

    dbtest::add_objects(db, 1);
    doc.clock.advance(7201);
    ASSERT_EQ(WZErrC_ok, db.save(true, false, true));
    EXPECT_EQ(second, wztest::read_file(doc.scratch + ".bk0"));
    EXPECT_EQ(wztest::read_file(doc.path), wztest::read_file(doc.scratch + ".lkg"));
    EXPECT_FALSE(exists(doc.path + ".new"));
    EXPECT_FALSE(exists(doc.path + ".old"));
    EXPECT_FALSE(db.needs_save());

    const std::string third = wztest::read_file(doc.path);
    dbtest::add_objects(db, 1);
    doc.clock.advance(7201);
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    EXPECT_EQ(third, wztest::read_file(doc.scratch + ".bk0"));
    EXPECT_EQ(second, wztest::read_file(doc.scratch + ".bk1"));
}

// A save that journals the changes first copies their records from that
// journal write instead of writing the objects again: the document is still
// what a whole write gives, with the database record changed or not, changed
// objects among unchanged ones, and a deletion old enough to be left out of
// the document though the journal takes it.
TEST(WZDatabaseSave, AJournalledSaveWritesWhatAWholeWriteGives)
{
    SavedDoc doc;
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    dbtest::add_objects(db, 8);
    ASSERT_EQ(WZErrC_ok, db.complete_operation("Add"));
    std::vector<int> ids;
    for (int i = 0; i < db.get_nobjects(); ++i)
        ids.push_back(db.get_object_by_index(i)->get_id());
    ASSERT_GE(ids.size(), 8u);
    const auto change = [&](int id, const std::string& value) {
        db.get_object_by_id(id)->set_var_value("v", value, false);
    };
    struct Round
    {
        std::vector<int> changed; // indices into ids
        bool database;
        int deleted; // an index, -1 for none
    };
    const Round rounds[] = {
        {{0, 3, 7}, true, -1}, {{2}, false, -1}, {{1, 4}, false, 5}, {{}, true, 6}, {{0, 1, 2, 3, 4, 7}, true, -1}};
    int round = 0;
    for (const Round& r : rounds) {
        SCOPED_TRACE(round);
        for (int k : r.changed)
            change(ids[static_cast<size_t>(k)], "r" + std::to_string(round));
        if (r.database)
            db.set_var_value("d", "r" + std::to_string(round), false);
        if (r.deleted >= 0) {
            ASSERT_EQ(WZErrC_ok,
                      dbtest::value_of([&] { return db.delete_object(ids[static_cast<size_t>(r.deleted)], ""); }));
            // Older than the week a deletion is kept for: the journal
            // still takes it, the document does not.
            doc.clock.advance(8 * 24 * 3600);
        }
        doc.clock.advance(10);
        ASSERT_EQ(WZErrC_ok, db.save(true, false, true)) << dbtest::take_error_text();
        std::ostringstream whole;
        ASSERT_EQ(WZErrC_ok, db.write(whole, 0, false, "", -1));
        const std::string saved = wztest::read_file(doc.path);
        // The text and the journal mark line after it, each summed as a
        // whole text is.
        const std::string plainWhole = wztest::unsummed(whole.str());
        const std::string plainSaved = wztest::unsummed(saved);
        ASSERT_GT(plainSaved.size(), plainWhole.size());
        EXPECT_EQ(plainWhole, plainSaved.substr(0, plainWhole.size()));
        EXPECT_EQ(plainSaved.size() - 1, plainSaved.find('\n', plainWhole.size()));
        EXPECT_EQ(whole.str(), wztest::resummed(plainWhole));
        EXPECT_EQ(saved, wztest::resummed(plainSaved));
        ++round;
    }
}

// Also when a handler takes the verification's record while the save passes
// it on (one that shows and forgets errors): the save still fails. (A
// handler that takes a record when it is raised declares it handled; the
// raiser then goes on as if it succeeded.)
TEST(WZDatabaseSave, FailedVerificationPutsThePreviousDocumentBack)
{
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "a handler takes the record as it is passed on" : "the record left pending");
        SavedDoc doc;
        FailingVerification db;
        ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
        const std::string before = wztest::read_file(doc.path);
        dbtest::add_objects(db, 2);
        wztest::RecordTaker taker(wztest::RecordTaker::E_OnAppend);
        if (taken)
            get_wzerror()->add_handler(&taker);
        const int ret = dbtest::value_of([&] { return db.save(true, false, true); });
        get_wzerror()->remove_handler(&taker);
        EXPECT_TRUE(iswzerr(ret)) << ret;
        if (taken) {
            EXPECT_GT(taker.taken(), 0);
        } else {
            EXPECT_EQ(WZDatabase::WZErrC_CorruptDatabase, get_wzerror()->get_code());
            const std::string text = dbtest::take_error_text();
            EXPECT_NE(std::string::npos, text.find("Unable to load database " + doc.path + "."));
            EXPECT_NE(std::string::npos, text.find("Moved " + doc.path + ".old back to " + doc.path));
        }
        EXPECT_EQ(before, wztest::read_file(doc.path));
        EXPECT_FALSE(exists(doc.path + ".new"));
        EXPECT_TRUE(db.needs_save());
        get_wzerror()->clear_all();
    }
}

TEST(WZDatabaseSave, FailedWriteLeavesTheDocumentUntouched)
{
    SavedDoc doc;
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    const std::string before = wztest::read_file(doc.path);
    dbtest::add_objects(db, 50);
    {
        // Every write past the limit fails as one on a full disk does.
        wztest::FileSizeLimit full(1024);
        EXPECT_THROW((void)db.save(true, false, true), WZErrDetails);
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
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    }
    const std::string before = wztest::read_file(doc.path);
    // The folder is writable by root alone; root runs the save as another
    // user, in a child, with every other folder of the test open to it.
    ASSERT_EQ(0, ::nftw(wztest::root_dir().c_str(), open_up, 16, FTW_PHYS));
    ASSERT_EQ(0, ::chmod(doc.dir.c_str(), 0555));
    auto steps = [&] {
        WZDatabase db("T");
        if (iswzwarn(value_of([&] { return db.load(doc.path, false, "", true, false, false); })))
            return 2;
        dbtest::add_objects(db, 2);
        const int ret = value_of([&] { return db.save(true, false, true); });
        return ret != WZErrC_ok && get_wzerror()->get_code() == WZErrC_FileCreate
                       && dbtest::take_error_text()
                              == "Could not create the file " + doc.path + ".old (error " + std::to_string(EACCES)
                                     + " - " + std::system_category().message(EACCES) + ")"
                   ? 0
                   : 1;
    };
    const int outcome = as_unprivileged_user(steps);
    ASSERT_EQ(0, ::chmod(doc.dir.c_str(), 0700));
    EXPECT_EQ(0, outcome) << "1: not refused as expected, 2: could not load, 3: no other user";
    EXPECT_EQ(before, wztest::read_file(doc.path));
    EXPECT_FALSE(exists(doc.path + ".new"));
    EXPECT_FALSE(exists(doc.path + ".old"));
}

// A save is done only once the document's folder holds the new text's name
// on the disk: a folder that cannot be synced fails the save, and no mark of
// it is recorded (recovery would skip journal steps that the document on
// the disk may lack). The folder can be written and searched but not read,
// so it cannot be opened to be synced; root runs the save as another user.
TEST(WZDatabaseSave, AFolderThatCannotBeSyncedFailsTheSaveAndRecordsNoMark)
{
    const struct
    {
        const char* name;
        long advance; // seconds since the last save: past two hours a backup is made
    } rows[] = {
        {"the previous text is deleted", 10},
        {"the previous text becomes a backup", 7201},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedDoc doc;
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
        }
        const std::string index = WZDatabase::get_cache_name(doc.path, true) + WZDBFileSet::C_IndexExtension;
        const auto marks = [&] {
            const auto entries = dbtest::index_entries(index);
            return std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.first == -1; });
        };
        ASSERT_EQ(0, ::nftw(wztest::root_dir().c_str(), open_up, 16, FTW_PHYS));
        ASSERT_EQ(0, ::chmod(doc.dir.c_str(), 0333));
        auto steps = [&] {
            WZDatabase db("T");
            if (iswzwarn(value_of([&] { return db.load(doc.path, false, "", true, false, false); })))
                return 2;
            const auto before = marks();
            dbtest::add_objects(db, 2);
            doc.clock.advance(row.advance);
            const int ret = value_of([&] { return db.save(true, false, false); });
            const std::string told = dbtest::take_error_text();
            if (!iswzwarn(ret) || told.rfind("Could not sync the folder " + doc.dir, 0) != 0)
                return 1;
            return marks() == before ? 0 : 5;
        };
        const int outcome = as_unprivileged_user(steps);
        ASSERT_EQ(0, ::chmod(doc.dir.c_str(), 0700));
        EXPECT_EQ(0, outcome) << "1: not failed as expected, 2: could not load, 3: no other user, 5: a mark recorded";
    }
}

TEST(WZDatabaseSave, ALinkPlantedAtTheNewTextIsNeverFollowed)
{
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
        ASSERT_EQ(0, ::symlink(victim.c_str(), (doc.path + ".new").c_str()));
        dbtest::add_objects(db, 2);
        ASSERT_EQ(WZErrC_ok, db.save(true, false, true));
        if (c.target.empty()) {
            EXPECT_EQ("precious", wztest::read_file(victim));
        }
        struct stat info
        {};
        ASSERT_EQ(0, ::lstat(doc.path.c_str(), &info));
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "the document is a file of its own";
        EXPECT_FALSE(exists(doc.path + ".new"));
        WZDatabase reopened("T");
        ASSERT_EQ(WZErrC_ok, reopened.read(doc.path, false, false));
        EXPECT_EQ(3, reopened.get_nobjects());
    }
}

TEST(WZDatabaseSave, TheDocumentKeepsItsModeAndInternalCopiesStayOwnerWritable)
{
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0444)}) {
        SCOPED_TRACE(mode);
        SavedDoc doc;
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
        ASSERT_EQ(0, ::chmod(doc.path.c_str(), mode));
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
            EXPECT_EQ(WZErrC_ok, reopened.read(doc.path, false, false));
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
        ScratchIsAFile()
        {
            EXPECT_EQ(WZErrC_ok, wz_create_dir(wzapplication()->get_data_dir(), true));
            ::rename(folder.c_str(), (folder + ".kept").c_str());
            wztest::write_file(folder, "not a folder");
        }
        ~ScratchIsAFile()
        {
            ::unlink(folder.c_str());
            ::rename((folder + ".kept").c_str(), folder.c_str());
        }
    } scratch;
    SavedDoc doc;
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, value_of([&] { return db.create(doc.path, false); }));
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
    ASSERT_EQ(WZErrC_ok, db.save_snapshot(false));
    EXPECT_EQ(before, wztest::read_file(doc.scratch + ".bk0"));
    EXPECT_EQ(0, db.get_backup_count());
    EXPECT_TRUE(db.get_last_backup().is_zero());
    db.set_backup_count(5);
}

TEST(WZDatabaseSave, InMemoryDatabaseTouchesNoFile)
{
    WZDatabase db("T");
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
    EXPECT_THROW((void)db.save(true, false, false), WZErrDetails);
    EXPECT_EQ("Database file  not loaded.", dbtest::take_error_text());
    ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    ASSERT_EQ(WZErrC_ok, db.unload());
    ASSERT_EQ(WZErrC_ok, db.read(doc.path, false, false));
    EXPECT_TRUE(db.is_readonly());
    EXPECT_THROW((void)db.save(true, false, false), WZErrDetails);
    EXPECT_EQ("This database was opened read-only.", dbtest::take_error_text());
}

// The cache and scratch names of a document: its file name, a dot and a key
// of 16 hexadecimal digits (in the cache folder under a key folder of the
// initials of its resolved folders, a relative path made absolute); the key
// tells documents of one file name apart, also in folders of the same
// initials, and is the same for one document reached through a linked
// folder.
TEST(WZDatabaseSave, CacheNames)
{
    const std::string cache = wzapplication()->get_cache_dir();
    const auto keyed = [](const std::string& name, const std::string& stem, const std::string& tail) {
        if (name.size() != stem.size() + 17 + tail.size() || name.compare(0, stem.size(), stem) != 0
            || name[stem.size()] != '.' || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
            return false;
        const std::string key = name.substr(stem.size() + 1, 16);
        return key.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    struct Case
    {
        std::string path;
        std::string stem;
    };
    const std::string here = dbtest::resolved(".");
    const Case cases[] = {
        {"/wz-none/user/maths.zavozar", cache + "/wum/maths.zavozar"},
        {"maths.zavozar", cache + "/" + dbtest::folder_initials(here + "/maths.zavozar") + "/maths.zavozar"},
        {"a\\b/c.x", cache + "/" + dbtest::folder_initials(here + "/a\\b/c.x") + "/c.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(keyed(WZDatabase::get_cache_name(c.path, true), c.stem, ""))
            << WZDatabase::get_cache_name(c.path, true);
        EXPECT_EQ(c.path, WZDatabase::get_cache_name(c.path, false));
    }
    EXPECT_TRUE(keyed(WZDatabase::partial_name("/x/y/maths.zavozar"),
                      wzapplication()->get_data_dir() + "/scratch/maths.zavozar", ".bpu"));

    const std::string dir = wztest::temp_dir();
    ASSERT_EQ(0, ::mkdir((dir + "/ann").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((dir + "/amy").c_str(), 0700));
    ASSERT_EQ(0, ::symlink((dir + "/ann").c_str(), (dir + "/linked").c_str()));
    const std::string ann = dir + "/ann/maths.zavozar";
    const std::string amy = dir + "/amy/maths.zavozar";
    const std::string linked = dir + "/linked/maths.zavozar";
    EXPECT_NE(WZDatabase::get_cache_name(ann, true), WZDatabase::get_cache_name(amy, true));
    EXPECT_NE(WZDatabase::get_scratch_name(ann), WZDatabase::get_scratch_name(amy));
    EXPECT_EQ(WZDatabase::get_scratch_name(ann), WZDatabase::get_scratch_name(linked));
    EXPECT_EQ(WZDatabase::get_scratch_name(ann), WZDatabase::get_scratch_name(dir + "/amy/../ann/maths.zavozar"));
    // A document not made yet has the names it has once made.
    const std::string before = WZDatabase::get_scratch_name(ann);
    wztest::write_file(ann, "");
    EXPECT_EQ(before, WZDatabase::get_scratch_name(ann));
}

TEST(WZDatabaseSave, SameFileNameInAnotherFolderDoesNotShareScratchFiles)
{
    SavedDoc one;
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
    EXPECT_TRUE(first.scratch_files_owned());
    EXPECT_EQ(wztest::read_file(otherPath), wztest::read_file(WZDatabase::get_scratch_name(otherPath) + ".lkg"));
    EXPECT_EQ(firstGood, wztest::read_file(one.scratch + ".lkg"));
    EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
}

TEST(WZDatabaseSave, AJournalRecordedAsAnotherDocumentsIsNeitherReplayedNorMoved)
{
    SavedDoc doc;
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    }
    wztest::write_file(doc.scratch + ".owner", "/somewhere/else/doc.zavozar\n");
    const std::string journal = "WZDatabase:7685\n!Version!0\n";
    wztest::write_file(doc.scratch + ".bpu", journal);
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(doc.path, false, "", true, true, false));
    EXPECT_EQ(journal, wztest::read_file(doc.scratch + ".bpu"));
    EXPECT_FALSE(exists(wz_dirname(doc.scratch) + "aside/" + wz_filename(doc.scratch) + ".bpu"));
    EXPECT_FALSE(db.scratch_files_owned());
    get_wzerror()->clear_all();
}

TEST(WZDatabaseSave, RestoringASnapshotKeepsTheCurrentDataAside)
{
    SavedDoc doc;
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
    dbtest::add_objects(db, 2);
    ASSERT_EQ(WZErrC_ok, db.save_snapshot(false));
    dbtest::add_objects(db, 3);
    ASSERT_EQ(WZErrC_ok, db.save(true, false, false));
    // The snapshot leaves the last-backup time at zero, so the next save
    // rotates too: backup 0 holds the state with two objects.
    const std::string snapshot = doc.scratch + ".bk0";
    std::string kept;
    ASSERT_EQ(WZErrC_ok, db.restore_snapshot(snapshot, kept));
    EXPECT_EQ(doc.scratch + ".bkc1", kept);
    EXPECT_EQ(3, db.get_nobjects());
    WZDatabase aside("T");
    ASSERT_EQ(WZErrC_ok, aside.read(kept, false, false));
    EXPECT_EQ(6, aside.get_nobjects());

    std::string keptAgain;
    ASSERT_EQ(WZErrC_ok, db.restore_snapshot(kept, keptAgain));
    EXPECT_EQ(doc.scratch + ".bkc2", keptAgain) << "the first restore's copy is not written over";
    EXPECT_EQ(6, db.get_nobjects());
    EXPECT_TRUE(exists(kept));

    const int missing = db.restore_snapshot(doc.dir + "/nothing", kept);
    EXPECT_TRUE(iswzwarn(missing));
    EXPECT_EQ("Could not open " + doc.dir + "/nothing.", dbtest::take_error_text());
}

namespace {

// The names and bytes of the files in the aside folder of the scratch
// folder.
std::vector<std::string> aside_files()
{
    const QDir aside(QString::fromStdString(wzapplication()->get_scratch_dir() + "/" + WZDBFileSet::C_AsideFolder));
    std::vector<std::string> files;
    for (const QString& name : aside.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files.push_back(name.toStdString() + ": " + wztest::read_file(aside.absoluteFilePath(name).toStdString()));
    return files;
}

} // namespace

// Auto-Saved's restore with each of its file-system calls failing in turn,
// for the copy put back and for the damaged text opened with the copy
// passed over kept aside. A failure that leaves the new text out of place
// is told, and the document and the aside folder are as they were (a copy
// kept aside goes again); a folder not flushed after the new text is in
// place is told as such. A failure a later way around (a clone refused, a
// link made instead) is no failure of the restore.
TEST(WZDatabaseSave, ARestoreThatFailsAtAnyCallLeavesTheDocumentAsItWas)
{
    for (const bool passOver : {false, true}) {
        SCOPED_TRACE(passOver ? "the damaged text, its copy kept aside" : "the copy put back");
        int failures = 0;
        for (int call = 0;; ++call) {
            SCOPED_TRACE("call " + std::to_string(call) + " fails");
            ASSERT_LT(call, 100) << "a restore of a few files makes no such number of calls";
            const std::string dir = wztest::temp_dir();
            const std::string doc = dir + "/damaged.zavozar";
            const std::string copy = dir + "/copy";
            wztest::write_file(doc, "damaged");
            wztest::write_file(copy, "copy");
            // The aside folder is there, as after any earlier setting aside.
            ASSERT_TRUE(QDir().mkpath(
                QString::fromStdString(wzapplication()->get_scratch_dir() + "/" + WZDBFileSet::C_AsideFolder)));
            const std::vector<std::string> asideBefore = aside_files();
            WZDBFileSet::Restored restored;
            int put = WZErrC_ok;
            int failed = 0;
            {
                const syscallfaults::Fault fails(syscallfaults::Call::Any, EIO,
                                                 syscallfaults::nth_call(call, syscallfaults::any_path()));
                put = value_of(
                    [&] { return WZDBFileSet::restore_text(doc, "restored", passOver ? copy : "", restored); });
                failed = fails.failed();
            }
            const std::string told = get_wzerror()->is_error() ? get_wzerror()->get_details(WZErrAspectUser) : "";
            get_wzerror()->clear_all();
            EXPECT_FALSE(exists(doc + ".new")) << "the new text left beside the document";
            if (!iswzwarn(put) || restored.inPlace) {
                EXPECT_EQ("restored", wztest::read_file(doc));
                EXPECT_EQ("damaged", wztest::read_file(doc + ".bak"));
                EXPECT_EQ(doc + ".bak", restored.bak);
                std::vector<std::string> added;
                for (const std::string& file : aside_files())
                    if (std::find(asideBefore.begin(), asideBefore.end(), file) == asideBefore.end())
                        added.push_back(file);
                EXPECT_EQ(passOver ? 1u : 0u, added.size());
                if (passOver && !added.empty()) {
                    ASSERT_EQ(1u, restored.copies.size());
                    EXPECT_EQ(wz_filename(restored.copies[0]) + ": copy", added[0]);
                }
            }
            if (failed == 0) {
                EXPECT_EQ(WZErrC_ok, put) << told;
                break;
            }
            if (!iswzwarn(put))
                continue;
            ++failures;
            if (restored.inPlace) {
                EXPECT_NE(std::string::npos, told.find(doc + " was restored and its damaged text kept as " + doc
                                                       + ".bak, but its folder could not be flushed to the disk "
                                                         "(the device is gone)"))
                    << told;
                continue;
            }
            EXPECT_EQ("damaged", wztest::read_file(doc));
            EXPECT_EQ(asideBefore, aside_files()) << "the copy kept aside stays";
            EXPECT_NE(std::string::npos, told.find("the device is gone")) << told;
        }
        EXPECT_GT(failures, 2);
    }
}

// The aside folder cannot be listed (a folder that may not be read): the
// copy passed over is still kept, and the restore names it as this
// restore's copy, which the message about it shows.
TEST(WZDatabaseSave, ARestoreNamesTheCopyItKeptWhenTheAsideFolderCannotBeListed)
{
    const std::string dir = wztest::temp_dir();
    const std::string doc = dir + "/unlisted.zavozar";
    const std::string copy = dir + "/copy";
    wztest::write_file(doc, "damaged");
    wztest::write_file(copy, "copy");
    const std::string aside = wzapplication()->get_scratch_dir() + "/" + WZDBFileSet::C_AsideFolder;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(aside)));
    const std::vector<std::string> asideBefore = aside_files();
    WZDBFileSet::Restored restored;
    int put = WZErrC_ok;
    {
        const syscallfaults::Fault unlisted(syscallfaults::Call::OpenFolder, EACCES, syscallfaults::exactly(aside));
        put = value_of([&] { return WZDBFileSet::restore_text(doc, "restored", copy, restored); });
        EXPECT_GT(unlisted.failed(), 0);
    }
    ASSERT_EQ(WZErrC_ok, put) << get_wzerror()->get_details(WZErrAspectUser);
    EXPECT_EQ("restored", wztest::read_file(doc));
    std::vector<std::string> added;
    for (const std::string& file : aside_files())
        if (std::find(asideBefore.begin(), asideBefore.end(), file) == asideBefore.end())
            added.push_back(file);
    ASSERT_EQ(1u, added.size());
    ASSERT_FALSE(restored.copies.empty());
    EXPECT_EQ(wz_filename(restored.copies.front()) + ": copy", added[0]);
}

namespace {

// The texts of the notes of the document text at path, sorted.
std::vector<std::string> sorted_notes(const std::string& path)
{
    WZDatabase viewer("T");
    if (iswzwarn(WZ_CATCH_VALUE(viewer.read(path, false, false)))) {
        get_wzerror()->clear_all();
        return {"(does not load: " + path + ")"};
    }
    return dbtest::note_texts(viewer);
}

} // namespace

// A document {a b c} with three snapshots ({a b}, {a}, {}), restored any
// number of times from any row of its snapshot list (a snapshot, or the
// document as it was before an earlier restore): after each restore the
// document is the row restored, and the list is the model's: the document as
// it was just before each restore, the latest first, then the three
// snapshots, none pushed out. Restoring the copy kept by the first restore
// brings back {a b c}. Each row of the table is a sequence of list rows.
TEST(WZDatabaseSave, AnySequenceOfRestoresIsTakenBackToTheDocumentBeforeTheFirst)
{
    using Contents = std::vector<std::string>;
    std::vector<std::vector<int>> sequences = {
        {2},          // the oldest snapshot, by mistake
        {2, 3},       // then the next oldest, which is a row further down now
        {0, 0, 0},    // each restore taken back, and that taken back again
        {1, 0, 2, 1}, // snapshots and kept copies mixed
        {2, 3, 4, 5}, // the oldest snapshot again and again
    };
    std::mt19937 random(97);
    for (int round = 0; round < 4; ++round) {
        std::vector<int> sequence;
        for (int step = 0, steps = 1 + static_cast<int>(random() % 6); step < steps; ++step)
            sequence.push_back(static_cast<int>(random() % (3 + step))); // the rows listed then
        sequences.push_back(sequence);
    }
    for (const std::vector<int>& sequence : sequences) {
        std::string named;
        for (int row : sequence)
            named += std::to_string(row) + " ";
        SCOPED_TRACE("list rows restored: " + named);
        SavedDoc doc;
        WZDatabase db("T");
        db.set_backup_count(3);
        ASSERT_EQ(WZErrC_ok, db.create(doc.path, false));
        for (const char* text : {"a", "b", "c"}) {
            ASSERT_EQ(WZErrC_ok, db.add_note(text));
            ASSERT_EQ(WZErrC_ok, db.save_snapshot(false));
        }
        const Contents first = {"a", "b", "c"};
        ASSERT_EQ(first, dbtest::note_texts(db));
        // The model: the document now, the copies kept (the latest first),
        // the snapshots (newest first).
        Contents now = first;
        std::vector<Contents> kept;
        const std::vector<Contents> snapshots = {{"a", "b"}, {"a"}, {}};
        const auto listed = [&] {
            std::vector<Contents> rows = kept;
            rows.insert(rows.end(), snapshots.begin(), snapshots.end());
            return rows;
        };
        for (int row : sequence) {
            SCOPED_TRACE("row " + std::to_string(row));
            const std::vector<WZDBFileSet::Snapshot> offered = WZDBFileSet::snapshots(doc.path);
            const std::vector<Contents> expected = listed();
            ASSERT_EQ(expected.size(), offered.size());
            for (size_t i = 0; i < offered.size(); ++i) {
                EXPECT_EQ(expected[i], sorted_notes(offered[i].path)) << "row " << i;
                EXPECT_EQ(i < kept.size(), offered[i].beforeRestore) << "row " << i;
            }
            ASSERT_LT(static_cast<size_t>(row), offered.size());
            std::string keptName;
            ASSERT_EQ(WZErrC_ok, db.restore_snapshot(offered[static_cast<size_t>(row)].path, keptName))
                << dbtest::take_error_text();
            kept.insert(kept.begin(), now);
            now = expected[static_cast<size_t>(row)];
            EXPECT_EQ(now, dbtest::note_texts(db));
            EXPECT_EQ(now, sorted_notes(doc.path));
            EXPECT_EQ(kept.front(), sorted_notes(keptName));
        }
        // The way back from the first restore: the last of the kept copies.
        const std::vector<WZDBFileSet::Snapshot> offered = WZDBFileSet::snapshots(doc.path);
        ASSERT_EQ(listed().size(), offered.size());
        const WZDBFileSet::Snapshot& wayBack = offered[kept.size() - 1];
        ASSERT_TRUE(wayBack.beforeRestore);
        std::string keptName;
        ASSERT_EQ(WZErrC_ok, db.restore_snapshot(wayBack.path, keptName)) << dbtest::take_error_text();
        EXPECT_EQ(first, dbtest::note_texts(db));
        WZDatabase reopened("T");
        ASSERT_EQ(WZErrC_ok, reopened.read(doc.path, false, false));
        EXPECT_EQ(first, dbtest::note_texts(reopened));
        EXPECT_EQ(WZErrC_ok, db.unload());
    }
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
        EXPECT_TRUE(first.scratch_files_owned()) << "the other document's names are its own";
        // The first document records an operation and then stops without
        // saving, as a crash would.
        dbtest::add_objects(first, 2);
        ASSERT_EQ(WZErrC_ok, first.complete_operation("Add"));
        EXPECT_TRUE(first.scratch_files_owned());
    }
    WZDatabase reopened("T");
    ASSERT_EQ(WZErrC_ok, reopened.load(one.path, false, "", true, true, false));
    EXPECT_EQ(3, reopened.get_nobjects());
    get_wzerror()->clear_all();
}

// The document's life cycle and file set at its less travelled edges: a
// derived database's own containers at destruction, records read with the
// layout version of their file, scratch files of another document of the
// same file name, the save's verification and rotation edges, and the files
// an interrupted save leaves beside the document.

TEST(WZDatabaseFileSet, DestroyingTouchesNoContainerOfTheDerivedClass)
{
    Tripwire::s_touched = 0;
    {
        OwnContainerDb db;
        ASSERT_EQ(WZErrC_ok, db.load("", false, "", false, false, false));
        dbtest::add_objects(db, 2);
    }
    EXPECT_EQ(0, Tripwire::s_touched);
}

TEST(WZDatabaseFileSet, RecordsAreReadWithTheLayoutVersionOfTheirFile)
{
    Folder f("rev7layout.zavozar");
    wztest::write_file(f.path,
                       "WZDatabase:7685\n!Version!0\n@O:\n{RevLayoutTwoDb\n!UnID!3\n!AppType!T\n!AFV!1\n!I!0\n}\n"
                       "@O:\n{RevFlagProbe\n!WZDBObject+I!1\n!WZDBObject+P!0\n}\n"
                       "@O:\n{RevFlagProbe\n!WZDBObject+I!2\n!WZDBObject+P!0\n}\n");
    FlagProbe::s_readFlags.clear();
    // The upgrade tells the whole process to stop keeping unknown entries.
    struct KeepUnknownAfterwards
    {
        ~KeepUnknownAfterwards() { WZObject::set_purge_unhandled(false); }
    } keep;
    LayoutTwoDb db;
    ASSERT_EQ(WZErrC_ok, db.load(f.path, false, "", true, false, false));
    EXPECT_EQ((std::vector<int>{1, 1}), FlagProbe::s_readFlags);
    // The upgrade keeps the file of the old layout beside it.
    EXPECT_EQ(2, db.get_appfileversion());
    EXPECT_NE(std::string::npos, wztest::read_file(f.path + ".Ver1").find("!AFV!1"));
}

TEST(WZDatabaseFileSet, CreatingOrOpeningADocumentOfTheSameNameLeavesAnotherDocumentsJournal)
{
    Folder one("rev7journal.zavozar");
    const std::string otherPath = wztest::temp_dir() + "/" + wz_filename(one.path);
    std::string journal;
    {
        // The first document records operations and stops without saving.
        WZDatabase first("T");
        ASSERT_EQ(WZErrC_ok, first.create(one.path, false));
        dbtest::add_objects(first, 2);
        ASSERT_EQ(WZErrC_ok, first.complete_operation("Add"));
        journal = wztest::read_file(one.scratch + ".bpu");
        ASSERT_FALSE(journal.empty());
    }
    struct Case
    {
        const char* name;
        bool create;
    };
    for (const Case c : {Case{"create", true}, Case{"open", false}}) {
        SCOPED_TRACE(c.name);
        WZDatabase second("T");
        if (c.create) {
            ASSERT_EQ(WZErrC_ok, second.create(otherPath, false));
        } else {
            // Opened without the journal choice: the check of left-over
            // files does not meet the other document's journal.
            EXPECT_EQ(WZErrC_ok, value_of([&] { return second.load(otherPath, false, "", false, false, false); }));
        }
        dbtest::add_objects(second, 1);
        ASSERT_EQ(WZErrC_ok, second.complete_operation("Add"));
        EXPECT_EQ(journal, wztest::read_file(one.scratch + ".bpu"));
        ASSERT_EQ(WZErrC_ok, second.unload());
        EXPECT_EQ(journal, wztest::read_file(one.scratch + ".bpu"));
        EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
    }
}

TEST(WZDatabaseFileSet, FilesRecordedAsAnotherDocumentsAreKeptAsTheyAre)
{
    Folder one("rev7twice.zavozar");
    const std::string foreign[] = {"/else/a/doc.zavozar\n", "/else/b/doc.zavozar\n"};
    ASSERT_EQ(WZErrC_ok, wz_create_dir(wz_dirname(one.scratch), true));
    for (const std::string& owner : foreign) {
        wztest::write_file(one.scratch + ".owner", owner);
        wztest::write_file(one.scratch + ".lkg", owner);
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, value_of([&] { return db.create(one.path, true); }));
        ASSERT_EQ(WZErrC_ok, db.save(false, false, true));
        get_wzerror()->clear_all();
        // Neither replaced nor moved.
        EXPECT_EQ(owner, wztest::read_file(one.scratch + ".lkg"));
        EXPECT_FALSE(exists(one.aside + ".lkg"));
    }
}

TEST(WZDatabaseFileSet, CheckModeNamesEachLeftOverFile)
{
    Folder f("rev7check.zavozar");
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(f.path, false));
        dbtest::add_objects(db, 1);
        ASSERT_EQ(WZErrC_ok, db.complete_operation("Add"));
    }
    const std::string index = WZDatabase::get_cache_name(f.path, true) + ".wzdbindex";
    ASSERT_TRUE(exists(f.scratch + ".bpu"));
    ASSERT_TRUE(exists(index));
    // Each case: the files present, whether the journal is kept, and the
    // file the refusal names ("" when the open goes ahead).
    struct Case
    {
        const char* name;
        std::vector<std::string> present;
        bool keepPartial;
        std::string named;
    };
    // Files of an interrupted save beside a document that loads no longer
    // stop the open (they are set aside); see the tests below.
    const Case cases[] = {
        {"previous text beside a document that loads", {f.path + ".old"}, true, ""},
        {"new and previous text beside a document that loads", {f.path + ".old", f.path + ".new"}, true, ""},
        {"journal, not kept", {}, false, f.scratch + ".bpu"},
        {"journal kept", {}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& file : c.present)
            wztest::write_file(file, "left over");
        WZDatabase db("T");
        const int ret = value_of([&] { return db.load(f.path, false, "", c.keepPartial, false, false); });
        if (c.named.empty()) {
            EXPECT_EQ(WZErrC_ok, ret);
        } else {
            EXPECT_EQ(WZDatabase::WZErrC_Intermediate, WZErrDetails::compute_code(ret));
            EXPECT_EQ("File " + c.named + " exists with main database.", dbtest::take_error_text());
            EXPECT_FALSE(db.is_loaded());
        }
        for (const std::string& file : c.present)
            EXPECT_EQ(WZErrC_ok, wz_delete_file(file, false));
        get_wzerror()->clear_all();
    }
    // Without the journal the undo index alone is still reported.
    EXPECT_EQ(WZErrC_ok, wz_delete_file(f.scratch + ".bpu", false));
    WZDatabase db("T");
    EXPECT_TRUE(iswzwarn(value_of([&] { return db.load(f.path, false, "", false, false, false); })));
    EXPECT_EQ("File " + index + " exists with main database.", dbtest::take_error_text());
}

TEST(WZDatabaseFileSet, FailedVerificationWithoutAPreviousDocumentLeavesTheFile)
{
    Folder f("rev7first.zavozar");
    FailingVerification db;
    ASSERT_EQ(WZErrC_ok, db.create(f.path, false));
    // The document went missing: this save has no previous text to go back to.
    ASSERT_EQ(WZErrC_ok, wz_delete_file(f.path, true));
    dbtest::add_objects(db, 2);
    const int ret = value_of([&] { return db.save(false, false, true); });
    EXPECT_EQ(WZDatabase::WZErrC_CorruptDatabase, WZErrDetails::compute_code(ret));
    EXPECT_NE(std::string::npos, wztest::read_file(f.path).find("@O:"));
    EXPECT_FALSE(exists(f.path + ".new"));
    EXPECT_FALSE(exists(f.path + ".old"));
    EXPECT_TRUE(db.needs_save());
    get_wzerror()->clear_all();
}

TEST(WZDatabaseFileSet, AnUnwritableLastKnownGoodCopyDoesNotFailTheSave)
{
    Folder f("rev7lkg.zavozar");
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(f.path, false));
    dbtest::add_objects(db, 1);
    // A folder where the copy should go: the copy cannot replace it.
    ASSERT_EQ(0, ::mkdir((f.scratch + ".lkg").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((f.scratch + ".lkg/x").c_str(), 0700));
    EXPECT_EQ(WZErrC_ok, value_of([&] { return db.save(false, false, true); }));
    EXPECT_FALSE(db.needs_save());
    EXPECT_FALSE(exists(f.path + ".old"));
    get_wzerror()->clear_all();
}

TEST(WZDatabaseFileSet, RotationFollowsTheClockAndTheCount)
{
    Folder f("rev7rotate.zavozar");
    WZDatabase db("T");
    db.set_backup_count(1);
    ASSERT_EQ(WZErrC_ok, db.create(f.path, false));
    // Saves and what backup 0 holds afterwards: the previous document when
    // the save rotated, unchanged otherwise.
    struct Step
    {
        const char* name;
        long advance;
        bool rotates;
    };
    const Step steps[] = {
        {"two hours on", 7201, true},
        {"again two hours on, count 1 replaces backup 0", 7201, true},
        {"clock set back", -20000, false},
        {"still before the last rotation", 20000, false},
        {"past it by more than two hours", 7300, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::string before = wztest::read_file(f.path);
        const std::string backup = wztest::read_file(f.scratch + ".bk0");
        dbtest::add_objects(db, 1);
        f.clock.advance(s.advance);
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
        EXPECT_EQ(s.rotates ? before : backup, wztest::read_file(f.scratch + ".bk0"));
        EXPECT_FALSE(exists(f.scratch + ".bk1"));
        EXPECT_FALSE(exists(f.path + ".old"));
    }
    db.set_backup_count(5);
}

TEST(WZDatabaseFileSet, ASnapshotThatDoesNotLoadPutsTheCurrentDataBack)
{
    Folder f("rev7restore.zavozar");
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(f.path, false));
    dbtest::add_objects(db, 3);
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    dbtest::add_objects(db, 1); // not saved yet: kept all the same
    const std::string current = dbtest::text_of(db);
    const std::string snapshot = wz_dirname(f.path) + "/broken.bk";
    wztest::write_file(snapshot, "WZDatabase:7685\n!Version!0\n@O:\n{NoSuchClass\n}\n");
    std::string kept;
    const int ret = value_of([&] { return db.restore_snapshot(snapshot, kept); });
    EXPECT_EQ(WZErrC_FileOpen, WZErrDetails::compute_code(ret));
    EXPECT_TRUE(iswzwarn(ret));
    EXPECT_EQ("Could not restore snapshot " + snapshot, dbtest::take_error_text());
    EXPECT_TRUE(db.is_loaded());
    EXPECT_EQ(5, db.get_nobjects());
    EXPECT_EQ(current, wztest::read_file(f.path));
    get_wzerror()->clear_all();
}

// A document with two operations in its journal and no save since: opening
// it again replays them.
struct Interrupted
{
    explicit Interrupted(const std::string& name)
        : f(name)
    {
        WZDatabase db("T");
        EXPECT_EQ(WZErrC_ok, db.create(f.path, false));
        dbtest::add_objects(db, 1);
        EXPECT_EQ(WZErrC_ok, db.complete_operation("Add one"));
        dbtest::add_objects(db, 1);
        EXPECT_EQ(WZErrC_ok, db.complete_operation("Add another"));
        saved = wztest::read_file(f.path);
    }
    Folder f;
    std::string saved;
};

TEST(WZDatabaseFileSet, LeftOversOfAnInterruptedSaveAreSetAsideWhenTheDocumentLoads)
{
    // What a save killed at some point leaves beside the document, and
    // whether the open keeps a copy of it in the aside folder.
    enum Kind { HardLinkOld, CopyOld, PartialNew, LinkAtNew };
    const struct
    {
        const char* name;
        Kind kind;
        const char* extension;
        bool keptAside;
    } cases[] = {
        {"previous text still a hard link of the document", HardLinkOld, ".old", false},
        {"previous text as a copy", CopyOld, ".old", true},
        {"new text written in part", PartialNew, ".new", true},
        {"a link at the new text", LinkAtNew, ".new", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Interrupted doc("rev23leftover" + std::to_string(++n) + ".zavozar");
        const std::string leftover = doc.f.path + c.extension;
        const std::string victim = doc.f.path + ".victim";
        switch (c.kind) {
        case HardLinkOld:
            ASSERT_EQ(0, ::link(doc.f.path.c_str(), leftover.c_str()));
            break;
        case CopyOld:
            wztest::write_file(leftover, doc.saved);
            break;
        case PartialNew:
            wztest::write_file(leftover, doc.saved.substr(0, doc.saved.size() / 2));
            break;
        case LinkAtNew:
            wztest::write_file(victim, "precious");
            ASSERT_EQ(0, ::symlink(victim.c_str(), leftover.c_str()));
            break;
        }
        const std::string content = c.kind == LinkAtNew ? "" : wztest::read_file(leftover);
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, value_of([&] { return db.load(doc.f.path, false, "", true, true, false); }));
        EXPECT_EQ(3, db.get_nobjects()) << "the journal is replayed";
        EXPECT_TRUE(db.can_undo());
        EXPECT_EQ(WZDatabase::WZErrC_Intermediate, get_wzerror()->get_code());
        EXPECT_EQ(0u, dbtest::take_error_text().find("An interrupted save left " + leftover + " beside " + doc.f.path));
        struct stat info
        {};
        EXPECT_NE(0, ::lstat(leftover.c_str(), &info)) << "the left-over is gone";
        EXPECT_EQ(doc.saved, wztest::read_file(doc.f.path));
        if (c.keptAside) {
            EXPECT_EQ(content, wztest::read_file(doc.f.aside + c.extension));
        } else {
            EXPECT_FALSE(exists(doc.f.aside + c.extension));
        }
        if (c.kind == LinkAtNew) {
            EXPECT_EQ("precious", wztest::read_file(victim));
        }
    }
}

TEST(WZDatabaseFileSet, LeftOversBesideADocumentThatDoesNotLoadStopTheOpen)
{
    Interrupted doc("rev23damaged.zavozar");
    wztest::write_file(doc.f.path + ".old", doc.saved);
    wztest::write_file(doc.f.path, "WZDatabase:7685\n!Version!0\n@O:\n{NoSuchClass\n");
    WZDatabase db("T");
    const int ret = value_of([&] { return db.load(doc.f.path, false, "", true, true, false); });
    EXPECT_EQ(WZDatabase::WZErrC_Intermediate, WZErrDetails::compute_code(ret));
    EXPECT_EQ("File " + doc.f.path + ".old exists with main database.", dbtest::take_error_text());
    EXPECT_FALSE(db.is_loaded());
    EXPECT_EQ(doc.saved, wztest::read_file(doc.f.path + ".old"));
}

TEST(WZDatabaseFileSet, TheRecoveryLoadRemovesLeftOversAndReplaysTheJournal)
{
    Interrupted doc("rev23recovery.zavozar");
    wztest::write_file(doc.f.path + ".old", doc.saved);
    wztest::write_file(doc.f.path + ".new", "part of a text");
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, value_of([&] {
                  return db.load(doc.f.path, /*readOnly=*/false, /*create=*/false, /*templateName=*/"",
                                 /*keepPartial=*/false, /*replayPartial=*/false, /*clean=*/false,
                                 /*skipClean=*/false, /*removeLeftovers=*/true);
              }));
    EXPECT_FALSE(exists(doc.f.path + ".old"));
    EXPECT_FALSE(exists(doc.f.path + ".new"));
    EXPECT_FALSE(exists(doc.f.aside + ".old"));
    EXPECT_EQ(3, db.get_nobjects()) << "the journal is replayed";
    EXPECT_TRUE(exists(doc.f.scratch + ".bpu"));
    ASSERT_EQ("Add another", db.get_undo_operation());
    ASSERT_EQ(WZErrC_ok, db.undo());
    EXPECT_EQ(2, db.get_nobjects());
    get_wzerror()->clear_all();
}

// The last-known-good copy is refreshed only by a save that verified; every
// other later save (unverified, failing its verification, rotating the
// backups) leaves it holding the text that verified.

TEST(WZDatabaseLastGood, LaterSavesNeverChangeTheLastKnownGoodCopy)
{
    struct Row
    {
        const char* name;
        std::function<void(SwitchedVerification&, wztest::TestClock&)> save;
    };
    const Row rows[] = {
        {"an unverified save",
         [](SwitchedVerification& db, wztest::TestClock&) { EXPECT_EQ(WZErrC_ok, db.save(true, false, false)); }},
        {"an unverified save that rotates the backups",
         [](SwitchedVerification& db, wztest::TestClock& clock) {
             clock.advance(7201);
             EXPECT_EQ(WZErrC_ok, db.save(true, false, false));
         }},
        {"a save whose verification fails",
         [](SwitchedVerification& db, wztest::TestClock&) {
             db.fail = true;
             EXPECT_TRUE(iswzerr(dbtest::value_of([&] { return db.save(true, false, true); })));
             get_wzerror()->clear_all();
             db.fail = false;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wztest::TestClock clock;
        const std::string path = wztest::temp_dir() + "/doc.zavozar";
        const std::string lastGood = WZDatabase::get_scratch_name(path) + ".lkg";
        SwitchedVerification db;
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        dbtest::add_objects(db, 3);
        clock.advance(7201);
        ASSERT_EQ(WZErrC_ok, db.save(true, false, true));
        const std::string verified = wztest::read_file(path);
        ASSERT_EQ(verified, wztest::read_file(lastGood));

        for (int i = 0; i < 2; ++i) {
            dbtest::add_objects(db, 2);
            clock.advance(10);
            row.save(db, clock);
            EXPECT_EQ(verified, wztest::read_file(lastGood));
        }
        // The next verified save takes the copy up to the document again.
        clock.advance(10);
        ASSERT_EQ(WZErrC_ok, db.save(true, false, true));
        EXPECT_NE(verified, wztest::read_file(path));
        EXPECT_EQ(wztest::read_file(path), wztest::read_file(lastGood));
    }
}

// A verified save read the file back into a document that worked out every
// calculated value again, each in the script worker, on the window's thread:
// 10 000 values took 1.46 s a save against 7 ms unverified. A read-back (the
// verification, Save As's check that the new name loads) verifies the text
// with its values as written, and runs no document code.
TEST(WZDatabaseReadBack, AVerifiedSaveAndASaveAsSendNothingToTheWorker)
{
    const int count = 200;
    const std::string path = wztest::temp_dir() + "/values.zavozar";
    dbtest::write_derived_document(path, "Derived", "$<n> * 2 + 1", count);
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(path, false, "", false, false, false));
    const auto handedOver = [] { return WZDBScriptCache::engines_built() + WZDBScript::engines_built(); };
    const long before = handedOver();
    ASSERT_EQ(WZErrC_ok, db.save(/*push=*/false, /*includeManual=*/false, /*validate=*/true));
    EXPECT_EQ(handedOver() - before, 0) << "the verified save";
    EXPECT_EQ(wztest::read_file(path), wztest::read_file(WZDatabase::get_scratch_name(path) + ".lkg"));
    const std::string renamed = wztest::temp_dir() + "/renamed.zavozar";
    ASSERT_EQ(WZErrC_ok, db.save_as(renamed, false));
    EXPECT_EQ(handedOver() - before, 0) << "the save as";
    // The values stay as the document worked them out.
    int worked = 0;
    for (int i = 0; i < db.get_nobjects(); ++i) {
        const WZDBObject* object = db.get_object_by_index(i);
        const WZVariable* n = object->get_var_by_tag("n", false);
        const WZVariable* d = object->get_var_by_tag("d", false);
        if (n != nullptr && d != nullptr && d->get_value() == std::to_string(2 * std::stoi(n->get_value()) + 1))
            ++worked;
    }
    EXPECT_EQ(worked, count);
}

// The status line a save shows while it lasts.

TEST(WZDatabaseStatus, ASavePushesSaving)
{
    WZApplication* old = WZApplication::get_instance();
    WZApplication::release_instance();
    {
        RecordingApp app;
        ASSERT_EQ(WZApplication::get_instance(), &app);
        const std::string path = wztest::temp_dir() + "/status.zavozar";
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        dbtest::add_objects(db, 1);
        app.m_pushed.clear();
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
        EXPECT_NE(std::find(app.m_pushed.begin(), app.m_pushed.end(), "Saving..."), app.m_pushed.end());
        EXPECT_EQ(app.foreground_status(), "") << "the line goes when the save ends";
        WZApplication::release_instance();
    }
    WZApplication::register_instance(old, false);
}
