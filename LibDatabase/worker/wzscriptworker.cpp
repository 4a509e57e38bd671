// The program's side of the script worker: starting it, handing it
// evaluations, answering its calls, and ending it.
#include "LibDatabase/worker/wzscriptworker.h"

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
#include <fstream>
#include <utility>
#include <vector>

extern char** environ;

const long long WZScriptWorker::C_MemoryLimitBytes;
const int WZScriptWorker::C_GraceMs;
const std::string WZScriptWorker::C_CrashedMessage =
    "Script stopped: the script engine failed on it. Not run again until the document is opened again or the "
    "script changes.";
const std::string WZScriptWorker::C_MemoryMessage =
    "Script stopped: it used more than 1 GB of memory. Not run again until the document is opened again or the "
    "script changes.";
const std::string WZScriptWorker::C_MalformedMessage =
    "Script stopped: the script engine sent a malformed message. Not run again until the document is opened again "
    "or the script changes.";
const std::string WZScriptWorker::C_UserStopMessage = "Script stopped by the user.";
const std::string WZScriptWorker::C_NotStartedMessage = "Script not run: the script engine could not be started.";
const std::string WZScriptWorker::C_BusyMessage = "Script not run: another script is running.";
const std::string WZScriptWorker::C_StartLateMessage =
    "Script not run: its time limit was reached while the script engine started. It runs again next time.";

namespace {

// The environment variable that marks a worker: a worker never starts one.
const char* const C_WorkerMark = "WZ_SCRIPT_WORKER=1";
// How long a worker may take to start from its spawn (a sanitizer build on
// a loaded machine takes seconds; a start that outlives the evaluation that
// began it goes on for the next ones); how often a wait looks at the
// worker's memory; and the longest the program's events wait while the
// worker sends messages (see await_worker).
const int C_StartMs = 30000;
const int C_LookMs = 10;
const int C_ServeMs = 50;
// When the clock is a test's, the time given is counted in its ticks: the
// worker is ended only well after that.
const int C_TickingGraceMs = 60000;

// Why a worker ended, as an evaluation reports it.
struct Ending
{
    WZScriptWorker::Outcome::Status status;
    std::string text;
    bool byUser;
};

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
    Ending ended{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_CrashedMessage, false};
    // The evaluations under way (their workers' generations), and whether
    // the innermost is waiting for the program's answer to a call.
    std::vector<long> evaluations;
    bool inCall = false;
    bool stopAsked = false;
    bool shuttingDown = false;
    WZScriptWorker::WaitHook hook;
    // The event loop of the wait under way (a Stop ends it at once), when
    // the program's events were last served in a wait, and when the
    // worker's memory was last looked at.
    QEventLoop* waitLoop = nullptr;
    qint64 servedAt = 0;
    qint64 lookedAt = 0;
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

qint64 real_now()
{
    static QElapsedTimer* clock = [] {
        auto* timer = new QElapsedTimer;
        timer->start();
        return timer;
    }();
    return clock->elapsed();
}

bool spawn_worker();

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
    // A worker that ended under an evaluation is replaced at once, so that
    // the next evaluation finds its successor started.
    if (wasWorking && !w.shuttingDown)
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
        loop.exec();
        w.waitLoop = nullptr;
        w.servedAt = real_now();
        if (woken || w.stopAsked)
            return;
        pollfd p{w.fd, POLLIN, 0};
        (void)::poll(&p, 1, std::max(0, static_cast<int>(timer.remainingTime())));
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

// Waits for the worker's next message until `deadline` (real time); the
// worker is ended when it ends by itself, sends something malformed, grows
// past its memory (looked at every C_LookMs) or is stopped by the user. A
// message read when the program's events were last served C_ServeMs ago or
// more is handed on once they have been.
Waited wait_message(WZScriptMessage& out, qint64 deadline)
{
    WorkerState& w = worker();
    for (;;) {
        if (w.stopAsked) {
            end_worker(Ending{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_UserStopMessage, true});
            return Waited::E_Ended;
        }
        std::size_t used = 0;
        const int decoded = WZScriptWire::decode(w.buffer.data(), w.buffer.size(), used, out);
        if (decoded < 0) {
            end_worker(Ending{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_MalformedMessage, false});
            return Waited::E_Ended;
        }
        if (decoded > 0 && real_now() - w.servedAt >= C_ServeMs) {
            await_worker(0);
            if (w.stopAsked)
                continue;
        }
        if (decoded > 0) {
            w.buffer.erase(0, used);
            return Waited::E_Message;
        }
        const qint64 now = real_now();
        if (now >= deadline)
            return Waited::E_Late;
        if (now - w.lookedAt >= C_LookMs) {
            w.lookedAt = now;
            if (WZScriptWorker::resident_bytes(w.pid) > WZScriptWorker::C_MemoryLimitBytes) {
                end_worker(Ending{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_MemoryMessage, false});
                return Waited::E_Ended;
            }
        }
        await_worker(static_cast<int>(std::min<qint64>(C_LookMs, deadline - now)));
        char chunk[1 << 16];
        const ssize_t n = ::recv(w.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n > 0) {
            w.buffer.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // Gone: by itself, or stopped by the user (seen above).
            if (!w.stopAsked) {
                end_worker(Ending{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_CrashedMessage, false});
                return Waited::E_Ended;
            }
        }
    }
}

// Waits for the worker's next message until `deadline`; false, with the
// worker ended (for `late` when the deadline passed), when none came.
bool wait_message(WZScriptMessage& out, qint64 deadline, const Ending& late)
{
    const Waited waited = wait_message(out, deadline);
    if (waited == Waited::E_Late)
        end_worker(late);
    return waited == Waited::E_Message;
}

std::string exe_path()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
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
    const std::string exe = exe_path();
    int pair[2];
    if (exe.empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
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
    std::string arg0 = exe;
    std::string arg1 = WZScriptWorker::C_WorkerArgument;
    char* argv[] = {&arg0[0], &arg1[0], nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, env.data());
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
        end_worker(Ending{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_CrashedMessage, false});
    }
}

enum class Started { E_Ready, E_Late, E_Failed };

// Starts a worker when none is there, and waits until it is ready, until
// `deadline` at most: a start still under way then is left to go on for
// the next evaluation, within C_StartMs of its spawn. E_Failed, with the
// reason in worker().ended, when none could be started.
Started start_worker(qint64 deadline)
{
    WorkerState& w = worker();
    const Ending notStarted{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_NotStartedMessage, false};
    if (w.pid <= 0 && !spawn_worker()) {
        w.ended = notStarted;
        return Started::E_Failed;
    }
    if (w.greeted)
        return Started::E_Ready;
    const qint64 bound = w.spawnedAt + C_StartMs;
    WZScriptMessage hello;
    const Waited waited = wait_message(hello, std::min(deadline, bound));
    if (waited == Waited::E_Late && real_now() < bound)
        return Started::E_Late;
    if (waited == Waited::E_Message && hello.kind == WZScriptMessage::E_Hello
        && hello.numbers[0] == WZScriptWire::C_Version) {
        w.greeted = true;
        return Started::E_Ready;
    }
    // Not ready in time, gone, or not the worker this program speaks to:
    // no fault of the code that waited for it.
    if (waited != Waited::E_Ended)
        end_worker(notStarted);
    else if (!w.ended.byUser)
        w.ended = notStarted;
    return Started::E_Failed;
}

WZScriptWorker::Outcome ended_outcome()
{
    WZScriptWorker::Outcome outcome;
    outcome.status = worker().ended.status;
    outcome.text = worker().ended.text;
    outcome.byUser = worker().ended.byUser;
    return outcome;
}

// The deadline of the innermost run in real time: the time it has left,
// and `grace` more. On a test's clock the time is counted in its ticks:
// the deadline is only well after that.
qint64 deadline_of_run(qint64 grace)
{
    const qint64 left = WZScriptWatch::time_left();
    return real_now() + std::min<qint64>(left, LLONG_MAX / 4)
           + (WZScriptWatch::is_ticking() ? C_TickingGraceMs : grace);
}

// Reads the end of an evaluation; false when the message is not one the
// worker may send.
bool read_result(const WZScriptMessage& result, WZScriptWorker::Outcome& outcome)
{
    const long long status = result.numbers[0];
    if (status < WZScriptWorker::Outcome::E_Done || status > WZScriptWorker::Outcome::E_Cancelled)
        return false;
    const long long line = result.numbers[1];
    if (line < -1 || line > INT_MAX)
        return false;
    outcome.status = static_cast<WZScriptWorker::Outcome::Status>(status);
    outcome.line = static_cast<int>(line);
    outcome.text = result.texts[0];
    return true;
}

// Sends a message to the worker; false, with the worker ended, when it
// cannot take it.
bool send_to_worker(const WZScriptMessage& message)
{
    WorkerState& w = worker();
    if (!w.stopAsked && w.fd >= 0 && WZScriptWire::send_all(w.fd, WZScriptWire::encode(message)))
        return true;
    // A worker the user stopped (while the program answered its call) is
    // gone by the user's doing.
    end_worker(w.stopAsked ? Ending{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_UserStopMessage, true}
                           : Ending{WZScriptWorker::Outcome::E_Ended, WZScriptWorker::C_CrashedMessage, false});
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
    if (w.evaluations.empty() || w.pid <= 0)
        return;
    w.stopAsked = true;
    ::kill(w.pid, SIGKILL);
    if (w.waitLoop != nullptr)
        w.waitLoop->quit();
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
    end_worker(Ending{Outcome::E_Ended, C_UserStopMessage, true});
    w.shuttingDown = false;
}

bool WZScriptWorker::start()
{
    WorkerState& w = worker();
    if (!w.evaluations.empty())
        return w.greeted;
    replace_if_ended();
    // A wait as an evaluation's: nothing else is handed over meanwhile.
    const Under under(w.generation);
    return start_worker(LLONG_MAX / 4) == Started::E_Ready;
}

bool WZScriptWorker::is_running()
{
    return worker().pid > 0;
}

long long WZScriptWorker::resident_bytes(long long pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long long size = 0;
    long long resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    return resident * ::sysconf(_SC_PAGESIZE);
}

long long WZScriptWorker::worker_pid()
{
    return worker().pid;
}

WZScriptWorker::Outcome WZScriptWorker::evaluate(Mode mode, const std::string& code, const std::string& name,
                                                 const Answer& answer)
{
    WorkerState& w = worker();
    Outcome outcome;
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
    // Under way from here: starting the worker is part of the wait, and of
    // the run's time, which began when the run was asked for.
    Under under(w.generation);
    if (!w.greeted) {
        const Started started = start_worker(deadline_of_run(0));
        if (started == Started::E_Late) {
            // Not the code's doing: not remembered as failing.
            outcome.status = Outcome::E_Refused;
            outcome.text = C_StartLateMessage;
            return outcome;
        }
        if (started == Started::E_Failed)
            return ended_outcome();
        under.started(w.generation);
    }
    const Ending late{Outcome::E_Stopped, std::string(), false};
    WZScriptMessage run = WZScriptMessage::make(WZScriptMessage::E_Run);
    run.numbers = {mode, WZScriptWatch::time_left(), WZScriptWatch::is_ticking() ? 1 : 0, WZScriptWatch::now()};
    run.texts = {code, name};
    qint64 deadline = deadline_of_run(C_GraceMs);
    if (!send_to_worker(run))
        return ended_outcome();
    for (;;) {
        WZScriptMessage message;
        if (!wait_message(message, deadline, late))
            return ended_outcome();
        const std::size_t clockAt = message.kind == WZScriptMessage::E_Result ? 2 : 6;
        if (message.kind == WZScriptMessage::E_Result || message.kind == WZScriptMessage::E_Call)
            WZScriptWatch::advance_to(message.numbers[clockAt]);
        if (message.kind == WZScriptMessage::E_Result) {
            if (read_result(message, outcome))
                return outcome;
        } else if (message.kind == WZScriptMessage::E_Call && mode == E_Script) {
            WZScriptMessage reply;
            w.inCall = true;
            const bool answered = answer(message, reply);
            w.inCall = false;
            // The worker ended while the call was answered (a nested run
            // crashed it, or the user stopped it).
            if (w.generation != w.evaluations.back() || w.pid <= 0)
                return ended_outcome();
            if (answered) {
                reply.numbers[2] = WZScriptWatch::time_left();
                reply.numbers[3] = WZScriptWatch::cancelled() ? 1 : 0;
                reply.numbers[4] = WZScriptWatch::now();
                deadline = deadline_of_run(C_GraceMs);
                if (!send_to_worker(reply))
                    return ended_outcome();
                continue;
            }
        }
        // Anything else is not believed: the worker is ended.
        end_worker(Ending{Outcome::E_Ended, C_MalformedMessage, false});
        return ended_outcome();
    }
}
