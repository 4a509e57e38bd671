#pragma once

#include <functional>
#include <string>

struct WZProcessUsage;
struct WZScriptCall;
struct WZScriptReply;

// The worker process in which document code runs: every evaluation of a
// script or an expression is handed to it, so that nothing a document's
// code does (a crash of the engine, memory without end, a built-in that
// never returns) reaches the program. The worker is the running executable
// itself (its file as /proc/self/exe names it, which stays the program's
// own even once the file was replaced or deleted), started again with a
// hidden first argument; it is started on the first evaluation of a
// session and kept for the next ones. It says it is ready once it can
// evaluate (its thread started, its kept engines built). The program ends
// it at the deadline of the evaluation, when it grows past its memory
// limit, when it sends anything malformed, and when the user stops it.
//
// The worker's start is not the time of the code that waits for it: the
// wait for a start is a pause of the watch (WZScriptWatch::Pause), bounded
// by its own C_StartMs. A start that fails fails the evaluations that
// follow at once, without another try, until its back-off is over or a
// document is opened (C_RetryMs). Nor is a busy or stalled machine, or a
// program held, the code's time: each exchange with the worker (from
// handing it a message to taking its next one) is charged the processor
// time the worker reports it used and the program's own in it, and the
// program's own processor time answering its calls counts between
// exchanges (C_StalledMs).
//
// The program waits for the worker on the thread that asked (the GUI thread
// in the program), letting events through so that the window repaints:
// with no wait hook installed, only the repaints and layouts already asked
// for; with one, every event: the program's event loop then does the
// waiting (a notifier on the worker's socket, a timer for the deadline and
// the memory), so a click on Stop, a Close or a repaint is served as it
// comes, between any two messages of the worker however fast they come.
// The hook's owner keeps user input from everything but its own Stop
// control while a wait lasts (an application event filter installed when
// it is told true, removed when told false), and defers what would delete
// the code that waits (a Close or Quit stops the evaluation first and ends
// the window once the wait is over). What the program does for one message
// (a host function's work) is bounded by that function.
class WZScriptWorker
{
public:
    // Whether an evaluation is under way in the worker (GUI thread).
    static bool busy();
    // Ends the evaluation under way at once (kills the worker); it fails as
    // stopped by the user. The rest of the sweep it belongs to (an opening's
    // code) is refused too (WZScriptWatch::stop_sweep), and a prompt or the
    // address question it has open is closed (WZScriptPrompter::stop_open).
    static void stop();
    // While an owner holds it (a window that closes or quits, the program
    // ending on a signal), every evaluation is refused at once as stopped
    // by the user, and no worker is started, nor one ended replaced: the
    // end goes on once the evaluation under way (which the owner stops) has
    // returned, and nothing the code had left starts meanwhile. `owner`
    // names who holds it; it lets go with false (a Close the user
    // cancelled) or as it is destroyed.
    static void hold_for_end(const void* owner, bool hold);
    static bool ending();
    // A hook told when a wait for the worker begins (true) and ends
    // (false); returns the hook it replaces.
    using WaitHook = std::function<void(bool waiting)>;
    static WaitHook set_wait_hook(WaitHook hook);

    // Called first in main() by every executable that links this library:
    // when the arguments ask for the worker, serves as the worker and
    // returns its exit status; otherwise returns -1 at once, having looked
    // at nothing but the arguments.
    static int serve_if_asked(int argc, char* argv[]);
    // The hidden first argument that asks for the worker.
    static const char* const C_WorkerArgument;

    // The memory the worker may hold (resident and swapped), the time it
    // has beyond its deadline to end an evaluation itself before it is
    // ended, and the time it may take to start (a sanitizer build on a
    // loaded machine takes seconds).
    static const long long C_MemoryLimitBytes = 1024LL << 20;
    static const int C_GraceMs = 500;
    static const int C_StartMs = 30000;
    // The time an evaluation is charged is what its code used: the
    // processor time the worker reports with each of its messages (the time
    // since it took the program's last one), with the time the worker was
    // seen waiting for its own pages from the disk, and the processor time
    // of the program's thread in the exchanges and between them, handing
    // messages over, taking them and answering the calls
    // (WZScriptWatch::WorkerTime): a script of host calls only meets its
    // limit as a loop of arithmetic does. Nothing else counts: not the
    // program serving the window's events or looking at the worker while it
    // waits, nor the real time it waited, however long the system held it,
    // nor the real time in which the worker waited for a processor other
    // work held, or was stopped. The worker judges its
    // code by the processor time it used, and the program ends it for its
    // time only once that time in an exchange passed what it had left and
    // C_GraceMs: a worker that shares a busy processor runs until its own
    // limit, in more real time. One that gets no processor time at all for
    // this long in a row in one wait (stopped, held from every processor,
    // or asleep while the program looks on) is ended, as none of the code's
    // doing.
    static const int C_StalledMs = 30000;
    // After a start that failed (the worker could not be spawned, ended
    // before it was ready, or was not ready within C_StartMs), evaluations
    // are refused at once (C_NotStartedMessage) until the next try: after
    // C_RetryMs, doubled at every failure in a row up to C_RetryLongestMs,
    // or when a document is opened (forget_failed_start); and no other is
    // tried in the same sweep.
    static const int C_RetryMs = 60000;
    static const int C_RetryLongestMs = 960000;

    // What is evaluated: a script, an expression, a script's syntax, or a
    // document's pattern against texts (WZPatternRun, which makes the code
    // and reads the result's text).
    enum Mode { E_Script = 0, E_Expression = 1, E_Syntax = 2, E_Patterns = 3 };

    // How an evaluation ended.
    struct Outcome
    {
        enum Status {
            E_Done,      // text: an expression's value
            E_Thrown,    // line and text of what was thrown (or the syntax error)
            E_Failed,    // an expression whose value is no text it may give
            E_Stopped,   // its time was up (line: where, -1 when unknown)
            E_Cancelled, // a prompt of it was cancelled
            E_TooLarge,  // an expression's value longer than a variable may
                         // hold (WZVariable::C_MaxValueSize): not sent
            E_Ended,     // the worker ended or was ended, or none could be
                         // started; text: what happened
            E_Refused    // not run: another evaluation is under way, or it
                         // is too long to hand over; text: why
        };
        Status status = E_Ended;
        int line = -1;
        std::string text;
        // E_Ended by the code's own doing: the engine failed on it, it grew
        // past the memory limit (or the system's out-of-memory killer ended
        // it once the code had grown it by half of the limit or more), or
        // the worker sent something malformed. The text is remembered as
        // failing. Not so for what is no doing of the code: the user's
        // Stop, a kill from outside, a start that failed, a worker the
        // system did not let run, and every refusal; it runs again next
        // time.
        bool byCode = false;
    };
    // What an evaluation that did not end by itself is told, one for each
    // way it ended.
    static const std::string C_CrashedMessage;
    static const std::string C_MemoryMessage;
    static const std::string C_OutOfMemoryMessage;
    static const std::string C_MalformedMessage;
    static const std::string C_UserStopMessage;
    static const std::string C_KilledMessage;
    static const std::string C_NotStartedMessage;
    static const std::string C_StalledMessage;
    static const std::string C_BusyMessage;
    static const std::string C_TooLongMessage;

    // Answers a call of a host function made by the evaluation; false when
    // the call is malformed (the worker is then ended).
    using Answer = std::function<bool(const WZScriptCall& call, WZScriptReply& reply)>;

    // Evaluates `code` in the worker (started when none runs), giving it
    // the time the innermost WZScriptWatch::Run has left, answering its
    // calls, and waiting for its end as the notes above say. The worker's
    // start is a pause of that time. A code, or an answer, too long for a
    // message is not handed over (E_Refused, and E_Ended for an answer:
    // the worker waited for it; C_TooLongMessage, not by the code).
    //
    // `document` says whose code it is: the number of a document session
    // (WZDatabase::code_owner), never the same for two sessions, or 0 for
    // code of no document. The worker keeps an engine between evaluations
    // of one document only: code of another document, or of none, gets an
    // engine built afresh, so that nothing one document's code changes in
    // its engine reaches another's.
    static Outcome evaluate(Mode mode, const std::string& code, const std::string& name, long long document,
                            const Answer& answer);

    // The worker's side of a host call: sends it to the program and waits
    // for the answer, evaluating the nested runs the program asks for
    // meanwhile. The worker ends when the program is gone.
    static WZScriptReply ask_program(WZScriptCall call);

    // Starts the worker when none runs and waits until it is ready (within
    // the bound of a start, 30 s from its spawn), at once whatever start
    // failed before; false when it could not be started. An evaluation
    // starts it itself, outside its time.
    static bool start();
    // Ends the worker, idle or not (the program's end; tests); the next
    // evaluation starts another, whatever start failed before.
    static void shut_down();
    // The next evaluation tries a start at once, whatever failed before (a
    // document opened).
    static void forget_failed_start();
    // The clock of the worker's bounds in real time (its start, its back-off,
    // the deadlines), in milliseconds; nullptr puts back the real one.
    // Returns the one it replaces (tests).
    using TimeSource = long long (*)();
    static TimeSource set_time_source(TimeSource source);
    // How the worker's use of the processors and its memory are read
    // (WZProcessInfo::usage); nullptr puts back the real reading. Returns
    // the one it replaces (tests: a worker given a share of a processor).
    using UsageSource = WZProcessUsage (*)(long long pid);
    static UsageSource set_usage_source(UsageSource source);
    // The moments of an evaluation at which the program does its own work
    // for it: handing it over, answering one of its calls, taking one of
    // its messages (a call or the result) as it comes. A test holds the
    // program there, as a loaded machine holds it. nullptr takes the hook
    // away; returns the one it replaces.
    enum Step { E_HandingOver, E_Answering, E_Taking };
    using StepHook = void (*)(Step step);
    static StepHook set_step_hook(StepHook hook);
    // Whether a worker process is running (for tests).
    static bool is_running();
    // The worker's process id, -1 when none (for tests).
    static long long worker_pid();
    // How many workers this program has started (for tests).
    static long starts();
};
