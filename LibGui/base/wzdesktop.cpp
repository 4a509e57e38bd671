/*
 * Answers questions about the desktop from one of two process-wide records: pinned test answers if
 * set, otherwise the installed query functions. A query that was not installed counts as false.
 * Installed queries are called anew each time, so their answers can change while the program runs.
 */
#include "LibGui/base/wzdesktop.h"

namespace {

struct Queries
{
    WZDesktop::QueryFn trayPresent = nullptr;
    WZDesktop::QueryFn balloons = nullptr;
    WZDesktop::QueryFn active = nullptr;
};

// One flag pins both tray answers together, while the active answer is pinned separately.
struct Pinned
{
    bool trayPinned = false;
    bool trayPresent = false;
    bool balloons = false;
    bool activePinned = false;
    bool active = false;
};

Queries& queries()
{
    // Created on first use, so set_queries() works even when called during static start-up.
    static Queries q;
    return q;
}

Pinned& pinned()
{
    static Pinned p;
    return p;
}

bool ask(WZDesktop::QueryFn query)
{
    return query != nullptr && query();
}

} // namespace

void WZDesktop::set_queries(QueryFn trayPresent, QueryFn balloonsSupported, QueryFn applicationActive)
{
    queries() = {trayPresent, balloonsSupported, applicationActive};
}

bool WZDesktop::tray_present()
{
    return pinned().trayPinned ? pinned().trayPresent : ask(queries().trayPresent);
}

bool WZDesktop::balloons_supported()
{
    // Asking for the tray first also applies to pinned answers: balloons pinned true with the tray
    // pinned false still give false.
    if (!tray_present())
        return false;
    return pinned().trayPinned ? pinned().balloons : ask(queries().balloons);
}

bool WZDesktop::application_active()
{
    return pinned().activePinned ? pinned().active : ask(queries().active);
}

void WZDesktop::set_test_tray(bool trayPresent, bool balloonsSupported)
{
    pinned().trayPinned = true;
    pinned().trayPresent = trayPresent;
    pinned().balloons = balloonsSupported;
}

void WZDesktop::set_test_active(bool active)
{
    pinned().activePinned = true;
    pinned().active = active;
}

void WZDesktop::clear_test()
{
    // The installed queries are kept and answer again from here on.
    pinned() = Pinned();
}

bool WZDesktop::tray_pinned()
{
    return pinned().trayPinned;
}
