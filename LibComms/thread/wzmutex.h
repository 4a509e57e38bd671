#pragma once

#include <QMutex>

#include <iosfwd>

// A plain, non-recursive lock with a timed try. Locking it twice from the
// same thread without unlocking blocks for good.
class WZMutex
{
public:
    WZMutex();
    // A copy is a new, unlocked mutex: the lock itself is never shared.
    WZMutex(const WZMutex& other);
    virtual ~WZMutex();

    // Copies nothing.
    WZMutex& operator=(const WZMutex& other);
    bool operator==(const WZMutex& other) const;

    // Blocks until the lock is taken; always WZErrC_ok.
    int lock();
    // Releases the lock; always WZErrC_ok.
    int unlock();
    // Tries to take the lock for at most `ms` milliseconds (a negative time
    // waits without limit); true when taken.
    bool try_lock(int ms);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    QMutex m_mutex;
};

std::ostream& operator<<(std::ostream& os, const WZMutex& mutex);
