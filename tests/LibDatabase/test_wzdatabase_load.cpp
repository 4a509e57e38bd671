// Opening, creating, replacing and closing a document.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Puts documents on disk in a temporary directory and checks how a WZDatabase opens, creates,
// replaces and unloads them. saved_document writes a valid file with one database and returns its
// path; a test may then damage that file or put ".new" and ".old" files beside it before a second
// database opens it. Calls expected to be refused go through outcome_of, which turns a returned
// code or a thrown WZErrDetails into one Outcome and empties the pending error, so that the next
// call is judged by its own texts.
bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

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
        // The thrown details are not read here; the code comes from the pending error, so thrown
        // and returned refusals can both be tested with iswzwarn.
        result.value = wzerrorvalue();
    }
    // Checked on both paths, since a call may return a code and still leave an error pending.
    // Without one, both texts stay empty.
    if (get_wzerror()->is_error()) {
        // Read before take_error_text, which clears the error and would take the user text with
        // it.
        result.user = get_wzerror()->get_details(WZErrAspectUser);
        result.system = dbtest::take_error_text();
    }
    return result;
}

// The database is local, so it is gone before the caller opens the file. The result is an empty
// string if the document can't be created.
std::string saved_document(int objects)
{
    const std::string path = wztest::temp_dir() + "/doc.zavozar";
    WZDatabase db("T");
    if (db.create(path, false) != WZErrC_ok)
        return std::string();
    dbtest::add_objects(db, objects);
    db.save(true, false, false);
    return path;
}

} // namespace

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
        // The name given here ends up in the file, which is how a "T" database can tell that the
        // document belongs to another application.
        WZDatabase db("Other");
        ASSERT_EQ(WZErrC_ok, db.create(otherType, false));
    }
    struct Case
    {
        const char* name;
        std::string path;
        std::string system;
        // When empty, the user text is not compared.
        std::string user;
        // A warning doesn't always mean that nothing was loaded: the file of another application
        // is reported and yet stays open.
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
    // A second, still empty database, so the refusal comes from the file on disk and not from a
    // document already loaded.
    WZDatabase fresh("T");
    // From here on this local hides the exists() helper.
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
    // Position 0 means that the file starts with this header, so load itself has written the new
    // document; the test never calls save.
    EXPECT_EQ(0u, wztest::read_file(path).find("WZDatabase:7685\n!Version!0\n@O:\n{WZDatabase\n"));
}

TEST(WZDatabaseLoad, TemplateIsCopiedLoadedAndSaved)
{
    const std::string templ = saved_document(3);
    const std::string path = wztest::temp_dir() + "/fromtemplate.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(path, true, templ, true, false, false));
    // The three objects of the template plus the database itself, which counts as an object.
    EXPECT_EQ(4, db.get_nobjects());
    EXPECT_FALSE(db.get_write_host().empty());
}

TEST(WZDatabaseLoad, CleanOpenRemovesLeftOversAndUnloadRemovesIntermediateFiles)
{
    const std::string path = saved_document(1);
    wztest::write_file(path + ".new", "partial");
    wztest::write_file(path + ".old", "previous");
    WZDatabase db("T");
    // The last argument asks for the cleaning; the other loads pass false.
    ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, false, true));
    EXPECT_FALSE(exists(path + ".new"));
    EXPECT_FALSE(exists(path + ".old"));
    dbtest::add_objects(db, 1);
    ASSERT_EQ(WZErrC_ok, db.save(true, false, false));
    // Fetched while the document is open, because the path is needed after unload to check that
    // the file is gone.
    const std::string base = db.get_base_file();
    EXPECT_TRUE(exists(base));
    ASSERT_EQ(WZErrC_ok, db.unload());
    EXPECT_FALSE(db.is_loaded());
    // Only the database itself is left of the three objects held before.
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
    // Five added objects and the database, in place of the three held before.
    EXPECT_EQ(6, db.get_nobjects());
    EXPECT_EQ(path, db.get_filename());
    EXPECT_FALSE(db.needs_save());

    const Outcome bad = outcome_of([&] { return db.replace_file("no database here"); });
    EXPECT_TRUE(iswzwarn(bad.value));
    // The returned value also carries the warning level, so the bare code is extracted before
    // comparing.
    EXPECT_EQ(WZDatabase::WZErrC_DatabaseNotLoaded, WZErrDetails::compute_code(bad.value));
    EXPECT_TRUE(db.is_loaded());
    // Back to the two objects and the database of the saved document, not the six taken in above.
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
