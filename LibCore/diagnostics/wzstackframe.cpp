/*
 * Times traced calls and gathers them into a per-function profile. A frame takes its start from
 * the processor clock when it is built with a name, stop() fixes its length, and add_call() then
 * enters it in the callee map of the frame that called it. merge() folds further calls of the same
 * function into one record, and display_profile() prints totals and per-call averages from that
 * record. Both maps go through add_reference(), so each name has one entry holding summed calls
 * and time.
 */
#include "LibCore/diagnostics/wzstackframe.h"

#include "LibCore/diagnostics/wzdebug.h"
#include "LibCore/diagnostics/wzdump.h"

#include <ctime>
#include <ostream>
#include <sstream>

namespace {

double clock_seconds_since(long start)
{
    // Dividing by a million takes clock() ticks as microseconds, as POSIX fixes CLOCKS_PER_SEC:
    // 1500000 ticks after start give 1.5 seconds. Time the process sleeps is not counted.
    return static_cast<double>(static_cast<long>(clock()) - start) / 1000000.0;
}

// The default stream format applies, so a double keeps six significant digits (0.123456789 becomes
// 0.123457) and a bool becomes 1 or 0.
template <typename T>
std::string as_text(const T& value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

WZStackFrame::WZStackFrame()
{
    set_defaults();
}

WZStackFrame::WZStackFrame(const std::string& name, bool silent, const WZStackFrame* caller)
{
    set_defaults();
    m_name = name;
    m_startTime = static_cast<long>(clock());
    m_silent = silent;
    // The caller is normally still running here, so its reference takes the time it has used up to
    // this entry, not its final duration.
    if (caller)
        add_caller(*caller);
}

WZStackFrame::WZStackFrame(const WZStackFrame& other)
{
    set_defaults();
    *this = other;
}

WZStackFrame::~WZStackFrame() = default;

WZStackFrame& WZStackFrame::operator=(const WZStackFrame& other)
{
    m_name = other.m_name;
    m_startTime = other.m_startTime;
    m_duration = other.m_duration;
    m_count = other.m_count;
    m_silent = other.m_silent;
    m_callers = other.m_callers;
    m_callees = other.m_callees;
    return *this;
}

bool WZStackFrame::operator==(const WZStackFrame& other) const
{
    return m_name == other.m_name && m_startTime == other.m_startTime && m_duration == other.m_duration
           && m_count == other.m_count && m_silent == other.m_silent;
}

void WZStackFrame::set_defaults(bool)
{
    m_name.clear();
    m_startTime = 0;
    m_duration = 0.0;
    // A new frame stands for one call, so the count never starts at 0 and display_profile() can
    // divide by it. Merging into a default frame includes this 1 in the sum.
    m_count = 1;
    m_silent = false;
}

double WZStackFrame::stop()
{
    m_duration = clock_seconds_since(m_startTime);
    return m_duration;
}

double WZStackFrame::get_duration() const
{
    if (m_duration > 0)
        return m_duration;
    return clock_seconds_since(m_startTime);
}

double WZStackFrame::get_self_duration() const
{
    double self = get_duration();
    // Only the time of direct callees is taken off, since theirs already includes what they
    // called: a call of 2.0 seconds with callees of 0.5 and 0.7 keeps 0.8 for itself.
    for (const auto& callee : m_callees)
        self -= callee.second.get_spent();
    return self;
}

void WZStackFrame::add_reference(RefMap& map, const WZStackReference& reference)
{
    // The first reference under a name is copied in, and later ones are summed into it: two calls
    // of 0.2 and 0.3 seconds leave one entry with 2 calls and 0.5 seconds.
    auto found = map.find(reference.get_name());
    if (found == map.end())
        map.emplace(reference.get_name(), reference);
    else
        found->second.add(reference);
}

void WZStackFrame::add_caller(const WZStackFrame& frame)
{
    add_reference(m_callers, WZStackReference(frame));
}

// The callee's duration is read at this moment, so stop() it first; a frame still running is
// entered with its time so far.
void WZStackFrame::add_call(const WZStackFrame& frame)
{
    add_reference(m_callees, WZStackReference(frame));
}

void WZStackFrame::add_caller(const WZStackReference& reference)
{
    add_reference(m_callers, reference);
}

void WZStackFrame::add_call(const WZStackReference& reference)
{
    add_reference(m_callees, reference);
}

void WZStackFrame::merge(const WZStackFrame& other)
{
    // A merged record covers several calls and has no single start. Its time is the sum of the
    // stored durations, so both frames must be stopped before they are merged.
    m_startTime = 0;
    m_count += other.m_count;
    m_duration += other.m_duration;
    for (const auto& caller : other.m_callers)
        add_caller(caller.second);
    for (const auto& callee : other.m_callees)
        add_call(callee.second);
}

void WZStackFrame::display_profile(std::ostream& os) const
{
    // The columns and their borders add up to 79 characters, the width of the ruler line; change
    // them together.
    static const char* const C_Left = "| %-49s | %3s | %7s | %7s |\n";
    static const char* const C_Right = "| %49s | %3s | %7s | %7s |\n";
    const double self = get_self_duration();
    os << std::string(79, '=') << "\n";
    os << WZDebug::strprintf(C_Left, m_name.c_str(), WZDebug::strprintf("%d", m_count).c_str(),
                             WZDebug::strprintf("%.5f", m_duration).c_str(), WZDebug::strprintf("%.5f", self).c_str());
    // The second row holds averages per call: 4 calls with 2.0 seconds in total print 0.50000.
    os << WZDebug::strprintf(C_Right, " ", "1", WZDebug::strprintf("%.5f", m_duration / m_count).c_str(),
                             WZDebug::strprintf("%.5f", self / m_count).c_str());
    for (const auto& caller : m_callers)
        os << WZDebug::strprintf(C_Right, caller.first.c_str(),
                                 WZDebug::strprintf("%d", caller.second.get_calls()).c_str(), " ", " ");
    // Callee figures are per call of this function too. The call count is an integer division, so
    // 5 calls spread over 2 runs print as 2, and a callee reached in fewer than half of the runs
    // prints 0.
    for (const auto& callee : m_callees)
        os << WZDebug::strprintf(C_Right, callee.first.c_str(),
                                 WZDebug::strprintf("%d", callee.second.get_calls() / m_count).c_str(),
                                 WZDebug::strprintf("%.5f", callee.second.get_spent() / m_count).c_str(), " ");
}

std::ostream& WZStackFrame::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZStackFrame", os, indent);
    dumper.add_entry("m_name", m_name, -1);
    dumper.add_entry("m_startTime", as_text(m_startTime), -1);
    dumper.add_entry("m_duration", as_text(m_duration), -1);
    dumper.add_entry("m_count", as_text(m_count), -1);
    dumper.add_entry("m_silent", as_text(m_silent), -1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZStackFrame& frame)
{
    return frame.dump(os, 0);
}
