/*
 * Sets the caller's flag through a stored pointer, so the flag must outlive the guard; ending the
 * guard writes false whatever the flag held before.
 */
#include "LibCore/ptrarray/wzscopeguard.h"

#include "LibCore/diagnostics/wzdump.h"

WZScopeGuard::WZScopeGuard(bool& flag)
    : m_flag(&flag)
{
    set_defaults(false);
    *m_flag = true;
}

WZScopeGuard::~WZScopeGuard()
{
    *m_flag = false;
}

void WZScopeGuard::set_defaults(bool)
{
}

std::ostream& WZScopeGuard::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZScopeGuard", os, indent);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZScopeGuard& guard)
{
    return guard.dump(os, 0);
}
