// What one call into the script engine may build or compile.
//   WZScriptBoundsHostile   - forms that crashed the program or built
//                             gigabytes, each as a script and as a derived
//                             expression: each fails with its bound named
//   WZScriptBoundsStandIns  - the bounded stand-ins give what the built-ins
//                             give within their bounds
//   WZScriptBoundsLiterals  - regular-expression literals found in a text,
//                             and only those
//   WZScriptBoundsSet       - WZSet keeps the bound of a value
//   WZScriptBoundsRopes     - a text built by += (2^30 characters, kept in
//                             pieces) is never read whole: thrown, as
//                             `this` of every string method, as an
//                             argument of a host function or a built-in,
//                             as an expression's value
//   WZScriptBoundsGrowth    - escape, encodeURI(Component) and match with
//                             a global expression are bounded by what they
//                             would make
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/worker/wzscriptbounds.h"
#include "LibDatabase/db/wzvariable.h"
#include "tests/LibDatabase/shortlimits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Generous: each form must end by its bound, long before its time is up.
const int C_LimitMs = 60000;

std::string nested_groups(int depth)
{
    return std::string(depth, '(') + std::string(depth, ')');
}

// A script that ends with `throw String(x)` hands x back as its error text.
std::string run(WZDBObject& object, const std::string& code)
{
    WZDBScript script("t", code);
    script.run(object, false);
    return script.get_error_text();
}

// The script's error text, and the line it names.
std::string run_error(const std::string& code, int* line = nullptr)
{
    WZDBObject object;
    WZDBScript script("t", code);
    script.run(object, false);
    if (line)
        *line = script.get_error_line();
    return script.get_error_text();
}

struct Form
{
    const char* name;
    std::string setUp; // statements before the expression
    std::string expression;
    const char* error; // a part of the script's error text
};

} // namespace

// Each form crashed the program (a stack overflow in a native call) or
// built a text of gigabytes in one native call.
TEST(WZScriptBoundsHostile, EachFormFailsWithItsBoundAsAScriptAndAsAnExpression)
{
    const std::string nesting = "var a = []; for (var i = 0; i < 30000; i++) a = [a];";
    const std::string deep = "Array(100001).join('(') + Array(100001).join(')')";
    const std::string megabytes = "var s = 'x'; for (var i = 0; i < 23; i++) s += s;"; // 8 M characters
    const Form forms[] = {
        {"the text of arrays nested 30 000 deep", nesting, "String(a)", "RangeError: Arrays nested too deep"},
        {"join of arrays nested 30 000 deep", nesting, "a.join()", "at most 200 levels"},
        {"toLocaleString of arrays nested 30 000 deep", nesting, "a.toLocaleString()", "at most 200 levels"},
        {"a RegExp of 100 000 nested groups", "", "new RegExp(" + deep + ")",
         "SyntaxError: Regular expression refused: The pattern is longer than 10000 characters."},
        {"RegExp called as a function", "", "RegExp(" + deep + ")", "Regular expression refused"},
        {"a RegExp of groups nested 101 deep", "", "new RegExp('" + nested_groups(101) + "')",
         "The pattern nests groups deeper than 100."},
        {"match given a pattern text", "", "'a'.match(" + deep + ")", "Regular expression refused"},
        {"search given a pattern text", "", "'a'.search(" + deep + ")", "Regular expression refused"},
        {"compile of an expression", "", "/a/.compile(" + deep + ")", "Regular expression refused"},
        {"a pattern whose text changes when it is read again",
         "var n = 0; var p = {toString: function(){ return n++ ? Array(100001).join('(') : 'a'; }};",
         "new RegExp(p).source + ' ' + n", "a 1"},
        {"a literal of 100 000 nested groups", "", "/" + std::string(100000, '(') + std::string(100000, ')') + "/",
         "SyntaxError: Regular expression refused"},
        {"a literal after a condition", "", "(function(){ if (true) /" + nested_groups(101) + "/.test(''); })()",
         "Regular expression refused"},
        {"JSON text indented 10 blanks a level", "var a = []; for (var i = 0; i < 2000; i++) a = [a];",
         "JSON.stringify(a, null, 10)", "Text too long in JSON.stringify: at most 16777216 characters."},
        {"replace with the match repeated 20 000 times", "var s = Array(1001).join('x');",
         "s.replace(/x/g, Array(20001).join('$&'))", "Text too long in replace: at most 16777216 characters."},
        {"replace with a replacer of 1 000 characters",
         "var s = Array(20001).join('x'); var r = Array(1001).join('y');", "s.replace(/x/g, function(){ return r; })",
         "Text too long in replace"},
        {"concat of three texts of 8 M characters", megabytes, "s.concat(s, s)",
         "Text too long in concat: at most 16777216 characters."},
        {"split into 2 M parts", "var s = 'x'; for (var i = 0; i < 21; i++) s += s;", "s.split('').length",
         "Array too long for split: at most 1000000 elements."},
    };
    const dbtest::ShortLimits limits(C_LimitMs, C_LimitMs);
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        WZDBObject object;
        const std::string error = run(object, form.setUp + "\nthrow String(" + form.expression + ");");
        EXPECT_NE(error.find(form.error), std::string::npos) << error.substr(0, 200);
        // As a derived expression, without the host functions: it fails,
        // and stays as written.
        if (std::string(form.error) == "a 1")
            continue; // not a failure: the pattern read once is the one compiled
        WZDBScriptCache cache;
        bool failed = false;
        const std::string expression = "$=((function(){ " + form.setUp + " return " + form.expression + "; })())";
        EXPECT_EQ(cache.evaluate(expression, 0, failed), expression);
        EXPECT_TRUE(failed);
    }
}

// Within their bounds the stand-ins give what the built-ins give; each
// expectation is worked out by hand from the language's rules.
TEST(WZScriptBoundsStandIns, WithinTheirBoundsTheyGiveWhatTheBuiltInsGive)
{
    const struct
    {
        const char* name;
        const char* expression;
        const char* value;
    } cases[] = {
        {"indented JSON", "JSON.stringify({a: [1, {}], b: 'x,:{\"'}, null, 2)",
         "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": \"x,:{\\\"\"\n}"},
        {"JSON indented by a text", "JSON.stringify([[], [2]], null, '--')", "[\n--[],\n--[\n----2\n--]\n]"},
        {"JSON indented by more than ten", "JSON.stringify([1], null, 12)", "[\n          1\n]"},
        {"JSON with a replacer and no indent", "JSON.stringify({a: 1, b: 2}, ['b'])", "{\"b\":2}"},
        {"JSON of a value with no text", "String(JSON.stringify(undefined, null, 2))", "undefined"},
        {"replace's $ forms", "'abc'.replace(/(b)/, '[$1|$&|$`|$\\'|$$|$2]')", "a[b|b|a|c|$|$2]c"},
        {"replace with a text pattern", "'aXbX'.replace('X', '<$&>')", "a<X>bX"},
        {"replace with a replacer", "'aXbX'.replace(/X/g, function(m, at) { return at; })", "a1b3"},
        {"replace with groups past nine", "'abcdefghijk'.replace(/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)/, '$11$10$1')",
         "kja"},
        {"concat", "'ab'.concat(1, null)", "ab1null"},
        {"split with a limit", "'a,b,,c'.split(',', 3).join('|')", "a|b|"},
        {"split by an expression", "'a1b22c'.split(/\\d+/).join('|')", "a|b|c"},
        {"arrays nested 150 deep",
         "(function(){ var a = []; for (var i = 0; i < 150; i++) a = [a, i]; return String(a).length; })()", "490"},
        {"an array that holds itself", "(function(){ var a = [1]; a.push(a); return String(a); })()", "1,"},
        {"RegExp built", "new RegExp('a+', 'g').test('xaa')", "true"},
        {"RegExp called", "RegExp('b').source", "b"},
        {"a RegExp of another", "new RegExp(/c/i).ignoreCase", "true"},
        {"instances are RegExps", "(new RegExp('a') instanceof RegExp) + ',' + (/a/ instanceof RegExp)", "true,true"},
        {"match given a text", "'abc'.match('b')[0]", "b"},
        {"search given a text", "'abc'.search('c')", "2"},
        {"a division after a bracket", "(6) / 2 / 3", "1"},
        {"a literal at the groups' bound", "/(((((a)))))/.test('a')", "true"},
    };
    WZDBObject object;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(object, std::string("throw String(") + c.expression + ");"), c.value);
    }
}

TEST(WZScriptBoundsLiterals, OnlyLiteralsAreCheckedAndARefusalNamesTheirLine)
{
    const std::string deep = nested_groups(101);
    const struct
    {
        const char* name;
        std::string text;
        int line; // of the refused literal; 0 when the text may go
    } cases[] = {
        {"a literal on the third line", "var a = 1;\n// a comment /(\nvar r = /" + deep + "/;", 3},
        {"a literal after a block", "{}\n/" + deep + "/.test('')", 2},
        {"a literal after return", "function f() { return /" + deep + "/; }", 1},
        {"a literal after a block comment over lines", "/* one\ntwo */ x = /" + deep + "/;", 2},
        {"groups in a text", "var s = '/" + deep + "/';", 0},
        {"groups in a comment", "// /" + deep + "/", 0},
        {"groups after a division",
         "var x = 4; var y = x / 2 + (" + std::string(101, '(') + "1" + std::string(101, ')') + ") / 2;", 0},
        {"groups after a division by a bracket", "var y = (4) /" + deep + "/ 2;", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int line = 0;
        const std::string refusal = WZScriptBounds::check_literals(QString::fromStdString(c.text), line);
        if (c.line == 0) {
            EXPECT_EQ(refusal, "");
            continue;
        }
        EXPECT_EQ(refusal, "Regular expression refused: The pattern nests groups deeper than 100.");
        EXPECT_EQ(line, c.line);
        int errorLine = -1;
        EXPECT_NE(run_error(c.text, &errorLine).find("SyntaxError: Regular expression refused"), std::string::npos);
        EXPECT_EQ(errorLine, c.line);
    }
}

// A script set a variable of 128 M characters: the document and its
// last-known-good copy grew past 130 MB.
TEST(WZScriptBoundsSet, WZSetRefusesAValuePastTheBoundOfAValue)
{
    const std::string megabytes = "var s = 'x'; for (var i = 0; i < 22; i++) s += s;"; // 4 M characters
    const struct
    {
        const char* name;
        std::string code;
        std::string kept; // the value afterwards
        const char* error;
    } cases[] = {
        {"4 M characters and one", megabytes + "WZSet('v', s + 'y');", "old",
         "RangeError: Value too large for WZSet: at most 4 MB."},
        {"4 M bytes and one, in fewer characters", megabytes + "WZSet('v', s.substring(1) + '\\u00e9');", "old",
         "at most 4 MB"},
        {"16 M characters", megabytes + "s += s; s += s; WZSet('v', s);", "old", "at most 4 MB"},
        {"exactly 4 M characters", megabytes + "WZSet('v', s);", std::string(4u << 20, 'x'), ""},
    };
    const dbtest::ShortLimits limits(C_LimitMs, C_LimitMs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZDBObject object;
        object.add_var(new WZVariable("v", "old", true));
        const std::string error = run(object, c.code);
        if (*c.error == '\0')
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(object.get_var_by_tag("v", false)->get_value() == c.kept);
    }
}

namespace {
// 2^28 characters, kept by the engine as pieces until read: reading it
// takes 512 MB and many seconds (30 doublings: 2 GB and over a minute).
const std::string C_Rope = "var s = 'E'; for (var i = 0; i < 28; i++) s += s;\n";
} // namespace

// Thrown, the text was read whole before it was cut (2.13 GB, then the
// program aborted); read by a string method or a host function, it took
// 73 s under a 2 s limit.
TEST(WZScriptBoundsRopes, AHugeBuiltTextIsNeverReadWhole)
{
    struct Row
    {
        std::string name;
        std::string statement;
        std::string error; // a part of the error text
    };
    std::vector<Row> rows = {
        {"thrown", "throw s;", "a thrown text of more than 16777216 characters"},
        {"thrown as an error's message", "throw new Error(s);", "Error"},
        {"given to WZSet", "WZSet('v', s);", "Text too long for WZSet"},
        {"given to WZOpenUrl", "WZOpenUrl(s);", "Text too long for WZOpenUrl"},
        {"given to WZGet", "WZGet(s);", "Text too long for WZGet"},
        {"returned by an object's toString", "WZGet({toString: function () { return s; }});",
         "Text too long for WZGet"},
        {"given to eval", "eval(s);", "Code too long for eval"},
        {"given to Function", "Function(s);", "Text too long for Function"},
        {"given to RegExp", "new RegExp(s);", "Text too long for RegExp"},
        {"given to escape", "escape(s);", "Text too long for escape"},
        {"given to encodeURIComponent", "encodeURIComponent(s);", "Text too long for encodeURIComponent"},
    };
    // `this` of every string method.
    for (const char* method :
         {"charAt", "charCodeAt", "indexOf", "lastIndexOf", "slice", "substring", "substr", "toUpperCase",
          "toLowerCase", "trim", "localeCompare", "replace", "concat", "split", "match", "search"})
        rows.push_back({std::string("this of ") + method, "s." + std::string(method) + "('E', 'e');", "Text too long"});
    const dbtest::ShortLimits limits(C_LimitMs, C_LimitMs);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WZDBObject object;
        object.add_var(new WZVariable("v", "old", true));
        WZDBScript script("t", C_Rope + row.statement);
        EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
        const std::string error = script.get_error_text();
        EXPECT_NE(error.find(row.error), std::string::npos) << error.substr(0, 200);
        EXPECT_LT(error.size(), 2000u);
        EXPECT_EQ(object.get_var_by_tag("v", false)->get_value(), "old");
    }
    // An expression whose value is such a text fails and stays as written.
    WZDBScriptCache cache;
    bool failed = false;
    const std::string expression = "$=((function(){ " + C_Rope + " return s; })())";
    EXPECT_EQ(cache.evaluate(expression, 0, failed), expression);
    EXPECT_TRUE(failed);
}

// escape and encodeURIComponent made up to nine characters of one (90 s and
// 822 MB), and match with a global expression an array of 16 M matches.
TEST(WZScriptBoundsGrowth, WhatABuiltInWouldMakeIsCountedFirst)
{
    // 2^22 characters of a kind.
    const auto doubled = [](const std::string& c, int times = 22) {
        return "var s = '" + c + "'; for (var i = 0; i < " + std::to_string(times) + "; i++) s += s;\n";
    };
    const std::string words = "var s = 'ab '; for (var i = 0; i < 19; i++) s += s;\n"; // 1.5 M characters
    const struct
    {
        const char* name;
        std::string setUp;
        std::string expression;
        std::string value; // the value when it fits, else ""
        const char* error;
    } rows[] = {
        // \u00e9 takes two bytes: "%C3%A9", six characters.
        {"encodeURIComponent past the bound", doubled("\\u00e9"), "encodeURIComponent(s).length", "",
         "Text too long in encodeURIComponent: at most 16777216 characters."},
        {"encodeURI past the bound", doubled("\\u00e9"), "encodeURI(s).length", "", "Text too long in encodeURI"},
        {"encodeURIComponent within it", doubled("\\u00e9", 10), "encodeURIComponent(s).length",
         std::to_string((1 << 10) * 6), ""},
        {"escape past the bound", doubled("\\u4e00"), "escape(s).length", "", "Text too long in escape"},
        {"escape within it", doubled("\\u00e9", 10), "escape(s).length", std::to_string((1 << 10) * 3), ""},
        {"encodeURI keeps what it keeps", "var s = 'a;/?:@&=+$,#-_.!~*()';", "encodeURI(s)", "a;/?:@&=+$,#-_.!~*()",
         ""},
        {"encodeURIComponent escapes what encodeURI keeps", "var s = ';/ \\u00e9';", "encodeURIComponent(s)",
         "%3B%2F%20%C3%A9", ""},
        {"match of 1.5 M matches", words, "s.match(/\\w/g).length", "", "Array too long for match"},
        {"match of 512 matches", "var s = 'ab '; for (var i = 0; i < 9; i++) s += s;\n", "s.match(/ /g).length", "512",
         ""},
        {"match of empty matches", "var s = 'abc';", "s.match(/x*/g).length", "4", ""},
        {"match with no match", "var s = 'abc';", "String(s.match(/x/g))", "null", ""},
        {"match of a text pattern", "var s = 'abcb';", "s.match('b').index", "1", ""},
    };
    const dbtest::ShortLimits limits(C_LimitMs, C_LimitMs);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZDBObject object;
        const std::string error = run(object, row.setUp + "throw String(" + row.expression + ");");
        if (*row.error == '\0')
            EXPECT_EQ(error, row.value);
        else
            EXPECT_NE(error.find(row.error), std::string::npos) << error.substr(0, 200);
    }
}
