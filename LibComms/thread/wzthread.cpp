#include "LibComms/thread/wzthread.h"

#include "LibComms/thread/wzmutexlocker.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"

#include <QDeadlineTimer>

#include <cxxabi.h>

#include <exception>
#include <ostream>
#include <sstream>

std::atomic<int> WZThread::m_threadIdCount{1};

int WZThread::WZErrC_ThreadStart = get_wzerror()->allocate_code("WZErrC_ThreadStart", "Could not start a new thread.");

WZThread::WZThread()
    : QThread(nullptr)
    , m_status(WZErrC_ok)
    , m_stop(false)
    , m_threadId(0)
    , m_function(nullptr)
    , m_object(nullptr)
{
    set_defaults();
}

WZThread::WZThread(const WZThread&)
    : WZThread()
{
}

WZThread::~WZThread()
{
    stop_thread();
}

WZThread& WZThread::operator=(const WZThread&)
{
    return *this;
}

bool WZThread::operator==(const WZThread&) const
{
    return true;
}

void WZThread::set_defaults(bool)
{
    stop_thread();
    m_status = WZErrC_ok;
    {
        WZMutexLocker lock(&m_mutex);
        m_stop = false;
    }
    m_threadId = m_threadIdCount++;
    m_function = nullptr;
    m_object = nullptr;
}

int WZThread::start_thread(int priority)
{
    wzdebug()->set_thread_fn(&WZThread::thread_id);
    {
        WZMutexLocker lock(&m_mutex);
        m_stop = false;
    }
    QThread::Priority qtPriority = QThread::InheritPriority;
    switch (priority) {
    case PriorityTimeCritical:
        qtPriority = QThread::TimeCriticalPriority;
        break;
    case PriorityLowest:
        qtPriority = QThread::LowestPriority;
        break;
    case PriorityIdle:
        qtPriority = QThread::IdlePriority;
        break;
    default:
        break;
    }
    start(qtPriority);
    return WZErrC_ok;
}

int WZThread::run_function(WZObject* object, ThreadFunction function, int priority)
{
    m_object = object;
    m_function = function;
    return WZ_PASS_ON(start_thread(priority));
}

void WZThread::mark_stop()
{
    WZMutexLocker lock(&m_mutex);
    m_stop = true;
}

bool WZThread::is_stopping()
{
    WZMutexLocker lock(&m_mutex);
    return m_stop;
}

bool WZThread::is_running() const
{
    return isRunning();
}

int WZThread::wait_thread()
{
    if (isRunning())
        wait();
    return WZErrC_ok;
}

int WZThread::stop_thread(int wait_ms)
{
    if (isRunning()) {
        // Cooperative first: a thread killed while it holds a shared lock
        // would leave that lock taken for good.
        mark_stop();
        wake_thread();
        const QDeadlineTimer deadline = wait_ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                    : QDeadlineTimer(wait_ms, Qt::PreciseTimer);
        if (!wait(deadline)) {
            terminate();
            wait();
        }
    }
    WZMutexLocker lock(&m_mutex);
    m_stop = false;
    return WZErrC_ok;
}

int WZThread::thread_id()
{
    const WZThread* thread = dynamic_cast<const WZThread*>(QThread::currentThread());
    return thread ? thread->m_threadId : 0;
}

void WZThread::allow_forced_cancellation()
{
    QThread::setTerminationEnabled(true);
}

// The forced unwinding of a terminated thread carries no object, so the
// reference bound by its catch clause is null by design: the null check of
// the undefined-behaviour sanitizer does not apply here.
#if defined(__GNUC__)
__attribute__((no_sanitize("null")))
#endif
void WZThread::run()
{
    int result = WZErrC_ok;
    try {
        // A warning or a thrown error record becomes the thread's status; a
        // record no longer pending (cleared by another thread meanwhile, or
        // thrown without being raised) never ends as success.
        result = WZ_CATCH_VALUE(func());
    } catch (abi::__forced_unwind&) {
        // The unwinding of a terminated thread must go on.
        throw;
    } catch (...) {
        // Any other exception would end the whole process: record it as
        // this thread's error instead.
        std::string what = "unknown exception";
        try {
            throw;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        try {
            result = wzerror(WZErrC_Error, wzlocation(__FILE__, __LINE__), "Exception in thread %d: %s", m_threadId,
                             what.c_str());
        } catch (WZErrDetails&) {
            result = get_wzerror()->get_value();
        }
    }
    m_status = result;
    WZMutexLocker lock(&m_mutex);
    m_stop = false;
}

int WZThread::func()
{
    if (!m_function)
        return WZErrC_ok;
    return WZ_PASS_ON(m_function(m_object));
}

void WZThread::wake_thread()
{
}

std::ostream& WZThread::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZThread", os, indent);
    std::ostringstream id;
    id << m_threadId;
    dumper.add_entry("m_threadId", id.str(), -1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZThread& thread)
{
    return thread.dump(os, 0);
}
