#pragma once

#include "LibGui/base/wzcolumnspec.h"
#include "LibGui/qt/wzgesturehandlerqt.h"
#include "LibObject/object/wzid.h"
#include "LibObject/object/wzidlist.h"

#include <QTableWidget>
#include <QTimer>

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

class WZLineEditQt;
class WZTable;
class WZTableEntry;

// The grid widget: shows a WZTable with one item per cell and per header,
// each carrying the entry's text, the WZId of its object (Qt::UserRole, as
// a QLine) and, from an entry, its colour as background. Rows come first
// here, unlike WZTable.
//
// Refill: start_refill() saves the selection (m_selected: object id and
// column of each selected cell), the
// current cell (m_current: id part the object id, sequence part the
// column), the scroll positions and the sort column and order, empties the
// items and blocks the widget's signals; the caller fills with set_cell
// (or populate() does it all); complete_refill() fits the columns, restores
// scrolling and sorting and unblocks the signals. Cells are matched by
// their object's id through the id list's hash, so a refill after
// select-all costs the same per row at any length, and the selection is
// applied once, as whole ranges. Cells without an object (id part -1) are
// never matched: a table of bare texts would otherwise select every cell
// after one was selected. Summary rows keep their own negative ids.
//
// Fields: set_field puts a line edit into a cell; its edits arrive as
// text_changed, leaving it as enterPressed.
//
// Return and Enter without modifiers: passed on to the parent while
// m_passReturn is set (a dialog's default button), else they end the
// current cell; either way enterPressed(row, column) follows.
class WZTableWidgetQt : public QTableWidget, public WZGestureHandlerQt
{
    Q_OBJECT

public:
    // The export slot is named "confirm_export_csv( string )" in Qt's text
    // form, the name under which the application registers std::string.
    using string = std::string;

    // The dynamic properties of a field.
    static const std::string C_RowProp;
    static const std::string C_ColumnProp;
    static const std::string C_IDProp;

    explicit WZTableWidgetQt(QWidget* parent);
    ~WZTableWidgetQt() override;
    // Return passed on, no saved scroll positions; neither width nor height
    // computed from the contents.
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // The whole refill from a table: a header item for every column and
    // row (read-only), an item per cell; the cells whose ids `selected`
    // marks (the cell's column as sequence) end selected.
    int populate(const WZTable& table, const WZIdList& selected, bool read_only, bool selectable);
    int start_refill();
    int complete_refill();
    // One item: a negative column makes the row's header item, a negative
    // row the column's; the table grows to hold the cell. A selectable cell
    // is selected when m_selected marks it and made current when it is
    // m_current's (during a refill both take effect at complete_refill).
    // Header items are never selected or current. Null when both the row
    // and the column are negative: there is no such place.
    QTableWidgetItem* set_cell(int row, int column, const WZId& id, const std::string& text, bool read_only,
                               bool selectable);
    // The same with the entry's colour as a solid background.
    QTableWidgetItem* set_cell(int row, int column, const WZTableEntry& entry, bool read_only, bool selectable);
    // A line edit in the cell, owned by the widget; it selects its text on
    // focus and carries "Row", "Col" and "ID".
    WZLineEditQt* set_field(int row, int column, const WZId& id, const std::string& text, bool read_only);

    // The item's text, else the field's, else "".
    std::string get_value(int row, int column) const;
    // Leaves the current item and a focused field alone: the user may be
    // editing them.
    void amend_value(int row, int column, const std::string& text);
    // Makes the cell current and starts editing it (a field gets the focus).
    void go_cell(int row, int column);
    WZId get_item_id(const QTableWidgetItem* item) const;
    // The first item down the column whose id equals `id` in all parts.
    QTableWidgetItem* get_item(const WZId& id, int column);
    // The item's id, else the field's, else -1/-1/-1.
    WZId get_id(int row, int column) const;

    // Fits the columns and the widget's limits with m_colSpec.
    int resize_columns();
    // 5, every row's height, and the last row's once more for the header
    // row when column 0 has a header item.
    int contents_height() const;
    // Always false on the desktop; on a touch build while a kinetic scroll
    // runs or within 100 ms of a scroll event.
    bool is_scrolling() const;
    // Touch builds only: thin finger scroll bars (larger handles with large).
    void setup_scrollbars(bool large);
    void set_pass_return(bool passReturn) { m_passReturn = passReturn; }

    // Asks through the platform's save dialog ("Export CSV File", "*.csv")
    // for the file, proposing "untitled.csv" in the documents folder; the
    // chosen name reaches confirm_export_csv, and a cancel writes nothing.
    int export_table();

    WZIdList m_selected;
    WZId m_current;
    QTimer m_scrollTimer;
    int m_hScroll;
    int m_vScroll;
    int m_sortOrder;
    int m_sortColumn;
    bool m_passReturn;
    WZColumnSpec m_colSpec;

signals:
    void enterPressed(int row, int column);
    void text_changed(int row, int column, WZId id, std::string text);

public slots:
    void field_changed(const QString& text);
    void field_enter_pressed();
    // Replaces the file with what the widget shows, in its row order: a
    // corner and the column headers, then each row's header and cells,
    // every field quoted and followed by ","; a missing item is a bare ",".
    // A failure shows "Could not write to <file>" and leaves an earlier
    // file whole. An empty name does nothing.
    void confirm_export_csv(string fileName);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Whether a cell of this id in this column is one to select, or the
    // current one.
    bool is_selected_cell(const WZId& id, int column) const;
    bool is_current_cell(const WZId& id, int column) const;
    // A new item with text, flags and id, not yet in the table.
    QTableWidgetItem* make_item(const WZId& id, const std::string& text, bool read_only, bool selectable) const;
    // Puts the item in its place (a header when the row or the column is
    // negative) and, for a selectable cell, selects it or makes it current
    // as m_selected and m_current say.
    QTableWidgetItem* place(int row, int column, const WZId& id, QTableWidgetItem* made, bool selectable);
    // Makes the table at least big enough for the cell.
    void reach(int row, int column);
    // Selects the cells noted while filling, as few ranges as possible.
    void apply_selection();

    // Between start_refill and complete_refill.
    bool m_refilling;
    // Cells to select and the cell to make current once the refill ends.
    std::vector<std::pair<int, int>> m_toSelect;
    int m_currentRow;
    int m_currentColumn;
};

std::ostream& operator<<(std::ostream& os, const WZTableWidgetQt& table);
