// The program's side of the script worker: starting it, handing it
// evaluations, answering its calls, and ending it.
#include "LibDatabase/worker/wzscriptworker.h"

#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibDatabase/db/wzscriptprompter.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptwire.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

extern char** environ;

const long long WZScriptWorker::C_MemoryLimitBytes;
const int WZScriptWorker::C_GraceMs;
const int WZScriptWorker::C_StartMs;
const int WZScriptWorker::C_RetryMs;
const int WZScriptWorker::C_RetryLongestMs;
const int WZScriptWorker::C_StalledMs;
const std::string WZScriptWorker::C_CrashedMessage =
    "Script stopped: the script engine failed on it. Not run again until the document is opened again or the "
    "script changes.";
const std::string WZScriptWorker::C_MemoryMessage =
    "Script stopped: it used more than 1 GB of memory. Not run again until the document is opened again or the "
    "script changes.";
const std::string WZScriptWorker::C_MalformedMessage =
    "Script stopped: the script engine sent a malformed message. Not run again until the document is opened again "
    "or the script changes.";
const std::string WZScriptWorker::C_OutOfMemoryMessage =
    "Script stopped: the system ran short of memory while it held most of its 1 GB, and ended it. Not run again "
    "until the document is opened again or the script changes.";
const std::string WZScriptWorker::C_UserStopMessage = "Script stopped by the user.";
const std::string WZScriptWorker::C_KilledMessage =
    "Script stopped: the script engine was ended from outside the program (by the system when memory ran short, or "
    "by another program). It runs again next time.";
const std::string WZScriptWorker::C_NotStartedMessage =
    "Script not run: the script engine could not be started. It runs again next time.";
const std::string WZScriptWorker::C_StalledMessage =
    "Script stopped: the system did not let the script engine run for "
    + std::to_string(WZScriptWorker::C_StalledMs / 1000)
    + " s (a computer busy or short of memory). It runs again next time.";
const std::string WZScriptWorker::C_BusyMessage = "Script not run: another script is running.";
const std::string WZScriptWorker::C_TooLongMessage = "Script not run: it, or what it asked for, is more than the "
                                                     + std::to_string(WZScriptWire::C_MaxMessageBytes >> 20)
                                                     + " MB that can be handed to the script engine.";

namespace {

// The environment variable that marks a worker: a worker never starts one.
const char* const C_WorkerMark = "WZ_SCRIPT_WORKER=1";
// How often a wait looks at the worker's memory, and the longest the
// program's events wait while the worker sends messages (see await_worker).
const int C_LookMs = 10;
const int C_ServeMs = 50;
// When the clock is a test's, the time given is counted in its ticks: the
// worker is ended only well after that.
const int C_TickingGraceMs = 60000;
// An asleep worker counts towards a stall by at most this much from one
// look to the next (see Exchange).
const int C_AsleepLookMs = 1000;

// Why a worker ended, as an evaluation reports it, and whether the code it
// evaluated did it (WZScriptWorker::Outcome::byCode).
struct Ending
{
    WZScriptWorker::Outcome::Status status;
    std::string text;
    bool byCode;
};
const Ending C_Crashed{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_CrashedMessage, true};
const Ending C_Killed{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_KilledMessage, false};
const Ending C_UserStop{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_UserStopMessage, false};
const Ending C_NotStarted{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_NotStartedMessage, false};
const Ending C_OutOfMemory{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_OutOfMemoryMessage, true};
const Ending C_Stalled{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_StalledMessage, false};

struct WorkerState
{
    pid_t pid = -1;
    int fd = -1;
    // Whether the worker said it is ready (a replacement started at the
    // end of its predecessor has not yet), and when it was started.
    bool greeted = false;
    qint64 spawnedAt = 0;
    std::string buffer;
    // Counts the workers started: an evaluation whose worker is gone
    // fails with the reason that one ended.
    long generation = 0;
    Ending ended = C_NotStarted;
    // The sweep in which a start failed (WZScriptWatch::current_sweep), 0
    // when the last start did not fail: the rest of that sweep tries none.
    long long failedInSweep = 0;
    // After a start that failed, none is tried before retryAt (0: at
    // once); the time after which the next is tried when that one fails.
    qint64 retryAt = 0;
    qint64 retryAfter = WZScriptWorker::C_RetryMs;
    // The clock a test set (WZScriptWorker::set_time_source), and what
    // makes it read on from the one it replaced.
    WZScriptWorker::TimeSource source = nullptr;
    qint64 sourceOffset = 0;
    // The evaluations under way (their workers' generations), and whether
    // the innermost is waiting for the program's answer to a call.
    std::vector<long> evaluations;
    bool inCall = false;
    bool stopAsked = false;
    bool shuttingDown = false;
    // Who holds the worker for an end (WZScriptWorker::hold_for_end).
    std::vector<const void*> enders;
    WZScriptWorker::WaitHook hook;
    // The event loop of the wait under way (a Stop ends it at once), when
    // the program's events were last served in a wait, and when the
    // worker's memory was last looked at.
    QEventLoop* waitLoop = nullptr;
    qint64 servedAt = 0;
    qint64 lookedAt = 0;
    // The memory the worker held at the last look, and at the first and
    // the most in the evaluation under way (-1 and 0 when none is): a kill
    // from outside once the code grew the worker by half of its memory
    // limit is the system's out-of-memory killer's, for the code's memory;
    // what the worker held before (an earlier evaluation's garbage) is not
    // this code's. The peak, as a worker being taken down reads less and
    // less.
    long long held = 0;
    long long heldFrom = -1;
    long long heldMost = 0;
    // How the worker's use of the processors and memory is read (tests).
    WZScriptWorker::UsageSource usageSource = nullptr;
    // Told each step of an evaluation that is the program's (tests).
    WZScriptWorker::StepHook stepHook = nullptr;
    // Workers ended and not reaped yet: the system takes a moment to take
    // down one of a gigabyte, which the program does not wait for.
    std::vector<pid_t> dying;
};

WorkerState& worker()
{
    // Never destroyed: a worker may be ended while the program exits.
    static WorkerState* w = new WorkerState;
    return *w;
}

// The real time, in milliseconds, on the clock a test may set: read on
// from where the clock it replaces was, so that no time recorded before
// (a start, a back-off) jumps.
qint64 real_now()
{
    static QElapsedTimer* clock = [] {
        auto* timer = new QElapsedTimer;
        timer->start();
        return timer;
    }();
    const WorkerState& w = worker();
    return (w.source != nullptr ? w.source() : clock->elapsed()) + w.sourceOffset;
}

bool spawn_worker();

void step(WZScriptWorker::Step step)
{
    if (worker().stepHook != nullptr)
        worker().stepHook(step);
}

// Reaps the workers ended before that are gone by now; with `wait`, waits
// until they are.
void reap_dying(bool wait)
{
    std::vector<pid_t>& dying = worker().dying;
    const auto reaped = [wait](pid_t pid) {
        int status = 0;
        pid_t got = 0;
        while ((got = ::waitpid(pid, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
        }
        return got != 0;
    };
    dying.erase(std::remove_if(dying.begin(), dying.end(), reaped), dying.end());
}

// How a worker that ended by itself ended, from its status as waitpid gives
// it: SIGKILL, which the program sends only where it says why itself
// (end_worker), came from outside: from the system's out-of-memory killer
// for the code's memory when the code grew the worker by half of its memory
// limit or more in the evaluation (its peak beyond what it held at the
// evaluation's first look: the worker asks to be the first to go, so the
// killer takes it at any size once another program, or the code, used the
// memory up, and what an earlier evaluation left in it is no doing of this
// code), otherwise from the killer for another's memory or from another
// program. Any other end is a failure of the engine on the code it
// evaluated.
Ending ending_of(int status)
{
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return C_Crashed;
    const WorkerState& w = worker();
    const long long grown = w.heldMost - std::max(0LL, w.heldFrom);
    return grown * 2 >= WZScriptWorker::C_MemoryLimitBytes ? C_OutOfMemory : C_Killed;
}

// The ending of a worker whose end of the socket closed: the user's Stop
// when one was asked, otherwise as it ended. It closes its end only once
// every one of its threads has set its exit status, which is read then
// (WZProcessInfo::exit_status): a worker of gigabytes takes a second and
// more to be taken down before it can be reaped, which the program does
// not wait for.
Ending gone_ending()
{
    WorkerState& w = worker();
    if (w.stopAsked)
        return C_UserStop;
    int status = 0;
    if (w.pid > 0 && ::waitpid(w.pid, &status, WNOHANG) == w.pid) {
        w.pid = -1; // reaped: its number may already be another's
        return ending_of(status);
    }
    status = w.pid > 0 ? WZProcessInfo::exit_status(w.pid) : 0;
    return status != 0 ? ending_of(status) : C_Crashed;
}

void end_worker(const Ending& why)
{
    WorkerState& w = worker();
    if (w.pid > 0) {
        ::kill(w.pid, SIGKILL);
        w.dying.push_back(w.pid);
    }
    reap_dying(w.shuttingDown);
    if (w.fd >= 0)
        ::close(w.fd);
    const bool wasWorking = w.greeted;
    w.pid = -1;
    w.fd = -1;
    w.greeted = false;
    w.buffer.clear();
    w.buffer.shrink_to_fit();
    w.ended = why;
    w.stopAsked = false;
    w.held = 0;
    w.heldFrom = -1;
    w.heldMost = 0;
    // A worker that ended under an evaluation is replaced at once, so that
    // the next evaluation finds its successor started; not for an end.
    if (wasWorking && !w.shuttingDown && w.enders.empty())
        (void)spawn_worker();
}

// Whether a wait lets every event of the program through: with a wait hook
// installed, on the thread of the program's event loop. With no hook only
// the repaints and layouts already asked for go through: a timer's or a
// signal's code run in the wait could close the window whose code waits,
// or start a second evaluation. With a hook its owner keeps user input to
// its Stop control and defers what would end the waiting code.
bool serves_all_events()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return worker().hook && app != nullptr && QThread::currentThread() == app->thread();
}

// Lets the repaints and layouts already asked for through (a wait with no
// hook, on the program's thread).
void let_repaints_through()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread())
        return;
    // The window's events served meanwhile are not the code's time.
    const WZScriptWatch::Aside serving;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    worker().servedAt = real_now();
}

// Waits until the worker's socket has something to read (or is closed),
// `ms` have passed, or the user stops the evaluation.
//
// With a hook the program's event loop does the waiting: a notifier on the
// socket and a timer end it, and it serves every event that comes
// meanwhile, at once (a repaint, a click on Stop, a Close). It is entered
// once for every message and every piece of one the worker sends, so
// however fast the worker talks, the window's events wait at most for the
// program's own work on one message. The program's loop told to end (Quit,
// SIGTERM) ends the loops begun after it at once: the rest of such a wait
// is a plain one that still lets the events through.
//
// Without a hook the wait is on the socket alone; the repaints and layouts
// asked for go through when it ends without a message, and at least every
// C_ServeMs while messages come.
void await_worker(int ms)
{
    WorkerState& w = worker();
    if (serves_all_events()) {
        QEventLoop loop;
        bool woken = false;
        QSocketNotifier readable(w.fd, QSocketNotifier::Read);
        QTimer timer;
        timer.setSingleShot(true);
        const auto wake = [&] {
            woken = true;
            readable.setEnabled(false); // until the next wait reads it
            loop.quit();
        };
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, wake);
        QObject::connect(&timer, &QTimer::timeout, &loop, wake);
        timer.start(ms);
        w.waitLoop = &loop;
        {
            // The window's events served meanwhile are not the code's time.
            const WZScriptWatch::Aside serving;
            loop.exec();
        }
        w.waitLoop = nullptr;
        w.servedAt = real_now();
        if (woken || w.stopAsked)
            return;
        pollfd p{w.fd, POLLIN, 0};
        (void)::poll(&p, 1, std::max(0, static_cast<int>(timer.remainingTime())));
        const WZScriptWatch::Aside serving;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        w.servedAt = real_now();
        return;
    }
    pollfd p{w.fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0 || real_now() - w.servedAt >= C_ServeMs)
        let_repaints_through();
}

// How a wait for the worker's next message ended.
enum class Waited {
    E_Message, // a whole message was read
    E_Late,    // the deadline passed first: the worker is left as it is
    E_Ended    // the worker was ended (worker().ended says why)
};

// How the worker's use of the processors and its memory are read now.
WZProcessUsage usage_now()
{
    const WorkerState& w = worker();
    return w.usageSource != nullptr ? w.usageSource(w.pid) : WZProcessInfo::usage(w.pid);
}

// One exchange with the worker, from handing it a message (an evaluation,
// or the answer to one of its calls) until its next message is taken. The
// evaluation is charged the worker's own time in it: the processor time
// the worker reports with its message (the time since it took the
// program's), and the time the looks saw it wait for its own pages from
// the disk (its memory is its code's doing); and the program's own
// processor time in it (handing the message over, taking the worker's),
// but for its serving of the window's events and its looks at the worker
// (WZScriptWatch::Aside). Nothing else counts: not the real time the
// program waited, however long the system held it, nor the time the worker
// waited for a processor other work held, was stopped, or waited for the
// program: the watch gives it back (WZScriptWatch::WorkerTime).
//
// The worker stops its code itself once the time it was given is used. It
// is ended for its time (late) only once its processor time in the
// exchange, with its waits for its pages, passed that time and the grace:
// the real time decides nothing, so a program held while the worker waits
// for it ends nothing, and a worker that shares a busy processor runs to
// its own limit. One that makes no progress for C_StalledMs in a row is
// ended as stalled, none of the code's doing: stopped or held from every
// processor, or asleep while the program looks on (an asleep worker counts
// at the pace of the looks only: a program held between two looks is not
// the worker's stall).
class Exchange
{
public:
    enum Verdict { E_Going, E_Late, E_Stalled };

    explicit Exchange(long long allowance)
        : m_budget(std::min<qint64>(std::max<qint64>(0, allowance), LLONG_MAX / 4)
                   + (WZScriptWatch::is_ticking() ? C_TickingGraceMs : WZScriptWorker::C_GraceMs))
        , m_at(real_now())
    {
        // Its processor time only, which costs no reading of /proc: a short
        // exchange has no look, and the first look charges its waits from
        // their state alone.
        const WorkerState& w = worker();
        if (w.usageSource != nullptr)
            m_last = w.usageSource(w.pid);
        else
            m_last.ranMs = WZProcessInfo::cpu_ms(w.pid);
        m_ranFrom = m_last.ranMs;
    }
    ~Exchange() { m_time.charge(m_taken ? m_reported + m_paged : m_used); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Notes the memory the worker holds (worker().held, and for the
    // evaluation the first and the most) and the worker's use of the
    // processors since the last look.
    Verdict look(qint64 now)
    {
        const WZProcessUsage usage = usage_now();
        WorkerState& w = worker();
        w.held = usage.heldBytes;
        if (w.heldFrom < 0 && usage.heldBytes > 0)
            w.heldFrom = usage.heldBytes;
        w.heldMost = std::max(w.heldMost, usage.heldBytes);
        if (m_ranFrom < 0)
            m_ranFrom = usage.ranMs;
        if (usage.ranMs < 0 || m_last.ranMs < 0) {
            m_at = now;
            m_last = usage;
            return E_Going;
        }
        const qint64 passed = std::max<qint64>(0, now - m_at);
        const qint64 ran = std::min<qint64>(passed, std::max<qint64>(0, usage.ranMs - m_last.ranMs));
        qint64 queued = 0;
        if (usage.queuedMs >= 0 && m_last.queuedMs >= 0)
            queued = std::min<qint64>(passed - ran, std::max<qint64>(0, usage.queuedMs - m_last.queuedMs));
        // Neither running nor waiting for a processor (nor, when its waits
        // for one are not known, that too): its own pages when it waits for
        // the disk now, otherwise stopped, asleep or waiting for the
        // program.
        if (usage.state == 'D')
            m_paged += passed - ran - queued;
        const bool progress = ran > 0 || usage.state == 'D';
        const qint64 still = usage.state == 'S' ? std::min<qint64>(passed, C_AsleepLookMs) : passed;
        m_still = progress ? 0 : m_still + still;
        m_at = now;
        m_last = usage;
        m_used = std::max<qint64>(0, usage.ranMs - m_ranFrom) + m_paged;
        if (m_still >= WZScriptWorker::C_StalledMs)
            return E_Stalled;
        return m_used > m_budget ? E_Late : E_Going;
    }
    // Bytes came from the worker: it is not stalled.
    void heard() { m_still = 0; }
    // The worker's message was taken: the time it reports it used.
    void taken(long long usedMs)
    {
        m_taken = true;
        m_reported = std::max(0LL, usedMs);
    }

private:
    // Begun before anything of the exchange, ended after all of it.
    WZScriptWatch::WorkerTime m_time;
    qint64 m_budget;
    qint64 m_at;
    WZProcessUsage m_last;
    long long m_ranFrom = -1;
    qint64 m_paged = 0;
    qint64 m_used = 0;
    qint64 m_still = 0;
    bool m_taken = false;
    long long m_reported = 0;
};

// Looks at the worker: for an exchange as above; while it starts, only at
// the memory it holds.
Exchange::Verdict look(qint64 now, Exchange* exchange)
{
    // Looks come with the real time a wait lasts, not with the code's work.
    const WZScriptWatch::Aside looking;
    if (exchange != nullptr)
        return exchange->look(now);
    worker().held = usage_now().heldBytes;
    return Exchange::E_Going;
}

// Waits for the worker's next message, in an exchange (as above) or, for
// its start, until `deadline` (real time); the worker is ended when it ends
// by itself, sends something malformed, grows past its memory (looked at
// every C_LookMs), stalls or is stopped by the user. A message read when
// the program's events were last served C_ServeMs ago or more is handed on
// once they have been.
Waited wait_message(WZScriptMessage& out, qint64 deadline, Exchange* exchange)
{
    WorkerState& w = worker();
    for (;;) {
        if (w.stopAsked) {
            end_worker(C_UserStop);
            return Waited::E_Ended;
        }
        std::size_t used = 0;
        const int decoded = WZScriptWire::decode(w.buffer.data(), w.buffer.size(), used, out);
        if (decoded < 0) {
            end_worker(Ending{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_MalformedMessage, true});
            return Waited::E_Ended;
        }
        if (decoded > 0 && real_now() - w.servedAt >= C_ServeMs) {
            await_worker(0);
            if (w.stopAsked)
                continue;
        }
        if (decoded > 0) {
            if (exchange != nullptr)
                step(WZScriptWorker::E_Taking);
            w.buffer.erase(0, used);
            const qint64 now = real_now();
            if (now - w.lookedAt >= C_LookMs) {
                w.lookedAt = now;
                (void)look(now, exchange); // the message came: the worker ran
            }
            return Waited::E_Message;
        }
        const qint64 now = real_now();
        if (now - w.lookedAt >= C_LookMs) {
            w.lookedAt = now;
            const Exchange::Verdict verdict = look(now, exchange);
            if (verdict == Exchange::E_Stalled) {
                end_worker(C_Stalled);
                return Waited::E_Ended;
            }
            if (w.held > WZScriptWorker::C_MemoryLimitBytes) {
                end_worker(Ending{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_MemoryMessage, true});
                return Waited::E_Ended;
            }
            if (verdict == Exchange::E_Late)
                return Waited::E_Late;
        }
        if (now >= deadline)
            return Waited::E_Late;
        await_worker(static_cast<int>(std::min<qint64>(C_LookMs, deadline - now)));
        char chunk[1 << 16];
        const ssize_t n = ::recv(w.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n > 0) {
            w.buffer.append(chunk, static_cast<std::size_t>(n));
            if (exchange != nullptr)
                exchange->heard();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // Gone: by itself, or stopped by the user (seen above).
            if (!w.stopAsked) {
                end_worker(gone_ending());
                return Waited::E_Ended;
            }
        }
    }
}

// Waits for the worker's next message in an exchange; false, with the worker
// ended (as stopped by its own time when it passed it), when none came.
bool wait_message(WZScriptMessage& out, Exchange& exchange)
{
    const Waited waited = wait_message(out, LLONG_MAX, &exchange);
    if (waited == Waited::E_Late)
        end_worker(Ending{WZScriptWorker::Outcome::E_Stopped, std::string(), true});
    return waited == Waited::E_Message;
}

// The running executable: the link itself, which the system resolves to the
// file the program runs from even once that file was replaced or deleted (an
// upgrade or an uninstall while the program runs), where the text the link
// reads then names another file or none (it ends in " (deleted)").
const char* const C_OwnFile = "/proc/self/exe";

// The name the worker is shown by (its first argument): the text the link
// reads, or the link.
std::string shown_name()
{
    const std::string named = WZProcessInfo::executable(WZProcessInfo::C_Self);
    return named.empty() ? std::string(C_OwnFile) : named;
}

// Starts a worker: the running executable with the worker's argument, its
// end of a socket pair as descriptor 3, nothing on its standard input and
// what it writes dropped (the engine's print writes there).
bool spawn_worker()
{
    WorkerState& w = worker();
    reap_dying(false);
    if (std::getenv("WZ_SCRIPT_WORKER") != nullptr)
        return false;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    // Descriptor 3 of the worker must be a copy (a dup2 onto itself keeps
    // close-on-exec): the child's end is moved above it first.
    int child = pair[1];
    if (child <= 3) {
        child = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 4);
        ::close(pair[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, child, 3);
    std::vector<char*> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        env.push_back(*e);
    std::string mark = C_WorkerMark;
    env.push_back(&mark[0]);
    env.push_back(nullptr);
    std::string arg0 = shown_name();
    std::string arg1 = WZScriptWorker::C_WorkerArgument;
    char* argv[] = {&arg0[0], &arg1[0], nullptr};
    pid_t pid = -1;
    // The child runs the link as its own: before the exec it is still this
    // program, so the link is this program's file.
    const int spawned = ::posix_spawn(&pid, C_OwnFile, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(child);
    if (spawned != 0) {
        ::close(pair[0]);
        return false;
    }
    w.pid = pid;
    w.fd = pair[0];
    w.buffer.clear();
    w.spawnedAt = real_now();
    ++w.generation;
    return true;
}

// Replaces a worker that ended while idle (ended from outside: the
// system's out-of-memory killer, a user's kill): no failure of the code
// handed over next.
void replace_if_ended()
{
    WorkerState& w = worker();
    int status = 0;
    if (w.pid > 0 && ::waitpid(w.pid, &status, WNOHANG) == w.pid) {
        w.pid = -1; // reaped: its number may already be another's
        end_worker(ending_of(status));
    }
}

// Notes a start that failed: none is tried again in the same sweep, nor
// before its back-off (doubled at every failure in a row) is over; the
// log tells it once, not once for each evaluation refused meanwhile.
void start_failed(long long sweep)
{
    WorkerState& w = worker();
    w.ended = C_NotStarted;
    w.failedInSweep = sweep;
    w.retryAt = real_now() + w.retryAfter;
    wzlog(wzlocation(__FILE__, __LINE__), "Warning: %s Tried again in %lld s, or when a document is opened.",
          WZScriptWorker::C_NotStartedMessage.c_str(), static_cast<long long>(w.retryAfter / 1000));
    w.retryAfter = std::min<qint64>(w.retryAfter * 2, WZScriptWorker::C_RetryLongestMs);
}

// Starts a worker when none is there, and waits until it is ready, within
// C_StartMs of its spawn. False, with the reason in worker().ended (the
// user's Stop, else C_NotStarted), when none could be started; after a
// start that failed, no other is tried in the same sweep nor before its
// back-off is over: the evaluations are refused at once meanwhile.
bool start_worker()
{
    WorkerState& w = worker();
    const long long sweep = WZScriptWatch::current_sweep();
    if (w.pid <= 0 && ((sweep != 0 && w.failedInSweep == sweep) || real_now() < w.retryAt)) {
        w.ended = C_NotStarted;
        return false;
    }
    if (w.pid <= 0 && !spawn_worker()) {
        start_failed(sweep);
        return false;
    }
    if (w.greeted)
        return true;
    WZScriptMessage message;
    qint64 deadline = w.spawnedAt + WZScriptWorker::C_StartMs;
    const Waited waited = wait_message(message, deadline, nullptr);
    WZScriptHello hello;
    if (waited == Waited::E_Message && WZScriptWire::read(std::move(message), hello)
        && hello.version == WZScriptWire::C_Version) {
        w.greeted = true;
        w.failedInSweep = 0;
        WZScriptWorker::forget_failed_start();
        return true;
    }
    // Not ready in time, gone, or not the worker this program speaks to: no
    // doing of the code that waited for it.
    if (waited != Waited::E_Ended)
        end_worker(C_NotStarted);
    if (w.ended.text != WZScriptWorker::C_UserStopMessage)
        start_failed(sweep);
    return false;
}

WZScriptWorker::Outcome ended_outcome()
{
    WZScriptWorker::Outcome outcome;
    outcome.status = worker().ended.status;
    outcome.text = worker().ended.text;
    outcome.byCode = worker().ended.byCode;
    return outcome;
}

// Reads the end of an evaluation; false when it is not one the worker may
// send.
bool read_result(const WZScriptResult& result, WZScriptWorker::Outcome& outcome)
{
    if (result.status < WZScriptWorker::Outcome::E_Done || result.status > WZScriptWorker::Outcome::E_TooLarge)
        return false;
    if (result.line < -1 || result.line > INT_MAX)
        return false;
    outcome.status = static_cast<WZScriptWorker::Outcome::Status>(result.status);
    outcome.line = static_cast<int>(result.line);
    outcome.text = result.text;
    return true;
}

// Sends a message's bytes to the worker; false, with the worker ended, when
// it cannot take them (it is gone).
bool send_to_worker(const std::string& bytes)
{
    WorkerState& w = worker();
    if (!w.stopAsked && w.fd >= 0 && WZScriptWire::send_all(w.fd, bytes))
        return true;
    // A worker the user stopped (while the program answered its call) is
    // gone by the user's doing.
    end_worker(w.stopAsked ? C_UserStop : gone_ending());
    return false;
}

// Tells the wait hook about the outermost wait, and takes the evaluation
// off the list at its end.
struct Under
{
    explicit Under(long generation)
        : m_wasInCall(worker().inCall)
    {
        WorkerState& w = worker();
        w.evaluations.push_back(generation);
        w.inCall = false;
        if (w.evaluations.size() == 1 && w.hook)
            w.hook(true);
    }
    ~Under()
    {
        WorkerState& w = worker();
        w.evaluations.pop_back();
        w.inCall = m_wasInCall;
        if (w.evaluations.empty()) {
            w.stopAsked = false;
            w.held = 0;
            w.heldFrom = -1;
            w.heldMost = 0;
            if (w.hook)
                w.hook(false);
        }
    }
    Under(const Under&) = delete;
    Under& operator=(const Under&) = delete;
    // The worker it waits for was started for it.
    void started(long generation) { worker().evaluations.back() = generation; }

private:
    bool m_wasInCall;
};

} // namespace

const char* const WZScriptWorker::C_WorkerArgument = "--wazelo-script-worker";

bool WZScriptWorker::busy()
{
    return !worker().evaluations.empty();
}

void WZScriptWorker::stop()
{
    WorkerState& w = worker();
    if (w.evaluations.empty())
        return;
    WZScriptWatch::stop_sweep();
    // A prompt or question the evaluation has open is closed: its answer
    // would reach no one.
    WZScriptPrompter::stop_open();
    if (w.pid <= 0)
        return;
    w.stopAsked = true;
    ::kill(w.pid, SIGKILL);
    if (w.waitLoop != nullptr)
        w.waitLoop->quit();
}

void WZScriptWorker::hold_for_end(const void* owner, bool hold)
{
    std::vector<const void*>& enders = worker().enders;
    const auto held = std::find(enders.begin(), enders.end(), owner);
    if (hold)
        WZScriptWatch::stop_sweep();
    if (hold && held == enders.end())
        enders.push_back(owner);
    else if (!hold && held != enders.end())
        enders.erase(held);
}

bool WZScriptWorker::ending()
{
    return !worker().enders.empty();
}

WZScriptWorker::WaitHook WZScriptWorker::set_wait_hook(WaitHook hook)
{
    return std::exchange(worker().hook, std::move(hook));
}

void WZScriptWorker::shut_down()
{
    WorkerState& w = worker();
    if (!w.evaluations.empty()) {
        stop();
        return;
    }
    w.shuttingDown = true;
    end_worker(C_UserStop);
    w.shuttingDown = false;
    forget_failed_start();
}

bool WZScriptWorker::start()
{
    WorkerState& w = worker();
    if (!w.evaluations.empty())
        return w.greeted;
    if (!w.enders.empty())
        return false;
    replace_if_ended();
    // Asked for by name: tried at once, whatever failed before.
    forget_failed_start();
    // A wait as an evaluation's: nothing else is handed over meanwhile.
    const Under under(w.generation);
    return start_worker();
}

void WZScriptWorker::forget_failed_start()
{
    WorkerState& w = worker();
    w.retryAt = 0;
    w.retryAfter = C_RetryMs;
}

WZScriptWorker::TimeSource WZScriptWorker::set_time_source(TimeSource source)
{
    WorkerState& w = worker();
    const qint64 before = real_now();
    const TimeSource previous = std::exchange(w.source, source);
    w.sourceOffset = 0;
    w.sourceOffset = before - real_now();
    return previous;
}

WZScriptWorker::UsageSource WZScriptWorker::set_usage_source(UsageSource source)
{
    return std::exchange(worker().usageSource, source);
}

WZScriptWorker::StepHook WZScriptWorker::set_step_hook(StepHook hook)
{
    return std::exchange(worker().stepHook, hook);
}

bool WZScriptWorker::is_running()
{
    return worker().pid > 0;
}

long long WZScriptWorker::worker_pid()
{
    return worker().pid;
}

long WZScriptWorker::starts()
{
    return worker().generation;
}

WZScriptWorker::Outcome WZScriptWorker::evaluate(Mode mode, const std::string& code, const std::string& name,
                                                 long long document, const Answer& answer)
{
    WorkerState& w = worker();
    Outcome outcome;
    if (!w.enders.empty()) {
        // The program or its window ends: nothing more is run.
        outcome.status = Outcome::E_Refused;
        outcome.text = C_UserStopMessage;
        return outcome;
    }
    if (!w.evaluations.empty()) {
        // One evaluation at a time: a second may only be one the
        // evaluation under way asked for (a nested run), and only while its
        // worker lives.
        if (!w.inCall) {
            outcome.status = Outcome::E_Refused;
            outcome.text = C_BusyMessage;
            return outcome;
        }
        if (w.evaluations.back() != w.generation || w.pid <= 0)
            return ended_outcome();
    } else {
        replace_if_ended();
    }
    // Under way from here: starting the worker is part of the wait, but not
    // of the run's time, which pauses meanwhile.
    Under under(w.generation);
    if (!w.greeted) {
        const WZScriptWatch::Pause starting;
        if (!start_worker())
            return ended_outcome();
        under.started(w.generation);
    }
    // What is handed over next, with the time the evaluation has left: the
    // evaluation, then each answer to one of its calls.
    long long allowance = WZScriptWatch::time_left();
    WZScriptRun run;
    run.mode = mode;
    run.allowanceMs = allowance;
    run.ticking = WZScriptWatch::is_ticking();
    run.clock = WZScriptWatch::now();
    run.document = document;
    run.code = code;
    run.name = name;
    WZScriptMessage handed = WZScriptWire::message(std::move(run));
    Step handing = E_HandingOver;
    for (;;) {
        WZScriptResult result;
        WZScriptCall call;
        bool isResult = false;
        bool isCall = false;
        {
            // From here until the worker's next message is taken, the
            // evaluation is charged only the worker's own time.
            Exchange exchange(allowance);
            const std::string bytes = WZScriptWire::encode(handed);
            if (bytes.empty() && handing == E_HandingOver) {
                outcome.status = Outcome::E_Refused;
                outcome.text = C_TooLongMessage;
                return outcome;
            }
            // The worker waits for the answer, which it cannot have.
            if (bytes.empty()) {
                end_worker(Ending{Outcome::E_Ended, C_TooLongMessage, false});
                return ended_outcome();
            }
            step(handing);
            WZScriptMessage message;
            if (!send_to_worker(bytes) || !wait_message(message, exchange))
                return ended_outcome();
            if (message.kind == WZScriptMessage::E_Result && WZScriptWire::read(std::move(message), result)) {
                isResult = true;
                exchange.taken(result.usedMs);
                WZScriptWatch::advance_to(result.clock);
            } else if (message.kind == WZScriptMessage::E_Call && mode == E_Script
                       && WZScriptWire::read(std::move(message), call)) {
                isCall = true;
                exchange.taken(call.usedMs);
                WZScriptWatch::advance_to(call.clock);
            }
        }
        if (isResult && read_result(result, outcome))
            return outcome;
        if (isCall) {
            WZScriptReply reply;
            w.inCall = true;
            const bool answered = answer(call, reply);
            w.inCall = false;
            // The worker ended while the call was answered (a nested run
            // crashed it, or the user stopped it).
            if (w.generation != w.evaluations.back() || w.pid <= 0)
                return ended_outcome();
            if (answered) {
                allowance = WZScriptWatch::time_left();
                reply.timeLeftMs = allowance;
                reply.cancelled = WZScriptWatch::cancelled();
                reply.clock = WZScriptWatch::now();
                handed = WZScriptWire::message(std::move(reply));
                handing = E_Answering;
                continue;
            }
        }
        // Anything else is not believed: the worker is ended.
        end_worker(Ending{Outcome::E_Ended, C_MalformedMessage, true});
        return ended_outcome();
    }
}
