/*
 * Declares a condition that reduces a field's text to an integer and compares it with one id,
 * supplying the field name itself so that callers give only types, id and qualifiers.
 */
#pragma once

#include "LibDatabase/db/wzquerycond.h"

#include <iosfwd>
#include <string>

// A condition on the bound object's id: the field is "ID"; holds for every
// id when its id is -1.
class WZQueryCondId : public WZQueryCond
{
public:
    static const std::string C_QueryID;

    WZQueryCondId(const std::string& from = std::string(), int id = -1, const std::string& qualifiers = std::string());
    WZQueryCondId(const WZQueryCondId& other);
    ~WZQueryCondId() override;
    WZQueryCondId& operator=(const WZQueryCondId& other);
    bool operator==(const WZQueryCondId& other) const;
    bool operator!=(const WZQueryCondId& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    bool evaluate(const std::string& value, const WZDatabase& db) const override;

    int get_id() const { return m_id; }

private:
    // There is no setter: it changes only through assignment, a reset or serialise. Zero and
    // negative numbers other than -1 are compared as ordinary ids.
    int m_id;
};

std::ostream& operator<<(std::ostream& os, const WZQueryCondId& condition);
