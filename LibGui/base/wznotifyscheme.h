#pragma once

#include "LibMarkup/table/wzcolour.h"

#include <iosfwd>
#include <string>

class WZIdString;

// One kind of notification and the user's response level for it:
//   100 "Show an alert dialog"        always supported; acts at exactly 100
//    80 "Pop up a warning message"    a tray balloon; acts at exactly 80
//    60 "Set the badge icon number"   never supported
//    40 "Show in the notification list"  with a list; acts from 40 upwards
//    20 "Don't show a warning"
// set_response stores the nearest supported level at or below the one asked
// for; any other value (a hand-edited 50, a 0) is stored unchanged.
//
// Balloons count as supported only when the desktop's tray shows them and
// there is a tray icon to show them from (the scheme's own icon, or the
// list's, which the list tells the scheme at registration): a balloon needs
// a visible tray icon, and a level that is offered must also act.
class WZNotifyScheme
{
public:
    static const int C_Alert = 100;
    static const int C_Balloon = 80;
    static const int C_Badge = 60;
    static const int C_List = 40;
    static const int C_Nothing = 20;
    // The settings key of a scheme is this followed by its id in decimal.
    static const char* const C_SettingPrefix;

    WZNotifyScheme();
    WZNotifyScheme(int id, const std::string& name, int response, const std::string& icon, bool hasList,
                   WZColour colour);
    WZNotifyScheme(const WZNotifyScheme& other);
    virtual ~WZNotifyScheme();
    WZNotifyScheme& operator=(const WZNotifyScheme& other);
    bool operator==(const WZNotifyScheme& other) const;
    void set_defaults(bool withBase = true);

    int get_id() const { return m_id; }
    void set_id(int id) { m_id = id; }
    const std::string& get_name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }
    const std::string& get_icon() const { return m_icon; }
    void set_icon(const std::string& icon) { m_icon = icon; }
    const WZColour& get_colour() const { return m_colour; }
    void set_colour(const WZColour& colour) { m_colour = colour; }
    bool has_list() const { return m_hasList; }
    int get_response() const { return m_response; }
    void set_response(int level);
    // Whether the list the scheme is registered with has a tray icon path;
    // the level last asked for falls back again with that knowledge, so a
    // scheme made before it is registered keeps its balloons.
    void set_list_tray_icon(bool hasIcon);

    bool can_prompt() const { return true; }
    bool can_popup() const;
    bool can_badge() const { return false; }
    bool can_list() const { return m_hasList; }
    bool get_prompt() const { return m_response == C_Alert; }
    bool get_popup() const { return m_response == C_Balloon && can_popup(); }
    bool get_badge() const { return m_response >= C_Badge && can_badge(); }
    bool get_list() const { return m_response >= C_List && m_hasList; }

    // The supported levels, highest first, ids (level, -1, -1); 20 always.
    WZIdString get_responses() const;
    // "NotifyScheme" and the id: the settings key of the level.
    std::string scheme_name() const;

    virtual void dump(std::ostream& os, int indent) const;

private:
    int m_id;
    std::string m_name;
    int m_response;
    bool m_hasList;
    std::string m_icon;
    WZColour m_colour;
    bool m_listTrayIcon;
    // The level last given to set_response, before any fall-back.
    int m_asked;
};

std::ostream& operator<<(std::ostream& os, const WZNotifyScheme& scheme);
