#pragma once

#include <iosfwd>

class WZTableEntry;

// Looks at every cell a WZTable stores, first the column's handler, then the
// row's. This plain one changes nothing; it is what every new column and row
// of a table gets.
class WZDataHandler
{
public:
    WZDataHandler();
    WZDataHandler(const WZDataHandler& other);
    virtual ~WZDataHandler();
    WZDataHandler& operator=(const WZDataHandler& other);
    // Always true: tables that compare handlers through the base compare
    // only their number.
    bool operator==(const WZDataHandler& other) const;

    virtual void dump(std::ostream& os, int indent) const;
    // May change the entry as it is stored; the plain handler does nothing.
    virtual void process(WZTableEntry& entry);
};

std::ostream& operator<<(std::ostream& os, const WZDataHandler& handler);
