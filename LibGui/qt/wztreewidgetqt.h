#pragma once

#include "LibGui/base/wzcolumnspec.h"
#include "LibGui/qt/wzgesturehandlerqt.h"
#include "LibGui/qt/wzlistmenuqt.h"
#include "LibObject/object/wzidlist.h"

#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <iosfwd>
#include <string>
#include <vector>

class WZButtonBoxQt;
class WZButtonQt;
class WZIdString;

// The list and tree widget: every row carries the WZId of its object (in
// column 0 under Qt::UserRole, as a QLine), up to eight text columns and an
// icon per cell. Windows rebuild it with start_refill(), add() for every row
// (parents first) and complete_refill(); the refill keeps the scroll
// position, sort order, selection (m_selected), expanded rows (m_expanded)
// and ticks (m_ticked), and fits the columns and the widget with m_colSpec.
//
// Selection and ticks: a plain click selects and reports the row's id; in a
// tick mode a click on the tick column toggles the row's tick, with Shift
// every row from the previous tick click to this one (pre-order, children
// included) takes the clicked row's new state. Ticks are kept by id, so they
// outlive refills; the two range ends are rows and are forgotten by a refill.
//
// Row menu: after add_menu the row's choices (delete, edit, "...") come as a
// context menu on the desktop and, on a phone or tablet, as buttons beside
// the row a left swipe names.
class WZTreeWidgetQt : public QTreeWidget, public WZGestureHandlerQt
{
    Q_OBJECT

public:
    // The export slot is named "confirm_export_csv(string)" in Qt's text
    // form, the name under which the application registers std::string.
    using string = std::string;

    enum TreeMode { C_ModeNone = 0, C_ModeSelect = 1, C_ModeCheck = 2 };
    static const char* const C_IdProp;
    static const char* const C_SeqProp;

    explicit WZTreeWidgetQt(QWidget* parent);
    ~WZTreeWidgetQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Rows. Without the flag a row is selected when m_selected matches its id.
    QTreeWidgetItem* add(const WZId& id, bool selected, const std::string& c0, const std::string& c1 = "",
                         const std::string& c2 = "", const std::string& c3 = "", const std::string& c4 = "",
                         const std::string& c5 = "", const std::string& c6 = "", const std::string& c7 = "");
    QTreeWidgetItem* add(const WZId& id, const std::string& c0, const std::string& c1 = "", const std::string& c2 = "",
                         const std::string& c3 = "", const std::string& c4 = "", const std::string& c5 = "",
                         const std::string& c6 = "", const std::string& c7 = "");
    QTreeWidgetItem* add(QTreeWidgetItem* parent, const WZId& id, bool selected, const std::string& c0,
                         const std::string& c1 = "", const std::string& c2 = "", const std::string& c3 = "",
                         const std::string& c4 = "", const std::string& c5 = "", const std::string& c6 = "",
                         const std::string& c7 = "");
    QTreeWidgetItem* add(QTreeWidgetItem* parent, const WZId& id, const std::string& c0, const std::string& c1 = "",
                         const std::string& c2 = "", const std::string& c3 = "", const std::string& c4 = "",
                         const std::string& c5 = "", const std::string& c6 = "", const std::string& c7 = "");
    // A literal first text would otherwise be taken for the selection flag.
    QTreeWidgetItem* add(const WZId& id, const char* c0, const std::string& c1 = "", const std::string& c2 = "",
                         const std::string& c3 = "", const std::string& c4 = "", const std::string& c5 = "",
                         const std::string& c6 = "", const std::string& c7 = "")
    {
        return add(id, std::string(c0), c1, c2, c3, c4, c5, c6, c7);
    }
    QTreeWidgetItem* add(QTreeWidgetItem* parent, const WZId& id, const char* c0, const std::string& c1 = "",
                         const std::string& c2 = "", const std::string& c3 = "", const std::string& c4 = "",
                         const std::string& c5 = "", const std::string& c6 = "", const std::string& c7 = "")
    {
        return add(parent, id, std::string(c0), c1, c2, c3, c4, c5, c6, c7);
    }
    // Ends with the widget's signals unblocked, whatever they were before.
    void fill_item(QTreeWidgetItem* item, const WZId& id, bool selected, const std::string& c0,
                   const std::string& c1 = "", const std::string& c2 = "", const std::string& c3 = "",
                   const std::string& c4 = "", const std::string& c5 = "", const std::string& c6 = "",
                   const std::string& c7 = "");
    // A text beginning with ":" and holding ".png" is an icon resource.
    int set_text(QTreeWidgetItem* item, int column, const std::string& text);
    WZId get_item_id(const QTreeWidgetItem* item) const;
    // The first row in pre-order that the id matches (wildcards allowed).
    QTreeWidgetItem* get_item(const WZId& id);
    // The ids of the top-level rows.
    WZIdList get_ids() const;
    // Every row, each followed by its descendants, depth first.
    std::vector<QTreeWidgetItem*> get_all_items();
    void get_child_items(std::vector<QTreeWidgetItem*>& out, QTreeWidgetItem* item);
    int load(const WZIdString& list);
    // Takes effect at the next fill.
    void set_expanded(const WZId& id, bool expanded);
    TreeMode get_mode() const { return m_mode; }
    int get_mode_column() const { return m_modeColumn; }

    // Refill and fitting.
    void start_refill();
    int complete_refill();
    int resize_columns();
    int contents_height();
    // The same, but stops once the sum passes enough: the result is then
    // only known to be more than enough.
    int contents_height(int enough);
    int item_height(QTreeWidgetItem* item);
    int item_width(QTreeWidgetItem* item, int column, int depth);
    // Under the window's object name, ".", this widget's and ".columns".
    int store_columns();
    int restore_columns();
    bool is_scrolling() const;
    void setup_scrollbars(bool large);

    // Selection and ticks.
    void update_selection();
    void clear_selection();
    bool did_selection_change() const { return !(m_lastSelected == m_selected); }
    void set_select_arrow(bool selectArrow) { m_selectArrow = selectArrow; }
    // Clears the range ends; C_ModeNone also drops every tick.
    void set_mode(TreeMode mode, int column);
    void set_mode_image(QTreeWidgetItem* item, const WZId& id);
    void set_mode_images();
    void handle_select_buttons();
    // Chooses the row menu's choices; on the desktop they become the
    // context menu, with what the owner adds through menu_item().
    void add_menu(bool del, bool edit, bool ellipsis);
    // Left: the row menu beside the swiped row (the row goes to m_selected
    // only), or swipe_left() / the enclosing handler without a menu. Right:
    // swipe_right() when connected, else kept for a horizontal scroll bar,
    // else the enclosing handler's. Other swipes are not used.
    bool handle_swipe(const WZSwipeGesture& gesture) override;
    // Adds multi-select, cancel and select all/none at the end of the strip;
    // only those that fit the tick mode show.
    int multiselect_buttons(WZButtonBoxQt& box);
    // Writes the rows below a parent row with its column-0 text in front;
    // every field quoted and followed by ",".
    int write_item(QTreeWidgetItem& item, std::ostream& out, std::vector<std::string>& parents);
    int item_depth(QTreeWidgetItem& item);
    // Asks through the platform's save dialog ("Export CSV File", "*.csv")
    // for the file, proposing "untitled.csv" in the documents folder; the
    // chosen name reaches confirm_export_csv, and a cancel writes nothing.
    int export_csv();

    WZIdList m_selected;
    WZIdList m_lastSelected;
    WZIdList m_expanded;
    TreeMode m_mode;
    int m_modeColumn;
    WZIdList m_ticked;
    bool m_allTicked;
    bool m_selectArrow;
    bool m_arrowPressed;
    QTreeWidgetItem* m_rangeItem;
    QTreeWidgetItem* m_rangePrevious;
    // Guarded: the strip that holds them may be cleared and refilled.
    QPointer<WZButtonQt> m_multiButton;
    QPointer<WZButtonQt> m_cancelButton;
    QPointer<WZButtonQt> m_allButton;
    WZListMenuQt m_listMenu;
    // The tick images, made on first use: check off, check on, select off,
    // select on.
    QIcon m_tickIcons[4];
    QTimer m_scrollTimer;
    int m_hScroll;
    int m_vScroll;
    int m_sortColumn;
    Qt::SortOrder m_sortOrder;
    WZColumnSpec m_colSpec;

signals:
    void idSelected();
    void displaySelected();
    void idActivated(WZId id);
    void idColSelected(int column);
    void swipe_left();
    void swipe_right();
    void delete_item();
    void edit_item();
    void ellipsis_item();
    void menu_item(QMenu& menu);
    void mode_changed();
    void tick_changed();
    void id_ticked(WZId id, bool ticked);

public slots:
    void item_clicked(QTreeWidgetItem* item, int column);
    void item_activated(QTreeWidgetItem* item);
    void item_expanded(QTreeWidgetItem* item);
    void item_collapsed(QTreeWidgetItem* item);
    // Selects the row under `pos` (none: only clears) and runs the row menu
    // there as a context menu.
    void context_requested(const QPoint& pos);
    void delete_pressed();
    void edit_pressed();
    void ellipsis_pressed();
    void multiselect_pressed();
    void selectall_pressed();
    void selectcancel_pressed();
    void selection_changed();
    // Replaces the file with the rows as CSV (header first) through a file
    // written beside it; a failure shows "Could not write to <file>" and
    // leaves an earlier file whole. An empty name does nothing.
    void confirm_export_csv(string fileName);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // A list with the keys shows them on its current row: one without a
    // current row is given its first, unselected.
    void focusInEvent(QFocusEvent* e) override;

private:
    // Gives a list without a current row its first row as current.
    void mark_current();
    // Ticks or unticks the row and redraws its image.
    void set_ticked(QTreeWidgetItem* item, bool ticked);
    // The same for many rows at once, in time that grows with their number.
    void set_ticked(const std::vector<QTreeWidgetItem*>& items, bool ticked);
    // Gives every row from one end to the other the state; ends that are
    // the same row change that row alone.
    void fill_range(QTreeWidgetItem* from, QTreeWidgetItem* to, bool ticked);
    void multiple_selection(QTreeWidgetItem* item);
    int rows_height(QTreeWidgetItem* item, bool shown);
    void tick_click(QTreeWidgetItem* item);
};

std::ostream& operator<<(std::ostream& os, const WZTreeWidgetQt& tree);
