/*
 * Shows a WZTable in a QTableWidget and keeps the user's place when the contents are replaced. A
 * refill runs from start_refill(), which notes sorting, scrolling, current cell and selection and
 * clears the table, through the set_cell() calls to complete_refill(), which restores them. Cells
 * are recognised again by the id number of their item and their column, not by row. While
 * m_refilling is set, place() only notes the cells to select; outside a refill it acts at once.
 * Editable fields are cell widgets that carry their row, column and id as properties.
 */
#include "LibGui/qt/wztablewidgetqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzformat.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzcsvexportqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzqtutils.h"
#include "LibGui/qt/wzswipegesture.h"
#include "LibMarkup/table/wztable.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLine>
#include <QScrollBar>
#include <QScroller>

#include <algorithm>
#include <ostream>
#include <sstream>

namespace {

// The item must not be null; callers test it first.
std::string display_text(const QTableWidgetItem* item)
{
    return item->data(Qt::DisplayRole).toString().toUtf8().toStdString();
}

// A header item's text, or nothing for a missing one, as one CSV field
// and its comma.
std::string csv_field(const QTableWidgetItem* item)
{
    return item != nullptr ? wz_csv_out(display_text(item)) + "," : std::string(",");
}

} // namespace

// Names of the dynamic properties in which set_field() leaves a field's place and id; the field
// slots and get_id() read them back.
const std::string WZTableWidgetQt::C_RowProp = "Row";
const std::string WZTableWidgetQt::C_ColumnProp = "Col";
const std::string WZTableWidgetQt::C_IDProp = "ID";

WZTableWidgetQt::WZTableWidgetQt(QWidget* parent)
    : QTableWidget(parent)
    , WZGestureHandlerQt(false, parent)
    , m_current(-1, -1, -1)
    , m_hScroll(0)
    , m_vScroll(0)
    , m_sortOrder(Qt::AscendingOrder)
    , m_sortColumn(-1)
    , m_passReturn(true)
    , m_colSpec(WZColumnSpec::C_SizeKeep, -1)
    , m_refilling(false)
    , m_currentRow(-1)
    , m_currentColumn(-1)
{
    set_defaults(false);
}

WZTableWidgetQt::~WZTableWidgetQt() = default;

// Resets the scroll positions, the size rules and the Return handling, but not the noted
// selection, current cell or sorting.
void WZTableWidgetQt::set_defaults(bool)
{
    m_passReturn = true;
    m_hScroll = 0;
    m_vScroll = 0;
    m_colSpec.set_widget(/*showAll=*/false, /*resizeWidth=*/false, /*forceWidth=*/false, minimumWidth(), maximumWidth(),
                         /*resizeHeight=*/false, /*forceHeight=*/false, minimumHeight(), maximumHeight());
    setup_scrollbars(false);
    // The gesture type is read here, during construction, so it must be registered before the
    // table is made.
    if (WZWindow::is_mobile())
        grabGesture(WZSwipeGesture::C_WZSwipeGestureID);
    m_scrollTimer.setSingleShot(true);
}

void WZTableWidgetQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZTableWidgetQt", os, indent);
    std::ostream& out = d.write_heading("m_colSpec");
    m_colSpec.dump(out, d.get_indent() + 1);
}

// --- Refill ---------------------------------------------------------------

int WZTableWidgetQt::populate(const WZTable& table, const WZIdList& selected, bool read_only, bool selectable)
{
    // The order matters: start_refill() empties the table and overwrites m_selected, so the
    // caller's selection can only be put in place after it.
    const int started = WZ_PASS_ON(start_refill());
    if (iswzwarn(started))
        return started;
    const int columns = table.get_columns();
    const int rows = table.get_rows();
    setColumnCount(columns);
    // Row -1 addresses the column headers, and column -1 below the row headers.
    for (int i = 0; i < columns; ++i)
        set_cell(-1, i, table.get_column_header(i), true, selectable);
    setRowCount(rows);
    for (int i = 0; i < rows; ++i)
        set_cell(i, -1, table.get_row_header(i), true, selectable);
    // Replaces the selection start_refill() took from the old contents; the set_cell() calls below
    // compare against it.
    m_selected = selected;
    m_toSelect.clear();
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            // get_entry() takes the column first, set_cell() the row first.
            const WZTableEntry& entry = table.get_entry(j, i);
            set_cell(i, j, entry, read_only, selectable);
            // Marked cells are selected whether selectable or not (Qt keeps
            // an unselectable cell out of the selection by itself); set_cell
            // noted the selectable ones already.
            if (!selectable && is_selected_cell(entry.get_id(), j))
                m_toSelect.emplace_back(i, j);
        }
    }
    return WZ_PASS_ON(complete_refill());
}

// Notes the state of the view and empties it. Signals stay blocked and sorting stays off until
// complete_refill(), so each call needs its counterpart.
int WZTableWidgetQt::start_refill()
{
    // This silences the table's own signals only; its model and selection model are separate
    // objects and still keep the view up to date.
    blockSignals(true);
    m_refilling = true;
    m_toSelect.clear();
    m_currentRow = -1;
    m_currentColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    // -1 means that sorting was off, and complete_refill() then leaves it off.
    m_sortColumn = -1;
    if (isSortingEnabled()) {
        if (rowCount() > 0) {
            m_sortOrder = horizontalHeader()->sortIndicatorOrder();
            m_sortColumn = horizontalHeader()->sortIndicatorSection();
        } else {
            // An empty table with sorting enabled starts with column 0, ascending, whatever the
            // header's indicator says.
            m_sortColumn = 0;
        }
    }
    // With sorting on, Qt would move a row as soon as its sort cell is set, and the following
    // cells would land in the wrong row.
    setSortingEnabled(false);
    if (horizontalScrollBar() != nullptr)
        m_hScroll = horizontalScrollBar()->value();
    if (verticalScrollBar() != nullptr)
        m_vScroll = verticalScrollBar()->value();
    // The sequence part holds the column here. Without a current item the cell noted earlier is
    // kept.
    if (QTableWidgetItem* current = currentItem()) {
        m_current.m_id = get_item_id(current).m_id;
        m_current.m_seq = currentColumn();
    }
    // The selection by ranges, row by row and column by column. Each cell
    // is kept with its column as sequence part: an item's own id (sequence
    // -1 in a query result) would match every column of its row, and a
    // refill would widen a one-cell selection to whole rows. Adding costs
    // one hash look-up.
    m_selected.clear();
    std::vector<std::pair<int, int>> cells;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            for (int column = range.left(); column <= range.right(); ++column)
                cells.emplace_back(row, column);
    // Selection ranges come in no useful order; sorting the pairs gives the ids in table order.
    std::sort(cells.begin(), cells.end());
    for (const auto& cell : cells)
        if (const QTableWidgetItem* selected = item(cell.first, cell.second))
            if (selected->isSelected())
                m_selected.add(get_item_id(selected).m_id, cell.second, -1);
    // A selected cell in column 1 whose item has id number 7 has been noted as (7, 1, -1).
    updateGeometry();
    // Removes the items, the headers and the selection, so everything had to be noted before. The
    // row and column counts stay until the caller sets them.
    clear();
    return WZErrC_ok;
}

// Restores what start_refill() noted: column widths, selection, current cell, scroll positions and
// sorting, in that order.
int WZTableWidgetQt::complete_refill()
{
    const int fitted = WZ_PASS_ON(resize_columns());
    // On a warning only the refill flag and the signals are put back; selection, scrolling and
    // sorting are not restored.
    if (iswzwarn(fitted)) {
        m_refilling = false;
        blockSignals(false);
        return fitted;
    }
    m_refilling = false;
    // The noted cells are row numbers of the unsorted table, so selection and current cell must be
    // applied before sorting is enabled below.
    apply_selection();
    // Still -1 when no selectable cell matched the former current one.
    if (m_currentRow >= 0)
        setCurrentCell(m_currentRow, m_currentColumn, QItemSelectionModel::NoUpdate);
    // The scroll bars take the new row count only once the view has laid
    // out its items; before that a position past the old end is cut short.
    executeDelayedItemsLayout();
    if (horizontalScrollBar() != nullptr)
        horizontalScrollBar()->setValue(m_hScroll);
    if (verticalScrollBar() != nullptr)
        verticalScrollBar()->setValue(m_vScroll);
    if (m_sortColumn >= 0) {
        // The indicator first: enabling sorting sorts by it, once.
        horizontalHeader()->setSortIndicator(m_sortColumn, static_cast<Qt::SortOrder>(m_sortOrder));
        setSortingEnabled(true);
    }
    blockSignals(false);
    return WZErrC_ok;
}

// The id's own sequence part is ignored in favour of the column. An id number of -1 stands for no
// identity and never matches.
bool WZTableWidgetQt::is_selected_cell(const WZId& id, int column) const
{
    return id.m_id != -1 && m_selected.is_marked(id.m_id, column, -1);
}

bool WZTableWidgetQt::is_current_cell(const WZId& id, int column) const
{
    return id.m_id != -1 && id.m_id == m_current.m_id && column == m_current.m_seq;
}

// Grows the table to include the cell and never shrinks it; a negative index leaves its axis
// alone. With 3 rows, reach(5, -1) gives 6 rows and the same columns.
void WZTableWidgetQt::reach(int row, int column)
{
    if (row >= 0 && row >= rowCount())
        setRowCount(row + 1);
    if (column >= 0 && column >= columnCount())
        setColumnCount(column + 1);
}

QTableWidgetItem* WZTableWidgetQt::set_cell(int row, int column, const WZId& id, const std::string& text,
                                            bool read_only, bool selectable)
{
    // Both indexes negative would mean the corner, which has no item. Testing this first avoids
    // making an item that nobody would own.
    if (row < 0 && column < 0)
        return nullptr;
    return place(row, column, id, make_item(id, text, read_only, selectable), selectable);
}

QTableWidgetItem* WZTableWidgetQt::set_cell(int row, int column, const WZTableEntry& entry, bool read_only,
                                            bool selectable)
{
    if (row < 0 && column < 0)
        return nullptr;
    QTableWidgetItem* made = make_item(entry.get_id(), entry.get_text(), read_only, selectable);
    // The colour is set before place() for the reason given in make_item().
    made->setBackground(QBrush(WZQtUtils::to_qcolor(entry.get_colour()), Qt::SolidPattern));
    return place(row, column, entry.get_id(), made, selectable);
}

QTableWidgetItem* WZTableWidgetQt::make_item(const WZId& id, const std::string& text, bool read_only,
                                             bool selectable) const
{
    // Made whole before it joins the table: every change to an item in the
    // table makes the model look the item up, and for a header item that is
    // a search through all items, quadratic over a long refill.
    auto* made = new QTableWidgetItem(QString::fromStdString(text));
    Qt::ItemFlags flags = Qt::NoItemFlags;
    if (selectable)
        flags |= Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!read_only)
        flags |= Qt::ItemIsEditable;
    made->setFlags(flags);
    // The id travels with the item as a QLine, a type QVariant can hold; get_item_id() turns it
    // back.
    made->setData(Qt::UserRole, id.to_qline());
    return made;
}

// Hands the finished item to the table, which owns it from then on. A negative column makes it a
// row header, a negative row a column header.
QTableWidgetItem* WZTableWidgetQt::place(int row, int column, const WZId& id, QTableWidgetItem* made, bool selectable)
{
    if (column < 0) {
        reach(row, -1);
        setVerticalHeaderItem(row, made);
        return made;
    }
    if (row < 0) {
        reach(-1, column);
        setHorizontalHeaderItem(column, made);
        return made;
    }
    reach(row, column);
    setItem(row, column, made);
    // Header items are not cells: they can be neither selected nor current.
    if (!selectable)
        return made;
    if (is_selected_cell(id, column)) {
        // During a refill the cell is only noted, and apply_selection() selects all of them
        // together.
        if (m_refilling)
            m_toSelect.emplace_back(row, column);
        else
            made->setSelected(true);
    }
    if (is_current_cell(id, column)) {
        // A refill notes the place and complete_refill() makes it current once all cells exist.
        if (m_refilling) {
            m_currentRow = row;
            m_currentColumn = column;
        } else {
            // Without NoUpdate the view would select this cell alone.
            setCurrentCell(row, column, QItemSelectionModel::NoUpdate);
        }
    }
    return made;
}

void WZTableWidgetQt::apply_selection()
{
    if (m_toSelect.empty())
        return;
    // One select call for the lot: selecting cell by cell copies and
    // compares the whole selection each time, quadratic on a long table.
    // Each row's cells become runs of columns, and rows with the same runs
    // as the row above extend its ranges.
    std::sort(m_toSelect.begin(), m_toSelect.end());
    // A cell noted twice would break its run, since the run loop expects the next column to be
    // exactly one higher.
    m_toSelect.erase(std::unique(m_toSelect.begin(), m_toSelect.end()), m_toSelect.end());
    struct Run
    {
        int left, right, top;
    };
    QItemSelection selection;
    std::vector<Run> open;
    std::vector<Run> runs;
    // -2 makes openRow + 1 negative, so the first row can never pass as a continuation.
    int openRow = -2;
    // Turns each open run into one rectangle from its top row down to `bottom`; with nothing open
    // it does nothing.
    const auto close_all = [&](int bottom) {
        for (const Run& run : open)
            selection.append(QItemSelectionRange(model()->index(run.top, run.left), model()->index(bottom, run.right)));
        open.clear();
    };
    // Cells (0,1), (0,2), (1,1), (1,2) and (3,1): row 0 opens columns 1 to 2 and row 1 extends
    // them. Row 3 does not follow row 1, so rows 0 to 1 are closed as one range and column 1 is
    // opened anew. The result is two ranges for five cells.
    size_t i = 0;
    while (i < m_toSelect.size()) {
        const int row = m_toSelect[i].first;
        runs.clear();
        while (i < m_toSelect.size() && m_toSelect[i].first == row) {
            const int left = m_toSelect[i].second;
            int right = left;
            ++i;
            while (i < m_toSelect.size() && m_toSelect[i].first == row && m_toSelect[i].second == right + 1) {
                ++right;
                ++i;
            }
            runs.push_back({left, right, row});
        }
        // The top row is left out of the comparison, as it differs between a new run and the open
        // one it continues.
        const bool same = row == openRow + 1 && runs.size() == open.size()
                          && std::equal(runs.begin(), runs.end(), open.begin(), [](const Run& a, const Run& b) {
                                 return a.left == b.left && a.right == b.right;
                             });
        if (!same) {
            close_all(openRow);
            open = runs;
        }
        openRow = row;
    }
    // The last group has no following row to close it.
    close_all(openRow);
    m_toSelect.clear();
    selectionModel()->select(selection, QItemSelectionModel::Select);
}

// Puts a line edit into the cell; the table owns it as a cell widget. Both indexes must be real
// cell positions, as there is no header case here.
WZLineEditQt* WZTableWidgetQt::set_field(int row, int column, const WZId& id, const std::string& text, bool read_only)
{
    reach(row, column);
    auto* field = new WZLineEditQt(this);
    setCellWidget(row, column, field);
    // The text is set before the signals are connected, so filling the field is not reported as
    // text_changed.
    field->set_text(text, false);
    field->set_readonly(read_only);
    field->setProperty(C_IDProp.c_str(), id.to_qline());
    field->setProperty(C_RowProp.c_str(), row);
    field->setProperty(C_ColumnProp.c_str(), column);
    field->set_focusselect(true);
    connect(field, &QLineEdit::textChanged, this, &WZTableWidgetQt::field_changed);
    connect(field, &QLineEdit::editingFinished, this, &WZTableWidgetQt::field_enter_pressed);
    return field;
}

// --- Cells ----------------------------------------------------------------

std::string WZTableWidgetQt::get_value(int row, int column) const
{
    // An item takes precedence over a field in the same cell; a cell with neither gives an empty
    // text.
    if (const QTableWidgetItem* cell = item(row, column))
        return display_text(cell);
    if (const auto* field = qobject_cast<const WZLineEditQt*>(cellWidget(row, column)))
        return field->get_text();
    return "";
}

void WZTableWidgetQt::amend_value(int row, int column, const std::string& text)
{
    if (QTableWidgetItem* cell = item(row, column)) {
        // The current item is left alone so that an update does not overwrite what the user may be
        // editing; the focus test below does the same for fields.
        if (cell != currentItem())
            cell->setData(Qt::DisplayRole, QString::fromStdString(text));
        return;
    }
    if (auto* field = qobject_cast<WZLineEditQt*>(cellWidget(row, column)))
        if (!field->hasFocus())
            field->set_text(text, false);
}

void WZTableWidgetQt::go_cell(int row, int column)
{
    if (QTableWidgetItem* cell = item(row, column)) {
        // A cell that is already current is not opened for editing again.
        if (cell != currentItem()) {
            setCurrentItem(cell);
            editItem(cell);
        }
        return;
    }
    if (auto* field = qobject_cast<WZLineEditQt*>(cellWidget(row, column))) {
        setCurrentCell(row, column);
        field->setFocus(Qt::OtherFocusReason);
    }
}

WZId WZTableWidgetQt::get_item_id(const QTableWidgetItem* item) const
{
    return WZId::from_qline(item->data(Qt::UserRole).toLine());
}

// Compares the whole id, not just its number, and returns the first match in the column or null.
// It walks through the rows, so the cost grows with the table.
QTableWidgetItem* WZTableWidgetQt::get_item(const WZId& id, int column)
{
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem* cell = item(row, column);
        if (cell != nullptr && get_item_id(cell) == id)
            return cell;
    }
    return nullptr;
}

WZId WZTableWidgetQt::get_id(int row, int column) const
{
    if (const QTableWidgetItem* cell = item(row, column))
        return get_item_id(cell);
    if (const QWidget* field = qobject_cast<const WZLineEditQt*>(cellWidget(row, column)))
        return WZId::from_qline(field->property(C_IDProp.c_str()).toLine());
    // Neither an item nor a field: an id with all parts -1.
    return WZId(-1, -1, -1);
}

void WZTableWidgetQt::field_changed(const QString& text)
{
    // sender() is set only while a signal is being delivered; a direct call finds no field and
    // does nothing.
    const auto* field = qobject_cast<const WZLineEditQt*>(sender());
    if (field == nullptr)
        return;
    const int row = field->property(C_RowProp.c_str()).toInt();
    const int column = field->property(C_ColumnProp.c_str()).toInt();
    const WZId id = WZId::from_qline(field->property(C_IDProp.c_str()).toLine());
    // Receivers get the id number alone; the other two parts are set to -1.
    emit text_changed(row, column, WZId(id.m_id, -1, -1), text.toUtf8().toStdString());
}

void WZTableWidgetQt::field_enter_pressed()
{
    const auto* field = qobject_cast<const WZLineEditQt*>(sender());
    if (field == nullptr)
        return;
    // Qt sends editingFinished on Return and can also send it when the field loses focus.
    emit enterPressed(field->property(C_RowProp.c_str()).toInt(), field->property(C_ColumnProp.c_str()).toInt());
}

// --- Size and scrolling ---------------------------------------------------

int WZTableWidgetQt::resize_columns()
{
    // Works in two passes: the first reserves room for both scroll bars, the second takes that
    // room back where a bar turns out not to be needed. The results become the size limits of the
    // widget and the widths of the columns.
    int minHeight = 0;
    int maxHeight = 0;
    bool tooHigh = false;
    const int hBar = horizontalScrollBar()->sizeHint().height();
    const int vBar = verticalScrollBar()->sizeHint().width();
    const int contents = contents_height();
    m_colSpec.adjust_height(height(), contents, hBar + 5, minHeight, maxHeight, tooHigh);

    const int margin = WZWindow::is_windows() ? 15 : 10;
    std::vector<int> actual;
    std::vector<int> wanted;
    for (int column = 0; column < columnCount(); ++column) {
        actual.push_back(columnWidth(column));
        int content = sizeHintForColumn(column);
        if (const QTableWidgetItem* head = horizontalHeaderItem(column)) {
            const QVariant held = head->data(Qt::FontRole);
            // A header item without a font of its own is measured in the default font.
            const QFont font = held.canConvert<QFont>() ? held.value<QFont>() : QFont();
            const int text = QFontMetrics(font).boundingRect(QRect(0, 10000, 0, 10000), 0, head->text()).width();
            // The wider of cells and header wins: cells of 40 and a header text of 52 with a
            // margin of 15 give 67.
            content = std::max(content, text + margin);
        }
        wanted.push_back(content);
    }
    // The spec's calculation wants at least one column.
    if (actual.empty())
        return WZErrC_ok;
    std::vector<int> widths;
    int minWidth = 0;
    int maxWidth = 0;
    bool tooWide = false;
    const int available = width() - verticalHeader()->width();
    m_colSpec.calculate(available, vBar + 5, /*fill=*/false, actual, wanted, widths, minWidth, maxWidth, tooWide);
    // If the columns fit, no horizontal bar is needed and the height is worked out again with 5
    // pixels instead of the bar's. Only if the height then fits too does the vertical bar's room
    // go to the columns.
    if (!tooWide) {
        m_colSpec.adjust_height(height(), contents, 5, minHeight, maxHeight, tooHigh);
        if (!tooHigh)
            m_colSpec.calculate(available, 5, /*fill=*/false, actual, wanted, widths, minWidth, maxWidth, tooWide);
    }
    // A widget that is its own window would otherwise be held to its
    // present size for good.
    if (window() != this) {
        maxHeight = std::min(maxHeight, window()->height());
        maxWidth = std::min(maxWidth, window()->width());
    }
    setMinimumWidth(minWidth);
    setMaximumWidth(maxWidth);
    setMinimumHeight(minHeight);
    setMaximumHeight(maxHeight);
    for (size_t column = 0; column < widths.size(); ++column)
        setColumnWidth(static_cast<int>(column), widths[column]);
    // Long row headers may take at most a third of the window.
    verticalHeader()->setMaximumWidth(window()->width() / 3);
    return WZErrC_ok;
}

// Three rows of 20 pixels under a header give 5 + 60 + 20 = 85; an empty table gives 5.
int WZTableWidgetQt::contents_height() const
{
    int height = 5;
    for (int row = 0; row < rowCount(); ++row)
        height += rowHeight(row);
    // The last row's height stands for the header row's.
    if (rowCount() > 0 && columnCount() > 0 && horizontalHeaderItem(0) != nullptr)
        height += rowHeight(rowCount() - 1);
    return height;
}

bool WZTableWidgetQt::is_scrolling() const
{
    if (!WZWindow::is_mobile())
        return false;
    const QScroller::State state = QScroller::scroller(const_cast<WZTableWidgetQt*>(this))->state();
    // The timer, restarted by every scroll event, keeps this true for 100 ms after the last one.
    return state == QScroller::Dragging || state == QScroller::Scrolling || m_scrollTimer.isActive();
}

// Does nothing except on mobile.
void WZTableWidgetQt::setup_scrollbars(bool large)
{
    if (!WZWindow::is_mobile())
        return;
    // Thin bars for fingers; large ones for a whole-screen list.
    const int thickness = large ? 20 : 12;
    const int handle = large ? 50 : 20;
    // Each arg() call fills all places of the lowest marker left: the thickness goes to both %1,
    // then the handle length to both %2.
    const QString style = QString("QScrollBar { background: transparent; margin: 3px; }"
                                  "QScrollBar:vertical { width: %1px; }"
                                  "QScrollBar:horizontal { height: %1px; }"
                                  "QScrollBar::handle { background: #AAAAAA; border-radius: 3px; }"
                                  "QScrollBar::handle:vertical { min-height: %2px; }"
                                  "QScrollBar::handle:horizontal { min-width: %2px; }"
                                  "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }")
                              .arg(thickness)
                              .arg(handle);
    verticalScrollBar()->setStyleSheet(style);
    horizontalScrollBar()->setStyleSheet(style);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Large bars are meant to be dragged themselves, so dragging the contents is switched off for
    // them.
    if (large)
        QScroller::ungrabGesture(viewport());
    else
        QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    // This is a copy: the changes take effect only when it is set back below.
    QScrollerProperties properties = QScroller::scroller(viewport())->scrollerProperties();
    const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
    QScroller::scroller(viewport())->setScrollerProperties(properties);
}

// --- Events ---------------------------------------------------------------

bool WZTableWidgetQt::event(QEvent* e)
{
    // The gesture handler sees each event first; what it consumes does not reach the table.
    if (handle_event(e, pos(), hasFocus(), false))
        return true;
    if (e->type() == QEvent::ScrollPrepare) {
        // Qt starts a scroll only if the prepare event is accepted.
        e->accept();
    } else if (e->type() == QEvent::Scroll) {
        e->accept();
        // Restarts the 100 ms during which is_scrolling() still answers true.
        m_scrollTimer.start(100);
    }
    return QTableWidget::event(e);
}

void WZTableWidgetQt::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The keypad's Enter carries the keypad modifier; it is not a chord.
    if (!enter || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QTableWidget::keyPressEvent(e);
        return;
    }
    // A field's Return comes on here once the field has reported it
    // (field_enter_pressed): it only goes on to the parent.
    QWidget* focused = QApplication::focusWidget();
    if (qobject_cast<WZLineEditQt*>(focused) != nullptr && isAncestorOf(focused)) {
        e->ignore();
        return;
    }
    // Read before the current item may be reset below, which would turn both into -1.
    const int row = currentRow();
    const int column = currentColumn();
    // An ignored key event goes on to the parent widget. Otherwise Return clears the current cell
    // and its selection, or is left to Qt when there is no current item. enterPressed is sent in
    // all three cases.
    if (m_passReturn) {
        e->ignore();
    } else if (QTableWidgetItem* current = currentItem()) {
        current->setSelected(false);
        setCurrentItem(nullptr);
    } else {
        QTableWidget::keyPressEvent(e);
    }
    emit enterPressed(row, column);
}

// --- Export ---------------------------------------------------------------

int WZTableWidgetQt::export_table()
{
    return WZ_PASS_ON(WZCsvExportQt::ask_file(this, window()));
}

void WZTableWidgetQt::confirm_export_csv(string fileName)
{
    // An empty file name writes nothing.
    if (fileName.empty())
        return;
    // Cells are written as they are: no spreadsheet escaping ("-3" stays a
    // number).
    std::ostringstream out;
    // The empty first field stands above the row headers and keeps the column headers aligned with
    // their cells.
    out << ",";
    for (int column = 0; column < columnCount(); ++column)
        out << csv_field(horizontalHeaderItem(column));
    out << "\n";
    for (int row = 0; row < rowCount(); ++row) {
        // Every field brings its own comma, so each line ends with one: two columns make four
        // comma-separated places, the last of them empty.
        out << csv_field(verticalHeaderItem(row));
        for (int column = 0; column < columnCount(); ++column)
            out << csv_field(item(row, column));
        out << "\n";
    }
    // The text is complete before the file is written in one call.
    WZCsvExportQt::write(fileName, out.str());
}

std::ostream& operator<<(std::ostream& os, const WZTableWidgetQt& table)
{
    table.dump(os, 0);
    return os;
}
