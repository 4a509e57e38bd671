#include "LibComms/cloud/wzreferenceclock.h"

#include "LibDate/date/wzduration.h"

#include <mutex>

namespace {

// What the latest observation found.
struct Observed
{
    std::mutex mutex;
    bool known = false;
    // This clock minus the reference, in microseconds.
    long long offset = 0;
    // The clock has been found ahead and that was told.
    bool told = false;
    // What the reference is, as the user knows it.
    std::string of;
};

Observed& observed()
{
    static Observed state;
    return state;
}

constexpr long long C_Micros = 1000000;

long long micros(const WZDuration& span)
{
    return (static_cast<long long>(span.get_days()) * WZDate::C_DaySecs + span.get_seconds()) * C_Micros
           + span.get_micro();
}

bool is_ahead(long long offset)
{
    return offset > WZReferenceClock::C_AheadLimitSecs * C_Micros;
}

} // namespace

void WZReferenceClock::observe(const WZDate& reference, const WZDate& local, const std::string& of)
{
    if (!reference.is_ok() || !local.is_ok())
        return;
    const long long offset = micros(local - reference);
    Observed& state = observed();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.known = true;
    state.offset = offset;
    state.of = of;
    // Found right again, a clock that runs ahead once more is told again.
    if (!is_ahead(offset))
        state.told = false;
}

WZDate WZReferenceClock::bound(const WZDate& clock)
{
    Observed& state = observed();
    long long offset = 0;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.known || !is_ahead(state.offset) || !clock.is_ok())
            return clock;
        offset = state.offset;
    }
    const long long back = offset - C_AheadLimitSecs * C_Micros;
    return clock - WZDuration(0, static_cast<long>(back / C_Micros), static_cast<int>(back % C_Micros));
}

bool WZReferenceClock::ahead()
{
    Observed& state = observed();
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.known && is_ahead(state.offset);
}

std::string WZReferenceClock::take_news()
{
    Observed& state = observed();
    long long offset = 0;
    std::string of;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.known || !is_ahead(state.offset) || state.told)
            return std::string();
        state.told = true;
        offset = state.offset;
        of = state.of;
    }
    const long long minutes = offset / (60 * C_Micros);
    std::string by;
    if (minutes >= 2 * 24 * 60)
        by = std::to_string(minutes / (24 * 60)) + " days";
    else if (minutes >= 2 * 60)
        by = std::to_string(minutes / 60) + " hours";
    else
        by = std::to_string(minutes) + " minutes";
    return "The clock of this device is " + by + " ahead of the clock of " + of
           + ". Until it is set right, changes made here count as made no later than an hour after the time of " + of
           + ", so that a change made after them on another device still wins.";
}

void WZReferenceClock::reset()
{
    Observed& state = observed();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.known = false;
    state.offset = 0;
    state.told = false;
    state.of.clear();
}
