/*
 * Holds a markup table as an array of title cells, one per column, and an array of rows, and keeps
 * the two in step as it grows. The setters for text widen the table through set_columns and
 * set_rows before they touch a cell, so every position they index exists. The const readers answer
 * a position outside the table with the one blank member cell instead of failing. sort takes the
 * rows out of the array, orders them by a text key and puts them back.
 */
#include "LibMarkup/markup/wzmarkuptable.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"

#include <algorithm>
#include <memory>
#include <vector>

WZMarkupTable::WZMarkupTable()
    : WZMarkupElement(true)
{
}

WZMarkupTable::WZMarkupTable(const WZMarkupTable& other)
    : WZMarkupElement(false)
{
    *this = other;
}

WZMarkupTable::~WZMarkupTable() = default;

// m_emptyCell is not copied: it has no content to carry over, and each table hands out references
// to its own.
WZMarkupTable& WZMarkupTable::operator=(const WZMarkupTable& other)
{
    WZMarkupElement::operator=(other);
    // Owning arrays copy each element with its copy constructor: rows copy
    // their cells, cells their paragraphs.
    m_title = other.m_title;
    m_rows = other.m_rows;
    return *this;
}

bool WZMarkupTable::operator==(const WZMarkupTable& other) const
{
    return WZMarkupElement::operator==(other) && m_title == other.m_title && m_rows == other.m_rows;
}

void WZMarkupTable::set_defaults(bool useDefaults)
{
    if (useDefaults)
        WZMarkupElement::set_defaults(true, true);
    m_title.clear();
    m_rows.clear();
}

const WZMarkupTableCell& WZMarkupTable::get_title(int column) const
{
    if (column < 0 || column >= get_ncolumns() || m_title[column] == nullptr)
        return m_emptyCell;
    return *m_title[column];
}

// The reference may be to m_emptyCell, which is shared by every miss, so it tells nothing about
// the position that was asked for.
const WZMarkupTableCell& WZMarkupTable::get_cell(int column, int row) const
{
    if (column < 0 || column >= get_ncolumns() || row < 0 || row >= get_nrows())
        return m_emptyCell;
    const Row* cells = m_rows[row];
    if (cells == nullptr || column >= cells->size() || (*cells)[column] == nullptr)
        return m_emptyCell;
    return *(*cells)[column];
}

bool WZMarkupTable::has_titles() const
{
    for (const WZMarkupTableCell* title : m_title) {
        if (title != nullptr && title->has_data())
            return true;
    }
    return false;
}

void WZMarkupTable::set_columns(int n)
{
    // Every row already holds a cell per column, so only a new column
    // sends the walk through the rows; filling a table cell by cell stays
    // linear.
    if (n <= get_ncolumns())
        return;
    while (m_title.size() < n)
        m_title.push_back(new WZMarkupTableCell());
    for (Row* cells : m_rows) {
        while (cells != nullptr && cells->size() < n)
            cells->push_back(new WZMarkupTableCell());
    }
}

void WZMarkupTable::set_rows(int n)
{
    if (n < 0)
        return;
    while (m_rows.size() < n) {
        // The unique_ptr owns the row while its cells are allocated, so an exception there does
        // not leak it; release passes it to m_rows once it is full.
        auto cells = std::make_unique<Row>(true);
        for (int c = 0; c < get_ncolumns(); ++c)
            cells->push_back(new WZMarkupTableCell());
        m_rows.push_back(cells.release());
    }
}

WZMarkupTableCell* WZMarkupTable::set_title(const std::string& text, int column)
{
    if (column < 0)
        return nullptr;
    set_columns(column + 1);
    WZMarkupTableCell* title = m_title[column];
    title->get_paragraph() = WZMarkupParagraph(text, 0, 0);
    return title;
}

WZMarkupTableCell* WZMarkupTable::set_cell(const std::string& text, int column, int row)
{
    if (column < 0 || row < 0)
        return nullptr;
    // Columns grow before rows, so new rows are made at the final width and only the earlier rows
    // are widened. On an empty table, column 2 and row 1 give three title cells, then two rows of
    // three cells.
    set_columns(column + 1);
    set_rows(row + 1);
    WZMarkupTableCell* cell = (*m_rows[row])[column];
    cell->get_paragraph() = WZMarkupParagraph(text, 0, 0);
    return cell;
}

int WZMarkupTable::sort(int column)
{
    if (column < 0 || column >= get_ncolumns() || m_rows.empty())
        return WZErrC_ok;
    struct TableLine
    {
        std::string key;
        int formerRow;
        std::unique_ptr<Row> cells;
    };
    std::vector<TableLine> lines;
    lines.reserve(static_cast<size_t>(get_nrows()));
    // Going from the last row down, the rows still to be taken keep their indexes while the array
    // loses its end. The key is read first because get_cell needs the row still in place.
    for (int row = get_nrows() - 1; row >= 0; --row) {
        std::string key = get_cell(column, row).get_paragraph().get_raw_text();
        lines.push_back(TableLine{std::move(key), row, std::unique_ptr<Row>(m_rows.extract(row))});
    }
    std::sort(lines.begin(), lines.end(), [](const TableLine& a, const TableLine& b) { return a.key < b.key; });
    // The sorted rows go back in order, each passing from its unique_ptr to m_rows.
    for (TableLine& line : lines)
        m_rows.push_back(line.cells.release());
    return WZErrC_ok;
}

WZMarkupElement* WZMarkupTable::clone() const
{
    return new WZMarkupTable(*this);
}

std::ostream& WZMarkupTable::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMarkupTable", os, indent);
    for (int c = 0; c < m_title.size(); ++c) {
        d.write_heading("m_title", c);
        if (m_title[c] != nullptr)
            m_title[c]->dump(d.get_stream(), indent + 1);
    }
    for (const Row* cells : m_rows) {
        // A null row is skipped here. The number in a row heading is the cell's column.
        for (int c = 0; cells != nullptr && c < cells->size(); ++c) {
            d.write_heading("row", c);
            if ((*cells)[c] != nullptr)
                (*cells)[c]->dump(d.get_stream(), indent + 1);
        }
    }
    d.write_heading("Base Class");
    WZMarkupElement::dump(d.get_stream(), indent + 1);
    return os;
}
