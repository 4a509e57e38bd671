#pragma once

#include "LibGui/qt/wzwidgetqt.h"

#include <QPointer>
#include <QTimer>

#include <string>
#include <vector>

class QBoxLayout;
class QMouseEvent;
class WZDialogQt;

// The panel manager of a window: dialogs shown as panels stacked inside
// it and laid out side by side as columns. The bottom panels are the
// window's own content, taken from the manager's layout when it is first
// shown; every embedded dialog is pushed on top. The top panels get as
// many columns as the window is wide for (one per 80 mm on the desktop),
// at most get_maxcolumns(); those that no longer fit slide away left.
// Only the top panel is enabled. A panel is always above the panel it was
// opened from, and the layout keeps the panels in the stack's order.
//
// The screen bounds the window: a panel whose least size is larger than
// its column can be on the window's screen scrolls inside its column; one
// that fits may make the window larger, within the screen. When the last
// embedded panel has closed, the window takes back the size it had before
// the first one opened.
//
// Opening and closing (the dialog protocol is in wzdialogqt.h):
//  - exec_dialog(d): d deletes itself on close; on the desktop it runs
//    modally as its own window and its dialog_done result is returned,
//    run as a box of the window it is shown over (WZWindowHoldQt::Box): a
//    Close of that window closes it; an end known before it runs keeps it
//    from showing (WZErrC_okCancel).
//  - embed(d, fullscreen, replace): d slides into the columns of the
//    manager of its parent window (from an embedded dialog: above that
//    dialog, closing whatever stood above it; from the window itself:
//    replacing every embedded panel), taking the keyboard focus as its
//    slide begins. Without a manager: d->exec_dialog().
//  - An embedded dialog's dialog_done emits start_closing (the panels above
//    it close, those below come back), slides out, then closed_dialog
//    (it is dropped, the new top is enabled, trigger_update()).
//
// A slide is only a picture of the move: a key, press, wheel or touch
// aimed at the window while a panel of the stack slides ends every slide
// at once (its end handled as if it came then: a panel that slid out is
// gone, the keys are where they go after it), and the input goes on to
// where it goes once the slides are over. A child who types Space as a
// finished run slides out starts the next run, and its answers reach it.
//
// One click never acts twice: the second click of a double click whose
// first click opened the top panel (Go clicked twice) reaches neither the
// new panel nor what it covers (a press moves the focus, which its typed
// keys need), whenever it comes. It is told by the events alone: the same
// button pressed again within the double-click time and distance of the
// press that opened the panel.
class WZWidgetMgrQt : public WZWidgetQt
{
    Q_OBJECT

public:
    static const int C_DesktopColumnMM = 80;
    static const int C_MobileColumnMM = 70;

    explicit WZWidgetMgrQt(QWidget* parent = nullptr);
    ~WZWidgetMgrQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    int count() const { return static_cast<int>(m_widget.size()); }
    WZAnimatedQt* panel(int index) const { return m_widget[index]; }
    int get_maxcolumns() const { return m_maxColumns; }
    void set_maxcolumns(int maxColumns) { m_maxColumns = maxColumns; }
    const std::string& get_theme() const { return m_theme; }
    void set_theme(const std::string& theme) { m_theme = theme; }

    int available_columns() const;
    // Places the panels into columns and starts their slides; `closing`
    // leaves the top panel (on its way out) out.
    int rearrange(bool closing);
    // keep: closes the panels above `panel`; otherwise also drops it.
    int remove_widget(WZAnimatedQt* panel, bool keep);
    int ensure_visible();
    int update_all_display();
    int embed_dialog(WZDialogQt& dialog, bool fullscreen, bool replace, QWidget* parent);
    WZDialogQt* get_last_dialog() const;
    QWidget* get_parent_of(WZAnimatedQt* panel) const;
    int close_all();
    // Every panel of the stack that is larger than its column can be on
    // the screen scrolls inside it; the window's fit to its screen runs it
    // for a window that holds a manager.
    void fit_panels();

    static int embed(WZDialogQt& dialog, bool fullscreen, bool replace);
    static int exec_dialog(WZDialogQt& dialog);
    static int show_dialog(WZDialogQt& dialog);
    static QWidget* get_last_widget(QWidget* widget);
    static WZDialogQt* get_last_dialog(QWidget* widget);
    static void push_autoclose() { s_autoClose = true; }
    static bool pop_autoclose();

    // Ends the slides under way before input aimed at the window, and
    // takes away the second click of a double click that opened the top
    // panel (see above).
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void trigger_update();
    void widgetmgr_enabled(bool enabled, bool enableMenus);

public slots:
    void start_closing(WZDialogQt* dialog);
    void dialog_closed(WZDialogQt* dialog);
    void open_finished();
    void delayed_update();
    void update_all();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int index_of(const WZAnimatedQt* panel) const;
    // Takes the panels above `index` off the stack, top first, and closes
    // each that is not already closing.
    int close_above(int index);
    // Puts a panel that finished opening into the layout at its place in
    // the stack's order.
    void place_in_layout(QWidget* widget);
    static WZWidgetMgrQt* manager_of(QWidget* widget);
    // A panel whose least size is larger than a column can be on the
    // window's screen (the screen's free area less what the window holds
    // around the manager, shared between the columns) scrolls inside its
    // column (scroll_content).
    void fit_panel(QWidget& panel);
    // The window's size from before the first embedded panel, given back
    // once the window's own panels are alone again.
    void give_back_size();
    // Whether the press, double click or release is the second click of a
    // double click that opened the top panel; told once per event, where
    // the window system hands it to the window.
    bool second_click_of_opening(QObject* watched, const QMouseEvent& event);
    // Whether the event is input by which the user acts on this window: a
    // key, press, wheel or touch that begins, at the window or one of its
    // widgets.
    bool acts_on_window(const QObject& watched, const QEvent& event) const;
    // Runs every slide of the stack that is not at its end to its end,
    // bottom first, also the slides those ends start.
    void end_slides();

    bool m_initialised;
    QBoxLayout* m_layout;
    std::vector<WZAnimatedQt*> m_widget;
    int m_maxColumns;
    std::string m_theme;
    QTimer m_delayTimer;
    // The window's own panels, at the bottom of the stack.
    int m_ownPanels = 0;
    // The window's size before the first embedded panel; invalid when none
    // is embedded.
    QSize m_ownSize;
    // The last press the window system handed to the window, and the
    // panel embedded since, if any: a press within the double-click time
    // after it is the second half of the click that opened that panel.
    ulong m_pressTime = 0;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    QPointF m_pressAt; // on the screen
    QPointer<QWidget> m_openedSincePress;
    // The click under way is the second half of a double click: its
    // double-click event and release go too.
    bool m_swallowingClick = false;
    // The slides are being ended: input that comes meanwhile (a pass of
    // the event loop in what an end runs) ends none.
    bool m_endingSlides = false;

    static bool s_autoClose;
};

std::ostream& operator<<(std::ostream& os, const WZWidgetMgrQt& manager);
