#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibMarkup/table/wzdatahandler.h"
#include "LibMarkup/table/wztableentry.h"

#include <iosfwd>
#include <string>
#include <vector>

// A rectangular table of text cells, with a header entry and a data handler
// for every column and every row. Cells are addressed column first, row
// second. The table grows on demand (set_entry, the header and handler
// setters) and owns its handlers; every handler sees each cell as it is
// stored, the column's first, then the row's.
//
// Counts: construction, set_defaults, clear and set_size leave at least one
// column and one row. Only remove_column can take the last column away;
// then reads give one shared empty cell or header, the handler readers
// null, and edit_entry / edit_column_header first grow the table back to
// one column.
class WZTable
{
public:
    WZTable();
    WZTable(const WZTable& other);
    virtual ~WZTable();
    // Handlers are copied as plain handlers (the owning array copies through
    // the base); cells keep the colours the source's handlers gave them.
    WZTable& operator=(const WZTable& other);
    // Headers, flags and cells equal; handlers only equal in number.
    bool operator==(const WZTable& other) const;
    bool operator!=(const WZTable& other) const { return !(*this == other); }
    // 1 x 1 of new cells and plain handlers, both header flags true.
    void set_defaults(bool bases);
    // As set_defaults, but the two header flags stay.
    void clear();
    // Counts below 1 are taken as 1. Cells, headers and handlers within the
    // new size are untouched; growing only makes what is added.
    void set_size(int columns, int rows);
    int get_columns() const { return static_cast<int>(m_columnHeader.size()); }
    int get_rows() const { return static_cast<int>(m_rows.size()); }

    // Out of range: the cell at column 0, row 0.
    const WZTableEntry& get_entry(int column, int row) const;
    WZTableEntry& edit_entry(int column, int row);
    // Out of range: the first header.
    const WZTableEntry& get_column_header(int column) const;
    WZTableEntry& edit_column_header(int column);
    const WZTableEntry& get_row_header(int row) const;
    WZTableEntry& edit_row_header(int row);
    // Out of range: the first handler (null when there is no column).
    WZDataHandler* get_column_data_handler(int column) const;
    WZDataHandler* get_row_data_handler(int row) const;

    bool get_usecolumnheaders() const { return m_useColumnHeaders; }
    void set_usecolumnheaders(bool use) { m_useColumnHeaders = use; }
    bool get_userowheaders() const { return m_useRowHeaders; }
    void set_userowheaders(bool use) { m_useRowHeaders = use; }

    // Stores the cell (growing the table to reach it) and lets the column's,
    // then the row's handler process it. Negative positions do nothing.
    virtual void set_entry(const WZTableEntry& entry, int column, int row);
    // Negative positions do nothing; beyond the table it grows first.
    // Handlers do not see headers.
    void set_column_header(const WZTableEntry& entry, int column);
    void set_row_header(const WZTableEntry& entry, int row);
    // The table owns the handler from then on and deletes the one it
    // replaces. Negative positions do nothing (and the handler is deleted,
    // so the call never leaks it).
    void set_column_data_handler(WZDataHandler* handler, int column);
    void set_row_data_handler(WZDataHandler* handler, int row);

    // Out of range does nothing; later columns move down by one.
    void remove_column(int column);
    // Exchanges the cells and row headers; row handlers stay in place.
    void swap_rows(int a, int b);
    // Orders the rows ascending by the texts of one column (-1: the row
    // headers), byte by byte as unsigned bytes, a shorter text first when
    // one starts the other; equal texts keep their order. Row handlers stay
    // in place. A column below -1 or past the last does nothing.
    void sort(int column);

    // Replaces the file by the table as CSV (every field quoted and followed
    // by a comma, lines ended by a line feed), through the durable write so
    // that a failure leaves the earlier file whole. Any failure is the user
    // warning "Could not create the file %s" (WZErrC_FileCreate), returned.
    int export_table(const std::string& path) const;
    // The CSV text export_table writes.
    std::string to_csv() const;
    // The texts as one HTML table (no colours, ids or units).
    std::string to_html() const;

    virtual void dump(std::ostream& os, int indent) const;

private:
    void resize_columns(int columns);
    void resize_rows(int rows);
    void empty_all();

    std::vector<WZTableEntry> m_columnHeader;
    WZPtrArray<WZDataHandler> m_columnHandler;
    bool m_useColumnHeaders;
    std::vector<WZTableEntry> m_rowHeader;
    WZPtrArray<WZDataHandler> m_rowHandler;
    bool m_useRowHeaders;
    std::vector<std::vector<WZTableEntry>> m_rows;
};

std::ostream& operator<<(std::ostream& os, const WZTable& table);
