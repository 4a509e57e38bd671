// Lower script time limits, and a clock that counts, for the life of a guard.
#pragma once

#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace dbtest {

// Sets the limits of script runs and expressions, and forgets the texts
// stopped before, so that a test sees every stop of its own; the guard's
// end puts the program's limits back. The script worker is started first:
// its start is no run's time, but a cold start (seconds under the
// sanitizers on a loaded machine) would add to the wall time of the first
// run, which tests that bound a run's wall time do not mean to count.
struct ShortLimits
{
    ShortLimits(int run, int expression)
    {
        EXPECT_TRUE(WZScriptWorker::start());
        WZScriptWatch::set_limits(run, expression);
        WZScriptWatch::forget_stopped();
    }
    ~ShortLimits()
    {
        WZScriptWatch::set_limits(WZScriptWatch::C_RunLimitMs, WZScriptWatch::C_ExpressionLimitMs);
        WZScriptWatch::forget_stopped();
    }
    ShortLimits(const ShortLimits&) = delete;
    ShortLimits& operator=(const ShortLimits&) = delete;
};

// The watch's clock for a test: every look at it moves it on by one
// millisecond. The watch looks at every function call of a script, so a
// script's time is the number of calls it makes, on any machine.
class TickingClock
{
public:
    TickingClock()
        : m_previous(WZScriptWatch::set_time_source(&tick))
    {
    }
    ~TickingClock() { WZScriptWatch::set_time_source(m_previous); }
    TickingClock(const TickingClock&) = delete;
    TickingClock& operator=(const TickingClock&) = delete;

    // The watch's clock, which has also taken the time the worker counted
    // (its own ticks, seen in its messages).
    long long now() const { return WZScriptWatch::now(); }
    // Time passing outside the script (a user answering a prompt).
    static void pass(long long ms) { s_now += ms; }
    // The clock as it stands, not moved on by the look.
    static long long ticks() { return s_now; }

private:
    static long long tick() { return ++s_now; }
    static inline long long s_now = 0;
    WZScriptWatch::TimeSource m_previous;
};

// The processor time document code took, from the meter's making until
// used() is asked: the worker's (the one running at the making, read every
// millisecond by a thread of its own: the worker may be ended at any moment,
// and its last reading stands) and the program's thread's (this one, which
// answers the code's host calls). What a run is charged is no more than
// both together, and a loaded machine does not stretch them as it does the
// real time.
class CodeTime
{
public:
    CodeTime()
        : m_pid(WZScriptWorker::worker_pid())
        , m_from(WZProcessInfo::cpu_ms(m_pid))
        , m_programFrom(WZProcessInfo::thread_cpu_ms())
        , m_last(m_from)
        , m_thread([this] {
            while (!m_done) {
                const long long used = WZProcessInfo::cpu_ms(m_pid);
                if (used < 0)
                    return; // gone: its number may be another's
                m_last = used;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    {
    }
    ~CodeTime() { end(); }
    CodeTime(const CodeTime&) = delete;
    CodeTime& operator=(const CodeTime&) = delete;
    // The worker's time so far (the meter goes on).
    long long worker() const { return m_last - m_from; }
    // The program's thread's so far; asked on the thread that made it.
    long long program() const { return WZProcessInfo::thread_cpu_ms() - m_programFrom; }
    // Both, so far.
    long long both() const { return worker() + program(); }
    // Ends the worker's readings: its time, as last read.
    long long end()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return worker();
    }

private:
    const long long m_pid;
    const long long m_from;
    const long long m_programFrom;
    std::atomic<long long> m_last;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The clock of the script worker's bounds (its start, the back-off after a
// start that failed, the deadlines) for a test: the real time, moved on by
// what the test passes, from any thread (a holder of the worker's start).
class WorkerClock
{
public:
    WorkerClock()
        : m_previous(WZScriptWorker::set_time_source(&now))
    {
    }
    ~WorkerClock() { WZScriptWorker::set_time_source(m_previous); }
    WorkerClock(const WorkerClock&) = delete;
    WorkerClock& operator=(const WorkerClock&) = delete;

    static void pass(long long ms) { s_passed += ms; }

private:
    static long long now()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + s_passed;
    }
    static inline std::atomic<long long> s_passed{0};
    WZScriptWorker::TimeSource m_previous;
};

// The processor time of the program's thread, on the ticking clock: every
// tick of it but the time the test holds the thread (hold), as the system
// holds a program on a loaded machine: real time passes, and the program
// uses none of it.
class ProgramHeld
{
public:
    ProgramHeld()
        : m_previous(WZScriptWatch::set_processor_time_source(&used))
    {
    }
    ~ProgramHeld() { WZScriptWatch::set_processor_time_source(m_previous); }
    ProgramHeld(const ProgramHeld&) = delete;
    ProgramHeld& operator=(const ProgramHeld&) = delete;

    static void hold(long long ms)
    {
        s_held += ms;
        TickingClock::pass(ms);
    }

private:
    static long long used() { return TickingClock::ticks() - s_held; }
    static inline long long s_held = 0;
    WZScriptWatch::TimeSource m_previous;
};

// The script worker given a share of a processor, as a machine busy with
// other work gives it: every reading of its use finds C_StepMs passed on the
// worker's clock (WorkerClock), `share` of which it ran and the rest of
// which it waited for a processor. Its memory and the rest are read as
// they are.
class ProcessorShare
{
public:
    static const long long C_StepMs = 1000;
    explicit ProcessorShare(double share)
        : m_previous(WZScriptWorker::set_usage_source(&usage))
    {
        s_share = share;
        s_steps = 0;
    }
    ~ProcessorShare() { WZScriptWorker::set_usage_source(m_previous); }
    ProcessorShare(const ProcessorShare&) = delete;
    ProcessorShare& operator=(const ProcessorShare&) = delete;
    // The time passed on the worker's clock through the readings.
    static long long passed() { return s_steps * C_StepMs; }

private:
    static WZProcessUsage usage(long long pid)
    {
        WZProcessUsage usage = WZProcessInfo::usage(pid);
        ++s_steps;
        WorkerClock::pass(C_StepMs);
        const long long passed = s_steps * C_StepMs;
        usage.ranMs = static_cast<long long>(static_cast<double>(passed) * s_share);
        usage.queuedMs = passed - usage.ranMs;
        usage.state = 'R';
        return usage;
    }
    static inline double s_share = 1;
    static inline long long s_steps = 0;
    WZScriptWorker::UsageSource m_previous;
};

// The script worker read as holding `bytes` more than it does, as one that an
// earlier evaluation left that large (its engine's garbage, memory it has
// not given back); its use of the processors is read as it is.
class LeftHolding
{
public:
    explicit LeftHolding(long long bytes)
        : m_previous(WZScriptWorker::set_usage_source(&usage))
    {
        s_bytes = bytes;
    }
    ~LeftHolding() { WZScriptWorker::set_usage_source(m_previous); }
    LeftHolding(const LeftHolding&) = delete;
    LeftHolding& operator=(const LeftHolding&) = delete;

private:
    static WZProcessUsage usage(long long pid)
    {
        WZProcessUsage usage = WZProcessInfo::usage(pid);
        if (usage.heldBytes > 0)
            usage.heldBytes += s_bytes;
        return usage;
    }
    static inline long long s_bytes = 0;
    WZScriptWorker::UsageSource m_previous;
};

// Counts the evaluations handed to the worker (a script, an expression, a
// pattern run) while it lives.
class HandingsOver
{
public:
    HandingsOver()
        : m_previous(WZScriptWorker::set_step_hook(&step))
    {
        s_count = 0;
    }
    ~HandingsOver() { WZScriptWorker::set_step_hook(m_previous); }
    HandingsOver(const HandingsOver&) = delete;
    HandingsOver& operator=(const HandingsOver&) = delete;
    static int count() { return s_count; }

private:
    static void step(WZScriptWorker::Step step)
    {
        if (step == WZScriptWorker::E_HandingOver)
            ++s_count;
    }
    static inline int s_count = 0;
    WZScriptWorker::StepHook m_previous;
};

} // namespace dbtest
