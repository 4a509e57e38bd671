#pragma once

// What the desktop offers the notifications, asked in one place: whether it
// has a system tray, whether that tray can show balloon messages, and
// whether one of the program's windows is active (the user is working in
// the program). The window library installs the real questions at start-up
// (without it all three are false); tests pin the answers instead, so that
// every desktop can be tried on any machine.
class WZDesktop
{
public:
    using QueryFn = bool (*)();

    // Installed once by the window library.
    static void set_queries(QueryFn trayPresent, QueryFn balloonsSupported, QueryFn applicationActive);

    static bool tray_present();
    // Never true without a tray.
    static bool balloons_supported();
    static bool application_active();

    // Pinned answers replace the installed questions until cleared.
    static void set_test_tray(bool trayPresent, bool balloonsSupported);
    static void set_test_active(bool active);
    static void clear_test();
    // True while the tray answers are pinned: the real tray is then never
    // touched.
    static bool tray_pinned();
};
