#pragma once

#include "LibDate/date/wzduration.h"

#include <iosfwd>

// How far a piece of work has come: its whole duration, the part done and
// the completion in percent; components can be summed into one value.
// Stored form: the duration's stored form, "%.12f" of the percent, "@".
class WZProgress
{
public:
    static const WZProgress C_Zero;

    WZProgress();
    WZProgress(const WZProgress& other);
    virtual ~WZProgress();

    WZProgress& operator=(const WZProgress& other);
    bool operator==(const WZProgress& other) const;
    bool operator!=(const WZProgress& other) const;

    void set_defaults();
    void clear();
    void set_completion(double percent);
    void set_duration(const WZDuration& duration);
    void add_component(const WZProgress& other);

    double get_completion() const { return m_completion; }
    const WZDuration& get_duration() const { return m_duration; }
    const WZDuration& get_completed() const { return m_completed; }
    WZDuration get_remaining() const { return m_duration - m_completed; }
    int get_addcount() const { return m_addCount; }

    virtual void dump(std::ostream& out, int indent) const;

private:
    WZDuration m_duration;
    WZDuration m_completed;
    double m_completion;
    int m_addCount;
};

std::ostream& operator<<(std::ostream& out, const WZProgress& progress);
std::istream& operator>>(std::istream& in, WZProgress& progress);
