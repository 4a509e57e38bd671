#pragma once

#include "LibCore/diagnostics/wzstackreference.h"

#include <iosfwd>
#include <map>
#include <string>

// One traced call, and in a profile the merged record of every call of one
// function. Durations are processor time (clock()) in seconds.
class WZStackFrame
{
public:
    typedef std::map<std::string, WZStackReference> RefMap;

    WZStackFrame();
    // A call entered now; records the caller when one is given.
    WZStackFrame(const std::string& name, bool silent, const WZStackFrame* caller);
    WZStackFrame(const WZStackFrame& other);
    virtual ~WZStackFrame();

    WZStackFrame& operator=(const WZStackFrame& other);
    // Name, start, duration, count and silent flag; not the maps.
    bool operator==(const WZStackFrame& other) const;
    // Resets the plain members; the caller and callee maps stay.
    void set_defaults(bool base = true);

    // Fixes the duration from the processor clock and returns it.
    double stop();
    // The stored duration, or the running time while it is 0.
    double get_duration() const;
    // The duration less the time spent in every callee.
    double get_self_duration() const;

    void add_caller(const WZStackFrame& frame);
    void add_call(const WZStackFrame& frame);
    void add_caller(const WZStackReference& reference);
    void add_call(const WZStackReference& reference);
    // Adds the other record's calls, time, callers and callees to this one.
    void merge(const WZStackFrame& other);

    // Writes this function's block of the profile.
    void display_profile(std::ostream& os) const;

    const std::string& get_name() const { return m_name; }
    bool is_silent() const { return m_silent; }
    int get_count() const { return m_count; }
    const RefMap& get_callers() const { return m_callers; }
    const RefMap& get_callees() const { return m_callees; }

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    static void add_reference(RefMap& map, const WZStackReference& reference);

    std::string m_name;
    long m_startTime;
    double m_duration;
    int m_count;
    bool m_silent;
    RefMap m_callers;
    RefMap m_callees;
};

std::ostream& operator<<(std::ostream& os, const WZStackFrame& frame);
