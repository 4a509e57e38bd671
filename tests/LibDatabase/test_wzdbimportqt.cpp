// The import overlay of the document window, driven offscreen: the user
// picks a file, then merges it, replaces the document with it (written at
// once) or copies it into the data folder to be opened. A file that does
// not read replaces nothing: the document, its journal and what the window
// shows stay as they were, and the cause is told.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/qt/wzdbimportqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>

#include <sys/stat.h>

using overlaytest::Answers;
using overlaytest::Outcome;
using overlaytest::run_until;

namespace {

// Drives the import overlay against documents on disk. Each set-up makes two files, one holding
// the note "mine" and one "imported", and a new window. A test loads the first file, fixes what
// the file chooser returns, queues the button to press, starts the import and runs events until it
// ends. It then compares the notes in memory with those read back from disk by a separate
// database. Tests that loop over rows call SetUp and TearDown themselves, so both must work
// several times on one fixture object.
class ImportOverlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        overlaytest::fresh_app();
        // Counts set-ups across the whole run, so each gets its own pair of file names. A looping
        // test already starts its first row on its second pair, because the framework has called
        // SetUp once before the body.
        static int made = 0;
        const std::string n = std::to_string(++made);
        m_dir = wztest::temp_dir();
        m_path = m_dir + "/mine" + n + ".zavozar";
        m_import = m_dir + "/other" + n + ".zavozar";
        overlaytest::make_document(m_path, {"mine"});
        overlaytest::make_document(m_import, {"imported"});
        m_win.reset(new overlaytest::Window);
        // The fixture object is shared by the rows of a looping test, so an ending recorded for
        // one row would otherwise satisfy the wait of the next.
        m_out.reset();
    }
    void TearDown() override
    {
        // The window goes first, while the chooser hook is still in place, and the errors are
        // cleared last, so that those recorded while it closes go too. After a looping test this
        // runs a second time, on an empty pointer.
        m_win.reset();
        WZFileSelectQt::set_platform_dialog(nullptr);
        get_wzerror()->clear_all();
    }
    // Locks the path through the window before loading it into the window's database. A failed
    // ASSERT returns from this helper only; the calling test carries on.
    void load_mine()
    {
        ASSERT_EQ(WZErrC_ok, m_win->window->lock(m_path, false));
        ASSERT_EQ(WZErrC_ok, m_win->db.load(m_path, false, "", true, false, false));
    }
    // The chooser answers with path ("" as closed without a choice).
    void choose(const std::string& path)
    {
        // The path is captured by value because the chooser is called later, from start(), when
        // the argument of choose() may be gone. The dialog's kind, parent and texts are ignored.
        WZFileSelectQt::set_platform_dialog([path](WZFileSelectQt::E_PlatformKind, QWidget*, const QString&,
                                                   const QString&,
                                                   const QString&) { return QString::fromStdString(path); });
    }
    // The result tells only whether the import was started; how it ended arrives in m_out. The
    // tests use two pairs: ask without replace raises the "Import Type" question, and replace
    // without ask is expected to copy the file into the data folder.
    int start(bool ask, bool replace)
    {
        return WZDBImportQt::start_import(m_win->db, "Maths File to import", "*.zavozar", ask, replace, *m_win->window,
                                          m_out.completion(), m_out.failure(), m_out.cancellation());
    }
    // Replace chosen for the file at path; the texts of the error dialogs
    // shown until the import ended.
    std::vector<std::string> replace_with(const std::string& path)
    {
        choose(path);
        // Both helpers stay alive until the function returns, so they cover the question and the
        // error messages raised while events run. The returned texts are copied before they are
        // destroyed.
        guitest::ShownErrors errors;
        Answers answers({"Replace"});
        // EXPECT is used here because ASSERT can only stand in a function that returns void.
        EXPECT_EQ(WZErrC_ok, start(true, false));
        EXPECT_TRUE(run_until([this] { return m_out.ended() > 0; }));
        return guitest::ShownErrors::texts();
    }
    // Reads the file into a database of its own, keeping the journal but not replaying it. The
    // result is what the document file itself holds: a step that is only in the journal does not
    // show up here.
    std::vector<std::string> on_disk(const std::string& path) const
    {
        WZDatabase reread("T");
        EXPECT_EQ(WZErrC_ok, reread.read(path, true, false));
        return overlaytest::notes_of(reread);
    }

    std::string m_dir;
    std::string m_path;
    std::string m_import;
    // Held by pointer so that SetUp and TearDown can replace and destroy the window between the
    // rows of one test.
    std::unique_ptr<overlaytest::Window> m_win;
    // Collects the three callbacks given to start(). first() reads "cancelled", "failed" or
    // "complete " followed by a path.
    Outcome m_out;
};

} // namespace

TEST_F(ImportOverlay, TheUserChoosesHowToImportAndCancelChangesNothing)
{
    load_mine();
    choose(m_import);
    Answers answers({"Cancel"});
    ASSERT_EQ(WZErrC_ok, start(true, false));
    ASSERT_TRUE(run_until([this] { return m_out.ended() > 0; }));
    EXPECT_EQ("cancelled", m_out.first());
    ASSERT_EQ(1u, answers.shown().size());
    EXPECT_EQ("Import Type", answers.shown()[0].title);
    EXPECT_EQ("Choose one of the following:\n"
              "- Open - Load the import file into the app directory and open it in a new window.\n"
              "- Replace - Replace your current data with the import file.\n"
              "- Merge - Merge the import file into this database.",
              answers.shown()[0].message);
    std::vector<std::string> buttons = answers.shown()[0].buttons;
    // The order of the buttons is not part of what is checked, so they are sorted to match the
    // alphabetical list.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ((std::vector<std::string>{"Cancel", "Merge", "Open", "Replace"}), buttons);
    EXPECT_EQ(std::vector<std::string>{"mine"}, overlaytest::notes_of(m_win->db));
}

TEST_F(ImportOverlay, AChooserClosedWithoutAChoiceCancelsTheImport)
{
    load_mine();
    choose("");
    Answers none({});
    ASSERT_EQ(WZErrC_ok, start(true, false));
    // There is no wait here: the cancellation has to be reported before start() returns.
    EXPECT_EQ("cancelled", m_out.first());
    EXPECT_TRUE(none.shown().empty());
    // An object passed to deleteLater() stays a child of its parent until its deferred delete is
    // delivered. Sending those events by hand lets findChild() see the final state without running
    // an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nullptr, m_win->window->findChild<WZDBImportQt*>()) << "the overlay is gone";
}

TEST_F(ImportOverlay, MergeAddsTheImportedObjectsToTheDocument)
{
    load_mine();
    choose(m_import);
    Answers answers({"Merge"});
    ASSERT_EQ(WZErrC_ok, start(true, false));
    ASSERT_TRUE(run_until([this] { return m_out.ended() > 0; }));
    EXPECT_EQ("complete " + m_import, m_out.first());
    // The order counts: the document's own notes stay in front and the imported ones follow.
    EXPECT_EQ((std::vector<std::string>{"mine", "imported"}), overlaytest::notes_of(m_win->db));
}

TEST_F(ImportOverlay, AReplacedDocumentIsWrittenAtOnceAndSurvivesAReload)
{
    load_mine();
    choose(m_import);
    Answers answers({"Replace"});
    ASSERT_EQ(WZErrC_ok, start(true, false));
    ASSERT_TRUE(run_until([this] { return m_out.ended() > 0; }));
    EXPECT_EQ("complete " + m_import, m_out.first());
    EXPECT_EQ(std::vector<std::string>{"imported"}, overlaytest::notes_of(m_win->db));
    // Only the contents change hands. The document keeps its own path, so later saves do not go to
    // the imported file.
    EXPECT_EQ(m_path, m_win->db.get_filename());
    EXPECT_EQ(std::vector<std::string>{"imported"}, on_disk(m_path)) << "a quit now loses nothing";
    // The window lets go of the document before a second database loads it, so the notes found
    // next come from the file and not from the window's memory.
    ASSERT_EQ(WZErrC_ok, m_win->window->do_unload());
    WZDatabase again("T");
    ASSERT_EQ(WZErrC_ok, again.load(m_path, false, "", true, true, false));
    EXPECT_EQ(std::vector<std::string>{"imported"}, overlaytest::notes_of(again));
}

TEST_F(ImportOverlay, ReplacingWithAFileThatIsNoDatabaseReportsNoCompletion)
{
    struct Row
    {
        const char* name;
        bool exists;
    };
    for (const Row& row : {Row{"not a database", true}, Row{"cannot be read", false}}) {
        SCOPED_TRACE(row.name);
        SetUp();
        load_mine();
        const std::string bad = m_dir + "/notes.txt";
        // Both rows use the same file name, so the second must remove what the first may have left
        // there.
        if (row.exists)
            wztest::write_file(bad, "just some text\n");
        else
            EXPECT_EQ(WZErrC_ok, wz_delete_file(bad, false));
        EXPECT_EQ(1u, replace_with(bad).size()) << "the user is told";
        EXPECT_EQ("failed", m_out.first());
        EXPECT_TRUE(m_win->db.is_loaded());
        EXPECT_EQ(std::vector<std::string>{"mine"}, overlaytest::notes_of(m_win->db));
        EXPECT_EQ(std::vector<std::string>{"mine"}, on_disk(m_path));
        TearDown();
    }
}

// Steps journalled since the last save (a note added, then edited), then
// Replace with a file that does not read as a document: whatever the
// autosave setting, the window's document, its file and its journal are as
// they were, the steps come back when it is opened again, and the user is
// told why in words.
TEST_F(ImportOverlay, AReplaceByAFileThatDoesNotReadChangesNothingAndSaysWhy)
{
    struct Row
    {
        const char* name;
        std::function<std::string(const std::string& exported)> make; // the import file's text
        const char* cause;                                            // told in the user's text
    };
    const Row rows[] = {
        {"not a document", [](const std::string&) { return std::string("just some text\n"); }, "not a database"},
        {"an exported text edited by hand",
         [](const std::string& exported) {
             // Eight letters are swapped for eight others, so the length stays the same and only
             // the content differs. The refusal therefore cannot come from the file's size.
             std::string edited = exported;
             const size_t at = edited.find("imported");
             EXPECT_NE(std::string::npos, at);
             return edited.replace(at, 8, "IMPORTED");
         },
         "!TextSum!"},
        {"an exported text cut short",
         [](const std::string& exported) { return exported.substr(0, exported.size() / 2); }, "cut short"},
        {"an empty file", [](const std::string&) { return std::string(); }, "empty"},
        {"another application's document",
         [this](const std::string&) {
             // The table is built before SetUp runs again for each row, so the lambda reads m_dir
             // through this at the time it is called.
             const std::string path = m_dir + "/another.zavozar";
             // The letter given here is the one the refusal must name: a database made with "Z" is
             // expected to give "it is a Z data file" in a window that loads "T" documents.
             WZDatabase other("Z");
             EXPECT_EQ(WZErrC_ok, other.create(path, true));
             dbtest::add_note(other, "theirs", "Add note");
             EXPECT_EQ(WZErrC_ok, other.save(false, false, true));
             EXPECT_EQ(WZErrC_ok, other.unload());
             return wztest::read_file(path);
         },
         "it is a Z data file"},
    };
    // Five kinds of bad file times two autosave settings give ten passes, each with its own window
    // and documents.
    for (const Row& row : rows)
        for (const bool autosave : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (autosave ? ", autosave on" : ", autosave off"));
            SetUp();
            load_mine();
            ASSERT_EQ(WZErrC_ok, m_win->db.set_autosave(autosave));
            // The model: what the document holds once its journal is replayed.
            const int added = dbtest::add_note(m_win->db, "x1", "Add note");
            ASSERT_GE(added, 0);
            // The second step makes the replay order visible: with the edit lost, the notes would
            // be "mine" and "x1" and not "mine" and "seven".
            dbtest::edit_note(m_win->db, added, "seven", "Edit note");
            const std::vector<std::string> model = {"mine", "seven"};
            ASSERT_EQ(model, overlaytest::notes_of(m_win->db));
            // The bytes are taken after the two steps and before the import, so the comparisons
            // below catch a save or a journal entry caused by the failed Replace.
            const std::string documentBytes = wztest::read_file(m_path);
            const std::string journal = m_win->db.get_partial_file();
            const std::string journalBytes = wztest::read_file(journal);
            // An empty journal would let the later comparison of its bytes pass without proving
            // anything.
            ASSERT_FALSE(journalBytes.empty());

            // The loop variable is a reference into the array, so the pointer difference is the
            // row's index, giving bad0 to bad4. The message must contain this path.
            const std::string bad = m_dir + "/bad" + std::to_string(&row - rows) + ".zavozar";
            wztest::write_file(bad, row.make(wztest::read_file(m_import)));
            const std::vector<std::string> shown = replace_with(bad);
            EXPECT_EQ("failed", m_out.first());
            ASSERT_EQ(1u, shown.size()) << "the user is told";
            const std::string& told = shown[0];
            EXPECT_NE(std::string::npos, told.find(row.cause)) << told;
            EXPECT_NE(std::string::npos, told.find(bad)) << told;
            // A bad file is the user's matter, so it must not be reported as a fault of the
            // program.
            EXPECT_EQ(std::string::npos, told.find("Internal program error")) << told;

            EXPECT_TRUE(m_win->db.is_loaded());
            EXPECT_EQ(m_path, m_win->db.get_filename());
            EXPECT_EQ(model, overlaytest::notes_of(m_win->db)) << "the window shows what it showed";
            EXPECT_EQ(documentBytes, wztest::read_file(m_path));
            EXPECT_EQ(journalBytes, wztest::read_file(journal)) << "the journal is as it was";
            // Opened again (as after a kill), the journalled steps come back.
            WZDatabase again("T");
            // The window still has the document open, so no unload has saved or tidied anything
            // before this read. Keeping and replaying the journal must rebuild both steps on top
            // of the saved "mine".
            ASSERT_EQ(WZErrC_ok, again.read(m_path, /*keepPartial=*/true, /*replayPartial=*/true));
            EXPECT_EQ(model, overlaytest::notes_of(again));
            TearDown();
        }
}

// An import that fails with an error (a Merge of a file that does not
// read, an Open whose copy cannot be made) is told, and the OK that closes
// the message never ends the program; the document is as it was.
TEST_F(ImportOverlay, AFailedImportIsToldAndNeverEndsTheProgram)
{
    for (const char* choice : {"Merge", "Open"}) {
        SCOPED_TRACE(choice);
        SetUp();
        load_mine();
        const std::string bad = m_dir + "/notes.zavozar";
        wztest::write_file(bad, "just some text\n");
        const bool merge = std::string(choice) == "Merge";
        // Merge is given the bad file, while Open gets the good one, so that only the failed copy
        // can make Open fail.
        choose(merge ? bad : m_import);
        const std::string data = wzapplication()->get_data_dir();
        // The folder must exist, or Open could fail for its absence and not for the refused write.
        ASSERT_EQ(WZErrC_ok, wz_create_dir(data, true));
        guitest::ShownErrors errors;
        {
            // Open copies into the data folder, which cannot be written.
            const syscallfaults::Fault unwritable(syscallfaults::Call::CreateName, merge ? 0 : EACCES,
                                                  [data](const std::string& at, bool) { return at == data; });
            Answers answers({choice});
            ASSERT_EQ(WZErrC_ok, start(true, false));
            // The wait is for the overlay to leave the window, not for the first callback, so the
            // whole run is covered. The inner block keeps the fault and the queued answer in force
            // until then.
            ASSERT_TRUE(run_until([this] { return m_win->window->findChild<WZDBImportQt*>() == nullptr; }));
        }
        // ends() has one entry for each message shown, true where its OK would end the program.
        // The count is asserted first because the next line reads entry 0.
        ASSERT_EQ(1u, guitest::ShownErrors::ends().size()) << "the user is told";
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << guitest::ShownErrors::texts()[0];
        EXPECT_EQ(0, m_out.completed.size());
        EXPECT_EQ(std::vector<std::string>{"mine"}, overlaytest::notes_of(m_win->db));
        EXPECT_EQ(std::vector<std::string>{"mine"}, on_disk(m_path));
        TearDown();
    }
}

// A folder named like a document chosen for an import is refused in words
// by each choice (Replace says it is a folder, not that it is empty); the
// document is as it was.
TEST_F(ImportOverlay, AFolderChosenForAnImportIsRefusedInWords)
{
    for (const char* choice : {"Merge", "Replace", "Open"}) {
        SCOPED_TRACE(choice);
        SetUp();
        load_mine();
        const std::string folder = m_dir + "/f" + choice + ".zavozar";
        // The owner may read and enter the folder, so the refusal comes from its being a folder
        // and not from its permissions. A name per choice, such as fMerge.zavozar, keeps mkdir
        // from meeting the folder of an earlier row.
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
        choose(folder);
        guitest::ShownErrors errors;
        {
            Answers answers({choice});
            ASSERT_EQ(WZErrC_ok, start(true, false));
            ASSERT_TRUE(run_until([this] { return m_win->window->findChild<WZDBImportQt*>() == nullptr; }));
        }
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size()) << "the user is told";
        const std::string told = guitest::ShownErrors::texts()[0];
        EXPECT_NE(std::string::npos, told.find(folder)) << told;
        EXPECT_NE(std::string::npos, told.find("a folder has that name")) << told;
        EXPECT_EQ(std::string::npos, told.find("empty")) << told;
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
        EXPECT_EQ(0, m_out.completed.size());
        EXPECT_EQ(std::vector<std::string>{"mine"}, overlaytest::notes_of(m_win->db));
        EXPECT_EQ(std::vector<std::string>{"mine"}, on_disk(m_path));
        // The struct keyword is needed because stat is also the name of the function called below.
        struct stat info
        {};
        // The refused import must leave the chosen folder in place, neither removed nor replaced
        // by a file.
        ASSERT_EQ(0, ::stat(folder.c_str(), &info));
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        TearDown();
    }
}

TEST_F(ImportOverlay, OpenCopiesTheFileIntoTheDataFolderUnderAFreeName)
{
    struct Row
    {
        const char* name;
        bool defaultTaken;
        bool ownNameTaken;
        // Selects the expected path below. With other7.zavozar as the import file, "other" means
        // that same name in the data folder and "other0" means other70.zavozar.
        std::string target; // file name in the data folder
    };
    const Row rows[] = {
        {"the first file becomes the default file", false, false, "WazeloMaths.zavozar"},
        {"beside the default file it keeps its name", true, false, "other"},
        {"a taken name is numbered", true, true, "other0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        const std::string data = wzapplication()->get_data_dir();
        if (row.defaultTaken)
            wztest::write_file(overlaytest::default_file(), "taken");
        const std::string own = data + "/" + wz_filename(m_import);
        if (row.ownNameTaken)
            wztest::write_file(own, "taken");
        const std::string target = row.target == "WazeloMaths.zavozar" ? overlaytest::default_file()
                                   : row.target == "other"
                                       ? own
                                       : data + "/" + wz_basename(wz_filename(m_import)) + "0.zavozar";
        // The expected name must be free beforehand. A file left there by an earlier run would
        // make the import pick another name.
        EXPECT_EQ(WZErrC_ok, wz_delete_file(target, false));
        choose(m_import);
        Answers none({});
        ASSERT_EQ(WZErrC_ok, start(false, true));
        // Merge and Replace report the chosen file, but here the path is that of the copy, which
        // is the one to open. It must be known by the time start() returns.
        EXPECT_EQ("complete " + target, m_out.first());
        EXPECT_EQ(std::vector<std::string>{"imported"}, on_disk(target));
        // In the second row both paths are the same, so the next call finds nothing to delete and
        // is still expected to succeed.
        EXPECT_EQ(WZErrC_ok, wz_delete_file(own, false));
        EXPECT_EQ(WZErrC_ok, wz_delete_file(target, false));
        TearDown();
    }
}
