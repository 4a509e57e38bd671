/*
 * Ties a lock to a scope: m_locked records whether this object took the mutex, and the destructor
 * relies on it.
 */
#include "LibComms/thread/wzmutexlocker.h"

#include "LibComms/thread/wzmutex.h"

WZMutexLocker::WZMutexLocker()
    : m_mutex(nullptr)
    , m_locked(false)
{
}

WZMutexLocker::WZMutexLocker(WZMutex* mutex)
    : m_mutex(nullptr)
    , m_locked(false)
{
    set_mutex(mutex);
}

WZMutexLocker::WZMutexLocker(WZMutex* mutex, int ms)
    : m_mutex(mutex)
    , m_locked(false)
{
    if (m_mutex)
        m_locked = m_mutex->try_lock(ms);
}

WZMutexLocker::~WZMutexLocker()
{
    // After a failed timed try the mutex is set but not held; unlocking it then would release
    // another holder's lock.
    if (m_mutex && m_locked) {
        try {
            m_mutex->unlock();
        } catch (...) {
            // A destructor must not throw; the lock is gone either way.
        }
    }
}

void WZMutexLocker::set_mutex(WZMutex* mutex)
{
    if (m_mutex || !mutex)
        return;
    m_mutex = mutex;
    m_mutex->lock();
    m_locked = true;
}
