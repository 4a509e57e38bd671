// Stored queries: their language, compiled conditions, fields and prompts.
//   WZQueryLanguage   - statement syntax, tags and values, error texts and lines
//   WZQueryConditions - the kind each statement makes and when it holds
//   WZQueryFields     - output columns and their date ranges
//   WZQueryPrompts    - prompt statements, supplied values and expansion
//   WZQueryStorage    - stored form, copies, export block, row identifiers
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzquerycond.h"
#include "LibDatabase/db/wzqueryconddate.h"
#include "LibDatabase/db/wzquerycondid.h"
#include "LibDatabase/db/wzquerycondnum.h"
#include "LibDatabase/db/wzquerycondregex.h"
#include "LibDatabase/db/wzquerycondspec.h"
#include "LibDatabase/db/wzquerycondtext.h"
#include "LibDatabase/db/wzqueryfield.h"
#include "LibDatabase/db/wzqueryid.h"
#include "LibDatabase/db/wzqueryparser.h"
#include "LibDatabase/db/wzqueryprompt.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <memory>
#include <sstream>

namespace {

// Parses text as the query named Q; the warning's text (empty on success).
std::string parse_error(WZQuery& query, const std::string& text, int* errLine = nullptr)
{
    // The name ends up as the prefix of the messages, as in "Q:2: error ...", so the expected
    // texts in the tests below depend on this "Q". Name and text have to be in place before parse,
    // which takes no text of its own.
    query.set_name("Q");
    query.set_text(text);
    const int ret = query.parse(false, errLine);
    // The error text is taken only after a warning, so a clean parse gives an empty string. Tests
    // therefore write success as a comparison with "" and any message shows up in full when that
    // comparison fails.
    return iswzwarn(ret) ? dbtest::take_error_text() : std::string();
}

// The pairs of one statement read by extract_cond, or the error text.
std::string pairs_of(const std::string& statement)
{
    WZQueryParser parser;
    parser.tokenise(statement);
    // extract_cond is called with the keyword already gone, so it must be popped here. The keyword
    // itself is passed separately as "Field", for use in messages.
    parser.pop_token(); // the keyword
    WZQueryPairs pairs;
    const int ret = parser.extract_cond(pairs, "P:1: error ", "Field");
    // The "error: " prefix keeps a failure apart from a result: a list of pairs begins with '[' or
    // is empty, so no expected list can match an error by accident.
    if (iswzwarn(ret))
        return "error: " + dbtest::take_error_text();
    std::string joined;
    // The brackets make blanks at the end of a value visible: "[Title|T ]" and "[Title|T]" are
    // different results.
    for (const auto& p : pairs)
        joined += "[" + p.first + "|" + p.second + "]";
    return joined;
}

// The only condition that the statement makes.
std::unique_ptr<WZQueryCond> condition_of(const std::string& statement)
{
    WZQuery query;
    query.set_text(statement);
    // EXPECT and not ASSERT, because the fatal assertions of GoogleTest can only be used in
    // functions returning void. After a failed parse the function goes on, and the count below
    // decides what is returned.
    EXPECT_EQ(query.parse(false, nullptr), WZErrC_ok) << statement;
    // Null means that the statement made no condition or several. Callers have to check for it
    // before they use the result.
    if (query.get_nconditions() != 1)
        return nullptr;
    // The query is local and is destroyed on return, so the caller gets a clone that it owns.
    // clone_class keeps the derived kind, which lets tests check the kind with dynamic_cast.
    return std::unique_ptr<WZQueryCond>(dynamic_cast<WZQueryCond*>(query.get_condition(0)->clone_class()));
}

std::string first_line(const std::string& text)
{
    // Without a line feed find returns npos, and substr then gives the whole text, so one-line
    // messages pass through unchanged.
    return text.substr(0, text.find('\n'));
}

} // namespace

// ---------------------------------------------------------------- language

TEST(WZQueryLanguage, SyntaxErrorsGiveTheirMessagesAtTheStatementsLine)
{
    // Each row breaks one rule of the syntax. The wording is compared exactly, including the two
    // blanks after "error", so a change to a message in the parser has to be repeated here.
    const struct
    {
        const char* name;
        const char* text;
        const char* message;
        int line;
    } cases[] = {
        {"missing colon", "Field Title=T;",
         "Q:1: error  Missing ':' - Field should be defined as Field: Tag=Value,Tag=\"Value\";", 1},
        {"field without value", "Field: Title=T, From=a;", "Q:1: error  Missing Value for Field", 1},
        {"condition without kind", "Condition: From=a, Value=x;", "Q:1: error  Unknown condition type", 1},
        {"condition without from", "Condition: Value=x, Equal=1;", "Q:1: error  Missing From for Field", 1},
        {"condition without value, spec or id", "Condition: From=a, Equal=1;", "Q:1: error  Missing Value for Field",
         1},
        {"keyword in lower case", "field: Title=T;", "Q:1: error  Unknown symbol \"field\"", 1},
        {"keyword with letters joined", "Fields: Title=T;", "Q:1: error  Unknown symbol \"Fields\"", 1},
        {"prompt without title", "Prompt: Value=1;", "Q:1: error  Missing Title for Prompt", 1},
        {"tag with a digit", "Field: a1=x;",
         "Q:1: error  Unknown 'a1' - Should be a new tag - Field should be defined as Field: Tag=Value,Tag=\"Value\";",
         1},
        {"tag with an underscore", "Field: a_b=x;",
         "Q:1: error  Unknown 'a_b' - Should be a new tag - Field should be defined as Field: "
         "Tag=Value,Tag=\"Value\";",
         1},
        {"value without equals", "Field: Title x;",
         "Q:1: error  Unknown 'x' - Should be '=' sign - Field should be defined as Field: Tag=Value,Tag=\"Value\";",
         1},
        {"unclosed quote", "Field: Title=\"abc",
         "Q:1: error  Missing quote after 'abc' - Field should be defined as Field: Tag=Value,Tag=\"Value\";", 1},
        {"quoted value then a tag", "Field: Title=\"T\" From=a;",
         "Q:1: error  Unknown 'From' - Should be ';' or ',' - Field should be defined as Field: "
         "Tag=Value,Tag=\"Value\";",
         1},
        {"text ends inside a value", "Field: Title=T",
         "Q:1: error  Unknown '' - Should be ';' or ',' - Field should be defined as Field: Tag=Value,Tag=\"Value\";",
         1},
        {"statement over lines reports its keyword's line", "# c\n\nField:\n Title=T,\n From=a;",
         "Q:3: error  Missing Value for Field", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZQuery query;
        // Zero is no valid line number, so the check below fails if parse leaves the variable
        // untouched.
        int line = 0;
        // Only the first line of the error text is compared; whatever follows it is left open.
        EXPECT_EQ(first_line(parse_error(query, c.text, &line)), c.message);
        EXPECT_EQ(line, c.line);
    }
}

TEST(WZQueryLanguage, FileInfoMovesThePrefixButNotTheErrorLine)
{
    WZQuery query;
    // The file name and the offset are set before parse_error sets the name and the text, and have
    // to survive both. The prefix then shows "f" in place of "Q".
    query.set_file_info("f", 10);
    int line = 0;
    EXPECT_EQ(first_line(parse_error(query, "# one\n# two\nPrompt: Value=1;\n", &line)),
              "f:13: error  Missing Title for Prompt");
    EXPECT_EQ(line, 3);
}

TEST(WZQueryLanguage, ValuesKeepTheirTextAndSpacing)
{
    const struct
    {
        const char* name;
        const char* statement;
        // Blanks before a value are dropped and a run of blanks inside it shrinks to one, but a
        // blank between an unquoted value and its separator stays: "T ," gives "T ". Quotes let
        // commas and semicolons into a value, and From="" still makes a pair, with an empty value.
        // A '#' inside a value is text and starts no comment.
        const char* pairs;
    } cases[] = {
        {"without whitespace", "Field:Title=T,From=a;", "[Title|T][From|a]"},
        {"whitespace around every symbol", "Field : Title = T , From = a ;", "[Title|T ][From|a ]"},
        {"two words, blanks collapse", "Field: Title=Total   sum ;", "[Title|Total sum ]"},
        {"quoted comma, semicolon and empty", "Field: Title=\"a,b;c\", From=\"\";", "[Title|a,b;c][From|]"},
        {"comment inside a value", "Field: Title=a # note\n, From=b;", "[Title|a # note][From|b]"},
        {"prompt marker stays as written", "Field: Title=$<Who>;", "[Title|$<Who>]"},
        {"repeated tag is kept twice", "Field: Value=1, Value=2;", "[Value|1][Value|2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairs_of(c.statement), c.pairs);
    }
}

TEST(WZQueryLanguage, GetValTakesTheFirstPairOfItsTag)
{
    WZQueryPairs pairs = {{"Value", "1"}, {"Title", "t"}, {"Value", "2"}};
    // get_val takes the pair out of the list as well as returning its value. Of the three pairs
    // the first "Value" goes, which leaves Title and the second "Value" with "2". Code that reads
    // several tags can thus treat what remains as unclaimed.
    EXPECT_EQ(get_val("Value", pairs), "1");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].second, "2");
    // An absent tag gives the same empty string as a tag with an empty value; only the unchanged
    // size shows that nothing was removed.
    EXPECT_EQ(get_val("None", pairs), "");
    EXPECT_EQ(pairs.size(), 2u);
}

TEST(WZQueryLanguage, EmptyAndCommentOnlyTextsCompileToNothing)
{
    // The second text has blanks, a comment and a tab after the last line feed, so the end of the
    // text is reached without a statement having begun.
    for (const char* text : {"", "  \n# only a comment\n\t"}) {
        SCOPED_TRACE(text);
        WZQuery query;
        int line = 0;
        EXPECT_EQ(parse_error(query, text, &line), "");
        EXPECT_EQ(query.get_nconditions() + query.get_nfields() + query.get_nprompts(), 0);
    }
    // For an empty text parse does write errLine: it turns from 0 to -1. The loop above leaves the
    // line unchecked.
    WZQuery empty;
    int line = 0;
    parse_error(empty, "", &line);
    EXPECT_EQ(line, -1);
}

TEST(WZQueryLanguage, AFailedParseKeepsTheStatementsBeforeIt)
{
    WZQuery query;
    // The first statement has its Title, From and Value and is complete; the second lacks a value.
    // Statements take effect one after the other and a later failure rolls nothing back, so the
    // field is still there afterwards.
    EXPECT_NE(parse_error(query, "Field: Title=T, From=a, Value=v;\nCondition: From=a;"), "");
    EXPECT_EQ(query.get_nfields(), 1);
    EXPECT_EQ(query.get_nconditions(), 0);
}

// ---------------------------------------------------------------- conditions

TEST(WZQueryConditions, EachStatementMakesItsKindAndHoldsForItsValues)
{
    // An empty database is enough for the kinds tested here. The test of Spec conditions below
    // loads one, because inheritance is looked up there.
    WZDatabase db;
    const struct
    {
        const char* name;
        // Only the tags that choose the kind and its limits; From and Value are added in the loop.
        const char* statement;
        const char* value;
        // Bounds belong to the range. They also have a small tolerance: with GreaterThan=5 the
        // value 4.99999999999 is off by 1e-11 and holds, while 4.9999999 is off by 1e-7 and does
        // not. Text without a leading number reads as 0, so "Nancy" passes GreaterThan=-1 and
        // fails GreaterThan=5, whereas the exact word "nan" passes even GreaterThan=5. When Equal
        // and NotEqual are both given, Equal decides.
        bool holds;
    } cases[] = {
        {"greater than: bound itself", "GreaterThan=5", "5", true},
        {"greater than: 5.0", "GreaterThan=5", "5.0", true},
        {"greater than: within epsilon below", "GreaterThan=5", "4.99999999999", true},
        {"greater than: below", "GreaterThan=5", "4.9999999", false},
        {"greater than: empty reads 0", "GreaterThan=1", "", false},
        {"less than: bound itself", "LessThan=10", "10", true},
        {"range: lower bound", "LessThan=10, GreaterThan=5", "5", true},
        {"range: upper bound", "LessThan=10, GreaterThan=5", "10", true},
        {"range: above", "LessThan=10, GreaterThan=5", "10.1", false},
        {"range: below", "LessThan=10, GreaterThan=5", "4", false},
        {"equal: trailing text", "Equal=3", "3abc", true},
        {"equal: off", "Equal=3", "3.001", false},
        {"equal beats not equal", "Equal=3, NotEqual=3", "3", true},
        {"not equal: other", "NotEqual=3", "4", true},
        {"not equal: same", "NotEqual=3", "3", false},
        {"not equal: empty reads 0", "NotEqual=0", "", false},
        {"number: only nan is not-a-number", "GreaterThan=5", "nan", true},
        {"number: Nancy reads 0", "GreaterThan=-1", "Nancy", true},
        {"number: Nancy is no nan", "GreaterThan=5", "Nancy", false},
        {"number: info is not infinite", "GreaterThan=5", "info", false},
        {"number: no hexadecimal", "Equal=0", "0x10", true},
        {"text: exact", "Text=Daily", "Daily", true},
        {"text: case", "Text=Daily", "daily", false},
        {"text: trailing blank", "Text=Daily", "Daily ", false},
        {"regex: ignores case", "Regex=daily", "DAILY", true},
        {"regex: whole text", "Regex=daily", "Daily run", false},
        {"id: leading zeros", "ID=12", "0012", true},
        {"id: other", "ID=12", "13", false},
        {"id: -1 holds always", "ID=-1", "77", true},
        {"id: text without digits is 0", "ID=none", "0", true},
        {"date: min, same moment", "MinDate=2024-03-01 10:00", "2024-03-01 10:00", true},
        {"date: min, earlier", "MinDate=2024-03-01 10:00", "2024-02-01 10:00", false},
        {"date: max, earlier", "MaxDate=2024-03-01 10:00", "2024-02-01 10:00", true},
        {"date: value no date", "MinDate=2024-03-01 10:00", "soon", false},
        {"date: limit no date", "MaxDate=whenever", "2024-02-01 10:00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto condition = condition_of(std::string("Condition: From=Exercise, Value=v, ") + c.statement + ";");
        // A statement that failed to compile gives null here. ASSERT ends the whole test at that
        // row, since the pointer is used right below.
        ASSERT_NE(condition, nullptr);
        EXPECT_EQ(condition->evaluate(c.value, db), c.holds);
        // From was written "Exercise": object types are compared in lower case, so the constructor
        // converts them.
        EXPECT_EQ(condition->get_objects(), "exercise");
    }
}

TEST(WZQueryConditions, TheNumbersAreReadAsPlainDecimalsWhateverTheLocale)
{
    // With a decimal comma strtod would read "3.5" as 3.
    const std::string before = setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    // Which locales are installed depends on the machine, so several names are tried. A failed
    // setlocale returns null and leaves the current locale as it was.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    }
    EXPECT_DOUBLE_EQ(wz_query_number("3.5"), 3.5);
    // Leading blanks are skipped and reading stops at the first character that cannot continue the
    // number: -2.5e2 is -250 and "xyz" is ignored.
    EXPECT_DOUBLE_EQ(wz_query_number(" -2.5e2xyz"), -250.0);
    // An 'e' without digits behind it is no exponent, so the number ends before it and 1 remains.
    EXPECT_DOUBLE_EQ(wz_query_number("1e"), 1.0);
    // The locale belongs to the whole process and would change the number formatting of later
    // tests. The checks above are EXPECTs so that a failure still reaches this line. The old name
    // was copied into a string because a later setlocale call may overwrite the buffer it
    // returned.
    setlocale(LC_NUMERIC, before.c_str());
    // Without such a locale the checks prove less, but that is a matter of the machine; the test
    // logs it and does not fail.
    if (!switched)
        GTEST_LOG_(INFO) << "no locale with a decimal comma here; read under the C locale only";
}

TEST(WZQueryConditions, IntegersAreReadWithOneSignAndSaturate)
{
    // The limits serve twice: as values that must be read exactly, and as the results for texts
    // beyond them. "99999999999" does not fit in an int and gives the largest one, with no wrap to
    // some other number.
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    const struct
    {
        const char* name;
        const char* text;
        // One sign at most is accepted. In "+-8" the minus follows the plus where a digit is due,
        // so no digits are read and the result is 0, the same as for empty text.
        int expected;
    } cases[] = {
        {"plain", "42", 42},
        {"blanks before, text after", "  \t-17 rows", -17},
        {"a plus", "+8", 8},
        {"two signs read nothing", "+-8", 0},
        {"no digits", "abc", 0},
        {"empty", "", 0},
        {"the largest int", "2147483647", max},
        {"the smallest int", "-2147483648", min},
        {"above saturates", "99999999999", max},
        {"below saturates", "-99999999999", min},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wz_query_integer(c.text), c.expected);
    }
}

TEST(WZQueryConditions, SpecConditionsFollowInheritanceUnlessExact)
{
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    WZObjectSpec* base = new WZObjectSpec("Base");
    WZObjectSpec* derived = new WZObjectSpec("Derived");
    WZObjectSpec* other = new WZObjectSpec("Other");
    // Inheritance is recorded by the name of the base, not by a pointer, so the database has to
    // know both specs before a condition can follow the link.
    derived->add_inherited("Base");
    for (WZObjectSpec* spec : {base, derived, other})
        ASSERT_EQ(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1), WZErrC_ok);
    // Spec wins over Text in the same statement. The checks below confirm the kind, and also that
    // the unused Text does not turn up as a qualifier.
    const auto loose = condition_of("Condition: From=a, Spec=Base, Text=ignored;");
    // The presence of Exact counts, not its value: "Exact=no" makes the condition exact all the
    // same.
    const auto exact = condition_of("Condition: From=a, Spec=Base, Exact=no;");
    ASSERT_TRUE(loose && exact);
    EXPECT_NE(dynamic_cast<WZQueryCondSpec*>(loose.get()), nullptr);
    // The statement has no Value tag; a Spec condition supplies this field name itself.
    EXPECT_EQ(loose->get_field(), "ObjectSpec");
    EXPECT_EQ(loose->get_nqualifiers(), 0);
    const struct
    {
        const char* value;
        bool loose, exact;
    } cases[] = {{"Base", true, true}, {"Derived", true, false}, {"Other", false, false}, {"Missing", false, false}};
    // "Derived" is the row that separates the two: it reaches Base through its inherited name,
    // which satisfies the loose condition but not the exact one. "Missing" was never added to the
    // database and matches neither.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(loose->evaluate(c.value, db), c.loose);
        EXPECT_EQ(exact->evaluate(c.value, db), c.exact);
    }
}

TEST(WZQueryConditions, FromTypesAndQualifiersAreSplitAsWritten)
{
    const struct
    {
        const char* name;
        const char* from;
        const char* qualifiers;
        const char* objects;
        // The text is split at each plus. "+a++b" gives "", "a", "" and "b", hence 4, but a plus
        // at the end adds no empty entry: "a+" counts 1. An empty text counts 0.
        int nobjects;
        // A qualifier is split at its first equals sign, so "Format=%d=%m" has the value "%d=%m".
        // Setting a tag again removes the old entry and appends the new one:
        // "Start=a,End=e,Start=b" is kept as "End=e,Start=b". Tags are not trimmed, so "Start "
        // and "Start" are different tags.
        const char* stored;
    } cases[] = {
        {"two types lower-cased", "Exercise+Go", "", "exercise+go", 2, ""},
        {"empty from", "", "", "", 0, ""},
        {"trailing plus dropped", "a+", "", "a", 1, ""},
        {"leading and inner empty kept", "+a++b", "", "+a++b", 4, ""},
        {"two qualifiers", "a", "Start=1 Jan 2020,End=31 Jan 2020", "a", 1, "Start=1 Jan 2020,End=31 Jan 2020"},
        {"no tag or no equals stores nothing", "a", "Exact,=x", "a", 1, ""},
        {"value keeps further equals", "a", "Format=%d=%m", "a", 1, "Format=%d=%m"},
        {"a later value replaces", "a", "Start=a,End=e,Start=b", "a", 1, "End=e,Start=b"},
        {"blank before equals is part of the tag", "a", "Start =x", "a", 1, "Start =x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WZQueryCond condition(c.from, "v", c.qualifiers);
        EXPECT_EQ(condition.get_objects(), c.objects);
        EXPECT_EQ(condition.get_nobjects(), c.nobjects);
        EXPECT_EQ(condition.get_qualifiers(), c.stored);
    }
    WZQueryCond condition("a", "v", "Start=x");
    // Qualifier tags are case-sensitive: "Start" is stored, and "start" finds nothing.
    EXPECT_EQ(condition.get_qualifier("start"), "");
    // An index out of range gives an empty string and no error.
    EXPECT_EQ(condition.get_qualifier_no(-1), "");
    // The base class has no test of its own and its evaluate gives false here; the derived kinds
    // supply the real comparison.
    EXPECT_FALSE(condition.evaluate("", WZDatabase()));
    condition.add_object("Go");
    // add_object stores the type as given. The constructor would have turned "Go" into "go", so
    // callers of add_object have to pass lower case themselves if they rely on it.
    EXPECT_EQ(condition.get_object_no(1), "Go");
    // Equality of conditions leaves the qualifiers out: these two differ only there and still
    // compare equal.
    EXPECT_EQ(WZQueryCond("a", "v", "Start=x"), WZQueryCond("a", "v", "End=x"));
}

TEST(WZQueryConditions, ARegexConditionTestsThePatternItHoldsNow)
{
    // The pattern is compiled when it is set: each way of setting it must
    // leave the compiled form in step with the text.
    const WZDatabase db;
    const WZQueryCondRegex daily("a", "v", "da.*");
    const WZQueryCondRegex copied(daily);
    WZQueryCondRegex assigned("a", "v", "x+");
    // The target already held "x+". If assignment copied the text but kept the old compiled
    // pattern, "xx" would still match, which is why "xx" is the text that must fail in that row.
    assigned = daily;
    std::ostringstream out;
    ASSERT_EQ(WZQueryCondRegex("a", "v", "x+").write_class(out, 0), WZErrC_ok);
    std::istringstream in(out.str());
    WZObject* read = nullptr;
    ASSERT_EQ(WZObject::read_class(in, read, 0), WZErrC_ok);
    // read_class hands back a new object through the pointer. The unique_ptr owns it from here on,
    // while the rows below hold plain pointers to the objects and must not outlive them.
    const std::unique_ptr<WZObject> readBack(read);
    const std::unique_ptr<WZObject> clone(daily.clone_class());
    WZQueryCondRegex reset("a", "v", "x+");
    // Resetting clears the pattern. Since a pattern has to match the whole text, the empty one
    // matches only empty text; "x" would match if the old "x+" were still compiled.
    reset.set_defaults(true);
    const struct
    {
        const char* name;
        const WZQueryCond* condition;
        const char* matching;
        const char* other;
    } rows[] = {
        {"built", &daily, "DAILY run", "x"},
        {"copied", &copied, "Daily", "xx"},
        {"assigned over another pattern", &assigned, "daily", "xx"},
        {"cloned", dynamic_cast<const WZQueryCond*>(clone.get()), "daily", "xx"},
        {"read from its stored form", dynamic_cast<const WZQueryCond*>(readBack.get()), "XXX", "daily"},
        {"reset to the empty pattern", &reset, "", "x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Two rows come from a dynamic_cast, which gives null if cloning or reading produced
        // another class.
        ASSERT_NE(row.condition, nullptr);
        EXPECT_TRUE(row.condition->evaluate(row.matching, db));
        EXPECT_FALSE(row.condition->evaluate(row.other, db));
    }
}

// A pattern of 20 000 nested groups overflowed the stack in the pattern
// compiler, in every way a query gets its conditions: its text, its stored
// record when a document is read, an import. Past the bounds a pattern is
// now a warning of its query, whose text stays whole; within them it is
// kept as written, compiled only in the worker when the query runs.
TEST(WZQueryConditions, APatternPastTheCompilersBoundsIsAWarningOfItsQuery)
{
    // 20000 + 1 + 20000 = 40001 characters, so the limit on length applies before nesting is
    // reported.
    const std::string deep = std::string(20000, '(') + "a" + std::string(20000, ')');
    const struct
    {
        const char* name;
        std::string pattern;
        // Each pattern trips a different bound. The second has only 203 characters but 101 levels
        // against a limit of 100. The third has 15 characters, yet written out it repeats 'a' 1000
        // times 1000, a million against 10000.
        const char* warning;
    } cases[] = {
        {"20 000 nested groups", deep, "Q:2: error  Regex refused: The pattern is longer than 10000 characters."},
        {"groups nested 101 deep", std::string(101, '(') + "a" + std::string(101, ')'),
         "Q:2: error  Regex refused: The pattern nests groups deeper than 100."},
        {"counted repetitions multiplied", "(a{1000}){1000}",
         "Q:2: error  Regex refused: The pattern is larger than 10000 characters with its counted repetitions "
         "written out."},
    };
    const WZDatabase db;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "Condition: From=a, Value=v, Text=x;\nCondition: From=a, Value=v, Regex=\"" + c.pattern
                                 + "\";";
        WZQuery query;
        // Compared in full, without first_line: the warning must consist of this one line.
        EXPECT_EQ(parse_error(query, text), c.warning);
        EXPECT_EQ(query.get_nconditions(), 1) << "the statements before it stay";
        // Written whole, and read back with its text.
        std::ostringstream out;
        ASSERT_EQ(query.write_class(out, 0), WZErrC_ok);
        // Writing must not leave an error pending either, as a caller that checks the error state
        // after a save would take the save for failed.
        EXPECT_EQ(wzerrorvalue(), 0);
        std::istringstream in(out.str());
        WZObject* read = nullptr;
        ASSERT_EQ(WZObject::read_class(in, read, 0), WZErrC_ok);
        const std::unique_ptr<WZQuery> back(dynamic_cast<WZQuery*>(read));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->get_text(), text);
        // A stored condition holding the pattern (as an older save wrote it)
        // reads, and matches nothing.
        std::istringstream stored("{WZQueryCondRegex\n!text!" + c.pattern
                                  + "\n!WZQueryCond+object!a\n!WZQueryCond+field!v\n}\n");
        WZObject* condition = nullptr;
        // Reading succeeds although the pattern is beyond the bounds, so that one such condition
        // does not stop a whole document from loading.
        ASSERT_EQ(WZObject::read_class(stored, condition, 0), WZErrC_ok);
        const std::unique_ptr<WZQueryCondRegex> regex(dynamic_cast<WZQueryCondRegex*>(condition));
        ASSERT_NE(regex, nullptr);
        EXPECT_EQ(regex->get_text(), c.pattern);
        // By its meaning the nested pattern in the first two rows would match "a". The result is
        // false because a refused pattern matches nothing; the text above is nevertheless kept as
        // it was.
        EXPECT_FALSE(regex->evaluate("a", db));
    }
}

// ---------------------------------------------------------------- fields

TEST(WZQueryFields, FieldStatementsMakePlainAndRangeColumns)
{
    WZQuery query;
    // The first statement names Title twice: the first becomes the column's title and the second
    // is left over as a qualifier, in line with get_val taking one pair at a time. The second has
    // a RangeType and becomes a range. The third has RangeStart and RangeDiv but no RangeType.
    ASSERT_EQ(parse_error(query, "Field: Title=A, Title=B, From=Go, Value=v, Format=%d;\n"
                                 "Field: Title=R, From=Go, Value=v, RangeType=Number, RangeStart=1 Jan 2024,"
                                 " RangeEnd=1 Feb 2024, RangeDiv=7 days;\n"
                                 "Field: Title=P, From=Go, Value=v, RangeStart=x, RangeDiv=y;"),
              "");
    ASSERT_EQ(query.get_nfields(), 3);
    EXPECT_EQ(query.get_field_no(0)->get_title(), "A");
    EXPECT_EQ(query.get_field_no(0)->get_qualifiers(), "Title=B,Format=%d");
    EXPECT_EQ(query.get_field_no(1)->get_field_type(), WZQueryField::FT_Range);
    EXPECT_TRUE(query.get_field_no(1)->needs_expand());
    // Without RangeType the column stays a plain one. Its range tags are consumed and dropped, as
    // the empty qualifiers below show.
    EXPECT_FALSE(query.get_field_no(2)->needs_expand());
    EXPECT_EQ(query.get_field_no(2)->get_qualifiers(), "");
    // Index 3 is one past the last of the three fields and gives null, so callers can test the
    // pointer.
    EXPECT_EQ(query.get_field_no(3), nullptr);
}

TEST(WZQueryFields, ADateRangeExpandsIntoWholeSteps)
{
    // A date text without a time takes the time of day of now: pin it.
    const WZDate start = WZDateUtils::read_date("2024-01-01 00:00", nullptr, nullptr);
    // The clock stands at midnight, so "2024-01-01" in the field below, which has no time, is read
    // as exactly the start computed above. With a running clock the comparisons would depend on
    // when the test runs.
    const wztest::TestClock clock(start);
    const WZQueryField field("T", "a", "v", "", WZQueryField::FT_Range, "2024-01-01", "2024-02-01", "7 days");
    std::vector<WZDateSlot> found;
    field.expand_dates(found);
    // The range is 31 days long. Steps start on days 0, 7, 14, 21 and 28; the next would start on
    // day 35, past the end. The last slot starts on 29 January and is not cut at 1 February.
    ASSERT_EQ(found.size(), 5u);
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].get_start(), start + WZDuration(7 * static_cast<long>(i), 0, 0));
        // The -1 makes a slot end just short of the start of the next one, so neighbouring slots
        // share no moment.
        EXPECT_EQ(found[i].get_end(), start + WZDuration(7 * static_cast<long>(i + 1), -1, 0));
    }
    const struct
    {
        const char* name;
        const char* start;
        const char* end;
        const char* division;
    } empty[] = {
        {"start equals end", "2024-01-01", "2024-01-01", "7 days"},
        {"end no date", "2024-01-01", "not a date", "7 days"},
        {"start no date", "not a date", "2024-02-01", "7 days"},
        {"division does not move on", "2024-01-01", "2024-02-01", "0 days"},
    };
    // The vector still holds the five slots from above when the first case runs, so this also
    // checks that expand_dates clears it, even when it has nothing to add.
    for (const auto& c : empty) {
        SCOPED_TRACE(c.name);
        // A division of "0 days" would never reach the end of the range. It has to give no slots
        // and not an endless loop.
        WZQueryField("T", "a", "v", "", WZQueryField::FT_Range, c.start, c.end, c.division).expand_dates(found);
        EXPECT_TRUE(found.empty());
    }
}

TEST(WZQueryFields, ASlotColumnCarriesItsDatesAsStartAndEnd)
{
    const WZDate start(2024, 0, 1, 0, 0, 0, 0, WZDate::C_GMT);
    const WZDateSlot slot(start, start + WZDuration(7, -1, 0), true);
    // The slot's dates replace the "Start=old" passed in. As with qualifiers in general the
    // replaced tag moves to the end, which gives the order Format, Start, End below.
    const WZQueryField column("%d %b", "a", "v", "Start=old,Format=x", slot);
    EXPECT_EQ(column.get_field_type(), WZQueryField::FT_Range);
    // The column is of the range type but already stands for one slot. Expanding it again would
    // split it a second time, so the type alone must not be used to decide.
    EXPECT_FALSE(column.needs_expand());
    EXPECT_EQ(column.get_qualifiers(),
              "Format=x,Start=" + start.to_string("") + ",End=" + (start + WZDuration(7, -1, 0)).to_string(""));
    WZQueryField other(column);
    EXPECT_EQ(other, column);
    other.add_qualifier("Format=y");
    // Fields compare their qualifiers, unlike conditions, where a difference in qualifiers does
    // not count.
    EXPECT_NE(other, column);
}

// ---------------------------------------------------------------- prompts

TEST(WZQueryPrompts, ExpansionReplacesMarkersFromTheTextAsWritten)
{
    WZQuery query;
    ASSERT_EQ(parse_error(query, "Prompt: Title=Who, Value=Ann;\n"
                                 "Condition: From=a, Value=n, Text=\"$<Who>\";\n"
                                 "Condition: From=a, Value=n, Text=\"$<who>\";"),
              "");
    ASSERT_EQ(query.get_nprompts(), 1);
    // Setting the value alone does not touch the compiled conditions; expand_prompts puts it into
    // the text and compiles that again.
    query.get_prompt_by_name("Who")->set_value("Bob");
    ASSERT_EQ(query.expand_prompts(), WZErrC_ok);
    // Still 2 and not 4: the expansion replaces the conditions from the first parse and does not
    // add to them.
    ASSERT_EQ(query.get_nconditions(), 2);
    EXPECT_EQ(dynamic_cast<WZQueryCondText*>(query.get_condition(0))->get_text(), "Bob");
    // Prompt names are case-sensitive. "who" is no known prompt, and its marker stays in the text
    // without an error.
    EXPECT_EQ(dynamic_cast<WZQueryCondText*>(query.get_condition(1))->get_text(), "$<who>");
    // Values are matched to prompts by position, and "surplus" has no prompt to go to and is
    // ignored. "Cy" replacing "Bob" shows that expansion starts from the original text, since the
    // expanded one has no marker left.
    query.supply_prompts({"Cy", "surplus"});
    ASSERT_EQ(query.expand_prompts(), WZErrC_ok);
    EXPECT_EQ(dynamic_cast<WZQueryCondText*>(query.get_condition(0))->get_text(), "Cy");
    // Asking clears the mark: the first call reports the supplied value, the second finds nothing.
    // Code that needs the answer twice has to keep it.
    EXPECT_TRUE(query.get_prompt_no(0)->pop_supplied());
    EXPECT_FALSE(query.get_prompt_no(0)->pop_supplied());
    // A parse without keeping the prompts puts the default back.
    ASSERT_EQ(query.parse(false, nullptr), WZErrC_ok);
    EXPECT_EQ(query.get_prompts(), std::vector<std::string>{"Ann"});
}

TEST(WZQueryPrompts, AValueHoldingMarkersIsReplacedOnce)
{
    const struct
    {
        const char* name;
        std::vector<std::string> values;
        // Prompts are replaced one after the other, in order, and an inserted value is not
        // searched again for the same prompt. With A = "$<B>" the line first becomes "$<B> $<B>
        // $<B>" and then "b b b". With B = "$<A>" the turn of A is over, so its marker remains.
        const char* text;
    } cases[] = {
        {"own marker stays as written", {"x$<A>y", "b"}, "x$<A>y x$<A>y b"},
        {"later prompt's marker is replaced", {"$<B>", "b"}, "b b b"},
        {"earlier prompt's marker stays", {"a", "$<A>"}, "a a $<A>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZQuery query;
        // The markers stand in a comment line because expansion works on the raw text, comments
        // included, and any value can be put there without causing a syntax error.
        ASSERT_EQ(parse_error(query, "Prompt: Title=A; Prompt: Title=B;\n# $<A> $<A> $<B>\n"), "");
        query.supply_prompts(c.values);
        ASSERT_EQ(query.expand_prompts(), WZErrC_ok);
        const std::string& expanded = query.get_expanded();
        const size_t hash = expanded.find("# ");
        // Cuts out what lies between "# " and the line feed. The 2 is the length of "# ", taken
        // off both the start and the length.
        EXPECT_EQ(expanded.substr(hash + 2, expanded.find('\n', hash) - hash - 2), c.text);
    }
}

TEST(WZQueryPrompts, KeepingPromptsStillChecksTheirStatements)
{
    WZQuery query;
    ASSERT_EQ(parse_error(query, "Prompt: Title=A, Value=1;"), "");
    query.get_prompt_no(0)->set_value("2");
    // set_value changes the value without marking it as supplied; supply_prompts is the call that
    // sets the mark.
    EXPECT_FALSE(query.get_prompt_no(0)->pop_supplied());
    // The second statement lacks its colon. Keeping the prompts means keeping their values, not
    // skipping the check of their statements.
    query.set_text("Prompt: Title=A, Value=1; Prompt Title=B;");
    EXPECT_TRUE(iswzwarn(query.parse(true, nullptr)));
    // parse is called directly here, so the test has to take the pending error text itself, as
    // parse_error does for the others.
    dbtest::take_error_text();
    ASSERT_EQ(query.get_nprompts(), 1);
    // The value set above survives although the statement's default is 1 and the parse failed; B
    // is not added.
    EXPECT_EQ(query.get_prompt_no(0)->get_value(), "2");
}

// ---------------------------------------------------------------- storage

TEST(WZQueryStorage, AWrittenQueryReadsBackWithItsKindsAndDefaults)
{
    WZQuery query;
    ASSERT_EQ(parse_error(query, "Prompt: Title=P, Value=d;\nField: Title=T, From=a, Value=v;\n"
                                 "Condition: From=a, Value=v, GreaterThan=2, Format=x;\n"
                                 "Condition: From=a, Spec=S;"),
              "");
    // Supplied only to show that it is not stored: the query read back has the default "d" again,
    // and its prompt is not marked as supplied.
    query.supply_prompts({"changed"});
    std::ostringstream out;
    ASSERT_EQ(query.write_class(out, 0), WZErrC_ok);
    std::istringstream in(out.str());
    WZObject* read = nullptr;
    ASSERT_EQ(WZObject::read_class(in, read, 0), WZErrC_ok);
    std::unique_ptr<WZQuery> back(dynamic_cast<WZQuery*>(read));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_name(), "Q");
    EXPECT_EQ(back->get_text(), query.get_text());
    ASSERT_EQ(back->get_nconditions(), 2);
    // The kinds must survive storage, since a condition read back as the plain base class would
    // not test its value.
    EXPECT_NE(dynamic_cast<WZQueryCondNum*>(back->get_condition(0)), nullptr);
    EXPECT_NE(dynamic_cast<WZQueryCondSpec*>(back->get_condition(1)), nullptr);
    EXPECT_EQ(back->get_condition(0)->get_qualifier("Format"), "x");
    EXPECT_EQ(back->get_prompts(), std::vector<std::string>{"d"});
    EXPECT_FALSE(back->get_prompt_no(0)->pop_supplied());
    // The copy must hold conditions of the same derived kinds; the cast below catches a copy that
    // reduces them to the base class.
    const WZQuery copy(*back);
    EXPECT_EQ(copy, *back);
    EXPECT_NE(dynamic_cast<WZQueryCondNum*>(copy.get_condition(0)), nullptr);
}

TEST(WZQueryStorage, AQueryWithASyntaxErrorIsStillWrittenWhole)
{
    WZQuery query;
    query.set_name("Broken");
    // The second statement has no tag that chooses a kind, so it cannot compile. The query is
    // written without an explicit parse before it, and its text must be stored regardless, or a
    // user would lose an unfinished query on saving.
    query.set_text("Field: Title=T, From=a, Value=v;\nCondition: From=a, Value=x;");
    std::ostringstream out;
    EXPECT_EQ(query.write_class(out, 0), WZErrC_ok);
    EXPECT_EQ(wzerrorvalue(), 0);
    std::istringstream in(out.str());
    WZObject* read = nullptr;
    ASSERT_EQ(WZObject::read_class(in, read, 0), WZErrC_ok);
    std::unique_ptr<WZQuery> back(dynamic_cast<WZQuery*>(read));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_text(), query.get_text());
    // After reading, the statement before the error is in effect again, the same as after a parse
    // that fails.
    EXPECT_EQ(back->get_nfields(), 1);
}

TEST(WZQueryStorage, ATextConditionWritesItsOwnTagsThenTheBase)
{
    const WZQueryCondText condition("Exercise", "Name", "Daily", "Format=x");
    std::ostringstream out;
    ASSERT_EQ(condition.write_class(out, 0), WZErrC_ok);
    // The condition's own tag comes first and without a prefix; those of the base carry
    // "WZQueryCond+". The object type is stored in lower case, the field name as given. Existing
    // documents hold this form, so a change here affects reading them.
    EXPECT_EQ(out.str(), "{WZQueryCondText\n!text!Daily\n!WZQueryCond+object!exercise\n!WZQueryCond+field!Name\n"
                         "!WZQueryCond+qualifier!Format=x\n}\n");
}

TEST(WZQueryStorage, RowIdentifiersKeepTheirIdsInOrder)
{
    WZQueryId row;
    // An index without an entry gives the identifier made of three -1, for an empty row as well as
    // past the end of a filled one.
    EXPECT_EQ(row.get_id_no(0), WZId(-1, -1, -1));
    row.add_id(WZId(12, -1, -1));
    row.add_id(WZId(7, -1, -1));
    std::ostringstream out;
    ASSERT_EQ(row.write_class(out, 0), WZErrC_ok);
    // One line for each identifier in the order added, its three parts each closed by a slash.
    EXPECT_EQ(out.str(), "{WZQueryId\n!i!12/-1/-1/\n!i!7/-1/-1/\n}\n");
    std::istringstream in(out.str());
    WZObject* read = nullptr;
    ASSERT_EQ(WZObject::read_class(in, read, 0), WZErrC_ok);
    std::unique_ptr<WZQueryId> back(dynamic_cast<WZQueryId*>(read));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, row);
    WZQueryId reversed;
    reversed.add_id(WZId(7, -1, -1));
    reversed.add_id(WZId(12, -1, -1));
    // The same two identifiers in another order make a different row, so order has to be kept by
    // anything that copies or stores one.
    EXPECT_NE(reversed, row);
    EXPECT_EQ(row.get_id_no(2), WZId(-1, -1, -1));
}

TEST(WZQueryStorage, TheExportBlockHoldsTheTextAsWritten)
{
    // The separator line is compared character for character, so its length of 72 is part of the
    // format.
    const std::string separator(72, '#');
    const struct
    {
        const char* name;
        const char* text;
        std::string block;
    } cases[] = {
        {"text ending in a line feed", "Field: Title=T;\n", separator + "\n<Name\nField: Title=T;\n>\n"},
        {"text without one", "# x", separator + "\n<Name\n# x\n>\n"},
        {"empty text", "", separator + "\n<Name\n\n>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZQuery query;
        query.set_name("Name");
        query.set_text(c.text);
        std::ostringstream out;
        // The first text lacks From and Value and would not compile; exporting does not depend on
        // that.
        ASSERT_EQ(query.export_query(out), WZErrC_ok);
        // The closing '>' has to stand at the start of its own line. A text that already ends in a
        // line feed gets no second one, "# x" gets one added, and the empty text gets one too,
        // which leaves a blank line in the block.
        EXPECT_EQ(out.str(), c.block);
    }
}
