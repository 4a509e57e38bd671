/*
 * Holds a grid of doubles with date slots as columns and ids as rows, and sets or adds to cells by
 * date, id or index. A date goes through date_index and an id through get_row_for_id; both answer
 * -1 for no match, and the writers then leave the grid alone. initialise comes before any of this,
 * as it sizes the grid from its two lists.
 */
#include "LibDate/dateset/wzdatetable.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

WZDateTable::WZDateTable()
{
    set_defaults(false);
}

WZDateTable::WZDateTable(const WZDateTable& other)
{
    set_defaults(false);
    *this = other;
}

WZDateTable::~WZDateTable() = default;

WZDateTable& WZDateTable::operator=(const WZDateTable& other)
{
    if (this == &other)
        return *this;
    m_header = other.m_header;
    m_id = other.m_id;
    m_row = other.m_row;
    forget_lookup();
    return *this;
}

bool WZDateTable::operator==(const WZDateTable& other) const
{
    // Doubles compare with ==, so a NaN value is never equal.
    return m_header == other.m_header && m_id == other.m_id && m_row == other.m_row;
}

void WZDateTable::set_defaults(bool)
{
    m_header.clear();
    m_id.clear();
    m_row.clear();
    forget_lookup();
}

// Const because get_row_for_id fills this cache from a const method. Whatever replaces m_id must
// call it, or a remembered row could belong to the old ids. m_lastRow alone tells whether the pair
// is valid, since -1 could also be asked for as an id.
void WZDateTable::forget_lookup() const
{
    m_lastId = -1;
    m_lastRow = -1;
}

// Columns are stored as given, and date_index needs them ascending and without overlap. Two
// columns and three ids give three rows of two zeros; earlier values are lost.
int WZDateTable::initialise(const std::vector<WZDateSlot>& columns, const std::vector<int>& ids)
{
    m_header = columns;
    m_id = ids;
    m_row.assign(ids.size(), std::vector<double>(columns.size(), 0.0));
    forget_lookup();
    return WZErrC_ok;
}

// An interpolation search: the date's share of the time from the start of lo to the end of hi
// picks the probe. With ten one-day columns and a date 3.5 days in, 3.5 / 10 * 10 leads to column
// 3. A miss moves lo or hi past the probe, so the loop ends.
int WZDateTable::date_index(const WZDate& date) const
{
    if (m_header.empty() || date < m_header.front().get_start() || date > m_header.back().get_end())
        return -1;
    int lo = 0;
    int hi = static_cast<int>(m_header.size()) - 1;
    while (lo <= hi) {
        const double span = (m_header[hi].get_end() - m_header[lo].get_start()).get_as_days();
        const double offset = (date - m_header[lo].get_start()).get_as_days();
        // The probe is limited to lo..hi before it becomes an int.
        double guess = span > 0 ? offset / span * (hi - lo + 1) : 0.0;
        // The negated test catches NaN as well as a negative guess, which arises when the date
        // lies in a gap before column lo.
        if (!(guess >= 0))
            guess = 0;
        // The very end of the last of ten columns gives a guess of 10, which this brings down to
        // 9.
        guess = std::min(guess, static_cast<double>(hi - lo));
        const int probe = lo + static_cast<int>(guess);
        const WZDateSlot& column = m_header[probe];
        if (column.get_start() <= date && date <= column.get_end())
            return probe;
        if (date < column.get_start())
            hi = probe - 1;
        else
            lo = probe + 1;
    }
    // A date in a gap between columns.
    return -1;
}

WZDateSlot WZDateTable::get_date_for_column(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_header.size()))
        return WZDateSlot();
    return m_header[column];
}

int WZDateTable::get_id_for_row(int row) const
{
    return row >= 0 && row < static_cast<int>(m_id.size()) ? m_id[row] : -1;
}

int WZDateTable::get_row_for_id(int id) const
{
    // Only a hit is remembered; an unknown id is searched for again each time. With duplicate ids
    // the first row wins.
    if (m_lastRow >= 0 && m_lastId == id)
        return m_lastRow;
    const auto found = std::find(m_id.begin(), m_id.end(), id);
    if (found == m_id.end())
        return -1;
    m_lastId = id;
    m_lastRow = static_cast<int>(found - m_id.begin());
    return m_lastRow;
}

bool WZDateTable::in_range(int column, int row) const
{
    return column >= 0 && column < static_cast<int>(m_header.size()) && row >= 0
           && row < static_cast<int>(m_row.size());
}

// A caller can't tell a cell outside the grid from a stored 0.
double WZDateTable::get_value(int column, int row) const
{
    return in_range(column, row) ? m_row[row][column] : 0.0;
}

void WZDateTable::set(int column, int row, double value)
{
    if (in_range(column, row))
        m_row[row][column] = value;
}

void WZDateTable::set(const WZDate& date, int row, double value)
{
    if (date.is_ok())
        set(date_index(date), row, value);
}

void WZDateTable::add(const WZDate& date, int row, double value)
{
    if (!date.is_ok())
        return;
    const int column = date_index(date);
    if (in_range(column, row))
        m_row[row][column] += value;
}

void WZDateTable::set_for_id(const WZDate& date, int id, double value)
{
    if (date.is_ok())
        set(date_index(date), get_row_for_id(id), value);
}

int WZDateTable::add(const WZDate& date, const std::vector<double>& values)
{
    if (!date.is_ok() || m_row.empty())
        return WZErrC_ok;
    const int column = date_index(date);
    if (column < 0)
        return WZErrC_ok;
    // Stops at the shorter list: with three rows and two values, the third row stays as it is.
    for (size_t row = 0; row < m_row.size() && row < values.size(); ++row)
        m_row[row][column] += values[row];
    return WZErrC_ok;
}

void WZDateTable::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDateTable", out, indent);
    for (size_t i = 0; i < m_header.size(); ++i)
        dump.add_entry("m_header[" + std::to_string(i) + "]",
                       m_header[i].get_start().to_string("%D %T") + " " + m_header[i].get_end().to_string("%D %T"));
    for (size_t i = 0; i < m_id.size(); ++i)
        dump.add_entry("m_id", std::to_string(m_id[i]), static_cast<int>(i));
    for (size_t i = 0; i < m_row.size(); ++i) {
        std::string values;
        for (double value : m_row[i]) {
            // %g prints six significant digits at most, so even -1.23457e-308 fits easily.
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%g", value);
            values += (values.empty() ? "" : ", ") + std::string(buffer);
        }
        dump.add_entry("m_row[" + std::to_string(i) + "]", values);
    }
}

std::ostream& operator<<(std::ostream& out, const WZDateTable& table)
{
    table.dump(out, 0);
    return out;
}
