#pragma once

#include "LibCore/ptrarray/wzptrarrayindex.h"
#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>
#include <vector>

class WZDatabase;

// One compiled condition of a query, and the base of the condition kinds and
// of the query's output fields: the object types it binds (its From types,
// lower-cased), the field whose value it tests, and qualifiers (tagged
// options, one value per tag, in the order stored). The base condition holds
// for no value.
class WZQueryCond : public WZObject
{
public:
    static const std::string C_QualStart;
    static const std::string C_QualEnd;
    static const std::string C_QualFormat;

    // From text split at "+", qualifier text split at "," into Tag=Value
    // pieces (see add_qualifier).
    WZQueryCond(const std::string& from = std::string(), const std::string& field = std::string(),
                const std::string& qualifiers = std::string());
    WZQueryCond(const WZQueryCond& other);
    ~WZQueryCond() override;
    // A plain condition, even from a condition kind (clone_class keeps it).
    WZQueryCond& operator=(const WZQueryCond& other);
    // Qualifier values are compared by position; their tags are not.
    bool operator==(const WZQueryCond& other) const;
    bool operator!=(const WZQueryCond& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    // True when the condition holds for the field's text value.
    virtual bool evaluate(const std::string& value, const WZDatabase& db) const;

    int get_nobjects() const;
    const std::string& get_object_no(int index) const;
    std::string get_objects() const;
    // Appends the type as given (not lower-cased).
    int add_object(const std::string& type);
    int clear_objects();
    const std::string& get_field() const { return m_field; }
    void set_field(const std::string& field) { m_field = field; }

    int get_nqualifiers() const;
    const std::string& get_qualifier_no(int index) const;
    // The value under the tag; an absent tag reads as the empty value.
    const std::string& get_qualifier(const std::string& tag) const;
    std::string get_qualifiers() const;
    // Stores "tag=value" (split at the first "="; nothing is trimmed); a
    // piece without a tag stores nothing; a tag stored before is replaced
    // and its value moves to the end.
    int add_qualifier(const std::string& pair);
    int clear_qualifiers();

protected:
    // Compares the members of the base only (for the kinds' equality).
    bool base_equal(const WZQueryCond& other) const;
    void dump_base(std::ostream& os, int indent) const;

private:
    std::vector<std::string> m_object;
    std::string m_field;
    WZPtrArrayIndex<std::string, std::string> m_qualifier;
};

std::ostream& operator<<(std::ostream& os, const WZQueryCond& condition);

// Plain decimal reading of a query value, the same whatever the process's
// locale: optional blanks and sign, digits with an optional point and
// exponent; a text that starts with no number reads as 0, trailing text is
// ignored, and only the exact text "nan" reads as not-a-number.
double wz_query_number(const std::string& text);

// A decimal integer at the start of a query value: optional blanks and sign,
// then digits up to the first other character; no digits read as 0.
int wz_query_integer(const std::string& text);
