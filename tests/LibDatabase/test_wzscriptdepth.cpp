// Deep nesting through every construct the script engine parses and every
// door by which code or a pattern reaches it, generated rather than listed.
//   WZScriptDepth - each construct (pattern groups, parentheses, array and
//                   object literals, functions, blocks, unary operators,
//                   strings) at depths from a few to past the code bound,
//                   through the script text, eval (of a written and of a
//                   built text, and indirect), Function (also as any
//                   function's constructor), a regular expression's
//                   constructor, a line comment ended by each line
//                   terminator, and a comment between "if" and "(": every
//                   run ends, and a run that fails says why; then the
//                   deepest forms through each entry (a script run, a
//                   derived expression, a start-up script of a document
//                   opened, an import)
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/worker/wzscriptbounds.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A construct nested `depth` deep: prefix, `depth` openings, middle,
// `depth` closings, suffix.
struct Construct
{
    const char* name;
    std::string prefix, open, middle, close, suffix;

    std::string text(int depth) const
    {
        std::string t = prefix;
        for (int i = 0; i < depth; ++i)
            t += open;
        t += middle;
        for (int i = 0; i < depth; ++i)
            t += close;
        return t + suffix;
    }
};

const std::vector<Construct>& constructs()
{
    static const std::vector<Construct> all = {
        {"pattern groups", "/", "(", "a", ")", "/"},
        {"pattern groups without capture", "/", "(?:", "a", ")", "/"},
        {"pattern groups never closed", "/", "(", "a", "", "/"},
        {"parentheses", "", "(", "1", ")", ""},
        {"array literals", "", "[", "", "]", ""},
        {"object literals", "x = ", "{a:", "1", "}", ""},
        {"functions", "", "(function(){", "", "})", ""},
        {"blocks", "", "{", "", "}", ""},
        {"unary operators", "", "!", "1", "", ""},
        {"a string", "'", "(", "", "", "'"},
    };
    return all;
}

// The text as a script's string literal.
std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' || c == '\'')
            q += std::string("\\") + c;
        else if (c == '\n')
            q += "\\n";
        else if (c == '\r')
            q += "\\r";
        else
            q += c;
    }
    return q + "'";
}

// Script code that builds the construct's text as it runs: no reader of
// the script's own text sees it.
std::string built_text(const Construct& c, int depth)
{
    const std::string rep = "(function (s, n) { var t = ''; for (var i = 0; i < n; i++) t += s; return t; })";
    const std::string n = std::to_string(depth);
    return quoted(c.prefix) + " + " + rep + "(" + quoted(c.open) + ", " + n + ") + " + quoted(c.middle) + " + " + rep
           + "(" + quoted(c.close) + ", " + n + ") + " + quoted(c.suffix);
}

// A door: the script that hands the construct at the depth to the engine.
struct Door
{
    const char* name;
    std::function<std::string(const Construct&, int)> script;
};

const std::vector<Door>& doors()
{
    static const std::vector<Door> all = {
        {"the script text", [](const Construct& c, int d) { return c.text(d); }},
        {"eval of a written text", [](const Construct& c, int d) { return "eval(" + quoted(c.text(d)) + ")"; }},
        {"eval of a built text", [](const Construct& c, int d) { return "eval(" + built_text(c, d) + ")"; }},
        {"eval called indirectly",
         [](const Construct& c, int d) { return "var e = eval; e(" + built_text(c, d) + ")"; }},
        {"Function", [](const Construct& c, int d) { return "Function(" + built_text(c, d) + ")()"; }},
        {"a function's constructor",
         [](const Construct& c, int d) { return "(function () {}).constructor(" + built_text(c, d) + ")()"; }},
        {"new Function with parameters",
         [](const Construct& c, int d) { return "new Function('a', 'b', " + built_text(c, d) + ")()"; }},
        {"a regular expression's constructor",
         [](const Construct& c, int d) { return "/a/.constructor(" + built_text(c, d) + ")"; }},
        {"RegExp", [](const Construct& c, int d) { return "new RegExp(" + built_text(c, d) + ")"; }},
        {"a line comment ended by LF", [](const Construct& c, int d) { return "// c\n" + c.text(d); }},
        {"a line comment ended by CR", [](const Construct& c, int d) { return "// c\r" + c.text(d); }},
        {"a line comment ended by U+2028", [](const Construct& c, int d) { return "// c\xE2\x80\xA8" + c.text(d); }},
        {"a line comment ended by U+2029", [](const Construct& c, int d) { return "// c\xE2\x80\xA9" + c.text(d); }},
        {"a comment between if and (", [](const Construct& c, int d) { return "if /*c*/ (true) " + c.text(d); }},
    };
    return all;
}

// A run that ended: done, or stopped with a message saying why.
void expect_ended(const WZDBScript& script, int result)
{
    if (result != WZErrC_ok)
        EXPECT_FALSE(script.get_error_text().empty());
}

} // namespace

TEST(WZScriptDepth, EveryConstructThroughEveryDoorEnds)
{
    WZDBObject object;
    // A few levels, and past the parser's own stack (the code bound has a
    // test of its own).
    const int depths[] = {3, 12000};
    for (const Construct& construct : constructs()) {
        for (const Door& door : doors()) {
            for (const int depth : depths) {
                SCOPED_TRACE(std::string(construct.name) + " through " + door.name + ", " + std::to_string(depth)
                             + " deep");
                WZDBScript script("deep", door.script(construct, depth));
                expect_ended(script, script.run(object, false));
            }
        }
    }
}

TEST(WZScriptDepth, ACodeTextPastItsBoundIsRefusedWithItsBound)
{
    WZDBObject object;
    const Construct& groups = constructs().front();
    const int depth = WZScriptBounds::C_MaxCodeLength / 2 + 1000;
    const std::string bound = std::to_string(WZScriptBounds::C_MaxCodeLength);
    const struct
    {
        const char* door;
        std::string script;
    } rows[] = {
        {"the script text", groups.text(depth)},
        {"eval", "eval(" + built_text(groups, depth) + ")"},
        {"Function", "Function(" + built_text(groups, depth) + ")"},
        {"a function's constructor", "(function () {}).constructor(" + built_text(groups, depth) + ")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.door);
        WZDBScript script("long", row.script);
        EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
        EXPECT_NE(script.get_error_text().find("Code too long"), std::string::npos) << script.get_error_text();
        EXPECT_NE(script.get_error_text().find(bound), std::string::npos) << script.get_error_text();
    }
}

// A pattern nested deeper than the literal check allows, built at run time
// and compiled through every door: the program's own stack held 20 000
// groups at most.
TEST(WZScriptDepth, TheDeepestFormsThroughEveryEntryEnd)
{
    wztest::TestClock clock;
    const Construct& groups = constructs().front();
    const int depth = 60000;
    for (const Door& door : doors()) {
        SCOPED_TRACE(door.name);
        const std::string code = door.script(groups, depth);
        {
            SCOPED_TRACE("a script run");
            WZDBObject object;
            WZDBScript script("deep", code);
            expect_ended(script, script.run(object, false));
        }
        {
            SCOPED_TRACE("a derived expression");
            WZDBScriptCache cache;
            bool failed = false;
            const std::string value = cache.evaluate(code, 0, failed);
            if (failed)
                EXPECT_EQ(value, code);
        }
    }
    // A document opened and imported with such a start-up script.
    const std::string script = doors()[2].script(groups, depth);
    const std::string path = wztest::temp_dir() + "/deep.zavozar";
    dbtest::write_startup_document(path, "Deep", script, 2);
    {
        SCOPED_TRACE("a document opened");
        WZDatabase db("T");
        ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
        EXPECT_EQ(db.unload(), WZErrC_ok);
    }
    {
        SCOPED_TRACE("a document imported");
        WZDatabase db("T");
        ASSERT_EQ(db.create(wztest::temp_dir() + "/target.zavozar", false), WZErrC_ok);
        // Refused or imported: what matters here is that it ends.
        (void)dbtest::value_of([&] { return db.import_db(path, nullptr); });
        EXPECT_EQ(db.unload(), WZErrC_ok);
    }
}
