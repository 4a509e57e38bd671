#pragma once

#include "LibDatabase/db/wzquerycond.h"

#include <iosfwd>
#include <string>

// A condition on the bound object's spec name (the field "ObjectSpec"):
// holds for its spec and the specs inheriting it, or, with the qualifier
// "Exact" set to anything, for its spec name alone.
class WZQueryCondSpec : public WZQueryCond
{
public:
    static const std::string C_QuerySpec;
    static const std::string C_QualExact;

    WZQueryCondSpec(const std::string& from = std::string(), const std::string& spec = std::string(),
                    const std::string& qualifiers = std::string());
    WZQueryCondSpec(const WZQueryCondSpec& other);
    ~WZQueryCondSpec() override;
    WZQueryCondSpec& operator=(const WZQueryCondSpec& other);
    bool operator==(const WZQueryCondSpec& other) const;
    bool operator!=(const WZQueryCondSpec& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    bool evaluate(const std::string& value, const WZDatabase& db) const override;

    const std::string& get_spec() const { return m_spec; }

private:
    std::string m_spec;
};

std::ostream& operator<<(std::ostream& os, const WZQueryCondSpec& condition);
