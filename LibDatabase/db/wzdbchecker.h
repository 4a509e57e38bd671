#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzdbcheckitem.h"

#include <iosfwd>
#include <string>
#include <vector>

class WZDatabase;
class WZDBObject;
class WZMarkupPage;

// Checks the objects of one database against their specs and keeps the
// findings: variables the spec does not define, a child in a slot its
// parent's spec does not have, prompted variables still unfilled; and, on
// the database object, one finding per external copy whose sync is paused
// because it holds data from a newer program version. A run examines only
// the objects changed since the last run that left no findings; while
// findings stay open the marks do not move. Findings are reported as items,
// never as errors.
class WZDBChecker
{
public:
    WZDBChecker();
    WZDBChecker(const WZDBChecker& other);
    virtual ~WZDBChecker();
    // The database and copies of the findings; the marks start afresh.
    WZDBChecker& operator=(const WZDBChecker& other);
    bool operator==(const WZDBChecker& other) const;
    bool operator!=(const WZDBChecker& other) const { return !(*this == other); }
    // Drops the database, the findings and the marks.
    void set_defaults(bool all);

    virtual void dump(std::ostream& os, int indent) const;

    void set_database(WZDatabase* database) { m_database = database; }
    // Runs the checks when forced, or when period seconds have passed since
    // the last clean run and the database changed since.
    int periodic_check(long period, bool force);
    int run_checks();
    int check_object(const WZDBObject& object);
    bool extra_variables(int id, std::vector<std::string>& tags) const;
    bool unfilled_vars(int id, std::vector<std::string>& tags) const;
    // A top-level object is never reported.
    bool is_bastard(int id) const;
    int remove_extra_vars(int id);
    // Deletes the findings of the code; a negative code deletes all.
    void clear_error(int code);
    void record_error(const WZDBObject& object, int code, const std::string& shortMessage, const std::string& message);
    bool has_error(int id) const;
    // Appends one red, bold paragraph per finding about the object.
    int object_results(int id, WZMarkupPage& page) const;
    int upload(const WZDBChecker& other);
    int get_nitems() const;
    WZDBCheckItem* get_item_by_index(int index) const;
    void force_full_check();

private:
    WZDatabase* m_database;
    WZPtrArray<WZDBCheckItem> m_items;
    long m_lastCheckTime;
    long m_lastCheckCount;
};

std::ostream& operator<<(std::ostream& os, const WZDBChecker& checker);
