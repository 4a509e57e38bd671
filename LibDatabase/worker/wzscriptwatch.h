#pragma once

#include <memory>
#include <string>
#include <vector>

class QScriptEngine;
class QScriptEngineAgent;
class QTimer;

// Keeps script runs and expression evaluations bounded. Every engine that
// evaluates registers a Run for the time it evaluates; runs nest (a script
// that calls another script, an expression worked out while a script sets a
// variable). An outermost script run may take C_RunLimitMs, nested runs
// counting towards it; an expression may take C_ExpressionLimitMs and never
// more than what its enclosing run has left. Time spent in a Pause (a
// prompt waiting for the user) does not count.
//
// How a run is stopped:
// 1. The time is looked at between statements (the engine lets events
//    through to a timer while it loops) and on every function call and
//    every exception thrown (an agent on the engine), so recursion that
//    never loops is seen too.
// 2. When the innermost run's time is up, its engine is aborted, and again
//    at every later look until its evaluation has returned: an abort that
//    lands where the engine drops it (a caught stack overflow) is repeated.
// 3. The watch never calls script code: the line comes from the positions
//    the engine reports, never from converting script values.
// 4. No single built-in call may run long or build much: every Run puts
//    WZScriptBounds' stand-ins on its engine, which walk an array's length
//    or build a text only within the bounds' sizes, with a RangeError
//    naming the bound, and ask the watch's time on every turn of a loop.
//
// A text whose run or evaluation was stopped by its own doing (its time
// limit, or a failure of the worker it caused) fails at once from then on
// in the same document, with the reason it was stopped, until the text
// changes: a load (or unload) of a document forgets the texts stopped
// before, so a slow but finite script runs again once its document is
// opened again. What is not the code's doing (the worker's start, a kill
// from outside, the user's Stop, a refusal) is never remembered: the text
// runs again at the next pass.
//
// Sweeps: a load, an import or a planning pass runs a trigger (or works
// out an expression) once per object. While a Sweep is open, the outermost
// script runs and expressions together may take C_RunLimitMs (each no more
// than its own limit); once that is used up the rest are refused without
// reaching the worker, and a text whose one run took more than half of its
// own limit is not run again in that sweep. What the sweep's limit kept
// from running or cut short is named in a warning at its end. The
// addresses scripts open are counted per sweep too. The user's Stop (and a
// Close, Quit or signal that ends the program) ends the whole sweep, not
// only the run under way (stop_sweep): the rest of its runs are refused
// without reaching the worker, and the scripts left are counted for the
// one who tells the user (scripts_left).
//
// In the worker a Run is made and ended on its engine's thread
// (WZScriptThread), where its timer looks at the time while the engine lets
// events through; one thread runs at a time, so the state here is never
// used by two at once. In the program a Run is made and ended on the thread
// that asked for the evaluation.
class WZScriptWatch
{
public:
    // The limits; tests lower them with set_limits.
    static const int C_RunLimitMs = 10000;
    static const int C_ExpressionLimitMs = 1000;
    // Script runs nest at most this deep.
    static const int C_MaxNesting = 32;
    static const std::string C_StoppedMessage;
    static const std::string C_NestingMessage;
    static const std::string C_CancelledMessage;
    static const std::string C_SweepStoppedMessage;
    static const std::string C_SweepUsedUpMessage;
    static const std::string C_SweepRepeatMessage;
    static const std::string C_NoThreadMessage;
    static const std::string C_SweepCutMessage;
    static const std::string C_SweepUserStopMessage;
    static const std::string C_ShortStoppedMessage;

    static void set_limits(int runMs, int expressionMs);
    static int get_run_limit();
    static int get_expression_limit();

    // The clock read, in milliseconds; nullptr puts back the real clock.
    // Returns the source it replaces, so that a test can put it back.
    using TimeSource = long long (*)();
    static TimeSource set_time_source(TimeSource source);

    // The watch's clock now (see set_time_source).
    static long long now();
    // From now on the real clock is the processor time this process used
    // (the worker's, which judges its code by the time the code itself took:
    // a machine that stops or deschedules it takes none of that time).
    static void count_processor_time();
    // In the program, the runs' own time is the processor time the
    // program's thread used for them, not the real time: a program the
    // system keeps from running (a loaded machine) charges none of it to
    // the code. Outside the exchanges with the worker (answering its calls,
    // the work around an evaluation) the real time beyond that processor
    // time is given back whenever a run starts or ends, a pause begins or
    // ends, an exchange begins, and the time left is asked. A WorkerTime is
    // one exchange with the worker, from handing it a message until its
    // next message is taken: the runs are charged the worker's own time in
    // it (what the exchange is told to charge) and the program's thread's
    // processor time in it but for its Aside parts (serving the window's
    // events while it waits, looking at the worker), and whatever else
    // passed on the clock meanwhile (the program waiting, however long the
    // system held it) is given back at its end. So a script that only calls
    // host functions is charged each call's work on both sides, and meets
    // its limit as a loop of arithmetic does. Both are counted in
    // microseconds and charged in whole milliseconds as they add up: a call
    // takes a fraction of one.
    class WorkerTime
    {
    public:
        WorkerTime();
        ~WorkerTime();
        WorkerTime(const WorkerTime&) = delete;
        WorkerTime& operator=(const WorkerTime&) = delete;
        // The worker's own time in the exchange, in milliseconds (as the
        // clock counts: a test's clock in its ticks).
        void charge(long long ms);

    private:
        long long m_startUs;
        long long m_programFromUs;
        long long m_charged = 0;
    };
    // The program's processor time, from construction to destruction, that
    // the exchange with the worker under way is not charged: its serving of
    // the window's events while it waits (a repaint, a click on Stop), and
    // its looks at the worker's time and memory, which come with the real
    // time the wait lasts (a worker held from running is looked at as
    // often), not with the code's work. Nothing outside an exchange.
    class Aside
    {
    public:
        Aside();
        ~Aside();
        Aside(const Aside&) = delete;
        Aside& operator=(const Aside&) = delete;

    private:
        long long m_fromUs;
    };
    // The processor time of the program's thread, in milliseconds, that
    // the program's own time is judged by; nullptr puts back the thread's
    // real one. Returns the source it replaces (tests). On a test's clock
    // (set_time_source) the program's time is judged so only when a test
    // set this source too: otherwise the clock's ticks are what is charged.
    static TimeSource set_processor_time_source(TimeSource source);
    // Whether a clock other than the real one is set: the worker then runs
    // a clock that moves on by one at every look, from the program's.
    static bool is_ticking();
    // Moves the clock on to `clock` at least (the worker's clock, seen in
    // its message, when ticking).
    static void advance_to(long long clock);

    // One evaluating engine, from construction to destruction. `text` is
    // what it evaluates: in a sweep, a text whose run takes more than half
    // of the sweep's time is not run again in that sweep. `started` is when
    // its time began (now() before the engine was built, so that building
    // it counts), -1 for now.
    //
    // In the program a Run has no engine (its engine is in the worker):
    // it keeps the run's time and its sweep's, and is told how the
    // evaluation ended (set_stopped). In the worker a Run has its engine
    // and the time the program gave it (`allowance`, -1 in the program).
    class Run
    {
    public:
        Run(QScriptEngine* engine, bool expression, const std::string& text = std::string(), long long started = -1,
            long long allowance = -1);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        // The run was aborted because its time was up.
        bool stopped() const;
        // The user cancelled a prompt of the run (see cancel).
        bool cancelled() const;
        // It was stopped because the time of its sweep was used up, not by
        // its own limit: the text is not remembered as stopped.
        bool stopped_by_sweep() const;
        // An expression stopped after the run around it (a script that set
        // a variable) left it less than half of its own limit: stopped in
        // its first moments, by the time the script had used, not by its
        // own. The text is not remembered as stopped.
        bool stopped_short() const;
        // The script line at which it was stopped, -1 when unknown.
        int stopped_line() const;
        // The line of the last exception thrown with no handler to catch
        // it, -1 when none (the engine's own line is 0 for a thrown plain
        // value while the watch listens).
        int uncaught_line() const;
        // The evaluation was stopped at its time limit, at the line.
        void set_stopped(int line);
        // It was not run, or was ended, by something that is no doing of
        // its code (the worker's start, a kill from outside, the user): the
        // text is not remembered as having used most of its sweep's time.
        void set_not_its_doing();

    private:
        int m_index;
        QScriptEngine* m_engine;
        std::unique_ptr<QScriptEngineAgent> m_agent;
        std::unique_ptr<QTimer> m_timer;
        std::string m_text;
    };

    // A trigger sweep, from construction to destruction (see above). A
    // sweep opened while another sweep or a run is under way joins it.
    class Sweep
    {
    public:
        Sweep();
        ~Sweep();
        Sweep(const Sweep&) = delete;
        Sweep& operator=(const Sweep&) = delete;
        // It is the outermost sweep, not one that joined another.
        bool outermost() const { return m_outer; }

    private:
        bool m_outer;
    };

    // The time between construction and destruction does not count.
    class Pause
    {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    };

    // A number for the outermost sweep open, a new one for each; 0 when none
    // is open.
    static long long current_sweep();
    // Script runs under way (expressions not counted).
    static int script_depth();
    // Any engine evaluating.
    static bool running();
    // The time of the innermost run is up: the caller stops at once.
    static bool expired();
    // Aborts the innermost engine when its time is up or the run was
    // cancelled (the timer's and the agent's step).
    static void check();
    // Ends every run under way, as cancelled: the user said no to a prompt.
    static void cancel();
    // The time the innermost run has left (0 when it is up or there is no
    // run), and whether it was cancelled: told to the worker with every
    // answer to it.
    static long long time_left();
    static bool cancelled();
    // Gives the innermost run `ms` from now (the worker, told by the
    // program).
    static void set_time_left(long long ms);
    // Counts an address a script opens: the number counted before it in
    // the same sweep (or outermost run outside one), or -1 once the user
    // refused one there.
    static int count_address();
    static void refuse_addresses();

    // Texts stopped before: a script text (script true) or an expression,
    // with the reason it was stopped ("" when it was not).
    static bool is_stopped(const std::string& text, bool script);
    static std::string stopped_reason(const std::string& text, bool script);
    static void mark_stopped(const std::string& text, bool script, const std::string& reason);
    static void forget_stopped();
    // Texts that used most of the open sweep's time in one run.
    static bool is_spent(const std::string& text, bool script);
    static void mark_spent(const std::string& text, bool script);
    // Why an outermost run of the text may not start now, "" when it may:
    // the text was stopped before (the reason it was), or, in a sweep, it is
    // spent or the sweep's time is used up. A nested run is refused only for
    // a text stopped before (it takes its time from the run around it).
    static std::string check_start(const std::string& text, bool script);
    // Notes a script or an expression (named for the user) that the open
    // sweep's limit kept from running or cut short: the outermost sweep's
    // end warns, naming them.
    static void note_cut(const std::string& what);

    // The user stopped the code of the open sweep: every outermost run that
    // would start in it from now on is refused (C_SweepUserStopMessage).
    // Nothing when no sweep is open.
    static void stop_sweep();
    // A script (by its name) that the open sweep left not run, or whose run
    // the user stopped, and why; counted while the outermost sweep is open.
    struct Left
    {
        std::string script;
        std::string why;
        int count;
    };
    static void note_script_left(const std::string& script, const std::string& why);
    // What the open sweep left, in the order first noted.
    static std::vector<Left> scripts_left();
};
