/*
 * Locking swaps one atomic state from 1 to 0 and then notes the caller's id; unlocking swaps it
 * back, and either call returns an error when the state is already what it wants.
 */
#include "LibDatabase/db/wzlockable.h"

#include "LibCore/error/wzerror.h"

#include <string>

WZLockable::WZLockable()
    : m_state(1)
    , m_id(-1)
{
    set_defaults(false);
}

WZLockable::~WZLockable() = default;

// Ends a held lock too, whatever its id, and reports nothing.
void WZLockable::set_defaults(bool)
{
    m_id = -1;
    m_state.store(1);
}

int WZLockable::lock(int id)
{
    int unlocked = 1;
    if (m_state.compare_exchange_strong(unlocked, 0)) {
        m_id = id;
        return WZErrC_ok;
    }
    return wzerror(WZErrC_ObjectLocked, wzlocation(__FILE__, __LINE__), "Could not lock for ID %d", id);
}

int WZLockable::unlock()
{
    int locked = 0;
    if (m_state.load() == 0) {
        const int holder = m_id;
        // Cleared while the state is still 0: after the release, this could wipe the id another
        // thread's lock() had just stored.
        m_id = -1;
        if (m_state.compare_exchange_strong(locked, 1))
            return WZErrC_ok;
        m_id = holder;
    }
    return wzerror(WZErrC_ObjectNotLocked, wzlocation(__FILE__, __LINE__), "Object already unlocked.");
}

bool WZLockable::is_locked() const
{
    return m_state.load() == 0;
}

int WZLockable::get_lock_id() const
{
    return m_id;
}

void WZLockable::dump(std::ostream& os, int indent) const
{
    const std::string pad(static_cast<size_t>(indent) * 4, ' ');
    os << pad << "WZLockable\n"
       << pad << " id:    " << m_id.load() << "\n"
       << pad << " state: " << m_state.load() << "\n";
}
