// The "Loading..." overlay of the document window, driven offscreen: it
// finds, locks and loads or creates the file and asks when the file is
// missing, locked, half-written or corrupt.
//   Loading:  the overlay and its text; load, lock held; the file already
//             loaded; another file loaded (closed first).
//   Missing:  Find It, Create New, Previous (two or more recent files), Quit.
//   Locked:   Quit (with and without a fallback), Try Again, Open Anyway
//             (over a holder that runs: told in words, asked again);
//             the file open elsewhere by another path, or by an earlier
//             build, asks the same.
//   Corrupt:  Auto-Saved (".lkg", else ".bk0", else a failure; the first
//             copy that loads, also after damage in place; the journal
//             replayed over the copy it continues, else kept aside and
//             named; a restore whose folder flush fails is told and goes
//             on; a refused text newer than the copy, or another
//             computer's, is told and offered as far as it reads; the copy
//             passed over kept aside, the three newest of the document,
//             never another's of its name), Ok, Delete; the damage table
//             (six kinds of damage, opened directly, by a link or a link
//             to a link, each choice, with and without a journalled step).
//   Journal:  Partial Save and Temp Files; kills during saves lose nothing,
//             also with the document damaged after each (always asked
//             about, and restored); what a save killed after its rename
//             left is told in words, its document's type damaged or not;
//             a journal whose replay stops is told, where it is kept and
//             the steps it holds.
//   Create:   overwrite question, templates, the first-run dialog.
//   Keys:     every question answered by Return, keypad Enter and Esc ends
//             in a defined state (Esc quits, or does what Ok does), and
//             what removes or overwrites is never framed: it takes its own
//             key.
//   Values:   the values left as written at the end of an opening are told.
//   Settings: a settings file that cannot record an opening or a close (the
//             recent files, autosave) is logged; the document opens, closes
//             and a new one is made, nothing told, nothing ended.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/db/wzdbnames.h"
#include "LibDatabase/db/wzlockfile.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibGui/qt/wzambrelloadqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzselectboxqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QKeySequence>
#include <QLockFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>

#include <QDir>
#include <QDirIterator>
#include <QSysInfo>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using overlaytest::Answers;
using overlaytest::Outcome;
using overlaytest::run_until;

namespace {

class LoadOverlay : public ::testing::Test
{
protected:
    static constexpr qint64 C_OutcomeFailsafeMs = 180000;

    void SetUp() override
    {
        overlaytest::fresh_app();
        m_dir = wztest::temp_dir();
        m_win.reset(new overlaytest::Window);
        answer({});
    }
    void TearDown() override
    {
        m_answers.reset();
        m_win.reset();
        WZFileSelectQt::set_platform_dialog(nullptr);
        get_wzerror()->clear_all();
    }
    // A fresh file name; the names differ so that the scratch copies of
    // two tests never meet.
    std::string file(const std::string& name) const
    {
        static int made = 0;
        return m_dir + "/" + name + std::to_string(++made) + ".zavozar";
    }
    WZDatabase& db() { return m_win->db; }
    WZDBManagerQt& window() { return *m_win->window; }
    // The recent-file list is not empty (no first run) unless firstRun.
    int load(const std::string& path, const std::string& fallback = "", bool createIfMissing = false,
             bool unloadFirst = true, bool firstRun = false)
    {
        if (!firstRun && wzapplication()->get_recent_files().empty())
            wzapplication()->add_recent(path, -1);
        return WZDBLoadQt::start_load(db(), path, fallback, createIfMissing, unloadFirst, window(), m_out.completion(),
                                      m_out.failure(), m_out.cancellation());
    }
    int create(const std::string& path)
    {
        return WZDBLoadQt::start_create(db(), path, "", false, window(), m_out.completion(), m_out.failure(),
                                        m_out.cancellation());
    }
    // Waits for the overlay's outcome, the program's own work, however long
    // a busy machine takes for it: the failsafe only ends a test whose
    // overlay never ends, saying so and what it had asked.
    bool ended()
    {
        QElapsedTimer waited;
        waited.start();
        while (m_out.ended() == 0 && waited.elapsed() < C_OutcomeFailsafeMs)
            QTest::qWait(5);
        if (m_out.ended() > 0)
            return true;
        std::string asked;
        for (const overlaytest::Shown& shown : m_answers->shown())
            asked += " \"" + shown.title + "\"";
        ADD_FAILURE() << "the overlay had no outcome after " << C_OutcomeFailsafeMs / 1000 << " s; "
                      << overlays(window())
                      << " overlays over the window; the questions asked:" << (asked.empty() ? " none" : asked);
        return false;
    }
    // True while another lock than the window's could be taken.
    static bool lock_free(const std::string& path)
    {
        QLockFile probe(QString::fromStdString(WZDatabase::get_cache_name(path, true) + ".dblock"));
        probe.setStaleLockTime(0);
        const bool free = probe.tryLock(0);
        if (free)
            probe.unlock();
        return free;
    }
    static int overlays(QWidget& window) { return window.findChildren<WZDBLoadQt*>().size(); }
    // The kill harness (see its definition).
    void kill_and_reopen(int rounds, bool damaged);

    // The question boxes from now on get these answers; a question that
    // should not come fails the test instead of blocking it.
    const Answers& answer(std::vector<std::string> labels)
    {
        m_answers.reset();
        m_answers.reset(new Answers(std::move(labels)));
        return *m_answers;
    }

    std::string m_dir;
    std::unique_ptr<overlaytest::Window> m_win;
    std::unique_ptr<Answers> m_answers;
    Outcome m_out;
};

} // namespace

TEST_F(LoadOverlay, ShowsLoadingOverTheWindowThenLoadsTheFileAndHoldsItsLock)
{
    const std::string path = file("doc");
    overlaytest::make_document(path, {"one"});
    ASSERT_EQ(WZErrC_ok, load(path));
    auto* overlay = window().findChild<WZDBLoadQt*>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ("Loading...", overlay->form().loadLabel->text().toStdString());
    EXPECT_EQ(window().rect(), overlay->geometry());
    // And keeps covering it as the window changes size (told at once, before
    // the first step's timer).
    for (const QSize size : {QSize(1100, 800), QSize(420, 300)}) {
        window().resize(size);
        ASSERT_EQ(size, window().size());
        EXPECT_EQ(window().rect(), overlay->geometry()) << size.width() << " x " << size.height();
    }
    EXPECT_FALSE(db().is_loaded()) << "nothing happens before the first step's timer";

    ASSERT_TRUE(ended());
    EXPECT_EQ("complete " + path, m_out.first());
    EXPECT_EQ(1, m_out.ended());
    EXPECT_TRUE(db().is_loaded());
    EXPECT_EQ(std::vector<std::string>{"one"}, overlaytest::notes_of(db()));
    EXPECT_FALSE(lock_free(path));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(0, overlays(window())) << "the overlay deletes itself";
}

// What an opening and a close record in the settings (the document at the
// head of the recent files, autosave on at the first start) is a
// convenience: a settings file that cannot take it (a full disk, the device
// gone at the rename) is logged, and the document opens at the first start,
// is shown, and closes for a new one that is then made; nothing is told and
// nothing ends the program.
TEST_F(LoadOverlay, ASettingsFileThatCannotRecordAnOpeningOrACloseStopsNeither)
{
    const std::string config = wzparam()->get_user_config()->get_name();
    const std::vector<syscallfaults::ReplaceFailure> rows = syscallfaults::replace_failures(config, config + ".tmp");
    for (const syscallfaults::ReplaceFailure& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        m_out.reset();
        const std::string path = file("recorded");
        const std::string made = file("made");
        overlaytest::make_document(path, {"one"});
        ASSERT_EQ(WZErrC_ok, wzparam()->set_system_value(WZDBManager::C_AutoSave, ""));
        const std::string before = wztest::read_file(config);
        guitest::ShownErrors shown;
        std::string title;
        int failed = 0;
        bool opened = false;
        {
            const syscallfaults::Fault fault(row.call, row.error, syscallfaults::exactly(row.path));
            // The first start, the file named: it heads the recent files.
            ASSERT_EQ(WZErrC_ok, load(path, "", false, true, /*firstRun=*/true));
            ASSERT_TRUE(ended());
            opened = m_out.first() == "complete " + path;
            // The window shows it: autosave on, and the file recorded.
            window().db_loaded(path);
            title = window().windowTitle().toStdString();
            // File New: the file closes (recorded again), the new one is made.
            window().file_new_selected(made);
            (void)QTest::qWaitFor([&] { return db().is_loaded() && db().get_filename() == made; },
                                  60000); // judged below
            failed = fault.failed();
        }
        EXPECT_GT(failed, 0) << "the settings were written";
        EXPECT_TRUE(guitest::ShownErrors::texts().empty()) << guitest::ShownErrors::texts().front();
        EXPECT_TRUE(opened) << m_out.first();
        EXPECT_NE(title.find(wz_filename(path)), std::string::npos) << "the window showed it: " << title;
        EXPECT_TRUE(db().get_autosave()) << "autosave holds for this run";
        EXPECT_TRUE(db().is_loaded());
        EXPECT_EQ(db().get_filename(), made) << "the document closed, and the new one was made";
        EXPECT_EQ(wztest::read_file(config), before);
    }
}

TEST_F(LoadOverlay, OpeningTheLoadedFileCompletesWithoutASecondLoad)
{
    const std::string path = file("doc");
    overlaytest::make_document(path, {"one"});
    ASSERT_EQ(WZErrC_ok, load(path));
    ASSERT_TRUE(ended());
    dbtest::add_note(db(), "unsaved", "Add note");
    ASSERT_EQ(WZErrC_ok, load(path));
    ASSERT_TRUE(run_until([this] { return m_out.ended() == 2; }));
    EXPECT_EQ("complete " + path, m_out.order[1]);
    EXPECT_EQ((std::vector<std::string>{"one", "unsaved"}), overlaytest::notes_of(db()));
}

TEST_F(LoadOverlay, AnotherFileIsLoadedAfterTheOpenOneIsSavedAndClosed)
{
    const std::string first = file("first");
    const std::string second = file("second");
    overlaytest::make_document(first, {"first"});
    overlaytest::make_document(second, {"second"});
    ASSERT_EQ(WZErrC_ok, load(first));
    ASSERT_TRUE(ended());
    db().set_autosave(true);
    dbtest::add_note(db(), "added", "Add note");
    ASSERT_EQ(WZErrC_ok, load(second, first));
    ASSERT_TRUE(run_until([this] { return m_out.ended() == 2; }));
    EXPECT_EQ("complete " + second, m_out.order[1]);
    EXPECT_EQ(std::vector<std::string>{"second"}, overlaytest::notes_of(db()));
    EXPECT_TRUE(lock_free(first));
    EXPECT_FALSE(lock_free(second));
    WZDatabase reread("T");
    ASSERT_EQ(WZErrC_ok, reread.read(first, true, true));
    EXPECT_EQ((std::vector<std::string>{"first", "added"}), overlaytest::notes_of(reread));
}

TEST_F(LoadOverlay, AMissingFileAsksWhatToDo)
{
    struct Row
    {
        const char* name;
        int recent;         // recent files listed before the load
        const char* answer; // button pressed
        std::vector<std::string> buttons;
        std::string outcome; // "complete <which>", "failed"
        size_t asked;        // the question asked again after a chooser closed (its Quit then taken)
    };
    const Row rows[] = {
        {"Quit with one recent file", 1, "Quit", {"Find It", "Create New", "Quit"}, "failed", 1},
        {"Previous with two recent files",
         2,
         "Previous",
         {"Find It", "Create New", "Previous", "Quit"},
         "complete previous",
         1},
        {"Create New", 0, "Create New", {"Find It", "Create New", "Quit"}, "complete missing", 1},
        {"Find It", 0, "Find It", {"Find It", "Create New", "Quit"}, "complete found", 1},
        {"Find It, chooser closed: asked again", 0, "Find It", {"Find It", "Create New", "Quit"}, "failed", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        const std::string missing = file("missing");
        const std::string previous = file("previous");
        const std::string found = file("found");
        overlaytest::make_document(previous, {"previous"});
        overlaytest::make_document(found, {"found"});
        if (row.recent >= 2)
            wzapplication()->add_recent(previous, -1);
        if (row.recent >= 1)
            wzapplication()->add_recent(missing, -1);
        const bool closed = std::string(row.name).find("closed") != std::string::npos;
        WZFileSelectQt::set_platform_dialog(
            [&](WZFileSelectQt::E_PlatformKind, QWidget*, const QString&, const QString&, const QString&) {
                return closed ? QString() : QString::fromStdString(found);
            });
        const Answers& answers = answer({row.answer});
        ASSERT_EQ(WZErrC_ok, load(missing));
        ASSERT_TRUE(ended());
        ASSERT_EQ(row.asked, answers.shown().size());
        for (const overlaytest::Shown& shown : answers.shown()) {
            EXPECT_EQ("Load File", shown.title);
            EXPECT_EQ("Could not find or access " + missing + ". Do you want to:", shown.message);
        }
        std::vector<std::string> buttons = answers.shown()[0].buttons;
        std::sort(buttons.begin(), buttons.end());
        std::vector<std::string> expected = row.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, buttons);
        const std::string which = row.outcome == "complete previous" ? previous
                                  : row.outcome == "complete found"  ? found
                                                                     : missing;
        if (row.outcome == "failed") {
            EXPECT_EQ("failed", m_out.first());
            EXPECT_FALSE(db().is_loaded());
        } else {
            EXPECT_EQ("complete " + which, m_out.first());
            EXPECT_TRUE(db().is_loaded());
            EXPECT_EQ(which, db().get_filename());
            EXPECT_FALSE(lock_free(which));
        }
        TearDown();
        m_out.reset();
    }
}

// A path that names a folder, from the command line, the recent list or the
// file chooser, a named pipe at the path (whose open would wait for a writer
// for good), and a document or journal that cannot be read: the user is
// told which file and why, in words, and offered nothing for damage (no
// Delete, no Auto-Saved: nothing of the document is damaged), only the
// choice a missing file gets (find it or another, create, quit), whose Quit
// ends the opening; every file stays as it was, and once it can be read the
// document opens with every step.
TEST_F(LoadOverlay, AFolderOrAFileThatCannotBeReadIsToldAndNothingIsOffered)
{
    enum class Way { Named, Found, Pipe, DocumentUnread, JournalUnread };
    using syscallfaults::Call;
    struct Row
    {
        const char* name;
        Way way;
        Call call; // what fails on the file, with the error (0 for a folder)
        int error;
        const char* words;
    };
    const Row rows[] = {
        {"a folder on the command line or the recent list", Way::Named, Call::Read, 0, "a folder has that name"},
        {"a folder chosen by Find It", Way::Found, Call::Read, 0, "a folder has that name"},
        {"a named pipe at the path, no writer at its other end", Way::Pipe, Call::Read, 0,
         "it is no file (a pipe, a device or a socket has that name)"},
        {"the document fails a read", Way::DocumentUnread, Call::Read, EIO, "the device is gone"},
        {"the document fails every open", Way::DocumentUnread, Call::OpenRead, EIO, "the device is gone"},
        {"the document may not be opened", Way::DocumentUnread, Call::OpenRead, EACCES, "this user may not read it"},
        {"the journal fails a read", Way::JournalUnread, Call::Read, EIO, "the device is gone"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        const std::string path = file("doc");
        const bool folder = row.way == Way::Named || row.way == Way::Found;
        const bool noFile = folder || row.way == Way::Pipe;
        if (folder) {
            ASSERT_EQ(0, ::mkdir(path.c_str(), 0700));
        } else if (row.way == Way::Pipe) {
            ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
        } else {
            overlaytest::make_document(path, {"saved"});
            WZDatabase killed("T");
            ASSERT_EQ(WZErrC_ok, killed.load(path, false, "", true, false, false));
            dbtest::add_note(killed, "journalled", "Add note");
            // Killed: the step is only in the journal.
        }
        const std::string journal = WZDatabase::partial_name(path);
        const std::string unread = row.way == Way::JournalUnread ? journal : path;
        const std::string docBytes = noFile ? std::string() : wztest::read_file(path);
        const std::string journalBytes = noFile ? std::string() : wztest::read_file(journal);
        const std::string missing = file("missing");
        WZFileSelectQt::set_platform_dialog([&](WZFileSelectQt::E_PlatformKind, QWidget*, const QString&,
                                                const QString&,
                                                const QString&) { return QString::fromStdString(path); });
        const Answers& answers = answer({row.way == Way::Found ? "Find It" : "Quit", "Quit"});
        guitest::ShownErrors errors;
        {
            const syscallfaults::Fault fails(row.call, row.error, syscallfaults::ends_with(unread));
            ASSERT_EQ(WZErrC_ok, load(row.way == Way::Found ? missing : path));
            ASSERT_TRUE(ended());
        }
        EXPECT_EQ("failed", m_out.first());
        EXPECT_FALSE(db().is_loaded());
        // The choice after the failure (Find It's first, then again).
        ASSERT_EQ(row.way == Way::Found ? 2u : 1u, answers.shown().size());
        for (const overlaytest::Shown& shown : answers.shown()) {
            EXPECT_EQ("Load File", shown.title);
            const auto offers = [&shown](const char* label) {
                return std::find(shown.buttons.begin(), shown.buttons.end(), label) != shown.buttons.end();
            };
            EXPECT_TRUE(offers("Find It") && offers("Create New") && offers("Quit"));
            EXPECT_FALSE(offers("Delete") || offers("Auto-Saved")) << "nothing is damaged";
        }
        EXPECT_EQ(path + " was not opened. Do you want to:", answers.shown().back().message);
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size()) << "the user is told once";
        const std::string told = guitest::ShownErrors::texts()[0];
        EXPECT_NE(std::string::npos, told.find(unread + " could not be read: " + row.words)) << told;
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
        struct stat info
        {};
        ASSERT_EQ(0, ::stat(path.c_str(), &info));
        if (folder) {
            EXPECT_TRUE(S_ISDIR(info.st_mode));
        } else if (row.way == Way::Pipe) {
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        } else {
            EXPECT_EQ(docBytes, wztest::read_file(path));
            EXPECT_EQ(journalBytes, wztest::read_file(journal));
            EXPECT_FALSE(dbtest::exists(path + ".bak"));
            // Readable again: every step is there.
            m_out.reset();
            ASSERT_EQ(WZErrC_ok, load(path));
            ASSERT_TRUE(ended());
            EXPECT_EQ("complete " + path, m_out.first());
            EXPECT_EQ((std::vector<std::string>{"saved", "journalled"}), overlaytest::notes_of(db()));
        }
        TearDown();
        m_out.reset();
    }
}

namespace {

// Another program, as a child process: child(ready, hold) runs in it and
// never returns; it writes one byte to ready (1: it did what it stands for)
// and then ends or waits until hold closes. release() lets it go and waits
// for its end.
class OtherProgram
{
public:
    explicit OtherProgram(const std::function<void(int ready, int hold)>& child)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_hold) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(m_hold[1]);
            child(ready[1], m_hold[0]);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_hold[0]);
        char byte = 0;
        m_done = ::read(ready[0], &byte, 1) == 1 && byte == 1;
        ::close(ready[0]);
    }
    ~OtherProgram() { release(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool done() const { return m_done; }
    void release()
    {
        if (m_child <= 0)
            return;
        ::close(m_hold[1]);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
    }

private:
    pid_t m_child = -1;
    int m_hold[2] = {-1, -1};
    bool m_done = false;
};

// Another instance holding the lock of a file: it takes it and keeps it
// until release(), or (stale) ends at once without releasing it.
class OtherInstance : public OtherProgram
{
public:
    OtherInstance(const std::string& path, bool stale)
        : OtherProgram([path, stale](int ready, int hold) {
            QLockFile lock(QString::fromStdString(WZDatabase::get_cache_name(path, true) + ".dblock"));
            lock.setStaleLockTime(0);
            const char byte = lock.tryLock(0) ? 1 : 0;
            if (::write(ready, &byte, 1) != 1 || stale)
                ::_exit(0); // the lock file stays behind
            char wait;
            (void)::read(hold, &wait, 1);
            lock.unlock();
        })
    {
        if (stale)
            release();
    }
    bool locked() const { return done(); }
};

} // namespace

TEST_F(LoadOverlay, ALockedFileAsksAndEachAnswerEndsAsChosen)
{
    struct Row
    {
        const char* name;
        const char* answer;
        bool fallback;       // the window had another file open
        bool releaseFirst;   // the other holder lets go before the answer
        bool staleLock;      // the holder has ended, leaving its lock file
        const char* outcome; // "complete file", "complete fallback", "failed"
    };
    const Row rows[] = {
        {"Quit", "Quit", false, false, false, "failed"},
        {"Quit with a fallback", "Quit", true, false, false, "complete fallback"},
        {"Try Again once the other instance has quit", "Try Again", false, true, false, "complete file"},
        {"Open Anyway over a stale lock", "Open Anyway", false, false, true, "complete file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_out.reset();
        const std::string path = file("locked");
        const std::string fallback = file("fallback");
        overlaytest::make_document(path, {"locked"});
        overlaytest::make_document(fallback, {"fallback"});
        OtherInstance other(path, row.staleLock);
        ASSERT_TRUE(other.locked());
        Answers& answers = const_cast<Answers&>(answer({row.answer}));
        answers.beforePress = [&](size_t) {
            if (row.releaseFirst)
                other.release();
        };
        ASSERT_EQ(WZErrC_ok, load(path, row.fallback ? fallback : ""));
        ASSERT_TRUE(ended());
        if (!row.staleLock) {
            ASSERT_EQ(1u, answers.shown().size());
            EXPECT_EQ("Load File", answers.shown()[0].title);
            EXPECT_EQ(path + " is locked by another user.  Do you want to:", answers.shown()[0].message);
            std::vector<std::string> buttons = answers.shown()[0].buttons;
            std::sort(buttons.begin(), buttons.end());
            EXPECT_EQ((std::vector<std::string>{"Open Anyway", "Quit", "Try Again"}), buttons);
        }
        const std::string outcome = row.outcome;
        if (outcome == "failed") {
            EXPECT_EQ("failed", m_out.first());
            EXPECT_FALSE(db().is_loaded());
        } else {
            const std::string which = outcome == "complete file" ? path : fallback;
            EXPECT_EQ("complete " + which, m_out.first());
            EXPECT_EQ(which, db().get_filename());
            EXPECT_FALSE(lock_free(which));
        }
        EXPECT_EQ(1, m_out.ended());
        other.release();
        TearDown();
    }
}

// Open Anyway on a document another program that runs has open takes
// nothing from it: the user is told so in words, the program goes on (OK
// never ends it), and the question comes again, where Quit leaves the
// document to that program.
TEST_F(LoadOverlay, OpenAnywayOnADocumentAnotherProgramHoldsIsToldAndAskedAgain)
{
    const std::string path = file("held");
    overlaytest::make_document(path, {"theirs"});
    OtherInstance other(path, false);
    ASSERT_TRUE(other.locked());
    guitest::ShownErrors errors;
    const Answers& answers = answer({"Open Anyway", "Quit"});
    ASSERT_EQ(WZErrC_ok, load(path));
    EXPECT_TRUE(run_until([this] { return m_out.ended() > 0; })) << "the window waits at \"Loading...\"";
    EXPECT_EQ("failed", m_out.first());
    ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
    const std::string told = guitest::ShownErrors::texts()[0];
    EXPECT_EQ(std::string::npos, told.find("Internal program error")) << told;
    EXPECT_NE(std::string::npos, told.find(path + " was not opened")) << told;
    EXPECT_NE(std::string::npos, told.find("another")) << told;
    EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
    ASSERT_EQ(2u, answers.shown().size());
    EXPECT_EQ(answers.shown()[0].message, answers.shown()[1].message) << "the lock question again";
    EXPECT_FALSE(db().is_loaded());
    EXPECT_FALSE(lock_free(path)) << "the other program keeps it";
    other.release();
}

// The file open in another program through another path, or in a program
// of an earlier build under the lock name it gave the file, asks as any
// locked file does; Quit leaves it to that program.
TEST_F(LoadOverlay, AFileOpenElsewhereByAnotherPathOrAnEarlierBuildAsksAsLocked)
{
    const struct
    {
        const char* name;
        const char* spelling; // the path the other program took, below the test's folder
        bool earlierBuild;    // it took the lock name of the build before last: the file name alone
    } rows[] = {
        {"through a linked folder", "/link/open.zavozar", false},
        {"with ..", "/real/../real/open.zavozar", false},
        {"with //", "/real//open.zavozar", false},
        {"an earlier build's program", "/real/open.zavozar", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_out.reset();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_dir + "/real")));
        ASSERT_EQ(0, ::symlink((m_dir + "/real").c_str(), (m_dir + "/link").c_str()));
        const std::string path = m_dir + "/real/open.zavozar";
        const std::string other = m_dir + row.spelling;
        overlaytest::make_document(path, {"open"});
        const std::string formerLock = wzapplication()->get_cache_dir() + "/" + dbtest::folder_initials(other)
                                       + "/open.zavozar.dblock";
        OtherProgram program([&](int ready, int hold) {
            WZLockFile lock;
            QDir().mkpath(QString::fromStdString(wz_dirname(formerLock)));
            QLockFile earlier(QString::fromStdString(formerLock));
            earlier.setStaleLockTime(0);
            const bool held = row.earlierBuild ? earlier.tryLock(0) : lock.lock(other, false) == WZErrC_ok;
            const char byte = held ? 1 : 0;
            if (::write(ready, &byte, 1) != 1)
                return;
            char wait;
            (void)::read(hold, &wait, 1);
        });
        ASSERT_TRUE(program.done());
        const Answers& answers = answer({"Quit"});
        ASSERT_EQ(WZErrC_ok, load(path));
        ASSERT_TRUE(ended());
        ASSERT_EQ(1u, answers.shown().size());
        EXPECT_EQ(path + " is locked by another user.  Do you want to:", answers.shown()[0].message);
        EXPECT_EQ("failed", m_out.first());
        EXPECT_FALSE(db().is_loaded());
        program.release();
        TearDown();
    }
}

namespace {

// Makes the lock file of a document as the lock facility begins to: made
// exclusively and locked, but not yet written. The maker is killed there
// (kill) or holds on until the guard ends.
class UnwrittenLock : public OtherProgram
{
public:
    UnwrittenLock(const std::string& path, bool kill)
        : OtherProgram([lockFile = lock_file_of(path), kill](int ready, int hold) {
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
            const char byte = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            if (::write(ready, &byte, 1) != 1 || kill)
                ::raise(SIGKILL);
            char wait;
            (void)::read(hold, &wait, 1);
        })
    {
        if (kill)
            release();
    }
    bool made() const { return done(); }

private:
    // The lock file's name, its folder made.
    static std::string lock_file_of(const std::string& path)
    {
        const std::string lockFile = WZDatabase::get_cache_name(path, true) + ".dblock";
        QDir().mkpath(QString::fromStdString(wz_dirname(lockFile)));
        return lockFile;
    }
};

} // namespace

TEST_F(LoadOverlay, ALockFileThatNamesNoLiveHolderIsTakenWithoutAQuestion)
{
    const struct
    {
        const char* name;
        const char* text; // written over the lock file; null: left as made
        bool makerLives;  // the maker still holds its lock on the file
    } rows[] = {
        {"empty: its maker was killed before it wrote it", nullptr, false},
        {"not of the lock's form", "not a lock\n", false},
        {"naming a process that has ended", "", false},
        {"empty while its maker still writes it: asked", nullptr, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_out.reset();
        const std::string path = file("stale");
        overlaytest::make_document(path, {"stale"});
        UnwrittenLock maker(path, !row.makerLives);
        ASSERT_TRUE(maker.made());
        const std::string lockFile = WZDatabase::get_cache_name(path, true) + ".dblock";
        if (row.text != nullptr) {
            std::string text = row.text;
            if (text.empty()) {
                // A process of this host that has ended: a child, waited for.
                const pid_t ended = ::fork();
                if (ended == 0)
                    ::_exit(0);
                ::waitpid(ended, nullptr, 0);
                text = std::to_string(ended) + "\nWazeloMaths\n" + QSysInfo::machineHostName().toStdString() + "\n";
            }
            wztest::write_file(lockFile, text);
        }
        const Answers& answers = answer({"Quit"});
        ASSERT_EQ(WZErrC_ok, load(path));
        ASSERT_TRUE(ended());
        if (row.makerLives) {
            ASSERT_EQ(1u, answers.shown().size());
            EXPECT_EQ("Load File", answers.shown()[0].title);
            EXPECT_EQ("failed", m_out.first());
        } else {
            EXPECT_TRUE(answers.shown().empty()) << answers.shown()[0].message;
            EXPECT_EQ("complete " + path, m_out.first());
            EXPECT_FALSE(lock_free(path)) << "the window holds the lock";
        }
        maker.release();
        TearDown();
    }
}

namespace {

const char* const C_Damaged = "WZDatabase:7685\n!Version!0\n@O:\n{NoSuchClass\n";

// The recovery copies of a document: its last-known-good copy and newest
// backup.
struct RecoveryCopies
{
    std::string lkg;
    std::string bk0;
};

// A document holding "good" at `path`, saved and verified, which leaves its
// last-known-good copy; with `backupPath`, a document holding "backup" is
// made there and is the document's newest backup too.
RecoveryCopies make_with_copies(const std::string& path, const std::string& backupPath)
{
    overlaytest::make_document(path, {"good"});
    const std::string scratch = WZDatabase::get_scratch_name(path);
    const RecoveryCopies copies{scratch + ".lkg", scratch + ".bk0"};
    EXPECT_TRUE(wz_file_exists(copies.lkg)) << "a verified save leaves the copy";
    if (!backupPath.empty()) {
        overlaytest::make_document(backupPath, {"backup"});
        wztest::write_file(copies.bk0, wztest::read_file(backupPath));
    }
    return copies;
}

// Puts damaged text in place of a file as a new file, as damage on the disk
// would leave it: the recovery copies, which may share the file's data,
// keep theirs.
void damage(const std::string& path)
{
    wztest::write_file(path + ".damaged", C_Damaged);
    ASSERT_EQ(0, ::rename((path + ".damaged").c_str(), path.c_str()));
}

} // namespace

TEST_F(LoadOverlay, ACorruptFileIsRestoredSetAsideOrReportedAsTheUserChooses)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> answers;
        const char* copies; // recovery copies in the scratch folder: "lkg", "bk0", ""
        const char* outcome;
        std::vector<std::string> notes; // of the loaded document
        bool setAside;                  // the damaged file is kept as ".bak"
        bool errorShown;
    };
    const Row rows[] = {
        {"Auto-Saved restores the last-known-good copy", {"Auto-Saved"}, "lkg", "complete", {"good"}, true, false},
        {"Auto-Saved falls back on the newest backup", {"Auto-Saved"}, "bk0", "complete", {"backup"}, true, false},
        {"Auto-Saved without a recovery copy: told, then the choice", {"Auto-Saved"}, "", "failed", {}, false, true},
        {"Ok shows the error, then the choice", {"Ok"}, "lkg", "failed", {}, false, true},
        {"Delete, Ok makes a new file", {"Delete", "Ok"}, "lkg", "complete", {}, true, false},
        {"Delete, Cancel: the choice", {"Delete", "Cancel"}, "lkg", "failed", {}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_out.reset();
        const std::string path = file("corrupt");
        const std::string copies = row.copies;
        const std::string lkg = make_with_copies(path, copies == "bk0" ? file("backup") : std::string()).lkg;
        if (copies != "lkg")
            EXPECT_EQ(WZErrC_ok, wz_delete_file(lkg, false));
        damage(path);
        guitest::ShownErrors errors;
        const Answers& answers = answer(row.answers);
        ASSERT_EQ(WZErrC_ok, load(path));
        ASSERT_TRUE(ended());
        ASSERT_GE(answers.shown().size(), 1u);
        EXPECT_EQ("Corrupt File", answers.shown()[0].title);
        EXPECT_EQ("There was a problem opening " + wz_filename(path)
                      + ".  Press OK to view the error details.\nIf the file is corrupt, then you can delete it, and "
                        "restore from a backup or open the Auto-Saved file.",
                  answers.shown()[0].message);
        // A failure is followed by the choice, whose preset (Quit) ends the
        // opening here.
        const bool failed = std::string(row.outcome) == "failed";
        ASSERT_EQ(row.answers.size() + (failed ? 1 : 0), answers.shown().size());
        if (row.answers.size() > 1)
            EXPECT_EQ("Are you sure you want to delete " + path, answers.shown()[1].message);
        if (failed)
            EXPECT_EQ(path + " was not opened. Do you want to:", answers.shown().back().message);
        if (!failed) {
            EXPECT_EQ("complete " + path, m_out.first());
            ASSERT_TRUE(db().is_loaded());
            EXPECT_EQ(row.notes, overlaytest::notes_of(db()));
            EXPECT_FALSE(lock_free(path)) << "the recovery load holds the lock";
        } else {
            EXPECT_EQ("failed", m_out.first());
            EXPECT_FALSE(db().is_loaded());
            EXPECT_EQ(C_Damaged, wztest::read_file(path));
        }
        EXPECT_EQ(row.setAside, wz_file_exists(path + ".bak"));
        if (row.setAside) {
            EXPECT_EQ(C_Damaged, wztest::read_file(path + ".bak"));
        }
        EXPECT_EQ(row.errorShown, !guitest::ShownErrors::texts().empty());
        if (copies.empty() && !guitest::ShownErrors::texts().empty()) {
            EXPECT_NE(std::string::npos, guitest::ShownErrors::texts()[0].find("No recovery copy"))
                << guitest::ShownErrors::texts()[0];
        }
        TearDown();
    }
}

// Auto-Saved whose recovery copy cannot be read now (the last-known-good
// copy, with an older backup beside it) neither passes over it for the
// older one nor sets the damaged text aside: it says which copy could not
// be read and why, and ends with every file as it was. A copy whose very
// first open fails is there all the same: it is no missing copy.
TEST_F(LoadOverlay, AutoSavedWhoseCopyCannotBeReadStopsAndTellsWhy)
{
    struct Row
    {
        const char* name;
        syscallfaults::Call call;
        int error;
        bool firstOnly; // only the first call on the copy fails
        const char* words;
    };
    const Row rows[] = {
        {"every read fails", syscallfaults::Call::Read, EIO, false, "the device is gone"},
        {"its first open fails, the device gone", syscallfaults::Call::OpenRead, EIO, true, "the device is gone"},
        {"every open fails, too many open files", syscallfaults::Call::OpenRead, EMFILE, false, "too many open files"},
        {"every open fails, this user may not read it", syscallfaults::Call::OpenRead, EACCES, false,
         "this user may not read it"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_out.reset();
        const std::string path = file("corrupt");
        const RecoveryCopies copies = make_with_copies(path, file("backup"));
        const std::string& lkg = copies.lkg;
        const std::string& bk0 = copies.bk0;
        const std::string copy = wztest::read_file(lkg);
        const std::string older = wztest::read_file(bk0);
        damage(path);
        guitest::ShownErrors errors;
        const Answers& answers = answer({"Auto-Saved"});
        int failed = 0;
        {
            const syscallfaults::Matcher onCopy = syscallfaults::exactly(lkg);
            const syscallfaults::Fault fails(row.call, row.error,
                                             row.firstOnly ? syscallfaults::nth_call(0, onCopy) : onCopy);
            ASSERT_EQ(WZErrC_ok, load(path));
            ASSERT_TRUE(ended());
            failed = fails.failed();
        }
        EXPECT_GT(failed, 0) << "the copy was never read";
        ASSERT_EQ(2u, answers.shown().size());
        EXPECT_EQ("Corrupt File", answers.shown()[0].title);
        EXPECT_EQ("Load File", answers.shown()[1].title) << "the choice after the failure";
        EXPECT_EQ("failed", m_out.first());
        EXPECT_FALSE(db().is_loaded());
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
        const std::string told = guitest::ShownErrors::texts()[0];
        EXPECT_NE(std::string::npos, told.find(lkg + " could not be read: " + row.words)) << told;
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
        EXPECT_EQ(C_Damaged, wztest::read_file(path));
        EXPECT_FALSE(dbtest::exists(path + ".bak"));
        EXPECT_EQ(copy, wztest::read_file(lkg));
        EXPECT_EQ(older, wztest::read_file(bk0));
        TearDown();
    }
}

namespace {

// Overwrites the start of a file where it lies, as a program that writes
// files in place, a sync tool or a bad block of the disk would.
void damage_in_place(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    const std::string bytes(24, 'X');
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), ::pwrite(fd, bytes.data(), bytes.size(), 0));
    ::close(fd);
}

} // namespace

// The recovery copies share no data with the document: damage in place
// leaves them whole. A restore takes the first of them that loads, and one
// that does not load replaces nothing.
TEST_F(LoadOverlay, ADocumentDamagedInPlaceIsRestoredFromACopyThatLoads)
{
    struct Row
    {
        const char* name;
        // Damaged in place too; a backup holding "backup" otherwise.
        bool lastGoodDamaged;
        bool backupDamaged;
        std::vector<std::string> restored; // empty: nothing is restored
    };
    const Row rows[] = {
        {"the last-known-good copy is restored", false, false, {"x1", "x2"}},
        {"a last-known-good copy that does not load gives way to the backup", true, false, {"backup"}},
        {"no copy loads: nothing is replaced", true, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_out.reset();
        const std::string path = file("inplace");
        overlaytest::make_document(path, {"x1", "x2"});
        const std::string scratch = WZDatabase::get_scratch_name(path);
        const std::string backup = file("backup");
        overlaytest::make_document(backup, {"backup"});
        wztest::write_file(scratch + ".bk0", wztest::read_file(backup));
        damage_in_place(path);
        if (row.lastGoodDamaged)
            damage_in_place(scratch + ".lkg");
        if (row.backupDamaged)
            damage_in_place(scratch + ".bk0");
        const std::string damaged = wztest::read_file(path);
        guitest::ShownErrors errors;
        // Auto-Saved again where a copy loads and the damaged text reads
        // and differs from it (the backup's notes), which is asked about.
        const Answers& answers = answer(row.restored.empty() ? std::vector<std::string>{"Auto-Saved"}
                                                             : std::vector<std::string>{"Auto-Saved", "Auto-Saved"});
        ASSERT_EQ(WZErrC_ok, load(path));
        ASSERT_TRUE(ended());
        ASSERT_GE(answers.shown().size(), 1u);
        EXPECT_EQ("Corrupt File", answers.shown()[0].title) << "the damaged document does not open";
        if (!row.restored.empty()) {
            EXPECT_EQ("complete " + path, m_out.first());
            ASSERT_TRUE(db().is_loaded());
            EXPECT_EQ(row.restored, overlaytest::notes_of(db()));
            EXPECT_EQ(damaged, wztest::read_file(path + ".bak")) << "the damaged document is kept aside";
        } else {
            EXPECT_EQ("failed", m_out.first());
            EXPECT_FALSE(db().is_loaded());
            EXPECT_EQ(damaged, wztest::read_file(path));
            EXPECT_FALSE(wz_file_exists(path + ".bak"));
            ASSERT_FALSE(guitest::ShownErrors::texts().empty());
            EXPECT_NE(std::string::npos, guitest::ShownErrors::texts()[0].find("Unable to load database "))
                << guitest::ShownErrors::texts()[0];
        }
        TearDown();
    }
}

namespace {

// A document made with two notes and saved with verification (the
// last-known-good copy), then two notes more, each a completed step in the
// journal, and the program killed. The notes in the order they were added.
std::vector<std::string> saved_then_killed(const std::string& path)
{
    std::vector<std::string> notes;
    WZDatabase db("T");
    EXPECT_EQ(WZErrC_ok, db.create(path, true));
    for (const char* text : {"x1", "x2", "x3", "x4"}) {
        dbtest::add_note(db, text, "Add note");
        notes.push_back(text);
        if (notes.size() == 2)
            EXPECT_EQ(WZErrC_ok, db.save(false, false, /*validate=*/true));
    }
    return notes; // killed
}

} // namespace

// The restore keeps the journal: over the recovery copy it continues it is
// replayed, so the steps completed after that copy come back (and undo takes
// the last one back); beside a copy it does not continue (another
// document's) it is kept aside and named, never replayed.
TEST_F(LoadOverlay, ARestoreReplaysTheJournalOverTheCopyItContinuesAndKeepsAsideOneItDoesNot)
{
    for (const bool anotherCopy : {false, true}) {
        SCOPED_TRACE(anotherCopy ? "the only copy is another document's" : "the last-known-good copy");
        SetUp();
        m_out.reset();
        const std::string path = file("restorejournal");
        std::vector<std::string> expected = saved_then_killed(path);
        const std::string journal = WZDatabase::partial_name(path);
        const std::string journalText = wztest::read_file(journal);
        const std::string scratch = WZDatabase::get_scratch_name(path);
        if (anotherCopy) {
            const std::string other = file("othercopy");
            overlaytest::make_document(other, {"o1"});
            wztest::write_file(scratch + ".bk0", wztest::read_file(other));
            EXPECT_EQ(WZErrC_ok, wz_delete_file(scratch + ".lkg", false));
            expected = {"o1"};
        }
        damage(path);
        guitest::ShownErrors errors;
        const Answers& answers = answer({"Auto-Saved"});
        ASSERT_EQ(WZErrC_ok, load(path));
        ASSERT_TRUE(ended());
        ASSERT_GE(answers.shown().size(), 1u);
        EXPECT_EQ("Corrupt File", answers.shown()[0].title);
        EXPECT_EQ("complete " + path, m_out.first());
        ASSERT_TRUE(db().is_loaded());
        EXPECT_EQ(expected, overlaytest::notes_of(db()));
        const std::string shown = errors.texts().empty() ? std::string() : errors.texts()[0];
        if (!anotherCopy) {
            EXPECT_TRUE(errors.texts().empty()) << shown;
            ASSERT_TRUE(db().can_undo());
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db().undo(); })) << dbtest::take_error_text();
            expected.pop_back();
            EXPECT_EQ(expected, overlaytest::notes_of(db()));
        } else {
            // Shown at once, or pending for the window to show.
            const std::string told = shown.empty() && get_wzerror()->is_error()
                                         ? get_wzerror()->get_details(WZErrAspectUser)
                                         : shown;
            get_wzerror()->clear_all();
            EXPECT_NE(told.find("does not continue"), std::string::npos) << told;
            EXPECT_NE(told.find("it holds the steps \"Add note\", \"Add note\", \"Add note\", \"Add note\"."),
                      std::string::npos)
                << told;
            const size_t at = told.find("kept as ");
            ASSERT_NE(at, std::string::npos) << told;
            const std::string kept = told.substr(at + 8, told.find(';', at) - at - 8);
            EXPECT_EQ(journalText, wztest::read_file(kept));
            EXPECT_FALSE(wz_file_exists(journal));
            EXPECT_FALSE(db().can_undo());
        }
        TearDown();
    }
}

// A restore whose new text is in place but whose folder could not be
// flushed tells what may come back after a power cut, and opens it.
TEST_F(LoadOverlay, ARestoreGoesOnWhenItsFolderCannotBeFlushed)
{
    const std::string path = file("restoreflush");
    overlaytest::make_document(path, {"good"});
    damage(path);
    const std::string folder = wz_dirname(path).substr(0, wz_dirname(path).size() - 1);
    guitest::ShownErrors errors;
    const Answers& answers = answer({"Auto-Saved"});
    {
        const syscallfaults::Fault unflushed(
            syscallfaults::Call::Sync, EIO,
            [folder](const std::string& at, bool isFolder) { return isFolder && at == folder; });
        ASSERT_EQ(WZErrC_ok, load(path));
        ASSERT_TRUE(ended());
        EXPECT_GT(unflushed.failed(), 0);
    }
    ASSERT_GE(answers.shown().size(), 1u);
    EXPECT_EQ("Corrupt File", answers.shown()[0].title);
    EXPECT_EQ("complete " + path, m_out.first());
    ASSERT_TRUE(db().is_loaded());
    EXPECT_EQ(std::vector<std::string>{"good"}, overlaytest::notes_of(db()));
    EXPECT_EQ(C_Damaged, wztest::read_file(path + ".bak"));
    ASSERT_FALSE(errors.texts().empty());
    EXPECT_NE(errors.texts()[0].find(path + " was restored and its damaged text kept as " + path
                                     + ".bak, but its folder could not be flushed to the disk"),
              std::string::npos)
        << errors.texts()[0];
}

namespace {

// The kinds of damage a document meets on the disk, each made where the
// file lies (its inode kept, as a disk or a program writing into it would).
enum class Damage { InPlace, Truncated, Emptied, FlippedByte, Appended, TypeInPlace };

struct DamageKind
{
    const char* name;
    Damage damage;
};
const DamageKind C_DamageKinds[] = {
    {"200 bytes in the middle overwritten", Damage::InPlace},
    {"cut to half its length", Damage::Truncated},
    {"emptied", Damage::Emptied},
    {"a byte of its first line flipped", Damage::FlippedByte},
    {"garbage appended", Damage::Appended},
    // Read whole, but of another type: the open fails after the read.
    {"its type overwritten in place", Damage::TypeInPlace},
};

void damage_file(const std::string& file, Damage damage)
{
    const std::string text = wztest::read_file(file);
    ASSERT_GT(text.size(), 40u);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << file;
    switch (damage) {
    case Damage::InPlace: {
        // Up to 200 bytes about the middle, the size unchanged.
        const size_t at = text.size() / 2 - std::min<size_t>(100, text.size() / 4);
        const std::string bytes(std::min<size_t>(200, text.size() / 2), 'X');
        EXPECT_EQ(static_cast<ssize_t>(bytes.size()), ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)));
        break;
    }
    case Damage::Truncated: {
        // Within a record: a cut between two records leaves a shorter
        // document that reads as one.
        size_t cut = text.size() / 2;
        while (cut > 1 && (text[cut - 1] == '\n' || text[cut - 1] == '}'))
            --cut;
        EXPECT_EQ(0, ::ftruncate(fd, static_cast<off_t>(cut)));
        break;
    }
    case Damage::Emptied:
        EXPECT_EQ(0, ::ftruncate(fd, 0));
        break;
    case Damage::FlippedByte: {
        const char flipped = static_cast<char>(text[1] ^ 0x20);
        EXPECT_EQ(1, ::pwrite(fd, &flipped, 1, 1));
        break;
    }
    case Damage::TypeInPlace: {
        // Every line that records it.
        const std::string type = "!AppType!T\n";
        ASSERT_NE(std::string::npos, text.find(type));
        for (size_t at = text.find(type); at != std::string::npos; at = text.find(type, at + 1))
            EXPECT_EQ(1, ::pwrite(fd, "Z", 1, static_cast<off_t>(at + type.size() - 2)));
        break;
    }
    case Damage::Appended: {
        const std::string garbage = "@O:\n{NoSuchClass\n\x01\xff\n";
        EXPECT_EQ(static_cast<ssize_t>(garbage.size()),
                  ::pwrite(fd, garbage.data(), garbage.size(), static_cast<off_t>(text.size())));
        break;
    }
    }
    ::close(fd);
    EXPECT_NE(text, wztest::read_file(file));
}

// Whether a file holding exactly these bytes is anywhere under the folder.
bool kept_under(const std::string& folder, const std::string& bytes)
{
    QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (wztest::read_file(it.next().toStdString()) == bytes)
            return true;
    return false;
}

// Whether a step that is not in the document reaches the user: told by
// its name (a journal kept aside), or in a copy the user is told is kept
// (the auto-saved copy passed over for the damaged text).
bool step_told_or_kept(const std::string& told, const std::string& note)
{
    if (told.find("\"Add " + note + "\"") != std::string::npos)
        return true;
    std::smatch kept;
    return std::regex_search(told, kept, std::regex("copy is kept as (\\S+)\\."))
           && wztest::read_file(kept[1].str()).find("!t!" + note + "\n") != std::string::npos;
}

// What the user was told: the error dialogs shown and the error still
// pending for the window to show, cleared.
std::string told_and_cleared()
{
    std::string told;
    for (const std::string& text : guitest::ShownErrors::texts())
        told += text + "\n";
    while (get_wzerror()->is_error()) {
        told += get_wzerror()->get_details(WZErrAspectUser) + "\n";
        get_wzerror()->clear_last_error();
    }
    guitest::ShownErrors::texts().clear();
    return told;
}

} // namespace

// A document that does not load, whatever the damage, opened directly, by a
// link or by a link to a link, with or without steps journalled after its
// last save, and each choice of the load window: every saved or journalled
// step is in the document or kept aside and told; the damaged bytes are
// kept beside the file itself (never the link), the links stay links to it,
// and the window holds the lock of the file it has open, so a second
// program is refused and the window's next save writes that file.
TEST_F(LoadOverlay, EveryDamageEveryWayInAndEveryChoiceKeepsEveryStep)
{
    struct Choice
    {
        const char* name;
        std::vector<std::string> answers;
        bool opens;
        bool restores; // else an empty document is made in its place
    };
    const Choice choices[] = {
        // Auto-Saved again where the damaged text reads and differs from
        // the copy, which is asked about.
        {"Auto-Saved", {"Auto-Saved", "Auto-Saved"}, true, true},
        {"Delete, Ok", {"Delete", "Ok"}, true, false},
        {"Ok", {"Ok"}, false, false},
        {"Delete, Cancel", {"Delete", "Cancel"}, false, false},
    };
    const char* const ways[] = {"directly", "by a link", "by a link to a link"};
    const std::string scratchDir = wzapplication()->get_scratch_dir();
    int cases = 0;
    for (const DamageKind& kind : C_DamageKinds)
        for (int way = 0; way < 3; ++way)
            for (const Choice& choice : choices)
                for (const bool journalled : {false, true}) {
                    SCOPED_TRACE(std::string(kind.name) + ", opened " + ways[way] + ", " + choice.name
                                 + (journalled ? ", a step journalled" : ", nothing journalled"));
                    SetUp();
                    m_out.reset();
                    const std::string target = file("damaged");
                    const std::string link = target + ".link";
                    const std::string linkToLink = target + ".linklink";
                    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
                    ASSERT_EQ(0, ::symlink(link.c_str(), linkToLink.c_str()));
                    const std::string opened = way == 0 ? target : way == 1 ? link : linkToLink;
                    const std::vector<std::string> saved = {"x0", "x1"};
                    std::vector<std::string> all = saved;
                    {
                        WZDatabase made("T");
                        ASSERT_EQ(WZErrC_ok, made.create(target, true));
                        for (const std::string& text : saved)
                            dbtest::add_note(made, text, "Add note");
                        ASSERT_EQ(WZErrC_ok, made.save(false, false, /*validate=*/true));
                        if (journalled) {
                            dbtest::add_note(made, "x2", "Add note x2");
                            all.push_back("x2");
                        }
                        // The run ends here without a save: killed.
                    }
                    const std::string journal = WZDatabase::partial_name(target);
                    const std::string journalText = journalled ? wztest::read_file(journal) : std::string();
                    ASSERT_EQ(journalled, !journalText.empty());
                    damage_file(target, kind.damage);
                    const std::string damagedBytes = wztest::read_file(target);

                    guitest::ShownErrors errors;
                    const Answers& answers = answer(choice.answers);
                    ASSERT_EQ(WZErrC_ok, load(opened));
                    ASSERT_TRUE(ended());
                    const std::string told = told_and_cleared();
                    ASSERT_GE(answers.shown().size(), 1u);
                    EXPECT_EQ("Corrupt File", answers.shown()[0].title) << "the damaged document does not open";

                    // The links stay links to the file.
                    EXPECT_EQ(target, dbtest::resolved(link));
                    EXPECT_EQ(target, dbtest::resolved(linkToLink));
                    EXPECT_FALSE(dbtest::exists(link + ".bak")) << "the link was set aside";
                    EXPECT_FALSE(dbtest::exists(linkToLink + ".bak")) << "the link was set aside";
                    if (!choice.opens) {
                        EXPECT_EQ("failed", m_out.first());
                        EXPECT_FALSE(db().is_loaded());
                        EXPECT_EQ(damagedBytes, wztest::read_file(target)) << "the document was touched";
                        EXPECT_EQ(journalText, journalled ? wztest::read_file(journal) : std::string());
                        TearDown();
                        ++cases;
                        continue;
                    }
                    EXPECT_EQ("complete " + opened, m_out.first());
                    ASSERT_TRUE(db().is_loaded());
                    EXPECT_EQ(damagedBytes, wztest::read_file(target + ".bak")) << "the damaged bytes are kept";
                    // Every step is in the document, or kept aside and told
                    // by the name of its step.
                    const std::vector<std::string> notes = overlaytest::notes_of(db());
                    if (choice.restores && notes == all) {
                        SUCCEED() << "the journal was replayed over the copy it continues";
                    } else {
                        EXPECT_EQ(choice.restores ? saved : std::vector<std::string>(), notes) << told;
                        if (journalled) {
                            EXPECT_NE(std::string::npos, told.find("\"Add note x2\"")) << told;
                            EXPECT_TRUE(kept_under(scratchDir, journalText)) << "the journal is gone\n" << told;
                        }
                    }
                    // The window holds the lock of the file it has open: a
                    // second program is refused by any way in, and the
                    // window's save writes that file.
                    for (const std::string& path : {target, link, linkToLink})
                        EXPECT_FALSE(lock_free(path)) << path;
                    dbtest::add_note(db(), "y1", "Add note y1");
                    ASSERT_EQ(WZErrC_ok, window().user_save()) << dbtest::take_error_text();
                    WZDatabase reread("T");
                    ASSERT_EQ(WZErrC_ok, reread.read(target, true, false)) << dbtest::take_error_text();
                    std::vector<std::string> withY1 = notes;
                    withY1.push_back("y1");
                    EXPECT_EQ(withY1, overlaytest::notes_of(reread));
                    EXPECT_EQ(target, dbtest::resolved(link)) << "the save replaced the link";
                    TearDown();
                    ++cases;
                }
    EXPECT_EQ(6 * 3 * 4 * 2, cases);
}

namespace {

// Opens the document, adds the note and saves with verification in a child
// process that is killed as soon as the new text is in place (the document
// and its previous text D.old are two files), before the save has made the
// last-known-good copy again, removed D.old or recorded itself.
void save_killed_after_its_rename(const std::string& path, const std::string& note)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WZDatabase db("T");
        if (iswzwarn(dbtest::value_of([&] { return db.load(path, false, "", true, true, false); })))
            ::_exit(2);
        if (dbtest::add_note(db, note, "Add " + note) < 0)
            ::_exit(3);
        const std::string old = path + ".old";
        const syscallfaults::Fault killed(syscallfaults::Call::CreateName, 0, [path, old](const std::string&, bool) {
            struct stat doc, previous;
            if (::stat(path.c_str(), &doc) == 0 && ::stat(old.c_str(), &previous) == 0 && doc.st_ino != previous.st_ino)
                ::raise(SIGKILL);
            return false;
        });
        (void)db.save(/*push=*/true, false, /*validate=*/true); // killed before it returns
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
}

} // namespace

// A save killed once its new text was in place: the document holds x0, x1,
// x2, D.old beside it the previous text, the last-known-good copy x0, x1,
// and the undo index does not know the save. With the document's type
// damaged too (it reads whole, but of another type), the journal, replayed
// from the last save it knows, carries the type again. Either way the open
// ends with every step or asks, and keeps or tells every step; what it
// tells the user can read (never the text of an error that had none for
// the user); and the document, closed as the window closes it, opens again
// as it was. With any other damage the text, newer than its copy, is
// asked about, and Return takes the newer.
TEST_F(LoadOverlay, ALeftOverOfAnInterruptedSaveIsToldInWordsAndNoStepIsLost)
{
    const std::vector<std::string> all = {"x0", "x1", "x2"};
    std::vector<const DamageKind*> kinds = {nullptr};
    for (const DamageKind& kind : C_DamageKinds)
        kinds.push_back(&kind);
    for (const bool later : {false, true})
        for (const DamageKind* kind : kinds) {
            SCOPED_TRACE(std::string(kind != nullptr ? kind->name : "undamaged")
                         + (later ? ", saved a minute after its copy" : ", saved as its copy was"));
            SetUp();
            m_out.reset();
            // The clock decides whether the text is newer than its copy: the
            // kill leaves the copy of the save before.
            wztest::TestClock clock;
            const std::string path = file("interrupted");
            overlaytest::make_document(path, {"x0", "x1"});
            if (later)
                clock.advance(60);
            save_killed_after_its_rename(path, "x2");
            const std::string previous = wztest::read_file(path + ".old");
            ASSERT_EQ(std::string::npos, previous.find("!t!x2\n"));
            ASSERT_NE(std::string::npos, wztest::read_file(path).find("!t!x2\n"));
            ASSERT_EQ(
                std::string::npos,
                wztest::read_file(WZDatabase::get_scratch_name(path) + WZDBFileSet::C_LastKnownGood).find("!t!x2\n"));
            if (kind != nullptr)
                damage_file(path, kind->damage);

            guitest::ShownErrors errors;
            const Answers& answers = answer({});
            const_cast<Answers&>(answers).choose = [](const overlaytest::Shown& shown) {
                if (shown.title == "Auto-Saved")
                    return shown.framed;
                return shown.title == "Corrupt File" ? std::string("Auto-Saved") : std::string("Delete");
            };
            ASSERT_EQ(WZErrC_ok, load(path));
            ASSERT_TRUE(ended());
            ASSERT_EQ("complete " + path, m_out.first());
            EXPECT_FALSE(get_wzerror()->is_error())
                << "left pending, where nothing shows it: " << get_wzerror()->get_details(WZErrAspectUser);
            const std::string told = told_and_cleared();
            const std::vector<std::string> notes = overlaytest::notes_of(db());
            for (const std::string& text : all)
                if (std::find(notes.begin(), notes.end(), text) == notes.end()) {
                    EXPECT_TRUE(step_told_or_kept(told, text)) << text << " was lost untold\n" << told;
                }
            EXPECT_EQ(std::string::npos, told.find("Internal program error.")) << told;
            EXPECT_FALSE(dbtest::exists(path + ".old"));
            EXPECT_TRUE(kept_under(wzapplication()->get_scratch_dir(), previous)) << "the previous text is gone";
            // Undamaged, nothing is asked, and where the previous text went is
            // told; damaged, the user answered to the files left over.
            if (kind == nullptr) {
                EXPECT_NE(std::string::npos, told.find(path + ".old")) << told;
            }

            // Closed as the window closes it: saved when it has changes.
            if (db().needs_save())
                ASSERT_EQ(WZErrC_ok, db().save(true, false, true)) << dbtest::take_error_text();
            ASSERT_EQ(WZErrC_ok, window().do_unload());
            get_wzerror()->clear_all();
            const Answers& again = answer({});
            m_out.reset();
            ASSERT_EQ(WZErrC_ok, load(path));
            ASSERT_TRUE(ended());
            EXPECT_EQ("complete " + path, m_out.first());
            EXPECT_TRUE(again.shown().empty()) << again.shown()[0].title;
            EXPECT_EQ(notes, overlaytest::notes_of(db())) << told_and_cleared();
            TearDown();
        }
}

namespace {

// Creates the document and runs steps on it in a child process that ends
// without saving or closing, as a run killed after them would.
template <class F>
void lost_run(const std::string& path, F steps)
{
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, true));
    const pid_t child = ::fork();
    if (child == 0) {
        steps(db);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
}

} // namespace

// A journal whose replay stops at a record the program does not know (a
// newer build's, or damage) is kept aside, and the end of the open tells
// where, why and which steps it holds: every step saved or journalled is
// in the document or named to the user.
TEST_F(LoadOverlay, AJournalWhoseReplayStopsIsToldWithTheStepsItHolds)
{
    const std::string path = file("unreplayed");
    const std::vector<std::string> all = {"E0", "E1", "E2", "E3"};
    {
        WZDatabase made("T");
        ASSERT_EQ(WZErrC_ok, made.create(path, true));
        for (const std::string& text : all) {
            dbtest::add_note(made, text, "Add " + text);
            if (text == "E1")
                ASSERT_EQ(WZErrC_ok, made.save(false, false, /*validate=*/true));
        }
        // The run ends here without a save: killed.
    }
    const std::string journal = WZDatabase::partial_name(path);
    std::string text = wztest::read_file(journal);
    const size_t e3 = text.rfind("!Transaction!", text.find(":Add E3\n"));
    ASSERT_NE(std::string::npos, e3) << text;
    text.insert(e3, "@O:\n{NoSuchClass\n!x!1\n}\n");
    wztest::write_file(journal, text);

    guitest::ShownErrors errors;
    answer({});
    ASSERT_EQ(WZErrC_ok, load(path));
    ASSERT_TRUE(ended());
    ASSERT_EQ("complete " + path, m_out.first());
    const std::string told = told_and_cleared();
    const std::vector<std::string> notes = overlaytest::notes_of(db());
    ASSERT_NE(notes, all) << "the replay stops at the damage";
    for (const std::string& note : all)
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) {
            EXPECT_NE(std::string::npos, told.find("\"Add " + note + "\"")) << note << " was lost untold\n" << told;
        }
    EXPECT_NE(std::string::npos, told.find(journal + ".unreplayed")) << told;
    EXPECT_EQ(text, wztest::read_file(journal + ".unreplayed"));
    EXPECT_EQ(std::string::npos, told.find("Internal program error.")) << told;
}

TEST_F(LoadOverlay, DeletingTempFilesKeepsTheJournal)
{
    const std::string path = file("temp");
    lost_run(path, [](WZDatabase& db) { dbtest::add_note(db, "journalled", "Add note"); });
    const std::string journal = WZDatabase::partial_name(path);
    ASSERT_TRUE(wz_file_exists(journal));
    const std::string journalText = wztest::read_file(journal);
    wztest::write_file(path + ".old", wztest::read_file(path));
    damage(path);
    guitest::ShownErrors errors;
    const Answers& answers = answer({"Delete", "Ok"});
    ASSERT_EQ(WZErrC_ok, load(path));
    ASSERT_TRUE(run_until([&] { return !guitest::ShownErrors::texts().empty() || m_out.ended() > 0; }));
    ASSERT_GE(answers.shown().size(), 2u);
    EXPECT_EQ("Temp Files", answers.shown()[0].title);
    EXPECT_EQ("Corrupt File", answers.shown()[1].title) << "the damaged document is asked about as at the open";
    EXPECT_EQ("Some temporary files from " + wz_filename(path)
                  + " have been located.\nThe application may not have been shut down cleanly last time is was "
                    "run.  You can delete these files, or just quit.",
              answers.shown()[0].message);
    EXPECT_FALSE(wz_file_exists(path + ".old")) << "the left-over file is removed";
    EXPECT_EQ(journalText, wztest::read_file(journal)) << "the journal is kept";
}

TEST_F(LoadOverlay, CreatingOverAnExistingFileAsksFirst)
{
    struct Row
    {
        const char* answer;
        const char* outcome;
        std::vector<std::string> onDisk;
    };
    const Row rows[] = {
        {"Yes", "complete", {}},
        // Declining creates and loads nothing: no completion to act on.
        {"No", "cancelled", {"kept"}},
        {"Quit", "failed", {"kept"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        SetUp();
        m_out.reset();
        const std::string path = file("existing");
        overlaytest::make_document(path, {"kept"});
        const Answers& answers = answer({row.answer});
        ASSERT_EQ(WZErrC_ok, create(path));
        ASSERT_TRUE(ended());
        ASSERT_EQ(1u, answers.shown().size());
        EXPECT_EQ("Overrwrite File", answers.shown()[0].title);
        EXPECT_EQ("The file " + path + " already exists.\nDo you want to overwrite it?\nNOTE: All data in " + path
                      + " will be lost.",
                  answers.shown()[0].message);
        const std::string outcome = row.outcome;
        EXPECT_EQ(outcome == "complete" ? "complete " + path : outcome, m_out.first());
        EXPECT_EQ(outcome == "complete", db().is_loaded());
        if (outcome == "complete") {
            EXPECT_FALSE(lock_free(path));
            EXPECT_EQ(row.onDisk, overlaytest::notes_of(db()));
        } else {
            WZDatabase reread("T");
            ASSERT_EQ(WZErrC_ok, reread.read(path, true, false));
            EXPECT_EQ(row.onDisk, overlaytest::notes_of(reread));
        }
        TearDown();
    }
}

namespace {

// The database type of the template tests. The templates lie in the
// application's resources folder, which every test process shares: under
// the fixture's type "T" the other overlay tests, run beside these, would
// be offered them whenever they create a file.
const char* const C_TemplateType = "Tpl";

// Template files of the type C_TemplateType in the application's
// resources folder for the life of the object.
class Templates
{
public:
    explicit Templates(int count)
    {
        const std::string folder = wzapplication()->get_resources_dir();
        EXPECT_EQ(WZErrC_ok, wz_create_dir(folder, true));
        for (int i = 0; i < count; ++i) {
            const std::string letter(1, static_cast<char>('a' + i));
            const std::string path = folder + "/ovl_" + letter + "." + C_TemplateType;
            WZDatabase db(C_TemplateType);
            EXPECT_EQ(WZErrC_ok, db.create(path, true));
            db.set_comment("Template " + letter);
            dbtest::add_note(db, "from " + letter, "Add note");
            EXPECT_EQ(WZErrC_ok, db.save(false, false, false));
            EXPECT_EQ(WZErrC_ok, db.unload());
            m_files.push_back(path);
        }
    }
    ~Templates()
    {
        for (const std::string& path : m_files)
            EXPECT_EQ(WZErrC_ok, wz_delete_file(path, false));
    }

private:
    std::vector<std::string> m_files;
};

} // namespace

namespace {

using overlaytest::KeyPress;
const KeyPress C_Return{Qt::Key_Return, Qt::NoModifier};
const KeyPress C_KeypadEnter{Qt::Key_Enter, Qt::KeypadModifier};
const KeyPress C_Esc{Qt::Key_Escape, Qt::NoModifier};

std::string key_name(const KeyPress& press)
{
    return press.key == Qt::Key_Return   ? "Return"
           : press.key == Qt::Key_Enter  ? "keypad Enter"
           : press.key == Qt::Key_Escape ? "Esc"
                                         : QKeySequence(press.key).toString().toStdString();
}

// The answers of a question that hurt: they remove or overwrite what the
// user has.
bool destructive(const overlaytest::Shown& shown, const std::string& label)
{
    if (label == "Delete")
        return true;
    if (shown.title == "Overrwrite File")
        return label == "Yes";
    return shown.message.rfind("Are you sure you want to delete", 0) == 0 && label == "Ok";
}

} // namespace

// Every question of the load window answered from the keyboard alone:
// Return and keypad Enter press the button it frames and Esc its safe
// answer, and each ends in a defined state (the program ends, or the
// document opens as Ok would have it); the destructive answer is never
// framed and is reached by its own key ("d", "y").
TEST_F(LoadOverlay, EveryQuestionEndsDefinedByReturnEnterOrEscAndDeletesOnlyByItsOwnKey)
{
    enum class Question { Missing, Locked, TempFiles, Corrupt, Overwrite };
    struct Row
    {
        Question question;
        std::vector<KeyPress> keys; // one for each box, in order
        const char* outcome;        // "complete", "complete other", "failed", "cancelled"
        bool removed;               // what the destructive answer removes is gone
        bool choiceAfter = false;   // the choice follows a failure (Esc answers its Quit)
    };
    const KeyPress d{Qt::Key_D, Qt::NoModifier};
    const KeyPress y{Qt::Key_Y, Qt::NoModifier};
    std::vector<Row> rows;
    for (const KeyPress& key : {C_Return, C_KeypadEnter, C_Esc}) {
        const bool esc = key.key == Qt::Key_Escape;
        // Return finds another file, Esc quits.
        rows.push_back({Question::Missing, {key}, esc ? "failed" : "complete other", false});
        rows.push_back({Question::Locked, {key}, "failed", false});
        rows.push_back({Question::TempFiles, {key}, "failed", false});
        rows.push_back({Question::Corrupt, {key}, "failed", false, true});
        rows.push_back({Question::Corrupt, {d, key}, "failed", false, true});
        rows.push_back({Question::Overwrite, {key}, "cancelled", false});
    }
    rows.push_back({Question::TempFiles, {d, C_Esc}, "failed", true, true});
    rows.push_back({Question::Overwrite, {y}, "complete", true});
    const char* const names[] = {"Load File (missing)", "locked", "Temp Files", "Corrupt File", "Overwrite"};
    for (const Row& row : rows) {
        std::string keys;
        for (const KeyPress& press : row.keys)
            keys += " " + key_name(press);
        SCOPED_TRACE(std::string(names[static_cast<int>(row.question)]) + ":" + keys);
        SetUp();
        m_out.reset();
        const std::string path = file("keys");
        const std::string other = file("other");
        overlaytest::make_document(other, {"other"});
        std::unique_ptr<OtherInstance> holder;
        std::string journalText;
        switch (row.question) {
        case Question::Missing:
            WZFileSelectQt::set_platform_dialog([other](WZFileSelectQt::E_PlatformKind, QWidget*, const QString&,
                                                        const QString&,
                                                        const QString&) { return QString::fromStdString(other); });
            break;
        case Question::Locked:
            overlaytest::make_document(path, {"kept"});
            holder.reset(new OtherInstance(path, false));
            ASSERT_TRUE(holder->locked());
            break;
        case Question::TempFiles:
            lost_run(path, [](WZDatabase& db) { dbtest::add_note(db, "journalled", "Add note"); });
            journalText = wztest::read_file(WZDatabase::partial_name(path));
            wztest::write_file(path + ".old", wztest::read_file(path));
            damage(path);
            break;
        case Question::Corrupt:
            overlaytest::make_document(path, {"kept"});
            damage(path);
            break;
        case Question::Overwrite:
            overlaytest::make_document(path, {"kept"});
            break;
        }
        guitest::ShownErrors errors;
        const Answers& answers = answer({});
        size_t asked = 0;
        const_cast<Answers&>(answers).key = [&row, &asked](const overlaytest::Shown&) {
            return asked < row.keys.size() ? row.keys[asked++] : C_Esc;
        };
        ASSERT_EQ(WZErrC_ok, row.question == Question::Overwrite ? create(path) : load(path));
        const bool ended = run_until([this] { return m_out.ended() > 0; });
        EXPECT_TRUE(ended) << "the window waits at \"Loading...\"";
        EXPECT_EQ(row.keys.size() + (row.choiceAfter ? 1 : 0), answers.shown().size());
        if (row.choiceAfter && !answers.shown().empty())
            EXPECT_EQ("Load File", answers.shown().back().title);
        for (const overlaytest::Shown& shown : answers.shown())
            EXPECT_FALSE(destructive(shown, shown.framed))
                << "\"" << shown.title << "\" frames " << shown.framed << ": Return presses it";
        if (!ended) {
            if (holder)
                holder->release();
            TearDown();
            continue;
        }
        const std::string outcome = row.outcome;
        EXPECT_EQ(outcome == "complete"         ? "complete " + path
                  : outcome == "complete other" ? "complete " + other
                                                : outcome,
                  m_out.first());
        switch (row.question) {
        case Question::Missing:
            EXPECT_FALSE(wz_file_exists(path));
            break;
        case Question::Locked:
            EXPECT_FALSE(lock_free(path)) << "the other program keeps it";
            holder->release();
            break;
        case Question::TempFiles:
            EXPECT_EQ(!row.removed, wz_file_exists(path + ".old"));
            EXPECT_EQ(journalText, wztest::read_file(WZDatabase::partial_name(path))) << "the journal is kept";
            break;
        case Question::Corrupt:
            EXPECT_EQ(C_Damaged, wztest::read_file(path));
            EXPECT_FALSE(wz_file_exists(path + ".bak"));
            // Ok shows the error; Cancel of the deletion only hands it on.
            EXPECT_EQ(row.keys.size() == 1 ? 1u : 0u, errors.texts().size());
            break;
        case Question::Overwrite: {
            std::vector<std::string> notes = overlaytest::notes_of(db());
            if (!row.removed) {
                WZDatabase reread("T");
                ASSERT_EQ(WZErrC_ok, reread.read(path, true, false));
                notes = overlaytest::notes_of(reread);
            }
            EXPECT_EQ(row.removed ? std::vector<std::string>{} : std::vector<std::string>{"kept"}, notes);
            break;
        }
        }
        TearDown();
    }
}

namespace {

// A database whose set-up fails, once it is read, with the code of a
// journal that cannot be replayed: the load window then asks "Partial
// Save" (the engine itself keeps such a journal aside and opens what it
// could read, so only a failing set-up brings that question now).
class JournalFailingDB : public WZDatabase
{
public:
    JournalFailingDB()
        : WZDatabase("T")
    {
    }
    int initialise(bool flag) override
    {
        WZ_RETURN_ON_WARN(WZDatabase::initialise(flag));
        return wzwarnuser(WZDatabase::WZErrC_CorruptPartial, WZ_HERE, "The journal could not be replayed.");
    }
};

} // namespace

// "Partial Save" from the keyboard: Return, keypad Enter and Esc quit with
// the journal kept; only Delete's own key removes it.
TEST_F(LoadOverlay, PartialSaveQuitsByReturnEnterOrEscAndDeletesOnlyByItsOwnKey)
{
    const KeyPress d{Qt::Key_D, Qt::NoModifier};
    const std::vector<std::vector<KeyPress>> rows = {{C_Return}, {C_KeypadEnter}, {C_Esc}, {d, C_Esc}};
    for (const std::vector<KeyPress>& keys : rows) {
        std::string named;
        for (const KeyPress& press : keys)
            named += " " + key_name(press);
        SCOPED_TRACE(named);
        SetUp();
        m_out.reset();
        const std::string path = file("partial");
        lost_run(path, [](WZDatabase& db) { dbtest::add_note(db, "journalled", "Add note"); });
        const std::string journal = WZDatabase::partial_name(path);
        const std::string journalText = wztest::read_file(journal);
        ASSERT_FALSE(journalText.empty());
        JournalFailingDB failing;
        auto window = std::make_unique<WZDBManagerQt>(failing);
        window->show();
        const Answers& answers = answer({});
        size_t asked = 0;
        const_cast<Answers&>(answers).key = [&keys, &asked](const overlaytest::Shown&) {
            return asked < keys.size() ? keys[asked++] : C_Esc;
        };
        ASSERT_EQ(WZErrC_ok, WZDBLoadQt::start_load(failing, path, "", false, true, *window, m_out.completion(),
                                                    m_out.failure(), m_out.cancellation()));
        EXPECT_TRUE(run_until([this] { return m_out.ended() > 0; })) << "the window waits at \"Loading...\"";
        ASSERT_EQ(keys.size(), answers.shown().size());
        for (const overlaytest::Shown& shown : answers.shown()) {
            EXPECT_EQ("Partial Save", shown.title);
            EXPECT_EQ("Quit", shown.framed);
        }
        EXPECT_EQ("failed", m_out.first());
        if (keys.size() == 1)
            EXPECT_EQ(journalText, wztest::read_file(journal)) << "the journal is kept";
        else
            EXPECT_FALSE(wz_file_exists(journal)) << "Delete removes the journal";
        (void)window->do_unload(); // the lock; nothing is loaded
        window.reset();
        get_wzerror()->clear_all();
        TearDown();
    }
}

// Auto-Saved never puts back a copy older than the text it refuses without
// saying so: when the refused text was written later than the
// last-known-good copy, or by another computer (a document in a shared
// folder, then a line appended by a sync program), the user is told which
// is newer and chooses between the refused text as far as it reads and the
// copy; Esc quits with nothing changed. A text damaged after the save the
// copy holds restores the copy without a question. The refused text is
// kept as ".bak" whichever opens.
TEST_F(LoadOverlay, AutoSavedTellsWhenTheRefusedTextIsNewerAndOffersItAsFarAsItReads)
{
    struct Row
    {
        const char* name;
        bool laterSave;                  // the document was saved again after its copy
        bool otherComputer;              // ... by another computer
        const char* answer;              // to the question about the newer text; "" when none is asked
        std::vector<std::string> opened; // empty: nothing opens
    };
    const std::vector<std::string> copy = {"x0", "x1"};
    const std::vector<std::string> later = {"x0", "x1", "y1", "y2"};
    const Row rows[] = {
        {"saved later here, the refused text chosen", true, false, "Damaged Text", later},
        {"saved later by another computer, the refused text chosen", true, true, "Damaged Text", later},
        {"saved later by another computer, the copy chosen", true, true, "Auto-Saved", copy},
        {"saved later by another computer, Esc", true, true, "Esc", {}},
        {"damaged after the save the copy holds", false, false, "", copy},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_out.reset();
        wztest::TestClock clock;
        const std::string path = file("newer");
        {
            WZDatabase here("T");
            ASSERT_EQ(WZErrC_ok, here.create(path, true));
            for (const std::string& text : copy)
                dbtest::add_note(here, text, "Add note");
            ASSERT_EQ(WZErrC_ok, here.save(/*push=*/true, false, /*validate=*/true)); // the copy
            ASSERT_EQ(WZErrC_ok, here.unload());
        }
        if (row.laterSave) {
            clock.advance(3600);
            WZDatabase there("T");
            ASSERT_EQ(WZErrC_ok, there.load(path, false, "", true, false, false));
            dbtest::add_note(there, "y1", "Add note");
            dbtest::add_note(there, "y2", "Add note");
            ASSERT_EQ(WZErrC_ok, there.save(/*push=*/true, false, /*validate=*/false));
            ASSERT_EQ(WZErrC_ok, there.unload());
        }
        std::string text = wztest::read_file(path);
        if (row.otherComputer) {
            const std::string host = "!WriteHost!" + WZApplication::get_hostname() + "\n";
            const size_t at = text.find(host);
            ASSERT_NE(std::string::npos, at);
            text.replace(at, host.size(), "!WriteHost!other-computer\n");
        }
        text += "a line a sync program appended\n";
        wztest::write_file(path, text);

        guitest::ShownErrors errors;
        const Answers& answers = answer({"Auto-Saved"});
        const_cast<Answers&>(answers).key = [&row](const overlaytest::Shown& shown) {
            const bool esc = shown.title != "Corrupt File" && std::string(row.answer) == "Esc";
            return esc ? C_Esc : KeyPress{Qt::Key_unknown, Qt::NoModifier};
        };
        const_cast<Answers&>(answers).choose = [&row](const overlaytest::Shown& shown) {
            return shown.title == "Corrupt File" ? std::string("Auto-Saved") : std::string(row.answer);
        };
        ASSERT_EQ(WZErrC_ok, load(path));
        EXPECT_TRUE(run_until([this] { return m_out.ended() > 0; })) << "the window waits at \"Loading...\"";
        ASSERT_GE(answers.shown().size(), 1u);
        EXPECT_EQ("Corrupt File", answers.shown()[0].title);
        if (std::string(row.answer).empty()) {
            EXPECT_EQ(1u, answers.shown().size())
                << answers.shown().back().title << ": asked though the copy is as new";
        } else {
            ASSERT_EQ(2u, answers.shown().size()) << "the restore puts back an older copy untold";
            const overlaytest::Shown& asked = answers.shown()[1];
            EXPECT_NE(std::string::npos, asked.message.find("newer")) << asked.message;
            EXPECT_NE(std::string::npos, asked.message.find(path + ".bak")) << asked.message;
            if (row.otherComputer) {
                EXPECT_NE(std::string::npos, asked.message.find("other-computer")) << asked.message;
            }
            EXPECT_NE(asked.framed, "Quit");
        }
        if (row.opened.empty()) {
            EXPECT_EQ("failed", m_out.first());
            EXPECT_EQ(text, wztest::read_file(path)) << "nothing changed";
            EXPECT_FALSE(wz_file_exists(path + ".bak"));
        } else {
            EXPECT_EQ("complete " + path, m_out.first());
            EXPECT_EQ(row.opened, overlaytest::notes_of(db()));
            EXPECT_EQ(text, wztest::read_file(path + ".bak")) << "the refused text is kept";
            if (row.opened == later) {
                const std::string told = told_and_cleared();
                EXPECT_NE(std::string::npos, told.find(path + ".bak")) << told;
                EXPECT_NE(std::string::npos, told.find("as far as it reads")) << told;
            }
        }
        get_wzerror()->clear_all();
        TearDown();
    }
}

TEST_F(LoadOverlay, ANewFileStartsFromTheChosenTemplate)
{
    struct Row
    {
        const char* name;
        int templates;
        bool defaultFile; // the application's own file is created
        const char* pick; // label picked in the list; "" cancels it; nullptr: no list
        std::vector<std::string> notes;
    };
    const Row rows[] = {
        {"no template gives an empty file", 0, false, nullptr, {}},
        {"a single template is used without asking", 1, false, nullptr, {"from a"}},
        {"of two the picked one is used", 2, false, "ovl_b - Template b", {"from b"}},
        {"a cancelled pick list gives an empty file", 2, false, "", {}},
        {"the default file takes the first without asking", 2, true, nullptr, {"from a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_win.reset(new overlaytest::Window(C_TemplateType));
        m_out.reset();
        Templates templates(row.templates);
        const std::string path = row.defaultFile ? overlaytest::default_file() : file("new");
        std::vector<std::string> offered;
        Answers& answers = const_cast<Answers&>(answer({}));
        answers.onDialog = [&](QWidget* dialog) {
            auto* box = qobject_cast<WZSelectBoxQt*>(dialog);
            if (box == nullptr || !box->isVisible())
                return;
            offered.clear();
            for (int i = 0; i < box->selectList->topLevelItemCount(); ++i)
                offered.push_back(box->selectList->topLevelItem(i)->text(0).toStdString());
            const auto at = std::find(offered.begin(), offered.end(), std::string(row.pick ? row.pick : ""));
            if (at == offered.end()) {
                box->cancel_pressed();
                return;
            }
            box->selectList->m_selected = WZIdList();
            box->selectList->m_selected.add(WZId(static_cast<int>(at - offered.begin()), -1, -1));
            box->list_selected();
        };
        ASSERT_EQ(WZErrC_ok, create(path));
        ASSERT_TRUE(ended());
        EXPECT_EQ("complete " + path, m_out.first());
        EXPECT_EQ(row.notes, overlaytest::notes_of(db()));
        if (row.pick != nullptr) {
            EXPECT_EQ((std::vector<std::string>{"ovl_a - Template a", "ovl_b - Template b"}), offered);
        } else {
            EXPECT_TRUE(offered.empty());
        }
        TearDown();
    }
}

TEST_F(LoadOverlay, AFirstStartOffersTheSetUpDialog)
{
    for (const char* choice : {"create", "escape"}) {
        SCOPED_TRACE(choice);
        SetUp();
        m_out.reset();
        Answers& answers = const_cast<Answers&>(answer({}));
        bool offered = false;
        answers.onDialog = [&](QWidget* dialog) {
            auto* wizard = qobject_cast<WZAmbrelLoadQt*>(dialog);
            if (wizard == nullptr || !wizard->isVisible())
                return;
            offered = true;
            EXPECT_EQ("Welcome to WazeloMaths", wizard->form().welcomeLabel->text().toStdString());
            if (std::string(choice) == "create")
                QTest::mouseClick(wizard->form().initNewButton, Qt::LeftButton);
            else
                QTest::keyClick(wizard, Qt::Key_Escape);
        };
        ASSERT_EQ(WZErrC_ok, load(overlaytest::default_file(), "", false, true, /*firstRun=*/true));
        ASSERT_TRUE(run_until([&] { return m_out.ended() > 0 || db().is_loaded(); }));
        EXPECT_TRUE(offered);
        if (std::string(choice) == "create") {
            // The dialog handed the window's File New the default file,
            // which it creates and loads; this overlay closed without an
            // outcome of its own.
            ASSERT_TRUE(run_until([&] { return db().is_loaded(); }));
            EXPECT_EQ(overlaytest::default_file(), db().get_filename());
            EXPECT_EQ(0, m_out.ended());
            EXPECT_TRUE(wz_file_exists(overlaytest::default_file()));
        } else {
            EXPECT_EQ("failed", m_out.first());
            EXPECT_FALSE(wz_file_exists(overlaytest::default_file()));
        }
        TearDown();
    }
}

// A step of the opening that fails (here the lock, which cannot be made: a
// folder has its name) is told, its OK never ends the program, and the
// choice follows, with the fallback first where there is one: the window
// is never left at "Loading...", and only Quit ends the opening.
TEST_F(LoadOverlay, AStepThatFailsIsToldAndTheOpeningGoesOnToTheChoice)
{
    const struct
    {
        const char* name;
        bool fallback;
    } rows[] = {
        {"no document before: the choice, whose Quit ends it", false},
        {"from another document: back to it", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_out.reset();
        const std::string path = file("unlockable");
        const std::string fallback = file("before");
        overlaytest::make_document(path, {"kept"});
        overlaytest::make_document(fallback, {"before"});
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(WZDBNames::of(path).lock)));
        const Answers& answers = answer({"Quit"});
        guitest::ShownErrors errors;
        ASSERT_EQ(WZErrC_ok, load(path, row.fallback ? fallback : ""));
        ASSERT_TRUE(ended());
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
        const std::string told = guitest::ShownErrors::texts()[0];
        EXPECT_NE(std::string::npos, told.find("Could not create the lock file of " + path)) << told;
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
        if (row.fallback) {
            EXPECT_TRUE(answers.shown().empty());
            EXPECT_EQ("complete " + fallback, m_out.first());
        } else {
            ASSERT_EQ(1u, answers.shown().size());
            EXPECT_EQ(path + " was not opened. Do you want to:", answers.shown()[0].message);
            EXPECT_EQ("failed", m_out.first());
        }
        TearDown();
    }
}

// Create New, offered after a file that is there could not be opened (a
// folder of its name here): the new document gets a name the user chooses,
// and nothing is written over what is at the path; a name chosen where a
// document is already opens that document.
TEST_F(LoadOverlay, CreateNewAfterAFileThatWasNotOpenedAsksANameAndWritesNothingOverIt)
{
    const struct
    {
        const char* name;
        bool chosenExists;
    } rows[] = {
        {"a new name: a document is made there", false},
        {"a document's name: that document opens", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_out.reset();
        const std::string path = file("doc");
        ASSERT_EQ(0, ::mkdir(path.c_str(), 0700));
        const std::string chosen = file(row.chosenExists ? "there" : "made");
        if (row.chosenExists)
            overlaytest::make_document(chosen, {"there"});
        std::vector<WZFileSelectQt::E_PlatformKind> choosers;
        WZFileSelectQt::set_platform_dialog(
            [&](WZFileSelectQt::E_PlatformKind kind, QWidget*, const QString&, const QString&, const QString&) {
                choosers.push_back(kind);
                return QString::fromStdString(chosen);
            });
        const Answers& answers = answer({"Create New"});
        guitest::ShownErrors errors;
        ASSERT_EQ(WZErrC_ok, load(path));
        ASSERT_TRUE(ended());
        ASSERT_EQ(1u, answers.shown().size());
        EXPECT_EQ(path + " was not opened. Do you want to:", answers.shown()[0].message);
        EXPECT_EQ(std::vector<WZFileSelectQt::E_PlatformKind>{WZFileSelectQt::C_PlatformSave}, choosers);
        EXPECT_EQ("complete " + chosen, m_out.first());
        ASSERT_TRUE(db().is_loaded());
        EXPECT_EQ(chosen, db().get_filename());
        EXPECT_EQ(row.chosenExists ? std::vector<std::string>{"there"} : std::vector<std::string>{},
                  overlaytest::notes_of(db()));
        struct stat info
        {};
        ASSERT_EQ(0, ::stat(path.c_str(), &info));
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << "what was at the path was written over";
        TearDown();
    }
}

TEST_F(LoadOverlay, AnExistingDefaultFileIsLoadedOnAFirstStartWithoutTheDialog)
{
    overlaytest::make_document(overlaytest::default_file(), {"default"});
    ASSERT_EQ(WZErrC_ok, load(overlaytest::default_file(), "", false, true, /*firstRun=*/true));
    ASSERT_TRUE(ended());
    EXPECT_EQ("complete " + overlaytest::default_file(), m_out.first());
    // The window records it among the recent files once it has opened; the
    // opening records nothing before.
    EXPECT_TRUE(wzapplication()->get_recent_files().empty());
}

namespace {

// The child: opens the document and adds one note after another, saving
// after every third, until it is killed; it reports each completed note on
// done and writes one byte there once the document is open.
[[noreturn]] void add_and_save_forever(const std::string& path, int done)
{
    WZDatabase db("T");
    if (iswzwarn(dbtest::value_of([&] { return db.load(path, false, "", true, true, false); })))
        ::_exit(2);
    const char ready = 1;
    if (::write(done, &ready, 1) != 1)
        ::_exit(3);
    for (int i = 0;; ++i) {
        const std::string text = "n" + std::to_string(db.get_nobjects()) + "_" + std::to_string(i);
        if (dbtest::add_note(db, text, "Add " + text) < 0)
            ::_exit(4);
        const std::string line = text + "\n";
        if (::write(done, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            ::_exit(5);
        if (i % 3 == 2)
            if (db.save(true, false, true) != WZErrC_ok)
                ::_exit(6);
    }
}

} // namespace

// The kill harness: a child adds notes, saving with verification after every
// third, and is killed at a random point; then the reopen as a user goes
// through it, the question about left-over files answered Delete. With
// damaged, the document is then damaged too (each kind in turn) and the
// user restores it: Auto-Saved (and, when the damaged text is newer than
// the copy, Return). No completed step is lost or untold: each is in the
// document, or kept aside and told by its step's name, or in the copy the
// user is told is kept.
void LoadOverlay::kill_and_reopen(int rounds, bool damaged)
{
    const std::string path = file("killed");
    overlaytest::make_document(path, {});
    std::mt19937 random(20261213);
    std::vector<std::string> completed;
    int restored = 0;
    long checked = 0;
    int keptAside = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(0, ::pipe(pipeFds));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            add_and_save_forever(path, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        char ready = 0;
        ASSERT_EQ(1, ::read(pipeFds[0], &ready, 1)) << "the child did not open the document";
        const timespec pause{0, static_cast<long>(random() % 60000) * 1000};
        nanosleep(&pause, nullptr);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string reported;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            reported.append(buffer, static_cast<size_t>(n));
        ::close(pipeFds[0]);
        std::istringstream lines(reported);
        for (std::string line; std::getline(lines, line);)
            completed.push_back(line);
        // Every kind in turn: each changes the text its sum covers, so each
        // is asked about, whatever the journal would carry again.
        const Damage kinds[] = {Damage::InPlace,     Damage::Truncated, Damage::Emptied,
                                Damage::FlippedByte, Damage::Appended,  Damage::TypeInPlace};
        const Damage kind = kinds[round % (sizeof kinds / sizeof kinds[0])];
        if (damaged)
            damage_file(path, kind);

        // The questions are answered as a user would.
        // Whether the damaged text or the copy is newer (a kill between
        // the save's rename and its copy leaves the text newer) is asked
        // after that: Return takes the framed answer, the newer.
        const Answers& answers = answer({});
        const_cast<Answers&>(answers).choose = [](const overlaytest::Shown& shown) {
            if (shown.title == "Auto-Saved")
                return shown.framed;
            return shown.title == "Corrupt File" ? std::string("Auto-Saved") : std::string("Delete");
        };
        m_out.reset();
        guitest::ShownErrors errors;
        ASSERT_EQ(WZErrC_ok, load(path));
        ASSERT_TRUE(ended()) << told_and_cleared();
        ASSERT_EQ("complete " + path, m_out.first()) << told_and_cleared();
        EXPECT_FALSE(get_wzerror()->is_error())
            << "left pending, where nothing shows it: " << get_wzerror()->get_details(WZErrAspectUser);
        const std::string told = told_and_cleared();
        EXPECT_EQ(std::string::npos, told.find("Internal program error.")) << told;
        const bool asked = std::any_of(answers.shown().begin(), answers.shown().end(),
                                       [](const overlaytest::Shown& shown) { return shown.title == "Corrupt File"; });
        restored += asked ? 1 : 0;
        if (damaged)
            EXPECT_TRUE(asked) << "a damaged document opened without the question";
        const std::vector<std::string> notes = overlaytest::notes_of(db());
        checked += static_cast<long>(completed.size());
        for (const std::string& text : completed) {
            if (std::find(notes.begin(), notes.end(), text) != notes.end())
                continue;
            ASSERT_TRUE(damaged) << text << " was lost";
            ASSERT_TRUE(step_told_or_kept(told, text)) << text << " was lost untold\n" << told;
            ++keptAside;
        }
        // What the load gave (a note under way may have completed) is what
        // the next round starts from.
        completed = notes;
        // Closed as the window closes a changed file: saved, then unloaded.
        ASSERT_EQ(WZErrC_ok, db().save(true, false, true));
        ASSERT_EQ(WZErrC_ok, window().do_unload());
        get_wzerror()->clear_all();
    }
    if (damaged)
        EXPECT_EQ(rounds, restored) << "every damaged document was restored";
    std::cout << rounds << " kills" << (damaged ? ", each followed by damage" : "") << ": " << restored << " restored; "
              << checked << " completed steps checked, " << keptAside << " kept aside and told, 0 lost or untold; "
              << completed.size() << " notes in the document\n";
}

TEST_F(LoadOverlay, AfterSavesKilledAtRandomPointsTheLoadKeepsEveryCompletedOperation)
{
    kill_and_reopen(12, false);
}

// The count of kills can be raised by hand (WZ_DAMAGE_KILLS).
TEST_F(LoadOverlay, AfterKillsAndDamageTheRestoreKeepsOrTellsEveryCompletedOperation)
{
    const char* const asked = std::getenv("WZ_DAMAGE_KILLS");
    kill_and_reopen(asked != nullptr ? std::max(1, std::atoi(asked)) : 10, true);
}

namespace {

// Makes the document at path (made when missing) newer than its
// last-known-good copy: saved with verification (the copy), an hour later
// saved again with one note more and no verification, then a line appended
// by a sync program. The copy's bytes.
std::string saved_later_than_its_copy(const std::string& path, const std::string& note, wztest::TestClock& clock)
{
    WZDatabase db("T");
    EXPECT_EQ(WZErrC_ok, wz_file_exists(path) ? db.load(path, false, "", true, db.has_partial(path), false)
                                              : db.create(path, true));
    EXPECT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
    clock.advance(3600);
    dbtest::add_note(db, note, "Add note");
    EXPECT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
    EXPECT_EQ(WZErrC_ok, db.unload());
    wztest::write_file(path, wztest::read_file(path) + "a line a sync program appended\n");
    return wztest::read_file(WZDatabase::get_scratch_name(path) + WZDBFileSet::C_LastKnownGood);
}

// The paths a text names after `lead` up to the full stop or comma that
// ends the list: "a", "a and b", "a, b and c".
std::vector<std::string> paths_after(const std::string& told, const std::string& lead, const std::string& end)
{
    const size_t at = told.find(lead);
    if (at == std::string::npos)
        return {};
    const size_t from = at + lead.size();
    std::string list = told.substr(from, told.find(end, from) - from);
    std::vector<std::string> paths;
    for (size_t cut; (cut = std::min(list.find(", "), list.find(" and "))) != std::string::npos;) {
        paths.push_back(list.substr(0, cut));
        list.erase(0, cut + (list.compare(cut, 2, ", ") == 0 ? 2 : 5));
    }
    paths.push_back(list);
    return paths;
}

} // namespace

// The auto-saved copy a restore passes over for the damaged text is kept
// aside, and so are the copies of the restores before it, the three newest
// of the document: the fourth recovery removes the oldest, and the user
// reads which are kept. Another document of the same file name in another
// folder shares the aside folder: its copy is neither counted, told nor
// removed with the first one's.
TEST_F(LoadOverlay, CopiesKeptAsideForOneDocumentAreNeverAnotherOnesOfTheSameName)
{
    wztest::TestClock clock;
    const std::string first = m_dir + "/one/twin.zavozar";
    const std::string other = m_dir + "/other/twin.zavozar";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_dir + "/one")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_dir + "/other")));
    // Opens the document from its damaged text, passing over its copy; what
    // the user was told.
    const auto recover = [this](const std::string& path) {
        m_out.reset();
        guitest::ShownErrors errors;
        const Answers& answers = answer({});
        const_cast<Answers&>(answers).choose = [](const overlaytest::Shown& shown) {
            return shown.title == "Corrupt File" ? WZDBLoadQt::C_AutoSaved : WZDBLoadQt::C_DamagedText;
        };
        EXPECT_EQ(WZErrC_ok, load(path));
        EXPECT_TRUE(ended());
        EXPECT_EQ("complete " + path, m_out.first());
        const std::string told = told_and_cleared();
        EXPECT_EQ(WZErrC_ok, window().do_unload());
        get_wzerror()->clear_all();
        return told;
    };

    const std::string otherCopy = saved_later_than_its_copy(other, "o1", clock);
    const std::vector<std::string> otherKept = paths_after(recover(other), "Its auto-saved copy is kept as ", ". ");
    ASSERT_EQ(1u, otherKept.size());
    EXPECT_EQ(otherCopy, wztest::read_file(otherKept[0]));

    // The copies of the first document, the newest first.
    std::vector<std::string> copies;
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE("recovery " + std::to_string(round));
        copies.insert(copies.begin(), saved_later_than_its_copy(first, "n" + std::to_string(round), clock));
        const std::string told = recover(first);
        const std::vector<std::string> newest = paths_after(told, "Its auto-saved copy is kept as ", ". ");
        ASSERT_EQ(1u, newest.size()) << told;
        EXPECT_EQ(copies[0], wztest::read_file(newest[0])) << "this restore's copy";
        if (round == 1)
            continue;
        // Every copy named is one of this document's, the newest first; the
        // three newest, once there are more.
        const std::vector<std::string> named = paths_after(told, "The auto-saved copies kept of twin.zavozar are ",
                                                           ", the newest first");
        const size_t kept = std::min<size_t>(copies.size(), 3);
        ASSERT_EQ(kept, named.size()) << told;
        for (size_t i = 0; i < kept; ++i)
            EXPECT_EQ(copies[i], wztest::read_file(named[i])) << named[i];
        EXPECT_EQ(std::string::npos, told.find(otherKept[0])) << "another document's copy told as kept";
        EXPECT_EQ(round == 4, told.find("; 1 older one was removed") != std::string::npos) << told;
    }
    // On the disk: three copies of the first document, the oldest gone, and
    // the other document's copy as it was.
    const QDir aside(QString::fromStdString(wzapplication()->get_scratch_dir() + "/" + WZDBFileSet::C_AsideFolder));
    std::vector<std::string> found;
    for (const QString& name : aside.entryList(QDir::Files))
        found.push_back(wztest::read_file(aside.absoluteFilePath(name).toStdString()));
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(i < 3 ? 1 : 0, std::count(found.begin(), found.end(), copies[i])) << "copy of recovery " << 4 - i;
    EXPECT_EQ(1, std::count(found.begin(), found.end(), otherCopy)) << "the other document's copy";
}

TEST_F(LoadOverlay, ANewFileWhoseFirstSaveWasKilledIsMadeFromItsJournalWithoutAQuestion)
{
    const std::string path = file("unsaved");
    // The child makes the document, whose very first save cannot put it in
    // its folder (no room there), works in it (the journal holds the work)
    // and is killed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string folder = m_dir;
        const syscallfaults::Fault full(syscallfaults::Call::CreateName, ENOSPC,
                                        [folder](const std::string& at, bool) { return at == folder; });
        WZDatabase db("T");
        if (!iswzwarn(dbtest::value_of([&] { return db.create(path, false); })))
            ::_exit(2);
        get_wzerror()->clear_all();
        for (const char* text : {"first", "second"})
            if (dbtest::add_note(db, text, "Add note") < 0)
                ::_exit(3);
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
    ASSERT_NE(0, ::access(path.c_str(), F_OK));

    const Answers& answers = answer({});
    guitest::ShownErrors errors;
    ASSERT_EQ(WZErrC_ok, load(path));
    ASSERT_TRUE(ended());
    EXPECT_TRUE(answers.shown().empty());
    EXPECT_EQ("complete " + path, m_out.first());
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), overlaytest::notes_of(db()));
    EXPECT_EQ(0, ::access(path.c_str(), F_OK)) << "saved at once";
    EXPECT_TRUE(guitest::ShownErrors::texts().empty());
}

// A document whose script engine could not start opened with every derived
// value as written text and no word but a line in the log. The end of the
// opening tells the user which spec, how many and why; once the values
// are worked out (the next pass) nothing is told. The user's Stop ended one
// run and the opening went on to the rest; it ends the opening's code, and
// the end tells what it left, values and start-up scripts. A Close or Quit
// (the window held for its end) tells nothing: the window goes.
TEST_F(LoadOverlay, WhatTheOpeningLeftIsToldAtItsEnd)
{
    const int count = 5;
    const std::string loop = "(function(){ while (true) {} })()";
    const std::string values = "Some calculated values were not worked out while the document opened; they show "
                               "their written text until they are:";
    const std::string scripts = "Some scripts were not run while the document opened:";
    const std::string all = "\n- the spec Derived: " + std::to_string(count) + " values. ";
    enum class Act { None, Stop, End };
    const struct
    {
        const char* name;
        bool startUp; // start-up scripts of the code, else calculated values
        std::string code;
        int limitMs;
        bool startFails;
        Act act; // at the first evaluation
        std::vector<std::string> shown;
    } rows[] = {
        {"the script engine cannot start",
         false,
         "$<n> * 2 + 1",
         300,
         true,
         Act::None,
         {values + all + WZScriptWorker::C_NotStartedMessage}},
        {"their time limit", false, loop, 300, false, Act::None, {values + all + WZScriptWatch::C_StoppedMessage}},
        {"the user stops the values",
         false,
         loop,
         60000,
         false,
         Act::Stop,
         // The one stopped is worked out again by a later pass of the
         // opening, which its Stop ended too.
         {values + all + WZScriptWatch::C_SweepUserStopMessage}},
        {"the user stops the start-up scripts",
         true,
         "while (true) {}",
         60000,
         false,
         Act::Stop,
         {scripts + "\n- the script on_startup: 1 run. " + WZScriptWorker::C_UserStopMessage
          + "\n- the script on_startup: " + std::to_string(count - 1) + " runs. "
          + WZScriptWatch::C_SweepUserStopMessage}},
        {"a Close or Quit: not told", false, loop, 60000, false, Act::End, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_out.reset();
        const std::string path = file("derived");
        if (row.startUp)
            dbtest::write_startup_document(path, "Started", row.code, count);
        else
            dbtest::write_derived_document(path, "Derived", row.code, count);
        const dbtest::ShortLimits limits(row.limitMs, row.limitMs);
        const dbtest::WorkerClock clock;
        guitest::ShownErrors errors;
        const int owner = 0;
        {
            WZScriptWorker::shut_down();
            wztest::WorkerStartGate gate;
            if (row.startFails)
                gate.refuse();
            else
                gate.open();
            // Once, at the first evaluation under way.
            QTimer acting;
            bool acted = false;
            QObject::connect(&acting, &QTimer::timeout, [&] {
                if (acted || !WZScriptWorker::busy())
                    return;
                acted = true;
                if (row.act == Act::End)
                    WZScriptWorker::hold_for_end(&owner, true);
                WZScriptWorker::stop();
            });
            if (row.act != Act::None)
                acting.start(100);
            ASSERT_EQ(WZErrC_ok, load(path));
            ASSERT_TRUE(ended());
            WZScriptWorker::hold_for_end(&owner, false);
        }
        ASSERT_EQ("complete " + path, m_out.first());
        EXPECT_EQ(guitest::ShownErrors::texts(), row.shown);
        if (row.startFails) {
            // The start was no doing of the values: the next pass once
            // the start's back-off is over works them all out.
            dbtest::WorkerClock::pass(WZScriptWorker::C_RetryMs);
            ASSERT_EQ(WZErrC_ok, db().update_vars(-1, false));
            for (int i = 0; i < db().get_nobjects(); ++i) {
                const WZVariable* d = db().get_object_by_index(i)->get_var_by_tag("d", false);
                const WZVariable* n = db().get_object_by_index(i)->get_var_by_tag("n", false);
                if (d != nullptr && n != nullptr)
                    EXPECT_EQ(d->get_value(), std::to_string(2 * std::stoi(n->get_value()) + 1));
            }
        }
        TearDown();
    }
}
