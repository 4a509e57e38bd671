#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzdbmodelentry.h"

#include <ostream>
#include <string>

class WZDatabase;

// Base of a list model over the objects of one database: a derived model
// chooses the rows (populate) and the column texts (get_id_value); the base
// keeps the rows and refills them only after the database changed.
class WZDBModel
{
public:
    explicit WZDBModel(WZDatabase& db);
    WZDBModel(const WZDBModel& other);
    virtual ~WZDBModel();
    virtual void dump(std::ostream& os, int indent) const;
    virtual int update();
    virtual int populate(WZPtrArray<WZDBModelEntry>& entries);
    virtual std::string get_id_value(int id, int column) const;

    // Copies the rows and the fill mark; the bound database stays.
    WZDBModel& operator=(const WZDBModel& other);
    bool operator==(const WZDBModel& other) const;
    void set_defaults(bool all);

    int get_nrows() const { return m_entry.size(); }
    std::string get_row_value(int row, int column) const;
    int get_row_id(int row) const;
    int get_id_row(int id) const;

private:
    WZDatabase& m_db;
    long long m_lastUpdate;
    WZPtrArray<WZDBModelEntry> m_entry;
};

std::ostream& operator<<(std::ostream& os, const WZDBModel& model);
