/*
 * Carries one notification as a plain value that the list copies, compares, sorts and snoozes.
 * Construction first resets the fields through set_defaults, so a default item has an empty
 * message, scheme -1, priority 0 and a blank date. Equality leaves the priority out, and the two
 * static comparators answer 1 or 0 for a pair, not negative, zero or positive. Printing goes
 * through the virtual dump, which the stream operator calls at indent 0.
 */
#include "LibGui/base/wznotifyitem.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"

#include <ostream>
#include <sstream>

WZNotifyItem::WZNotifyItem()
{
    set_defaults(true);
}

WZNotifyItem::WZNotifyItem(const std::string& message, const WZId& object, int scheme, double priority,
                           const WZDate& schedule)
{
    set_defaults(true);
    // Kept whole: two messages that differ only past the part shown are two
    // notifications (and a snooze of one holds only that one). What shows
    // it cuts it (wz_short_text).
    m_message = message;
    m_objectId = object;
    m_scheme = scheme;
    m_priority = priority;
    m_schedule = schedule;
}

WZNotifyItem::WZNotifyItem(const WZNotifyItem& other) = default;

WZNotifyItem::~WZNotifyItem() = default;

WZNotifyItem& WZNotifyItem::operator=(const WZNotifyItem& other) = default;

bool WZNotifyItem::operator==(const WZNotifyItem& other) const
{
    return m_message == other.m_message && m_objectId == other.m_objectId && m_scheme == other.m_scheme
           && m_schedule == other.m_schedule;
}

void WZNotifyItem::set_defaults(bool)
{
    m_message.clear();
    m_objectId = WZId();
    m_scheme = -1;
    m_priority = 0.0;
    m_schedule = WZDate(WZDate::E_Blank);
}

int WZNotifyItem::compare_priority(const WZNotifyItem& a, const WZNotifyItem& b)
{
    // Priorities 2 and 5 give 1, 5 and 2 give 0, and 3 and 3 give 1; the equal case must stay 1
    // for the sort to keep ties in their order.
    return a.m_priority <= b.m_priority ? 1 : 0;
}

int WZNotifyItem::compare_scheme(const WZNotifyItem& a, const WZNotifyItem& b)
{
    return a.m_scheme >= b.m_scheme ? 1 : 0;
}

void WZNotifyItem::dump(std::ostream& os, int indent) const
{
    WZDump d("WZNotifyItem", os, indent);
    d.add_entry("m_message", m_message);
    m_objectId.dump(d.write_heading("m_objectId"), indent + 1);
    d.add_entry("m_objectId", m_objectId.to_string());
    d.add_entry("m_scheme", wz_int_to_string(m_scheme));
    d.add_entry("m_priority", wz_double_to_string(m_priority));
    std::ostringstream schedule;
    schedule << m_schedule;
    d.add_entry("m_schedule", schedule.str());
}

std::ostream& operator<<(std::ostream& os, const WZNotifyItem& item)
{
    item.dump(os, 0);
    return os;
}
