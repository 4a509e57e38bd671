#pragma once

#include "LibObject/object/wzobject.h"

#include <cstdio>
#include <string>

// One class of the registry: its id (its position), its stored name and its create function.
class WZObjectIndexEntry
{
public:
    WZObjectIndexEntry();
    WZObjectIndexEntry(int classId, const std::string& className, WZCreateFn createFn);
    WZObjectIndexEntry(const WZObjectIndexEntry& other);
    virtual ~WZObjectIndexEntry();
    WZObjectIndexEntry& operator=(const WZObjectIndexEntry& other);
    bool operator==(const WZObjectIndexEntry& other) const;
    void set_defaults(bool base = true);

    int get_id() const { return m_classId; }
    const std::string& get_name() const { return m_className; }
    WZCreateFn get_create_fn() const { return m_createFn; }
    void set_functions(WZCreateFn createFn) { m_createFn = createFn; }

    virtual void print(FILE* out, int indent) const;

    // Four spaces per level, at most 100 levels.
    static std::string indentation(int indent);

private:
    int m_classId;
    std::string m_className;
    WZCreateFn m_createFn;
};
