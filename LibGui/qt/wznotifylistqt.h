#pragma once

#include "LibGui/base/wznotifylist.h"
#include "LibGui/qt/wznotifydialogqt.h"
#include "LibGui/qt/wzsystemtrayqt.h"
#include "LibObject/object/wzidlist.h"

#include <QObject>
#include <QPoint>

#include <string>

class QMainWindow;
class QTreeWidgetItem;
class WZTreeWidgetQt;

// The notification engine on screen. After every rebuild of the engine its
// update() shows what changed: one row per listed notification in the tree
// (the notification bar's), the alert window for alert schemes, a tray
// balloon for balloon schemes, and the tray icon of the current
// notification with the highest scheme id. Picking a row asks Go, Dismiss
// (until the end of the day), Snooze (an hour) or Cancel; the answer comes
// back through a queued connection. Once the box has closed, whatever it
// answered, box_closed says so: the window chooses where its keys go then
// (Qt gives them back to the list, where they were before the box).
class WZNotifyListQt : public QObject, public WZNotifyList
{
    Q_OBJECT

public:
    // The buttons of the box that a picked row opens.
    static const std::string C_Go;
    static const std::string C_Dismiss;
    static const std::string C_Snooze;
    // How long the tray icon waits before it shows or hides.
    static const int C_TrayDelayMs = 1000;
    static const int C_BalloonMs = 5000;

    WZNotifyListQt();
    ~WZNotifyListQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // The tree of rows (may be null: nothing is listed), the main window
    // and the tray icon path used when no scheme has one.
    int initialise(WZTreeWidgetQt* tree, QMainWindow* window, const std::string& trayIcon);
    int update() override;
    int update_tree();
    void report_system_tray(const WZNotifyItem& item);
    void clear_system_tray() {}
    int set_selected(const WZIdList& selected);
    int get_badge_count() const { return m_badgeCount; }
    const WZIdList& get_selected() const { return m_selected; }
    WZNotifyDialogQt& get_dialog() { return m_dialog; }
    WZSystemTrayQt& get_system_tray() { return m_systemTray; }

signals:
    void select_list(WZIdList selected);
    void activate_item(WZId id);
    void context_required(QPoint point, WZId id);
    void updated();
    void box_closed();

public slots:
    void list_selection_changed();
    void list_action_selected(std::string option, std::string message);
    void list_activated(QTreeWidgetItem* item, int column);
    void list_context(QPoint point);
    void item_selected(WZId id);
    void item_context(WZId id, QPoint point);
    void message_clicked();

private:
    // Chooses the tray icon from the current notifications (the highest
    // scheme id) and shows or hides it after the delay.
    void choose_tray_icon();

    WZTreeWidgetQt* m_tree;
    QWidget* m_mainwindow;
    WZIdList m_selected;
    WZNotifyDialogQt m_dialog;
    WZSystemTrayQt m_systemTray;
    int m_trayId;
    int m_badgeCount;
};

std::ostream& operator<<(std::ostream& os, const WZNotifyListQt& list);
