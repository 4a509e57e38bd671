#pragma once

#include "LibComms/thread/wzmutex.h"
#include "LibCore/diagnostics/wzdebug.h"

#include <QThread>

#include <atomic>
#include <iosfwd>

class WZObject;

// A Qt thread whose work is the virtual func(), returning an error value.
// Each thread object gets a number (1, 2, 3 ... in order of creation; the
// main thread is 0). The owner asks the work to end with mark_stop(), wakes
// it and waits with wait_thread(); the work polls is_stopping() after every
// wake-up or time-out.
class WZThread : public QThread
{
public:
    enum E_ThreadPriority { PriorityInherit = 0, PriorityTimeCritical = 1, PriorityLowest = 2, PriorityIdle = 3 };

    typedef int (*ThreadFunction)(WZObject*);

    // How long stop_thread waits for a cooperative end before it terminates.
    static const int C_StopWaitMs = 11000;

    static int WZErrC_ThreadStart;

    WZThread();
    // The copy is a new, idle thread object with a new id.
    WZThread(const WZThread& other);
    // Stops a thread that still runs (see stop_thread).
    ~WZThread() override;

    // Copies nothing.
    WZThread& operator=(const WZThread& other);
    bool operator==(const WZThread& other) const;
    // Stops a running thread, then resets the members and takes a new id.
    void set_defaults(bool base = true);

    // Starts the work on a new thread at the given priority (values outside
    // the enumeration inherit); always WZErrC_ok.
    int start_thread(int priority = PriorityInherit);
    // Runs function(object) as the work; the object is not owned.
    int run_function(WZObject* object, ThreadFunction function, int priority = PriorityInherit);

    void mark_stop();
    bool is_stopping();
    bool is_running() const;
    // Blocks until the thread has finished (at once when not running).
    int wait_thread();
    // Asks a running thread to stop (stop flag and wake_thread), waits up to
    // `wait_ms` for it to end and terminates it only when it has not; then
    // clears the stop flag (a negative wait has no limit). Always WZErrC_ok.
    int stop_thread(int wait_ms = C_StopWaitMs);
    int get_status() const { return m_status; }
    int get_thread_id() const { return m_threadId; }

    // The id of the WZThread running the calling thread, 0 for any other.
    static int thread_id();
    static void allow_forced_cancellation();

    virtual std::ostream& dump(std::ostream& os, int indent) const;

protected:
    void run() override;
    // The work of the thread. The base runs the function of run_function.
    virtual int func();
    // Called by stop_thread after mark_stop: a thread that waits on a
    // condition overrides this to send it, so it sees the request at once.
    virtual void wake_thread();

private:
    std::atomic<int> m_status;
    bool m_stop;
    WZMutex m_mutex;
    int m_threadId;
    ThreadFunction m_function;
    WZObject* m_object;

    static std::atomic<int> m_threadIdCount;
};

std::ostream& operator<<(std::ostream& os, const WZThread& thread);
