/*
 * Stamps objects from one atomic counter and keeps the time of the latest increment beside it.
 * mark_update takes a fresh value for the object, while restore_update puts a given stamp back
 * without advancing anything.
 */
#include "LibDatabase/db/wzupdatecounter.h"

#include "LibCore/diagnostics/wzdump.h"

#include <string>

std::atomic<long> WZUpdateCounter::m_mainCounter{0};
std::atomic<time_t> WZUpdateCounter::m_lastTime{std::time(nullptr)};

WZUpdateCounter::WZUpdateCounter()
{
    set_defaults(false);
}

WZUpdateCounter::WZUpdateCounter(const WZUpdateCounter& other)
{
    set_defaults(false);
    *this = other;
}

WZUpdateCounter::~WZUpdateCounter() = default;

WZUpdateCounter& WZUpdateCounter::operator=(const WZUpdateCounter& other)
{
    m_lastUpdate = other.m_lastUpdate;
    return *this;
}

bool WZUpdateCounter::operator==(const WZUpdateCounter& other) const
{
    return m_lastUpdate == other.m_lastUpdate;
}

void WZUpdateCounter::set_defaults(bool)
{
    // Below the counter's start of 0, so an object never marked is not newer than a mark of 0 or
    // even -1.
    m_lastUpdate = -1;
}

long WZUpdateCounter::get_counter(bool increment)
{
    if (!increment)
        return m_mainCounter.load();
    m_lastTime = std::time(nullptr);
    return ++m_mainCounter;
}

void WZUpdateCounter::mark_update()
{
    m_lastUpdate = get_counter(true);
}

void WZUpdateCounter::restore_update(long stamp)
{
    m_lastUpdate = stamp;
}

// Before the first increment this counts from the program's static initialisation, when m_lastTime
// was set.
long WZUpdateCounter::time_since_update() const
{
    return static_cast<long>(std::time(nullptr) - m_lastTime);
}

void WZUpdateCounter::dump(std::ostream& os, int indent) const
{
    WZDump d("WZUpdateCounter", os, indent);
    d.add_entry("m_mainCounter", std::to_string(m_mainCounter.load()));
    d.add_entry("m_lastTime", std::to_string(static_cast<long long>(m_lastTime.load())));
    d.add_entry("m_lastUpdate", std::to_string(m_lastUpdate));
}
