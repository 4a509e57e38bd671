#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

// The program's icon in the desktop's system tray and its balloon messages.
// Everything asked of it is recorded (the icon path, the tool tip, whether
// it is shown, every balloon), and passed on to a real QSystemTrayIcon only
// when the desktop really has a tray (WZDesktop, not pinned by a test).
// Qt shows no balloon from a hidden icon; the notification list offers
// balloons only when there is an icon to show.
//
// Loading this file installs the desktop questions of WZDesktop: the tray
// and its balloons as Qt sees them, and whether a window of the program is
// the active window.
class WZSystemTrayQt : public QObject
{
    Q_OBJECT

public:
    struct Balloon
    {
        std::string title;
        std::string message;
        QSystemTrayIcon::MessageIcon icon;
        int msecs;
    };

    WZSystemTrayQt();
    ~WZSystemTrayQt() override;

    void set_icon(const std::string& path);
    const std::string& get_icon() const { return m_iconPath; }
    void set_tool_tip(const std::string& text);
    const std::string& get_tool_tip() const { return m_toolTip; }
    void set_visible(bool visible);
    bool is_visible() const { return m_visible; }
    // Shows or hides the icon msecs from now; a later call replaces the
    // pending one. The timer is open to tests, which fire it.
    void set_visible_later(bool visible, int msecs);
    QTimer& visibility_timer() { return m_visibilityTimer; }
    void show_message(const std::string& title, const std::string& message, QSystemTrayIcon::MessageIcon icon,
                      int msecs);
    const std::vector<Balloon>& get_balloons() const { return m_balloons; }
    void clear_balloons() { m_balloons.clear(); }

signals:
    // The user clicked a balloon.
    void message_clicked();

private:
    // The real icon, made on first use; null without a real tray.
    QSystemTrayIcon* real();

    std::unique_ptr<QSystemTrayIcon> m_real;
    std::string m_iconPath;
    std::string m_toolTip;
    bool m_visible;
    bool m_pendingVisible;
    QTimer m_visibilityTimer;
    std::vector<Balloon> m_balloons;
};
