#pragma once

#include "LibDate/date/wzdateslot.h"

#include <iosfwd>

// One slot of a date set, tagged with the id of whose time it is.
//
// Text form: the slot's stored form, "=", the id in decimal; so a point is
// "<start>&=<id>" and a range "<start>=<end>=<id>".
class WZDateSetEntry
{
public:
    WZDateSetEntry();
    WZDateSetEntry(const WZDateSlot& slot, int id);
    WZDateSetEntry(const WZDateSetEntry& other);
    virtual ~WZDateSetEntry();

    WZDateSetEntry& operator=(const WZDateSetEntry& other);
    bool operator==(const WZDateSetEntry& other) const;
    bool operator!=(const WZDateSetEntry& other) const { return !(*this == other); }
    void set_defaults(bool base);

    virtual void dump(std::ostream& out, int indent) const;

    WZDateSlot m_date;
    int m_id;
};

// Entry order: true when a comes after b (start, then end, then id).
bool compare_wzdatesetentry(const WZDateSetEntry& a, const WZDateSetEntry& b);

std::ostream& operator<<(std::ostream& out, const WZDateSetEntry& entry);
// A failed read sets the stream's fail state and keeps what was read before.
std::istream& operator>>(std::istream& in, WZDateSetEntry& entry);
