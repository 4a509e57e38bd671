#pragma once

#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>

// An entry of a calendar, as a registered stored class. This build has no
// calendar: an entry binds no members of its own, and the entries of its
// stored block are kept and written back unchanged.
class WZCalendarEntry : public WZObject
{
public:
    WZCalendarEntry();
    WZCalendarEntry(const WZCalendarEntry& other);
    ~WZCalendarEntry() override;

    WZCalendarEntry& operator=(const WZCalendarEntry& other);
    void set_defaults(bool base);

    void dump(std::ostream& out, int indent) const override;
    void register_wzobject() override;
    static int create_wzobject(WZObject*& out, const WZObject* source);
};
