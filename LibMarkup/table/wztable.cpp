/*
 * Keeps a growable grid of entries with a header and a data handler for each column and row, and
 * writes it out as CSV or HTML. Sizes change through set_size, which keeps headers, handlers and
 * cells in step and holds at least one column and one row. remove_column can still leave no
 * columns, so the column and cell accessors test for that first. set_entry grows the table, stores
 * a copy of the entry and passes that copy to the column's handler, then the row's. Sorting and
 * swapping move rows together with their headers.
 */
#include "LibMarkup/table/wztable.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibMarkup/html/wzhtmlrenderer.h"
#include "LibMarkup/markup/wzmarkuppage.h"
#include "LibMarkup/markup/wzmarkuptable.h"

#include <algorithm>
#include <numeric>
#include <ostream>
#include <sstream>

namespace {
// What reads give on a table whose last column was removed: there is no
// first cell or header to fall back on, and a read must not fail.
const WZTableEntry& shared_empty()
{
    // A function static lives until the program ends, so the returned reference stays valid, and
    // all tables can share it because it is const.
    static const WZTableEntry s_empty = WZTableEntry::new_cell();
    return s_empty;
}
} // namespace

WZTable::WZTable()
    : m_columnHandler(true)
    , m_useColumnHeaders(true)
    , m_rowHandler(true)
    , m_useRowHeaders(true)
{
    set_defaults(false);
}

// The delegated constructor sets up the handler arrays before the assignment fills them.
WZTable::WZTable(const WZTable& other)
    : WZTable()
{
    *this = other;
}

WZTable::~WZTable() = default;

WZTable& WZTable::operator=(const WZTable& other)
{
    if (this == &other)
        return *this;
    m_columnHeader = other.m_columnHeader;
    m_columnHandler = other.m_columnHandler;
    m_useColumnHeaders = other.m_useColumnHeaders;
    m_rowHeader = other.m_rowHeader;
    m_rowHandler = other.m_rowHandler;
    m_useRowHeaders = other.m_useRowHeaders;
    m_rows = other.m_rows;
    return *this;
}

bool WZTable::operator==(const WZTable& other) const
{
    // Handlers are compared by number only, so tables can be equal although their handlers differ
    // in kind or in what they recorded.
    return m_columnHeader == other.m_columnHeader && m_columnHandler.size() == other.m_columnHandler.size()
           && m_useColumnHeaders == other.m_useColumnHeaders && m_rowHeader == other.m_rowHeader
           && m_rowHandler.size() == other.m_rowHandler.size() && m_useRowHeaders == other.m_useRowHeaders
           && m_rows == other.m_rows;
}

// This leaves no rows and no columns, a state in which the fallbacks to the first row would index
// nothing. Callers must follow it with set_size, as set_defaults and clear do.
void WZTable::empty_all()
{
    m_columnHeader.clear();
    m_columnHandler.clear();
    m_rowHeader.clear();
    m_rowHandler.clear();
    m_rows.clear();
}

void WZTable::set_defaults(bool /*bases: the table has no base*/)
{
    empty_all();
    m_useColumnHeaders = true;
    m_useRowHeaders = true;
    set_size(1, 1);
}

// Unlike set_defaults, this keeps the two settings for using headers.
void WZTable::clear()
{
    empty_all();
    set_size(1, 1);
}

// The headers, the handlers and the width of every row must change together, since the other
// methods index all three with the same column.
void WZTable::resize_columns(int columns)
{
    const int before = get_columns();
    if (before == columns)
        return;
    while (get_columns() > columns) {
        m_columnHeader.pop_back();
        m_columnHandler.remove(m_columnHandler.size() - 1);
    }
    while (get_columns() < columns) {
        m_columnHeader.push_back(WZTableEntry::new_cell());
        m_columnHandler.push_back(new WZDataHandler);
    }
    // Only a change of the column count walks the rows.
    for (auto& row : m_rows)
        row.resize(static_cast<size_t>(columns), WZTableEntry::new_cell());
}

void WZTable::resize_rows(int rows)
{
    while (get_rows() > rows) {
        m_rowHeader.pop_back();
        m_rowHandler.remove(m_rowHandler.size() - 1);
        m_rows.pop_back();
    }
    if (get_rows() < rows) {
        const WZTableEntry blank = WZTableEntry::new_cell();
        // One growth for many rows at once; row by row the vectors' own
        // doubling holds (an exact reserve each time would copy them all).
        const size_t wanted = static_cast<size_t>(rows);
        if (wanted > m_rows.capacity()) {
            // With a capacity of 4, asking for 5 rows reserves 8, while asking for 100 reserves
            // 100 at once.
            m_rowHeader.reserve(std::max(wanted, 2 * m_rowHeader.capacity()));
            m_rows.reserve(std::max(wanted, 2 * m_rows.capacity()));
        }
        const size_t columns = static_cast<size_t>(get_columns());
        while (get_rows() < rows) {
            m_rowHeader.push_back(blank);
            m_rowHandler.push_back(new WZDataHandler);
            m_rows.emplace_back(columns, blank);
        }
    }
}

void WZTable::set_size(int columns, int rows)
{
    // Rows first, so that a shrinking row count spares the column walk the
    // rows about to go, and new rows are made at the new width.
    const int newColumns = std::max(columns, 1);
    // A size of zero or less becomes 1, so the fallback to cell (0, 0) has something to refer to.
    const int newRows = std::max(rows, 1);
    // Going from 5 by 100 to 3 by 10 drops 90 rows first and then trims only 10. Going from 1 by 1
    // to 4 by 50 widens one row and then makes 49 rows of four cells.
    if (newColumns < get_columns()) {
        resize_rows(newRows);
        resize_columns(newColumns);
    } else {
        resize_columns(newColumns);
        resize_rows(newRows);
    }
}

const WZTableEntry& WZTable::get_entry(int column, int row) const
{
    if (get_columns() == 0)
        return shared_empty();
    // A position outside the table gives the first cell, not a blank one. Row 0 exists even after
    // columns were removed, because that does not change the number of rows.
    if (column < 0 || column >= get_columns() || row < 0 || row >= get_rows())
        return m_rows[0][0];
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// Editing does not grow the table to the given position and does not run the handlers. A position
// outside gives the first cell, so writing through the result changes that cell. Resizing may move
// the cells, so the reference must not be kept across it.
WZTableEntry& WZTable::edit_entry(int column, int row)
{
    // A table without columns gets one back here, with a blank cell in every existing row, so that
    // there is something to edit.
    if (get_columns() == 0)
        set_size(1, get_rows());
    if (column < 0 || column >= get_columns() || row < 0 || row >= get_rows())
        return m_rows[0][0];
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

const WZTableEntry& WZTable::get_column_header(int column) const
{
    if (get_columns() == 0)
        return shared_empty();
    if (column < 0 || column >= get_columns())
        return m_columnHeader[0];
    return m_columnHeader[static_cast<size_t>(column)];
}

WZTableEntry& WZTable::edit_column_header(int column)
{
    if (get_columns() == 0)
        set_size(1, get_rows());
    if (column < 0 || column >= get_columns())
        return m_columnHeader[0];
    return m_columnHeader[static_cast<size_t>(column)];
}

// No test for an empty table is needed as for columns, because set_size keeps at least one row and
// removing columns leaves the row headers alone.
const WZTableEntry& WZTable::get_row_header(int row) const
{
    if (row < 0 || row >= get_rows())
        return m_rowHeader[0];
    return m_rowHeader[static_cast<size_t>(row)];
}

WZTableEntry& WZTable::edit_row_header(int row)
{
    if (row < 0 || row >= get_rows())
        return m_rowHeader[0];
    return m_rowHeader[static_cast<size_t>(row)];
}

WZDataHandler* WZTable::get_column_data_handler(int column) const
{
    // Without columns there is no first handler to fall back on, so callers must be ready for
    // null.
    if (m_columnHandler.empty())
        return nullptr;
    if (column < 0 || column >= m_columnHandler.size())
        return m_columnHandler[0];
    return m_columnHandler[column];
}

WZDataHandler* WZTable::get_row_data_handler(int row) const
{
    if (row < 0 || row >= m_rowHandler.size())
        return m_rowHandler[0];
    return m_rowHandler[row];
}

// The table grows to reach the position: on a 1 by 1 table, column 3 and row 2 first give four
// columns, then three rows. A negative position stores nothing.
void WZTable::set_entry(const WZTableEntry& entry, int column, int row)
{
    if (column < 0 || row < 0)
        return;
    if (column >= get_columns())
        set_size(column + 1, get_rows());
    if (row >= get_rows())
        set_size(get_columns(), row + 1);
    WZTableEntry& cell = m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
    cell = entry;
    // The handlers work on the stored copy, so the caller's entry is unchanged. The row's handler
    // runs second and sees what the column's did; when both set a colour, the row's stays.
    if (WZDataHandler* handler = m_columnHandler[column])
        handler->process(cell);
    if (WZDataHandler* handler = m_rowHandler[row])
        handler->process(cell);
}

// Headers are stored as given and do not pass through the data handlers.
void WZTable::set_column_header(const WZTableEntry& entry, int column)
{
    if (column < 0)
        return;
    if (column >= get_columns())
        set_size(column + 1, get_rows());
    m_columnHeader[static_cast<size_t>(column)] = entry;
}

void WZTable::set_row_header(const WZTableEntry& entry, int row)
{
    if (row < 0)
        return;
    if (row >= get_rows())
        set_size(get_columns(), row + 1);
    m_rowHeader[static_cast<size_t>(row)] = entry;
}

void WZTable::set_column_data_handler(WZDataHandler* handler, int column)
{
    // The table takes over the handler in every case, so one that cannot be placed is deleted here
    // and the caller must not use it again.
    if (column < 0) {
        delete handler;
        return;
    }
    if (column >= get_columns())
        set_size(column + 1, get_rows());
    // Cells already stored are not processed again; the new handler sees only entries set from now
    // on.
    m_columnHandler.replace(column, handler);
}

void WZTable::set_row_data_handler(WZDataHandler* handler, int row)
{
    if (row < 0) {
        delete handler;
        return;
    }
    if (row >= get_rows())
        set_size(get_columns(), row + 1);
    m_rowHandler.replace(row, handler);
}

// Removing the last column is allowed. The rows then remain as empty vectors, so their number
// survives until a column is added again.
void WZTable::remove_column(int column)
{
    if (column < 0 || column >= get_columns())
        return;
    m_columnHeader.erase(m_columnHeader.begin() + column);
    m_columnHandler.remove(column);
    for (auto& row : m_rows)
        row.erase(row.begin() + column);
}

void WZTable::swap_rows(int a, int b)
{
    if (a < 0 || b < 0 || a >= get_rows() || b >= get_rows() || a == b)
        return;
    // Only the vectors' contents change hands, so no cell is copied. The row handlers stay at
    // their positions and do not follow the rows.
    std::swap(m_rows[static_cast<size_t>(a)], m_rows[static_cast<size_t>(b)]);
    std::swap(m_rowHeader[static_cast<size_t>(a)], m_rowHeader[static_cast<size_t>(b)]);
}

void WZTable::sort(int column)
{
    // Column -1 stands for the row headers; a table with a single row has nothing to order.
    if (column < -1 || column >= get_columns() || get_rows() < 2)
        return;
    auto key = [&](size_t row) -> const std::string& {
        return column == -1 ? m_rowHeader[row].get_text() : m_rows[row][static_cast<size_t>(column)].get_text();
    };
    // std::string compares as unsigned bytes, a shorter text first when it
    // starts the other; the stable sort keeps equal texts in their order.
    std::vector<size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Row numbers are sorted instead of rows, so that one order can be applied to both cells and
    // headers. The texts "b", "a", "10" give the order 2, 1, 0.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    std::vector<std::vector<WZTableEntry>> rows;
    std::vector<WZTableEntry> headers;
    rows.reserve(order.size());
    headers.reserve(order.size());
    // The moves wait until sorting is done because the keys are references into the rows and
    // headers. Each index occurs once, so no row is taken twice.
    for (size_t from : order) {
        rows.push_back(std::move(m_rows[from]));
        headers.push_back(std::move(m_rowHeader[from]));
    }
    m_rows = std::move(rows);
    m_rowHeader = std::move(headers);
}

std::string WZTable::to_csv() const
{
    std::ostringstream out;
    if (m_useColumnHeaders) {
        // The empty field keeps the column headers above their cells when each line starts with a
        // row header.
        if (m_useRowHeaders)
            out << ',';
        for (const auto& header : m_columnHeader) {
            header.export_csv(out);
            out << ',';
        }
        out << '\n';
    }
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (m_useRowHeaders) {
            m_rowHeader[r].export_csv(out);
            out << ',';
        }
        // Every field is followed by a comma, the last one too. A row header r with cells 1 and 2,
        // if written as they stand, gives "r,1,2,".
        for (const auto& cell : m_rows[r]) {
            cell.export_csv(out);
            out << ',';
        }
        out << '\n';
    }
    return out.str();
}

int WZTable::export_table(const std::string& path) const
{
    // The whole text is made first and replaces the file only once it is
    // written and closed: a full disk or a size limit never leaves a cut
    // file where the earlier one was.
    const int written = WZ_CATCH_VALUE(wz_write_file(path, to_csv()));
    if (!iswzwarn(written))
        return WZErrC_ok;
    // The user sees the export's own words; the system's reason goes along.
    const std::string reason = wzsysinfo_get();
    // The reason was copied out before this call so that clearing the error state cannot lose it;
    // it is added again once the new warning has been raised.
    get_wzerror()->clear_all();
    const int value = wzwarnuser(WZErrC_FileCreate, wzlocation(__FILE__, __LINE__), "Could not create the file %s",
                                 path.c_str());
    // The reason is passed as an argument and not as the format, so a percent sign in it is
    // printed as it is.
    wzsysinfo_append(wzlocation(__FILE__, __LINE__), "%s", reason.c_str());
    return value;
}

// Only the texts go into the markup table; the colours of the entries are not carried over.
std::string WZTable::to_html() const
{
    WZMarkupPage page(false);
    auto* table = new WZMarkupTable;
    // The table is filled after it has been appended, through the same pointer, which relies on
    // the page keeping this object and not a copy.
    page.append(table);
    // Row headers take column 0 of the markup table and push the cells one to the right, so cell
    // (0, 0) lands at column 1. The empty title below keeps the titles in line with that.
    const int offset = m_useRowHeaders ? 1 : 0;
    if (m_useColumnHeaders) {
        if (m_useRowHeaders)
            table->set_title("", 0);
        for (int c = 0; c < get_columns(); ++c)
            table->set_title(m_columnHeader[static_cast<size_t>(c)].get_text(), c + offset);
    }
    for (int r = 0; r < get_rows(); ++r) {
        // Without column headers these calls still create title cells as the table widens, but
        // those hold no data, so has_titles stays false.
        if (m_useRowHeaders)
            table->set_cell(m_rowHeader[static_cast<size_t>(r)].get_text(), 0, r);
        for (int c = 0; c < get_columns(); ++c)
            table->set_cell(m_rows[static_cast<size_t>(r)][static_cast<size_t>(c)].get_text(), c + offset, r);
    }
    return WZHtmlRenderer::to_string(page);
}

void WZTable::dump(std::ostream& os, int indent) const
{
    WZDump d("WZTable", os, indent);
    for (size_t c = 0; c < m_columnHeader.size(); ++c) {
        d.write_heading("m_columnHeader", static_cast<int>(c));
        m_columnHeader[c].dump(d.get_stream(), d.get_indent() + 1);
    }
    for (int c = 0; c < m_columnHandler.size(); ++c) {
        d.write_heading("m_columnHandler", c);
        // A handler slot can be null, as set_entry also allows for, and then only its heading is
        // written.
        if (m_columnHandler[c])
            m_columnHandler[c]->dump(d.get_stream(), d.get_indent() + 1);
    }
    d.add_entry("m_useColumnHeaders", m_useColumnHeaders ? "1" : "0");
    for (size_t r = 0; r < m_rowHeader.size(); ++r) {
        d.write_heading("m_rowHeader", static_cast<int>(r));
        m_rowHeader[r].dump(d.get_stream(), d.get_indent() + 1);
    }
    for (int r = 0; r < m_rowHandler.size(); ++r) {
        d.write_heading("m_rowHandler", r);
        if (m_rowHandler[r])
            m_rowHandler[r]->dump(d.get_stream(), d.get_indent() + 1);
    }
    d.add_entry("m_useRowHeaders", m_useRowHeaders ? "1" : "0");
    for (const auto& row : m_rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            d.write_heading("row", static_cast<int>(c));
            row[c].dump(d.get_stream(), d.get_indent() + 1);
        }
    }
}

std::ostream& operator<<(std::ostream& os, const WZTable& table)
{
    table.dump(os, 0);
    return os;
}
