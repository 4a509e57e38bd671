// The reading that lets an evaluation on a kept engine skip the comparison
// of what evaluations share (WZScriptKeptEngine::leaves_shared_alone): the
// input is a script text as it is, or, when its first byte is 1, a text
// made from the bytes after it out of the language's pieces (the built-ins'
// and the host functions' names, method names, reserved words, marks,
// numbers, quoted texts holding characters the engine may read otherwise,
// such as U+FEFF, and odd white space).
// Rule: a text the reading lets pass, evaluated as the worker evaluates it,
// as a script and as an expression, each on its kept engine and under the
// watch with short limits, leaves everything shared as it was: a probe of
// the shared state (every object reached from the engine's own global
// object: its prototype, its own properties with their flags and values;
// the inner value of Date.prototype; the keys a for-in walks on a fresh
// object of each kind) gives after it what it gave when the engine was
// built. A text the reading refuses is not evaluated (the worker compares
// after it).
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/worker/wzscriptbounds.h"
#include "LibDatabase/worker/wzscriptkeptengine.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "tests/fuzz/fuzzsupport.h"

#include <QtCore/QSet>
#include <QtScript/QScriptEngine>
#include <QtScript/QScriptValueIterator>

#include <memory>
#include <string>
#include <vector>

namespace {

// Longer texts are cut: the engine's parser recurses once per nesting
// level on this process's own stack (the worker's is larger).
const int C_MaxText = 2048;
// Where an expression's object value waits for its conversion, as in the
// worker.
const QString C_ValueName = QStringLiteral("\u0001value");

// The keys a for-in walks on a fresh object of each kind, evaluated on the
// engine's own global object and leaving nothing there.
const QString C_ForInProbe = QStringLiteral(
    "(function () { var all = '', kinds = [{}, [], function () {}, new Error('e'), new String('s'), new Number(1),"
    " new Boolean(true), new Date(0), new RegExp('x'), arguments];"
    " for (var i = 0; i < kinds.length; i = i + 1) { for (var k in kinds[i]) all = all + k + ','; all = all + ';'; }"
    " return all; })()");

// A value as the probe writes it: an object by its identity, anything else
// by its kind and text.
std::string described(const QScriptValue& value)
{
    if (value.isObject())
        return "#" + std::to_string(value.objectId());
    if (value.isUndefined())
        return "undefined";
    if (value.isNull())
        return "null";
    const char* kind = value.isNumber() ? "n:" : value.isString() ? "s:" : value.isBool() ? "b:" : "?:";
    return kind + value.toString().toStdString();
}

// A kept engine of one kind, the record of its shared state taken when it
// was built, and the objects of that record, held so that no identity in
// it is given to a new object.
struct Engine
{
    std::unique_ptr<WZScriptKeptEngine> kept;
    QScriptEngine* engine = nullptr;
    std::string record;
    std::vector<QScriptValue> held;
};

// Writes the object, once, then what it reaches, depth first: its
// prototype and the values of its own properties. The objects written are
// collected.
void write_reached(const QScriptValue& object, QSet<qint64>& written, std::vector<QScriptValue>& objects,
                   std::string& out)
{
    if (!object.isObject() || written.contains(object.objectId()))
        return;
    written.insert(object.objectId());
    objects.push_back(object);
    out += described(object) + " proto " + described(object.prototype()) + "\n";
    std::vector<QScriptValue> next{object.prototype()};
    for (QScriptValueIterator it(object); it.hasNext();) {
        it.next();
        const uint flags = static_cast<uint>(it.flags());
        out += " " + it.name().toStdString() + " " + std::to_string(flags);
        // A getter is never run: its flags tell it is there.
        if ((flags & (QScriptValue::PropertyGetter | QScriptValue::PropertySetter)) == 0) {
            next.push_back(it.value());
            out += " " + described(next.back());
        }
        out += "\n";
    }
    for (const QScriptValue& value : next)
        write_reached(value, written, objects, out);
}

// The shared state, walked from the engine's own global object.
std::string probe(QScriptEngine& engine, std::vector<QScriptValue>* held)
{
    const QScriptValue global = engine.globalObject();
    const QScriptValue datePrototype = global.property(QStringLiteral("Date")).property(QStringLiteral("prototype"));
    std::string out = "date " + described(datePrototype.property(QStringLiteral("getTime")).call(datePrototype)) + "\n";
    QSet<qint64> written;
    std::vector<QScriptValue> objects;
    write_reached(global, written, objects, out);
    out += "for-in " + engine.evaluate(C_ForInProbe).toString().toStdString() + "\n";
    engine.clearExceptions();
    if (held != nullptr)
        *held = std::move(objects);
    return out;
}

// A new kept engine as the worker builds it: a script's engine has the host
// functions (which, outside a script run, do their work here without an
// object: no address is opened, no prompt shown), an expression's not;
// both have the bounds' stand-ins.
void build(Engine& e, bool script)
{
    auto engine = std::make_unique<QScriptEngine>();
    if (script) {
        for (const WZDBScriptHost::Function& function : WZDBScriptHost::functions()) {
            QScriptValue host = engine->newFunction(function.call, 0);
            host.setData(QString::fromLatin1(function.name));
            engine->globalObject().setProperty(QString::fromLatin1(function.name), host);
        }
    }
    WZScriptBounds::install(*engine, nullptr);
    e.engine = engine.get();
    e.kept = std::make_unique<WZScriptKeptEngine>(std::move(engine));
    e.record = probe(*e.engine, &e.held);
}

// The difference of two probes: the first line that differs in each.
std::string first_difference(const std::string& was, const std::string& is)
{
    std::size_t at = 0;
    while (at < was.size() && at < is.size() && was[at] == is[at])
        ++at;
    const std::size_t line = was.rfind('\n', at) == std::string::npos ? 0 : was.rfind('\n', at) + 1;
    const auto line_of = [&](const std::string& text) { return text.substr(line, text.find('\n', at) - line); };
    return "was: " + line_of(was) + "\nis:  " + line_of(is);
}

// ---- texts made from the input's bytes

const char* const C_Names[] = {
    "Math",      "String",    "Number",   "Object",     "Array", "Date",     "Error",      "RegExp",    "JSON",
    "Function",  "Boolean",   "parseInt", "parseFloat", "isNaN", "isFinite", "eval",       "this",      "arguments",
    "undefined", "NaN",       "Infinity", "x",          "y",     "o",        "f",          "k",         "$",
    "e",         "TypeError", "escape",   "encodeURI",  "WZGet", "WZSet",    "WZDateEval", "WZOpenURL", "WZPrompt"};
const char* const C_Members[] = {"prototype",
                                 "constructor",
                                 "defineProperty",
                                 "call",
                                 "apply",
                                 "push",
                                 "join",
                                 "max",
                                 "min",
                                 "abs",
                                 "__proto__",
                                 "toString",
                                 "valueOf",
                                 "getTime",
                                 "setTime",
                                 "length",
                                 "caller",
                                 "callee",
                                 "lineNumber",
                                 "toFixed",
                                 "charAt",
                                 "indexOf",
                                 "slice",
                                 "substr",
                                 "toUpperCase",
                                 "trim",
                                 "getDate",
                                 "sort",
                                 "reverse",
                                 "splice",
                                 "concat",
                                 "replace",
                                 "match",
                                 "exec",
                                 "test",
                                 "__defineGetter__",
                                 "__defineSetter__",
                                 "hasOwnProperty",
                                 "getPrototypeOf",
                                 "create",
                                 "keys",
                                 "freeze",
                                 "stringify",
                                 "parse",
                                 "random",
                                 "round",
                                 "sourceId",
                                 "fileName",
                                 "message",
                                 "name",
                                 "lastIndex",
                                 "input",
                                 "multiline",
                                 "$1",
                                 "compile",
                                 "toLowerCase"};
const char* const C_Words[] = {"var",  "function", "return", "new",    "throw", "try",     "catch",  "finally",
                               "if",   "else",     "for",    "while",  "do",    "in",      "typeof", "instanceof",
                               "void", "delete",   "with",   "switch", "case",  "default", "break",  "continue",
                               "null", "true",     "false",  "get",    "set"};
const char* const C_Marks[] = {"{",  "}",  "(",  ")",   "[",  "]",  ";",    ",",   "<",  ">",  "+",
                               "-",  "*",  "/",  "%",   "&",  "|",  "^",    "!",   "~",  "?",  ":",
                               "=",  ".",  "==", "===", "!=", "+=", "-=",   "++",  "--", "&&", "||",
                               "<<", ">>", "//", "/*",  "*/", "\\", "<!--", "-->", "'",  "\"", "\n"};
const char* const C_Numbers[] = {"0", "1", "7", "3.5", "0x1F", ".5", "1e3", "1..", "1e", "08", "0.0"};
// Characters the engine may read otherwise than as themselves, as UTF-8.
const char* const C_Odd[] = {"\xEF\xBB\xBF", "\xE2\x80\x8B", "\xC2\xA0",         "\xE2\x80\xA8", "\xE2\x80\xA9",
                             "\xEF\xBF\xBE", "\xC3\xA9",     "\xF0\x9F\x98\x80", "\t",           "\x0B",
                             "\x0C",         "\r",           "\xE3\x80\x80",     "\xED\xA0\x80"};

template <std::size_t N>
const char* pick(const char* const (&list)[N], unsigned byte)
{
    return list[byte % N];
}

// Makes a text from the bytes, each choice taken from the next byte (0 once
// they are used up): statements and expressions of the language, nested a
// few levels, with odd characters between the pieces and inside quoted
// texts and keys, or, as one kind of statement, a loose run of pieces
// (marks, comment and quote characters included) that the grammar would not
// make.
class Maker
{
public:
    Maker(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    std::string text()
    {
        std::string out;
        while (m_at < m_size && out.size() < static_cast<size_t>(C_MaxText))
            out += statement(0);
        return out;
    }

private:
    unsigned next() { return m_at < m_size ? m_data[m_at++] : 0u; }

    // Usually a blank; sometimes an odd character, or none.
    std::string gap()
    {
        const unsigned c = next();
        if (c % 8 != 0)
            return c % 8 == 1 ? std::string() : std::string(" ");
        return c % 32 == 0 ? std::string("\0", 1) : std::string(pick(C_Odd, c / 8));
    }

    // A member's name, and sometimes an odd character inside it.
    std::string member()
    {
        std::string name = pick(C_Members, next());
        const unsigned c = next();
        if (c % 4 == 0 && name.size() > 1)
            name.insert(1 + (c / 4) % (name.size() - 1), pick(C_Odd, c / 16));
        return name;
    }

    std::string quoted()
    {
        const char* quote = next() % 2 == 0 ? "'" : "\"";
        std::string inside;
        for (unsigned count = next() % 4; count > 0; --count) {
            const unsigned c = next();
            inside += c % 3 == 0 ? member() : c % 3 == 1 ? std::string(pick(C_Odd, c / 3)) : pick(C_Marks, c / 3);
        }
        return quote + inside + quote;
    }

    // Up to three expressions, between commas.
    std::string items(int depth)
    {
        std::string out;
        for (unsigned count = next() % 4; count > 0; --count)
            out += expression(depth + 1) + (count > 1 ? "," : "");
        return out;
    }

    std::string arguments(int depth) { return "(" + items(depth) + ")"; }

    std::string expression(int depth)
    {
        const unsigned choice = depth > 3 ? next() % 3 : next() % 15;
        switch (choice) {
        case 0:
            return pick(C_Names, next());
        case 1:
            return pick(C_Numbers, next());
        case 2:
            return quoted();
        case 3:
            return expression(depth + 1) + "." + member();
        case 4:
            return expression(depth + 1) + "." + member() + arguments(depth);
        case 5:
            return pick(C_Names, next()) + arguments(depth);
        case 6:
            return "(" + expression(depth + 1) + ")";
        case 7:
            return expression(depth + 1) + gap() + pick(C_Marks, next()) + gap() + expression(depth + 1);
        case 8: {
            std::string out = "{";
            for (unsigned count = next() % 3; count > 0; --count) {
                const std::string key = next() % 2 == 0 ? member() : "'" + member() + "'";
                out += key + ": " + expression(depth + 1) + (count > 1 ? ", " : "");
            }
            return out + "}";
        }
        case 9:
            return "[" + items(depth) + "]";
        case 10:
            return std::string("new ") + pick(C_Names, next()) + arguments(depth);
        case 11:
            return "function (a) {" + gap() + statement(depth + 1) + "}";
        case 12:
            return std::string(pick(C_Marks, next())) + expression(depth + 1);
        case 13:
            return expression(depth + 1) + "[" + expression(depth + 1) + "]";
        default:
            return std::string(pick(C_Words, next())) + " " + expression(depth + 1);
        }
    }

    std::string statement(int depth)
    {
        const unsigned choice = depth > 3 ? 0 : next() % 11;
        switch (choice) {
        case 0:
            return expression(depth) + ";" + gap();
        case 1:
            return "var " + std::string(pick(C_Names, next())) + " = " + expression(depth) + ";" + gap();
        case 2:
            return std::string(pick(C_Names, next())) + gap() + "=" + gap() + expression(depth) + ";\n";
        case 3:
            return "throw " + expression(depth) + ";" + gap();
        case 4:
            return "if (" + expression(depth) + ") {" + statement(depth + 1) + "} else {" + statement(depth + 1) + "}";
        case 5:
            return "try {" + statement(depth + 1) + "} catch (e) {" + statement(depth + 1) + "}" + gap();
        case 6:
            return "function " + std::string(pick(C_Names, next())) + "(a) { return " + expression(depth) + "; }\n";
        case 7:
            return "for (var i = 0; i < 2; i = i + 1) {" + statement(depth + 1) + "}";
        case 8:
            return "return " + expression(depth) + ";";
        case 9:
            return "with (" + expression(depth) + ") {" + statement(depth + 1) + "}";
        default: {
            // Loose pieces.
            std::string out;
            for (unsigned count = 1 + next() % 6; count > 0; --count) {
                const unsigned c = next();
                out += (c % 4 == 0   ? pick(C_Marks, c / 4)
                        : c % 4 == 1 ? pick(C_Words, c / 4)
                        : c % 4 == 2 ? pick(C_Names, c / 4)
                                     : pick(C_Odd, c / 4))
                       + gap();
            }
            return out;
        }
        }
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Evaluates the text on the kept engine as the worker does, under the
// watch; false when the watch stopped it (the worker then builds a new
// engine).
bool evaluate(Engine& e, const QString& text, bool script)
{
    QScriptEngine& engine = e.kept->begin(text);
    bool stopped = false;
    {
        const WZScriptWatch::Run watch(&engine, !script, std::string(), -1, script ? 200 : 50);
        QScriptValue value = WZScriptBounds::evaluate(engine, text, 1);
        if (!script && value.isObject() && !watch.stopped() && !engine.hasUncaughtException()) {
            engine.globalObject().setProperty(C_ValueName, value);
            const QString conversion = QStringLiteral("String(this['") + C_ValueName + QStringLiteral("'])");
            e.kept->evaluates(conversion);
            value = WZScriptBounds::evaluate(engine, conversion, 1);
        }
        WZScriptWatch::check();
        stopped = watch.stopped() || watch.cancelled();
    }
    const bool asBuilt = e.kept->end();
    return asBuilt && !stopped;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    static Engine engines[2];
    if (!engines[0].kept) {
        build(engines[0], false);
        build(engines[1], true);
    }
    const std::string input = size > 0 && data[0] == 1 ? Maker(data + 1, size - 1).text() : wzfuzz::text_of(data, size);
    const QString text = QString::fromStdString(input).left(C_MaxText);
    if (!WZScriptKeptEngine::leaves_shared_alone(text))
        return 0;
    wzfuzz::note("passes the reading: " + text.toStdString());
    for (const bool script : {true, false}) {
        Engine& e = engines[script ? 1 : 0];
        const bool kept = evaluate(e, text, script);
        const std::string after = probe(*e.engine, nullptr);
        if (after != e.record)
            wzfuzz::fail(std::string("the reading let a change of what is shared pass, in the engine of ")
                             + (script ? "scripts" : "expressions"),
                         first_difference(e.record, after) + "\ninput: " + text.toStdString());
        if (!kept)
            build(e, script);
    }
    wzfuzz::clear_errors();
    return 0;
}
