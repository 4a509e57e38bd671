#pragma once

#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>

// The definition of one variable of a database object: its tag (NAME or
// NAME:ASSOC), its spec text (initial value or formula), how the value
// arises (prompted, derived, automatic counter), whether it is a system
// value or private, and a constraint on the kind of value. The state lives
// in a body that several definitions can share (link): every object's
// variable is linked to its specification's definition, so a change of the
// specification is seen at once.
class WZVarSpec : public WZObject
{
public:
    enum E_Constraint : int {
        E_None = 'n',
        E_Bool = 'b',
        E_Int = 'i',
        E_Float = 'f',
        E_Date = 'd',
        E_Duration = 'u',
        E_Location = 'l',
        E_Url = 'w',
        E_Path = 'p',
        E_Choice = 'c',
        E_Reference = 'r',
        E_Invalid = -1,
    };

    WZVarSpec(const std::string& tag = std::string(), const std::string& spec = std::string(), bool isderived = false,
              bool isprompt = false, bool issysvalue = false, bool isauto = false, bool isprivate = false,
              E_Constraint constraint = E_None, const std::string& constraintparam = std::string());
    WZVarSpec(const WZVarSpec& other);
    ~WZVarSpec() override;
    WZVarSpec& operator=(const WZVarSpec& other);
    bool operator==(const WZVarSpec& other) const;
    bool operator!=(const WZVarSpec& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;

    const std::string& get_tag() const;
    void set_tag(const std::string& tag);
    const std::string& get_spec() const;
    void set_spec(const std::string& spec);
    void append_spec(const std::string& spec);
    bool isderived() const;
    void set_isderived(bool derived);
    bool isprompt() const;
    void set_isprompt(bool prompt);
    bool get_isauto() const;
    void set_isauto(bool isauto);
    bool issysvalue() const;
    void set_issysvalue(bool sysvalue);
    bool get_private() const;
    void set_private(bool isprivate);
    E_Constraint get_constraint() const;
    void set_constraint(E_Constraint constraint);
    const std::string& get_constraintparam() const;
    void set_constraintparam(const std::string& param);

    // The constraint code of a word (any letter case), E_Invalid otherwise.
    static E_Constraint str_to_constraint(const std::string& word);
    // Splits at the first ':'; false (outputs untouched) without one.
    static bool split_assoc(const std::string& tag, std::string& name, std::string& assoc);
    // This tag is NAME:... for the name.
    bool match_assoc(const std::string& name) const;
    // Shares the other's body, releasing this one's.
    void link(const WZVarSpec& other);
    // False only for a system value with no kind and an empty spec text.
    bool defined_in_spec() const;
    // True the first time it is asked of a body, false after: a fault met
    // by every object of a spec is reported once per definition (every
    // parse of the spec, as at each load, makes new definitions).
    bool first_report();

private:
    struct Body;
    Body* impl;
};

std::ostream& operator<<(std::ostream& os, const WZVarSpec& spec);
