// A document opened read-only beside its writer's journal: the viewer may
// show the replayed operations but must never change the writer's files.
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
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

// The writer's files after it completed two operations and was killed
// before any full save.
struct WriterFiles
{
    std::string path;
    std::string journal;
    std::string index;
    std::string journalText;
    std::string indexText;

    WriterFiles()
    {
        path = wztest::temp_dir() + "/doc.zavozar";
        WZDatabase db("T");
        EXPECT_EQ(db.create(path, false), WZErrC_ok);
        journal = db.get_partial_file();
        index = db.get_index_file();
        const pid_t child = ::fork();
        if (child == 0) {
            add_note(db, "first", "Add note");
            add_note(db, "second", "Add note");
            ::_exit(0);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        journalText = wztest::read_file(journal);
        indexText = wztest::read_file(index);
    }

    void expect_untouched() const
    {
        EXPECT_TRUE(wz_file_exists(journal));
        EXPECT_EQ(wztest::read_file(journal), journalText);
        EXPECT_EQ(wztest::read_file(index), indexText);
        EXPECT_FALSE(wz_file_exists(journal + ".unreplayed"));
    }
};

} // namespace

TEST(WZDatabaseReadOnly, UndoIsRefusedAndLeavesTheWritersFiles)
{
    wztest::TestClock clock;
    WriterFiles files;
    ASSERT_NE(files.indexText, "");

    WZDatabase viewer("T");
    ASSERT_EQ(viewer.read(files.path, true, true), WZErrC_ok);
    EXPECT_EQ(note_text(viewer, 1), "first");
    EXPECT_EQ(note_text(viewer, 2), "second");
    ASSERT_TRUE(viewer.can_undo());

    EXPECT_THROW(viewer.undo(), WZErrDetails);
    EXPECT_EQ(dbtest::take_error_text(), "This database was opened read-only.");
    // Nothing changed: the viewer still shows both notes and would undo the
    // same operation, and the writer's next open replays both.
    EXPECT_EQ(note_text(viewer, 2), "second");
    EXPECT_EQ(viewer.get_undo_operation(), "Add note");
    EXPECT_FALSE(viewer.can_redo());
    files.expect_untouched();

    WZDatabase writer("T");
    ASSERT_EQ(writer.load(files.path, false, "", true, true, false), WZErrC_ok);
    EXPECT_EQ(note_text(writer, 2), "second");
}

TEST(WZDatabaseReadOnly, JournalThatCannotBeReplayedStaysInPlace)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        bool keepHeader;
        std::string tail;  // appended to the writer's journal
        const char* first; // the first note as the viewer shows it
        bool warned;
    } cases[] = {
        {"damaged record", true, "!Transaction!2:Broken\n@O:\n{NoSuchClass\n!x!1\n}\n!End!\n", "first", true},
        {"no header line", false, "", "<none>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriterFiles files;
        std::string text = files.journalText + c.tail;
        if (!c.keepHeader)
            text = text.substr(text.find('\n') + 1);
        wztest::write_file(files.journal, text);
        files.journalText = text;

        WZDatabase viewer("T");
        get_wzerror()->clear_all();
        ASSERT_EQ(viewer.read(files.path, true, true), WZErrC_ok);
        EXPECT_EQ(note_text(viewer, 1), c.first);
        const std::string warning = dbtest::take_error_text();
        if (c.warned) {
            EXPECT_NE(warning.find(files.journal), std::string::npos) << warning;
            EXPECT_FALSE(viewer.can_undo()); // its history no longer matches what it shows
        } else {
            EXPECT_EQ(warning, "");
        }
        files.expect_untouched();
    }
}
