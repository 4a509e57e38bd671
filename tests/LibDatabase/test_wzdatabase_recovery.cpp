// Undo after a document was recovered from its journal: it reaches back
// over the operations that the last full save of the lost run had written,
// and never takes away what a damaged journal still gave.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using dbtest::add_note;
using dbtest::note_text;

namespace {

// Creates the document at path and runs the steps in a child process that
// ends without saving or closing, as a run killed after them would.
template <class F>
void lost_run(const std::string& path, F steps)
{
    WZDatabase db("T");
    ASSERT_EQ(db.create(path, false), WZErrC_ok);
    const pid_t child = ::fork();
    if (child == 0) {
        steps(db);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
}

} // namespace

TEST(WZDatabaseRecovery, UndoAfterRecoveryRemovesOperationsSavedBeforeTheCrash)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        bool saveAfterOpen; // the recovered run saves before undoing
    } cases[] = {{"undo at once", false}, {"undo after a save", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wztest::temp_dir() + "/doc.zavozar";
        // The lost run: one operation, a full save, another operation.
        lost_run(path, [](WZDatabase& db) {
            add_note(db, "saved", "Add saved note");
            db.save(true, false, false);
            add_note(db, "journalled", "Add journalled note");
        });
        WZDatabase db("T");
        ASSERT_EQ(db.load(path, false, "", true, true, false), WZErrC_ok);
        EXPECT_EQ(note_text(db, 1), "saved");
        EXPECT_EQ(note_text(db, 2), "journalled");
        if (c.saveAfterOpen) {
            ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
        }
        const char* names[] = {"Add journalled note", "Add saved note"};
        for (const char* name : names) {
            EXPECT_EQ(db.get_undo_operation(), name);
            ASSERT_EQ(db.undo(), WZErrC_ok);
        }
        EXPECT_EQ(note_text(db, 2), "<none>");
        EXPECT_EQ(note_text(db, 1), "<none>");
        EXPECT_FALSE(db.can_undo());
        for (const char* name : names) {
            (void)name;
            ASSERT_EQ(db.redo(), WZErrC_ok);
        }
        EXPECT_EQ(note_text(db, 1), "saved");
        EXPECT_EQ(note_text(db, 2), "journalled");
        ASSERT_EQ(db.unload(), WZErrC_ok);
    }
}

TEST(WZDatabaseRecovery, UndoAfterADamagedJournalKeepsWhatItGave)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/doc.zavozar";
    std::string journal;
    lost_run(path, [&](WZDatabase& db) {
        add_note(db, "first", "Add note");
        add_note(db, "second", "Add note");
    });
    {
        WZDatabase probe("T");
        probe.set_filename(path);
        journal = probe.get_partial_file();
    }
    wztest::write_file(journal,
                       wztest::read_file(journal) + "!Transaction!2:Broken\n@O:\n{NoSuchClass\n!x!1\n}\n!End!\n");

    WZDatabase db("T");
    ASSERT_EQ(db.load(path, false, "", true, true, false), WZErrC_ok);
    get_wzerror()->clear_all();
    ASSERT_EQ(note_text(db, 2), "second");
    const int added = add_note(db, "after", "Add later note");
    ASSERT_EQ(db.get_undo_operation(), "Add later note");
    ASSERT_EQ(db.undo(), WZErrC_ok);
    // Only the undone operation goes; what the damaged journal gave stays,
    // also for the next open.
    EXPECT_EQ(note_text(db, added), "<none>");
    EXPECT_EQ(note_text(db, 1), "first");
    EXPECT_EQ(note_text(db, 2), "second");
    EXPECT_FALSE(db.can_undo());

    WZDatabase reopened("T");
    ASSERT_EQ(reopened.load(path, false, "", true, true, false), WZErrC_ok);
    EXPECT_EQ(note_text(reopened, 2), "second");
    EXPECT_EQ(note_text(reopened, added), "<none>");
}
