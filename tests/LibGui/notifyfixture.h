// Pins what the desktop offers the notifications for the life of a guard.
#pragma once

#include "LibGui/base/wzdesktop.h"

namespace notifytest {

class PinnedDesktop
{
public:
    PinnedDesktop(bool trayPresent, bool balloons, bool active = false)
    {
        WZDesktop::set_test_tray(trayPresent, balloons);
        WZDesktop::set_test_active(active);
    }
    ~PinnedDesktop() { WZDesktop::clear_test(); }
    PinnedDesktop(const PinnedDesktop&) = delete;
    PinnedDesktop& operator=(const PinnedDesktop&) = delete;

    void set_active(bool active) { WZDesktop::set_test_active(active); }
};

} // namespace notifytest
