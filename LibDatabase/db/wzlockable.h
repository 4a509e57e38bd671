#pragma once

#include <atomic>
#include <ostream>

// The edit lock of a database object: lock() is refused while the object is
// locked, whoever holds it and whatever id is asked for; nothing is counted.
class WZLockable
{
public:
    static int WZErrC_ObjectNotLocked;
    static int WZErrC_ObjectLocked;

    WZLockable();
    virtual ~WZLockable();
    virtual void dump(std::ostream& os, int indent) const;

    void set_defaults(bool all);
    int lock(int id);
    int unlock();
    bool is_locked() const;
    int get_lock_id() const;

private:
    // A lock is never copied: a copied object gets a fresh, unlocked lock.
    WZLockable(const WZLockable&) = delete;
    WZLockable& operator=(const WZLockable&) = delete;

    // The state changes by one atomic test-and-set, so two threads can never
    // both take the lock; kept inline because every database object has one.
    std::atomic<int> m_state; // 1 unlocked, 0 locked
    std::atomic<int> m_id;
};
