#pragma once

#include <string>

class QScriptEngine;

// Keeps script runs and expression evaluations bounded. Every engine that
// evaluates registers a Run for the time it evaluates; runs nest (a script
// that calls another script, an expression worked out while a script sets a
// variable). An outermost script run may take C_RunLimitMs, nested runs
// counting towards it; an expression may take C_ExpressionLimitMs and never
// more than what its enclosing run has left. Time spent in a Pause (a
// prompt waiting for the user) does not count. Engines process events while
// they evaluate; a timer then aborts the innermost engine whose time is up,
// and the next tick its caller, until the outermost run has ended.
//
// A text whose run or evaluation was stopped fails at once from then on,
// until the text changes. Everything here belongs to the GUI thread.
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

    static void set_limits(int runMs, int expressionMs);
    static int get_run_limit();
    static int get_expression_limit();

    // One evaluating engine, from construction to destruction.
    class Run
    {
    public:
        Run(QScriptEngine& engine, bool expression);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        // The run was aborted because its time was up.
        bool stopped() const;
        // The script line at which it was stopped, -1 when unknown.
        int stopped_line() const;

    private:
        int m_index;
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

    // Script runs under way (expressions not counted).
    static int script_depth();
    // Any engine evaluating.
    static bool running();
    // The time of the innermost run is up: the caller stops at once.
    static bool expired();
    // Aborts the innermost engine when its time is up (the timer's step).
    static void check();

    // Texts stopped before: a script text (script true) or an expression.
    static bool is_stopped(const std::string& text, bool script);
    static void mark_stopped(const std::string& text, bool script);
    static void forget_stopped();
};
