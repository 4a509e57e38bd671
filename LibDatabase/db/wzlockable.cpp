#include "LibDatabase/db/wzlockable.h"

#include "LibCore/error/wzerror.h"

#include <mutex>
#include <string>

struct WZLockable::Impl
{
    int id = -1;
    int state = 1; // 1 unlocked, 0 locked
    std::mutex mutex;
};

WZLockable::WZLockable() : impl(new Impl)
{
    set_defaults(false);
}

WZLockable::~WZLockable()
{
    delete impl;
}

void WZLockable::set_defaults(bool)
{
    std::lock_guard<std::mutex> guard(impl->mutex);
    impl->id = -1;
    impl->state = 1;
}

int WZLockable::lock(int id)
{
    {
        std::lock_guard<std::mutex> guard(impl->mutex);
        if (impl->state == 1) {
            impl->state = 0;
            impl->id = id;
            return WZErrC_ok;
        }
    }
    return wzerror(WZErrC_ObjectLocked, wzlocation(__FILE__, __LINE__), "Could not lock for ID %d", id);
}

int WZLockable::unlock()
{
    {
        std::lock_guard<std::mutex> guard(impl->mutex);
        if (impl->state == 0) {
            impl->state = 1;
            impl->id = -1;
            return WZErrC_ok;
        }
    }
    return wzerror(WZErrC_ObjectNotLocked, wzlocation(__FILE__, __LINE__), "Object already unlocked.");
}

bool WZLockable::is_locked() const
{
    return impl->state == 0;
}

int WZLockable::get_lock_id() const
{
    return impl->id;
}

void WZLockable::dump(std::ostream& os, int indent) const
{
    const std::string pad(static_cast<size_t>(indent) * 4, ' ');
    os << pad << "WZLockable\n"
       << pad << " id:    " << impl->id << "\n"
       << pad << " state: " << impl->state << "\n";
}
