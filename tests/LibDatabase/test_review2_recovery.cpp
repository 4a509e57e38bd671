// Undo after a document was recovered from its journal reaches back over
// the operations that the last full save of the lost run had written.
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

TEST(WZDatabaseRecovery, UndoAfterRecoveryRemovesOperationsSavedBeforeTheCrash)
{
    dbtest::FixedClock clock;
    const struct
    {
        const char* name;
        bool saveAfterOpen; // the recovered run saves before undoing
    } cases[] = {{"undo at once", false}, {"undo after a save", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wztest::temp_dir() + "/doc.zavozar";
        {
            WZDatabase db("T");
            ASSERT_EQ(db.create(path, false), WZErrC_ok);
            const pid_t child = ::fork();
            if (child == 0) {
                // The lost run: one operation, a full save, another
                // operation, then killed.
                add_note(db, "saved", "Add saved note");
                db.save(true, false, false);
                add_note(db, "journalled", "Add journalled note");
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        }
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
