#pragma once

#include "LibCore/ptrarray/wzptrarrayindex.h"
#include "LibCore/ptrarray/wzsingleton.h"
#include "LibObject/object/wzobjectindexentry.h"

#include <cstdio>
#include <iosfwd>
#include <string>

// The class registry: every stored class name with its create function. A
// class id is the position of the name, in the order names were first registered.
class WZObjectIndex : public WZSingleton<WZObjectIndex>
{
public:
    WZObjectIndex();
    WZObjectIndex(const WZObjectIndex& other);
    ~WZObjectIndex() override;
    WZObjectIndex& operator=(const WZObjectIndex& other);
    bool operator==(const WZObjectIndex& other) const;
    void set_defaults(bool base = true);

    // Registers a name; a known name keeps its first id and create function.
    int append(const std::string& className, WZCreateFn createFn, int& classId);
    WZObjectIndexEntry* find_name(const std::string& className) const;
    // Null for a negative id; an id at or beyond the count raises the array-bounds error.
    WZObjectIndexEntry* find_id(int classId) const;
    int size() const { return m_classes.size(); }

    virtual void print(FILE* out, int indent) const;

private:
    WZPtrArrayIndex<WZObjectIndexEntry, std::string> m_classes;
};

std::ostream& operator<<(std::ostream& out, const WZObjectIndex& index);

// The registry; made, and owned by its singleton slot, on first use.
WZObjectIndex* wzclassindex();
