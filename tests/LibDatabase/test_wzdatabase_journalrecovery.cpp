// The journal of a document, undo and redo, and recovery after a run that
// ended without saving. Undo and redo are rebuilt from the journal, the undo
// index and the undo base, so their tests live here with it.
//   WZDatabaseJournal         - the records operations append; undo and redo
//                               to exact states, with unnamed changes and
//                               operations of several steps; replay after a
//                               kill; journals, bases and index entries that
//                               are damaged, cut short or another's (the user
//                               told where one is kept and its steps, or
//                               only that it holds no named step); one
//                               that cannot be set aside is not told as kept;
//                               an undo index left without its journal
//   WZDatabaseJournalRecovery - removing the journal by the document's name;
//                               a damaged undo base is reported, loses nothing
//   WZDatabaseRecovery        - undo after a recovered open reaches back over
//                               the lost run's saved operations, and keeps
//                               what a damaged journal gave; a text whose
//                               line ends became CR LF continues its journal
//   WZDatabaseReadOnly        - a read-only viewer beside a writer's journal
//                               never changes the writer's files
//   WZDatabasePaths           - a journal is replayed when the document is
//                               opened through a linked folder
//   WZDatabaseSaveAs          - the journal and undo history follow a save
//                               under a new path
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzvariable.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/stepmodel.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using dbtest::add_note;
using dbtest::edit_note;
using dbtest::note_text;
using dbtest::objects_text;

namespace {

// Runs the steps in a child process that ends without saving or closing,
// as a program killed after them would.
template <class F>
void run_and_die(F steps)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        steps();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

int open_document(WZDatabase& db, const std::string& path)
{
    return db.load(path, false, "", true, db.has_partial(path), false);
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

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

// The journal, undo and redo of a document, and recovery from the journal.

TEST(WZDatabaseJournal, OperationsAppendTransactionsWithTheirRecords)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    ASSERT_TRUE(doc.db.is_loaded());
    const int a = add_note(doc.db, "alpha", "Add note");
    edit_note(doc.db, a, "alpha 2", "Edit note");
    // Nothing changed: no transaction.
    ASSERT_EQ(doc.db.complete_operation("Nothing"), WZErrC_ok);

    const std::string journal = wztest::read_file(doc.db.get_partial_file());
    ASSERT_EQ(journal.rfind("WZDatabase:7685\n", 0), 0u) << journal;
    const size_t first = journal.find("!Transaction!0:Add note\n");
    const size_t second = journal.find("!Transaction!1:Edit note\n");
    ASSERT_NE(first, std::string::npos) << journal;
    ASSERT_NE(second, std::string::npos) << journal;
    EXPECT_EQ(journal.find("Nothing"), std::string::npos);
    EXPECT_EQ(count_of(journal, "WZDatabase:7685"), 1u);
    // Each transaction carries the record of the note as it was then.
    EXPECT_NE(journal.find("!t!alpha\n", first), std::string::npos);
    EXPECT_LT(journal.find("!t!alpha\n", first), second);
    EXPECT_NE(journal.find("!t!alpha 2\n", second), std::string::npos);
    EXPECT_EQ(doc.db.get_undo_operation(), "Edit note");
}

TEST(WZDatabaseJournal, UndoAndRedoRestoreExactStates)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    WZDatabase& db = doc.db;
    std::vector<std::string> states{objects_text(db)};
    const int a = add_note(db, "alpha", "Add note");
    states.push_back(objects_text(db));
    edit_note(db, a, "alpha 2", "Edit note");
    states.push_back(objects_text(db));
    const int b = add_note(db, "beta", "Add second note");
    states.push_back(objects_text(db));
    db.delete_object(a, "Delete note");
    states.push_back(objects_text(db));
    ASSERT_EQ(note_text(db, a), "<deleted>");

    const char* names[] = {"Add note", "Edit note", "Add second note", "Delete note"};
    for (int step = 3; step >= 0; --step) {
        EXPECT_EQ(db.get_undo_operation(), names[step]);
        ASSERT_EQ(db.undo(), WZErrC_ok);
        EXPECT_EQ(objects_text(db), states[static_cast<size_t>(step)]) << "after undoing " << names[step];
        EXPECT_EQ(db.get_redo_operation(), names[step]);
    }
    EXPECT_FALSE(db.can_undo());
    EXPECT_EQ(note_text(db, a), "<none>");
    // Redo brings them back in the order they were first done.
    for (int step = 0; step < 4; ++step) {
        EXPECT_EQ(db.get_redo_operation(), names[step]);
        ASSERT_EQ(db.redo(), WZErrC_ok);
        EXPECT_EQ(objects_text(db), states[static_cast<size_t>(step + 1)]) << "after redoing " << names[step];
    }
    EXPECT_FALSE(db.can_redo());
    EXPECT_EQ(note_text(db, b), "beta");
    EXPECT_TRUE(db.needs_save());
}

TEST(WZDatabaseJournal, NewOperationDiscardsUndoneOnesAndIndexRecordsAll)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    WZDatabase& db = doc.db;
    const int a = add_note(db, "a", "Add note");
    edit_note(db, a, "a2", "Edit note");
    ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
    edit_note(db, a, "a3", "Edit again");
    EXPECT_EQ(WZErrC_ok, db.undo());
    EXPECT_EQ(WZErrC_ok, db.undo());
    EXPECT_EQ(note_text(db, a), "a");
    edit_note(db, a, "b", "Other edit");
    EXPECT_FALSE(db.can_redo());
    EXPECT_EQ(db.get_undo_operation(), "Other edit");
    EXPECT_EQ(WZErrC_ok, db.undo());
    EXPECT_EQ(note_text(db, a), "a"); // the discarded edits never come back
    EXPECT_EQ(WZErrC_ok, db.undo());
    EXPECT_EQ(note_text(db, a), "<none>");

    const std::vector<std::pair<int, int>> expected{
        {-1, 0},                  // the save that created the document
        {0, 0},  {1, 0}, {-1, 2}, // two operations, then the full save
        {2, 0},  {2, 1}, {1, 1},  // a third, then two undos
        {3, 0},  {1, 2}, {2, 2},  // a new operation discards both undone ones
        {3, 1},  {0, 1}};
    EXPECT_EQ(dbtest::index_entries(db.get_index_file()), expected);
}

TEST(WZDatabaseJournal, KilledAfterOperationsReopensWithEveryOne)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/doc.zavozar";
    int a = -1;
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        a = add_note(db, "saved", "Add note");
        ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
        // The run is killed after its operations, before any save.
        run_and_die([&] {
            edit_note(db, a, "after save", "Edit note");
            add_note(db, "new", "Add note");
            add_note(db, "undone", "Add note");
            if (db.undo() != WZErrC_ok)
                ::_exit(1);
        });
    }
    WZDatabase reopened("T");
    ASSERT_TRUE(reopened.has_partial(path));
    ASSERT_EQ(open_document(reopened, path), WZErrC_ok);
    EXPECT_EQ(note_text(reopened, a), "after save");
    EXPECT_EQ(note_text(reopened, a + 1), "new");
    EXPECT_EQ(note_text(reopened, a + 2), "<none>");
    EXPECT_TRUE(reopened.needs_save());
    // Undo and redo go on over the replayed operations.
    EXPECT_EQ(reopened.get_undo_operation(), "Add note");
    EXPECT_EQ(reopened.get_redo_operation(), "Add note");
    ASSERT_EQ(reopened.undo(), WZErrC_ok);
    EXPECT_EQ(note_text(reopened, a + 1), "<none>");
    EXPECT_EQ(note_text(reopened, a), "after save");
    ASSERT_EQ(reopened.undo(), WZErrC_ok);
    EXPECT_EQ(note_text(reopened, a), "saved");
}

// An undo index left without its journal (the journal removed by the
// document's name after a save, or a kill between the first step's index
// entry and the making of the journal) holds no history: the next open lets
// it go, so that the steps made after it are numbered afresh, not below the
// saved document's mark, and survive the next kill, undo exact.
TEST(WZDatabaseJournal, AnIndexLeftWithoutItsJournalHoldsNoHistory)
{
    wztest::TestClock clock;
    enum class Left { JournalRemoved, KilledBeforeTheJournal };
    const struct
    {
        const char* name;
        Left left;
    } rows[] = {
        {"the journal removed by the document's name", Left::JournalRemoved},
        {"a kill before the first step's journal was made", Left::KilledBeforeTheJournal},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = wztest::temp_dir() + "/doc.zavozar";
        const std::string journal = WZDatabase::partial_name(path);
        dbtest::StepModel model;
        const auto run = [&model](WZDatabase& db, const dbtest::Step& step) {
            ASSERT_EQ(WZErrC_ok, dbtest::run_step(db, step)) << dbtest::take_error_text();
            model.apply(step);
        };
        {
            WZDatabase db("T");
            ASSERT_EQ(db.create(path, false), WZErrC_ok);
            run(db, {'a', db.next_id(), "saved"});
            run(db, {'a', db.next_id(), "undone"});
            run(db, {'u', 0, ""});
            ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
            if (row.left == Left::JournalRemoved)
                ASSERT_EQ(db.remove_partial(""), WZErrC_ok); // then killed
            else
                ASSERT_EQ(db.unload(), WZErrC_ok);
        }
        if (row.left == Left::KilledBeforeTheJournal) {
            WZDatabase db("T");
            ASSERT_EQ(open_document(db, path), WZErrC_ok);
            // The journal cannot be made: the step's index entry is
            // written, its chunk is not. Then the program is killed.
            const syscallfaults::Fault refused(syscallfaults::Call::Any, EIO, syscallfaults::ends_with(journal));
            EXPECT_TRUE(iswzwarn(dbtest::run_step(db, {'a', db.next_id(), "never journalled"})));
            get_wzerror()->clear_all();
        }
        ASSERT_FALSE(dbtest::exists(journal));
        ASSERT_TRUE(dbtest::exists(WZDatabase::get_cache_name(path, true) + ".wzdbindex"));
        dbtest::StepModel reopened;
        reopened.now = model.now;
        {
            WZDatabase db("T");
            ASSERT_EQ(open_document(db, path), WZErrC_ok);
            ASSERT_EQ(dbtest::show(reopened.now), dbtest::show(dbtest::notes_of(db)));
            const dbtest::Step step{'a', db.next_id(), "kept"};
            ASSERT_EQ(WZErrC_ok, dbtest::run_step(db, step)) << dbtest::take_error_text();
            reopened.apply(step);
            // killed
        }
        dbtest::expect_opens_with_every_step(path, reopened);
    }
}

namespace {

// The tags of an object's own variables, in order.
std::string variable_tags(const WZDatabase& db, int id)
{
    std::string tags;
    const WZDBObject* object = db.get_object_by_id(id);
    for (int i = 0; object != nullptr && i < object->get_nvars(false); ++i)
        tags += object->get_var_by_index(i, false)->get_tag() + " ";
    return tags;
}

} // namespace

// A record read over an object takes away the variables it lacks: a removed
// variable stays removed when the journal is replayed after a kill, and when
// a rebuilt redo replays it again.
TEST(WZDatabaseJournal, RemovedVariableStaysRemovedWhenItsRecordIsReplayed)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/variables.zavozar";
    int a = -1;
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        a = add_note(db, "note", "Add note");
        for (const char* name : {"colour", "size"})
            db.get_object_by_id(a)->set_var_value(name, "green", false);
        ASSERT_EQ(db.complete_operation("Variables"), WZErrC_ok);
        ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
        ASSERT_EQ(variable_tags(db, a), "colour size ");
        run_and_die([&] {
            db.get_object_by_id(a)->remove_var_by_index(0);
            if (db.complete_operation("Remove colour") != WZErrC_ok)
                ::_exit(1);
        });
    }
    WZDatabase reopened("T");
    ASSERT_EQ(open_document(reopened, path), WZErrC_ok);
    EXPECT_EQ(variable_tags(reopened, a), "size ") << "after the kill";
    EXPECT_EQ(reopened.get_undo_operation(), "Remove colour");
    ASSERT_EQ(reopened.undo(), WZErrC_ok);
    EXPECT_EQ(variable_tags(reopened, a), "colour size ") << "after undo";
    ASSERT_EQ(reopened.redo(), WZErrC_ok);
    EXPECT_EQ(variable_tags(reopened, a), "size ") << "after redo";
}

// A practice run's Close journals its changes as an unnamed chunk (no
// transaction line). After a save, such a chunk follows transactions the
// document already holds, and the replay after a kill must still take it.
TEST(WZDatabaseJournal, UnnamedChunkAfterASaveIsReplayedAfterAKill)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        bool pendingAtTheSave; // the autosave journals a change of an open run first
    } cases[] = {{"after a named operation", false}, {"after a change pending at the autosave", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wztest::temp_dir() + "/" + (c.pendingAtTheSave ? "pending" : "named") + ".zavozar";
        int a = -1;
        {
            WZDatabase db("T");
            ASSERT_EQ(db.create(path, false), WZErrC_ok);
            a = add_note(db, "a", "Add note");
            if (c.pendingAtTheSave)
                dynamic_cast<WZDBNote*>(db.get_object_by_id(a))->set_text("a started");
            ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
            run_and_die([&] {
                dynamic_cast<WZDBNote*>(db.get_object_by_id(a))->set_text("a closed");
                if (db.complete_operation("") != WZErrC_ok)
                    ::_exit(1);
            });
        }
        WZDatabase reopened("T");
        ASSERT_EQ(open_document(reopened, path), WZErrC_ok);
        EXPECT_EQ(note_text(reopened, a), "a closed");
        ASSERT_EQ(reopened.unload(), WZErrC_ok);
    }
}

TEST(WZDatabaseJournal, UnnamedChangesSurviveUndo)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        bool saveFirst;
    } cases[] = {{"saved by the autosave", true}, {"still pending at the undo", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::Doc doc;
        WZDatabase& db = doc.db;
        const int a = add_note(db, "a", "Add note");
        const int b = add_note(db, "b", "Add note");
        // A change that no named operation records, as a finished practice
        // run marks its objects and leaves them to the autosave.
        dynamic_cast<WZDBNote*>(db.get_object_by_id(b))->set_text("b run");
        if (c.saveFirst) {
            ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
        }
        ASSERT_EQ(db.undo(), WZErrC_ok);
        EXPECT_EQ(note_text(db, b), "b run");
        EXPECT_EQ(note_text(db, a), "a");
        EXPECT_FALSE(db.can_undo());
        ASSERT_EQ(db.save(true, false, false), WZErrC_ok);

        WZDatabase reopened("T");
        ASSERT_EQ(db.unload(), WZErrC_ok);
        ASSERT_EQ(open_document(reopened, doc.path), WZErrC_ok);
        EXPECT_EQ(note_text(reopened, b), "b run");
    }
}

TEST(WZDatabaseJournal, JournalThatCannotBeReplayedIsKept)
{
    wztest::TestClock clock;
    // A damaged record in a chunk that was written to its end.
    const std::string broken = "!Transaction!2:Broken\n@O:\n{NoSuchClass\n!x!1\n}\n!End!\n";
    const struct
    {
        const char* name;
        std::string journalTail; // appended to the journal
        std::string indexTail;   // appended to the undo index
        int replayed;            // notes replayed before the damage
    } cases[] = {
        {"damaged record", broken, "", 2},
        {"undo index with a negative id", "", "@T:\n{WZDBTransaction\n!id!-5\n!st!0\n!op!x\n}\n", 0},
        {"undo index with a huge id", "", "@T:\n{WZDBTransaction\n!id!999999999\n!st!0\n!op!x\n}\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wztest::temp_dir() + "/doc.zavozar";
        std::string journal;
        std::string index;
        {
            WZDatabase db("T");
            ASSERT_EQ(db.create(path, false), WZErrC_ok);
            journal = db.get_partial_file();
            index = db.get_index_file();
            run_and_die([&] {
                add_note(db, "first", "Add note");
                add_note(db, "second", "Add note");
            });
        }
        const std::string text = wztest::read_file(journal) + c.journalTail;
        wztest::write_file(journal, text);
        wztest::write_file(index, wztest::read_file(index) + c.indexTail);

        WZDatabase reopened("T");
        ASSERT_EQ(open_document(reopened, path), WZErrC_ok);
        // The user reads where the journal is kept and the steps it holds.
        const std::string user = get_wzerror()->get_details(WZErrAspectUser);
        EXPECT_NE(user.find("kept as " + journal + ".unreplayed"), std::string::npos) << user;
        EXPECT_NE(user.find("\"Add note\""), std::string::npos) << user;
        const std::string warning = dbtest::take_error_text();
        EXPECT_NE(warning.find(journal + ".unreplayed"), std::string::npos) << warning;
        // A fresh journal holds what was read; the damaged one is kept as it was.
        EXPECT_NE(wztest::read_file(journal), text);
        EXPECT_EQ(wztest::read_file(journal).rfind("WZDatabase:7685\n", 0), 0u);
        EXPECT_EQ(wztest::read_file(journal + ".unreplayed"), text);
        // What could be read is there, and the next save keeps it.
        EXPECT_EQ(note_text(reopened, 1), c.replayed > 0 ? "first" : "<none>");
        EXPECT_EQ(note_text(reopened, 2), c.replayed > 1 ? "second" : "<none>");
        EXPECT_FALSE(reopened.can_undo());
        EXPECT_TRUE(reopened.needs_save());
    }
}

// A journal kept aside that holds no named step in force (a step undone,
// then a damaged record of a change no operation names) is told just that:
// no step of it is said to be only there.
TEST(WZDatabaseJournal, AJournalKeptAsideWithNoNamedStepIsToldOnlyThat)
{
    wztest::TestClock clock;
    const std::string broken = "!Transaction!2:\n@O:\n{NoSuchClass\n!x!1\n}\n!End!\n";
    const std::string path = wztest::temp_dir() + "/doc.zavozar";
    std::string journal;
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        journal = db.get_partial_file();
        run_and_die([&] {
            add_note(db, "undone", "Add note");
            ASSERT_EQ(WZErrC_ok, db.undo());
        });
    }
    wztest::write_file(journal, wztest::read_file(journal) + broken);
    WZDatabase reopened("T");
    ASSERT_EQ(open_document(reopened, path), WZErrC_ok);
    std::string user;
    for (; get_wzerror()->is_error(); get_wzerror()->clear_last_error())
        user += get_wzerror()->get_details(WZErrAspectUser) + "\n";
    EXPECT_NE(user.find("The journal is kept as " + journal
                        + ".unreplayed; since the last save it holds no named "
                          "step."),
              std::string::npos)
        << user;
    EXPECT_EQ(user.find("only there"), std::string::npos) << user;
}

TEST(WZDatabaseJournal, JournalThatCannotBeSetAsideIsNotToldAsKept)
{
    wztest::TestClock clock;
    const std::string broken = "!Transaction!2:Broken\n@O:\n{NoSuchClass\n!x!1\n}\n!End!\n";
    const std::string path = wztest::temp_dir() + "/doc.zavozar";
    std::string journal;
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        journal = db.get_partial_file();
        run_and_die([&] { add_note(db, "first", "Add note"); });
    }
    const std::string text = wztest::read_file(journal) + broken;
    wztest::write_file(journal, text);
    // No name can be made in the scratch folder: the journal cannot move.
    const std::string folder = wz_dirname(journal).substr(0, wz_dirname(journal).size() - 1);
    WZDatabase reopened("T");
    {
        const syscallfaults::Fault unwritable(syscallfaults::Call::CreateName, EACCES,
                                              [folder](const std::string& at, bool) { return at == folder; });
        EXPECT_FALSE(iswzerr(dbtest::value_of([&] { return open_document(reopened, path); })));
        EXPECT_GT(unwritable.failed(), 0);
    }
    const std::string user = get_wzerror()->get_details(WZErrAspectUser);
    EXPECT_NE(user.find("stays at " + journal), std::string::npos) << user;
    EXPECT_NE(user.find("\"Add note\""), std::string::npos) << user;
    const std::string warning = dbtest::take_error_text();
    ASSERT_FALSE(dbtest::exists(journal + ".unreplayed"));
    EXPECT_EQ(warning.find("kept as"), std::string::npos) << warning;
    EXPECT_NE(warning.find("could not be replayed nor set aside"), std::string::npos) << warning;
    EXPECT_EQ(wztest::read_file(journal).rfind(text, 0), 0u) << "the journal stays where it was, whole";
    get_wzerror()->clear_all();
}

TEST(WZDatabaseJournal, JournalWithoutHeaderIsDropped)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    add_note(doc.db, "a", "Add note"); // the journal's folder is this document's
    get_wzerror()->clear_all();
    const std::string journal = doc.db.get_partial_file();
    ASSERT_EQ(doc.db.unload(), WZErrC_ok);
    wztest::write_file(journal, "!Transaction!0:x\n");
    WZDatabase reopened("T");
    ASSERT_EQ(open_document(reopened, doc.path), WZErrC_ok);
    EXPECT_FALSE(wz_file_exists(journal));
    EXPECT_TRUE(reopened.needs_save());
    EXPECT_EQ(dbtest::take_error_text(), "");
}

TEST(WZDatabaseJournal, ReadOnlyAndUnloadedDatabases)
{
    wztest::TestClock clock;
    WZDatabase unloaded;
    EXPECT_THROW((void)unloaded.complete_operation("x"), WZErrDetails);
    get_wzerror()->clear_all();
    EXPECT_EQ(unloaded.undo(), WZErrC_ok);

    dbtest::Doc doc;
    add_note(doc.db, "a", "Add note");
    ASSERT_EQ(WZErrC_ok, doc.db.save(true, false, false));
    EXPECT_EQ(WZErrC_ok, doc.db.unload());
    WZDatabase readOnly("T");
    ASSERT_EQ(readOnly.read(doc.path, false, false), WZErrC_ok);
    readOnly.mark_changed("here", true);
    EXPECT_EQ(readOnly.complete_operation("Change"), WZErrC_ok);
    EXPECT_FALSE(readOnly.can_undo());
    EXPECT_THROW((void)readOnly.remove_partial(""), WZErrDetails);
    get_wzerror()->clear_all();
}

TEST(WZDatabaseJournal, UnreadableBaseLeavesTheDocumentAlone)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    const int a = add_note(doc.db, "a", "Add note");
    ASSERT_EQ(doc.db.save(true, false, false), WZErrC_ok);
    edit_note(doc.db, a, "b", "Edit note");
    // Opened again as after a kill: memory holds none of the last session's
    // steps, so the undo is rebuilt from the undo base.
    WZDatabase db("T");
    ASSERT_EQ(db.load(doc.path, false, "", true, true, false), WZErrC_ok);
    const std::string base = db.get_base_file().empty() ? doc.path : db.get_base_file();
    ASSERT_EQ(wz_delete_file(base, true), WZErrC_ok);
    const int ret = db.undo();
    EXPECT_TRUE(iswzwarn(ret));
    EXPECT_EQ(dbtest::take_error_text(), "Could not open the file " + base);
    EXPECT_TRUE(db.is_loaded());
    EXPECT_EQ(note_text(db, a), "b");
    EXPECT_EQ(db.get_undo_operation(), "Edit note");
    EXPECT_FALSE(db.can_redo());
}

namespace {

// The object records in id order: a rebuild may list a replaced object
// elsewhere in the index than the replacement left it.
std::string records(const WZDatabase& db)
{
    std::vector<std::pair<int, std::string>> all;
    for (int i = 1; i < db.get_nobjects(); ++i) {
        std::string text;
        EXPECT_FALSE(iswzwarn(db.get_object_by_index(i)->object_to_string(text, 0)));
        all.emplace_back(db.get_object_by_index(i)->get_id(), text);
    }
    std::sort(all.begin(), all.end());
    std::string joined;
    for (const auto& record : all)
        joined += record.second;
    return joined;
}

} // namespace

// A change made without an operation name (a finished practice run) and then
// a named operation before any save: undoing or redoing the operation changes
// only what the operation changed, also after a crash and a replay.
TEST(WZDatabaseJournal, UnnamedChangeBeforeANamedOperationSurvivesItsUndo)
{
    wztest::TestClock clock;
    using Op = void (*)(WZDatabase&, int a, int c);
    const struct
    {
        const char* name;
        Op op;
    } cases[] = {
        {"Delete note", [](WZDatabase& db, int a, int) { db.delete_note(a); }},
        {"Edit note", [](WZDatabase& db, int a, int) { edit_note(db, a, "a 2", "Edit note"); }},
        {"Add note", [](WZDatabase& db, int, int) { add_note(db, "d", "Add note"); }},
        {"Replace note",
         [](WZDatabase& db, int a, int) {
             WZDBNote* note = new WZDBNote();
             note->set_text("a new");
             db.replace_object(a, note, WZDatabase::C_NoteTag, "", -1, "Replace note");
         }},
        {"Merged object", [](WZDatabase& db, int a, int c) { db.merge_objects(a, c); }},
    };
    auto unnamed_edit = [](WZDatabase& db, int b) {
        dynamic_cast<WZDBNote*>(db.get_object_by_id(b))->set_text("b run");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before;
        std::string after;
        {
            dbtest::Doc doc;
            WZDatabase& db = doc.db;
            const int a = add_note(db, "a", "Add note");
            const int b = add_note(db, "b", "Add note");
            const int extra = add_note(db, "c", "Add note");
            unnamed_edit(db, b);
            before = records(db);
            get_wzerror()->clear_all();
            c.op(db, a, extra);
            ASSERT_EQ(dbtest::take_error_text(), "");
            after = records(db);
            ASSERT_NE(after, before);
            EXPECT_EQ(db.get_undo_operation(), c.name);

            ASSERT_EQ(db.undo(), WZErrC_ok);
            EXPECT_EQ(records(db), before);
            EXPECT_EQ(note_text(db, b), "b run");
            // The unnamed change is a step that cannot be undone.
            EXPECT_FALSE(db.can_undo());
            ASSERT_EQ(db.redo(), WZErrC_ok);
            EXPECT_EQ(records(db), after);
            ASSERT_EQ(db.undo(), WZErrC_ok);
            EXPECT_EQ(records(db), before);
        }

        // The same steps in a run that is killed before any save: the
        // journal replays the unnamed change, the operation and its undo.
        const std::string path = wztest::temp_dir() + "/doc.zavozar";
        {
            WZDatabase db("T");
            ASSERT_EQ(db.create(path, false), WZErrC_ok);
            const int a = add_note(db, "a", "Add note");
            const int b = add_note(db, "b", "Add note");
            const int extra = add_note(db, "c", "Add note");
            ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
            run_and_die([&] {
                unnamed_edit(db, b);
                c.op(db, a, extra);
                if (db.undo() != WZErrC_ok)
                    ::_exit(1);
            });
        }
        get_wzerror()->clear_all();
        WZDatabase reopened("T");
        ASSERT_EQ(open_document(reopened, path), WZErrC_ok);
        EXPECT_EQ(records(reopened), before);
        EXPECT_EQ(reopened.get_redo_operation(), c.name);
        ASSERT_EQ(reopened.redo(), WZErrC_ok);
        EXPECT_EQ(records(reopened), after);
        ASSERT_EQ(reopened.undo(), WZErrC_ok);
        EXPECT_EQ(records(reopened), before);
    }
}

namespace {

// A note added with no operation name, as one step of a larger operation.
int add_plain_note(WZDatabase& db, const std::string& text)
{
    WZDBNote* note = new WZDBNote();
    note->set_text(text);
    db.add_object(note, &db, WZDatabase::C_NoteTag, "", -1, "", -1);
    return note->get_id();
}

} // namespace

// Operations made of several steps (steps with an empty name finished by a
// named call, an edit of a created object, a cancelled creation, a merge that
// moves children before its delete) still undo and redo as one, and leave the
// operations before them undoable.
TEST(WZDatabaseJournal, OperationOfSeveralStepsUndoesAsOne)
{
    wztest::TestClock clock;
    using Steps = void (*)(WZDatabase&, dbtest::Box * first, dbtest::Box * second);
    const struct
    {
        const char* name;
        Steps steps;
    } cases[] = {
        {"Paste objects",
         [](WZDatabase& db, dbtest::Box* first, dbtest::Box*) {
             db.add_object(new dbtest::Box(), first, "K", "m", -1, "", -1);
             add_plain_note(db, "pasted");
             EXPECT_EQ(WZErrC_ok, db.complete_operation("Paste objects"));
         }},
        {"Add note",
         [](WZDatabase& db, dbtest::Box*, dbtest::Box*) {
             const int id = add_plain_note(db, "");
             db.edit_object(id, true, -1);
             dynamic_cast<WZDBNote*>(db.get_object_by_id(id))->set_text("typed");
             db.commit_object(id, "Add note");
         }},
        {"Cancel object creation",
         [](WZDatabase& db, dbtest::Box*, dbtest::Box*) {
             const int id = add_plain_note(db, "draft");
             db.edit_object(id, true, -1);
             db.revert_object(id);
         }},
        {"Merged object", [](WZDatabase& db, dbtest::Box* first,
                             dbtest::Box* second) { db.merge_objects(first->get_id(), second->get_id()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::BoxDoc doc;
        WZDatabase& db = doc.db;
        dbtest::Box* first = new dbtest::Box();
        dbtest::Box* second = new dbtest::Box();
        ASSERT_EQ(db.add_object(first, &db, "K", "top", -1, "Add box", -1), WZErrC_ok);
        ASSERT_EQ(db.add_object(second, &db, "K", "top", -1, "Add box", -1), WZErrC_ok);
        ASSERT_EQ(db.add_object(new dbtest::Box(), second, "K", "m", -1, "Add child", -1), WZErrC_ok);

        const std::string before = objects_text(db);
        get_wzerror()->clear_all();
        c.steps(db, first, second);
        ASSERT_EQ(dbtest::take_error_text(), "");
        const std::string after = objects_text(db);
        EXPECT_EQ(db.get_undo_operation(), c.name);

        ASSERT_EQ(db.undo(), WZErrC_ok);
        EXPECT_EQ(objects_text(db), before);
        EXPECT_EQ(db.get_undo_operation(), "Add child");
        ASSERT_EQ(db.redo(), WZErrC_ok);
        EXPECT_EQ(objects_text(db), after);
        EXPECT_EQ(db.get_undo_operation(), c.name);
    }
}

namespace {

// The texts of the living notes, in id order.
std::vector<std::string> living_notes(const WZDatabase& db)
{
    std::vector<std::string> texts;
    for (int i = 1; i < db.get_nobjects(); ++i) {
        const std::string text = note_text(db, db.get_object_by_index(i)->get_id());
        if (text != "<deleted>" && text != "<none>")
            texts.push_back(text);
    }
    return texts;
}

} // namespace

// Opening after the user chose to delete the left-over files removes the
// undo base with the journal's history, and a base is taken up again only by
// the journal it was made for: undo after a later crash rebuilds the saved
// work, not an older state.
TEST(WZDatabaseJournal, UndoAfterARecoveryOpenKeepsSavedWork)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/doc.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        add_note(db, "x1", "Add x1");
        add_note(db, "x2", "Add x2");
        add_note(db, "x3", "Add x3");
        ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
        run_and_die([&] { add_note(db, "lost", "Add lost"); });
    }
    {
        // The "Delete" answer: the journal goes, then the clean open.
        WZDatabase db("T");
        ASSERT_EQ(db.remove_partial(path), WZErrC_ok);
        ASSERT_EQ(db.load(path, false, "", true, false, true), WZErrC_ok);
        EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1", "x2", "x3"}));
        EXPECT_FALSE(wz_file_exists(WZDatabase::get_cache_name(path, true) + ".wzdbbase"));
        run_and_die([&] {
            add_note(db, "x4", "Add x4");
            add_note(db, "x5", "Add x5");
        });
    }
    WZDatabase db("T");
    ASSERT_EQ(open_document(db, path), WZErrC_ok);
    EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1", "x2", "x3", "x4", "x5"}));
    EXPECT_EQ(db.get_undo_operation(), "Add x5");
    ASSERT_EQ(db.undo(), WZErrC_ok);
    EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1", "x2", "x3", "x4"}));
    ASSERT_EQ(db.undo(), WZErrC_ok);
    EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1", "x2", "x3"}));
    EXPECT_FALSE(db.can_undo());
}

TEST(WZDatabaseJournal, BaseOfAnotherJournalIsNotTakenUp)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/doc.zavozar";
    std::string base;
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        add_note(db, "x1", "Add x1");
        ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
        base = db.get_base_file();
        ASSERT_FALSE(base.empty());
        run_and_die([&] { add_note(db, "x2", "Add x2"); });
    }
    // A database text that this journal's base never was.
    {
        WZDatabase other("T");
        ASSERT_EQ(other.load("", false, "", false, false, false), WZErrC_ok);
        add_note(other, "stale", "");
        wztest::write_file(base, dbtest::text_of(other));
    }
    WZDatabase db("T");
    ASSERT_EQ(open_document(db, path), WZErrC_ok);
    EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1", "x2"}));
    ASSERT_EQ(db.get_undo_operation(), "Add x2");
    ASSERT_EQ(db.undo(), WZErrC_ok);
    EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1"}));
    // The document holds "Add x1" and no base lies before it.
    EXPECT_FALSE(db.can_undo());
    ASSERT_EQ(db.redo(), WZErrC_ok);
    EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1", "x2"}));
}

// A run killed after the undo index recorded an operation and before the
// journal held it: the operation never completed, and undo does not offer it.
TEST(WZDatabaseJournal, IndexEntryTheJournalLacksIsNotOffered)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/doc.zavozar";
    std::string index;
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        index = db.get_index_file();
        run_and_die([&] {
            add_note(db, "x1", "Add x1");
            add_note(db, "x2", "Add x2");
        });
    }
    wztest::write_file(index, wztest::read_file(index) + "@T:\n{WZDBTransaction\n!id!2\n!st!0\n!op!Ghost\n}\n");
    WZDatabase db("T");
    ASSERT_EQ(open_document(db, path), WZErrC_ok);
    EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1", "x2"}));
    EXPECT_EQ(db.get_undo_operation(), "Add x2");
    ASSERT_EQ(db.undo(), WZErrC_ok);
    EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1"}));
    EXPECT_EQ(db.get_redo_operation(), "Add x2");
    // A new operation takes a number of its own.
    add_note(db, "x3", "Add x3");
    EXPECT_EQ(db.get_undo_operation(), "Add x3");
    ASSERT_EQ(db.undo(), WZErrC_ok);
    EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1"}));
    EXPECT_EQ(db.get_undo_operation(), "Add x1");
}

// A kill while a chunk was appended leaves its start at the end of the
// journal: the operation never completed, and the replay leaves it out and
// cuts it off, so later chunks follow on lines of their own.
TEST(WZDatabaseJournal, ChunkCutShortByAKillIsLeftOut)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        size_t cut; // bytes taken off the end of the last chunk; 0: all but its transaction line
    } cases[] = {{"end line missing", 6}, {"record cut in two", 20}, {"only the transaction line", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wztest::temp_dir() + "/doc.zavozar";
        std::string journal;
        std::string first;
        std::string both;
        {
            // Left without closing, as a killed run leaves it.
            WZDatabase db("T");
            ASSERT_EQ(db.create(path, false), WZErrC_ok);
            journal = db.get_partial_file();
            add_note(db, "x1", "Add x1");
            first = wztest::read_file(journal);
            add_note(db, "x2", "Add x2");
            both = wztest::read_file(journal);
        }
        get_wzerror()->clear_all();
        wztest::write_file(journal,
                           c.cut == 0 ? first + "!Transaction!1:Add x2\n" : both.substr(0, both.size() - c.cut));
        {
            WZDatabase db("T");
            ASSERT_EQ(open_document(db, path), WZErrC_ok);
            EXPECT_EQ(dbtest::take_error_text(), "");
            EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1"}));
            EXPECT_EQ(wztest::read_file(journal), first);
            EXPECT_EQ(db.get_undo_operation(), "Add x1");
            EXPECT_FALSE(db.can_redo());
            add_note(db, "x3", "Add x3");
        }
        WZDatabase db("T");
        ASSERT_EQ(open_document(db, path), WZErrC_ok);
        EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1", "x3"}));
        ASSERT_EQ(db.undo(), WZErrC_ok);
        EXPECT_EQ(living_notes(db), (std::vector<std::string>{"x1"}));
        ASSERT_EQ(db.unload(), WZErrC_ok);
    }
}

// Journal paths beside the main ones: removing the journal by the
// document's name, and an undo base whose text is damaged.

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
        // Rebuilt, memory holds no earlier text of a: the operation that
        // also marks it changed without an edit is undone by the rebuild.
        ASSERT_EQ(doc.db.load_base(), WZErrC_ok);
        const int b = add_note(doc.db, "b", "");
        doc.db.get_object_by_id(a)->mark_changed("here", true);
        ASSERT_EQ(doc.db.complete_operation("Add note"), WZErrC_ok);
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

// Undo after a document was recovered from its journal: it reaches back
// over the operations that the last full save of the lost run had written,
// and never takes away what a damaged journal still gave.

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
            if (db.save(true, false, false) != WZErrC_ok)
                ::_exit(1);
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

// A document saved and closed, opened again by a session that makes steps
// and is killed before any save; then its line ends became CR LF (a sync or
// mail program). It is the text the journal started from, as written: the
// steps come back, nothing is kept aside, and Undo takes back the last
// step alone. The same with the session saved after its first step.
TEST(WZDatabaseRecovery, AJournalContinuesItsTextWhoseLineEndsBecameCrLf)
{
    wztest::TestClock clock;
    for (const bool savedInSession : {false, true}) {
        SCOPED_TRACE(savedInSession ? "saved after the first step" : "no save in the session");
        const std::string path = wztest::temp_dir() + (savedInSession ? "/crlf-saved.zavozar" : "/crlf.zavozar");
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.create(path, true));
            add_note(db, "x0", "Add x0");
            add_note(db, "x1", "Add x1");
            ASSERT_EQ(WZErrC_ok, db.save(true, false, true));
            ASSERT_EQ(WZErrC_ok, db.unload());
        }
        clock.advance(600);
        std::vector<int> ids;
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, true, false));
            for (const std::string note : {"j0", "j1", "j2"}) {
                ids.push_back(add_note(db, note, "Add " + note));
                if (savedInSession && note == "j0")
                    ASSERT_EQ(WZErrC_ok, db.save(true, false, false));
            }
        } // killed
        std::string changed;
        for (const char c : wztest::read_file(path)) {
            if (c == '\n')
                changed += '\r';
            changed += c;
        }
        wztest::write_file(path, changed);

        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, true, false)) << dbtest::take_error_text();
        EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
        EXPECT_EQ("j0", note_text(db, ids[0]));
        EXPECT_EQ("j2", note_text(db, ids[2]));
        ASSERT_EQ("Add j2", db.get_undo_operation());
        ASSERT_EQ(WZErrC_ok, db.undo()) << dbtest::take_error_text();
        EXPECT_EQ("<none>", note_text(db, ids[2]));
        EXPECT_EQ("j1", note_text(db, ids[1]));
        EXPECT_EQ("j0", note_text(db, ids[0]));
        ASSERT_EQ(WZErrC_ok, db.unload());
        get_wzerror()->clear_all();
    }
}

// A document opened read-only beside its writer's journal: the viewer may
// show the replayed operations but must never change the writer's files.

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

    EXPECT_THROW((void)viewer.undo(), WZErrDetails);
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

// A document reached through another path to the same file (a linked
// folder) is the same document: its journal is replayed, not set aside.

TEST(WZDatabasePaths, AJournalIsReplayedWhenTheDocumentIsOpenedThroughALinkedFolder)
{
    wztest::TestClock clock;
    const std::string real = wztest::temp_dir();
    const std::string linked = wztest::temp_dir() + "/linked";
    ASSERT_EQ(0, ::symlink(real.c_str(), linked.c_str()));
    {
        // Operations recorded in the journal, then the run ends without a save.
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(real + "/rev7linked.zavozar", false));
        dbtest::add_objects(db, 2);
        ASSERT_EQ(WZErrC_ok, db.complete_operation("Add"));
    }
    get_wzerror()->clear_all();
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.load(linked + "/rev7linked.zavozar", false, "", true, true, false));
    EXPECT_EQ(3, db.get_nobjects());
    EXPECT_TRUE(db.scratch_files_owned());
    EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
}

// Saving a document under a new path keeps its journal and undo history
// with it, also when the new path has the same file name (and so the same
// scratch files) as the old one.

TEST(WZDatabaseSaveAs, UndoAfterSavingUnderANewPathUndoesOnlyTheLastOperation)
{
    wztest::TestClock clock;
    // Each case: the old path and the new one.
    struct Case
    {
        const char* name;
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {"same file name, other folder", wztest::temp_dir() + "/rev7saveas1.zavozar",
         wztest::temp_dir() + "/rev7saveas1.zavozar"},
        {"other file name", wztest::temp_dir() + "/rev7saveas2.zavozar", wztest::temp_dir() + "/rev7renamed.zavozar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        get_wzerror()->clear_all();
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(c.from, false));
        dbtest::add_objects(db, 2);
        ASSERT_EQ(WZErrC_ok, db.complete_operation("Add two"));
        ASSERT_EQ(WZErrC_ok, db.save_as(c.to, false));
        dbtest::add_objects(db, 1);
        ASSERT_EQ(WZErrC_ok, db.complete_operation("Add one"));
        ASSERT_EQ(4, db.get_nobjects());
        ASSERT_EQ(WZErrC_ok, db.undo());
        EXPECT_EQ(3, db.get_nobjects());
        ASSERT_EQ(WZErrC_ok, db.redo());
        EXPECT_EQ(4, db.get_nobjects());
        EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
        ASSERT_EQ(WZErrC_ok, db.unload());
        get_wzerror()->clear_all();
    }
}
