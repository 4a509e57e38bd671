#pragma once

#include "LibDatabase/db/wzdbparser.h"

#include <iosfwd>
#include <string>

class WZObjectSpec;
class WZVarSpec;

// Reads a tokenised specification text statement by statement into a spec:
// variable definitions, child slots, inherited names, the baseOnly and
// defunct flags, private and constrained variables and scripts. Stops at
// the first error with a user warning that names the place.
class WZSpecParser : public WZDBParser
{
public:
    static const std::string C_VarPromptField;
    static const std::string C_VarInit;
    static const std::string C_VarEval;
    static const std::string C_VarAuto;
    static const std::string C_ChildStart;
    static const std::string C_ChildEnd;
    static const std::string C_ChildArray;
    static const std::string C_ChildMandArray;
    static const std::string C_ChildAddCreate;
    static const std::string C_ChildDefunct;
    static const std::string C_SpecNameStart;
    static const std::string C_SpecNameEnd;
    static const std::string C_SpecDefault;
    static const std::string C_Inherits;
    static const std::string C_BaseOnly;
    static const std::string C_Defunct;
    static const std::string C_Private;
    static const std::string C_Constrain;
    static const std::string C_ExportSpecStart;
    static const std::string C_ExportSpecEnd;
    static const std::string C_ScriptStart;
    static const std::string C_ScriptShortcut;

    WZSpecParser();
    WZSpecParser(const WZSpecParser& other);
    ~WZSpecParser() override;
    WZSpecParser& operator=(const WZSpecParser& other);
    bool operator==(const WZSpecParser& other) const;
    void set_defaults(bool all);

    std::ostream& dump(std::ostream& os, int indent) const override;

    // Parses the whole stream into the spec. fileName and fileLine name
    // the file the text came from (empty: the spec's own text).
    int parse(int& errLine, const std::string& fileName, int fileLine, WZObjectSpec& spec);
    int parse_var(const std::string& prefix, WZObjectSpec& spec);
    int parse_child(const std::string& prefix, WZObjectSpec& spec);
    int parse_private(const std::string& prefix, WZObjectSpec& spec);
    int parse_constrain(const std::string& prefix, WZObjectSpec& spec);
    int parse_script(const std::string& prefix, WZObjectSpec& spec);

private:
    // "$<" NAME ">" after the keyword, naming a variable the spec defines.
    int read_defined_variable(const std::string& prefix, const std::string& keyword, WZObjectSpec& spec,
                              WZVarSpec*& definition);
};

std::ostream& operator<<(std::ostream& os, const WZSpecParser& parser);
