// The program ended by a signal (SIGTERM, a logout's SIGHUP) after it
// opened a large document of an earlier build: a text without its sum,
// whose first whole save rewrites it, makes its undo base, reads it back
// and makes its last-known-good copy. The program runs in this process, as
// a user meets it; the signal is raised in it.
//   AppMathsEndAfterOpening:
//     ASignalAfterTheListShows...: the signal once the session list shows:
//       the end does not wait for a whole save; from the signal on nothing
//       of the document's set is written but its journal, and the next
//       open holds every exercise with its value;
//     ASignalDuringASave...: SIGTERM raised at a write of the new text (its
//       first piece, one halfway) or of the last-known-good copy, of a save
//       after the opening: the save stops at its next piece, the program
//       ends by itself, no part of a file is left at any name, every copy
//       there is whole, and the next open holds every exercise.
#include "LibCore/application/wzapplication.h"
#include "LibCore/application/wzendrequest.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdbnames.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "app/qt/sessionviewqt.h"
#include "tests/AppMain/appmathsstart.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"
#include "tests/common/wztestsum.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>

namespace {

using appmathsstart::End;
using appmathsstart::FreshHome;

// Exercises of the large document, each with a value of its own.
const int C_Valued = 60;
const size_t C_ValueBytes = 100000;

std::string value_of_exercise(int i)
{
    return std::to_string(i) + std::string(C_ValueBytes, static_cast<char>('a' + i % 26));
}

// The document at `path` as an earlier build left it: its exercises and
// their values, saved, then the text without its sum.
void make_earlier_document(const std::string& path)
{
    {
        WZApplication maker;
        MathsDB db;
        ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
        ASSERT_EQ(WZErrC_ok, db.start());
        const std::vector<Exercise*> made = appmathsstart::add_spec_exercises(db, "Valued", "$<v> = init(\"\");\n",
                                                                              C_Valued);
        ASSERT_EQ(static_cast<size_t>(C_Valued), made.size());
        for (int i = 0; i < C_Valued; ++i)
            made[static_cast<size_t>(i)]->set_var_value("v", value_of_exercise(i), false);
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
        EXPECT_EQ(WZErrC_ok, db.unload());
        get_wzerror()->clear_all();
    }
    const std::string saved = wztest::read_file(path);
    const std::string earlier = wztest::unsummed(saved);
    ASSERT_NE(saved, earlier) << "an earlier build's text has no sum";
    wztest::write_file(path, earlier);
}

// Every file under the folders.
std::set<std::string> files_under(const std::vector<std::string>& folders)
{
    std::set<std::string> files;
    for (const std::string& folder : folders) {
        QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.insert(it.next().toStdString());
    }
    return files;
}

struct Ended
{
    bool acted = false;
    bool timedOut = false;
    bool closedByTest = false;
    int result = WZErrC_ok;
};

// Whether the window shows its document's session list, the opening done.
bool list_shows(MathsMainQt& window)
{
    return appmathsstart::opened(&window) && window.get_session_view()->model()->rowCount() > 0;
}

// Starts the program on the document and, once the session list shows,
// runs `act` (which asks for the end); a program still open a give-up
// later (counted in turns of the event loop) is closed by the test.
Ended start_and_act(const std::string& path, const std::function<void(MathsMainQt&)>& act)
{
    Ended seen;
    int ticksAfter = 0;
    seen.result = appmathsstart::start_with_file(
        path,
        [&](AppMaths& app, QTimer& watch) {
            MathsMainQt* window = app.get_main_window();
            if (window == nullptr)
                return;
            if (!seen.acted) {
                if (!list_shows(*window))
                    return;
                seen.acted = true;
                act(*window);
                return;
            }
            if (++ticksAfter < 6000)
                return;
            seen.closedByTest = true;
            watch.stop();
            window->close();
        },
        seen.timedOut, 600000);
    get_wzerror()->clear_all();
    return seen;
}

// The document's set as it stands: the document's bytes, its last-known-
// good copy's (empty when there is none) and every file of the folders.
struct SetNow
{
    std::string document;
    std::string lastGood;
    std::set<std::string> files;
};

SetNow set_now(const std::string& path, const std::vector<std::string>& folders)
{
    const WZDBNames names = WZDBNames::of(path);
    return {wztest::read_file(path), wz_file_exists(names.lastGood) ? wztest::read_file(names.lastGood) : std::string(),
            files_under(folders)};
}

// The files added since `then` that the end may leave: the journal and the
// files of its history (the undo index and base, the record of whose they
// are, the lock), the backup of the previous text and the last-known-good
// copy; the settings and logs of the program, named otherwise. Never a
// file beside the document, nor a part of any file.
void expect_no_part_left(const std::string& path, const std::vector<std::string>& folders, const SetNow& then)
{
    const WZDBNames names = WZDBNames::of(path);
    std::set<std::string> allowed = {names.journal, names.index, names.base, names.owner, names.lock, names.lastGood};
    for (int n = 0; n < 10; ++n)
        allowed.insert(names.backup(n));
    for (const std::string& file : files_under(folders))
        if (then.files.count(file) == 0 && allowed.count(file) == 0)
            EXPECT_NE(wz_filename(file).rfind(wz_filename(path), 0), 0u) << "left: " << file;
}

// The next open, as the program opens it (its journal replayed), holds
// every exercise of the document with its value.
void expect_next_open_whole(const std::string& path)
{
    MathsDB again;
    ASSERT_EQ(WZErrC_ok, again.load(path, /*create=*/false, /*templateName=*/"", /*keepPartial=*/true,
                                    /*replayPartial=*/again.has_partial(path), /*clean=*/false));
    ASSERT_EQ(again.get_nexercises(), C_Valued);
    for (int i = 0; i < C_Valued; ++i)
        EXPECT_TRUE(again.get_exercise_no(i)->get_var_value("v", false, false) == value_of_exercise(i))
            << "the value of exercise " << i;
    (void)again.unload(); // only looked at
    get_wzerror()->clear_all();
}

} // namespace

// A SIGTERM 2 s after the list of a 50 MB document of an earlier build
// showed was acted on 27 s later: the end waited for a whole save of the
// document (its text rewritten, its undo base, its verification and
// last-known-good copy), and a program killed meanwhile left a part of that
// copy in the scratch folder. The end now keeps the steps in the journal,
// which the next open replays, and writes nothing else. (Whether the
// opening's own update saved before the signal depends on the window's
// first activation: what the set held at the signal is the reference.)
TEST(AppMathsEndAfterOpening, ASignalAfterTheListShowsWritesNoCopyAndTheNextOpenIsWhole)
{
    for (End end : {End::Sigterm, End::Sighup}) {
        SCOPED_TRACE(appmathsstart::end_name(end));
        const FreshHome home;
        const std::string path = wztest::temp_dir() + "/earlier" + MathsDB::C_FileExtension;
        make_earlier_document(path);
        const std::vector<std::string> folders = {home.root(), wz_dirname(path)};
        SetNow atSignal;
        const Ended seen = start_and_act(path, [&](MathsMainQt& window) {
            atSignal = set_now(path, folders);
            appmathsstart::request_end(window, end);
        });
        EXPECT_FALSE(seen.timedOut);
        ASSERT_TRUE(seen.acted) << "the list showed";
        EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
        EXPECT_FALSE(iswzwarn(seen.result)) << seen.result;
        EXPECT_FALSE(WZEndRequest::asked()) << "the request ends with the program";
        const appmathsstart::AsTheProgram looker; // the program's names of the set
        const SetNow after = set_now(path, folders);
        EXPECT_TRUE(after.document == atSignal.document) << "the document was written after the signal";
        EXPECT_TRUE(after.lastGood == atSignal.lastGood) << "a last-known-good copy was made after the signal";
        expect_no_part_left(path, folders, atSignal);
        expect_next_open_whole(path);
    }
}

namespace {

// Where a save after the opening meets SIGTERM: at the write numbered
// `write` (from 0) of the files whose path ends so.
struct AtWrite
{
    const char* name;
    std::string suffix;
    int write;
};

} // namespace

// A save after the opening (File > Save, the same whole save as the
// update's autosave) met by SIGTERM ran to its end: tens of seconds for a
// large document, and a kill meanwhile left a part of the copy it wrote.
// It now stops at the next piece: the program ends by itself, every file
// of the set is whole (the document as it was, or saved whole with the
// copy left as it was), nothing is left beside it, and the next open holds
// every exercise.
TEST(AppMathsEndAfterOpening, ASignalDuringASaveStopsItAtTheNextPieceAndLeavesNoPart)
{
    const size_t pieces = static_cast<size_t>(C_Valued) * C_ValueBytes / C_ReadPieceBytes;
    const AtWrite rows[] = {
        {"the new text's first piece", ".new", 0},
        {"halfway through the new text", ".new", static_cast<int>(pieces / 2)},
        {"the last-known-good copy's first piece", ".lkg", 0},
    };
    for (const AtWrite& row : rows) {
        SCOPED_TRACE(row.name);
        const FreshHome home;
        const std::string path = wztest::temp_dir() + "/earlier" + MathsDB::C_FileExtension;
        make_earlier_document(path);
        const std::vector<std::string> folders = {home.root(), wz_dirname(path)};
        // The file whose writes are counted (the durable write's temporary
        // file of the copy is named after it); its names are the running
        // program's.
        std::string target;
        SetNow atSave;
        bool raised = false;
        int writes = 0;
        std::unique_ptr<syscallfaults::Fault> signal;
        const Ended seen = start_and_act(path, [&](MathsMainQt& window) {
            atSave = set_now(path, folders);
            const WZDBNames names = WZDBNames::of(path);
            target = row.suffix == ".new" ? names.newText : names.lastGood;
            signal = std::make_unique<syscallfaults::Fault>(
                syscallfaults::Call::Write, 0, [&](const std::string& at, bool) {
                    if (at.rfind(target, 0) != 0 || raised || writes++ < row.write)
                        return false;
                    raised = true;
                    ::raise(SIGTERM);
                    return false;
                });
            window.findChild<QAction*>("actionSave")->trigger();
            // A copy the file system cloned wrote nothing to meet: the
            // program is closed.
            if (!raised)
                window.close();
        });
        signal.reset();
        EXPECT_FALSE(seen.timedOut);
        ASSERT_TRUE(seen.acted) << "the list showed";
        if (!raised && row.suffix == ".lkg") {
            std::cout << "the file system cloned the copy: no write of it to meet\n";
            continue;
        }
        ASSERT_TRUE(raised) << "the save wrote " << target;
        EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
        EXPECT_FALSE(iswzwarn(seen.result)) << seen.result;
        const appmathsstart::AsTheProgram looker; // the program's names of the set
        const SetNow after = set_now(path, folders);
        if (row.suffix == ".new") {
            EXPECT_TRUE(after.document == atSave.document) << "the document is as it was";
        } else {
            EXPECT_TRUE(after.lastGood == atSave.lastGood) << "the copy is as it was";
        }
        EXPECT_TRUE(after.lastGood.empty() || after.lastGood == atSave.lastGood || after.lastGood == after.document)
            << "the last-known-good copy is whole";
        expect_no_part_left(path, folders, atSave);
        expect_next_open_whole(path);
    }
}
