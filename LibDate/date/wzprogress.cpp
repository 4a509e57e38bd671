/*
 * Keeps a duration, the part of it done and the percent done in step with one another. Setting the
 * percent or the duration derives the done part and then, for a positive duration, reads the
 * percent back from it. Adding a component sums durations and done parts and derives the percent
 * from the sums; without a positive total the percent is averaged over the components instead,
 * which is why their number is counted. The text operators carry duration and percent, and reading
 * rebuilds the rest through the two setters.
 */
#include "LibDate/date/wzprogress.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"

#include <istream>
#include <ostream>
#include <sstream>

const WZProgress WZProgress::C_Zero;

WZProgress::WZProgress()
{
    set_defaults();
}

WZProgress::WZProgress(const WZProgress& other)
{
    set_defaults();
    *this = other;
}

WZProgress::~WZProgress() = default;

WZProgress& WZProgress::operator=(const WZProgress& other)
{
    if (this != &other) {
        m_duration = other.m_duration;
        m_completed = other.m_completed;
        m_completion = other.m_completion;
        m_addCount = other.m_addCount;
    }
    return *this;
}

bool WZProgress::operator==(const WZProgress& other) const
{
    // The done part is left out of the comparison while the component count takes part: a sum of
    // one component has count 1 and so differs from the same values set directly.
    return m_duration == other.m_duration && m_completion == other.m_completion && m_addCount == other.m_addCount;
}

bool WZProgress::operator!=(const WZProgress& other) const
{
    return !(*this == other);
}

void WZProgress::set_defaults()
{
    clear();
}

void WZProgress::clear()
{
    // Not WZDuration::C_Zero: this runs while C_Zero of this file is built,
    // and the other file's constant may not exist yet.
    m_duration = WZDuration(0);
    m_completed = WZDuration(0);
    m_completion = 0.0;
    m_addCount = 0;
}

void WZProgress::set_completion(double percent)
{
    m_completion = percent;
    m_completed = m_duration * (percent / 100.0);
    if (m_duration > WZDuration::C_Zero)
        m_completion = (m_completed / m_duration) * 100.0;
    m_addCount = 0;
}

void WZProgress::set_duration(const WZDuration& duration)
{
    m_duration = duration;
    m_completed = duration * (m_completion / 100.0);
    if (duration > WZDuration::C_Zero)
        m_completion = (m_completed / duration) * 100.0;
    m_addCount = 0;
}

void WZProgress::add_component(const WZProgress& other)
{
    m_duration += other.m_duration;
    m_completed += other.m_completed;
    const int before = m_addCount;
    const int count = other.m_addCount;
    // A component that is itself a sum counts with its own number of parts, a plain one as 1.
    m_addCount = count != 0 ? before + count : before + 1;
    if (!(m_duration > WZDuration::C_Zero)) {
        const double added = count != 0 ? count * other.m_completion : other.m_completion;
        // Mean weighted by count: one part at 50 plus a plain one at 100 gives (1 * 50 + 100) / 2
        // = 75. A cleared value has count 0, so its own percent drops out.
        m_completion = (before * m_completion + added) / m_addCount;
    } else {
        m_completion = (m_completed / m_duration) * 100.0;
        if (m_duration * (100.0 - m_completion) == WZDuration::C_Zero)
            m_completion = 100.0;
    }
}

void WZProgress::dump(std::ostream& out, int indent) const
{
    std::ostringstream duration;
    std::ostringstream completed;
    duration << m_duration;
    completed << m_completed;
    WZDump dump("WZProgress", out, indent);
    dump.add_entry("m_duration", duration.str());
    dump.add_entry("m_completed", completed.str());
    dump.add_entry("m_completion", std::to_string(m_completion));
    dump.add_entry("m_addCount", std::to_string(m_addCount));
}

std::ostream& operator<<(std::ostream& out, const WZProgress& progress)
{
    return out << progress.get_duration() << wz_double_to_string(progress.get_completion(), "%.12f") << '@';
}

std::istream& operator>>(std::istream& in, WZProgress& progress)
{
    progress.clear();
    WZDuration duration;
    in >> duration;
    const std::string text = read_stored_run(in, "-.");
    progress.set_duration(duration);
    progress.set_completion(wz_string_to_double(text, 0.0));
    return in;
}
