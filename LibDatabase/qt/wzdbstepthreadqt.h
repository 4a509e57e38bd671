#pragma once

#include "LibCore/error/wzerrdetails.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibGui/qt/wzwindowholdqt.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QThread;
class QWidget;

// A long step of a document window's opening (the read of its text, the
// check of which auto-saved copy loads, the salvage of a damaged text and
// its join with that copy) run on a thread of its own, while the window
// stays in its own event loop: it repaints, its timers and posted events
// are served, and nothing of the step is on the window thread's stack.
//
// The thread's contract:
// 1. Who calls: the window's thread calls run(), which starts `work` on a
//    new thread and returns at once. What the work reads or changes (the
//    database it was given, the document's files) is the step's until it
//    has returned: the window's thread leaves it alone meanwhile. While a
//    step lives WZDBReadPace::pacing() is true on every thread
//    (WZDBReadPace::Elsewhere), so the window's update cycles, its polls
//    and its autosave wait for its end, as they wait for a load that reads
//    at the window's pace.
// 2. What crosses: the work takes what it needs when run() is called and
//    leaves its result in what it captured; the window's thread reads that
//    only in `then`, once the worker has returned, with the step's outcome:
//    WZErrC_ok, or the value of the failure that ended the work. Nothing
//    is thrown across: whatever the work throws (an error record, a
//    std::bad_alloc, any other exception) is caught on the worker and told
//    there as the step's failure in words ("<what>: there is not enough
//    memory.", WZErrC_OutOfMemory; "<what>: <the exception's text>.",
//    WZErrC_Error), raised on its stack as all it raises. The one thing
//    shared while it runs is the stop flag, which the worker's pace (a
//    WZDBReadPace of its thread) reads before every piece of its reads and
//    every slice of its salvage: no once the step is stopped, or once a
//    signal has asked the program to end (WZEndRequest). The error records
//    the work raises are kept on a stack of the worker's own
//    (WZErrOwnStack): its counts and clears touch only its own, none shows
//    on the window's thread while it runs, and they are put on the
//    window's stack, in the order raised, just before `then` runs (or,
//    when an end stopped it, before the end acts).
// 3. Who waits: nobody, while the work runs. When it returns, a queued call
//    on the window's thread joins the worker and hands `then` its outcome.
//    The window's thread waits for a worker only when the step is
//    destroyed (its owner gone) or the application's loop ends
//    (aboutToQuit): the step is stopped first, and the worker returns at
//    its next piece.
// 4. The window's input meanwhile (a key, a click, a shortcut of its
//    menus) is kept with WZWindowHoldQt::Keeper, never dropped, and
//    delivered in the order it came once the step has ended and nothing
//    else of the window keeps its input (the cover of an opening keeps it
//    until the opening is over); `then` runs from the event loop after
//    it, or before it while something else keeps it. The application's
//    Quit is not kept.
// 5. An end: the window's Close and Quit ask keep_end(), which stops the
//    step at once and keeps the end; once the worker has returned the end
//    acts on the window's thread and `then` does not run: nothing the step
//    found is chosen, and no file is touched. A signal's end request stops
//    the worker by its pace; `then` does not run, and the program's loop
//    ends.
//
//   WZDBStepThreadQt::run(window, overlay, path + " could not be recovered",
//                         [found, &db] { found->salvage = ... },
//                         [this, found](int outcome) { ... tell, or ask, restore ... });
//
// A step beside the window (run_beside: the files of a save, written from
// a snapshot of the document) differs in 4 and 5: the window's input goes
// on as usual meanwhile, for the work touches nothing the user acts on;
// and `then` runs whatever ended the work, told whether it was stopped,
// before a kept end acts, so that what the work did is always taken in.
class WZDBStepThreadQt : public QObject
{
    Q_OBJECT

public:
    using Step = std::function<void()>;
    // What follows a step, given its outcome: WZErrC_ok when the work
    // returned, else the value of the failure told for it (pending).
    using Then = std::function<void(int outcome)>;

    // Runs `work` on a thread of its own for `window`, and `then` on the
    // window's thread once it has returned, unless an end stopped it. A
    // work that throws ends as the step's failure, told as "<what>: <the
    // cause in words>.". The
    // step belongs to `owner` (an object of the window's thread that
    // `then` needs, the load overlay) and goes with it: destroyed before
    // the work has returned, it stops the work and waits for it, and
    // `then` never runs. False, with nothing run, when no thread could be
    // started.
    [[nodiscard]] static bool run(QWidget& window, QObject& owner, const std::string& what, Step work, Then then);
    // The same for a step beside the window (see above): `then` runs on
    // the window's thread once the work has returned, unless its owner
    // went first, with whether an end stopped it meanwhile.
    using Outcome = std::function<void(bool stopped)>;
    [[nodiscard]] static bool run_beside(QWidget& window, QObject& owner, Step work, Outcome then);

    // A Close or Quit of `window` while a step of it runs: the step is
    // stopped, the end is kept (of several, the first), and `act` runs on
    // the window's thread once the worker has returned; true then (the
    // caller does not act now). False when no step of the window runs.
    static bool keep_end(const QWidget& window, std::function<void()> act);
    // Whether a step of `window` runs.
    static bool running(const QWidget& window);

    // Runs on the worker's thread before each step's work, as its start
    // (what it throws ends the step as the work's throw would); tests hold
    // the worker there to make a slow machine of any machine. Returns the hook
    // it replaces.
    using StartHook = std::function<void()>;
    static StartHook set_start_hook(StartHook hook);

    ~WZDBStepThreadQt() override;
    WZDBStepThreadQt(const WZDBStepThreadQt&) = delete;
    WZDBStepThreadQt& operator=(const WZDBStepThreadQt&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WZDBStepThreadQt(QWidget& window, QObject& owner, const std::string& what, Step work, Then then, Outcome beside);
    // Starts the worker; false (and the step deleted) when it could not.
    [[nodiscard]] static bool start(WZDBStepThreadQt* step);

    // On the worker's thread: the start hook and the work under a pace
    // that reads the stop flag; what they throw is caught and told there
    // (the outcome).
    void run_work(const std::function<void()>& hook);
    int told_failure(const std::string& cause, int code) const;
    // On the window's thread, once the worker has returned: the end kept
    // acts, or `then` runs; the input kept is delivered between.
    void finish();
    // Tells the worker to stop and waits until it has returned.
    void stop_and_wait();

    QPointer<QWidget> m_window;
    std::string m_what;
    Step m_work;
    Then m_then;
    // A step beside the window: what follows it, in place of m_then.
    Outcome m_beside;
    std::atomic<bool> m_stop{false};
    // The work's outcome: the worker's until it has returned.
    int m_outcome = 0;
    // What the work raised, oldest first: the worker's until it has
    // returned, then the window's thread's to take over.
    std::vector<WZErrDetails> m_raised;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<WZDBReadPace::Elsewhere> m_elsewhere;
    std::unique_ptr<WZWindowHoldQt::Keeper> m_keeper;
    bool m_endKept = false;
    std::function<void()> m_keptEnd;
};
