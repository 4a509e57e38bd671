#pragma once

// Counts one level of nesting (a recursive read or write, an operation run
// inside another) for as long as it lives: the counter is raised when the
// guard is made and lowered when it goes, on every way out, a throw
// included. Readers of outside text check the counter against their limit
// before making a guard, so that nesting without end cannot exhaust the
// stack; the database reads it to tell the outermost object operation.
class WZDepthGuard
{
public:
    explicit WZDepthGuard(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~WZDepthGuard() { --m_depth; }
    WZDepthGuard(const WZDepthGuard&) = delete;
    WZDepthGuard& operator=(const WZDepthGuard&) = delete;

private:
    int& m_depth;
};
