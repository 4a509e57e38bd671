#pragma once

#include "LibGui/base/wzwindow.h"

#include <string>

class QAction;
class QComboBox;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QWidget;
class WZIdString;
class WZDialogQt;
class WZMainWindowQt;
class WZWidgetMgrQt;

// The Qt mix-in of every window: the link to its panel manager, the saved
// geometry (system values under the object name + ".x", ".y", ".width",
// ".height", ".max") and the saved state of tabs, columns and splitters
// (under the window's object name, ".", the widget's object name and
// ".selectedTab", ".columns" or ".splitter"), combo boxes filled from
// choice lists, actions disabled with a reason, and the error exit.
class WZWindowQt : public WZWindow
{
public:
    WZWindowQt();
    ~WZWindowQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    virtual int do_window_update();
    virtual void mark_update_display();
    virtual bool action_visible(QAction* action) const;

    void set_widgetmgr(WZWidgetMgrQt* manager) { m_widgetmgr = manager; }
    WZWidgetMgrQt* get_widgetmgr() const { return m_widgetmgr; }

    // Writes only the values that changed; a failing write is returned at
    // once with the later keys unwritten.
    static int store_geometry(const QWidget& widget);
    // ".max" "1" maximises (the size is not applied); otherwise a stored
    // size is applied with off-screen values brought back: an axis whose
    // start is negative or whose end passes the available area starts at 0,
    // and the size is limited to the area. Without a stored size nothing
    // is applied.
    static int restore_geometry(QWidget& widget);
    // A window larger than the free area of its screen (without task bars)
    // is made to fit it, and moved into it; one that fits stays as it is.
    // Content whose least size does not fit goes into a scroll area first
    // (scroll_content). The program's application object runs this for
    // every top-level window and dialog as it is shown.
    static void fit_screen(QWidget& window);
    // Puts what a window or panel lays out into a scroll area that fills it,
    // so that it can be smaller than its content: a dialog's layout with its
    // widgets, a main window's central widget. The area keeps the widget
    // with the keyboard focus in view. Null, and nothing changes, for a
    // widget without a layout or central widget, or one done already.
    static QScrollArea* scroll_content(QWidget& window);
    // Brings the window's focused control into the area's view, from the
    // top of the content when fromTop is set; a focus outside the area's
    // content, or none, changes nothing.
    static void show_focus(QScrollArea& area, bool fromTop);
    // The current page's object name, always written. Restoring selects
    // the first page of that name; none: nothing changes and the result
    // is WZErrC_okCancel.
    static int store_tab(const QTabWidget& tabs);
    static int restore_tab(QTabWidget& tabs);
    // Every column's width, each followed by ",". Restoring sets the width
    // of each column that has a stored field (fields past the last column
    // are ignored); a tree then sizes its last column to its contents.
    static int store_columns(const QTreeWidget& view);
    static int store_columns(const QTableWidget& view);
    static int restore_columns(QTreeWidget& view);
    static int restore_columns(QTableWidget& view);
    // Every pane's size, each followed by ","; written only when the panes
    // average more than 30 pixels, so a collapsed or not yet laid-out
    // splitter keeps what was stored.
    static int store_splitter(const QSplitter& splitter);
    static int restore_splitter(QSplitter& splitter);
    // Fills the box without emitting change signals; the entry whose id
    // number equals selected becomes current.
    static int load_combo(QComboBox* box, const WZIdString& list, int selected);
    static void set_action_enabled(QAction* action, bool enabled, const std::string& tip);
    // Appends C_Unavail and the reason to the tips (once), and disables.
    void disable_control(QAction* action, const std::string& reason);
    void enable_control(QAction* action);
    // The nearest dialog, respectively main window, among the widget and
    // its ancestors; null when there is none or the widget is null.
    static WZDialogQt* parent_dialog(QWidget* widget);
    static WZMainWindowQt* parent_main_window(QWidget* widget);
    // The parent for a dialog opened from the widget: the top panel of the
    // panel manager of the widget's window, or the window itself when it has
    // no manager; null when the manager holds no panel yet.
    static QWidget* parent_window(QWidget* widget);
    // True when parent_window(widget) is a window held in a panel manager
    // that has at least one panel.
    static bool is_embedded(QWidget* widget);
    // For a window with a panel manager, the top-level window that holds
    // the manager; for anything else the widget itself (null for null).
    static QWidget* get_widgetmgr(QWidget* widget);
    // The panel manager of the nearest enclosing dialog (which may have
    // none); without a dialog, that of the nearest enclosing main window;
    // null when there is neither.
    static WZWidgetMgrQt* get_widgetmgr_of(QWidget* widget);
    // Narrows the maximum size by a pixel each way and puts it back, so
    // that the widget's layout is computed again.
    static void force_layout(QWidget* widget);
    void set_background_colour(QWidget* widget, const std::string& colour);
    // The picture over the widget: drawn at its own size when it covers the
    // widget's window, else stretched. Each file's size is read once a run.
    void set_background_image(QWidget* widget, const std::string& file);
    // Below the widget (not on it): lists, button strips and text edits get
    // the colour, a scroll area's inner widget the picture.
    void set_widget_theme(QWidget* widget, const std::string& file, const std::string& colour);
    void handle_dark_mode(QWidget*) {}
    // Ends the event loop with code (the pending error's value when
    // negative) after clearing the pending errors; returns the code.
    int on_error(int code);

private:
    WZWidgetMgrQt* m_widgetmgr;
};
