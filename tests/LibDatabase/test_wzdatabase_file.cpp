// The database document on disk: the text it writes, what reading refuses,
// and creating, loading and closing a document.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDate/date/wzdateutils.h"
#include "tests/common/wztest.h"
#include "tests/LibDatabase/dbtestutil.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream is(text);
    // getline drops the line ends, so "a\nb\n" gives {a, b} with no empty entry after the last
    // newline; a comparison of these lines cannot tell whether the text ends in one.
    for (std::string line; std::getline(is, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(WZDatabaseFile, NewDatabaseWritesHeaderAndDatabaseRecord)
{
    wztest::TestClock clock;
    WZDatabase db("T");
    std::ostringstream os;
    os << db;
    const std::vector<std::string> lines = lines_of(os.str());
    std::ostringstream blank;
    // The blank date and the creation time go through the same stream operator as a date printed
    // anywhere, so the expected lines hold no date format of their own.
    blank << WZDate(WZDate::E_Blank);
    std::ostringstream created;
    created << db.get_create_time();
    // The whole vector is compared, so order and repeats count: !AppType! has to appear twice,
    // before !Comment! and after !WriteHost!.
    const std::vector<std::string> expected = {
        "WZDatabase:7685",
        "!Version!0",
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
    };
    EXPECT_EQ(expected, lines);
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
    // The database record counts as an object: 1 + 3 added = 4.
    EXPECT_EQ(4, loaded.get_nobjects());
    EXPECT_EQ("hello", loaded.get_comment());
    // A new document starts with !UnID!1 and its own record has id 0; the three objects take ids 1
    // to 3, which leaves 4 as the next.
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
    // A class line alone is not enough: without the WZDatabase header line the name stays empty,
    // as for a missing file.
    wztest::write_file(dir + "/other", "something else\n{WZDatabase\n");
    EXPECT_EQ("", db.first_object(dir + "/other"));
    // Blanks and carriage returns around the header and the class name are dropped, and no @O:
    // line is needed before the brace.
    wztest::write_file(dir + "/spaced", "WZDatabase:7685 \r\n!Version!0\n\t {MathsDB \r\n");
    EXPECT_EQ("MathsDB", db.first_object(dir + "/spaced"));
}
