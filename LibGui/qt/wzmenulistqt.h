#pragma once

#include "LibGui/qt/wzdialogqt.h"

#include <QTimer>

class QFrame;
class QHBoxLayout;
class QMenu;
class QVBoxLayout;
class WZButtonBoxQt;
class WZTreeWidgetQt;

// A menu shown as a modal list of large buttons, for touch use: one button
// per visible, enabled entry, sharing the list's height (at least
// C_MinRowHeight pixels each). Pressing a button triggers its entry, or
// opens the entry's submenu as another list, and closes this list. Every
// "&" of the menu's texts is dropped. The rows are laid out again 100 ms
// after opening, once the list has its shown height.
class WZMenuListQt : public WZDialogQt
{
public:
    static constexpr int C_MinRowHeight = 30;
    static constexpr int C_RefreshMs = 100;

    // The menu is not owned and must outlive the list.
    WZMenuListQt(QMenu& menu, QWidget* parent);
    ~WZMenuListQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    // The title and one row per usable entry.
    int update_display() override;

    // Runs the list modally over parent; WZErrC_ok once it has closed, or
    // the value of a failure to run it. It deletes itself on closing.
    static int start(QMenu& menu, QWidget* parent);

    // update_display, ending a failure at the error dialog.
    void do_update();
    void close_pressed();
    // The reaction to an entry's button (the sender).
    void list_selected();

    // The one-off layout refresh armed by the constructor; it goes with
    // the list, so a list closed before it fires is never touched.
    QTimer& refresh_timer() { return m_refreshTimer; }

    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    QFrame* mainFrame;
    QHBoxLayout* horizontalLayout;
    WZTreeWidgetQt* menuList;
    WZButtonBoxQt* buttonBox;

private:
    QMenu* m_menu;
    QTimer m_refreshTimer;
};

std::ostream& operator<<(std::ostream& os, const WZMenuListQt& list);
