/*
 * Forwards locking to a Qt mutex; copying, assigning and comparing never touch the lock state, so
 * an object with such a member can be copied or compared while its lock is held.
 */
#include "LibComms/thread/wzmutex.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

#include <ostream>

WZMutex::WZMutex() = default;

WZMutex::WZMutex(const WZMutex&)
{
}

WZMutex::~WZMutex() = default;

WZMutex& WZMutex::operator=(const WZMutex&)
{
    return *this;
}

bool WZMutex::operator==(const WZMutex&) const
{
    return true;
}

int WZMutex::lock()
{
    m_mutex.lock();
    return WZErrC_ok;
}

int WZMutex::unlock()
{
    m_mutex.unlock();
    return WZErrC_ok;
}

bool WZMutex::try_lock(int ms)
{
    return m_mutex.tryLock(ms);
}

std::ostream& WZMutex::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZMutex", os, indent);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZMutex& mutex)
{
    return mutex.dump(os, 0);
}
