/*
 * Keeps the running sum of calls and processor time for one name in a frame's caller or callee
 * map. A reference starts at zero, takes in its first frame, and from then on WZStackFrame adds
 * further references of the same name to it.
 */
#include "LibCore/diagnostics/wzstackreference.h"

#include "LibCore/diagnostics/wzstackframe.h"

#include <ostream>

WZStackReference::WZStackReference()
{
    set_defaults();
}

WZStackReference::WZStackReference(const WZStackFrame& frame)
{
    // add() accumulates with +=, so the sums must be zero before it runs.
    set_defaults();
    add(frame);
}

WZStackReference::WZStackReference(const WZStackReference& other)
{
    set_defaults();
    *this = other;
}

WZStackReference::~WZStackReference() = default;

WZStackReference& WZStackReference::operator=(const WZStackReference& other)
{
    m_name = other.m_name;
    m_calls = other.m_calls;
    m_spent = other.m_spent;
    return *this;
}

bool WZStackReference::operator==(const WZStackReference& other) const
{
    return m_name == other.m_name && m_calls == other.m_calls && m_spent == other.m_spent;
}

void WZStackReference::set_defaults(bool)
{
    m_name.clear();
    m_calls = 0;
    m_spent = 0.0;
}

void WZStackReference::add(const WZStackFrame& frame)
{
    m_name = frame.get_name();
    // One frame counts as one call, whatever its own merged count is.
    m_calls += 1;
    m_spent += frame.get_duration();
}

// Nothing compares the names here; WZStackFrame::add_reference() has already found the entry by
// name.
void WZStackReference::add(const WZStackReference& other)
{
    m_calls += other.m_calls;
    m_spent += other.m_spent;
}

std::ostream& WZStackReference::dump(std::ostream& os, int indent) const
{
    // The sign is tested before the cast, because a negative level would turn into a huge size; it
    // gives no padding instead.
    const std::string pad(indent > 0 ? static_cast<size_t>(indent) * 2 : 0, ' ');
    os << pad << "WZStackReference:" << std::endl;
    os << pad << " Name:  " << m_name << std::endl;
    os << pad << " Calls: " << m_calls << std::endl;
    os << pad << " Spent: " << m_spent << std::endl;
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZStackReference& reference)
{
    return reference.dump(os, 0);
}
