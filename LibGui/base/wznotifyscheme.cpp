/*
 * Turns the response level asked for into one the scheme can act on, and answers which levels may
 * be offered. m_asked remembers the request and m_response the outcome, so the fall-back can be
 * run again when the list gains or loses a tray icon. The can_ methods hold the conditions, and
 * both the fall-back and the list of choices are built on them, so a level that is offered is also
 * one that set_response keeps.
 */
#include "LibGui/base/wznotifyscheme.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/values/wzidstring.h"
#include "LibGui/base/wzdesktop.h"

#include <ostream>

const char* const WZNotifyScheme::C_SettingPrefix = "NotifyScheme";

WZNotifyScheme::WZNotifyScheme()
{
    set_defaults(false);
}

WZNotifyScheme::WZNotifyScheme(int id, const std::string& name, int response, const std::string& icon, bool hasList,
                               WZColour colour)
{
    set_defaults(false);
    m_id = id;
    m_name = name;
    m_icon = icon;
    m_colour = colour;
    m_hasList = hasList;
    // Last, so that the level falls back knowing the icon and the list.
    set_response(response);
}

WZNotifyScheme::WZNotifyScheme(const WZNotifyScheme& other) = default;

WZNotifyScheme::~WZNotifyScheme() = default;

WZNotifyScheme& WZNotifyScheme::operator=(const WZNotifyScheme& other) = default;

// The level asked for counts as well as the one in effect, since two schemes now at 40 may part
// once a tray icon appears.
bool WZNotifyScheme::operator==(const WZNotifyScheme& other) const
{
    return m_id == other.m_id && m_name == other.m_name && m_response == other.m_response
           && m_hasList == other.m_hasList && m_icon == other.m_icon && m_colour == other.m_colour
           && m_listTrayIcon == other.m_listTrayIcon && m_asked == other.m_asked;
}

void WZNotifyScheme::set_defaults(bool)
{
    m_id = -1;
    m_name.clear();
    m_response = C_Nothing;
    m_hasList = false;
    m_icon.clear();
    m_colour = WZColour();
    m_listTrayIcon = false;
    m_asked = C_Nothing;
}

bool WZNotifyScheme::can_popup() const
{
    return WZDesktop::balloons_supported() && (!m_icon.empty() || m_listTrayIcon);
}

void WZNotifyScheme::set_list_tray_icon(bool hasIcon)
{
    m_listTrayIcon = hasIcon;
    // Starts from m_asked, not m_response: 80 asked for without an icon may already stand at 40,
    // and would otherwise stay there.
    set_response(m_asked);
}

void WZNotifyScheme::set_response(int level)
{
    m_asked = level;
    // An unsupported level falls through to the next lower: 60 gives 40 with a list and 20
    // without.
    switch (level) {
    case C_Alert:
        if (can_prompt()) {
            m_response = C_Alert;
            return;
        }
        [[fallthrough]];
    case C_Balloon:
        if (can_popup()) {
            m_response = C_Balloon;
            return;
        }
        [[fallthrough]];
    case C_Badge:
        if (can_badge()) {
            m_response = C_Badge;
            return;
        }
        [[fallthrough]];
    case C_List:
        m_response = can_list() ? C_List : C_Nothing;
        return;
    default:
        // 20 lands here too. A 50 still shows in a list, as get_list tests for 40 or more, but
        // get_prompt and get_popup want an exact match.
        m_response = level;
    }
}

WZIdString WZNotifyScheme::get_responses() const
{
    WZIdString list;
    if (can_prompt())
        list.add(WZId(C_Alert), "Show an alert dialog");
    if (can_popup())
        list.add(WZId(C_Balloon), "Pop up a warning message");
    if (can_badge())
        list.add(WZId(C_Badge), "Set the badge icon number");
    if (can_list())
        list.add(WZId(C_List), "Show in the notification list");
    list.add(WZId(C_Nothing), "Don't show a warning");
    return list;
}

std::string WZNotifyScheme::scheme_name() const
{
    // Id 3 gives NotifyScheme3. Reading and writing use the same key, so a changed id loses the
    // level stored before.
    return C_SettingPrefix + wz_int_to_string(m_id);
}

void WZNotifyScheme::dump(std::ostream& os, int indent) const
{
    WZDump d("WZNotifyScheme", os, indent);
    d.add_entry("m_id", wz_int_to_string(m_id));
    d.add_entry("m_name", m_name);
    d.add_entry("m_response", wz_int_to_string(m_response));
    d.add_entry("m_hasList", wz_bool_to_string(m_hasList));
    d.add_entry("m_icon", m_icon);
    m_colour.dump(d.write_heading("m_colour"), indent + 1);
    d.add_entry("m_listTrayIcon", wz_bool_to_string(m_listTrayIcon));
    d.add_entry("m_asked", wz_int_to_string(m_asked));
}

std::ostream& operator<<(std::ostream& os, const WZNotifyScheme& scheme)
{
    scheme.dump(os, 0);
    return os;
}
