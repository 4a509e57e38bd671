// Opening and reading a document, and what damaged or foreign files give.
//   WZDatabaseFile        - the text a new document writes, a create, save
//                           and load round trip, the class of the first record
//   WZDatabaseLoad        - opens that are refused, loading twice, creating,
//                           templates, clean opens, replacing the whole text,
//                           read-only opens
//   WZDatabaseUnreadable  - a document that cannot be read is never replaced
//                           by a new one
//   WZDatabaseRead        - database text: what is refused, identifier lines,
//                           ids, orphans, repeated records, random damage,
//                           records that could not be written back, a block
//                           no member line opens (the record's damage alone,
//                           salvaged around), records that fail part way, a
//                           NUL inside a text field (dropped, nothing after
//                           it lost, in blocks and line by line alike)
//   WZDatabaseWrite       - deleted records are dropped a week after their change
//   WZDatabaseDamage      - a document changed in place after its save (zeros,
//                           "X", spaces, other records' bytes, across the ends
//                           of records, in small and larger documents) is
//                           refused or loads with every saved note; an edited
//                           one is refused naming it and the way in, and reads
//                           once its sum lines are removed; a text without a
//                           sum reads as before and the next save sums it;
//                           every whole text written carries its right sum,
//                           the journal none
//   WZDatabaseKeptEntries - entries of the database record this build does not
//                           handle survive a journal replay; the dump lists notes
//   WZDatabaseCodes       - the engine's error codes, their names and messages
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdblineage.h"
#include "LibDatabase/db/wzdbsalvage.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbtextsum.h"
#include "LibDatabase/db/wzlockable.h"
#include "LibDate/date/wzdateutils.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/noterecords.h"
#include "tests/common/wztest.h"
#include "tests/common/wztestsum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using wztest::lines_of;

using dbtest::exists;
using dbtest::open_up;

// Runs an operation that may return or throw; the value and the pending
// error's system and user texts, the error cleared afterwards.
struct Outcome
{
    int value = 0;
    std::string system;
    std::string user;
};

template <class F>
Outcome outcome_of(F step)
{
    Outcome result;
    try {
        result.value = step();
    } catch (WZErrDetails&) {
        result.value = wzerrorvalue();
    }
    if (get_wzerror()->is_error()) {
        result.user = get_wzerror()->get_details(WZErrAspectUser);
        result.system = dbtest::take_error_text();
    }
    return result;
}

std::string saved_document(int objects)
{
    const std::string path = wztest::temp_dir() + "/doc.zavozar";
    WZDatabase db("T");
    if (db.create(path, false) != WZErrC_ok)
        return std::string();
    dbtest::add_objects(db, objects);
    if (db.save(true, false, false) != WZErrC_ok)
        return std::string();
    return path;
}

const uid_t C_Nobody = 65534;

// Runs a step in a child process as an unprivileged user (root reads every
// file); the child's exit code is the step's: 0 ok, 1 a failure reported,
// 2 the step could not run.
template <class F>
int as_nobody(F step)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(C_Nobody) != 0 || ::setuid(C_Nobody) != 0)
            ::_exit(2);
        int ret = 0;
        try {
            ret = step();
        } catch (WZErrDetails&) {
            ret = wzerrorvalue();
        }
        ::_exit(iswzwarn(ret) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

} // namespace

// The document on disk: the text a new one writes, a create, save and load
// round trip, and the class its first record names.

TEST(WZDatabaseFile, NewDatabaseWritesHeaderAndDatabaseRecord)
{
    wztest::TestClock clock;
    WZDatabase db("T");
    std::ostringstream os;
    os << db;
    const std::vector<std::string> lines = lines_of(os.str());
    std::ostringstream blank;
    blank << WZDate(WZDate::E_Blank);
    std::ostringstream created;
    created << db.get_create_time();
    // Its sum last: the count and word hash of every byte before it.
    const std::string text = os.str();
    const size_t sumAt = text.rfind("!TextSum!");
    ASSERT_NE(std::string::npos, sumAt);
    const std::vector<std::string> expected = {
        "WZDatabase:7685",
        "!Version!0",
        "!TextSum!follows",
        "!TextSum!records:1",
        "@O:",
        "{WZDatabase",
        "!UnID!1",
        "!AppType!T",
        "!Comment!",
        "!WriteTime!" + blank.str(),
        "!WriteHost!",
        "!AppType!T",
        "!AppRelease!" + db.get_app_release(),
        "!NoteURL!",
        "!I!0",
        "!CT!" + created.str(),
        "}",
        "!TextSum!" + WZDBFileSet::text_identity(text.substr(0, sumAt)),
    };
    EXPECT_EQ(expected, lines);
}

// A stream operator says a text it cannot read by the stream's state, as
// every extraction does, and throws nothing at its caller.
TEST(WZDatabaseFile, ExtractingAnUnreadableTextFailsTheStream)
{
    wztest::TestClock clock;
    for (const std::string& text :
         {std::string("WZDatabase:7685\n!Version!0\n@O:\n{WZDatabase\n!I!x\n"), std::string("not a database\n")}) {
        SCOPED_TRACE(text);
        WZDatabase db("T");
        std::istringstream is(text);
        EXPECT_NO_THROW(is >> db);
        EXPECT_TRUE(is.fail());
        get_wzerror()->clear_all();
    }
    WZDatabase written("T");
    std::ostringstream os;
    os << written;
    WZDatabase db("T");
    std::istringstream is(os.str());
    is >> db;
    EXPECT_FALSE(is.fail()) << "a text the database wrote reads back";
}

TEST(WZDatabaseFile, CreateSaveAndLoadRoundTrip)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/doc.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        ASSERT_TRUE(db.is_loaded());
        dbtest::add_objects(db, 3);
        db.set_comment("hello");
        ASSERT_EQ(WZErrC_ok, db.save(true, false, true));
        EXPECT_FALSE(db.needs_save());
    }
    WZDatabase loaded("T");
    ASSERT_EQ(WZErrC_ok, loaded.load(path, false, "", true, false, false));
    EXPECT_EQ(4, loaded.get_nobjects());
    EXPECT_EQ("hello", loaded.get_comment());
    EXPECT_EQ(4, loaded.get_unique_id());
    EXPECT_FALSE(loaded.needs_save());
}

TEST(WZDatabaseFile, FirstObjectNamesTheDatabaseRecordsClass)
{
    const std::string dir = wztest::temp_dir();
    const std::string path = dir + "/doc.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    dbtest::add_objects(db, 2);
    ASSERT_EQ(WZErrC_ok, db.save(true, false, false));
    EXPECT_EQ("WZDatabase", db.first_object(path));
    EXPECT_EQ("", db.first_object(dir + "/missing"));
    wztest::write_file(dir + "/other", "something else\n{WZDatabase\n");
    EXPECT_EQ("", db.first_object(dir + "/other"));
    wztest::write_file(dir + "/spaced", "WZDatabase:7685 \r\n!Version!0\n\t {MathsDB \r\n");
    EXPECT_EQ("MathsDB", db.first_object(dir + "/spaced"));
}

// Opening, creating, replacing and closing a document.

TEST(WZDatabaseLoad, RefusedOpens)
{
    wztest::TestClock clock;
    const std::string missing = wztest::temp_dir() + "/none.zavozar";
    // A left-over beside a document that loads is set aside; beside one
    // that does not it stops the open, so that the user can be asked.
    const std::string leftover = saved_document(1);
    wztest::write_file(leftover + ".new", "partial");
    wztest::write_file(leftover, "damaged\n");
    const std::string garbage = wztest::temp_dir() + "/bad.zavozar";
    wztest::write_file(garbage, "not a database\n");
    const std::string otherType = wztest::temp_dir() + "/other.zavozar";
    {
        WZDatabase db("Other");
        ASSERT_EQ(WZErrC_ok, db.create(otherType, false));
    }
    struct Case
    {
        const char* name;
        std::string path;
        std::string system;
        std::string user;
        bool loaded;
    };
    const Case cases[] = {
        {"missing file", missing, "The file " + missing + " does not exist.", "", false},
        {"left-over new text beside a document that does not load", leftover,
         "File " + leftover + ".new exists with main database.", "", false},
        {"not a database", garbage, "The file you are opening is not a database file.",
         garbage + " contains invalid data.", false},
        {"another application", otherType, otherType + " is not a T data file (it is a Other data file).", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WZDatabase db("T");
        const Outcome result = outcome_of([&] { return db.load(c.path, false, "", true, false, false); });
        EXPECT_TRUE(iswzwarn(result.value));
        EXPECT_NE(std::string::npos, result.system.find(c.system)) << result.system;
        if (!c.user.empty()) {
            EXPECT_EQ(c.user, result.user);
        }
        EXPECT_EQ(c.loaded, db.is_loaded());
    }
}

TEST(WZDatabaseLoad, LoadTwiceAndCreateOverAnExistingFileAreRefused)
{
    const std::string path = saved_document(2);
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, false, false));
    Outcome again = outcome_of([&] { return db.load(path, false, "", true, false, false); });
    EXPECT_EQ("Database file " + path + " already loaded.", again.system);
    WZDatabase fresh("T");
    Outcome exists = outcome_of([&] { return fresh.create(path, false); });
    EXPECT_EQ("The file " + path + " already exists", exists.system);
    EXPECT_FALSE(fresh.is_loaded());
}

TEST(WZDatabaseLoad, MissingFileWithCreateMakesANewDocument)
{
    const std::string path = wztest::temp_dir() + "/made.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(path, true, "", true, false, false));
    EXPECT_TRUE(db.is_loaded());
    EXPECT_EQ(0u, wztest::read_file(path).find(
                      "WZDatabase:7685\n!Version!0\n!TextSum!follows\n!TextSum!records:1\n@O:\n{WZDatabase\n"));
}

TEST(WZDatabaseLoad, TemplateIsCopiedLoadedAndSaved)
{
    const std::string templ = saved_document(3);
    const std::string path = wztest::temp_dir() + "/fromtemplate.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(path, true, templ, true, false, false));
    EXPECT_EQ(4, db.get_nobjects());
    EXPECT_FALSE(db.get_write_host().empty());
}

TEST(WZDatabaseLoad, CleanOpenRemovesLeftOversAndUnloadRemovesIntermediateFiles)
{
    const std::string path = saved_document(1);
    wztest::write_file(path + ".new", "partial");
    wztest::write_file(path + ".old", "previous");
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, false, true));
    EXPECT_FALSE(exists(path + ".new"));
    EXPECT_FALSE(exists(path + ".old"));
    dbtest::add_objects(db, 1);
    ASSERT_EQ(WZErrC_ok, db.save(true, false, false));
    const std::string base = db.get_base_file();
    EXPECT_TRUE(exists(base));
    ASSERT_EQ(WZErrC_ok, db.unload());
    EXPECT_FALSE(db.is_loaded());
    EXPECT_EQ(1, db.get_nobjects());
    EXPECT_EQ("", db.get_filename());
    EXPECT_FALSE(exists(base));
    EXPECT_TRUE(exists(path));
}

TEST(WZDatabaseLoad, ReplaceFileTakesValidTextAndReportsInvalidText)
{
    const std::string path = saved_document(2);
    WZDatabase source("T");
    ASSERT_EQ(WZErrC_ok, source.load("", false, "", false, false, false));
    dbtest::add_objects(source, 5);
    const std::string text = dbtest::text_of(source);

    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, false, false));
    ASSERT_EQ(WZErrC_ok, db.replace_file(text));
    EXPECT_EQ(6, db.get_nobjects());
    EXPECT_EQ(path, db.get_filename());
    EXPECT_FALSE(db.needs_save());

    const Outcome bad = outcome_of([&] { return db.replace_file("no database here"); });
    EXPECT_TRUE(iswzwarn(bad.value));
    EXPECT_EQ(WZDatabase::WZErrC_DatabaseNotLoaded, WZErrDetails::compute_code(bad.value));
    EXPECT_TRUE(db.is_loaded());
    EXPECT_EQ(3, db.get_nobjects());
}

TEST(WZDatabaseLoad, ReadOpensReadOnlyWithoutCleaning)
{
    const std::string path = saved_document(1);
    wztest::write_file(path + ".old", "previous");
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.read(path, false, false));
    EXPECT_TRUE(db.is_readonly());
    ASSERT_EQ(WZErrC_ok, db.unload());
    EXPECT_TRUE(exists(path + ".old"));
}

// A document that is there but cannot be read is never taken for a missing
// one: opening it with "create when missing" must not put a new, empty
// document in its place.
TEST(WZDatabaseUnreadable, AnUnreadableDocumentIsNotReplacedByANewOne)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a step as another user";
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/rev7unreadable.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        dbtest::add_objects(db, 3);
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    }
    const std::string before = wztest::read_file(path);
    // Every folder of the test open to the other user; the document alone
    // readable by its owner only.
    ASSERT_EQ(0, ::nftw(wztest::root_dir().c_str(), open_up, 16, FTW_PHYS));
    ASSERT_EQ(0, ::chmod(path.c_str(), 0600));

    struct Case
    {
        const char* name;
        bool create;
    };
    for (const Case c : {Case{"open, create when missing", true}, Case{"create without overwrite", false}}) {
        SCOPED_TRACE(c.name);
        const int exit = as_nobody([&] {
            WZDatabase db("T");
            return c.create ? db.load(path, true, "", false, false, false) : db.create(path, false);
        });
        EXPECT_EQ(1, exit);
        EXPECT_EQ(before, wztest::read_file(path));
    }
}

// Reading database text: what is refused, and how records are applied.

namespace {

// A stored class that is not a database object.
class PlainRecord : public WZObject
{
public:
    PlainRecord() { register_wzobject(); }
    static int create_wzobject(WZObject*& out, const WZObject*)
    {
        out = new PlainRecord();
        return WZErrC_ok;
    }
    void register_wzobject() override { register_objectname("DbTestPlainRecord", &PlainRecord::create_wzobject); }
};
WZObjectPreReg s_plainRecord("DbTestPlainRecord", &PlainRecord::create_wzobject);

const std::string C_Head = "WZDatabase:7685\n!Version!0\n";

std::string db_record(int uniqueId, const std::string& extra = "")
{
    return "@O:\n{WZDatabase\n!UnID!" + std::to_string(uniqueId) + "\n!AppType!T\n" + extra + "!I!0\n}\n";
}

std::string object_record(int id, const std::string& extra = "")
{
    return "@O:\n{WZDBObject\n!I!" + std::to_string(id) + "\n" + extra + "}\n";
}

// Reads text into a fresh database; the system text of the failure, "" on success.
std::string read_failure(WZDatabase& db, const std::string& text, bool partial = false)
{
    std::istringstream is(text);
    try {
        const int ret = db.read(is, partial, true);
        if (iswzwarn(ret))
            return dbtest::take_error_text();
        return std::string();
    } catch (WZErrDetails&) {
        return dbtest::take_error_text();
    }
}

} // namespace

TEST(WZDatabaseRead, RefusedTexts)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"empty input", "", "The file you are opening is not a database file."},
        {"other first line", "hello\n" + db_record(1), "The file you are opening is not a database file."},
        {"identifier after a blank", " WZDatabase:7685\n" + db_record(1),
         "The file you are opening is not a database file."},
        {"a huge first line", std::string(100000, 'W') + "\n", "The file you are opening is not a database file."},
        {"version 1", "WZDatabase:7685\n!Version!1\n" + db_record(1),
         "Does not handle database version 1 (max version handled is 0)"},
        {"no database record", C_Head + object_record(3), "Could not locate database information in DB file."},
        {"unknown class", C_Head + db_record(1) + "@O:\n{NoSuchClass\n}\n", "Could not identify object NoSuchClass"},
        {"record that is no database object", C_Head + "@O:\n{DbTestPlainRecord\n}\n" + db_record(1),
         "Could not cast to a WZDBObject."},
        {"newer application file version", C_Head + "@O:\n{WZDatabase\n!AFV!1\n!I!0\n}\n",
         "This file was written by a newer version of " + wzapplication()->get_title() + " - Cannot load."},
        {"truncated member block", C_Head + db_record(1) + "@O:\n{WZDBObject\n!I!4\n",
         "Could not find the end of the class marker."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WZDatabase db("T");
        const std::string failure = read_failure(db, c.text);
        EXPECT_NE(std::string::npos, failure.find(c.message)) << failure;
    }
}

TEST(WZDatabaseRead, AcceptedIdentifierLines)
{
    for (const std::string first :
         {"WZDatabase:7685", "WZDatabase:7685   ", "WZDatabase:7685\r", "WZDatabase:7685\t"}) {
        WZDatabase db("T");
        EXPECT_EQ("", read_failure(db, first + "\n!Version!0\n" + db_record(1)));
    }
}

TEST(WZDatabaseRead, JournalWithoutIdentifierAsksForDeletion)
{
    WZDatabase db("T");
    std::istringstream is("\n" + object_record(3));
    EXPECT_EQ(WZErrC_okDelete, db.read(is, true, true));
    EXPECT_EQ(1, db.get_nobjects());
}

TEST(WZDatabaseRead, NextIdRisesAboveEveryIdRead)
{
    struct Case
    {
        int storedUnique;
        int want;
    };
    for (const Case c : {Case{5, 10}, Case{12, 12}}) {
        WZDatabase db("T");
        ASSERT_EQ("", read_failure(db, C_Head + db_record(c.storedUnique) + object_record(3) + object_record(9)
                                           + object_record(4)));
        EXPECT_EQ(c.want, db.get_unique_id());
        EXPECT_EQ(4, db.get_nobjects());
    }
}

TEST(WZDatabaseRead, RepeatedIdsReadIntoOneObjectAndTheLastDatabaseRecordWins)
{
    WZDatabase db("T");
    ASSERT_EQ("", read_failure(db, C_Head + db_record(1, "!Comment!first\n") + object_record(3, "!S!D\n")
                                       + object_record(3) + db_record(1, "!Comment!second\n")));
    EXPECT_EQ(2, db.get_nobjects());
    EXPECT_EQ("second", db.get_comment());
    EXPECT_EQ(WZDBObject::E_Normal, db.get_object_by_id(3)->get_obj_state());
}

TEST(WZDatabaseRead, OrphansBecomeDeletedRecordsUnderTheDatabase)
{
    wztest::TestClock clock;
    WZDatabase db("T");
    ASSERT_EQ("", read_failure(db, C_Head + db_record(1) + object_record(3, "!P!77\n!C!X\n")));
    WZDBObject* orphan = db.get_object_by_id(3);
    EXPECT_EQ(WZDBObject::E_Deleted, orphan->get_obj_state());
    EXPECT_EQ(0, orphan->get_parent_id());
    EXPECT_EQ("", orphan->get_container_tag());
}

TEST(WZDatabaseRead, OldBackupCountIsReadButNotWritten)
{
    WZDatabase db("T");
    ASSERT_EQ("", read_failure(db, C_Head + db_record(1, "!BackupCount!3\n")));
    EXPECT_EQ(3, db.get_backup_count());
    EXPECT_EQ(std::string::npos, dbtest::text_of(db).find("BackupCount"));
}

TEST(WZDatabaseRead, UnknownHeaderEntriesSurviveAWrite)
{
    WZDatabase db("T");
    ASSERT_EQ("", read_failure(db, C_Head + db_record(1, "!External!x\n!Future!1\n")));
    const std::string text = dbtest::text_of(db);
    EXPECT_NE(std::string::npos, text.find("!Future!1\n"));
}

TEST(WZDatabaseWrite, DeletedRecordsAreDroppedAWeekAfterTheirChange)
{
    wztest::TestClock clock;
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load("", false, "", false, false, false));
    dbtest::add_objects(db, 2);
    WZDBObject* old = db.get_object_by_index(1);
    WZDBObject* recent = db.get_object_by_index(2);
    old->set_state(WZDBObject::E_Deleted);
    clock.advance(6 * 86400);
    recent->set_state(WZDBObject::E_Deleted);
    const long mark = WZUpdateCounter::get_counter(false);
    clock.advance(2 * 86400);
    std::ostringstream full;
    ASSERT_EQ(WZErrC_ok, db.write(full, 0, true, "", -1));
    EXPECT_EQ(std::string::npos, full.str().find("!I!" + std::to_string(old->get_id()) + "\n"));
    EXPECT_NE(std::string::npos, full.str().find("!I!" + std::to_string(recent->get_id()) + "\n"));
    old->mark_changed("x", false);
    std::ostringstream partial;
    ASSERT_EQ(WZErrC_ok, db.write(partial, mark, false, "", -1));
    EXPECT_EQ(0u, partial.str().find("@O:\n{WZDBObject\n!I!" + std::to_string(old->get_id()) + "\n"));
    EXPECT_THROW((void)db.write(full, 0, true, "", 3), WZErrDetails);
    EXPECT_NE(std::string::npos, dbtest::take_error_text().find("You must use a since value of 0"));
}

TEST(WZDatabaseRead, RandomDamageGivesErrorsNotCrashes)
{
    WZDatabase source("T");
    ASSERT_EQ(WZErrC_ok, source.load("", false, "", false, false, false));
    dbtest::add_objects(source, 20);
    source.get_object_by_index(3)->add_link(5, "l");
    const std::string good = dbtest::text_of(source);
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        const std::string text = dbtest::damaged(good, round, random);
        WZDatabase db("T");
        read_failure(db, text);
        get_wzerror()->clear_all();
    }
}

TEST(WZDatabaseRead, ACycleOfParentsLoadsAndDeletes)
{
    WZDatabase db("T");
    ASSERT_EQ("", read_failure(db, C_Head + db_record(1) + object_record(3, "!P!4\n") + object_record(4, "!P!3\n")));
    ASSERT_EQ(WZErrC_ok, db.load("", false, "", false, false, false));
    ASSERT_EQ(WZErrC_ok, db.delete_object(3, ""));
    EXPECT_EQ(WZDBObject::E_Deleted, db.get_object_by_id(3)->get_obj_state());
    EXPECT_EQ(WZDBObject::E_Deleted, db.get_object_by_id(4)->get_obj_state());
}

TEST(WZDatabaseRead, OutlyingIdsAreIndexedToo)
{
    WZDatabase db("T");
    ASSERT_EQ("", read_failure(db, C_Head + db_record(1) + object_record(2000000000) + object_record(-7)
                                       + object_record(2000000000, "!S!D\n") + object_record(5)));
    EXPECT_EQ(4, db.get_nobjects());
    ASSERT_NE(nullptr, db.get_object_by_id(2000000000));
    EXPECT_EQ(WZDBObject::E_Deleted, db.get_object_by_id(2000000000)->get_obj_state());
    EXPECT_NE(nullptr, db.get_object_by_id(-7));
    EXPECT_NE(nullptr, db.get_object_by_id(5));
    EXPECT_EQ(nullptr, db.get_object_by_id(6));
    EXPECT_EQ(2000000001, db.get_unique_id());
}

namespace {

std::string note_record(int id, const std::string& extra = "")
{
    return "@O:\n{WZDBNote\n!WZDBObject+I!" + std::to_string(id) + "\n" + extra + "}\n";
}

} // namespace

// A text that the reader takes is one that writes back and reads the same; a
// text whose records could not be written back is refused as damaged, naming
// the record.
TEST(WZDatabaseRead, RecordsThatCouldNotBeWrittenBackAreRefused)
{
    struct Case
    {
        const char* name;
        std::string records;
        std::string names;
    };
    const Case cases[] = {
        {"database record with an object's id", object_record(4) + "@O:\n{WZDatabase\n!I!4\n}\n",
         "Record 3 (WZDatabase, id 4)"},
        {"id of an object of another class", object_record(4) + note_record(4), "Record 3 (WZDBNote, id 4)"},
        {"object record under the database's id", object_record(0), "Record 2 (WZDBObject, id 0)"},
        // Records taking turns between two types are each known as what they are.
        {"object record under the database's id among records taking turns",
         note_record(3) + object_record(4) + note_record(5) + object_record(0), "Record 5 (WZDBObject, id 0)"},
        {"repeated id field", note_record(4, "!D+I!\n"), "Record 2 (WZDBNote, id 4)"},
        {"repeated id field of another prefix", object_record(4, "!WZDBObject+I!5\n"), "Record 2 (WZDBObject, id 4)"},
        {"record without an id", object_record(3) + "@O:\n{WZDBNote\n!t!x\n}\n", "Record 3 (WZDBNote, no id)"},
        // The second of a field is kept and written after the fields, to be
        // read in the first one's place the next time.
        {"repeated parent field", object_record(3) + object_record(4, "!P!3\n!P!-1\n"),
         "Record 3 (WZDBObject, id 4) holds its field P twice."},
        {"repeated field of a base class", note_record(4, "!WZDBObject+C!a\n!WZDBObject+C!b\n"),
         "Record 2 (WZDBNote, id 4) holds its field WZDBObject+C twice."},
        {"repeated field after an unknown one", note_record(4, "!t!x\n!Future!1\n!t!y\n"),
         "Record 2 (WZDBNote, id 4) holds its field t twice."},
        {"repeated field of the database record", object_record(3) + db_record(9, "!UnID!12\n"),
         "Record 3 (WZDatabase, id 0) holds its field UnID twice."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WZDatabase db("T");
        const std::string failure = read_failure(db, C_Head + db_record(9) + c.records);
        EXPECT_NE(std::string::npos, failure.find(c.names)) << failure;
    }
}

// A block within a record that no member line opens (a "{" line among the
// record's own lines, which the writer never writes: a text of an earlier
// build, or one edited by hand, without a sum) is damage of that record
// alone: the text is refused naming the damage, never read as ending there
// with the records after it dropped untold, and the salvage reads every
// other record, each as its writer wrote it. A record that closes once too
// often is refused the same.
TEST(WZDatabaseRead, ABlockNoMemberOpensIsDamageOfItsRecordAlone)
{
    struct Case
    {
        const char* name;
        std::string inside; // lines inside the third note's record, before its closing line
        std::string told;
        bool damagedRead; // the salvage reads the third note too
    };
    const Case cases[] = {
        {"a bare block", "{\n}\n", "opened by no member line", false},
        {"a bare block of fields", "{\n!t!x\n!Future!1\n}\n", "opened by no member line", false},
        {"a bare block of a class", "{WZDBNote\n!t!x\n}\n", "opened by no member line", false},
        {"nested bare blocks", "{\n{\n!t!x\n}\n{\n}\n}\n", "opened by no member line", false},
        {"a bare block after a field", "!t!x\n{\n}\n", "opened by no member line", false},
        {"an unclosed bare block", "{\n!t!x\n", "Could not find the end of the class marker", false},
        // What it held after the extra closing line is no part of it.
        {"a record closed once too often", "}\n!t!x\n", "closed once too often", true},
    };
    // Five notes as a writer writes them, in a text without its sum (as an
    // earlier build wrote it, or one edited by hand).
    const std::string path = wztest::temp_dir() + "/bare blocks.zavozar";
    {
        wztest::TestClock clock;
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        for (int i = 0; i < 5; ++i)
            dbtest::add_note(db, "n" + std::to_string(i), "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, false));
        ASSERT_EQ(WZErrC_ok, db.unload());
    }
    const std::string saved = wztest::unsummed(wztest::read_file(path));
    const dbtest::NoteRecords records = dbtest::note_records(saved);
    ASSERT_EQ(6u, records.records.size());
    // The third note's record ends with its closing line "}\n".
    const size_t closing = records.records[3].second - 2;
    ASSERT_EQ("}\n", saved.substr(closing, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string(saved).insert(closing, c.inside);
        WZDatabase db("T");
        const std::string failure = read_failure(db, text);
        EXPECT_NE(std::string::npos, failure.find(c.told)) << failure;
        const WZDBSalvage salvage = WZDBSalvage::of_text(db, text);
        std::vector<int> read;
        for (const WZDBSalvage::Record& record : salvage.read_records())
            read.push_back(record.id);
        std::vector<int> expected;
        for (size_t k = 0; k < records.ids.size(); ++k)
            if (k != 2 || c.damagedRead)
                expected.push_back(records.ids[k]);
        EXPECT_EQ(expected, read);
        get_wzerror()->clear_all();
    }
}

// A record that fails after its object was made (in a member block, deep in
// its children) ends the read with the error of where it failed and the way
// it came; the half-read object is deleted (ASan's leak check holds this),
// and the records read before it stay.
TEST(WZDatabaseRead, ARecordThatFailsPartWayIsDeletedAndItsErrorKeepsItsWay)
{
    std::string tooDeep = "@O:\n{WZDBObject\n!I!5\n";
    for (int i = 0; i < 70; ++i)
        tooDeep += "@MC\n{WZDBObject\n";
    for (int i = 0; i < 71; ++i)
        tooDeep += "}\n";
    struct Case
    {
        const char* name;
        std::string records;
        std::string message;
        std::vector<std::string> way; // source files the error passed through
    };
    const Case cases[] = {
        {"managed child of an unknown class",
         "@O:\n{WZDBObject\n!I!5\n@MC\n{NoSuchClass\n}\n}\n",
         "Could not identify object NoSuchClass",
         {"wzobject.cpp", "wzdbobject.cpp", "wzdatabasetext.cpp"}},
        {"managed children nested too deep",
         tooDeep,
         "Managed children nested deeper than 64 levels.",
         {"wzdbobject.cpp", "wzdatabasetext.cpp"}},
        {"copy list entry of another class",
         db_record(9, "@External\n{WZDBObject\n!I!5\n}\n"),
         "Object read failed.",
         {"wzsrlobjectarray.h", "wzdatabasetext.cpp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool partial : {false, true}) {
            SCOPED_TRACE(partial ? "journal" : "document");
            WZDatabase db("T");
            std::istringstream is(C_Head + db_record(9) + object_record(3) + c.records + object_record(4));
            std::string location;
            EXPECT_THROW(
                {
                    try {
                        (void)db.read(is, partial, true); // the refusal is the point
                    } catch (WZErrDetails& thrown) {
                        location = thrown.get_location();
                        throw;
                    }
                },
                WZErrDetails);
            EXPECT_NE(std::string::npos, dbtest::take_error_text().find(c.message));
            for (const std::string& file : c.way)
                EXPECT_NE(std::string::npos, location.find(file + ":")) << location;
            EXPECT_NE(nullptr, db.get_object_by_id(3));
            EXPECT_EQ(nullptr, db.get_object_by_id(5));
            EXPECT_EQ(nullptr, db.get_object_by_id(4));
        }
    }
    // The depth of nesting is counted back down on the way out: a document
    // with children nested to the limit still reads after the failures.
    std::string deep = "@O:\n{WZDBObject\n!I!6\n";
    for (int i = 0; i < 63; ++i)
        deep += "@MC\n{WZDBObject\n";
    for (int i = 0; i < 64; ++i)
        deep += "}\n";
    WZDatabase db("T");
    EXPECT_EQ("", read_failure(db, C_Head + db_record(9) + deep));
    EXPECT_NE(nullptr, db.get_object_by_id(6));
}

namespace {

// The values of the text fields a NUL is put into: each is two parts, and
// the file holds a NUL between them.
struct NulField
{
    const char* name;
    std::string first;
    std::string second;
    std::string whole() const { return first + second; }
};

const NulField C_NulFields[] = {
    {"a note's text", "Practise the seven", " times table"},
    {"a script's name", "on_", "startup"},
    {"a script's text", "WZSet('ran',", " 'yes');"},
};

// A note's text and the name and text of an object's one script, as read.
std::vector<std::string> nul_field_values(const WZDBNote& note, const WZDBObject& scripted)
{
    const WZDBScript* script = scripted.get_nscripts() == 1 ? scripted.get_script_no(0) : nullptr;
    return {note.get_text(), script ? script->get_name() : "(no script)", script ? script->get_script() : ""};
}

} // namespace

// A NUL that came into a text field (a note's text, a script's name or text)
// by another program that wrote the text is dropped when the document is
// read, as the writer drops it (one that a disk wrote into a saved text
// after its save is refused by its sum, see WZDatabaseDamage): nothing after it is lost, and the next save writes the
// field whole. The document's block reader and the line-by-line reader of
// one record give the same values, each the field with its NUL taken out.
TEST(WZDatabaseRead, ANulInATextFieldIsDroppedAndNothingAfterItIsLost)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/nulfield.zavozar";
    std::vector<std::string> expected;
    for (const NulField& field : C_NulFields)
        expected.push_back(field.whole());
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        dbtest::add_objects(db, 1);
        db.get_object_by_index(1)->add_script(new WZDBScript(C_NulFields[1].whole(), C_NulFields[2].whole()));
        ASSERT_EQ(WZErrC_ok, db.add_note(C_NulFields[0].whole()));
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    }
    std::string text = wztest::read_file(path);
    for (const NulField& field : C_NulFields) {
        const size_t at = text.find(field.whole());
        ASSERT_NE(std::string::npos, at) << field.name;
        text.insert(at + field.first.size(), 1, '\0');
    }
    // Two NULs in a row and one at the end of the field too.
    const size_t note = text.find(C_NulFields[0].first);
    text.insert(note + 8, std::string(2, '\0'));
    text.insert(text.find('\n', note), 1, '\0');
    // As another program writes it, summed.
    wztest::write_file(path, wztest::resummed(text));

    // The general way: each record read line by line on its own.
    std::vector<std::unique_ptr<WZObject>> records;
    for (size_t at = text.find("\n{"); at != std::string::npos; at = text.find("\n{", at + 1)) {
        if (text.compare(at, 8, "\n{WZDBOb") != 0 && text.compare(at, 9, "\n{WZDBNot") != 0)
            continue; // the database record, and blocks within a record
        std::unique_ptr<WZObject> made;
        ASSERT_EQ(WZErrC_ok, WZObject::object_from_string(text.substr(at + 1), made, 0));
        records.push_back(std::move(made));
    }
    const WZDBNote* lineNote = nullptr;
    const WZDBObject* lineScripted = nullptr;
    for (const auto& record : records) {
        if (auto* n = dynamic_cast<const WZDBNote*>(record.get()))
            lineNote = n;
        else if (auto* o = dynamic_cast<const WZDBObject*>(record.get()); o && o->get_nscripts() > 0)
            lineScripted = o;
    }
    ASSERT_NE(nullptr, lineNote);
    ASSERT_NE(nullptr, lineScripted);
    EXPECT_EQ(expected, nul_field_values(*lineNote, *lineScripted)) << "read line by line";

    // The document's way, in blocks.
    WZDatabase loaded("T");
    ASSERT_EQ(WZErrC_ok, loaded.load(path, false, "", true, false, false)) << dbtest::take_error_text();
    ASSERT_EQ(1, loaded.get_nnotes());
    EXPECT_EQ(expected, nul_field_values(*loaded.get_note_no(0), *loaded.get_object_by_index(1))) << "read in blocks";

    // The next save writes every field whole, and no NUL.
    ASSERT_EQ(WZErrC_ok, loaded.add_note("later"));
    ASSERT_EQ(WZErrC_ok, loaded.save(false, false, false));
    const std::string saved = wztest::read_file(path);
    EXPECT_EQ(std::string::npos, saved.find('\0'));
    for (const NulField& field : C_NulFields)
        EXPECT_NE(std::string::npos, saved.find(field.whole())) << field.name;
    EXPECT_EQ(WZErrC_ok, loaded.unload());
}

TEST(WZDatabaseRead, AcceptedTextsWriteBackAndReadTheSame)
{
    struct Case
    {
        const char* name;
        std::string records;
    };
    const Case cases[] = {
        {"repeated id of the same class", object_record(3, "!S!D\n") + object_record(3)},
        {"notes and objects", object_record(3) + note_record(4, "!t!x\n") + note_record(4, "!t!y\n")},
        {"unknown entries", note_record(5, "!Future!1\n@Later\n{WZDBObject\n}\n")},
        {"an unknown entry repeated", note_record(5, "!Future!1\n!t!x\n!Future!2\n@Later\n{WZDBObject\n}\n"
                                                     "@Later\n{WZDBNote\n}\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WZDatabase first("T");
        ASSERT_EQ("", read_failure(first, C_Head + db_record(9) + c.records));
        const std::string text = dbtest::text_of(first);
        WZDatabase second("T");
        ASSERT_EQ("", read_failure(second, text));
        EXPECT_EQ(text, dbtest::text_of(second));
        for (int i = 1; i < second.get_nobjects(); ++i)
            EXPECT_EQ(second.get_object_by_index(i), second.get_object_by_id(second.get_object_by_index(i)->get_id()));
    }
}

// replace_object gives an id to an object of another class: a journal carries
// that record, and replaying it puts the new object in the old one's place.
TEST(WZDatabaseRead, JournalRecordOfAnotherClassReplacesTheObject)
{
    WZDatabase db("T");
    ASSERT_EQ("", read_failure(db, C_Head + db_record(9) + object_record(3) + object_record(4)));
    ASSERT_EQ("", read_failure(db, C_Head + note_record(3, "!t!replaced\n"), true));
    ASSERT_EQ(3, db.get_nobjects());
    const WZDBNote* note = dynamic_cast<const WZDBNote*>(db.get_object_by_index(1));
    ASSERT_NE(nullptr, note);
    EXPECT_EQ(3, note->get_id());
    EXPECT_EQ("replaced", note->get_text());
    EXPECT_EQ(note, db.get_object_by_id(3));
}

// Entries of the database record that this build does not handle (blocks
// of a newer program, variables) stay with the document: replaying a journal that does
// not carry the database record keeps them. What the database holds shows in
// its dump.

TEST(WZDatabaseKeptEntries, UnhandledEntriesOfTheDatabaseRecordSurviveAJournalReplay)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/rev7kept.zavozar";
    const std::string external = "@Elsewhere\n{RevCopyOfSomewhere\n!Target!cloud\n}\n";
    wztest::write_file(path, "WZDatabase:7685\n!Version!0\n@O:\n{WZDatabase\n!UnID!2\n!AppType!T\n" + external
                                 + "!Kept!kept:1\n!I!0\n}\n@O:\n{WZDBObject\n!I!1\n}\n");
    {
        // An edit of the object alone is journalled; the run then ends
        // without a save.
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, false, false));
        ASSERT_EQ(WZErrC_ok, db.edit_object(1, false, -1));
        ASSERT_EQ(WZErrC_ok, db.commit_object(1, "Edit"));
    }
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, true, false));
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    const std::string saved = wztest::read_file(path);
    EXPECT_NE(std::string::npos, saved.find(external)) << saved;
    EXPECT_NE(std::string::npos, saved.find("!Kept!kept:1\n")) << saved;
    get_wzerror()->clear_all();
}

TEST(WZDatabaseKeptEntries, TheDumpListsTheNotesBesideTheObjects)
{
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load("", false, "", false, false, false));
    WZDBNote* note = new WZDBNote();
    ASSERT_EQ(WZErrC_ok, db.add_object(note, &db, WZDatabase::C_NoteTag, "", -1, "", -1));
    std::ostringstream os;
    db.dump(os, 0);
    const std::string text = os.str();
    const size_t objects = text.find(" object[0]:");
    const size_t notes = text.find(" note[0]:");
    ASSERT_NE(std::string::npos, objects) << text;
    ASSERT_NE(std::string::npos, notes) << text;
    EXPECT_LT(objects, notes);
    EXPECT_NE(std::string::npos, text.find(std::to_string(note->get_id()), notes));
}

// A whole text ends with its sum. A document changed in place after it was
// saved (a disk, a syncing program, zeros a crash left) is refused as
// damaged, so that the load window asks about the corrupt file, rather than
// read without the records the change took; one made by an earlier build or
// by hand (no sum) reads as before, and so does an edited one once its sum
// line is taken out.

namespace {

// A saved document of notes, each added as a step of its own (named ones
// leave the journal mark at the text's end); its text and notes as saved.
struct SavedNotes
{
    std::string text;
    std::map<int, std::string> notes;
};

SavedNotes saved_notes(int count, bool named)
{
    dbtest::Doc doc;
    for (int k = 1; k <= count; ++k)
        dbtest::add_note(doc.db, "step " + std::to_string(k) + " " + std::string(static_cast<size_t>(k % 9 * 4), 'a'),
                         named ? "Add x" + std::to_string(k) : std::string());
    EXPECT_EQ(WZErrC_ok, doc.db.save(false, false, false));
    SavedNotes saved{wztest::read_file(doc.path), dbtest::living_notes(doc.db)};
    EXPECT_EQ(static_cast<size_t>(count), saved.notes.size());
    EXPECT_EQ(WZErrC_ok, doc.db.unload());
    return saved;
}

// Loads the text as the document at a fresh path: its value, and the notes
// it holds once loaded.
int load_text(const std::string& text, std::map<int, std::string>& notes, std::string* path = nullptr)
{
    const std::string file = wztest::temp_dir() + "/doc.zavozar";
    wztest::write_file(file, text);
    if (path != nullptr)
        *path = file;
    WZDatabase db("T");
    const int value = dbtest::value_of([&] { return db.load(file, false, "", true, false, false); });
    notes = db.is_loaded() ? dbtest::living_notes(db) : std::map<int, std::string>();
    return value;
}

} // namespace

TEST(WZDatabaseDamage, DamageInPlaceAcrossRecordsIsRefusedOrLosesNothing)
{
    wztest::TestClock clock;
    enum class Kind { Zeros, Xs, Spaces, OtherRecords };
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Zeros, "zeros"}, {Kind::Xs, "X"}, {Kind::Spaces, "spaces"}, {Kind::OtherRecords, "other records"}};
    for (const auto& [count, named] : {std::pair<int, bool>(3, false), std::pair<int, bool>(60, true)}) {
        const SavedNotes saved = saved_notes(count, named);
        const std::string& text = saved.text;
        // Where one record ends and the next line begins: "}\n" then a
        // record or the lines after the last one.
        std::vector<size_t> ends;
        for (size_t at = text.find("}\n"); at != std::string::npos; at = text.find("}\n", at + 1))
            if (at + 2 < text.size() && (text[at + 2] == '@' || text[at + 2] == '!'))
                ends.push_back(at + 1);
        ASSERT_GE(ends.size(), static_cast<size_t>(count));
        const size_t picked[] = {ends.front(), ends[ends.size() / 2], ends.back()};
        for (const size_t end : picked) {
            for (const size_t length : {size_t(8), size_t(64), size_t(200)}) {
                // Across the end, from the next line on, and up to the end.
                const size_t starts[] = {end > length / 2 ? end - length / 2 : 0, end + 1,
                                         end + 1 > length ? end + 1 - length : 0};
                for (const size_t start : starts) {
                    const size_t size = std::min(length, text.size() - start);
                    for (const auto& [kind, kindName] : kinds) {
                        std::string damaged = text;
                        if (kind == Kind::OtherRecords) {
                            // Bytes of the records about another end.
                            const size_t from = (end == ends.front() ? ends[ends.size() / 2] : ends.front()) + 1;
                            damaged.replace(start, size, text.substr(std::min(from, text.size() - size), size));
                        } else {
                            const char fill = kind == Kind::Zeros ? '\0' : kind == Kind::Xs ? 'X' : ' ';
                            damaged.replace(start, size, size, fill);
                        }
                        if (damaged == text)
                            continue;
                        SCOPED_TRACE(std::to_string(count) + " notes, " + std::to_string(size) + " bytes of " + kindName
                                     + " at " + std::to_string(start) + " (a record ends at " + std::to_string(end)
                                     + ")");
                        std::map<int, std::string> loaded;
                        if (!iswzwarn(load_text(damaged, loaded)))
                            EXPECT_EQ(saved.notes, loaded) << "loaded without some of what was saved";
                        get_wzerror()->clear_all();
                    }
                }
            }
        }
    }
}

TEST(WZDatabaseDamage, AnEditedDocumentIsRefusedNamingItAndReadsOnceItsSumLinesAreRemoved)
{
    wztest::TestClock clock;
    const SavedNotes saved = saved_notes(3, true);
    const size_t at = saved.text.find("step 2 ");
    ASSERT_NE(std::string::npos, at);
    const size_t lastLine = saved.text.rfind('\n', saved.text.size() - 2) + 1;
    struct Case
    {
        const char* name;
        std::string text;
        std::string system;
    };
    const Case cases[] = {
        {"a note's text changed", std::string(saved.text).replace(at, 4, "STEP"), "does not match its sum"},
        {"a line added at the end", saved.text + "a line added by hand\n", "ends without it"},
        {"its last line taken out", saved.text.substr(0, lastLine), "does not match its sum"},
        {"its sum taken out", wztest::unsummed(saved.text).insert(27, "!TextSum!follows\n"), "ends without it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, std::string> loaded;
        std::string path;
        ASSERT_TRUE(iswzwarn(load_text(c.text, loaded, &path)));
        // Refused as damage is: the load window asks about a corrupt file.
        EXPECT_EQ(WZDatabase::WZErrC_CorruptDatabase, get_wzerror()->get_code());
        const std::string user = get_wzerror()->get_details(WZErrAspectUser);
        EXPECT_EQ(0u, user.find(path + " contains invalid data: it was changed after it was saved")) << user;
        EXPECT_NE(std::string::npos, user.find("If you edited it by hand, remove its lines that start with "
                                               "\"!TextSum!\""))
            << user;
        const std::string system = dbtest::take_error_text();
        EXPECT_NE(std::string::npos, system.find(c.system)) << system;
        // The way in for the person who edited it.
        ASSERT_EQ(WZErrC_ok, load_text(wztest::unsummed(c.text), loaded)) << dbtest::take_error_text();
        std::map<int, std::string> expected = saved.notes;
        if (c.text.find("STEP 2 ") != std::string::npos)
            for (auto& note : expected)
                if (note.second.compare(0, 7, "step 2 ") == 0)
                    note.second.replace(0, 4, "STEP");
        EXPECT_EQ(expected, loaded);
    }
}

TEST(WZDatabaseDamage, ATextWithoutASumReadsAsBeforeAndTheNextSaveSumsIt)
{
    wztest::TestClock clock;
    const SavedNotes saved = saved_notes(4, true);
    const std::string plain = wztest::unsummed(saved.text);
    ASSERT_NE(saved.text, plain);
    const size_t sumAt = saved.text.rfind("!TextSum!");
    const std::string line = saved.text.substr(sumAt, saved.text.find('\n', sumAt) + 1 - sumAt);
    const size_t second = plain.find("@O:", plain.find("@O:") + 1);
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"an earlier build's text", plain},
        {"a sum among the records", plain.substr(0, second) + line + plain.substr(second)},
        {"a wrong sum among the records",
         plain.substr(0, second) + "!TextSum!1:w0123456789abcdef\n" + plain.substr(second)},
        {"a line added after an earlier build's text", plain + "a line added by hand\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        std::map<int, std::string> loaded;
        ASSERT_EQ(WZErrC_ok, load_text(c.text, loaded, &path)) << dbtest::take_error_text();
        EXPECT_EQ(saved.notes, loaded);
        // Saved again: its sum in its place, no other, right for its text.
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, false, false));
        db.mark_changed(WZ_HERE, true);
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
        const std::string again = wztest::read_file(path);
        EXPECT_EQ(wztest::resummed(wztest::unsummed(again)), again);
        EXPECT_EQ(std::string::npos, wztest::unsummed(again).find("!TextSum!")) << again;
        EXPECT_EQ(WZErrC_ok, db.unload());
    }
}

// Every whole text the program writes carries its sum, right for the text,
// and its count of records, with the journal mark (where there is one)
// still its last line, where every build reads it; the journal's chunks
// carry none.
TEST(WZDatabaseDamage, EveryWholeTextWrittenCarriesItsRightSum)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    dbtest::add_note(doc.db, "first", "Add first");
    ASSERT_EQ(WZErrC_ok, doc.db.save(false, false, true));
    dbtest::add_note(doc.db, "second", "Add second");
    ASSERT_EQ(WZErrC_ok, doc.db.save_snapshot(false));
    dbtest::add_note(doc.db, "third", "Add third");
    const std::string journal = wztest::read_file(WZDatabase::partial_name(doc.path));
    ASSERT_NE("", journal);
    EXPECT_EQ(std::string::npos, journal.find("!TextSum!"));

    const std::string exported = wztest::temp_dir() + "/exported.zavozar";
    ASSERT_EQ(WZErrC_ok, doc.db.export_db(exported, nullptr, false, ""));
    std::string copy;
    ASSERT_EQ(WZErrC_ok, doc.db.export_db("", &copy, false, ""));
    const std::string savedAs = wztest::temp_dir() + "/saved as.zavozar";
    ASSERT_EQ(WZErrC_ok, doc.db.save_as(savedAs, false));
    const std::string scratch = WZDatabase::get_scratch_name(doc.path);
    struct Case
    {
        const char* name;
        std::string text;
        bool marked;
    };
    const Case cases[] = {
        {"the document", wztest::read_file(doc.path), true},
        {"its last-known-good copy", wztest::read_file(scratch + ".lkg"), true},
        {"its backup", wztest::read_file(scratch + ".bk0"), true},
        {"the text written", dbtest::text_of(doc.db), false},
        {"an export", wztest::read_file(exported), false},
        {"the copy for the other devices", copy, false},
        {"the document saved as", wztest::read_file(savedAs), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE("", c.text);
        std::istringstream is(c.text);
        WZDBTextSum summed(*is.rdbuf());
        char buffer[4096];
        while (summed.sgetn(buffer, sizeof buffer) > 0) {
        }
        EXPECT_EQ(WZDBTextSum::Verdict::Right, summed.finish());
        const std::vector<std::string> lines = lines_of(c.text);
        ASSERT_GE(lines.size(), 2u);
        const std::string& sumLine = c.marked ? lines[lines.size() - 2] : lines.back();
        EXPECT_EQ(0u, sumLine.find("!TextSum!")) << sumLine;
        EXPECT_EQ("!TextSum!follows", lines[2]);
        EXPECT_EQ("!TextSum!records:" + std::to_string(std::count(lines.begin(), lines.end(), "@O:")), lines[3]);
        if (c.marked)
            EXPECT_EQ(0u, lines.back().find("!JournalMark!")) << lines.back();
    }
    EXPECT_NE("", WZDBLineage::document_mark(savedAs));
    EXPECT_EQ(WZErrC_ok, doc.db.unload());
}

// The engine's error codes: registered in one run of consecutive numbers,
// in their documented order, each under its own name with its message.

TEST(WZDatabaseCodes, EngineCodesInOrderWithNamesAndMessages)
{
    struct Code
    {
        int number;
        const char* name;
        const char* message;
    };
    const Code codes[] = {
        {WZDatabase::WZErrC_NotADatabase, "WZErrC_NotADatabase", "The specified file is not a WZDatabase file."},
        {WZDatabase::WZErrC_InvalidDatabaseVersion, "WZErrC_InvalidDatabaseVersion",
         "The database file version is not recognised."},
        {WZDatabase::WZErrC_NewerAppVersion, "WZErrC_NewerAppVersion",
         "The database file was written with a newer version of the app."},
        {WZDatabase::WZErrC_ObjectIdNotFound, "WZErrC_ObjectIdNotFound",
         "Could not find the specified object ID in the database."},
        {WZDatabase::WZErrC_CorruptDatabase, "WZErrC_CorruptDatabase", "Corrupt database file."},
        {WZDatabase::WZErrC_CorruptPartial, "WZErrC_CorruptPartial", "Corrupt database session file."},
        {WZDatabase::WZErrC_Intermediate, "WZErrC_Intermediate", "Some files still remain from last session."},
        {WZDatabase::WZErrC_DatabaseNotLoaded, "WZErrC_DatabaseNotLoaded", "No database file loaded."},
        {WZDatabase::WZErrC_DatabaseReadOnly, "WZErrC_DatabaseReadOnly", "Database opened read-only."},
        {WZDatabase::WZErrC_DatabaseAlreadyLoaded, "WZErrC_DatabaseAlreadyLoaded", "Database file already loaded."},
        {WZDatabase::WZErrC_WrongAppType, "WZErrC_WrongAppType", "Database file for different application type."},
        {WZDatabase::WZErrC_InvalidObjectSpec, "WZErrC_InvalidObjectSpec",
         "Cannot use that object spec with this type of object."},
        {WZDatabase::WZErrC_UnfilledVariables, "WZErrC_UnfilledVariables", "Not all variables have been filled in."},
        {WZDatabase::WZErrC_ExtraVariables, "WZErrC_ExtraVariables", "This object has extra un-needed variables."},
        {WZDatabase::WZErrC_InvalidChild, "WZErrC_InvalidChild", "This object type cannot have a child of that type."},
        {WZLockable::WZErrC_ObjectNotLocked, "WZErrC_ObjectNotLocked",
         "Attempting to edit a record that is not locked."},
        {WZLockable::WZErrC_ObjectLocked, "WZErrC_ObjectLocked", "The specified record is locked elsewhere."},
    };
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        const Code& c = codes[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codes[0].number + static_cast<int>(i), c.number);
        EXPECT_EQ(c.name, get_wzerror()->get_code(c.number).get_name());
        EXPECT_EQ(c.message, get_wzerror()->get_code(c.number).get_description());
    }
}
