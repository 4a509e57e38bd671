// Auto-Saved's restore of a damaged document killed before each of its
// file-system calls in turn, for either answer to the question about a
// refused text newer than its copy (the copy, or the damaged text as far as
// it reads). After every kill a document is at its path, holding the
// damaged text or the restored one whole; the next start, answered as a
// user answers it, opens the document with every step the copy and the
// journal hold, keeps the damaged text as ".bak" and, where the copy was
// passed over, keeps that copy aside.
//   WZDatabaseCrashRestore - the copy put back (Auto-Saved) and the damaged
//                            text opened as far as it reads (Damaged Text)
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbsalvage.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A damaged document as the load overlay finds it, and what the restore
// the user chooses puts in its place.
struct Damaged
{
    std::string path;
    std::string damaged; // its bytes
    std::string copy;    // the last-known-good copy
    // The answer to the question about a newer refused text; empty when
    // the copy is put back without one.
    std::string answer;
    std::string text;               // what the restore puts at the path
    std::string passedOver;         // the copy kept aside, with the damaged text
    std::vector<std::string> notes; // every step, in the order made
};

// Auto-Saved: saved with a verified save (the copy holds x1 and x2), two
// steps journalled after it (x3 and x4), the program killed, then the
// document replaced by damaged bytes. The journal continues the copy: the
// restore puts the copy back and the open replays the journal over it.
Damaged copy_put_back(const std::string& path)
{
    Damaged made{path, "WZDatabase:7685\n!Version!0\n@O:\n{NoSuchClass\n", "", WZDBLoadQt::C_AutoSaved, "", "", {}};
    {
        WZDatabase db("T");
        EXPECT_EQ(WZErrC_ok, db.create(path, true));
        for (const char* text : {"x1", "x2", "x3", "x4"}) {
            dbtest::add_note(db, text, "Add note");
            made.notes.push_back(text);
            if (made.notes.size() == 2)
                EXPECT_EQ(WZErrC_ok, db.save(false, false, /*validate=*/true));
        }
        made.copy = WZDatabase::get_scratch_name(path) + WZDBFileSet::C_LastKnownGood;
    } // killed: the journal holds x3 and x4
    wztest::write_file(path + ".damaged", made.damaged);
    EXPECT_EQ(0, ::rename((path + ".damaged").c_str(), path.c_str()));
    made.text = wztest::read_file(made.copy);
    return made;
}

// Damaged Text: saved with a verified save (the copy holds x1 and x2), an
// hour later saved again with y1 and y2 (the copy is older now), y3
// journalled, the program killed, and a line appended by a sync program.
// The user opens the damaged text as far as it reads, which is newer than
// the copy; the copy passed over is kept aside.
Damaged text_kept(const std::string& path, wztest::TestClock& clock)
{
    Damaged made{path, "", "", WZDBLoadQt::C_DamagedText, "", "", {}};
    {
        WZDatabase db("T");
        EXPECT_EQ(WZErrC_ok, db.create(path, true));
        for (const char* text : {"x1", "x2", "y1", "y2", "y3"}) {
            if (made.notes.size() == 2) {
                EXPECT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
                clock.advance(3600);
            }
            dbtest::add_note(db, text, "Add note");
            made.notes.push_back(text);
            if (made.notes.size() == 4)
                EXPECT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
        }
        made.copy = WZDatabase::get_scratch_name(path) + WZDBFileSet::C_LastKnownGood;
    } // killed: the journal holds y3
    made.damaged = wztest::read_file(path) + "a line a sync program appended\n";
    wztest::write_file(path, made.damaged);
    const WZDatabase like("T");
    made.text = WZDBSalvage::of_file(like, path).text();
    made.passedOver = made.copy;
    return made;
}

// The child: the restore the overlay makes for the answer, killed by the
// fault layer before its call-th file-system call (counting from 0). Ends
// with 0 once the restore went through without being killed.
[[noreturn]] void restore_until_killed(const Damaged& made, int call)
{
    int seen = 0;
    const syscallfaults::Fault killer(syscallfaults::Call::Any, 0, [&seen, call](const std::string&, bool) {
        if (seen++ == call)
            ::kill(::getpid(), SIGKILL);
        return false;
    });
    WZDBFileSet::Restored restored;
    const int put = dbtest::value_of(
        [&] { return WZDBFileSet::restore_text(made.path, made.text, made.passedOver, restored); });
    ::_exit(iswzwarn(put) ? 1 : 0);
}

// The aside folder of the scratch folder.
std::string aside_folder()
{
    return wzapplication()->get_scratch_dir() + "/" + WZDBFileSet::C_AsideFolder;
}

// What follows the name of a copy kept aside for the document at path
// (its scratch file name and ".auto-saved.") in the names of the aside
// folder's files.
std::vector<std::string> kept_aside(const std::string& path)
{
    const std::string stem = wz_filename(WZDatabase::get_scratch_name(path)) + ".auto-saved.";
    std::vector<std::string> kept;
    for (const QString& name : QDir(QString::fromStdString(aside_folder())).entryList(QDir::Files))
        if (name.toStdString().rfind(stem, 0) == 0)
            kept.push_back(name.toStdString().substr(stem.size()));
    return kept;
}

// Kills a restore before each of its calls, each time on a damaged
// document of its own made by `make`; after each kill checks what is at
// the path and opens the document as the next start does. The number of
// calls the whole restore made.
int kill_before_every_call(const std::function<Damaged(const std::string&)>& make)
{
    // A killed process loses nothing the system's cache holds: the syncs
    // are counted among the calls, and do not wait for the disk.
    const syscallfaults::NoSync noSync;
    for (int call = 0;; ++call) {
        SCOPED_TRACE("killed before call " + std::to_string(call));
        if (call == 100) {
            ADD_FAILURE() << "a restore of a few files makes no such number of calls";
            return call;
        }
        const std::string folder = wztest::temp_dir() + "/" + std::to_string(call);
        EXPECT_EQ(0, ::mkdir(folder.c_str(), 0700));
        const Damaged made = make(folder + "/restored.zavozar");
        const std::string copyBytes = wztest::read_file(made.copy);
        const pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "no child";
            return call;
        }
        if (child == 0)
            restore_until_killed(made, call);
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool whole = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_TRUE(whole || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
            << "the restore failed by itself with " << WEXITSTATUS(status);

        // A document at its path, whole: the damaged text or the new one.
        struct stat info
        {};
        EXPECT_EQ(0, ::lstat(made.path.c_str(), &info)) << "no document at its path";
        const std::string now = dbtest::exists(made.path) ? wztest::read_file(made.path) : std::string();
        const bool leftOver = dbtest::exists(made.path + WZDBFileSet::C_NewExtension);
        EXPECT_TRUE(now == made.damaged || now == made.text) << "neither the damaged text nor the restored one";
        if (now == made.text)
            EXPECT_EQ(made.damaged, wztest::read_file(made.path + ".bak")) << "the damaged text went";

        // The next start, answered as a user answers: the left-overs of an
        // interrupted write deleted, the document restored again where it
        // is still damaged, with the same answer.
        overlaytest::Window win;
        overlaytest::Outcome out;
        overlaytest::Answers answers({});
        answers.choose = [&made](const overlaytest::Shown& shown) {
            if (shown.title == "Corrupt File")
                return WZDBLoadQt::C_AutoSaved;
            if (shown.title == WZDBLoadQt::C_AutoSaved)
                return made.answer;
            return shown.title == "Temp Files" ? std::string("Delete") : std::string("Quit");
        };
        guitest::ShownErrors errors;
        (void)wzapplication()->add_recent(made.path, -1); // no first start; a store that fails is no matter here
        EXPECT_EQ(WZErrC_ok, WZDBLoadQt::start_load(win.db, made.path, "", false, true, *win.window, out.completion(),
                                                    out.failure(), out.cancellation()));
        EXPECT_TRUE(overlaytest::run_until([&] { return out.ended() > 0; }));
        std::string asked;
        for (const overlaytest::Shown& shown : answers.shown())
            asked += " \"" + shown.title + "\"";
        // Still damaged, it is restored again with the same answer; a new
        // text a kill left unfinished beside it is asked about first, as
        // after any interrupted save.
        std::string expected;
        if (now == made.damaged)
            expected = std::string(leftOver ? " \"Temp Files\"" : "") + " \"Corrupt File\""
                       + (made.passedOver.empty() ? "" : " \"Auto-Saved\"");
        EXPECT_EQ(expected, asked);
        EXPECT_EQ("complete " + made.path, out.first()) << "asked:" << asked;
        EXPECT_EQ(made.notes, overlaytest::notes_of(win.db)) << "asked:" << asked;
        EXPECT_EQ(made.damaged, wztest::read_file(made.path + ".bak")) << "the damaged text is not kept";
        // The copy passed over is kept aside, and the part of one a kill
        // left is gone.
        if (!made.passedOver.empty()) {
            const std::vector<std::string> kept = kept_aside(made.path);
            EXPECT_FALSE(kept.empty()) << "the copy passed over is not kept";
            const std::string stem = aside_folder() + "/" + wz_filename(WZDatabase::get_scratch_name(made.path));
            for (const std::string& number : kept) {
                EXPECT_EQ(std::string::npos, number.find('.')) << "an unfinished copy stays: " << number;
                EXPECT_EQ(copyBytes, wztest::read_file(stem + ".auto-saved." + number));
            }
        }
        get_wzerror()->clear_all();
        EXPECT_EQ(WZErrC_ok, win.window->do_unload());
        get_wzerror()->clear_all();
        if (whole)
            return call;
    }
}

class WZDatabaseCrashRestore : public ::testing::Test
{
protected:
    void SetUp() override { overlaytest::fresh_app(); }
    void TearDown() override { get_wzerror()->clear_all(); }
};

} // namespace

TEST_F(WZDatabaseCrashRestore, AutoSavedKilledBeforeEveryCallLeavesADocumentAndLosesNoStep)
{
    const int calls = kill_before_every_call(copy_put_back);
    EXPECT_GT(calls, 3);
    std::cout << "Auto-Saved: killed before each of " << calls << " calls\n";
}

TEST_F(WZDatabaseCrashRestore, DamagedTextKilledBeforeEveryCallLeavesADocumentAndLosesNoStep)
{
    wztest::TestClock clock;
    const int calls = kill_before_every_call([&clock](const std::string& path) { return text_kept(path, clock); });
    EXPECT_GT(calls, 3);
    std::cout << "Damaged Text: killed before each of " << calls << " calls\n";
}
