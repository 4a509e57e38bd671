#pragma once

#include "LibCore/ptrarray/wzptrarrayindex.h"
#include "LibDate/dateset/wzdateset.h"

#include <iosfwd>
#include <string>

// Named date sets (one set of booked time per resource, say), filled and
// cut all at once. A plain in-memory class: not stored.
class WZDateSetGroup
{
public:
    WZDateSetGroup();
    WZDateSetGroup(const WZDateSetGroup& other);
    virtual ~WZDateSetGroup();

    WZDateSetGroup& operator=(const WZDateSetGroup& other);
    // Equal sets at equal indices; the names are not compared.
    bool operator==(const WZDateSetGroup& other) const;
    void set_defaults(bool base);

    // Adds to the set of that name, made when there is none.
    int add(const WZDateSlot& slot, int id, const std::string& name, bool bulk);
    int finish_bulk_add();
    WZDateSet* get_dateset(const std::string& name);
    const WZDateSet* get_dateset(const std::string& name) const;
    WZDateSet* get_dateset_by_index(int index) const;
    const std::string& get_dateset_name_by_index(int index) const;
    int get_ndatesets() const;
    void get_combined(WZDateSet& out) const;
    int subtract(const WZDateSlot& cut);
    int subtract(const WZDateSet& other);
    // The latest of the sets' starts, and of their ends; blank when empty.
    WZDate get_start() const;
    WZDate get_end() const;

    virtual void dump(std::ostream& out, int indent) const;

private:
    WZPtrArrayIndex<WZDateSet, std::string> m_sets;
};

std::ostream& operator<<(std::ostream& out, const WZDateSetGroup& group);
