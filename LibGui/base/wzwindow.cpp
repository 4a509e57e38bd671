/*
 * Holds the help page name that a window is given through set_manual, and names the platform as
 * text.
 */
#include "LibGui/base/wzwindow.h"

#include "LibCore/diagnostics/wzdump.h"

#include <QString>
#include <QSysInfo>

// Initialised at run time, so static initialisers in other source files must not rely on it.
const std::string WZWindow::C_Unavail = " - Unavailable: ";

WZWindow::WZWindow()
{
    set_defaults(false);
}

WZWindow::WZWindow(const WZWindow& other)
{
    set_defaults(false);
    *this = other;
}

WZWindow::~WZWindow() = default;

WZWindow& WZWindow::operator=(const WZWindow& other)
{
    m_manual = other.m_manual;
    return *this;
}

bool WZWindow::operator==(const WZWindow& other) const
{
    return m_manual == other.m_manual;
}

void WZWindow::set_defaults(bool)
{
    m_manual.clear();
}

void WZWindow::set_manual(const std::string& manual, const std::string& summary)
{
    m_manual = manual;
    m_summary = summary;
}

std::string WZWindow::platform_name()
{
    // The prefix is fixed and does not follow set_test_platform; an x86_64 processor gives
    // Linux:x86_64.
    return "Linux:" + QSysInfo::currentCpuArchitecture().toUtf8().toStdString();
}

void WZWindow::dump(std::ostream& os, int indent) const
{
    WZDump d("WZWindow", os, indent);
    d.add_entry("m_manual", m_manual);
}

std::ostream& operator<<(std::ostream& os, const WZWindow& window)
{
    window.dump(os, 0);
    return os;
}
