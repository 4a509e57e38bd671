// Reads that fail: a disk or stick that fails a read part-way, too many open
// files, a file this user may not read, and a folder where a document is
// expected. A read that fails is a failure, never the end of a file.
//   WZDatabaseReadFaults  - every read, and every open, of each file of a
//                           document's set (the document, its journal, undo
//                           index and undo base, and the record of whose
//                           they are) failed in turn at the open after a
//                           kill: nothing ends the program; the open holds
//                           every journalled step, or stops and says which
//                           file could not be read and why, every file of
//                           the set as it was (nothing cut, set aside or
//                           removed); the next open holds every step. Undo
//                           whose files cannot be read says so and changes
//                           nothing. A Save As whose old undo base cannot
//                           be read, and a save that cannot read its text
//                           back, tell that cause; a file that stood at the
//                           new name stays, readable at the start or not.
//                           A spec file whose open or any read fails is
//                           told and imports nothing.
//   WZDatabaseFolderPaths - a folder named like a document, opened, read,
//                           merged or imported as a spec file, is refused
//                           in words.
//   WZDatabaseReadPace    - an opening's long reads (the document; its
//                           journal read for its lineage, read whole and
//                           replayed) ask the pace before each piece, and
//                           one told no stops the open as a stopped read of
//                           that file, every file as it was; a new document
//                           whose first save never completed is not made by
//                           an opening told no, at a read or before its save.
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/db/wzlockfile.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/stepmodel.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using dbtest::CountingPace;
using dbtest::StepModel;
using dbtest::take_error_text;
using dbtest::value_of;

namespace {

int open_document(WZDatabase& db, const std::string& path)
{
    return db.load(path, false, "", true, db.has_partial(path), false);
}

// The text of the n-th step: "x<n>" and enough letters that the document
// and the journal take several reads each.
std::string text_of_step(int n)
{
    return "x" + std::to_string(n) + std::string(70000, static_cast<char>('a' + n));
}

// A document killed after steps it saved and steps it only journalled:
// x0 and x1 saved, x2 and x3 in the journal, each text long enough that
// the document and the journal take several reads. The model holds what
// the steps give.
struct KilledSet
{
    std::string path;
    std::string journal;
    std::string index;
    std::string base;
    std::string owner;
    StepModel model;
};

KilledSet make_killed_set(const std::string& folder)
{
    KilledSet set;
    EXPECT_EQ(0, ::mkdir(folder.c_str(), 0700));
    set.path = folder + "/doc.zavozar";
    int ids[2];
    EXPECT_EQ(0, ::pipe(ids));
    const pid_t child = ::fork();
    if (child == 0) {
        // Killed: it ends without saving or closing. It tells the ids its
        // notes took.
        ::close(ids[0]);
        WZDatabase db("T");
        if (db.create(set.path, false) != WZErrC_ok)
            ::_exit(2);
        for (int n = 0; n < 4; ++n) {
            const int id = db.next_id();
            if (iswzwarn(dbtest::run_step(db, {'a', id, text_of_step(n)})))
                ::_exit(3);
            if (::write(ids[1], &id, sizeof id) != static_cast<ssize_t>(sizeof id))
                ::_exit(4);
            if (n == 1 && iswzwarn(dbtest::run_step(db, {'s', 0, ""})))
                ::_exit(5);
        }
        ::_exit(0);
    }
    ::close(ids[1]);
    for (int n = 0, id = 0; n < 4 && ::read(ids[0], &id, sizeof id) == static_cast<ssize_t>(sizeof id); ++n)
        set.model.apply({'a', id, text_of_step(n)});
    ::close(ids[0]);
    int status = 0;
    EXPECT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the killed program's steps failed";
    EXPECT_EQ(4u, set.model.now.size());
    WZDatabase names("T");
    names.set_filename(set.path);
    set.journal = names.get_partial_file();
    set.index = names.get_index_file();
    set.base = WZDatabase::get_cache_name(names.get_file(), true) + ".wzdbbase";
    set.owner = WZDBFileSet::scratch_name(set.path) + WZDBFileSet::C_OwnerExtension;
    return set;
}

// The notes as a failure shows them: id, the first two characters and the
// length of each text.
std::string brief(const dbtest::Notes& notes)
{
    std::string text;
    for (const auto& note : notes)
        text += std::to_string(note.first) + "=" + note.second.substr(0, 2) + "(" + std::to_string(note.second.size())
                + ") ";
    return text;
}

// The next open, as after a kill, with every file readable: every step is
// there, nothing is told, and undo leads to the state before the last step
// (when offered: with undoOffered unset, an open that offers none passes).
void expect_next_open_holds_every_step(const KilledSet& set, bool undoOffered)
{
    SCOPED_TRACE("the next open");
    get_wzerror()->clear_all();
    WZLockFile lock;
    ASSERT_EQ(WZErrC_ok, lock.lock(set.path, false)) << take_error_text();
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, value_of([&] { return open_document(db, set.path); })) << take_error_text();
    EXPECT_TRUE(db.journals_told_aside().empty()) << db.journals_told_aside().front();
    EXPECT_FALSE(get_wzerror()->is_error()) << take_error_text();
    get_wzerror()->clear_all();
    ASSERT_EQ(brief(set.model.now), brief(dbtest::notes_of(db)));
    if (!undoOffered && !db.can_undo())
        return;
    ASSERT_TRUE(db.can_undo());
    ASSERT_EQ(WZErrC_ok, value_of([&] { return db.undo(); })) << take_error_text();
    EXPECT_EQ(brief(set.model.undos.back()), brief(dbtest::notes_of(db))) << "undo";
    ASSERT_EQ(WZErrC_ok, value_of([&] { return db.redo(); })) << take_error_text();
    EXPECT_EQ(brief(set.model.now), brief(dbtest::notes_of(db))) << "redo";
    get_wzerror()->clear_all();
}

// The bytes of each file of the set, "<none>" for one that is not there.
std::vector<std::string> bytes_of(const KilledSet& set)
{
    std::vector<std::string> bytes;
    for (const std::string* file : {&set.path, &set.journal, &set.index, &set.base, &set.owner})
        bytes.push_back(dbtest::exists(*file) ? wztest::read_file(*file) : std::string("<none>"));
    return bytes;
}

// The names in the folder of the file that start with its name followed by
// ".unreplayed": journals set aside.
std::vector<std::string> set_aside(const std::string& journal)
{
    std::vector<std::string> found;
    const std::string folder = journal.substr(0, journal.rfind('/'));
    const std::string start = journal.substr(journal.rfind('/') + 1) + ".unreplayed";
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strncmp(entry->d_name, start.c_str(), start.size()) == 0)
                found.push_back(entry->d_name);
        ::closedir(dir);
    }
    return found;
}

} // namespace

// The document, its journal, undo index, undo base and owner record, each
// read failed in turn (the n-th read of that file during the open, then the
// n-th open of it with each cause a user meets), at the open after a kill.
// The expectation is the model of the steps the killed program completed.
TEST(WZDatabaseReadFaults, EveryReadAndOpenOfTheSetFailedInTurnLosesNoJournalledStep)
{
    struct Fault
    {
        const char* name;
        syscallfaults::Call call;
        int error;
        const char* words; // the cause as the user reads it
    };
    const Fault faults[] = {
        {"a read fails", syscallfaults::Call::Read, EIO, "the device is gone"},
        {"an open fails: device gone", syscallfaults::Call::OpenRead, EIO, "the device is gone"},
        {"an open fails: too many open files", syscallfaults::Call::OpenRead, EMFILE, "too many open files"},
        {"an open fails: may not be read", syscallfaults::Call::OpenRead, EACCES, "may not read it"},
    };
    const char* const files[] = {"document", "journal", "undo index", "undo base", "owner record"};
    const std::string dir = wztest::temp_dir();
    int trials = 0;
    int stopped = 0;
    for (const Fault& fault : faults)
        for (int which = 0; which < 5; ++which)
            for (int n = 0;; ++n) {
                SCOPED_TRACE(std::string(fault.name) + ", " + files[which] + ", call " + std::to_string(n));
                KilledSet set = make_killed_set(dir + "/set" + std::to_string(++trials));
                const std::string* const ofSet[] = {&set.path, &set.journal, &set.index, &set.base, &set.owner};
                const std::string& file = *ofSet[which];
                ASSERT_TRUE(dbtest::exists(file)) << file;
                const std::vector<std::string> before = bytes_of(set);
                get_wzerror()->clear_all();
                WZLockFile lock;
                ASSERT_EQ(WZErrC_ok, lock.lock(set.path, false)) << take_error_text();
                int opened = WZErrC_ok;
                int failed = 0;
                std::string told;
                {
                    WZDatabase db("T");
                    {
                        const syscallfaults::Fault fails(fault.call, fault.error,
                                                         syscallfaults::nth_call(n, syscallfaults::ends_with(file)));
                        opened = value_of([&] { return open_document(db, set.path); });
                        failed = fails.failed();
                    }
                    if (opened == WZErrC_ok) {
                        // It read what it needed: every step is there.
                        EXPECT_TRUE(db.journals_told_aside().empty()) << db.journals_told_aside().front();
                        EXPECT_EQ(brief(set.model.now), brief(dbtest::notes_of(db)));
                        get_wzerror()->clear_all();
                    } else {
                        ++stopped;
                        told = get_wzerror()->is_error() ? wz_told_text(*get_wzerror()->error_details()) : "";
                        get_wzerror()->clear_all();
                        EXPECT_NE(std::string::npos, told.find(file + " could not be read: ")) << told;
                        EXPECT_NE(std::string::npos, told.find(fault.words)) << told;
                        EXPECT_EQ(WZErrC_ok, value_of([&] { return db.unload_failed_open(); })) << take_error_text();
                        EXPECT_TRUE(before == bytes_of(set)) << "a file of the set changed on a failed read";
                    }
                    // Killed: the program ends here, however the open went.
                }
                EXPECT_TRUE(set_aside(set.journal).empty()) << "the journal was set aside";
                lock.unlock();
                expect_next_open_holds_every_step(set, /*undoOffered=*/opened != WZErrC_ok);
                if (failed == 0)
                    break; // there was no n-th call: every one has failed once
            }
    std::cout << trials << " opens with a read failed, " << stopped << " stopped and told\n";
    EXPECT_GT(stopped, 0);
}

// Undo rebuilds from the undo base, the undo index and the journal: one of
// them that cannot be read is told, and the document stays as it was, with
// the step still to undo.
TEST(WZDatabaseReadFaults, UndoThatCannotReadItsFilesSaysSoAndChangesNothing)
{
    const std::string dir = wztest::temp_dir();
    int trial = 0;
    for (const char* which : {"undo index", "journal", "undo base"})
        for (const syscallfaults::Call call : {syscallfaults::Call::Read, syscallfaults::Call::OpenRead}) {
            SCOPED_TRACE(std::string(which) + (call == syscallfaults::Call::Read ? ", reads fail" : ", opens fail"));
            KilledSet set = make_killed_set(dir + "/undo" + std::to_string(++trial));
            const std::string& file = which[5] == 'i' ? set.index : which[0] == 'j' ? set.journal : set.base;
            get_wzerror()->clear_all();
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, value_of([&] { return open_document(db, set.path); })) << take_error_text();
            ASSERT_EQ("Add note", db.get_undo_operation());
            int undone = WZErrC_ok;
            {
                const syscallfaults::Fault fails(call, EIO, syscallfaults::ends_with(file));
                undone = value_of([&] { return db.undo(); });
            }
            ASSERT_TRUE(iswzwarn(undone)) << "undo answered ok";
            const std::string told = wz_told_text(*get_wzerror()->error_details());
            get_wzerror()->clear_all();
            EXPECT_NE(std::string::npos, told.find(file + " could not be read: the device is gone")) << told;
            EXPECT_EQ(brief(set.model.now), brief(dbtest::notes_of(db))) << "the document changed";
            ASSERT_TRUE(db.can_undo());
            ASSERT_EQ(WZErrC_ok, value_of([&] { return db.undo(); })) << take_error_text();
            EXPECT_EQ(brief(set.model.undos.back()), brief(dbtest::notes_of(db)));
            ASSERT_EQ(WZErrC_ok, value_of([&] { return db.redo(); })) << take_error_text();
            EXPECT_EQ(brief(set.model.now), brief(dbtest::notes_of(db)));
        }
}

// A Save As copies the undo base to the new name's; one that cannot be
// read is told as such, not as missing, and the document keeps its name.
TEST(WZDatabaseReadFaults, ASaveAsWhoseUndoBaseCannotBeReadTellsTheCause)
{
    const std::string dir = wztest::temp_dir();
    int trial = 0;
    for (const syscallfaults::Call call : {syscallfaults::Call::Read, syscallfaults::Call::OpenRead}) {
        SCOPED_TRACE(call == syscallfaults::Call::Read ? "reads fail" : "opens fail");
        KilledSet set = make_killed_set(dir + "/saveas" + std::to_string(++trial));
        get_wzerror()->clear_all();
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, value_of([&] { return open_document(db, set.path); })) << take_error_text();
        ASSERT_EQ(WZErrC_ok, value_of([&] { return db.save(false, false, false); })) << take_error_text();
        const std::string base = db.get_base_file();
        ASSERT_FALSE(base.empty());
        const std::string to = dir + "/saveas" + std::to_string(trial) + "/renamed.zavozar";
        int saved = WZErrC_ok;
        {
            const syscallfaults::Fault fails(call, EIO, syscallfaults::ends_with(base));
            saved = value_of([&] { return db.save_as(to, false); });
        }
        ASSERT_TRUE(iswzwarn(saved));
        const std::string told = wz_told_text(*get_wzerror()->error_details());
        get_wzerror()->clear_all();
        EXPECT_EQ(std::string::npos, told.find("does not exist")) << told;
        EXPECT_NE(std::string::npos, told.find("the device is gone")) << told;
        EXPECT_EQ(set.path, db.get_filename());
        EXPECT_EQ(brief(set.model.now), brief(dbtest::notes_of(db)));
    }
}

// A save that reads its text back (a verified Save, a Save As) and cannot
// tells why, in words: the document stays as it was saved before, and so
// does a file that stood at the new name, also when it could not be opened
// at the start: it is put back, never removed as if nothing had been there.
TEST(WZDatabaseReadFaults, ASaveThatCannotReadItsTextBackTellsWhy)
{
    struct Row
    {
        const char* name;
        bool saveAs;
        syscallfaults::Call call; // fails with EIO on the text written
        bool occupied;            // another file stands at the new name
    };
    const Row rows[] = {
        {"Save, verified", false, syscallfaults::Call::Read, false},
        {"Save As", true, syscallfaults::Call::Read, false},
        {"Save As onto a file", true, syscallfaults::Call::Read, true},
        {"Save As onto a file that cannot be opened", true, syscallfaults::Call::OpenRead, true},
    };
    const std::string dir = wztest::temp_dir();
    int trial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = dir + "/back" + std::to_string(++trial);
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
        const std::string path = folder + "/doc.zavozar";
        const std::string to = folder + "/renamed.zavozar";
        const std::string theirs = "another program's file\n";
        if (row.occupied)
            wztest::write_file(to, theirs);
        get_wzerror()->clear_all();
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        dbtest::add_note(db, "saved", "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
        const std::string saved = wztest::read_file(path);
        dbtest::add_note(db, "more", "Add note");
        int ret = WZErrC_ok;
        {
            const syscallfaults::Fault fails(row.call, EIO, syscallfaults::exactly(row.saveAs ? to : path));
            ret = value_of([&] { return row.saveAs ? db.save_as(to, false) : db.save(false, false, true); });
        }
        ASSERT_TRUE(iswzwarn(ret));
        const std::string told = wz_told_text(*get_wzerror()->error_details());
        get_wzerror()->clear_all();
        EXPECT_NE(std::string::npos, told.find("could not be read: the device is gone")) << told;
        EXPECT_EQ(path, db.get_filename());
        EXPECT_EQ(saved, wztest::read_file(path));
        if (row.occupied)
            EXPECT_EQ(theirs, wztest::read_file(to));
        else
            EXPECT_FALSE(dbtest::exists(to));
    }
}

namespace {

// What a document's specs and queries are, as a spec file gives them.
std::string specs_of(const WZDatabase& db)
{
    const std::string path = wztest::temp_dir() + "/specs-of.txt";
    EXPECT_EQ(WZErrC_ok, db.export_specs(path));
    return wztest::read_file(path);
}

} // namespace

// A spec file is imported from one whole reading: a read that fails at its
// open or anywhere part-way (each in turn) is told in words, naming the
// file, and nothing of it is taken, neither the specs before the failure
// nor those after it; the document and its journal stay as they were.
TEST(WZDatabaseReadFaults, ASpecImportWhoseReadFailsAnywhereTakesNothing)
{
    const std::string dir = wztest::temp_dir();
    // Specs long enough that the file takes several reads, then a query.
    std::string file;
    std::vector<std::string> names;
    for (int n = 0; n < 5; ++n) {
        names.push_back("Imported" + std::to_string(n));
        file += "{" + names.back() + "\n# " + std::string(60000, static_cast<char>('a' + n))
                + "\n$<Title> = init();\n}\n";
    }
    file += "<Imported query\nField: Title=Name, From=name, Value=name;\n>\n";
    const std::string path = dir + "/many.specs";
    wztest::write_file(path, file);

    const auto import = [&](WZDatabase& db) { return value_of([&] { return db.do_import(path); }); };
    int reads = 0;
    {
        dbtest::Doc doc;
        const syscallfaults::Fault counts(syscallfaults::Call::Read, 0, syscallfaults::exactly(path));
        ASSERT_EQ(WZErrC_ok, import(doc.db)) << take_error_text();
        reads = counts.failed();
        for (const std::string& name : names)
            EXPECT_NE(nullptr, doc.db.get_objectspec_by_name(name)) << name;
        EXPECT_NE(nullptr, doc.db.get_query_by_name("Imported query"));
    }
    ASSERT_GE(reads, 5) << "the file takes several reads";

    struct Failure
    {
        const char* name;
        syscallfaults::Call call;
        int read; // the read that fails, -1 for the open
    };
    std::vector<Failure> failures{{"the open", syscallfaults::Call::OpenRead, -1}};
    for (int n = 0; n < reads; ++n)
        failures.push_back({"a read", syscallfaults::Call::Read, n});
    for (const Failure& failure : failures) {
        SCOPED_TRACE(std::string(failure.name) + " " + std::to_string(failure.read));
        get_wzerror()->clear_all();
        dbtest::Doc doc;
        const std::string before = specs_of(doc.db);
        const std::string journal = doc.db.get_partial_file();
        const std::string journalBefore = dbtest::exists(journal) ? wztest::read_file(journal) : "<none>";
        int imported = WZErrC_ok;
        {
            const syscallfaults::Matcher file = syscallfaults::exactly(path);
            const syscallfaults::Fault fails(failure.call, EIO,
                                             failure.read < 0 ? file : syscallfaults::nth_call(failure.read, file));
            imported = import(doc.db);
            EXPECT_EQ(1, fails.failed());
        }
        ASSERT_TRUE(iswzwarn(imported));
        const std::string told = wz_told_text(*get_wzerror()->error_details());
        get_wzerror()->clear_all();
        EXPECT_NE(std::string::npos, told.find(path + " could not be read: the device is gone")) << told;
        EXPECT_EQ(before, specs_of(doc.db));
        for (const std::string& name : names)
            EXPECT_EQ(nullptr, doc.db.get_objectspec_by_name(name)) << name;
        EXPECT_EQ(nullptr, doc.db.get_query_by_name("Imported query"));
        EXPECT_EQ(journalBefore, dbtest::exists(journal) ? wztest::read_file(journal) : "<none>");
    }
}

// A folder named like a document is no document: every way the engine
// takes a document's path refuses it in words, and nothing is made there.
TEST(WZDatabaseFolderPaths, AFolderNamedLikeADocumentIsRefusedInWords)
{
    const std::string dir = wztest::temp_dir();
    const std::string folder = dir + "/f.zavozar";
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string mine = dir + "/mine.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(mine, false));
        dbtest::add_note(db, "mine", "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
        ASSERT_EQ(WZErrC_ok, db.unload());
    }
    struct Row
    {
        const char* name;
        std::function<int(WZDatabase&)> take;
    };
    const Row rows[] = {
        {"opened", [&](WZDatabase& db) { return open_document(db, folder); }},
        {"opened to be made when missing",
         [&](WZDatabase& db) { return db.load(folder, true, "", true, false, false); }},
        {"read", [&](WZDatabase& db) { return db.read(folder, true, true); }},
        {"merged into a document",
         [&](WZDatabase& db) {
             EXPECT_EQ(WZErrC_ok, db.load(mine, false, "", true, false, false));
             return db.import_db(folder, nullptr);
         }},
        {"imported as a spec file",
         [&](WZDatabase& db) {
             EXPECT_EQ(WZErrC_ok, db.load(mine, false, "", true, false, false));
             return db.do_import(folder);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        get_wzerror()->clear_all();
        WZDatabase db("T");
        const int taken = value_of([&] { return row.take(db); });
        ASSERT_TRUE(iswzwarn(taken));
        const std::string told = wz_told_text(*get_wzerror()->error_details());
        get_wzerror()->clear_all();
        EXPECT_NE(std::string::npos, told.find(folder)) << told;
        EXPECT_NE(std::string::npos, told.find("a folder has that name")) << told;
        struct stat info
        {};
        ASSERT_EQ(0, ::stat(folder.c_str(), &info));
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        if (db.is_loaded() && db.get_filename() == mine) {
            EXPECT_EQ(std::vector<std::string>{"mine"}, dbtest::note_texts(db));
            EXPECT_EQ(WZErrC_ok, db.unload());
        }
    }
}

namespace {

// The pieces a long read of the bytes takes.
size_t pieces_of(const std::string& bytes)
{
    return (bytes.size() + C_ReadPieceBytes - 1) / C_ReadPieceBytes;
}

} // namespace

// The document is read once and its journal three times (its lineage, then
// whole, then replayed from that text); each read asks before every piece
// of it. Told no at each ask in turn, the open stops as a read of the file
// under way that was stopped: told in words, nothing asked after the no,
// every file of the set as it was, nothing set aside, and the next open
// holds every step.
TEST(WZDatabaseReadPace, AnOpeningsLongReadsAskBeforeEachPieceAndStopWhenToldNo)
{
    const std::string dir = wztest::temp_dir();
    const KilledSet set = make_killed_set(dir + "/paced");
    const std::vector<std::string> before = bytes_of(set);
    const size_t documentPieces = pieces_of(before[0]);
    const size_t journalPieces = pieces_of(before[1]);
    ASSERT_GE(documentPieces, 2u);
    ASSERT_GE(journalPieces, 2u);
    size_t asked = 0;
    {
        get_wzerror()->clear_all();
        WZDatabase db("T");
        const CountingPace always(0);
        ASSERT_EQ(WZErrC_ok, value_of([&] { return open_document(db, set.path); })) << take_error_text();
        ASSERT_EQ(brief(set.model.now), brief(dbtest::notes_of(db)));
        asked = always.asks;
        // Before each piece, and not at every line: a read that is served
        // in parts of pieces asks for each part.
        const size_t least = documentPieces + 3 * journalPieces;
        EXPECT_GE(asked, least);
        EXPECT_LE(asked, 2 * least);
    }
    size_t stoppedInDocument = 0;
    size_t stoppedInJournal = 0;
    for (size_t no = 1; no <= asked; ++no) {
        SCOPED_TRACE("told no at ask " + std::to_string(no));
        get_wzerror()->clear_all();
        WZDatabase db("T");
        int opened = WZErrC_ok;
        size_t asks = 0;
        {
            const CountingPace stopping(no);
            opened = value_of([&] { return open_document(db, set.path); });
            asks = stopping.asks;
        }
        ASSERT_TRUE(iswzwarn(opened)) << "the open went on after the no";
        EXPECT_EQ(no, asks) << "nothing is asked after the no";
        EXPECT_EQ(WZErrC_FileRead, get_wzerror()->get_code());
        const std::string told = wz_told_text(*get_wzerror()->error_details());
        get_wzerror()->clear_all();
        if (told == set.path + " could not be read: the read was stopped.")
            ++stoppedInDocument;
        else if (told == set.journal + " could not be read: the read was stopped.")
            ++stoppedInJournal;
        else
            ADD_FAILURE() << told;
        EXPECT_EQ(WZErrC_ok, value_of([&] { return db.unload_failed_open(); })) << take_error_text();
        EXPECT_TRUE(before == bytes_of(set)) << "a file of the set changed on a stopped read";
        EXPECT_TRUE(set_aside(set.journal).empty()) << "the journal was set aside";
    }
    EXPECT_GE(stoppedInDocument, documentPieces);
    EXPECT_GE(stoppedInJournal, 3 * journalPieces);
    expect_next_open_holds_every_step(set, /*undoOffered=*/true);
}

// A new document whose first save never completed is made from its journal
// and saved at its open. An opening told no, at any piece of the journal's
// reads or at its end before that save, makes no document and leaves the
// journal as it was: the next open makes the document from it.
TEST(WZDatabaseReadPace, ANewDocumentIsNotMadeFromItsJournalByAnOpeningToldNo)
{
    const std::string folder = wztest::temp_dir();
    const std::string path = folder + "/new.zavozar";
    const std::string first(100000, 'f');
    const std::string second(100000, 's');
    std::string journal;
    {
        // The very first save cannot put the document in its folder; the
        // work goes on in the journal, and the program is killed.
        const syscallfaults::Fault full(syscallfaults::Call::CreateName, ENOSPC,
                                        [folder](const std::string& at, bool) { return at == folder; });
        WZDatabase db("T");
        EXPECT_TRUE(iswzwarn(value_of([&] { return db.create(path, false); })));
        get_wzerror()->clear_all();
        dbtest::add_note(db, first, "Add note");
        dbtest::add_note(db, second, "Add note");
        journal = db.get_partial_file();
    }
    ASSERT_FALSE(dbtest::exists(path));
    const std::string written = wztest::read_file(journal);
    ASSERT_GE(pieces_of(written), 2u);
    for (size_t no = 1;; ++no) {
        SCOPED_TRACE("told no at ask " + std::to_string(no));
        get_wzerror()->clear_all();
        WZDatabase db("T");
        size_t asks = 0;
        {
            const CountingPace stopping(no);
            // What the open left is looked at below, whatever it answered.
            (void)value_of([&] { return db.load(path, false, "", true, db.has_partial(path), false); });
            asks = stopping.asks;
        }
        get_wzerror()->clear_all();
        if (asks < no) {
            // Never told no: the document is made.
            EXPECT_TRUE(dbtest::exists(path));
            EXPECT_EQ((std::vector<std::string>{first, second}), dbtest::note_texts(db));
            EXPECT_GT(no, 2 * pieces_of(written)) << "the journal was read whole and replayed, a piece at a time";
            break;
        }
        EXPECT_EQ(no, asks) << "nothing is asked after the no";
        EXPECT_FALSE(dbtest::exists(path)) << "a document was made";
        EXPECT_EQ(written, wztest::read_file(journal));
        ASSERT_LT(no, 100u);
        // Killed: the program ends here.
    }
}
