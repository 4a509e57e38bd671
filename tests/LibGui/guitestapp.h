// The graphical application object of the GUI tests: one per process, made
// on first use and kept to the end, with a parameter store on a fresh
// configuration file (system values land there).
#pragma once

#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzapplicationqt.h"

namespace guitest {

class TestAppQt : public WZApplicationQt
{
public:
    explicit TestAppQt(WZQtApp& app);
    int load_file(const std::string& file) override
    {
        m_loaded = file;
        return WZErrC_ok;
    }
    std::string m_loaded;
};

// The registered graphical application.
TestAppQt& app();

// Runs the window questions as on another platform until it goes out of
// scope, also when an assertion leaves the test early.
class ScopedPlatform
{
public:
    explicit ScopedPlatform(WZWindow::E_Platform platform) { WZWindow::set_test_platform(platform); }
    ~ScopedPlatform() { WZWindow::clear_test_platform(); }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;
};

} // namespace guitest
