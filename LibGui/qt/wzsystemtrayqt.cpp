/*
 * Records what is asked of the tray icon and repeats it on a QSystemTrayIcon if there is one. The
 * setters go through real(), which creates that icon on demand and replays the recorded icon and
 * tool tip. Delayed showing and hiding use one timer and one pending value.
 */
#include "LibGui/qt/wzsystemtrayqt.h"

#include "LibGui/base/wzdesktop.h"

#include <QApplication>
#include <QIcon>
#include <QString>

namespace {

// Without the application object (a headless run) there is no desktop.
bool tray_present()
{
    return QApplication::instance() != nullptr && QSystemTrayIcon::isSystemTrayAvailable();
}

bool balloons_supported()
{
    return QSystemTrayIcon::supportsMessages();
}

bool application_active()
{
    return QApplication::instance() != nullptr && QApplication::activeWindow() != nullptr;
}

// Initialising this constant is what installs the three queries; the comma operator supplies its
// value.
const bool s_queriesInstalled = (WZDesktop::set_queries(&tray_present, &balloons_supported, &application_active), true);

} // namespace

WZSystemTrayQt::WZSystemTrayQt()
    : m_visible(false)
    , m_pendingVisible(false)
{
    // Without single shot the timer would apply the pending value again at each interval.
    m_visibilityTimer.setSingleShot(true);
    // The pending value is read when the timer fires, so the latest request counts.
    connect(&m_visibilityTimer, &QTimer::timeout, this, [this] { set_visible(m_pendingVisible); });
}

WZSystemTrayQt::~WZSystemTrayQt() = default;

QSystemTrayIcon* WZSystemTrayQt::real()
{
    // The conditions guard only the creation: an icon already made is returned without asking
    // again.
    if (!m_real && !WZDesktop::tray_pinned() && WZDesktop::tray_present()) {
        m_real = std::make_unique<QSystemTrayIcon>();
        connect(m_real.get(), &QSystemTrayIcon::messageClicked, this, &WZSystemTrayQt::message_clicked);
        m_real->setToolTip(QString::fromStdString(m_toolTip));
        if (!m_iconPath.empty())
            m_real->setIcon(QIcon(QString::fromStdString(m_iconPath)));
    }
    return m_real.get();
}

void WZSystemTrayQt::set_icon(const std::string& path)
{
    // Recorded first, because real() may create the icon now and replay this path.
    m_iconPath = path;
    if (QSystemTrayIcon* icon = real())
        icon->setIcon(QIcon(QString::fromStdString(path)));
}

void WZSystemTrayQt::set_tool_tip(const std::string& text)
{
    m_toolTip = text;
    if (QSystemTrayIcon* icon = real())
        icon->setToolTip(QString::fromStdString(text));
}

void WZSystemTrayQt::set_visible(bool visible)
{
    m_visible = visible;
    if (QSystemTrayIcon* icon = real())
        icon->setVisible(visible);
}

void WZSystemTrayQt::set_visible_later(bool visible, int msecs)
{
    m_pendingVisible = visible;
    // Starting a running timer restarts it: (true, 500) followed by (false, 200) only hides, 200
    // ms after the second call.
    m_visibilityTimer.start(msecs);
}

void WZSystemTrayQt::show_message(const std::string& title, const std::string& message,
                                  QSystemTrayIcon::MessageIcon icon, int msecs)
{
    // The balloon is recorded whether or not a real tray can show it.
    m_balloons.push_back({title, message, icon, msecs});
    if (QSystemTrayIcon* tray = real())
        tray->showMessage(QString::fromStdString(title), QString::fromStdString(message), icon, msecs);
}
