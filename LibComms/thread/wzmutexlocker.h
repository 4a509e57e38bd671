#pragma once

class WZMutex;

// Holds a WZMutex from its construction (or set_mutex) to its destruction.
class WZMutexLocker
{
public:
    // No mutex, not locked: a caller hands such a locker to a function that
    // sets the mutex of the object it returns.
    WZMutexLocker();
    // Locks the mutex (blocking) and holds it.
    explicit WZMutexLocker(WZMutex* mutex);
    // Tries the mutex for at most `ms` milliseconds; is_locked() tells
    // whether the try succeeded.
    WZMutexLocker(WZMutex* mutex, int ms);
    WZMutexLocker(const WZMutexLocker&) = delete;
    WZMutexLocker& operator=(const WZMutexLocker&) = delete;
    // Unlocks the mutex when this locker holds it.
    virtual ~WZMutexLocker();

    // On a locker without a mutex: takes the given one, locks it (blocking)
    // and holds it. On a locker that already has a mutex: does nothing.
    void set_mutex(WZMutex* mutex);
    bool is_locked() const { return m_locked; }

private:
    WZMutex* m_mutex;
    bool m_locked;
};
