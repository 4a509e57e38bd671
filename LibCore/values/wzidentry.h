#pragma once

#include <iosfwd>
#include <string>

#include "LibObject/object/wzid.h"

// One row of a choice list: the identifier of the choice and its text.
class WZIdEntry
{
public:
    WZIdEntry();
    WZIdEntry(const WZId& id, const std::string& name);
    WZIdEntry(const WZIdEntry& other);
    virtual ~WZIdEntry();

    WZIdEntry& operator=(const WZIdEntry& other);
    bool operator==(const WZIdEntry& other) const;
    // Orders by name only, in byte order.
    bool operator<(const WZIdEntry& other) const;
    void set_defaults(bool base = true);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

    WZId m_id;
    std::string m_name;
};

std::ostream& operator<<(std::ostream& os, const WZIdEntry& entry);
