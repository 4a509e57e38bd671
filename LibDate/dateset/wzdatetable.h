#pragma once

#include "LibDate/date/wzdateslot.h"

#include <iosfwd>
#include <vector>

// A grid of numbers: columns are time slots (days, weeks), rows are object
// ids; a value is found by date and by id. Not stored.
class WZDateTable
{
public:
    WZDateTable();
    WZDateTable(const WZDateTable& other);
    virtual ~WZDateTable();

    WZDateTable& operator=(const WZDateTable& other);
    bool operator==(const WZDateTable& other) const;
    void set_defaults(bool base);

    int initialise(const std::vector<WZDateSlot>& columns, const std::vector<int>& ids);
    // The column whose slot holds the date, or -1.
    int date_index(const WZDate& date) const;
    WZDateSlot get_date_for_column(int column) const;
    int get_id_for_row(int row) const;
    // The first row holding the id, or -1; the last lookup is remembered in
    // the table and forgotten when its ids change.
    int get_row_for_id(int id) const;
    double get_value(int column, int row) const;
    void set(int column, int row, double value);
    void set(const WZDate& date, int row, double value);
    void add(const WZDate& date, int row, double value);
    void set_for_id(const WZDate& date, int id, double value);
    int add(const WZDate& date, const std::vector<double>& values);

    virtual void dump(std::ostream& out, int indent) const;

private:
    bool in_range(int column, int row) const;
    void forget_lookup() const;

    std::vector<WZDateSlot> m_header;
    std::vector<int> m_id;
    std::vector<std::vector<double>> m_row;
    mutable int m_lastId;
    mutable int m_lastRow;
};

std::ostream& operator<<(std::ostream& out, const WZDateTable& table);
