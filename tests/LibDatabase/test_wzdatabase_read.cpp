// Reading database text: what is refused, and how records are applied.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// A stored class that is not a database object.
class PlainRecord : public WZObject
{
public:
    PlainRecord() { register_wzobject(); }
    // The caller receives a new object through out as a raw pointer. The second parameter is
    // unnamed, so an object passed there has no effect on the one made.
    static int create_wzobject(WZObject*& out, const WZObject*)
    {
        out = new PlainRecord();
        return WZErrC_ok;
    }
    void register_wzobject() override { register_objectname("DbTestPlainRecord", &PlainRecord::create_wzobject); }
};
// Registers the class by name while the program starts, before the tests run. The row with this
// record in RefusedTexts needs the name to be known: the reader must get as far as the cast to a
// database object, and not stop at an unknown class.
WZObjectPreReg s_plainRecord("DbTestPlainRecord", &PlainRecord::create_wzobject);

const std::string C_Head = "WZDatabase:7685\n!Version!0\n";

// uniqueId is the stored next id, not the id of the record, which is 0 here. So db_record(9) holds
// !UnID!9 and !I!0. Text in extra goes before the id field and must end its own lines.
std::string db_record(int uniqueId, const std::string& extra = "")
{
    return "@O:\n{WZDatabase\n!UnID!" + std::to_string(uniqueId) + "\n!AppType!T\n" + extra + "!I!0\n}\n";
}

// The id comes first and extra follows it, so a field in extra that repeats the id is the second
// one of its record. A line in extra needs its own newline, or the closing brace would run into
// it.
std::string object_record(int id, const std::string& extra = "")
{
    return "@O:\n{WZDBObject\n!I!" + std::to_string(id) + "\n" + extra + "}\n";
}

// Reads text into a fresh database; the system text of the failure, "" on success.
std::string read_failure(WZDatabase& db, const std::string& text, bool partial = false)
{
    // A read can fail in two ways, by returning a warning code or by throwing WZErrDetails. Both
    // end in the same error text, so a test need not know which one a fault takes.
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
    // A row is built from pieces that are accepted elsewhere plus one fault, so the message can be
    // put down to that fault. The truncated row, for example, is a good head and database record
    // followed by an object without its closing brace.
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
        // The message is searched for within the failure text, so other words may stand around it.
        EXPECT_NE(std::string::npos, failure.find(c.message)) << failure;
    }
}

TEST(WZDatabaseRead, AcceptedIdentifierLines)
{
    // Blanks, a tab or a carriage return after the identifier are accepted, the last being what a
    // file with CRLF line ends gives. A blank before it is refused, as RefusedTexts shows.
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
    // Calls read directly because the return code is what matters here, and read_failure passes on
    // nothing but text.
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
    // The highest id read is 9, so a stored 5 rises to 10, while a stored 12 is already above it
    // and stays. The 9 stands between 3 and 4, so taking the last id instead of the highest would
    // give 5 and fail.
    for (const Case c : {Case{5, 10}, Case{12, 12}}) {
        WZDatabase db("T");
        ASSERT_EQ("", read_failure(db, C_Head + db_record(c.storedUnique) + object_record(3) + object_record(9)
                                           + object_record(4)));
        EXPECT_EQ(c.want, db.get_unique_id());
        // The count includes the database itself: one database record and three objects make 4.
        EXPECT_EQ(4, db.get_nobjects());
    }
}

TEST(WZDatabaseRead, RepeatedIdsReadIntoOneObjectAndTheLastDatabaseRecordWins)
{
    WZDatabase db("T");
    // The first record of object 3 marks it deleted and the second has no state field. The object
    // must end as normal, so a later record does not inherit the state an earlier one set.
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
    // No record has the id 77, which makes object 3 an orphan. Its parent becomes 0, the id of the
    // database record, and its container tag X is cleared.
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
    // Looks for the bare name, so the test also fails if the field were carried along as an
    // unknown entry.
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
    // The steps are in seconds, 86400 to a day. The old object is deleted on day 0 and the recent
    // one on day 6, and the full write comes on day 8. Their changes are then 8 and 2 days old, on
    // either side of the 7 day limit.
    clock.advance(6 * 86400);
    recent->set_state(WZDBObject::E_Deleted);
    // Taken after both deletions, so the partial write below has just the later change to the old
    // object to report.
    const long mark = WZUpdateCounter::get_counter(false);
    clock.advance(2 * 86400);
    std::ostringstream full;
    ASSERT_EQ(WZErrC_ok, db.write(full, 0, true, "", -1));
    // The newline in the searched text ends the id, so that id 2 is not found inside id 20.
    EXPECT_EQ(std::string::npos, full.str().find("!I!" + std::to_string(old->get_id()) + "\n"));
    EXPECT_NE(std::string::npos, full.str().find("!I!" + std::to_string(recent->get_id()) + "\n"));
    old->mark_changed("x", false);
    std::ostringstream partial;
    ASSERT_EQ(WZErrC_ok, db.write(partial, mark, false, "", -1));
    // Position 0 means that the partial text starts straight with this record, with no identifier
    // line in front. It also shows that a deleted object changed since the mark is written.
    EXPECT_EQ(0u, partial.str().find("@O:\n{WZDBObject\n!I!" + std::to_string(old->get_id()) + "\n"));
    // The arguments differ from those of the full write above in the last one alone, 3 instead of
    // -1, and that makes the write throw.
    EXPECT_THROW(db.write(full, 0, true, "", 3), WZErrDetails);
    EXPECT_NE(std::string::npos, dbtest::take_error_text().find("You must use a since value of 0"));
}

TEST(WZDatabaseRead, RandomDamageGivesErrorsNotCrashes)
{
    WZDatabase source("T");
    ASSERT_EQ(WZErrC_ok, source.load("", false, "", false, false, false));
    dbtest::add_objects(source, 20);
    // Puts a link into the good text, so that the damage can fall on one too.
    source.get_object_by_index(3)->add_link(5, "l");
    const std::string good = dbtest::text_of(source);
    // A fixed seed repeats the same damage in every run. The generator runs on from round to
    // round, so a failing round can be reproduced only after the rounds before it have drawn their
    // numbers.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        const std::string text = dbtest::damaged(good, round, random);
        WZDatabase db("T");
        // The result is ignored because damaged text may still be readable. The test asks that the
        // call comes back; an exception other than WZErrDetails would escape read_failure and fail
        // it.
        read_failure(db, text);
        get_wzerror()->clear_all();
    }
}

TEST(WZDatabaseRead, ACycleOfParentsLoadsAndDeletes)
{
    WZDatabase db("T");
    // Both parents exist, so neither object is an orphan, yet following parents from either one
    // never reaches the database.
    ASSERT_EQ("", read_failure(db, C_Head + db_record(1) + object_record(3, "!P!4\n") + object_record(4, "!P!3\n")));
    ASSERT_EQ(WZErrC_ok, db.load("", false, "", false, false, false));
    // Deleting 3 takes its child 4 along, and the child of 4 is 3 again. The deletion has to end
    // in spite of that and leave both deleted.
    ASSERT_EQ(WZErrC_ok, db.delete_object(3, ""));
    EXPECT_EQ(WZDBObject::E_Deleted, db.get_object_by_id(3)->get_obj_state());
    EXPECT_EQ(WZDBObject::E_Deleted, db.get_object_by_id(4)->get_obj_state());
}

TEST(WZDatabaseRead, OutlyingIdsAreIndexedToo)
{
    WZDatabase db("T");
    // Four object records hold three different ids, which with the database make 4 objects. The
    // second record of 2000000000 carries the deleted state, so finding that state shows it was
    // read into the existing object.
    ASSERT_EQ("", read_failure(db, C_Head + db_record(1) + object_record(2000000000) + object_record(-7)
                                       + object_record(2000000000, "!S!D\n") + object_record(5)));
    EXPECT_EQ(4, db.get_nobjects());
    ASSERT_NE(nullptr, db.get_object_by_id(2000000000));
    EXPECT_EQ(WZDBObject::E_Deleted, db.get_object_by_id(2000000000)->get_obj_state());
    EXPECT_NE(nullptr, db.get_object_by_id(-7));
    EXPECT_NE(nullptr, db.get_object_by_id(5));
    EXPECT_EQ(nullptr, db.get_object_by_id(6));
    // One above the highest id read; the stored value of 1 is far below it.
    EXPECT_EQ(2000000001, db.get_unique_id());
}

namespace {

std::string note_record(int id, const std::string& extra = "")
{
    // A note carries its id under the prefix of its base class, WZDBObject+I, where a plain object
    // writes I. Fields of the note itself, such as t, have no prefix.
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
    // Record numbers count from 1 and include the database record the loop puts in front. In the
    // first row object 4 is therefore record 2, and the database record that claims its id is
    // record 3.
    const Case cases[] = {
        {"database record with an object's id", object_record(4) + "@O:\n{WZDatabase\n!I!4\n}\n",
         "Record 3 (WZDatabase, id 4)"},
        {"id of an object of another class", object_record(4) + note_record(4), "Record 3 (WZDBNote, id 4)"},
        {"object record under the database's id", object_record(0), "Record 2 (WZDBObject, id 0)"},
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
        // Compares two written texts and not the input, since writing may change the form: two
        // records of object 3 come back as one.
        EXPECT_EQ(text, dbtest::text_of(second));
        // Starts at 1 to pass over the database itself. Finding the same pointer by index and by
        // id shows that no second object hides behind an id.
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
    // Read as a journal, with partial set. In a full read the same change of class under one id is
    // refused, as the row with note 4 after object 4 shows above.
    ASSERT_EQ("", read_failure(db, C_Head + note_record(3, "!t!replaced\n"), true));
    ASSERT_EQ(3, db.get_nobjects());
    // Index 1 is where object 3 stood, so the note must have taken that place and not been added
    // at the end.
    const WZDBNote* note = dynamic_cast<const WZDBNote*>(db.get_object_by_index(1));
    ASSERT_NE(nullptr, note);
    EXPECT_EQ(3, note->get_id());
    EXPECT_EQ("replaced", note->get_text());
    // The lookup by id must lead to the new note too, not to the object it replaced.
    EXPECT_EQ(note, db.get_object_by_id(3));
}
