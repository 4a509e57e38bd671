// The recovery of a damaged document, whose salvage and join run on a
// thread of their own while the window turns its own event loop.
//   WZDBStepThreadQt - with the salvage's thread held at its start, the
//                      window answers (a posted event is delivered, it
//                      paints, its update cycles wait) and a key typed is
//                      kept: released, the key reaches its control before
//                      the question that follows, and the join opens; a
//                      Close, Ctrl+Q or a signal's end request meanwhile
//                      ends the recovery once the thread has stopped, with
//                      nothing asked or chosen and every file as it was;
//                      whatever ends a step (its owner gone, the window's
//                      end kept, a signal's request) makes the worker's
//                      pace answer no, and what follows the step never
//                      runs; a step that returns hands on once; what the
//                      worker raises stays off the window's error stack
//                      (its clears touch nothing of the window's) and
//                      reaches it, in order, with what follows the step;
//                      which auto-saved copy loads is checked by the
//                      step's worker, so that a copy changed while the
//                      worker is held (gone, or a folder that cannot be
//                      read) decides the outcome, told as at the open. The
//                      opening's read of the text likewise: held, the
//                      window answers from its own loop with no hold
//                      turning it, a key typed acts once the document has
//                      opened, and an end stops the opening with nothing
//                      loaded and every file as it was. Whatever a
//                      step's work throws (no memory, any exception) is
//                      its failure told on the worker: what follows runs
//                      with it, the opening and the recovery end as after
//                      a read that failed, and the program goes on.
//                      Ctrl+Q typed at
//                      every turn from the answer Auto-Saved to the
//                      salvage's worker held at its start ends the
//                      program, nothing asked, every file as it was.
#include "LibCore/application/wzapplication.h"
#include "LibCore/application/wzendrequest.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbnames.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibDatabase/qt/wzdbstepthreadqt.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"
#include "tests/common/wzturns.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// For its life, the thread of every step the window starts, but the first
// `passing` ones, waits at its start until open() is called (at the latest,
// the gate's end).
class StepGate
{
public:
    explicit StepGate(int passing = 0)
        : m_state(std::make_shared<State>())
        , m_previous(WZDBStepThreadQt::set_start_hook([state = m_state] { state->wait(); }))
    {
        m_state->passing = passing;
    }
    ~StepGate()
    {
        open();
        WZDBStepThreadQt::set_start_hook(m_previous);
    }
    StepGate(const StepGate&) = delete;
    StepGate& operator=(const StepGate&) = delete;

    void open()
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->open = true;
        m_state->opened.notify_all();
    }
    // The threads that came to the gate so far, those let pass among them.
    int reached() const { return m_state->reached.load(); }

private:
    struct State
    {
        void wait()
        {
            if (++reached <= passing)
                return;
            std::unique_lock<std::mutex> lock(mutex);
            opened.wait(lock, [this] { return open; });
        }
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        int passing = 0;
        std::atomic<int> reached{0};
    };
    std::shared_ptr<State> m_state;
    WZDBStepThreadQt::StartHook m_previous;
};

// Counts the paints of a widget and the events of type QEvent::User posted
// to it.
class Watch : public QObject
{
public:
    int paints = 0;
    int posted = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++posted;
        return true;
    }
};

// Counts the asks of the clock of a window hold's passes: none while no
// hold lets the window's events through from under a step.
std::atomic<int> s_holdClockAsks{0};
long long counting_hold_clock()
{
    ++s_holdClockAsks;
    return 0;
}

// Calls back as a key is pressed on the object it watches.
class KeyWatch : public QObject
{
public:
    explicit KeyWatch(std::function<void()> pressed)
        : m_pressed(std::move(pressed))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            m_pressed();
        return false;
    }

private:
    std::function<void()> m_pressed;
};

// A signal's end request for the life of the guard.
struct EndRequested
{
    EndRequested() { WZEndRequest::ask(); }
    ~EndRequested() { WZEndRequest::withdraw(); }
    EndRequested(const EndRequested&) = delete;
    EndRequested& operator=(const EndRequested&) = delete;
};

// Every file of the document's set and what it holds: the folders of its
// text, its copies and journal, and its cache; its lock, which is the
// window's while it is open, left out.
std::map<std::string, std::string> files_of(const std::string& path)
{
    const WZDBNames names = WZDBNames::of(path);
    std::map<std::string, std::string> files;
    for (const std::string& name : {names.file, names.scratch, names.cache}) {
        const std::filesystem::path folder = std::filesystem::path(name).parent_path();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().string() != names.lock)
                files[entry.path().string()] = wztest::read_file(entry.path().string());
    }
    return files;
}

// The registry's records are written to no stream for the life of the
// guard, and none is pending at either end.
struct SilentErrors
{
    SilentErrors()
    {
        get_wzerror()->clear_all();
        get_wzerror()->set_stream(nullptr, WZErrSeverityAll);
    }
    ~SilentErrors()
    {
        get_wzerror()->clear_all();
        get_wzerror()->set_stream(&std::cerr, WZErrSeverityAll);
        get_wzerror()->set_stream(nullptr, WZErrSeverityLog);
    }
    SilentErrors(const SilentErrors&) = delete;
    SilentErrors& operator=(const SilentErrors&) = delete;
};

// Runs the application's event loop until a Quit ends it: its code, or
// -12345 when none does within ten seconds.
int loop_until_quit()
{
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(-12345); });
    timeout.start(10000);
    return QCoreApplication::exec();
}

// The ends asked of a window while a step of it holds.
enum class End { None, Close, CtrlQ, Signal };
struct EndRow
{
    std::string name;
    End end;
};
// The rows of a held step: released (named by what follows), then each end.
std::vector<EndRow> ends_of_a_held_step(const std::string& released)
{
    return {{released, End::None},
            {"the window's Close", End::Close},
            {"Ctrl+Q, the application's Quit", End::CtrlQ},
            {"a signal's end request", End::Signal}};
}

// A document window with the program's Quit (Ctrl+Q), a control under the
// overlay that has the keys, and a watch on its paints.
struct KeyedWindow
{
    KeyedWindow()
    {
        // The program's Quit, as the program's window has it.
        auto* quit = new QAction("Quit", win.window.get());
        quit->setMenuRole(QAction::QuitRole);
        quit->setShortcut(QKeySequence("Ctrl+Q"));
        win.window->addAction(quit);
        QObject::connect(quit, &QAction::triggered, win.window.get(), &WZDBManagerQt::db_quit);
        typed = new QLineEdit(win.window.get());
        typed->show();
        QApplication::setActiveWindow(win.window.get());
        typed->setFocus();
        win.window->installEventFilter(&watch);
    }

    // While the step's worker holds: the window serves a posted event and
    // paints, its cycles wait, and a key typed waits for the step's end.
    void expect_answering_while_held()
    {
        QCoreApplication::postEvent(&watch, new QEvent(QEvent::User));
        EXPECT_TRUE(overlaytest::run_until([&] { return watch.posted == 1; }));
        const int paints = watch.paints;
        win.window->update();
        EXPECT_TRUE(overlaytest::run_until([&] { return watch.paints > paints; }));
        EXPECT_TRUE(WZDBReadPace::pacing());
        QTest::keyClick(typed, Qt::Key_A);
        QCoreApplication::processEvents();
        EXPECT_EQ("", typed->text().toStdString());
    }

    // Asks the end (None: none) while the worker holds, then lets it go,
    // and waits for the step's end. A signal's request lasts as long as
    // what is returned.
    std::unique_ptr<EndRequested> end_and_release(End end, StepGate& gate)
    {
        std::unique_ptr<EndRequested> signal;
        switch (end) {
        case End::None:
            break;
        case End::Close:
            win.window->close();
            break;
        case End::CtrlQ:
            // Typed in the window, which has the keys again once a box
            // before has closed.
            QApplication::setActiveWindow(win.window.get());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
            break;
        case End::Signal:
            signal = std::make_unique<EndRequested>();
            break;
        }
        // Heard at once, acted on once the worker has stopped: nothing of
        // the window went yet.
        QCoreApplication::processEvents();
        EXPECT_TRUE(win.window->isVisible());
        gate.open();
        // The Quit carried on ends the program's loop (0), and so runs
        // under it; -12345 when it does not within the guard's time.
        if (end == End::CtrlQ) {
            EXPECT_EQ(0, loop_until_quit());
            // Its last window closed under the loop, Qt posted the
            // application's Quit, which the program's end takes; taken
            // away, so that the next row's boxes wait for their answers.
            QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        }
        EXPECT_TRUE(overlaytest::run_until([&] { return !WZDBStepThreadQt::running(*win.window); }));
        return signal;
    }

    // After an end: once what it posted (and whatever would follow) is
    // served, nothing was opened or told, the window went unless a signal
    // ended it (the program's loop does the rest), and every file of the
    // document is as it was.
    void expect_ended_with_nothing_done(End end, const overlaytest::Outcome& out, const guitest::ShownErrors& errors,
                                        const std::string& path, const std::map<std::string, std::string>& before)
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(0, out.ended());
        EXPECT_FALSE(win.db.is_loaded());
        EXPECT_EQ(end != End::Signal, !win.window->isVisible());
        EXPECT_FALSE(WZDBReadPace::pacing());
        EXPECT_EQ(before, files_of(path));
        EXPECT_TRUE(errors.texts().empty());
    }

    overlaytest::Window win;
    QLineEdit* typed = nullptr;
    Watch watch;
};

} // namespace

TEST(WZDBStepThreadQt, TheWindowAnswersWhileTheRecoverySalvagesAndAnEndStopsIt)
{
    wztest::TestClock clock;
    int made = 0;
    for (const EndRow& row : ends_of_a_held_step("released: the question follows, and Damaged Text opens the join")) {
        SCOPED_TRACE(row.name);
        overlaytest::fresh_app();
        const std::string path = wztest::temp_dir() + "/damaged" + std::to_string(made++) + ".zavozar";
        ASSERT_NO_FATAL_FAILURE(overlaytest::make_zeroed_document(path));
        const std::map<std::string, std::string> before = files_of(path);

        KeyedWindow keyed;
        overlaytest::Window& win = keyed.win;
        QLineEdit* typed = keyed.typed;

        // The opening's read of the text passes; the recovery's salvage
        // waits.
        StepGate gate(/*passing=*/1);
        guitest::ShownErrors errors;
        overlaytest::Answers answers({"Auto-Saved", "Damaged Text"});
        std::string typedAtTheQuestion;
        answers.beforePress = [&](size_t index) {
            if (index == 1)
                typedAtTheQuestion = typed->text().toStdString();
        };
        overlaytest::Outcome out;
        wzapplication()->add_recent(path, -1);
        ASSERT_EQ(WZErrC_ok, WZDBLoadQt::start_load(win.db, path, "", false, true, *win.window, out.completion(),
                                                    out.failure(), out.cancellation()));
        ASSERT_TRUE(overlaytest::run_until([&] { return gate.reached() == 2; }));
        ASSERT_TRUE(WZDBStepThreadQt::running(*win.window));
        ASSERT_EQ(1u, answers.shown().size());
        EXPECT_EQ("Corrupt File", answers.shown()[0].title);

        keyed.expect_answering_while_held();
        const std::unique_ptr<EndRequested> signal = keyed.end_and_release(row.end, gate);
        ASSERT_FALSE(WZDBStepThreadQt::running(*win.window));

        if (row.end == End::None) {
            ASSERT_TRUE(overlaytest::run_until([&] { return out.ended() > 0; }));
            EXPECT_EQ("complete " + path, out.first());
            ASSERT_EQ(2u, answers.shown().size());
            EXPECT_EQ("Auto-Saved", answers.shown()[1].title);
            // The key typed while the salvage ran acts once the document
            // has opened: not under the cover, while the question waits.
            EXPECT_EQ("", typedAtTheQuestion);
            EXPECT_TRUE(overlaytest::run_until([&] { return typed->text() == "a"; }));
            std::vector<std::string> notes = overlaytest::notes_of(win.db);
            std::sort(notes.begin(), notes.end());
            EXPECT_EQ((std::vector<std::string>{"x0", "x1", "x2"}), notes);
            EXPECT_FALSE(WZDBReadPace::pacing());
            get_wzerror()->clear_all();
            continue;
        }
        keyed.expect_ended_with_nothing_done(row.end, out, errors, path, before);
        EXPECT_EQ(1u, answers.shown().size()) << "nothing is asked after an end";
        get_wzerror()->clear_all();
    }
}

namespace {

// The most turns from the answer to the salvage's worker waiting at its
// start: far more than the answer's box, the step that starts the salvage
// and the thread's start take.
const int C_MostTurns = 200;

} // namespace

// Ctrl+Q typed at every turn of the window's events from the press of
// Auto-Saved in the question about a damaged text until the salvage's
// worker waits at its start: the box going, the step that starts the
// salvage, the thread made. Wherever it falls the Quit is heard: the
// program ends through its own path (the loop's end with 0), with nothing
// asked after it, the document not opened and every file as it was.
TEST(WZDBStepThreadQt, CtrlQAtEveryTurnFromTheAnswerToTheSalvageEndsTheProgram)
{
    wztest::TestClock clock;
    int reachedTheWorker = 0; // rows whose Quit found the salvage's step running
    for (int turns = 0; turns < C_MostTurns && reachedTheWorker < 2; ++turns) {
        SCOPED_TRACE("Ctrl+Q " + std::to_string(turns) + " turns after Auto-Saved");
        overlaytest::fresh_app();
        const std::string path = wztest::temp_dir() + "/quitturn" + std::to_string(turns) + ".zavozar";
        ASSERT_NO_FATAL_FAILURE(overlaytest::make_zeroed_document(path));
        const std::map<std::string, std::string> before = files_of(path);

        KeyedWindow keyed;
        WZDBManagerQt& window = *keyed.win.window;
        // The opening's read of the text passes; the recovery's salvage
        // waits until the Quit is typed.
        StepGate gate(/*passing=*/1);
        guitest::ShownErrors errors;
        overlaytest::Answers answers({"Auto-Saved"});
        bool typed = false;
        bool stepAtQuit = false;
        answers.beforePress = [&](size_t index) {
            if (index != 0)
                return;
            wztest::after_turns(turns, window, [&] {
                typed = true;
                stepAtQuit = WZDBStepThreadQt::running(window);
                QApplication::setActiveWindow(&window);
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus != nullptr ? focus : &window, Qt::Key_Q, Qt::ControlModifier);
                // Heard: the worker goes on, to meet the Quit (the program's
                // end waits for it).
                gate.open();
            });
        };
        overlaytest::Outcome out;
        wzapplication()->add_recent(path, -1);
        ASSERT_EQ(WZErrC_ok, WZDBLoadQt::start_load(keyed.win.db, path, "", false, true, window, out.completion(),
                                                    out.failure(), out.cancellation()));
        // The Quit ends the program's loop with 0; -12345 when it was not
        // heard within the guard's time.
        EXPECT_EQ(0, loop_until_quit());
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        gate.open();
        ASSERT_TRUE(typed);
        EXPECT_TRUE(overlaytest::run_until([&] { return !WZDBStepThreadQt::running(window); }));
        keyed.expect_ended_with_nothing_done(End::CtrlQ, out, errors, path, before);
        EXPECT_EQ(1u, answers.shown().size()) << "nothing is asked after the Quit";
        if (stepAtQuit)
            ++reachedTheWorker;
        get_wzerror()->clear_all();
    }
    EXPECT_EQ(2, reachedTheWorker) << "the turns reached the salvage's worker held at its start";
}

TEST(WZDBStepThreadQt, TheWindowAnswersWhileTheOpeningReadsItsTextAndAnEndStopsIt)
{
    wztest::TestClock clock;
    const WZWindowHoldQt::TimeSource previousClock = WZWindowHoldQt::set_time_source(&counting_hold_clock);
    int made = 0;
    for (const EndRow& row : ends_of_a_held_step("released: the document opens, then the key typed acts")) {
        SCOPED_TRACE(row.name);
        overlaytest::fresh_app();
        const std::string path = wztest::temp_dir() + "/reading" + std::to_string(made++) + ".zavozar";
        ASSERT_NO_FATAL_FAILURE(overlaytest::make_document(path, {"n0", "n1", "n2"}));
        const std::map<std::string, std::string> before = files_of(path);

        KeyedWindow keyed;
        overlaytest::Window& win = keyed.win;
        StepGate gate;
        // Counts the opens of the document's text for reading.
        const syscallfaults::Fault opens(syscallfaults::Call::OpenRead, 0,
                                         syscallfaults::ends_with(path.substr(path.rfind('/'))));
        guitest::ShownErrors errors;
        overlaytest::Answers answers({});
        overlaytest::Outcome out;
        wzapplication()->add_recent(path, -1);
        ASSERT_EQ(WZErrC_ok, WZDBLoadQt::start_load(win.db, path, "", false, true, *win.window, out.completion(),
                                                    out.failure(), out.cancellation()));
        ASSERT_TRUE(overlaytest::run_until([&] { return gate.reached() == 1; }));
        ASSERT_TRUE(WZDBStepThreadQt::running(*win.window));

        // The read holds: the window serves a posted event and paints from
        // its own loop (no hold lets them through), its cycles wait, and a
        // key typed waits for the read's end.
        const int holdClockAsks = s_holdClockAsks.load();
        keyed.expect_answering_while_held();
        EXPECT_EQ(holdClockAsks, s_holdClockAsks.load()) << "no hold turned the window's events";
        EXPECT_FALSE(win.db.is_loaded());
        // Whether the opening was over when the key kept reached its control.
        bool openedAtTheKey = false;
        KeyWatch keyWatch([&] { openedAtTheKey = win.db.is_loaded() && out.ended() > 0; });
        keyed.typed->installEventFilter(&keyWatch);
        const std::unique_ptr<EndRequested> signal = keyed.end_and_release(row.end, gate);
        ASSERT_FALSE(WZDBStepThreadQt::running(*win.window));

        if (row.end == End::None) {
            ASSERT_TRUE(overlaytest::run_until([&] { return out.ended() > 0; }));
            EXPECT_EQ("complete " + path, out.first());
            EXPECT_EQ((std::vector<std::string>{"n0", "n1", "n2"}), overlaytest::notes_of(win.db));
            EXPECT_TRUE(overlaytest::run_until([&] { return keyed.typed->text() == "a"; }));
            EXPECT_TRUE(openedAtTheKey) << "the key acts once the document has opened";
            EXPECT_EQ(1, opens.failed()) << "the load parsed the text read on the thread";
            EXPECT_TRUE(answers.shown().empty());
            EXPECT_TRUE(errors.texts().empty());
            EXPECT_FALSE(WZDBReadPace::pacing());
            get_wzerror()->clear_all();
            continue;
        }
        keyed.expect_ended_with_nothing_done(row.end, out, errors, path, before);
        EXPECT_TRUE(answers.shown().empty()) << "nothing is asked after an end";
        get_wzerror()->clear_all();
    }
    WZWindowHoldQt::set_time_source(previousClock);
}

// A step whose work reads at its pace until told to stop: whatever ends it
// reaches the worker, the window's thread waits for nothing but the owner's
// end, and what follows the step never runs; a step left alone hands on.
TEST(WZDBStepThreadQt, WhateverEndsAStepStopsItsWorkerAndNothingFollows)
{
    enum class End { None, OwnerGone, WindowEnd, Signal };
    const struct
    {
        const char* name;
        End end;
        bool then;  // what follows the step runs
        bool acted; // the window's end kept acts
    } rows[] = {
        {"none: the work returns, and what follows runs", End::None, true, false},
        {"the owner gone: it waits for the worker", End::OwnerGone, false, false},
        {"the window's end kept: it acts after the worker", End::WindowEnd, false, true},
        {"a signal's end request", End::Signal, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        window.show();
        auto owner = std::make_unique<QObject>();
        std::atomic<bool> reached{false};
        std::atomic<bool> stopped{false};
        int followed = 0;
        int acted = 0;
        ASSERT_TRUE(WZDBStepThreadQt::run(
            window, *owner, "the step could not be done",
            [&reached, &stopped, &row] {
                reached = true;
                if (row.end == End::None)
                    return;
                while (WZDBReadPace::go_on())
                    std::this_thread::yield();
                stopped = true;
            },
            [&followed](int outcome) {
                EXPECT_EQ(WZErrC_ok, outcome);
                ++followed;
            }));
        ASSERT_TRUE(overlaytest::run_until([&] { return reached.load(); }));
        std::unique_ptr<EndRequested> signal;
        switch (row.end) {
        case End::None:
            break;
        case End::OwnerGone:
            owner.reset();
            EXPECT_TRUE(stopped) << "waited for at the owner's end";
            EXPECT_FALSE(WZDBStepThreadQt::running(window));
            break;
        case End::WindowEnd:
            EXPECT_TRUE(WZDBStepThreadQt::keep_end(window, [&acted] { ++acted; }));
            EXPECT_TRUE(WZDBStepThreadQt::keep_end(window, [&acted] { acted += 100; })) << "the first end acts";
            break;
        case End::Signal:
            signal = std::make_unique<EndRequested>();
            break;
        }
        ASSERT_TRUE(overlaytest::run_until([&] { return !WZDBStepThreadQt::running(window); }));
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(row.end != End::None, stopped.load());
        EXPECT_EQ(row.then ? 1 : 0, followed);
        EXPECT_EQ(row.acted ? 1 : 0, acted);
        EXPECT_FALSE(WZDBStepThreadQt::keep_end(window, [] {})) << "no step of the window runs";
        EXPECT_FALSE(WZDBReadPace::pacing());
    }
}

// The worker tries something that fails and drops what it raised, as a
// salvage does (the count of pending records, then a clear since it),
// while the window's thread raises records of its own; then it keeps two
// findings. The window's records survive the worker's clear, the window
// sees none of the worker's while it runs, and what follows the step finds
// the worker's findings on top of the window's records, in the order
// raised.
TEST(WZDBStepThreadQt, WhatTheWorkerRaisesReachesTheWindowOnlyWithWhatFollows)
{
    const SilentErrors silent;
    QWidget window;
    window.show();
    QObject owner;
    StepGate gate;
    std::promise<void> windowRaised;
    std::shared_future<void> raisedByWindow = windowRaised.get_future().share();
    std::atomic<bool> tried{false};
    std::vector<std::string> followedWith;
    bool followed = false;
    ASSERT_TRUE(WZDBStepThreadQt::run(
        window, owner, "the step could not be done",
        [&tried, raisedByWindow] {
            const int pending = get_wzerror()->get_num_pending();
            (void)wzwarning(WZErrC_Error, WZ_HERE, "the worker's try"); // dropped below, as a salvage does
            tried = true;
            raisedByWindow.wait();
            get_wzerror()->clear_since(pending);
            (void)wzwarning(WZErrC_Error, WZ_HERE, "the worker's first finding"); // handed on
            (void)wzwarning(WZErrC_Error, WZ_HERE, "the worker's last finding");  // handed on
        },
        [&](int outcome) {
            EXPECT_EQ(WZErrC_ok, outcome) << "warnings are findings, not the step's failure";
            followed = true;
            followedWith = wztest::pending_error_texts();
        }));
    ASSERT_TRUE(overlaytest::run_until([&] { return gate.reached() == 1; }));
    // Held at its start: the window raises.
    (void)wzwarning(WZErrC_Error, WZ_HERE, "the window's first"); // stays pending: checked below
    gate.open();
    ASSERT_TRUE(overlaytest::run_until([&] { return tried.load(); }));
    EXPECT_EQ((std::vector<std::string>{"the window's first"}), wztest::pending_error_texts())
        << "the worker's try is not on the window's stack";
    (void)wzwarning(WZErrC_Error, WZ_HERE, "the window's second"); // stays pending: checked below
    windowRaised.set_value();
    const std::vector<std::string> windows{"the window's second", "the window's first"};
    bool onlyWindows = true;
    ASSERT_TRUE(overlaytest::run_until([&] {
        if (!followed && wztest::pending_error_texts() != windows)
            onlyWindows = false;
        return followed;
    }));
    EXPECT_TRUE(onlyWindows) << "the window saw nothing of the worker's before what follows it";
    EXPECT_EQ((std::vector<std::string>{"the worker's last finding", "the worker's first finding",
                                        "the window's second", "the window's first"}),
              followedWith);
    EXPECT_FALSE(WZDBStepThreadQt::running(window));
}

// The auto-saved copies are checked by the step's worker, not before it:
// held at its start, the window answers, and whatever happens to the
// copies meanwhile decides what the check finds. Gone, none is there to
// restore and that is told; the copy a folder, it cannot be read now and
// the restore stops with its cause, not passing over it for an older one;
// left, the join's question follows. The damaged text stays as it was
// unless the join put a text in its place.
TEST(WZDBStepThreadQt, TheCopiesAreCheckedByTheWorkerWhileTheWindowAnswers)
{
    wztest::TestClock clock;
    enum class Meanwhile { Nothing, CopiesGone, CopyAFolder };
    const struct
    {
        const char* name;
        Meanwhile meanwhile;
    } rows[] = {
        {"the copies left: the join's question follows", Meanwhile::Nothing},
        {"the copies gone meanwhile: none to restore", Meanwhile::CopiesGone},
        {"the copy a folder meanwhile: stops with its cause", Meanwhile::CopyAFolder},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        overlaytest::fresh_app();
        const std::string path = wztest::temp_dir() + "/checked" + std::to_string(made++) + ".zavozar";
        ASSERT_NO_FATAL_FAILURE(overlaytest::make_zeroed_document(path));
        const std::string damaged = wztest::read_file(path);
        const std::string scratch = WZDBFileSet::scratch_name(path);
        const std::string lastGood = scratch + WZDBFileSet::C_LastKnownGood;
        const std::string backup = scratch + WZDBFileSet::C_BackupExtension + "0";
        ASSERT_TRUE(std::filesystem::exists(lastGood) || std::filesystem::exists(backup));

        overlaytest::Window win;
        Watch watch;
        // The opening's read of the text passes; the copies' check waits.
        StepGate gate(/*passing=*/1);
        guitest::ShownErrors errors;
        // After a failure, the choice's preset (Quit) ends the opening.
        overlaytest::Answers answers(row.meanwhile == Meanwhile::Nothing
                                         ? std::vector<std::string>{"Auto-Saved", "Damaged Text"}
                                         : std::vector<std::string>{"Auto-Saved"});
        overlaytest::Outcome out;
        ASSERT_EQ(WZErrC_ok, WZDBLoadQt::start_load(win.db, path, "", false, true, *win.window, out.completion(),
                                                    out.failure(), out.cancellation()));
        ASSERT_TRUE(overlaytest::run_until([&] { return gate.reached() == 2; }));
        ASSERT_EQ(1u, answers.shown().size());
        // Held: the window answers.
        QCoreApplication::postEvent(&watch, new QEvent(QEvent::User));
        EXPECT_TRUE(overlaytest::run_until([&] { return watch.posted == 1; }));
        // What the error shown says: which copy could not be read, or
        // that none is there.
        std::string told;
        switch (row.meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::CopiesGone:
            std::filesystem::remove(lastGood);
            std::filesystem::remove(backup);
            told = "No recovery copy of " + path + " exists.";
            break;
        case Meanwhile::CopyAFolder:
            told = std::filesystem::exists(lastGood) ? lastGood : backup;
            std::filesystem::remove(told);
            std::filesystem::create_directory(told);
            break;
        }
        gate.open();
        ASSERT_TRUE(overlaytest::run_until([&] { return out.ended() > 0; }));
        ASSERT_TRUE(overlaytest::run_until([&] { return !WZDBStepThreadQt::running(*win.window); }));

        if (row.meanwhile == Meanwhile::Nothing) {
            EXPECT_EQ("complete " + path, out.first());
            ASSERT_EQ(2u, answers.shown().size());
            EXPECT_EQ("Auto-Saved", answers.shown()[1].title);
        } else {
            EXPECT_EQ("failed", out.first());
            EXPECT_EQ(1u + 1u, answers.shown().size()) << "the choice follows, no join's question";
            ASSERT_FALSE(errors.texts().empty());
            EXPECT_NE(std::string::npos, errors.texts()[0].find(told)) << errors.texts()[0];
            EXPECT_EQ(damaged, wztest::read_file(path));
            EXPECT_FALSE(std::filesystem::exists(path + WZDBFileSet::C_DamagedTextExtension));
        }
        get_wzerror()->clear_all();
    }
}

// A work that throws, whatever it throws, ends as the step's failure told
// in words on the worker: nothing is thrown on the window's thread (where
// nothing would catch it), what follows the step runs once with the
// failure's value, and the record is on the window's stack.
TEST(WZDBStepThreadQt, WhatAWorkThrowsIsItsFailureToldAndWhatFollowsRuns)
{
    enum class Throw { NoMemory, Exception, Record, Other };
    const struct
    {
        const char* name;
        Throw thrown;
        const char* told;
        int code;
    } rows[] = {
        {"std::bad_alloc", Throw::NoMemory, "the step could not be done: there is not enough memory.",
         WZErrC_OutOfMemory},
        {"another std::exception", Throw::Exception, "the step could not be done: the cable came loose.", WZErrC_Error},
        {"an error record", Throw::Record, "the record's own words", WZErrC_FileRead},
        {"no exception at all", Throw::Other, "the step could not be done: it failed for a cause it could not name.",
         WZErrC_Error},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SilentErrors silent;
        QWidget window;
        window.show();
        QObject owner;
        int followed = 0;
        int outcome = WZErrC_ok;
        std::vector<std::string> pending;
        ASSERT_TRUE(WZDBStepThreadQt::run(
            window, owner, "the step could not be done",
            [&row] {
                switch (row.thrown) {
                case Throw::NoMemory:
                    throw std::bad_alloc();
                case Throw::Exception:
                    throw std::runtime_error("the cable came loose");
                case Throw::Record:
                    (void)wzerror(WZErrC_FileRead, WZ_HERE, "the record's own words"); // throws at its severity
                    break;
                case Throw::Other:
                    throw 42;
                }
            },
            [&](int value) {
                ++followed;
                outcome = value;
                pending = wztest::pending_error_texts();
            }));
        ASSERT_TRUE(overlaytest::run_until([&] { return followed > 0; }));
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(1, followed);
        EXPECT_TRUE(iswzwarn(outcome));
        EXPECT_EQ(row.code, get_wzerror()->get_code());
        ASSERT_EQ(1u, pending.size());
        EXPECT_EQ(row.told, pending[0]);
        EXPECT_FALSE(WZDBStepThreadQt::running(window));
        EXPECT_FALSE(WZDBReadPace::pacing());
    }
}

// The opening's read, or the recovery's salvage, whose worker throws (no
// memory left for it, or any other exception): the program goes on, the
// user is told in words, nothing was opened, chosen or restored, every file
// is as it was, and the overlay ends as after a read that failed (the
// choice, answered Quit). The same document then opens.
TEST(WZDBStepThreadQt, AnOpeningWhoseWorkerThrowsIsToldAndTheProgramGoesOn)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        bool recovery; // the recovery's step throws, else the opening's read
        bool noMemory; // std::bad_alloc, else a std::runtime_error
        const char* told;
    } rows[] = {
        {"the read: no memory left", false, true, " could not be read: there is not enough memory."},
        {"the read: another exception", false, false, " could not be read: the cable came loose."},
        {"the salvage: no memory left", true, true, " could not be recovered: there is not enough memory."},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        overlaytest::fresh_app();
        const std::string path = wztest::temp_dir() + "/thrown" + std::to_string(made++) + ".zavozar";
        if (row.recovery)
            ASSERT_NO_FATAL_FAILURE(overlaytest::make_zeroed_document(path));
        else
            ASSERT_NO_FATAL_FAILURE(overlaytest::make_document(path, {"n0", "n1"}));
        const std::map<std::string, std::string> before = files_of(path);

        {
            overlaytest::Window win;
            guitest::ShownErrors errors;
            // The recovery: Auto-Saved at Corrupt File; then the choice: Quit.
            overlaytest::Answers answers(row.recovery ? std::vector<std::string>{"Auto-Saved", "Quit"}
                                                      : std::vector<std::string>{"Quit"});
            overlaytest::Outcome out;
            // The step that throws: the first (the opening's read) or the
            // second (the recovery's).
            auto steps = std::make_shared<std::atomic<int>>(0);
            const int throwing = row.recovery ? 2 : 1;
            const WZDBStepThreadQt::StartHook previous = WZDBStepThreadQt::set_start_hook(
                [steps, throwing, noMemory = row.noMemory] {
                    if (++*steps != throwing)
                        return;
                    if (noMemory)
                        throw std::bad_alloc();
                    throw std::runtime_error("the cable came loose");
                });
            ASSERT_EQ(WZErrC_ok, WZDBLoadQt::start_load(win.db, path, "", false, true, *win.window, out.completion(),
                                                        out.failure(), out.cancellation()));
            ASSERT_TRUE(overlaytest::run_until([&] { return out.ended() > 0; }));
            WZDBStepThreadQt::set_start_hook(previous);
            EXPECT_EQ(throwing, steps->load());
            EXPECT_EQ("failed", out.first());
            EXPECT_FALSE(win.db.is_loaded());
            ASSERT_FALSE(answers.shown().empty());
            EXPECT_EQ(path + " was not opened. Do you want to:", answers.shown().back().message);
            ASSERT_EQ(1u, errors.texts().size()) << "the user is told once";
            EXPECT_NE(std::string::npos, errors.texts()[0].find(path + row.told)) << errors.texts()[0];
            EXPECT_EQ(before, files_of(path));
            EXPECT_FALSE(WZDBReadPace::pacing());
            get_wzerror()->clear_all();
        }
        if (row.recovery)
            continue;

        // The program went on: the same document opens.
        overlaytest::Window again;
        overlaytest::Outcome opened;
        ASSERT_EQ(WZErrC_ok, WZDBLoadQt::start_load(again.db, path, "", false, true, *again.window, opened.completion(),
                                                    opened.failure(), opened.cancellation()));
        ASSERT_TRUE(overlaytest::run_until([&] { return opened.ended() > 0; }));
        EXPECT_EQ("complete " + path, opened.first());
        EXPECT_EQ((std::vector<std::string>{"n0", "n1"}), overlaytest::notes_of(again.db));
        get_wzerror()->clear_all();
    }
}
