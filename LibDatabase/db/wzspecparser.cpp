/*
 * Turns a token stream into the contents of an object spec, one statement after another. parse
 * picks a method by the leading keyword; that method reads its part and stores the result in the
 * spec, and parse then takes the closing C_EndLine itself, so the methods must leave it unread. A
 * method reports a syntax error as a returned warning, which ends the parse; what earlier
 * statements stored stays in the spec. The private and constrain statements change variables that
 * are already there, so the definition has to come before them.
 */
#include "LibDatabase/db/wzspecparser.h"

#include "LibCore/textstr/wzshorttext.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzformat.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzobjectspecchild.h"
#include "LibDatabase/db/wzvarspec.h"

#include <ostream>

const std::string WZSpecParser::C_VarPromptField = "prompt";
const std::string WZSpecParser::C_VarInit = "init";
const std::string WZSpecParser::C_VarEval = "eval";
const std::string WZSpecParser::C_VarAuto = "auto";
const std::string WZSpecParser::C_ChildStart = "$[";
const std::string WZSpecParser::C_ChildEnd = "]";
const std::string WZSpecParser::C_ChildArray = "[]";
const std::string WZSpecParser::C_ChildMandArray = "[+]";
const std::string WZSpecParser::C_ChildAddCreate = "[^]";
const std::string WZSpecParser::C_ChildDefunct = "[-]";
const std::string WZSpecParser::C_SpecNameStart = "${";
const std::string WZSpecParser::C_SpecNameEnd = "}";
const std::string WZSpecParser::C_SpecDefault = "=";
const std::string WZSpecParser::C_Inherits = "inherits";
const std::string WZSpecParser::C_BaseOnly = "baseOnly";
const std::string WZSpecParser::C_Defunct = "defunct";
const std::string WZSpecParser::C_Private = "private";
const std::string WZSpecParser::C_Constrain = "constrain";
const std::string WZSpecParser::C_ExportSpecStart = "{";
const std::string WZSpecParser::C_ExportSpecEnd = "}";
const std::string WZSpecParser::C_ScriptStart = "@Script";
const std::string WZSpecParser::C_ScriptShortcut = "@Shortcut";

namespace {

std::string variable_usage()
{
    return wz_sprintf("Variable definitions are of the form \"%sVARIABLE[:ASSOC]%s %c VALUE%c\" (where CHILD and "
                      "ASSOC may contain letters, numbers or \"_\")",
                      WZDBParser::C_VarStart.c_str(), WZDBParser::C_VarEnd.c_str(), WZDBParser::C_Equals,
                      WZDBParser::C_EndLine);
}

std::string child_usage()
{
    const char* s = WZSpecParser::C_ChildStart.c_str();
    const char* e = WZSpecParser::C_ChildEnd.c_str();
    const char* ns = WZSpecParser::C_SpecNameStart.c_str();
    const char* ne = WZSpecParser::C_SpecNameEnd.c_str();
    return wz_sprintf("Child definitions are of the form \"%sCHILD%s %c %sSPEC%s%c\" or \"%sCHILD%s %c "
                      "%sSPEC%sDEFAULT%s%c\"(where CHILD, SPEC and DEFAULT may contain letters, numbers or \"_\")",
                      s, e, WZDBParser::C_Equals, ns, ne, WZDBParser::C_EndLine, s, e, WZDBParser::C_Equals, ns,
                      WZSpecParser::C_SpecDefault.c_str(), ne, WZDBParser::C_EndLine);
}

// A syntax error: a user warning with the place prefix (which ends in a
// blank) and the message.
int syntax(const std::string& prefix, const std::string& message)
{
    // The location is that of this helper for every error; the place in the user's text comes only
    // from the prefix.
    return wzwarnuser(WZErrC_FileLineInvalid, wzlocation(__FILE__, __LINE__), "%s %s", prefix.c_str(), message.c_str());
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

WZSpecParser::WZSpecParser() = default;
WZSpecParser::WZSpecParser(const WZSpecParser& other)
    : WZDBParser(other)
{
}
WZSpecParser::~WZSpecParser() = default;

WZSpecParser& WZSpecParser::operator=(const WZSpecParser& other)
{
    WZDBParser::operator=(other);
    return *this;
}

bool WZSpecParser::operator==(const WZSpecParser& other) const
{
    return WZDBParser::operator==(other);
}

void WZSpecParser::set_defaults(bool)
{
}

std::ostream& WZSpecParser::dump(std::ostream& os, int indent) const
{
    WZDump d("WZSpecParser", os, indent);
    d.write_heading("Base Class");
    WZDBParser::dump(d.get_stream(), d.get_indent() + 1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZSpecParser& parser)
{
    return parser.dump(os, 0);
}

// Returns WZErrC_ok with errLine -1 at the end of the text. On an error errLine is the line where
// the statement began, without fileLine added, unlike the line in the message.
int WZSpecParser::parse(int& errLine, const std::string& fileName, int fileLine, WZObjectSpec& spec)
{
    for (;;) {
        pop_whitespace();
        if (size() == 0) {
            errLine = -1;
            return WZErrC_ok;
        }
        const int line = get_line_no();
        const std::string prefix = fileName.empty()
                                       ? wz_sprintf("%s:%d: error ", wz_short_text(spec.get_name()).c_str(), line)
                                       : wz_sprintf("%s:%d: error ", wz_short_text(fileName).c_str(), line + fileLine);
        errLine = line;
        int ret = WZErrC_ok;
        // The comment mark counts only when it is not a text token. Both the comment's text and
        // the end of line after it may be absent.
        if (!first_is_text() && first_token() == std::string(1, C_Comment)) {
            pop_token();
            if (size() > 0 && first_is_text())
                pop_token();
            match(C_EndLine);
            continue;
        }
        if (match(C_Inherits)) {
            // A text token is refused even if its letters would make a name; the variable and
            // child names below are tested the same way.
            if (!is_valid_name() || first_is_text())
                return syntax(prefix,
                              "The " + C_Inherits + " keyword should be followed by the name of an object spec.");
            spec.add_inherited(pop_token());
        } else if (match(C_BaseOnly)) {
            spec.set_baseonly(true);
        } else if (match(C_Defunct)) {
            spec.set_defunct(true);
        } else if (match(C_Private)) {
            ret = WZ_PASS_ON(parse_private(prefix, spec));
        } else if (match(C_Constrain)) {
            ret = WZ_PASS_ON(parse_constrain(prefix, spec));
        } else if (match(C_VarStart)) {
            ret = WZ_PASS_ON(parse_var(prefix, spec));
        } else if (match(C_ChildStart)) {
            ret = WZ_PASS_ON(parse_child(prefix, spec));
        } else if (match(C_ScriptStart)) {
            ret = WZ_PASS_ON(parse_script(prefix, spec));
        } else {
            return syntax(prefix, "Unknown symbol " + quoted(pop_token()));
        }
        if (iswzwarn(ret))
            return ret;
        if (!match(C_EndLine))
            return syntax(prefix, wz_sprintf("Unterminated line (must end with \"%c\").", C_EndLine));
    }
}

// Statements for the same tag work on one shared definition, so a prompt statement and an init
// statement add up, and of two init statements the later one wins.
int WZSpecParser::parse_var(const std::string& prefix, WZObjectSpec& spec)
{
    const std::string usage = "\n" + variable_usage();
    if (!is_valid_name() || first_is_text())
        return syntax(prefix, "Invalid variable name." + usage);
    // With an associative name the tag is the whole, such as A:B, while name keeps the A for the
    // lookup below.
    std::string tag = pop_token();
    const std::string name = tag;
    if (match(C_VarAssoc)) {
        if (!is_valid_name() || first_is_text())
            return syntax(prefix, "Invalid associative name." + usage);
        tag += C_VarAssoc + pop_token();
    }
    if (!match(C_VarEnd))
        return syntax(prefix, "Unterminated variable name." + usage);
    WZVarSpec* definition = spec.get_varspec_by_name(tag);
    if (definition == nullptr) {
        definition = new WZVarSpec(tag);
        // A:B takes over whether A is a system value, which works only if A is already in the
        // spec; otherwise the new definition keeps its own setting.
        if (tag != name)
            if (const WZVarSpec* plain = spec.get_varspec_by_name(name))
                definition->set_issysvalue(plain->issysvalue());
        spec.add_varspec(definition);
    }
    if (!match(C_Equals))
        return syntax(prefix, "missing variable assignment." + usage);
    const std::string kind = pop_token();
    if (kind != C_VarPromptField && kind != C_VarInit && kind != C_VarEval && kind != C_VarAuto)
        return syntax(prefix, "invalid value " + quoted(kind) + " after assignment.");
    if (!match(C_OpenBracket))
        return syntax(prefix, wz_sprintf("invalid assignment - Missing \"%c\"", C_OpenBracket));
    std::string value;
    // Only 2, a string without its end, is an error here; parse_script refuses 0, no string, as
    // well.
    if (read_string(value) == 2)
        return syntax(prefix, wz_sprintf("invalid assignment - Missing \"%c\"", C_Quotes));
    if (!match(C_CloseBracket))
        return syntax(prefix, wz_sprintf("invalid assignment - Missing \"%c\"", C_CloseBracket));
    // The string of a prompt statement is read but not stored.
    if (kind == C_VarPromptField) {
        definition->set_isprompt(true);
    } else if (kind == C_VarInit) {
        // init and eval write the same spec text and differ in the derived flag, so the later of
        // the two decides; auto leaves that flag as it was.
        definition->set_isderived(false);
        definition->set_spec(value);
    } else if (kind == C_VarEval) {
        definition->set_isderived(true);
        definition->set_spec(value);
    } else {
        definition->set_isauto(true);
        definition->set_spec(value);
    }
    return WZErrC_ok;
}

// Reads the name, the spec and an optional default, then the suffix: $[c] set to ${s=d}[+] gives
// child c of spec s with default d, a mandatory array. Nothing is added to the spec until all of
// it has been read.
int WZSpecParser::parse_child(const std::string& prefix, WZObjectSpec& spec)
{
    const std::string usage = "\n" + child_usage();
    const int line = get_line_no();
    if (!is_valid_name() || first_is_text())
        return syntax(prefix, "Invalid child name." + usage);
    const std::string child = pop_token();
    if (!match(C_ChildEnd))
        return syntax(prefix, "Unterminated child name." + usage);
    if (!match(C_Equals))
        return syntax(prefix, "Unknown symbol " + quoted(pop_token()) + "." + usage);
    if (!match(C_SpecNameStart))
        return syntax(prefix, "Missing spec name for child (" + quoted(pop_token()) + " instead)." + usage);
    if (!is_valid_name() || first_is_text())
        return syntax(prefix, "Invalid spec name." + usage);
    const std::string specName = pop_token();
    std::string defaultSpec;
    if (match(C_SpecDefault)) {
        if (!is_valid_name() || first_is_text())
            return syntax(prefix, "Invalid default spec name." + usage);
        defaultSpec = pop_token();
    }
    if (!match(C_SpecNameEnd))
        return syntax(prefix, "Unterminated spec name." + usage);
    // No suffix keeps these values. [] makes an optional array, [+] a mandatory array, [^] an
    // optional array with addCreate set, and [-] a child that is neither mandatory nor an array.
    bool mandatory = true, array = false, addCreate = false;
    if (match(C_ChildArray)) {
        mandatory = false;
        array = true;
    } else if (match(C_ChildMandArray)) {
        array = true;
    } else if (match(C_ChildAddCreate)) {
        mandatory = false;
        array = addCreate = true;
    } else if (match(C_ChildDefunct)) {
        mandatory = false;
    }
    spec.add_child(new WZObjectSpecChild(specName, defaultSpec, child, mandatory, array, addCreate, line));
    return WZErrC_ok;
}

// On WZErrC_ok definition points to a variable found in the spec and is not null. Only a plain
// name is read: after A the end mark must follow, so A:B is refused. keyword serves the first
// message only.
int WZSpecParser::read_defined_variable(const std::string& prefix, const std::string& keyword, WZObjectSpec& spec,
                                        WZVarSpec*& definition)
{
    if (!match(C_VarStart))
        return syntax(prefix, keyword + " should be followed by a variable name.");
    if (!is_valid_name() || first_is_text())
        return syntax(prefix, "Invalid variable name.");
    const std::string name = pop_token();
    if (!match(C_VarEnd))
        return syntax(prefix, "Unterminated variable name.");
    definition = spec.get_varspec_by_name(name);
    if (definition == nullptr)
        return syntax(prefix, "Could not find the variable " + name + ".");
    return WZErrC_ok;
}

// Marks each variable as soon as it is read, so those before a faulty one are private already when
// the error returns.
int WZSpecParser::parse_private(const std::string& prefix, WZObjectSpec& spec)
{
    for (;;) {
        WZVarSpec* definition = nullptr;
        const int ret = read_defined_variable(prefix, C_Private, spec, definition);
        if (iswzwarn(ret))
            return ret;
        definition->set_private(true);
        // The list ends at ';' (left for the statement loop); blanks
        // before it are accepted.
        pop_whitespace();
        if (!first_is_text() && first_token() == std::string(1, C_EndLine))
            return WZErrC_ok;
        // After a comma the loop demands another variable, so a list that ends in a comma is
        // refused.
        if (!match(','))
            return syntax(prefix, "missing end of line.");
    }
}

// Expects the variable, the constraint type and then its parameter. The definition is changed only
// after these have been read, so an error leaves it as it was.
int WZSpecParser::parse_constrain(const std::string& prefix, WZObjectSpec& spec)
{
    WZVarSpec* definition = nullptr;
    const int ret = read_defined_variable(prefix, C_Constrain, spec, definition);
    if (iswzwarn(ret))
        return ret;
    if (definition->issysvalue())
        return syntax(prefix,
                      "The variable " + definition->get_tag() + " is a system value and cannot have constraints.");
    const std::string type = pop_token();
    const WZVarSpec::E_Constraint constraint = WZVarSpec::str_to_constraint(type);
    if (constraint == WZVarSpec::E_Invalid)
        return syntax(prefix, "Unknown constrain type " + type);
    std::string param;
    // A missing string gives 0 and is accepted, so a constraint can do without a parameter; only
    // an unfinished one is refused.
    if (read_string(param) == 2)
        return syntax(prefix, wz_sprintf("invalid assignment - Missing \"%c\"", C_Quotes));
    definition->set_constraint(constraint);
    definition->set_constraintparam(param);
    return WZErrC_ok;
}

int WZSpecParser::parse_script(const std::string& prefix, WZObjectSpec& spec)
{
    pop_whitespace();
    // Asked before pop_token, since afterwards the front token is another one.
    const bool isName = !first_is_text();
    const std::string name = pop_token();
    // Only the first character is tested, and only for an ASCII letter: a1 passes, 1a is refused.
    const bool letter = !name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
    if (!letter || !isName)
        return syntax(prefix, C_ScriptStart + " should be followed by the script name.");
    std::string key;
    if (match(C_ScriptShortcut))
        key = pop_token();
    std::string text;
    const int string = read_string(text);
    if (string == 0)
        return syntax(prefix, C_ScriptStart + " should be followed by NAME " + C_BlockStart + " SCRIPT " + C_BlockEnd);
    if (string == 2)
        return syntax(prefix, C_ScriptStart + " should be followed by " + C_BlockStart + " SCRIPT " + C_BlockEnd);
    // The result of add_script becomes that of the statement, so a warning from it ends the parse
    // too.
    return WZ_PASS_ON(spec.add_script(new WZDBScript(name, text, key)));
}
