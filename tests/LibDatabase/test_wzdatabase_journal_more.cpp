// Journal paths beside the main ones: removing the journal by the
// document's name, and an undo base whose text is damaged.
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

using dbtest::add_note;
using dbtest::edit_note;
using dbtest::note_text;

TEST(WZDatabaseJournalRecovery, RemovingTheJournalByNameStartsTheNextOneWithItsHeader)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        bool byPath; // by the document's path, else by the empty name
    } cases[] = {{"by the document's path", true}, {"by the empty name", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::Doc doc;
        const int a = add_note(doc.db, "a", "Add note");
        ASSERT_EQ(doc.db.save(true, false, false), WZErrC_ok);
        const std::string journal = doc.db.get_partial_file();
        ASSERT_TRUE(doc.db.has_partial(doc.path));
        ASSERT_EQ(doc.db.remove_partial(c.byPath ? doc.path : ""), WZErrC_ok);
        EXPECT_FALSE(wz_file_exists(journal));
        EXPECT_FALSE(doc.db.has_partial(doc.path));
        EXPECT_FALSE(doc.db.has_partial(""));

        // The next operation starts a journal that an open can replay.
        edit_note(doc.db, a, "b", "Edit note");
        EXPECT_EQ(wztest::read_file(journal).rfind("WZDatabase:7685\n", 0), 0u);
        WZDatabase reopened("T");
        ASSERT_EQ(reopened.load(doc.path, false, "", true, true, false), WZErrC_ok);
        EXPECT_EQ(note_text(reopened, a), "b");
        ASSERT_EQ(reopened.unload(), WZErrC_ok);
    }
}

TEST(WZDatabaseJournalRecovery, DamagedUndoBaseIsReportedAndLosesNothing)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        std::string baseText;
        bool refusedFirst; // found before the document is emptied
    } cases[] = {
        {"not a database text", "not a database\n", true},
        {"a damaged record", "WZDatabase:7685\n!Version!0\n@O:\n{NoSuchClass\n!x!1\n}\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::Doc doc;
        const int a = add_note(doc.db, "a", "Add note");
        ASSERT_EQ(doc.db.save(true, false, false), WZErrC_ok);
        const int b = add_note(doc.db, "b", "Add note");
        const std::string base = doc.db.get_base_file();
        ASSERT_FALSE(base.empty());
        wztest::write_file(base, c.baseText);
        get_wzerror()->clear_all();

        int ret = WZErrC_ok;
        try {
            ret = doc.db.undo();
        } catch (WZErrDetails&) {
            ret = wzerrorvalue();
        }
        EXPECT_TRUE(iswzwarn(ret));
        EXPECT_EQ(get_wzerror()->get_details(WZErrAspectUser), base + " contains invalid data.");
        get_wzerror()->clear_all();
        if (c.refusedFirst) {
            // Nothing changed: the document is still there, undo still offered.
            EXPECT_TRUE(doc.db.is_loaded());
            EXPECT_EQ(note_text(doc.db, b), "b");
            EXPECT_EQ(doc.db.get_undo_operation(), "Add note");
            EXPECT_FALSE(doc.db.can_redo());
        }

        // The document and its journal on disk give every completed
        // operation again; an undo that was recorded can be redone.
        WZDatabase reopened("T");
        ASSERT_EQ(reopened.load(doc.path, false, "", true, true, false), WZErrC_ok);
        EXPECT_EQ(note_text(reopened, a), "a");
        if (c.refusedFirst) {
            EXPECT_EQ(note_text(reopened, b), "b");
        } else {
            EXPECT_EQ(note_text(reopened, b), "<none>");
            ASSERT_EQ(reopened.get_redo_operation(), "Add note");
            get_wzerror()->clear_all();
        }
        ASSERT_EQ(reopened.unload(), WZErrC_ok);
    }
}
