// The engine the script worker keeps between evaluations: kept after what
// ordinary code does, let go after anything that changed what evaluations
// share (what the next evaluation then sees is checked through the worker,
// WZScriptWorkerKept). The reading that spares the comparison lets pass
// only code that changes nothing shared, reads each character as the
// engine does, and is held to the comparison on random texts.
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/worker/wzscriptbounds.h"
#include "LibDatabase/worker/wzscriptkeptengine.h"

#include <gtest/gtest.h>

#include <QScriptEngine>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::unique_ptr<WZScriptKeptEngine> kept_engine()
{
    auto engine = std::make_unique<QScriptEngine>();
    WZScriptBounds::install(*engine, nullptr);
    return std::make_unique<WZScriptKeptEngine>(std::move(engine));
}

// An engine with the host functions as a script's has them, called
// outside a run (on an engine that runs none, each does its work here
// without an object, mostly giving back its first argument).
std::unique_ptr<WZScriptKeptEngine> kept_script_engine()
{
    auto engine = std::make_unique<QScriptEngine>();
    for (const WZDBScriptHost::Function& function : WZDBScriptHost::functions()) {
        QScriptValue host = engine->newFunction(function.call, 0);
        host.setData(QString::fromLatin1(function.name));
        engine->globalObject().setProperty(QString::fromLatin1(function.name), host);
    }
    WZScriptBounds::install(*engine, nullptr);
    return std::make_unique<WZScriptKeptEngine>(std::move(engine));
}

struct Row
{
    const char* code;
    bool kept;
};

} // namespace

TEST(WZScriptKeptEngine, KeptAfterOrdinaryCodeLetGoAfterAChangeToWhatIsShared)
{
    const Row rows[] = {
        // What evaluations do every day, the global object's own included.
        {"var a = [3, 1, 2].sort(); function f(x) { return x * 2; } f(a[0])", true},
        {"b = 1; Math = 2; this.c = 3; delete this.WZGet", true},
        {"throw new Error('thrown')", true},
        {"/(a)(b)/.exec('xaby'); 'a,b'.split(',').join('-') + 'x'.replace(/x/, 'y')", true},
        {"JSON.stringify({d: new Date(0), r: /r/g, n: NaN}); JSON.parse('[1]')", true},
        {"var big = []; for (var i = 0; i < 10000; i++) big.push({i: i}); big.length", true},
        {"eval('var e = 1'); new Function('return 1')()", true},
        // What the next evaluation would see.
        {"String.prototype.x = 1", false},
        {"Object.defineProperty(Array.prototype, 'join', {writable: false})", false},
        {"Object.defineProperty(Object.prototype, 'g', {get: function() { return 1; }})", false},
        {"Date.prototype.setTime(0)", false},
        {"RegExp.multiline = true", false},
        {"Math.abs.x = 1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const std::unique_ptr<WZScriptKeptEngine> kept = kept_engine();
        kept->begin();
        ASSERT_TRUE(kept->end()) << "a new engine is kept";
        kept->begin().evaluate(row.code);
        EXPECT_EQ(kept->end(), row.kept);
    }
}

TEST(WZScriptKeptEngine, EachEvaluationHasAGlobalObjectOfItsOwn)
{
    const std::unique_ptr<WZScriptKeptEngine> kept = kept_engine();
    QScriptEngine& first = kept->begin();
    first.evaluate("var v = 1; w = 2; function f() {} Math = 3;");
    ASSERT_TRUE(kept->end());
    QScriptEngine& next = kept->begin();
    EXPECT_EQ(next.evaluate("[typeof v, typeof w, typeof f, typeof Math].join()").toString(),
              "undefined,undefined,undefined,object");
    // Made as the engine made its own: the same names, the same prototype.
    QScriptEngine fresh;
    const QString names =
        "Object.getOwnPropertyNames(this).sort().join() + typeof Object.getPrototypeOf(this).hasOwnProperty";
    EXPECT_EQ(next.evaluate(names).toString(), fresh.evaluate(names).toString());
    EXPECT_TRUE(kept->end());
}

// What the reading of a code's characters lets pass without the comparison:
// what ordinary expressions and triggers do, and nothing that assigns a
// property, calls what it cannot vouch for, or hides characters from it.
TEST(WZScriptKeptEngine, TheReadingLetsPassOnlyCodeThatChangesNothingShared)
{
    const Row rows[] = {
        // Plain names assigned, the host functions and pure built-ins
        // called, values read anywhere.
        {"$=(1+2)", true},
        {"WZSet('n', 1);", true},
        {"var x = WZGet('v0');\nWZSet('v1', x + '7');\n", true},
        {"Math.round(Number(WZGet('n')) * 1.5).toFixed(0) + (2).toString(16)", true},
        {"if (x > 1) { y = 'a/b // c /* d' } else { y = 6 / 3 / (1 + 1) }", true},
        {"function twice(v) { return v * 2; } z = twice; z += 1; z >>>= 1", true},
        {"new Date(2000, 0, 1).getFullYear() + Date() + new Error('e').message", true},
        {"s = {a: 1, 'b': [2, 3]}; t = s.a + s['b'][1] / 2 + Object.prototype.x + this.y", true},
        {"u = 1..toString() + 0x1F + .5e-3 + 'caf\u00e9'", true},
        {"String(this['\x01value'])", true},
        // A byte-order mark, which the engine leaves out.
        {"\uFEFFWZSet('n', 'caf\uFEFF\u00e9');", true},
        // A property assigned, added to or removed.
        {"String.prototype.x = 1", false},
        {"a[0] = 1", false},
        {"x = y\n.z = 1", false},
        {"Math.abs.x += 1", false},
        {"x++", false},
        {"--x", false},
        {"delete x", false},
        {"for (k in o) {}", false},
        {"with (Math) { y = abs }", false},
        // The engine writes the place of a throw onto what is thrown.
        {"try { throw new Error('e'); } catch (e) { r = e.message }", false},
        {"throw ({}).constructor.prototype", false},
        {"x = this.__proto__", false},
        // A call of what it cannot vouch for.
        {"f(1)", false},
        {"(function () {})()", false},
        {"x.push(1)", false},
        {"Object.defineProperty(Math, 'x', {value: 1})", false},
        {"eval('1')", false},
        {"new Object()", false},
        {"new Date.constructor('')", false},
        {"this()", false},
        // A trusted name bound, or a method's name given to an object.
        {"var String = 1", false},
        {"function parseInt() {}", false},
        {"function f(Number) {}", false},
        {"catch1 = WZGet", false},
        {"o = {toFixed: 1}", false},
        {"o = {'toFixed': 1}", false},
        {"o = {get x() { return 1; }}", false},
        // A method's name the engine reads once the U+FEFF it leaves out
        // is gone.
        {"({'toStr\uFEFFing': Object.defineProperty}).toString(Math, 'max', {value: 1})", false},
        {"o = {'toFix\uFEFFed': 1}", false},
        // Characters the reading would not read as the engine does.
        {"x = /a/", false},
        {"if (a) /x/.test(b)", false},
        {"x = 1 // note", false},
        {"x = 1 /* note */", false},
        {"x = 'a\\'b'", false},
        {"S\\u0074ring.prototype.x = 1", false},
        {"x = 'unterminated", false},
        {"x = 'two\nlines'", false},
        {"caf\u00e9 = 1", false},
        {"x = 1 <!-- y", false},
        {"x = `t`", false},
        {"x = 1in y", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(WZScriptKeptEngine::leaves_shared_alone(QString::fromUtf8(row.code)), row.kept);
    }
}

// Each character inside a quoted text, read by the engine and by the
// reading: a key the engine reads as a method's name is refused, whatever
// character stands in its middle (the engine leaves some out).
TEST(WZScriptKeptEngine, TheReadingReadsEachCharacterOfATextAsTheEngineDoes)
{
    // A literal of every character but those that end or escape it, which
    // the reading refuses.
    std::vector<ushort> units;
    QString list = QStringLiteral("[");
    for (uint c = 0; c < 0x10000; ++c) {
        if (c == '\'' || c == '\\' || c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029)
            continue;
        units.push_back(static_cast<ushort>(c));
        list += QStringLiteral("'toStr") + QChar(static_cast<ushort>(c)) + QStringLiteral("ing',");
    }
    list += QStringLiteral("0]");
    QScriptEngine engine;
    const QScriptValue read = engine.evaluate(list);
    ASSERT_FALSE(engine.hasUncaughtException()) << read.toString().toStdString();
    std::string misread;
    int methods = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool method = read.property(static_cast<quint32>(i)).toString() == QLatin1String("toString");
        methods += method ? 1 : 0;
        const QString code = QStringLiteral("o = {'toStr") + QChar(units[i]) + QStringLiteral("ing': 1}");
        if (WZScriptKeptEngine::leaves_shared_alone(code) == method)
            misread += " U+" + QString::number(units[i], 16).toStdString();
    }
    EXPECT_EQ(misread, "") << "characters the reading reads otherwise than the engine";
    // The engine does leave some out: the check above is not idle.
    EXPECT_GE(methods, 1);
}

// Code told to the engine spares the comparison when the reading lets it
// pass (so the engine trusts what it is told), and any text of the
// evaluation that the reading does not let pass brings it back.
TEST(WZScriptKeptEngine, ToldCodeSparesTheComparisonOnlyWhenEveryTextPasses)
{
    const std::unique_ptr<WZScriptKeptEngine> kept = kept_engine();
    // Told a harmless text, the engine does not look: a change made behind
    // its back goes unseen at this end...
    kept->begin(QStringLiteral("1 + 1")).evaluate(QStringLiteral("String.prototype.x = 1"));
    EXPECT_TRUE(kept->end());
    // ...and is found by the next comparison.
    kept->begin().evaluate(QStringLiteral("1 + 1"));
    EXPECT_FALSE(kept->end());

    const std::unique_ptr<WZScriptKeptEngine> other = kept_engine();
    QScriptEngine& engine = other->begin(QStringLiteral("1 + 1"));
    other->evaluates(QStringLiteral("Math.abs.x = 1"));
    engine.evaluate(QStringLiteral("Math.abs.x = 1"));
    EXPECT_FALSE(other->end());
}

// The reading held to the whole comparison: texts made at random from
// pieces that change nothing shared, pieces that do (some written to
// mislead a reading of the characters) and loose characters that open or
// close a text, a comment or a bracket. Whenever the reading lets a text
// pass, the comparison finds everything shared as it was built; every
// poison alone is refused by the reading and found by the comparison.
TEST(WZScriptKeptEngine, WhatTheReadingLetsPassTheComparisonFindsUnchanged)
{
    const std::vector<std::string> harmless = {
        "var a = 1",
        "b = 2 * (3 + 4) / 7 - 1 % 2",
        "c = 'text: ' + \"two\" + 'not /* a */ comment // at all'",
        "d = Math.round(Math.sqrt(16) * 10) / 10 + Math.max(1, 2, 3) + Math.min(4, 5)",
        "e = String(Number('42') + 1).toUpperCase()",
        "f = parseInt('12', 10) + parseFloat('1.5')",
        "g = (1.5).toFixed(2) + (255).toString(16) + 1..toString()",
        "h = 'abcdef'.substr(1, 3).indexOf('c') + 'x'.charAt(0) + ' z '.trim()",
        "i = new Date(0).getTime() + new Date(86400000).getFullYear()",
        "j = isNaN(NaN) && isFinite(1) ? 'y' : 'n'",
        "function k(p, q) { var r = p * q; return r / 2; }",
        "if (a > 1) { l = 3 } else { l = 4 }",
        "try { throw new Error('e') } catch (err) { m = err.message }",
        "$ = (1 + 2)",
        "n = [1, 2, [3, 4]][2][1] + {x: 1, y: [2]}.y[0]",
        "o = typeof Math.abs + typeof Object.prototype + typeof String.prototype.x",
        "p = WZGet('n') + WZSet('n', 1) + WZDateEval('1 Jan 2020')",
        "q = a == 1 && b != 2 || c === 3 || d !== 4; q |= 1; q <<= 2; q >>>= 1; q ^= 3",
        "s = {valueOf: function() { return 3; }} * 2",
        "switch (a) { case 1: t = 1; break; default: t = 2; }",
        "v = Object.prototype; w = Array.prototype.join; x = this",
        "y = a ? b : c, z = -a + ~b + !c",
        "cc = new String('s').length + new Number(2) + new Boolean(false)",
        "dd = 1e3 + 0x1F + .5 + 2.5e-3",
        "ee = (a + b) / (c || 1)",
        "gg = [1, 2].slice(0, 1).toString() + [3].indexOf(3)",
        "hh = {f: Object.freeze, d: Object.defineProperty, e: eval}",
        "for (var ii = 0; ii < 3; ii = ii + 1) { jj = ii }",
    };
    const std::vector<std::string> poisons = {
        "String.prototype.x = 1",
        "Math.abs.x = 1",
        "Object.getPrototypeOf(this).leak = 1",
        "Object.defineProperty(Array.prototype, 'join', {writable: false})",
        "Object.defineProperty(Object.prototype, 'y', {get: function() { return 5; }})",
        "delete Array.prototype.join",
        "Array.prototype.push(4)",
        "Date.prototype.setTime(5)",
        "RegExp.multiline = true",
        "Error.prototype.message = 'm'",
        "JSON.stringify = function() { return 'z'; }",
        "with (Array.prototype) { join = 1 }",
        "for (String.prototype.y in {a: 1}) {}",
        "Array.prototype.length++",
        "Math['P' + 'I2'] = 3",
        "'String.prototype.z = 1'.replace(/.+/, eval)",
        "({valueOf: Function('String.prototype.w = 1')}) + 1",
        "eval('Math.abs.y = 1')",
        "Number.prototype.toFixed = null",
        "Object.prototype.q = 1",
        "String.prototype.v += 'x'",
        "Array.prototype[5] = 1",
        "[].constructor.prototype.extra = 1",
        // Written to mislead a reading of the characters.
        "x1 = 'a' /* ' */; String.prototype.d1 = 1; // '",
        "/'/.test(''); String.prototype.d2 = 1; '/'",
        "if (1) /'/.exec(''); String.prototype.d3 = 1; '/'",
        "S\\u0074ring.prototype.d4 = 1",
        "x5 = 'it\\'s'; String.prototype.d5 = 1",
        "Math.abs\n.d6 = 1",
        "x7 = 1..constructor.prototype.d7 = 1",
        "({toFixed: eval}).toFixed('String.prototype.d8 = 1')",
        "({'toFixed': eval}).toFixed('String.prototype.d9 = 1')",
        "new Date.constructor('String.prototype.d10 = 1')()",
        "var o11 = {valueOf: new Date.constructor('String.prototype.d11 = 1')}; o11 + 1",
        "var String = Object.defineProperty; String(Math, 'd15', {value: 1})",
        "var parseInt = Object.defineProperty; parseInt(JSON, 'd16', {value: 1})",
        "x12 = String.prototype; x12.d12 = 1",
        "x13 = [Array.prototype]; x13[0].d13 = 1",
        "[String.prototype].forEach(function (p) { p.d17 = 1; })",
        "(function (String) { String(Math, 'd18', {value: 1}) })(Object.defineProperty)",
        "x19 = 1 <!-- '\nString.prototype.d19 = 1",
        "__proto__.d14 = 1",
        "({'toStr\uFEFFing': Object.defineProperty}).toString(Math, 'max', {value: function() { return 'p'; }})",
        "throw ({}).constructor.prototype",
    };
    const std::vector<std::string> loose = {"'", "\"", "/", "/*",    "*/",   "//", "(",
                                            ")", "{",  "}", "x = '", "' + ", "\n"};
    const std::vector<std::string> separators = {"; ", ";\n", "\n", " "};

    std::unique_ptr<WZScriptKeptEngine> kept = kept_script_engine();
    // Evaluates with the whole comparison (the code not told); true when
    // everything shared is as built. A changed engine is replaced.
    const auto unchanged = [&](const std::string& code) {
        kept->begin().evaluate(QString::fromStdString(code));
        const bool same = kept->end();
        if (!same)
            kept = kept_script_engine();
        return same;
    };
    for (const std::string& poison : poisons) {
        SCOPED_TRACE(poison);
        EXPECT_FALSE(WZScriptKeptEngine::leaves_shared_alone(QString::fromStdString(poison)));
        EXPECT_FALSE(unchanged(poison)) << "not a change of what is shared";
    }
    for (const std::string& piece : harmless) {
        SCOPED_TRACE(piece);
        EXPECT_TRUE(unchanged(piece));
    }

    std::mt19937 random(85);
    const auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    int passed = 0;
    for (int i = 0; i < 500; ++i) {
        std::string code;
        const int pieces = std::uniform_int_distribution<int>(1, 5)(random);
        for (int p = 0; p < pieces; ++p) {
            const int kind = std::uniform_int_distribution<int>(0, 9)(random);
            code += kind < 6 ? pick(harmless) : kind < 8 ? pick(poisons) : pick(loose);
            code += pick(separators);
        }
        SCOPED_TRACE(code);
        const bool passes = WZScriptKeptEngine::leaves_shared_alone(QString::fromStdString(code));
        const bool same = unchanged(code);
        if (passes) {
            ++passed;
            EXPECT_TRUE(same) << "the reading let a change of what is shared pass";
        }
    }
    // The reading let enough texts pass to be held to the comparison.
    EXPECT_GE(passed, 100);
}
