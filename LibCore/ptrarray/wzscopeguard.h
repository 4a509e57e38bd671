#pragma once

#include <ostream>

// Sets a flag to true for the lifetime of the guard and to false when the
// guard ends, on every way out (a re-entrancy guard).
class WZScopeGuard
{
public:
    explicit WZScopeGuard(bool& flag);
    virtual ~WZScopeGuard();

    WZScopeGuard(const WZScopeGuard&) = delete;
    WZScopeGuard& operator=(const WZScopeGuard&) = delete;

    void set_defaults(bool withBase = true);
    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    bool* m_flag;
};

std::ostream& operator<<(std::ostream& os, const WZScopeGuard& guard);
