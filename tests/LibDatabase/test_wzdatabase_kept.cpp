// Entries of the database record that this build does not handle (external
// copies, variables) stay with the document: replaying a journal that does
// not carry the database record keeps them. What the database holds shows in
// its dump.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(WZDatabaseKeptEntries, UnhandledEntriesOfTheDatabaseRecordSurviveAJournalReplay)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/rev7kept.zavozar";
    const std::string external = "@External\n{RevCopyOfSomewhere\n!Target!cloud\n}\n";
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
