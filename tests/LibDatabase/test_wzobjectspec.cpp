// Object specifications and their language.
//   WZSpecLanguageErrors   - syntax errors: message, place prefix and line
//   WZSpecLanguageGrammar  - statements and what they make of a spec
//   WZObjectSpecOperations - inheritance merge, renaming, references, export
//   WZObjectSpecStorage    - stored form, copies and equality, children
//   WZSpecLanguageFuzz     - random, truncated and mutated texts (fixed seeds)
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzobjectspecchild.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzvarspec.h"
#include "LibObject/object/wzobject.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

namespace {

// The parser puts this usage hint on a second line after some errors. The tests compare whole
// messages, so a change of wording in the parser has to be repeated here to the letter.
const std::string C_ChildUsage =
    "Child definitions are of the form \"$[CHILD] = ${SPEC};\" or \"$[CHILD] = ${SPEC=DEFAULT};\"(where CHILD, "
    "SPEC and DEFAULT may contain letters, numbers or \"_\")";
const std::string C_VariableUsage = "Variable definitions are of the form \"$<VARIABLE[:ASSOC]> = VALUE;\" (where "
                                    "CHILD and ASSOC may contain letters, numbers or \"_\")";

// The outcome of one parse: the returned error value, the line the parser reported, and the user's
// message, which stays empty unless the value is a warning.
struct Parsed
{
    int value;
    int line;
    std::string message;
};

// Runs the parser with a clean error state around it. The state is cleared first so that an older
// message cannot be taken for this one, and again at the end so that nothing leaks into the next
// check. The message has to be copied between the two.
Parsed parse(WZObjectSpec& spec)
{
    get_wzerror()->clear_all();
    // No line is ever -2, so a result that still holds it means the parser did not report a line.
    Parsed result{0, -2, ""};
    result.value = spec.parse(&result.line);
    if (iswzwarn(result.value))
        result.message = wzuserinfo_get();
    get_wzerror()->clear_all();
    return result;
}

// Without a second argument the text goes into a throwaway spec and only the outcome matters. Pass
// a spec to inspect what the statements made of it. The default name "S" is what shows up as the
// "S:1:" prefix in the expected messages.
Parsed parse_text(const std::string& text, WZObjectSpec* into = nullptr)
{
    WZObjectSpec local("S");
    WZObjectSpec& spec = into ? *into : local;
    spec.set_text(text);
    return parse(spec);
}

} // namespace

TEST(WZSpecLanguageErrors, EachErrorNamesThePlaceAndTheFailingLine)
{
    const struct
    {
        const char* name;
        std::string text;
        std::string message;
        int line;
    } rows[] = {
        {"capital keyword", "Inherits A;", "S:1: error  Unknown symbol \"Inherits\"", 1},
        {"lone ';'", ";", "S:1: error  Unknown symbol \";\"", 1},
        {"missing ';'", "baseOnly", "S:1: error  Unterminated line (must end with \";\").", 1},
        {"value not a string", "$<Count> = init(5);", "S:1: error  invalid assignment - Missing \")\"", 1},
        {"child without '='", "$[Items] ${Item};", "S:1: error  Unknown symbol \"$\".\n" + C_ChildUsage, 1},
        {"unknown kind", "$<a> = calc(\"1\");", "S:1: error  invalid value \"calc\" after assignment.", 1},
        {"bad variable name", "$<-> = init();", "S:1: error  Invalid variable name.\n" + C_VariableUsage, 1},
        {"unterminated variable", "$<a = init();", "S:1: error  Unterminated variable name.\n" + C_VariableUsage, 1},
        {"inherits without name", "inherits ;",
         "S:1: error  The inherits keyword should be followed by the name of "
         "an object spec.",
         1},
        {"private of an associative tag", "$<a:b> = init();\nprivate $<a:b>;",
         "S:2: error  Unterminated variable name.", 2},
        {"constrain before definition", "constrain $<n> int;\n$<n> = init();",
         "S:1: error  Could not find the variable n.", 1},
        {"unknown constraint", "$<n> = init();\nconstrain $<n> text;", "S:2: error  Unknown constrain type text", 2},
        {"script name not a word", "@Script 9lives >\"x\"<;",
         "S:1: error  @Script should be followed by the "
         "script name.",
         1},
        {"script without text", "@Script Go;", "S:1: error  @Script should be followed by NAME >\" SCRIPT \"<", 1},
        {"statement after comments", "# one\n# two\n\nbad;", "S:4: error  Unknown symbol \"bad\"", 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Parsed parsed = parse_text(row.text);
        // All rows share one severity and one code, so it is the message that tells the errors
        // apart.
        EXPECT_EQ(WZErrDetails::compute_severity(parsed.value), WZErrSeverityWarnUser);
        EXPECT_EQ(WZErrDetails::compute_code(parsed.value), WZErrC_FileLineInvalid);
        EXPECT_EQ(parsed.message, row.message);
        EXPECT_EQ(parsed.line, row.line);
    }
}

// A spec's or a query's name reached the user's warning (and standard
// error) as it was: a line break forged a line, an escape drove the
// terminal, a right-to-left override turned the message around. Every such
// character is put into a name; the warnings that name the spec or the
// query show it as a shown text does (never as itself).
TEST(WZSpecLanguageErrors, NamesInWarningsAreShownAsShownTexts)
{
    // Each range with how its characters show: a gap as a space,
    // bidirectional formatting and a C1 control not at all, any other
    // control as its caret mark ("^" and the character 64 away).
    const struct
    {
        char32_t first;
        char32_t last;
        std::string shown;
        bool caret;
    } ranges[] = {{0x01, 0x08, "", true},       {0x09, 0x0D, " ", false},    {0x0E, 0x1F, "", true},
                  {0x7F, 0x7F, "", true},       {0x80, 0x84, "", false},     {0x85, 0x85, " ", false},
                  {0x86, 0x9F, "", false},      {0x061C, 0x061C, "", false}, {0x200E, 0x200F, "", false},
                  {0x2028, 0x2029, " ", false}, {0x202A, 0x202E, "", false}, {0x2066, 0x2069, "", false}};
    // Both ends of a range are included, so a range such as 0x7F to 0x7F tests a single character.
    for (const auto& range : ranges)
        for (char32_t point = range.first; point <= range.last; ++point) {
            // Builds the character from its code point and turns it into UTF-8, so from 0x80
            // upwards it is a sequence of several bytes in the name.
            const std::string acting = QString::fromUcs4(&point, 1).toStdString();
            SCOPED_TRACE(point);
            const std::string name = "Name" + acting + "Forged";
            // Flipping the bit 0x40 gives the caret letter: 0x01 becomes 0x41, shown as "^A", and
            // 0x7F becomes 0x3F, shown as "^?".
            const std::string shown = "Name"
                                      + (range.caret ? std::string{'^', static_cast<char>(point ^ 0x40)} : range.shown)
                                      + "Forged";
            // No text is set, so the warning can come from the name alone.
            WZObjectSpec spec(name);
            const Parsed parsed = parse(spec);
            EXPECT_EQ(parsed.message, "The \"" + shown
                                          + "\" spec name is invalid - It should only contain letters, numbers or "
                                            "the \"_\" character");
            WZQuery query;
            query.set_name(name);
            // The text is faulty on purpose. A query puts its name into the prefix of a syntax
            // error, so a parse that succeeded would leave no message to look at.
            query.set_text("Field: Title x;");
            get_wzerror()->clear_all();
            EXPECT_TRUE(iswzwarn(query.parse(false, nullptr)));
            const std::string message = wzuserinfo_get();
            get_wzerror()->clear_all();
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the message begins with the cleaned name.
            EXPECT_EQ(message.rfind(shown + ":1: error ", 0), 0u) << message;
            // Looks through the whole message, not just the prefix, so the raw character may not
            // turn up further on either.
            EXPECT_EQ(message.find(acting), std::string::npos) << message;
        }
}

// A blank in the name is enough to refuse it. An empty name passes, so a spec that has not been
// named yet can still be parsed.
TEST(WZSpecLanguageErrors, ASpecNameOutsideLettersDigitsAndUnderscoreIsRefused)
{
    WZObjectSpec spec("My Spec");
    const Parsed parsed = parse(spec);
    EXPECT_TRUE(iswzwarn(parsed.value));
    EXPECT_EQ(parsed.message, "The \"My Spec\" spec name is invalid - It should only contain letters, numbers or the "
                              "\"_\" character");
    WZObjectSpec unnamed("");
    EXPECT_EQ(parse(unnamed).value, WZErrC_ok);
}

TEST(WZSpecLanguageErrors, AnImportedSpecCountsLinesInItsFile)
{
    WZObjectSpec spec("S");
    spec.set_file_info("specs.txt", 10);
    spec.set_text("baseOnly;\n\nbad;");
    const Parsed parsed = parse(spec);
    EXPECT_EQ(parsed.message, "specs.txt:13: error  Unknown symbol \"bad\"");
    EXPECT_EQ(parsed.line, 3);
}

TEST(WZSpecLanguageGrammar, StatementsFillTheSpec)
{
    WZObjectSpec spec("S");
    // The semicolon in the first line belongs to the comment and ends no statement. "INT" is
    // accepted in capitals, unlike the keywords, which must be written in lower case.
    ASSERT_EQ(parse_text("# a comment;\ninherits A; inherits A;\ndefunct;\n"
                         "$<a> = init(\"x\");\n$<b> = init();\nprivate $<a>, $<b>;\n"
                         "$<n> = init();\nconstrain $<n> INT \"%03d\";\n"
                         "$<p> = prompt(\"Your name?\");\n"
                         "$<x> = eval(\"1\");\n$<x> = init(\"2\");\n"
                         "$<c> = auto(\"0001\");\n",
                         &spec)
                  .value,
              WZErrC_ok);
    // A name inherited twice is kept twice; the parser does not remove duplicates.
    EXPECT_EQ(spec.get_ninherited(), 2);
    EXPECT_TRUE(spec.is_defunct());
    EXPECT_FALSE(spec.is_base_only());
    EXPECT_TRUE(spec.get_varspec_by_name("a")->get_private());
    EXPECT_TRUE(spec.get_varspec_by_name("b")->get_private());
    EXPECT_EQ(spec.get_varspec_by_name("a")->get_spec(), "x");
    EXPECT_EQ(spec.get_varspec_by_name("n")->get_constraint(), WZVarSpec::E_Int);
    EXPECT_EQ(spec.get_varspec_by_name("n")->get_constraintparam(), "%03d");
    EXPECT_TRUE(spec.get_varspec_by_name("p")->isprompt());
    // The text of a prompt is not the variable's value, so the value stays empty.
    EXPECT_EQ(spec.get_varspec_by_name("p")->get_spec(), "");
    // The later definition of the same name wins as a whole: "x" takes the new text and also stops
    // being derived, which eval had made it.
    const WZVarSpec* x = spec.get_varspec_by_name("x");
    EXPECT_FALSE(x->isderived());
    EXPECT_EQ(x->get_spec(), "2");
    EXPECT_TRUE(spec.get_varspec_by_name("c")->get_isauto());
    // The variables are a, b, n, p, x and c. The second definition of "x" changed the first one
    // and added nothing.
    EXPECT_EQ(spec.get_nvarspecs(), 6);
}

TEST(WZSpecLanguageGrammar, ChildMarksSetTheSlotFlags)
{
    // The mark after the name decides the slot. No mark means exactly one child is required, and
    // [-] makes that one optional. [] is an array that may be empty, [+] an array that may not,
    // and [^] an array with the add-create flag. The part after "=" names the default spec and
    // changes none of the flags.
    const struct
    {
        const char* name;
        std::string text;
        bool mandatory, array, addCreate;
        std::string defaultSpec;
    } rows[] = {
        {"no mark", "$[Items] = ${Item};", true, false, false, ""},
        {"array", "$[Items] = ${Item}[];", false, true, false, ""},
        {"mandatory array", "$[Items] = ${Item}[+];", true, true, false, ""},
        {"add-create with default", "$[Items] = ${Item=Book}[^];", false, true, true, "Book"},
        {"optional single", "$[Items] = ${Item}[-];", false, false, false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZObjectSpec spec("S");
        ASSERT_EQ(parse_text(row.text, &spec).value, WZErrC_ok);
        const WZObjectSpecChild* child = spec.get_child_by_name("Items");
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->get_spec_name(), "Item");
        EXPECT_EQ(child->get_default_spec(), row.defaultSpec);
        EXPECT_EQ(child->is_mandatory(), row.mandatory);
        EXPECT_EQ(child->is_array(), row.array);
        EXPECT_EQ(child->is_add_create(), row.addCreate);
        // Parsing stores the name of the child's spec but does not look it up, so the id is still
        // -1 here.
        EXPECT_EQ(child->get_spec_id(), -1);
        EXPECT_EQ(child->get_lineno(), 1);
    }
}

TEST(WZSpecLanguageGrammar, ScriptsTakeANameAShortcutAndABlockString)
{
    WZObjectSpec spec("S");
    // The first script uses the block form >"..."< and has a shortcut. The second has neither, and
    // its two neighbouring strings are joined: "y" and "=2;" give "y=2;".
    ASSERT_EQ(parse_text("@Script Go @Shortcut F5 >\"x=1;\"<;\n@Script Two \"y\" \"=2;\";", &spec).value, WZErrC_ok);
    ASSERT_EQ(spec.get_nscripts(), 2);
    EXPECT_EQ(spec.get_script_no(0)->get_name(), "Go");
    EXPECT_EQ(spec.get_script_no(0)->get_shortcut(), "F5");
    EXPECT_EQ(spec.get_script_no(0)->get_script(), "x=1;");
    EXPECT_EQ(spec.get_script_no(1)->get_script(), "y=2;");
}

// A string or comment of one blank used to read as whitespace: the value
// vanished, and "# " swallowed the statement after it.
TEST(WZSpecLanguageGrammar, TextsOfOneBlankKeepTheirKind)
{
    WZObjectSpec spec("S");
    ASSERT_EQ(parse_text("$<a> = init(\" \");\n# \nbaseOnly;", &spec).value, WZErrC_ok);
    EXPECT_EQ(spec.get_varspec_by_name("a")->get_spec(), " ");
    EXPECT_TRUE(spec.is_base_only());
}

// Parsing does not start by emptying the spec. A variable is found again by its name and stays
// single, while children, inherited names and scripts are added once more. Call clear_variables
// before parsing the same spec again.
TEST(WZSpecLanguageGrammar, ParsingTwiceAppendsChildrenNamesAndScripts)
{
    WZObjectSpec spec("S");
    spec.set_text("inherits A;\n$[I] = ${X};\n$<v> = init(\"1\");\n@Script Go \"\";");
    ASSERT_EQ(parse(spec).value, WZErrC_ok);
    ASSERT_EQ(parse(spec).value, WZErrC_ok);
    EXPECT_EQ(spec.get_nvarspecs(), 1);
    EXPECT_EQ(spec.get_nchildren(), 2);
    EXPECT_EQ(spec.get_ninherited(), 2);
    EXPECT_EQ(spec.get_nscripts(), 2);
    // Empties all four lists despite its name, but leaves the text, so the spec can be parsed
    // afresh from it.
    ASSERT_EQ(spec.clear_variables(), WZErrC_ok);
    EXPECT_EQ(spec.get_nvarspecs() + spec.get_nchildren() + spec.get_ninherited() + spec.get_nscripts(), 0);
    EXPECT_EQ(spec.get_text().empty(), false);
}

// The spec's own definitions win over the base's of the same name, and what it lacks is added.
// "Items" therefore stays a single child with the spec "B", and the script "Go" keeps its own text
// while "Base" is added behind it.
TEST(WZObjectSpecOperations, InheritanceKeepsTheSpecsOwnDefinitions)
{
    WZObjectSpec base("Base"), spec("S");
    ASSERT_EQ(parse_text("$<x> = init(\"1\");\n$[Items] = ${A};\n@Script Go \"base\";\n@Script Base \"b\";\n"
                         "inherits Root;",
                         &base)
                  .value,
              WZErrC_ok);
    base.add_varspec(new WZVarSpec("y", "from base", false, false, true));
    // This "y" exists in the spec but is empty, so the base's text fills it. "x" has a value of
    // its own and keeps its "2".
    spec.add_varspec(new WZVarSpec("y", "", false, false, true));
    ASSERT_EQ(parse_text("$<x> = init(\"2\");\n$[Items] = ${B};\n@Script Go \"own\";", &spec).value, WZErrC_ok);
    ASSERT_EQ(spec.apply_inheritance(base), WZErrC_ok);
    EXPECT_EQ(spec.get_varspec_by_name("x")->get_spec(), "2");
    EXPECT_EQ(spec.get_varspec_by_name("y")->get_spec(), "from base");
    EXPECT_EQ(spec.get_nchildren(), 1);
    EXPECT_EQ(spec.get_child_by_name("Items")->get_spec_name(), "B");
    ASSERT_EQ(spec.get_nscripts(), 2);
    EXPECT_EQ(spec.get_script_no(0)->get_script(), "own");
    // The base's own ancestor "Root" is taken over, and the spec's name comes last. "Base" is
    // missing from the list, because merging a base does not record the base's name.
    EXPECT_EQ(spec.get_inherited(true), (std::vector<std::string>{"Root", "S"}));
}

TEST(WZObjectSpecOperations, RenamingRewritesOnlyTheSimpleForms)
{
    WZObjectSpec spec("S");
    spec.set_text("inherits A;\ninherits  A;\n$[x] = ${A};\n$[y] = ${A=C};\n$[z] = ${C=A};\n");
    spec.handle_rename("A", "B");
    EXPECT_EQ(spec.get_text(), "inherits B;\ninherits  A;\n$[x] = ${B};\n$[y] = ${A=C};\n$[z] = ${C=A};\n");
}

TEST(WZObjectSpecOperations, ReferencesAreInheritedNamesAndMemberSpecs)
{
    WZObjectSpec spec("S");
    ASSERT_EQ(parse_text("inherits A;\n$[x] = ${M=D};", &spec).value, WZErrC_ok);
    EXPECT_TRUE(spec.referenced("A"));
    EXPECT_TRUE(spec.referenced("M"));
    // "D" is merely the default for the member, and a default does not count as a reference.
    EXPECT_FALSE(spec.referenced("D"));
}

TEST(WZObjectSpecOperations, ExportWritesTheSeparatorTheNameAndTheText)
{
    const std::string separator(72, '#');
    // The closing brace must stand on a line of its own. A text without a final line feed gets
    // one, a text that has one gets no second, and an empty text leaves an empty line between the
    // name and the brace.
    const struct
    {
        const char* name;
        std::string text;
        std::string block;
    } rows[] = {
        {"empty text", "", separator + "\n{S\n\n}\n"},
        {"text with line feed", "baseOnly;\n", separator + "\n{S\nbaseOnly;\n}\n"},
        {"text without line feed", "baseOnly;", separator + "\n{S\nbaseOnly;\n}\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZObjectSpec spec("S");
        spec.set_text(row.text);
        std::ostringstream os;
        ASSERT_EQ(spec.export_spec(os), WZErrC_ok);
        EXPECT_EQ(os.str(), row.block);
    }
}

TEST(WZObjectSpecStorage, WrittenSpecsKeepNameTextFlagsAndScriptsButNoDefinitions)
{
    WZObjectSpec spec("S");
    ASSERT_EQ(parse_text("baseOnly;\ninherits A;\n$<a> = init(\"x\");\n$[I] = ${A};\n@Script Go \"1;\";", &spec).value,
              WZErrC_ok);
    spec.set_file_info("f", 3);
    std::ostringstream out;
    ASSERT_EQ(spec.write_class(out, 0), WZErrC_ok);
    // Variables and children are not written as records of their own. They survive inside the
    // text, so a spec that was read back has to be parsed before it has them again.
    EXPECT_EQ(out.str().find("varSpec"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("child"), std::string::npos) << out.str();
    WZObject* read = nullptr;
    ASSERT_EQ(WZObject::object_from_string(out.str(), read, 0), WZErrC_ok);
    // object_from_string hands back a new object that the caller must delete, so it goes straight
    // into a unique_ptr. The cast gives null if the record was of another class, and the ASSERT
    // stops there.
    std::unique_ptr<WZObjectSpec> copy(dynamic_cast<WZObjectSpec*>(read));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_name(), "S");
    EXPECT_EQ(copy->get_text(), spec.get_text());
    EXPECT_TRUE(copy->is_base_only());
    // Inherited names, flags and scripts, unlike variables and children, are there without a
    // parse.
    EXPECT_EQ(copy->get_ninherited(), 1);
    EXPECT_EQ(copy->get_nvarspecs(), 0);
    ASSERT_EQ(copy->get_nscripts(), 1);
    EXPECT_EQ(copy->get_script_no(0)->get_script(), "1;");
    EXPECT_FALSE(copy->uses_spec());
    EXPECT_FALSE(copy->can_run_scripts());
}

TEST(WZObjectSpecStorage, ARecordWithDefinitionsLoadsThem)
{
    // The record is written by hand because write_class leaves variables and children out, while
    // the reader still accepts them. The test finds the child by "Items", the value under M, and
    // not by "Item" under N.
    const std::string record = "{WZObjectSpec\n!name!S\n@varSpec\n{WZVarSpec\n!t!a\n!s!x\n}\n@child\n"
                               "{WZObjectSpecChild\n!N!Item\n!M!Items\n!A!1\n}\n!text!\n}\n";
    WZObject* read = nullptr;
    ASSERT_EQ(WZObject::object_from_string(record, read, 0), WZErrC_ok);
    std::unique_ptr<WZObjectSpec> spec(dynamic_cast<WZObjectSpec*>(read));
    ASSERT_TRUE(spec);
    ASSERT_EQ(spec->get_nvarspecs(), 1);
    EXPECT_EQ(spec->get_varspec_by_name("a")->get_spec(), "x");
    ASSERT_EQ(spec->get_nchildren(), 1);
    EXPECT_TRUE(spec->get_child_by_name("Items")->is_array());
    // The record gives no line for the child, and -1 stands for that. A child that came from
    // parsing has its line in the text.
    EXPECT_EQ(spec->get_child_by_name("Items")->get_lineno(), -1);
}

TEST(WZObjectSpecStorage, CopiesAreDeepAndEqual)
{
    WZObjectSpec spec("S");
    ASSERT_EQ(parse_text("$<a> = init(\"x\");\n$[I] = ${A};\n@Script Go \"1;\";", &spec).value, WZErrC_ok);
    WZObjectSpec copy(spec);
    EXPECT_TRUE(copy == spec);
    // Changes the copy through the pointer it gives out. If the two shared their variables, the
    // original would change too. The comparison that follows also shows that equality looks inside
    // the variables.
    copy.get_varspec_by_name("a")->set_spec("changed");
    EXPECT_EQ(spec.get_varspec_by_name("a")->get_spec(), "x");
    EXPECT_FALSE(copy == spec);
    WZObject* wrong = nullptr;
    // An object of an unrelated class as the source must raise an exception and not give a
    // half-filled spec.
    const WZVarSpec notASpec;
    EXPECT_THROW(WZObjectSpec::create_wzobject(wrong, &notASpec), WZErrDetails);
    EXPECT_NE(wzsysinfo_get().find("Dynamic cast to WZObjectSpec failed."), std::string::npos);
    // The failed cast left its entry in the shared error state, which later tests would otherwise
    // find.
    get_wzerror()->clear_all();
}

namespace {

// Accepts two outcomes, success or a warning for the user; an error of any other severity fails
// the check. Which message came is not tested, since damaged text can fail in many ways.
void expect_ok_or_user_warning(const std::string& text)
{
    WZObjectSpec spec("S");
    spec.set_text(text);
    get_wzerror()->clear_all();
    int line = -2;
    const int value = spec.parse(&line);
    EXPECT_TRUE(value == WZErrC_ok || WZErrDetails::compute_severity(value) == WZErrSeverityWarnUser) << value;
    get_wzerror()->clear_all();
}

} // namespace

TEST(WZSpecLanguageFuzz, DamagedTextsGiveOkOrAUserWarning)
{
    // Covers a comment, escapes, a block string over several lines, an associative tag, a child
    // with default and mark, and a script with a shortcut, so that cutting or changing it reaches
    // many branches of the parser.
    const std::string sample = "# a spec\ninherits Base;\nbaseOnly;\n$<a> = init(\"x\\n\");\n$<b:c> = eval(>\"\n"
                               "$<a>-\n\"<);\nprivate $<a>, $<b:c>;\nconstrain $<a> choice \"p,q\";\n"
                               "$[Items] = ${Item=Book}[^];\n@Script Go @Shortcut F5 >\"x=1;\"<;\n";
    // The fixed seed gives the same sequence in each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        // The 1500 rounds are shared evenly, 500 for each kind: random bytes, a cut-off sample and
        // a sample with changed characters.
        switch (round % 3) {
        case 0:
            // The length, 0 to 119, is drawn once, when the loop starts; the loop then counts
            // down.
            for (int i = static_cast<int>(random() % 120); i > 0; --i)
                text += static_cast<char>(random() % 256);
            break;
        case 1:
            // The + 1 lets the cut fall behind the last character too, so anything from the empty
            // text to the complete sample can occur.
            text = sample.substr(0, random() % (sample.size() + 1));
            break;
        default:
            text = sample;
            // Up to three places are overwritten, as the same one may be drawn twice. The string
            // holds 18 characters, so index 18 is its terminating NUL, and a zero byte can land in
            // the middle of the text as well.
            for (int i = 0; i < 3; ++i)
                text[random() % text.size()] = "\"<>\\#$\n; (){}[]=,:"[random() % 19];
        }
        SCOPED_TRACE(round);
        expect_ok_or_user_warning(text);
    }
    // Long runs of one opening mark that is never closed. A parser that recursed once for each of
    // the 100000 marks could run out of stack here, and the result still has to be an ordinary
    // outcome.
    for (const std::string unit : {"(", "\"", ">\"", "$<"}) {
        SCOPED_TRACE(unit);
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += unit;
        expect_ok_or_user_warning(text);
    }
}
