// The note and query registries of a document: look-ups by id, deleting a
// query as one undoable operation, and the note-link setting.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzquery.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The value and message of a step that returns or throws an error record.
template <class F>
std::pair<int, std::string> outcome(F step)
{
    // The step has to finish before the text is taken, since the text is whatever error that step
    // left behind. Taking it here also hands each caller the value and message as one pair.
    const int value = dbtest::value_of(step);
    return {value, dbtest::take_error_text()};
}

// A saved document holding one note and one query "Daily", each added as
// its own operation.
struct RegistryDoc : dbtest::Doc
{
    // The note goes in before the query, so "Add query" is the newest operation when a test
    // starts, and tests rely on that name after an undo or a refused deletion. A query that could
    // not be added still belongs to this constructor, which deletes it and leaves queryId at -1
    // for the tests to catch with ASSERT_GE.
    RegistryDoc()
    {
        noteId = dbtest::add_note(db, "remember", "Add note");
        WZQuery* query = db.create_query();
        query->set_name("Daily");
        query->set_text("Field: Title=Name, From=name;");
        if (db.add_query(query) == WZErrC_ok)
            queryId = query->get_id();
        else
            delete query;
    }
    int noteId = -1;
    int queryId = -1;
};

// Null counts as not deleted, so expecting true also proves that the object can still be found by
// its id.
bool is_deleted(const WZDBObject* object)
{
    return object != nullptr && object->get_obj_state() == WZDBObject::E_Deleted;
}

} // namespace

TEST(WZDatabaseRegistry, LookUpsByIdFindOnlyObjectsOfTheirOwnKind)
{
    wztest::TestClock clock;
    RegistryDoc doc;
    ASSERT_GE(doc.noteId, 0);
    ASSERT_GE(doc.queryId, 0);
    struct Row
    {
        const char* name;
        int id;
        bool isNote;
        bool isQuery;
    };
    const Row rows[] = {
        {"a note's id finds the note only", doc.noteId, true, false},
        {"a query's id finds the query only", doc.queryId, false, true},
        {"the database object is neither", 0, false, false},
        {"an id never given is neither", 9999, false, false},
        {"a negative id is neither", -1, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both look-ups get the same id in each row, so one that ignored the object's kind would
        // fail on the note's or the query's row.
        WZDBNote* note = doc.db.get_note_id(row.id);
        WZQuery* query = doc.db.get_query_id(row.id);
        EXPECT_EQ(note != nullptr, row.isNote);
        EXPECT_EQ(query != nullptr, row.isQuery);
        if (note) {
            EXPECT_EQ(note->get_id(), row.id);
            EXPECT_EQ(note->get_text(), "remember");
        }
        if (query) {
            // Compares pointers: the look-ups by id and by name must reach the same object, not
            // two equal ones.
            EXPECT_EQ(query, doc.db.get_query_by_name("Daily"));
        }
    }
}

TEST(WZDatabaseRegistry, DeletingAQueryIsOneOperationUndoneAndRedoneByName)
{
    wztest::TestClock clock;
    RegistryDoc doc;
    ASSERT_GE(doc.queryId, 0);
    ASSERT_EQ(doc.db.get_nqueries(), 1);

    ASSERT_EQ(doc.db.delete_query(doc.queryId), WZErrC_ok);
    EXPECT_EQ(doc.db.get_nqueries(), 0);
    EXPECT_EQ(doc.db.get_query_by_name("Daily"), nullptr);
    // Deletion only marks the object: the count and the search by name leave it out, while
    // get_object_by_id still returns it in the deleted state.
    EXPECT_TRUE(is_deleted(doc.db.get_object_by_id(doc.queryId)));
    EXPECT_EQ(doc.db.get_undo_operation(), "Delete query");
    // The note stays untouched.
    EXPECT_EQ(dbtest::note_text(doc.db, doc.noteId), "remember");

    // One undo brings the query back whole; the addition before it stays.
    ASSERT_EQ(doc.db.undo(), WZErrC_ok);
    EXPECT_EQ(doc.db.get_redo_operation(), "Delete query");
    // The operations were "Add note", "Add query", "Delete query"; undoing one leaves "Add query"
    // as the next to undo.
    EXPECT_EQ(doc.db.get_undo_operation(), "Add query");
    ASSERT_EQ(doc.db.get_nqueries(), 1);
    const WZQuery* back = doc.db.get_query_id(doc.queryId);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(is_deleted(back));
    EXPECT_EQ(back->get_name(), "Daily");
    EXPECT_EQ(back->get_text(), "Field: Title=Name, From=name;");

    ASSERT_EQ(doc.db.redo(), WZErrC_ok);
    EXPECT_EQ(doc.db.get_nqueries(), 0);
    EXPECT_TRUE(is_deleted(doc.db.get_object_by_id(doc.queryId)));
    EXPECT_EQ(doc.db.get_undo_operation(), "Delete query");
}

TEST(WZDatabaseRegistry, DeletingAQueryTakesAnyObjectIdAndPassesFailuresOn)
{
    wztest::TestClock clock;
    {
        SCOPED_TRACE("a note's id deletes the note under the query's operation");
        RegistryDoc doc;
        // The kind behind the id is not checked, so the note goes, the query count stays at 1 and
        // the operation keeps its fixed name.
        ASSERT_EQ(doc.db.delete_query(doc.noteId), WZErrC_ok);
        EXPECT_EQ(dbtest::note_text(doc.db, doc.noteId), "<deleted>");
        EXPECT_EQ(doc.db.get_nnotes(), 0);
        EXPECT_EQ(doc.db.get_nqueries(), 1);
        EXPECT_EQ(doc.db.get_undo_operation(), "Delete query");
    }
    {
        SCOPED_TRACE("an unknown id fails and records nothing");
        RegistryDoc doc;
        const auto result = outcome([&] { return doc.db.delete_query(9999); });
        // The value carries a severity besides the code, so compute_code extracts the part to
        // compare.
        EXPECT_EQ(WZErrDetails::compute_code(result.first), WZDatabase::WZErrC_ObjectIdNotFound);
        EXPECT_EQ(result.second, "Could not delete - Object ID 9999 not found.");
        EXPECT_EQ(doc.db.get_nqueries(), 1);
        // Still the constructor's last operation, which shows that the refused deletion added
        // nothing to undo.
        EXPECT_EQ(doc.db.get_undo_operation(), "Add query");
    }
    {
        SCOPED_TRACE("a database not loaded refuses");
        WZDatabase db("T");
        const auto result = outcome([&] { return db.delete_query(1); });
        EXPECT_EQ(WZErrDetails::compute_code(result.first), WZDatabase::WZErrC_DatabaseNotLoaded);
        // The match is exact, including the two spaces; this database was never given a file.
        EXPECT_EQ(result.second, "Database file  not loaded.");
    }
}

TEST(WZDatabaseRegistry, NoteLinksSplitAtEveryComma)
{
    struct Row
    {
        const char* name;
        const char* setting;
        std::vector<std::string> links;
    };
    // A comma closes a field even when it is empty, but an empty rest after the last comma gives
    // no link. So "a,,b," yields "a", "" and "b", while ",a" yields "" and "a"; by the same rule
    // an empty setting yields none.
    const std::vector<Row> rows = {
        {"no setting gives no link", "", {}},
        {"one link", "http://a", {"http://a"}},
        {"an inner empty field is kept, a trailing one dropped", "a,,b,", {"a", "", "b"}},
        {"a leading empty field is kept", ",a", {"", "a"}},
        {"spaces stay part of the links", " a , b", {" a ", " b"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WZDatabase db("T");
        db.set_noteurl(row.setting);
        // The setting itself comes back unchanged, trailing comma included; only the list drops
        // the empty end.
        EXPECT_EQ(db.get_noteurl(), row.setting);
        EXPECT_EQ(db.get_noteurls(), row.links);
    }
}

TEST(WZDatabaseRegistry, NoteLinkSettingMarksAChangeOnlyWhenItDiffersAndIsSaved)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    doc.db.set_noteurl("a,b");
    EXPECT_TRUE(doc.db.needs_save());
    ASSERT_EQ(doc.db.save(false, false, true), WZErrC_ok);
    // The flag must be clear here, or the check after setting the same value again would prove
    // nothing.
    ASSERT_FALSE(doc.db.needs_save());

    doc.db.set_noteurl("a,b");
    EXPECT_FALSE(doc.db.needs_save());
    doc.db.set_noteurl("a,c");
    EXPECT_TRUE(doc.db.needs_save());
    ASSERT_EQ(doc.db.save(false, false, true), WZErrC_ok);
    ASSERT_EQ(doc.db.unload(), WZErrC_ok);

    // A fresh database reads the file after the first was unloaded, so "a,c" can only come from
    // what the second save wrote.
    WZDatabase again("T");
    ASSERT_EQ(again.read(doc.path, false, false), WZErrC_ok);
    EXPECT_EQ(again.get_noteurl(), "a,c");
}
