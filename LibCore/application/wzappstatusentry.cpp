/*
 * Holds a status text, its progress and the time from which it may show. Copying, comparing and
 * dumping all work on the text and percentage and leave the show-at time out.
 */
#include "LibCore/application/wzappstatusentry.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"

// The delay is split into whole seconds and leftover microseconds: 2500000 becomes 2 and 500000.
WZAppStatusEntry::WZAppStatusEntry(const std::string& status, double percentage, int delay)
    : m_status(status)
    , m_percentage(percentage)
    , m_showAt(WZDateUtils::unow() + WZDuration(0, delay / 1000000, delay % 1000000))
{
}

WZAppStatusEntry::WZAppStatusEntry(const WZAppStatusEntry& other)
    : m_percentage(0)
{
    *this = other;
}

WZAppStatusEntry::~WZAppStatusEntry() = default;

// The target keeps its own m_showAt; the copy constructor relies on this function for both copied
// members.
WZAppStatusEntry& WZAppStatusEntry::operator=(const WZAppStatusEntry& other)
{
    m_status = other.m_status;
    m_percentage = other.m_percentage;
    return *this;
}

bool WZAppStatusEntry::operator==(const WZAppStatusEntry& other) const
{
    return m_status == other.m_status && m_percentage == other.m_percentage;
}

void WZAppStatusEntry::set_defaults(bool)
{
    m_status.clear();
    m_percentage = 0;
}

void WZAppStatusEntry::dump(std::ostream& os, int indent) const
{
    WZDump d("WZAppStatusEntry", os, indent);
    d.add_entry("m_status", m_status);
    d.add_entry("m_percentage", std::to_string(m_percentage));
}

std::ostream& operator<<(std::ostream& os, const WZAppStatusEntry& entry)
{
    entry.dump(os, 0);
    return os;
}
