/*
 * Keeps the current notifications in priority order and works out, cycle by cycle, what has
 * appeared and what has gone. reset() turns the current items into the previous ones and lists
 * them all as removed; add() then puts back those still offered, filling m_new and emptying
 * m_removed as it goes, and pop_new() and pop_removed() hand the differences out. Snooze records
 * sit in m_snooze and make add() pass over a match. Schemes decide which future item is held, and
 * their levels and the tray choice go to and from the settings store.
 */
#include "LibGui/base/wznotifylist.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDate/date/wzdateutils.h"

#include <ostream>

const char* const WZNotifyList::C_SystemTraySetting = "UseSystemTray";

namespace {

// The same notification, whatever its scheme, priority or due time: how a
// snooze record (message, object) matches.
bool same_notification(const WZNotifyItem& item, const std::string& message, const WZId& object)
{
    return item.get_message() == message && item.get_object_id() == object;
}

template <typename T>
void dump_array(WZDump& d, const char* name, const WZPtrArray<T>& array, int indent)
{
    for (int i = 0; i < array.size(); ++i)
        array[i]->dump(d.write_heading(name, i), indent + 1);
}

} // namespace

WZNotifyList::WZNotifyList()
{
    set_defaults(false);
}

WZNotifyList::WZNotifyList(const WZNotifyList& other)
{
    set_defaults(false);
    *this = other;
}

WZNotifyList::~WZNotifyList() = default;

WZNotifyList& WZNotifyList::operator=(const WZNotifyList& other)
{
    if (this == &other)
        return *this;
    m_notification = other.m_notification;
    m_previous = other.m_previous;
    m_new = other.m_new;
    m_removed = other.m_removed;
    m_scheduled = other.m_scheduled;
    m_scheme = other.m_scheme;
    m_snooze = other.m_snooze;
    m_trayIcon = other.m_trayIcon;
    m_useTray = other.m_useTray;
    return *this;
}

bool WZNotifyList::operator==(const WZNotifyList& other) const
{
    return m_notification == other.m_notification && m_previous == other.m_previous && m_new == other.m_new
           && m_removed == other.m_removed && m_scheduled == other.m_scheduled && m_scheme == other.m_scheme
           && m_snooze == other.m_snooze && m_trayIcon == other.m_trayIcon && m_useTray == other.m_useTray;
}

void WZNotifyList::set_defaults(bool)
{
    m_notification.clear();
    m_previous.clear();
    m_new.clear();
    m_removed.clear();
    m_scheduled.clear();
    m_scheme.clear();
    m_snooze.clear();
    m_trayIcon.clear();
    m_useTray = true;
}

int WZNotifyList::initialise()
{
    WZ_RETURN_ON_WARN(read_settings());
    return WZErrC_ok;
}

int WZNotifyList::read_settings()
{
    m_useTray = wz_string_to_bool(wzparam()->get_system_value(C_SystemTraySetting), /*default_value=*/true);
    return WZErrC_ok;
}

int WZNotifyList::write_settings() const
{
    // A settings store that cannot take a value has said so itself; the
    // levels stay in effect for this run either way.
    WZParam* param = wzparam();
    for (int i = 0; i < m_scheme.size(); ++i)
        param->set_system_value(m_scheme[i]->scheme_name(), wz_int_to_string(m_scheme[i]->get_response()));
    param->set_system_value(C_SystemTraySetting, wz_bool_to_string(m_useTray));
    return WZErrC_ok;
}

void WZNotifyList::add_scheme(WZNotifyScheme* scheme)
{
    m_scheme.push_back(scheme);
    if (scheme == nullptr)
        return;
    scheme->set_list_tray_icon(!m_trayIcon.empty());
    const std::string stored = wzparam()->get_system_value(scheme->scheme_name());
    // An empty setting leaves the constructed level. A stored one goes through the same fall-back:
    // 80 without a tray icon becomes 40 for a scheme with a list and 20 for one without.
    if (!stored.empty())
        scheme->set_response(wz_string_to_int(stored, 0));
}

const WZNotifyScheme* WZNotifyList::get_scheme_no(int index) const
{
    return index >= 0 && index < m_scheme.size() ? m_scheme[index] : nullptr;
}

WZNotifyScheme* WZNotifyList::edit_scheme_no(int index)
{
    return index >= 0 && index < m_scheme.size() ? m_scheme[index] : nullptr;
}

WZNotifyScheme* WZNotifyList::get_scheme_id(int id) const
{
    for (int i = 0; i < m_scheme.size(); ++i) {
        if (m_scheme[i]->get_id() == id)
            return m_scheme[i];
    }
    return nullptr;
}

bool WZNotifyList::systray_available() const
{
    if (!m_trayIcon.empty())
        return true;
    for (int i = 0; i < m_scheme.size(); ++i) {
        if (!m_scheme[i]->get_icon().empty())
            return true;
    }
    return false;
}

void WZNotifyList::set_tray_icon(const std::string& path)
{
    m_trayIcon = path;
    // Each scheme works its level out again, so an icon set here can bring a scheme from 40 back
    // to the 80 once asked for, and clearing the path can lower it.
    for (int i = 0; i < m_scheme.size(); ++i)
        m_scheme[i]->set_list_tray_icon(!m_trayIcon.empty());
}

// Everything current counts as gone until add() offers it again. With A and B current, a reset
// followed by adding B and C leaves C in m_new and A in m_removed.
void WZNotifyList::reset()
{
    m_previous.clear();
    m_removed.clear();
    m_scheduled.clear();
    while (!m_notification.empty()) {
        WZNotifyItem* item = m_notification.extract(0);
        m_removed.push_back(new WZNotifyItem(*item));
        m_previous.push_back(item);
    }
    m_new.clear();
}

bool WZNotifyList::is_snoozed(const WZNotifyItem& item) const
{
    for (int i = 0; i < m_snooze.size(); ++i) {
        if (same_notification(*m_snooze[i], item.get_message(), item.get_object_id()))
            return true;
    }
    return false;
}

void WZNotifyList::add(const WZNotifyItem& item)
{
    expire_snoozes();
    // A snoozed item that was current stays in m_removed from the reset, and so is handed out by
    // pop_removed().
    if (is_snoozed(item))
        return;

    const WZDate& due = item.get_schedule();
    // A blank date is not ok, and a time equal to now is not later, so both go on as due.
    if (due.is_ok() && due > WZDateUtils::now()) {
        // A future notification is never current; the earliest one whose
        // scheme acts ahead of time (balloon or badge) is kept as the next.
        if (!m_scheduled.empty() && !(due < m_scheduled[0]->get_schedule()))
            return;
        const WZNotifyScheme* scheme = get_scheme_id(item.get_scheme());
        if (scheme == nullptr)
            return;
        // can_badge is false, so this comes down to a scheme at exactly 80 that can show balloons;
        // a future item at 100 or 40 is not held.
        if (scheme->get_badge() || scheme->get_popup()) {
            // One item is held: with 10:00 kept, 09:00 takes its place, while 11:00 or a second
            // 10:00 has already been turned away.
            m_scheduled.clear();
            m_scheduled.push_back(new WZNotifyItem(item));
        }
        return;
    }

    // Offered twice in one cycle, an item counts once and keeps the priority of the first offer.
    if (m_notification.find(&item) >= 0)
        return;
    m_notification.push_back(new WZNotifyItem(item));
    if (m_previous.find(&item) < 0)
        m_new.push_back(new WZNotifyItem(item));
    const int removed = m_removed.find(&item);
    if (removed >= 0)
        m_removed.remove(removed);
    m_notification.sort(&WZNotifyItem::compare_priority);
}

int WZNotifyList::update()
{
    expire_snoozes();
    return WZErrC_ok;
}

void WZNotifyList::expire_snoozes()
{
    const WZDate now = WZDateUtils::now();
    // From the end, so that a removal does not shift the records still to be looked at.
    for (int i = m_snooze.size() - 1; i >= 0; --i) {
        if (m_snooze[i]->get_schedule() < now)
            m_snooze.remove(i);
    }
}

int WZNotifyList::snooze(const std::string& message, const WZId& object, const WZDate& until)
{
    // The schedule here is the end of the snooze; scheme 0 and priority 0 are fillers that the
    // match ignores. A second snooze of the same notification adds a record, and the later end
    // counts.
    m_snooze.push_back(new WZNotifyItem(message, object, 0, 0.0, until));
    for (int i = 0; i < m_notification.size();) {
        if (same_notification(*m_notification[i], message, object))
            m_removed.push_back(m_notification.extract(i));
        else
            ++i;
    }
    WZ_RETURN_ON_WARN(update());
    return WZErrC_ok;
}

WZNotifyItem* WZNotifyList::pop_new()
{
    return m_new.empty() ? nullptr : m_new.extract(0);
}

WZNotifyItem* WZNotifyList::pop_removed()
{
    return m_removed.empty() ? nullptr : m_removed.extract(0);
}

int WZNotifyList::get_notify_state(std::string& text) const
{
    text.clear();
    if (m_notification.empty())
        return -1;
    const WZNotifyItem* top = m_notification[0];
    // The array is in descending priority and > passes over ties, so among items sharing the
    // highest scheme id the one with the highest priority speaks: schemes 1, 3, 3 give the second.
    for (int i = 1; i < m_notification.size(); ++i) {
        if (m_notification[i]->get_scheme() > top->get_scheme())
            top = m_notification[i];
    }
    text = wz_short_text(top->get_message());
    if (m_notification.size() > 1)
        text += "\nAnd " + wz_int_to_string(m_notification.size() - 1) + " more warnings.";
    return top->get_scheme();
}

void WZNotifyList::dump(std::ostream& os, int indent) const
{
    WZDump d("WZNotifyList", os, indent);
    dump_array(d, "m_notification", m_notification, indent);
    dump_array(d, "m_previous", m_previous, indent);
    dump_array(d, "m_new", m_new, indent);
    dump_array(d, "m_removed", m_removed, indent);
    dump_array(d, "m_scheduled", m_scheduled, indent);
    dump_array(d, "m_scheme", m_scheme, indent);
    dump_array(d, "m_snooze", m_snooze, indent);
    d.add_entry("m_trayIcon", m_trayIcon);
    d.add_entry("m_useTray", wz_bool_to_string(m_useTray));
}

std::ostream& operator<<(std::ostream& os, const WZNotifyList& list)
{
    list.dump(os, 0);
    return os;
}
