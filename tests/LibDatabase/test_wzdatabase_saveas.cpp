// Save As, all or nothing.
//   WZDatabaseSaveAsFailure - every file-system call a Save As makes fails
//                             in turn (no space, the device gone, a
//                             read-only disk, a folder that cannot be
//                             written), and a folder stands at each name of
//                             the new set: a Save As either goes through
//                             whole, or the document keeps its name, files
//                             and lock, nothing is left at the new names,
//                             and the message names the cause in words; the
//                             user going on and closing, or a kill right
//                             after, loses no step and undo stays exact;
//                             onto another document's scratch names, which
//                             it leaves alone; onto a link, which stays a
//                             link; a put-back that fails too tells what
//                             is left at the new name; a copy made there is
//                             looked for by name, not opened
//   WZDatabaseSaveAs        - (test_wzdatabase_journalrecovery.cpp) the
//                             journal and undo history follow a Save As
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzlockfile.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/stepmodel.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using dbtest::Notes;
using dbtest::notes_of;
using dbtest::show;
using dbtest::Step;
using dbtest::value_of;
using Model = dbtest::StepModel;

// Every name of the set a document gets at `path`, worked out from the
// names' rules as a reader of the file set sees them.
std::vector<std::string> set_names(const std::string& path)
{
    const std::string scratch = WZDatabase::get_scratch_name(path);
    const std::string cache = WZDatabase::get_cache_name(path, true);
    return {path,
            path + ".new",
            path + ".old",
            scratch + ".bpu",
            scratch + ".owner",
            scratch + ".lkg",
            scratch + ".bk0",
            cache + ".wzdbindex",
            cache + ".wzdbbase",
            cache + ".dblock"};
}

// What a second program finds: whether it could take the lock of the path.
bool lock_free(const std::string& path)
{
    WZLockFile other;
    const bool free = other.lock(path, false) == WZErrC_ok;
    other.unlock();
    get_wzerror()->clear_all();
    return free;
}

// The text the user reads for the newest pending record.
std::string told_text()
{
    const WZErrDetails* record = get_wzerror()->error_details();
    return record != nullptr ? record->get_details(WZErrAspectUser) : std::string();
}

// A document at `from` in its own folder, held by its lock, with steps
// saved and steps only journalled (one undone, so that redo has a step
// too), and the model of what they give. With `occupied`, another document
// is at the new name `to` already, with a history of its own (a journal
// of steps it did not save), left as a killed program leaves it.
struct Scene
{
    explicit Scene(const std::string& dir, bool occupied = false)
        : from(dir + "/old/doc.zavozar")
        , to(dir + "/new/copy.zavozar")
    {
        EXPECT_EQ(WZErrC_ok, wz_create_dir(dir + "/old", true));
        EXPECT_EQ(WZErrC_ok, wz_create_dir(dir + "/new", true));
        if (occupied) {
            WZDatabase other("T");
            EXPECT_EQ(WZErrC_ok, other.create(to, false));
            for (const char* text : {"theirs", "their journalled"}) {
                EXPECT_EQ(WZErrC_ok, dbtest::run_step(other, {'a', other.next_id(), text}));
                if (std::string(text) == "theirs")
                    EXPECT_EQ(WZErrC_ok, other.save(true, false, true));
            }
        }
        EXPECT_EQ(WZErrC_ok, lock.lock(from, false));
        EXPECT_EQ(WZErrC_ok, db.create(from, false));
        run({'a', db.next_id(), "saved"});
        run({'a', db.next_id(), "second"});
        run({'s', 0, ""});
        run({'e', 2, "edited"});
        run({'a', db.next_id(), "journalled"});
        run({'u', 0, ""});
        run({'a', db.next_id(), "last"});
        run({'u', 0, ""});
    }
    void run(const Step& step)
    {
        EXPECT_EQ(WZErrC_ok, dbtest::run_step(db, step)) << step.kind << " " << dbtest::take_error_text();
        model.apply(step);
    }

    const std::string from;
    const std::string to;
    WZLockFile lock;
    WZDatabase db{"T"};
    Model model;
};

// What each name of the set at `path` holds: its bytes, "<none>" for no
// file, "<folder>" for a folder.
std::vector<std::string> set_contents(const std::string& path)
{
    std::vector<std::string> contents;
    for (const std::string& name : set_names(path)) {
        struct stat info
        {};
        contents.push_back(::lstat(name.c_str(), &info) != 0 ? "<none>"
                           : S_ISDIR(info.st_mode)           ? "<folder>"
                                                             : wztest::read_file(name));
    }
    return contents;
}

// The files in a folder, planted ones aside.
std::vector<std::string> files_in(const std::string& folder, const std::string& planted)
{
    std::vector<std::string> found;
    for (const QString& name : QDir(QString::fromStdString(folder))
                                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const std::string path = folder + "/" + name.toStdString();
        if (path != planted)
            found.push_back(path);
    }
    return found;
}

// What made the Save As fail, and the words its message names the cause by.
struct Cause
{
    const char* name;
    int error; // 0: a folder at one of the names
    const char* words;
};

} // namespace

// Each file-system call of a Save As fails in turn, with each cause, also
// onto another document, and a folder stands at each name of the new set in
// turn. A Save As that went through is whole at the new name; one that
// failed left the document at its old name with its lock (a second program
// is refused), the new name's files as they were (none, or the other
// document's text and history), and a message that names the cause in
// words. Then the user goes on and closes the document, or the program is
// killed: the old name opens with every step, undo and redo exact.
TEST(WZDatabaseSaveAsFailure, EveryStepThatFailsPutsBackWhatMoved)
{
    wztest::TestClock clock;
    // The syncs are among the calls that fail, and otherwise do not wait
    // for the disk: no power is cut here.
    const syscallfaults::NoSync noSync;
    const Cause causes[] = {
        {"no space left", ENOSPC, "full"},
        {"the device is gone", EIO, "the device is gone"},
        {"a read-only disk", EROFS, "read-only"},
        {"a folder that cannot be written", EACCES, "cannot be written"},
    };
    const std::string root = wztest::temp_dir() + "/saveasfail";
    const std::string processRoot = wz_dirname(wztest::temp_dir());
    int round = 0;
    int failures = 0;
    int throughs = 0;
    // One Save As: failing the call-th call of the cause's kind, or with a
    // folder at the set's name number `plant`; false when the Save As made
    // fewer calls than that.
    const auto check = [&](const Cause& cause, int call, int plant, bool occupied) {
        const std::string dir = root + "/" + std::to_string(round++);
        Scene scene(dir, occupied);
        const Model before = scene.model;
        const std::string planted = plant >= 0 ? set_names(scene.to)[static_cast<size_t>(plant)] : std::string();
        if (!planted.empty())
            EXPECT_EQ(WZErrC_ok, wz_create_dir(planted, true));
        const std::vector<std::string> there = set_contents(scene.to);
        const std::vector<std::string> inFolder = files_in(dir + "/new", "");
        get_wzerror()->clear_all();
        std::string failedAt;
        int value = WZErrC_ok;
        {
            // Only the calls on the test process's own files: the test's
            // folders, and the scratch and cache folders beside them.
            std::unique_ptr<syscallfaults::Fault> fault;
            if (cause.error != 0)
                fault = std::make_unique<syscallfaults::Fault>(
                    syscallfaults::Call::Any, cause.error, [&, seen = 0](const std::string& path, bool) mutable {
                        if (path.compare(0, processRoot.size(), processRoot) != 0 || seen++ != call)
                            return false;
                        failedAt = path;
                        return true;
                    });
            value = value_of([&] { return scene.db.save_as(scene.to, false, scene.lock); });
            if (fault && fault->failed() == 0)
                return false;
        }
        SCOPED_TRACE(std::string(cause.name) + " at call " + std::to_string(call) + " (" + failedAt + ") " + planted
                     + (occupied ? " onto another document" : ""));
        const bool went = scene.db.get_filename() == scene.to;
        if (went) {
            ++throughs;
            // A step after the move that failed (a copy of the scratch
            // folder, the previous text's removal) is told in words too.
            if (iswzwarn(value))
                EXPECT_EQ(std::string::npos, told_text().find("Internal program error")) << told_text();
            EXPECT_FALSE(lock_free(scene.to)) << "the new name's lock is not held";
            // Let go, unless the disk refused the lock file's removal: then it
            // names this program, which lives, until it ends.
            if (failedAt != WZDatabase::get_cache_name(scene.from, true) + ".dblock")
                EXPECT_TRUE(lock_free(scene.from)) << "the old name's lock is still held";
            get_wzerror()->clear_all();
            scene.lock.unlock();
            // A previous text the disk would not let go is told by the next
            // open, which sets it aside.
            const std::string previous = scene.to + ".old";
            dbtest::expect_opens_with_every_step(scene.to, before, true,
                                                 previous != planted && dbtest::exists(previous));
            return true;
        }
        ++failures;
        EXPECT_TRUE(iswzwarn(value)) << "a Save As that did not go through told success";
        const std::string told = told_text();
        EXPECT_NE(std::string::npos, told.find(scene.from + " was not saved as " + scene.to)) << told;
        EXPECT_NE(std::string::npos, told.find(cause.words)) << told;
        EXPECT_EQ(std::string::npos, told.find("Internal program error")) << told;
        get_wzerror()->clear_all();
        EXPECT_EQ(scene.from, scene.lock.get_filename());
        EXPECT_FALSE(lock_free(scene.from)) << "the old name's lock was let go";
        if (planted != WZDatabase::get_cache_name(scene.to, true) + ".dblock")
            EXPECT_TRUE(lock_free(scene.to)) << "the new name's lock is held";
        // What stood at the new name stands there as it was, and nothing else.
        EXPECT_EQ(there, set_contents(scene.to));
        EXPECT_EQ(inFolder, files_in(dir + "/new", ""));
        for (const std::string& name : set_names(scene.to))
            EXPECT_FALSE(dbtest::exists(name + ".kept-by-save-as")) << name;
        if (round % 2 == 0) {
            // The user goes on, then closes the document: saved, let go.
            scene.run({'a', scene.db.next_id(), "after"});
            EXPECT_EQ(WZErrC_ok, value_of([&] { return scene.db.undo(); }));
            EXPECT_EQ(show(scene.model.undos.back()), show(notes_of(scene.db)));
            EXPECT_EQ(WZErrC_ok, value_of([&] { return scene.db.redo(); }));
            EXPECT_EQ(WZErrC_ok, value_of([&] { return scene.db.save(true, false, true); })) << told_text();
            EXPECT_EQ(WZErrC_ok, scene.db.unload());
            scene.lock.unlock();
            Model closed;
            closed.now = scene.model.now;
            dbtest::expect_opens_with_every_step(scene.from, closed);
        } else {
            // Killed: the database is left as it is, its lock let go.
            scene.lock.unlock();
            dbtest::expect_opens_with_every_step(scene.from, before);
        }
        return true;
    };
    for (const Cause& cause : causes)
        for (int call = 0; check(cause, call, -1, false); ++call)
            ASSERT_LT(call, 400) << "a Save As of a few files makes no such number of calls";
    // Onto another document: its text and history come back whole. A full
    // disk and one that cannot be written stand for the causes.
    for (const Cause& cause : {causes[0], causes[2]})
        for (int call = 0; check(cause, call, -1, true); ++call)
            ASSERT_LT(call, 400) << "a Save As of a few files makes no such number of calls";
    const Cause folder{"a folder at the name", 0, "a folder has that name"};
    for (size_t plant = 0; plant < set_names("/a/b").size(); ++plant)
        check(folder, -1, static_cast<int>(plant), false);
    EXPECT_GT(failures, 0);
    std::cout << failures << " failed Save As put back, " << throughs << " went through\n";
}

// The device of the new name goes for good at each call of a Save As in
// turn, so that putting back what moved fails too. A Save As that failed
// says in its message, not only in its details, every name of the new set
// it could not put back (a copy of the document or of its history is
// there, or what stood there is kept under another name), and claims no
// copy where none is left. The lock file is left out (it names this
// program, which lives), and so are a temporary text the durable write
// could not remove and a second name of the text there: the next open of
// the new name sets them aside or removes them.
TEST(WZDatabaseSaveAsFailure, APutBackThatFailsTooTellsWhatRemainsAtTheNewName)
{
    wztest::TestClock clock;
    const syscallfaults::NoSync noSync;
    const std::string root = wztest::temp_dir() + "/putback";
    const std::string processRoot = wz_dirname(wztest::temp_dir());
    int round = 0;
    int remained = 0;
    // The names of the new set a Save As may leave, and where each kept
    // what stood there.
    const auto leftNames = [](const std::string& to) {
        std::vector<std::string> names;
        for (const std::string& name : set_names(to)) {
            if (name == to + ".new" || name.size() < 7 || name.compare(name.size() - 7, 7, ".dblock") == 0)
                continue;
            names.push_back(name);
            names.push_back(name + ".kept-by-save-as");
        }
        return names;
    };
    const auto contents = [](const std::vector<std::string>& names) {
        std::vector<std::string> held;
        for (const std::string& name : names)
            held.push_back(dbtest::exists(name) ? wztest::read_file(name) : "<none>");
        return held;
    };
    const auto check = [&](int call, bool occupied) {
        const std::string dir = root + "/" + std::to_string(round++);
        Scene scene(dir, occupied);
        const std::vector<std::string> names = leftNames(scene.to);
        const std::vector<std::string> before = contents(names);
        get_wzerror()->clear_all();
        int value = WZErrC_ok;
        {
            const syscallfaults::Fault gone(
                syscallfaults::Call::Any, EIO, [&, seen = 0](const std::string& path, bool) mutable {
                    return path.compare(0, processRoot.size(), processRoot) == 0 && seen++ >= call;
                });
            value = value_of([&] { return scene.db.save_as(scene.to, false, scene.lock); });
            if (gone.failed() == 0)
                return false;
        }
        SCOPED_TRACE("gone from call " + std::to_string(call) + (occupied ? " onto another document" : ""));
        if (scene.db.get_filename() != scene.from) {
            get_wzerror()->clear_all();
            return true;
        }
        EXPECT_TRUE(iswzwarn(value));
        const std::string told = told_text();
        get_wzerror()->clear_all();
        const std::vector<std::string> after = contents(names);
        std::vector<std::string> left;
        // The previous text kept as a second name of the text that stands
        // at the new name is no copy: the next open of that name removes it.
        const auto secondName = [&](const std::string& name) {
            struct stat one
            {
            }, two{};
            return name == scene.to + ".old" && ::lstat(name.c_str(), &one) == 0 && ::lstat(scene.to.c_str(), &two) == 0
                   && one.st_ino == two.st_ino && one.st_dev == two.st_dev;
        };
        for (size_t n = 0; n < names.size(); ++n)
            if (after[n] != before[n] && !secondName(names[n]))
                left.push_back(names[n]);
        EXPECT_NE(std::string::npos, told.find(scene.from + " was not saved as " + scene.to)) << told;
        EXPECT_NE(std::string::npos, told.find("the device is gone")) << told;
        EXPECT_EQ(!left.empty(), told.find("now holds a copy at") != std::string::npos) << told;
        for (const std::string& name : left)
            EXPECT_NE(std::string::npos, told.find(name)) << name << " is not told: " << told;
        remained += left.empty() ? 0 : 1;
        scene.lock.unlock();
        return true;
    };
    for (const bool occupied : {false, true})
        for (int call = 0; check(call, occupied); ++call)
            ASSERT_LT(call, 400) << "a Save As of a few files makes no such number of calls";
    EXPECT_GT(remained, 0) << "no put-back failed";
}

// A copy made at the new name is looked for by its name, not opened: a
// new undo base that cannot be opened for reading is no copy that failed,
// and the Save As goes through.
TEST(WZDatabaseSaveAsFailure, ANewUndoBaseThatCannotBeOpenedIsNoFailedCopy)
{
    wztest::TestClock clock;
    Scene scene(wztest::temp_dir());
    const std::string base = WZDatabase::get_cache_name(scene.to, true) + ".wzdbbase";
    int saved = WZErrC_ok;
    {
        const syscallfaults::Fault unopened(syscallfaults::Call::OpenRead, EIO, syscallfaults::exactly(base));
        saved = value_of([&] { return scene.db.save_as(scene.to, false, scene.lock); });
    }
    ASSERT_EQ(WZErrC_ok, saved) << told_text();
    EXPECT_EQ(scene.to, scene.db.get_filename());
    ASSERT_TRUE(dbtest::exists(base));
    scene.lock.unlock();
    dbtest::expect_opens_with_every_step(scene.to, scene.model);
}

// A Save As onto a name whose scratch files are recorded as another
// document's (one moved away after a crash, whose journal waits there for
// it) leaves them as they are: the text saved there holds every step, undo
// starts afresh, and the steps made after it reach that name's text with
// the next save, never the other document's journal.
TEST(WZDatabaseSaveAsFailure, OntoNamesOfAnotherDocumentLeavesThemAlone)
{
    wztest::TestClock clock;
    Scene scene(wztest::temp_dir());
    const std::string scratch = WZDatabase::get_scratch_name(scene.to);
    const std::string theirs = wztest::temp_dir() + "/moved/away.zavozar\n";
    wztest::write_file(scratch + ".owner", theirs);
    wztest::write_file(scratch + ".bpu", "their journal");
    ASSERT_EQ(WZErrC_ok, value_of([&] { return scene.db.save_as(scene.to, false, scene.lock); }))
        << dbtest::take_error_text();
    get_wzerror()->clear_all();
    EXPECT_EQ(scene.to, scene.db.get_filename());
    EXPECT_FALSE(scene.db.can_undo());
    // The step's journal is the other document's: the user is told it is
    // kept in memory until the document is saved.
    const Step after{'a', scene.db.next_id(), "after"};
    EXPECT_TRUE(iswzwarn(dbtest::run_step(scene.db, after)));
    scene.model.apply(after);
    get_wzerror()->clear_all();
    ASSERT_EQ(WZErrC_ok, value_of([&] { return scene.db.save(true, false, true); })) << dbtest::take_error_text();
    get_wzerror()->clear_all();
    EXPECT_EQ(theirs, wztest::read_file(scratch + ".owner"));
    EXPECT_EQ("their journal", wztest::read_file(scratch + ".bpu"));
    WZDatabase reread("T");
    ASSERT_EQ(WZErrC_ok, value_of([&] { return reread.read(scene.to, true, false); })) << dbtest::take_error_text();
    EXPECT_EQ(show(scene.model.now), show(notes_of(reread)));
}

// Some file systems (shared and user-space mounts) cannot flush a folder
// and say so with EINVAL: there is nothing to wait for, and a Save As and
// the saves after it go through as anywhere else.
TEST(WZDatabaseSaveAsFailure, OntoAFileSystemThatCannotFlushFoldersGoesThrough)
{
    wztest::TestClock clock;
    Scene scene(wztest::temp_dir());
    const syscallfaults::Fault unsyncable(syscallfaults::Call::Sync, EINVAL,
                                          [](const std::string&, bool isFolder) { return isFolder; });
    ASSERT_EQ(WZErrC_ok, value_of([&] { return scene.db.save_as(scene.to, false, scene.lock); }))
        << dbtest::take_error_text();
    EXPECT_GT(unsyncable.failed(), 0) << "no folder was flushed";
    EXPECT_EQ(scene.to, scene.db.get_filename());
    const Step after{'a', scene.db.next_id(), "after"};
    ASSERT_EQ(WZErrC_ok, dbtest::run_step(scene.db, after)) << dbtest::take_error_text();
    scene.model.apply(after);
    ASSERT_EQ(WZErrC_ok, value_of([&] { return scene.db.save(true, false, true); })) << dbtest::take_error_text();
    WZDatabase reread("T");
    ASSERT_EQ(WZErrC_ok, value_of([&] { return reread.read(scene.to, true, false); })) << dbtest::take_error_text();
    EXPECT_EQ(show(scene.model.now), show(notes_of(reread)));
}

// A Save As onto a link writes the file the link leads to and leaves the
// link a link; the document takes the lock of that file, which a second
// program meets by any spelling of its path.
TEST(WZDatabaseSaveAsFailure, OntoALinkWritesTheFileItLeadsTo)
{
    wztest::TestClock clock;
    const std::string dir = wztest::temp_dir();
    Scene scene(dir);
    const std::string link = dir + "/current.zavozar";
    ASSERT_EQ(0, ::symlink(scene.to.c_str(), link.c_str()));
    ASSERT_EQ(WZErrC_ok, value_of([&] { return scene.db.save_as(link, false, scene.lock); }))
        << dbtest::take_error_text();
    EXPECT_EQ(link, scene.db.get_filename());
    EXPECT_EQ(scene.to, scene.db.get_file());
    struct stat info
    {};
    ASSERT_EQ(0, ::lstat(link.c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the Save As replaced the link";
    for (const std::string& spelling : {scene.to, link, dir + "/./new/../new//copy.zavozar"})
        EXPECT_FALSE(lock_free(spelling)) << spelling;
    EXPECT_TRUE(lock_free(scene.from));
    scene.lock.unlock();
    dbtest::expect_opens_with_every_step(scene.to, scene.model);
}
