#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifyscheme.h"

#include <iosfwd>
#include <string>

// The notification engine: the registered schemes, the current
// notifications and what changed since the last cycle. The owner rebuilds
// it on every update cycle:
//   1. reset()            the current items become the previous ones;
//   2. add(item) ...      every notification found, due now or later;
//   3. update()           (the on-screen list's) shows pop_new() and takes
//                         pop_removed() away.
// After such a cycle the new items are those that were not current before
// and the removed ones those that were current and were not offered again.
// snooze() keeps a notification away until a given time; a notification
// whose snooze has ended comes back as new. Every array owns its elements;
// an item handed out by pop_new or pop_removed belongs to the caller.
class WZNotifyList
{
public:
    // The settings key of the tray icon choice.
    static const char* const C_SystemTraySetting;

    WZNotifyList();
    WZNotifyList(const WZNotifyList& other);
    virtual ~WZNotifyList();
    WZNotifyList& operator=(const WZNotifyList& other);
    bool operator==(const WZNotifyList& other) const;
    void set_defaults(bool withBase = true);

    // Reads the settings; before any scheme is registered.
    int initialise();
    // "UseSystemTray": empty or absent is true.
    int read_settings();
    // Every scheme's level under its scheme_name(), then "UseSystemTray".
    int write_settings() const;

    // Takes ownership; a stored level (its scheme_name()) replaces the one
    // given at construction and still falls back to a supported level.
    void add_scheme(WZNotifyScheme* scheme);
    int get_nschemes() const { return m_scheme.size(); }
    // Null for an index out of range.
    const WZNotifyScheme* get_scheme_no(int index) const;
    WZNotifyScheme* edit_scheme_no(int index);
    // The first scheme registered with the id; null when none.
    WZNotifyScheme* get_scheme_id(int id) const;
    // True when the list or any scheme has a tray icon path.
    bool systray_available() const;
    bool get_usetray() const { return m_useTray; }
    void set_usetray(bool useTray) { m_useTray = useTray; }

    void reset();
    void add(const WZNotifyItem& item);
    // Ends the snoozes that ran out before now.
    virtual int update();
    // Keeps the notification (message and object) away until the time; a
    // current one is removed at once (through the virtual update). A blank
    // end never runs out.
    int snooze(const std::string& message, const WZId& object, const WZDate& until);
    // The first new or removed item, handed to the caller; null when none.
    WZNotifyItem* pop_new();
    WZNotifyItem* pop_removed();
    int offline_notifications() { return WZErrC_ok; }
    // The message of the current item with the highest scheme id ("\nAnd N
    // more warnings." when there are others) and that id; -1 when none.
    int get_notify_state(std::string& text) const;

    // Read-only views for the display and for tests.
    const WZPtrArray<WZNotifyItem>& current() const { return m_notification; }
    const WZNotifyItem* get_scheduled() const { return m_scheduled.empty() ? nullptr : m_scheduled[0]; }
    const std::string& get_tray_icon() const { return m_trayIcon; }

    virtual void dump(std::ostream& os, int indent) const;

protected:
    // Sets the tray icon path of the list and tells every scheme.
    void set_tray_icon(const std::string& path);

    WZPtrArray<WZNotifyItem> m_notification;
    WZPtrArray<WZNotifyItem> m_previous;
    WZPtrArray<WZNotifyItem> m_new;
    WZPtrArray<WZNotifyItem> m_removed;
    WZPtrArray<WZNotifyItem> m_scheduled;
    WZPtrArray<WZNotifyScheme> m_scheme;
    WZPtrArray<WZNotifyItem> m_snooze;
    std::string m_trayIcon;
    bool m_useTray;

private:
    bool is_snoozed(const WZNotifyItem& item) const;
    void expire_snoozes();
};

std::ostream& operator<<(std::ostream& os, const WZNotifyList& list);
