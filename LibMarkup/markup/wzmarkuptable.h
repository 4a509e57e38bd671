#pragma once

#include "LibMarkup/markup/wzmarkuptablecell.h"

// A table piece: one title cell per column (their number is the number of
// columns) and rows of cells, each cell holding one paragraph. Tables grow
// cell by cell; every row holds at least one cell per column. Positions are
// given column first, row second. The table's own attributes are not
// rendered.
class WZMarkupTable : public WZMarkupElement
{
public:
    // The default base style, no columns, no rows.
    WZMarkupTable();
    // A deep copy of every title cell, row and cell.
    WZMarkupTable(const WZMarkupTable& other);
    ~WZMarkupTable() override;

    WZMarkupTable& operator=(const WZMarkupTable& other);
    // The attributes are equal, and so are the title cells and the rows,
    // cell by cell (as cells compare: by their paragraphs).
    bool operator==(const WZMarkupTable& other) const;

    // With useDefaults the attributes take the default base style first;
    // all title cells and rows are deleted.
    void set_defaults(bool useDefaults);

    int get_ncolumns() const { return m_title.size(); }
    int get_nrows() const { return m_rows.size(); }
    // The title cell of a column, or an empty cell outside the columns.
    const WZMarkupTableCell& get_title(int column) const;
    // The cell at (column, row), or an empty cell outside the table.
    const WZMarkupTableCell& get_cell(int column, int row) const;
    // True when any title cell holds data, even an empty text.
    bool has_titles() const;

    // Grow the table to n columns (every row gets cells for them) or n rows;
    // they never remove anything, and a negative n does nothing.
    void set_columns(int n);
    void set_rows(int n);
    // Put text, as one plain text run, in a title or a cell, growing the
    // table as needed, and give the cell (to colour it); the cell's own
    // attributes stay. A negative position gives null and changes nothing.
    WZMarkupTableCell* set_title(const std::string& text, int column);
    WZMarkupTableCell* set_cell(const std::string& text, int column, int row);

    // Orders the rows by the raw text of one column, ascending, as bytes
    // ("10" before "9", "A" before "a"), without a locale. Rows with equal
    // texts keep no particular order. A column outside the table changes
    // nothing. Always WZErrC_ok.
    int sort(int column);

    WZMarkupElement* clone() const override;
    std::ostream& dump(std::ostream& os, int indent) const override;

private:
    using Row = WZPtrArray<WZMarkupTableCell>;

    Row m_title;
    WZPtrArray<Row> m_rows;
    WZMarkupTableCell m_emptyCell;
};
