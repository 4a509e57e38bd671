#include "LibComms/thread/wzcondvar.h"
#include "LibComms/thread/wzmutex.h"
#include "LibComms/thread/wzmutexlocker.h"
#include "LibComms/thread/wzthread.h"
#include "LibCore/diagnostics/wzdebug.h"
#include "LibCore/error/wzerror.h"

#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// A thread whose work is a test-supplied function of the thread itself.
class TestThread : public WZThread
{
public:
    std::function<int(TestThread&)> work;
    bool wakeOnStop = false;
    WZCondVar wake;
    std::atomic<bool> leftLoop{false};
    std::atomic<int> seenId{-1};

    ~TestThread() override { stop_thread(); }

    // The standard background loop: wait for a wake-up with a time-out,
    // check the stop flag after every wake.
    int wait_loop(int waitMs)
    {
        seenId = thread_id();
        while (!is_stopping())
            wake.wait_signal(waitMs);
        leftLoop = true;
        return WZErrC_ok;
    }

protected:
    int func() override { return work ? work(*this) : WZErrC_ok; }
    // A signal sent just before the loop reaches its wait is lost, so keep
    // signalling (for a bounded time) until the loop has seen the request.
    void wake_thread() override
    {
        if (!wakeOnStop)
            return;
        for (int i = 0; i < 3000 && !leftLoop; ++i) {
            wake.send_signal();
            QThread::msleep(1);
        }
    }
};

// Waits, for at most ten seconds, until the thread has entered its loop.
bool entered_loop(const TestThread& thread)
{
    QElapsedTimer timer;
    timer.start();
    while (thread.seenId == -1) {
        if (timer.elapsed() > 10000)
            return false;
        QThread::msleep(1);
    }
    return true;
}

// Stops a looping thread the way owners do.
void stop_loop(TestThread& thread)
{
    thread.mark_stop();
    thread.wake.send_signal();
    thread.wait_thread();
}

// Keeps the expected error records off the standard error stream and
// leaves no record pending.
struct QuietErrors
{
    QuietErrors() { get_wzerror()->set_stream(nullptr, WZErrSeverityAll); }
    ~QuietErrors()
    {
        get_wzerror()->set_stream(&std::cerr, WZErrSeverityAll);
        get_wzerror()->set_stream(nullptr, WZErrSeverityLog);
        get_wzerror()->clear_all();
    }
};

} // namespace

TEST(WZThread, NumbersThreadObjectsAndTellsThreadsApart)
{
    TestThread a;
    TestThread b;
    EXPECT_EQ(b.get_thread_id(), a.get_thread_id() + 1);
    WZThread copy(a);
    EXPECT_EQ(copy.get_thread_id(), b.get_thread_id() + 1); // a copy is a new thread object
    EXPECT_EQ(WZThread::thread_id(), 0);

    a.work = [](TestThread& self) { return self.wait_loop(1000); };
    a.start_thread();
    ASSERT_TRUE(entered_loop(a));
    EXPECT_EQ(a.seenId, a.get_thread_id());
    EXPECT_TRUE(a.is_running());
    stop_loop(a);
    EXPECT_FALSE(a.is_running());
    EXPECT_TRUE(a.leftLoop);

    std::ostringstream os;
    os << a;
    EXPECT_EQ(os.str(), "WZThread\n threadId: " + std::to_string(a.get_thread_id()) + "\n");
}

TEST(WZThread, StartsAtTheChosenPriority)
{
    const struct
    {
        int priority;
        QThread::Priority expected;
    } cases[] = {
        {WZThread::PriorityInherit, QThread::InheritPriority},
        {WZThread::PriorityTimeCritical, QThread::TimeCriticalPriority},
        {WZThread::PriorityLowest, QThread::LowestPriority},
        {WZThread::PriorityIdle, QThread::IdlePriority},
        {7, QThread::InheritPriority},
        {-2, QThread::InheritPriority},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priority);
        TestThread thread;
        thread.work = [](TestThread& self) { return self.wait_loop(1000); };
        EXPECT_EQ(thread.start_thread(c.priority), WZErrC_ok);
        EXPECT_EQ(thread.priority(), c.expected) << c.priority;
        stop_loop(thread);
    }
}

TEST(WZThread, KeepsTheResultOfItsWorkAsStatus)
{
    QuietErrors quiet;
    const struct
    {
        std::function<int(TestThread&)> work;
        int code;
        int severity;
        bool raised;
        const char* why;
    } cases[] = {
        {[](TestThread&) { return WZErrC_ok; }, WZErrC_ok, 0, false, "success"},
        {[](TestThread&) { return wzwarning(WZErrC_InvalidValue, wzlocation(__FILE__, __LINE__), "warned"); },
         WZErrC_InvalidValue, 2, true, "warning"},
        {[](TestThread&) { return WZErrDetails::compute_combination(WZErrC_InvalidValue, 2); }, WZErrC_InvalidValue, 2,
         false, "warning value without a record"},
        {[](TestThread&) { return wzerror(WZErrC_InvalidState, wzlocation(__FILE__, __LINE__), "thrown"); },
         WZErrC_InvalidState, 3, true, "error record"},
        {[](TestThread&) -> int {
             WZErrDetails record;
             record.set_code(WZErrC_InvalidState);
             record.set_severity(WZErrSeverityError);
             throw record;
         },
         WZErrC_InvalidState, 3, false, "error record not pending"},
        {[](TestThread&) -> int { throw std::runtime_error("boom"); }, WZErrC_Error, 3, true, "other exception"},
        {[](TestThread&) -> int { throw 42; }, WZErrC_Error, 3, true, "non-standard exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestThread thread;
        thread.work = c.work;
        thread.start_thread();
        thread.wait_thread();
        EXPECT_EQ(WZErrDetails::compute_code(thread.get_status()), c.code) << c.why;
        EXPECT_EQ(WZErrDetails::compute_severity(thread.get_status()), c.severity) << c.why;
        EXPECT_FALSE(thread.is_stopping()) << c.why;
        if (c.raised) {
            // The pending record carries the location of the thread's run.
            ASSERT_NE(get_wzerror()->error_details(), nullptr) << c.why;
            EXPECT_NE(get_wzerror()->get_location().find("wzthread.cpp"), std::string::npos) << c.why;
        }
        get_wzerror()->clear_all();
    }

    TestThread thread;
    thread.work = [](TestThread&) -> int { throw std::runtime_error("boom"); };
    thread.start_thread();
    thread.wait_thread();
    EXPECT_NE(get_wzerror()->get_details(WZErrAspectSystem).find("boom"), std::string::npos);
}

TEST(WZThread, RunsAFunctionOnAnObject)
{
    static std::atomic<int> calls;
    static WZObject* seen;
    calls = 0;
    seen = nullptr;
    WZObject* marker = reinterpret_cast<WZObject*>(&calls);
    WZThread thread;
    EXPECT_EQ(thread.run_function(marker,
                                  [](WZObject* object) {
                                      seen = object;
                                      ++calls;
                                      return WZErrC_ok;
                                  }),
              WZErrC_ok);
    thread.wait_thread();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, marker);
    EXPECT_EQ(thread.get_status(), WZErrC_ok);
}

TEST(WZThread, WaitingAndStoppingThreads)
{
    TestThread idle;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(idle.wait_thread(), WZErrC_ok); // never started: returns at once
    EXPECT_EQ(idle.stop_thread(), WZErrC_ok);
    // Not after the stop's wait: a bound far from it, in the real time a
    // loaded machine stretches.
    EXPECT_LT(timer.elapsed(), WZThread::C_StopWaitMs / 2);

    // stop_thread lets a waiting loop end by itself: at once when the thread
    // wakes it, else at the end of its current wait.
    const struct
    {
        bool wakeOnStop;
        int waitMs;
        const char* why;
    } cooperative[] = {
        {true, 10000, "woken by the stop"},
        {false, 300, "sees the stop after its wait"},
    };
    for (const auto& c : cooperative) {
        SCOPED_TRACE(c.why);
        TestThread thread;
        thread.wakeOnStop = c.wakeOnStop;
        const int waitMs = c.waitMs;
        thread.work = [waitMs](TestThread& self) { return self.wait_loop(waitMs); };
        thread.start_thread();
        ASSERT_TRUE(entered_loop(thread)) << c.why;
        timer.restart();
        EXPECT_EQ(thread.stop_thread(), WZErrC_ok) << c.why;
        EXPECT_LT(timer.elapsed(), 5000) << c.why;
        EXPECT_FALSE(thread.is_running()) << c.why;
        EXPECT_TRUE(thread.leftLoop) << c.why; // ended by itself, not killed
        EXPECT_FALSE(thread.is_stopping()) << c.why;
    }

    // A thread that never looks at the stop flag is terminated after the wait.
    TestThread stubborn;
    std::atomic<bool> release{false};
    stubborn.work = [&release](TestThread&) {
        while (!release)
            QThread::msleep(2);
        return WZErrC_ok;
    };
    stubborn.start_thread();
    timer.restart();
    EXPECT_EQ(stubborn.stop_thread(100), WZErrC_ok);
    EXPECT_GE(timer.elapsed(), 90);
    EXPECT_FALSE(stubborn.is_running());
    release = true;
}

TEST(WZThread, StartingAThreadRegistersTheThreadIdWithTheTracer)
{
    wzdebug()->set_logfile(wztest::temp_dir() + "/trace.log");
    wzdebug()->enter_function("main side", true, false);
    TestThread thread;
    std::string insideCurrent;
    thread.work = [&insideCurrent](TestThread&) {
        wzdebug()->enter_function("thread side", true, false);
        insideCurrent = wzdebug()->get_current();
        wzdebug()->leave_function();
        return WZErrC_ok;
    };
    thread.start_thread();
    thread.wait_thread();
    EXPECT_EQ(insideCurrent, "thread side");
    EXPECT_EQ(wzdebug()->get_current(), "main side");
    wzdebug()->leave_function();
}

TEST(WZMutex, TimedLocksHonourTheirTimeOut)
{
    WZMutex mutex;
    ASSERT_EQ(mutex.lock(), WZErrC_ok);
    bool triedLocked = true;
    bool plainTry = true;
    qint64 waited = 0;
    std::thread other([&]() {
        QElapsedTimer timer;
        timer.start();
        {
            WZMutexLocker locker(&mutex, 50);
            triedLocked = locker.is_locked();
        } // must not unlock a lock it does not hold
        waited = timer.elapsed();
        plainTry = mutex.try_lock(0);
    });
    other.join();
    EXPECT_FALSE(triedLocked);
    EXPECT_GE(waited, 45);
    EXPECT_FALSE(plainTry); // still held by this thread
    EXPECT_EQ(mutex.unlock(), WZErrC_ok);

    {
        WZMutexLocker locker(&mutex, 50);
        EXPECT_TRUE(locker.is_locked());
        bool freeInside = true;
        std::thread probe([&]() { freeInside = mutex.try_lock(0); });
        probe.join();
        EXPECT_FALSE(freeInside);
    }
    EXPECT_TRUE(mutex.try_lock(0)); // released by the locker
    mutex.unlock();
}

TEST(WZMutexLocker, SetMutexHandsALockOver)
{
    WZMutex first;
    WZMutex second;
    {
        WZMutexLocker locker;
        EXPECT_FALSE(locker.is_locked());
        locker.set_mutex(&first);
        EXPECT_TRUE(locker.is_locked());
        locker.set_mutex(&second); // already has a mutex: nothing happens
        bool firstFree = true;
        bool secondFree = false;
        std::thread probe([&]() {
            firstFree = first.try_lock(0);
            secondFree = second.try_lock(0);
            if (secondFree)
                second.unlock();
        });
        probe.join();
        EXPECT_FALSE(firstFree);
        EXPECT_TRUE(secondFree);
    }
    EXPECT_TRUE(first.try_lock(0));
    first.unlock();

    {
        WZMutexLocker blocking(&first);
        EXPECT_TRUE(blocking.is_locked());
    }
    EXPECT_TRUE(first.try_lock(0));
    first.unlock();
}

TEST(WZCondVar, WaitsHonourTheirTimeOutAndWakeOnASignal)
{
    WZCondVar condvar;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(condvar.wait_signal(100));
    EXPECT_GE(timer.elapsed(), 95);

    // A signal sent before anyone waits is lost.
    condvar.send_signal();
    EXPECT_FALSE(condvar.wait_signal(20));

    std::atomic<bool> done{false};
    std::thread sender([&]() {
        while (!done) {
            condvar.send_signal();
            QThread::msleep(2);
        }
    });
    // Woken by a signal, not by its time-out: a bound far from it.
    timer.restart();
    EXPECT_TRUE(condvar.wait_signal(20000));
    EXPECT_LT(timer.elapsed(), 10000);
    done = true;
    sender.join();

    // A wait with its condition: a condition that came true before the
    // wait (its signal sent while nobody waited) ends the wait at once, by
    // no clock; a signal sent once it comes true during the wait ends it.
    const bool holds = true;
    condvar.send_signal();
    timer.restart();
    EXPECT_TRUE(condvar.wait_signal(-1, [&] { return holds; }));
    EXPECT_LT(timer.elapsed(), 10000);
    std::atomic<bool> flag{false};
    std::thread setter([&]() {
        flag = true;
        condvar.send_signal();
    });
    EXPECT_TRUE(condvar.wait_signal(-1, [&] { return flag.load(); }));
    setter.join();

    std::ostringstream os;
    condvar.dump(os, 2);
    EXPECT_EQ(os.str(), "        WZCondVar\n");
}
