#include "LibDatabase/worker/wzscriptkeptengine.h"

#include "LibDatabase/db/wzdbscripthost.h"

#include <QtCore/QSet>
#include <QtCore/QtNumeric>
#include <QtScript/QScriptEngine>
#include <QtScript/QScriptValueIterator>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const uint C_Accessor = QScriptValue::PropertyGetter | QScriptValue::PropertySetter;

// The same value: the same object, or equal plain values (NaN too, which
// is never equal to itself).
bool same(const QScriptValue& a, const QScriptValue& b)
{
    if (a.isNumber() && b.isNumber() && qIsNaN(a.toNumber()) && qIsNaN(b.toNumber()))
        return true;
    return a.strictlyEquals(b);
}

// ---- what the characters of a code show (leaves_shared_alone)

struct Token
{
    enum Kind {
        E_Word,
        E_Number,
        E_String,
        E_Punctuator,
    };
    Kind kind;
    // A string's characters, those outside ASCII as DEL.
    std::string text;

    bool is(Kind k, const char* t) const { return kind == k && text == t; }
    bool punctuator(const char* t) const { return is(E_Punctuator, t); }
    bool word(const char* t) const { return is(E_Word, t); }
};

bool listed(const std::string& text, std::initializer_list<const char*> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char* item) { return text == item; });
}

// The words the language reserves, and those a later edition does: after
// one of them a "/" may begin a regular expression, and none is a name
// that may be assigned.
bool reserved(const Token& token)
{
    return token.kind == Token::E_Word
           && listed(token.text,
                     {"break",   "case",      "catch",  "class",  "const",      "continue",   "debugger", "default",
                      "delete",  "do",        "else",   "enum",   "export",     "extends",    "false",    "finally",
                      "for",     "function",  "if",     "import", "in",         "instanceof", "new",      "null",
                      "return",  "super",     "switch", "this",   "throw",      "true",       "try",      "typeof",
                      "var",     "void",      "while",  "with",   "implements", "interface",  "let",      "package",
                      "private", "protected", "public", "static", "yield"});
}

// The words after which "(" opens a bracket, not a call.
bool before_bracket(const Token& token)
{
    return token.kind == Token::E_Word
           && listed(token.text, {"if", "while", "for", "switch", "catch", "with", "function", "return", "typeof",
                                  "void", "throw", "case", "in", "instanceof", "new", "delete", "else", "do"});
}

// What may be called by name: the host functions, and built-ins that
// change nothing and call no code they are given (only a conversion of an
// argument, which calls its own toString or valueOf without arguments).
bool callable_by_name(const std::string& name)
{
    if (listed(name, {"String", "Number", "Boolean", "parseInt", "parseFloat", "isNaN", "isFinite", "Date", "Error"}))
        return true;
    const auto& host = WZDBScriptHost::functions();
    return std::any_of(host.begin(), host.end(),
                       [&](const WZDBScriptHost::Function& function) { return name == function.name; });
}

// What may be constructed by name: objects made new, nothing else touched.
bool constructible(const std::string& name)
{
    return listed(name, {"Date", "Error", "String", "Number", "Boolean"});
}

// What may be called as a method: every built-in of the name, on any
// object and with any arguments, changes nothing but makes a value, and
// calls no code it is given. A script's object with a method of one of
// these names would need the name as a key of its text, which is refused.
bool pure_method(const std::string& name)
{
    // Math's; the numbers' conversions; the texts' searches, cuts and
    // conversions (an array's slice, indexOf, lastIndexOf and text too);
    // a date's getters.
    return listed(name, {"abs", "acos", "asin", "atan", "atan2", "ceil", "cos", "exp", "floor", "log", "max", "min",
                         "pow", "random", "round", "sin", "sqrt", "tan"})
           || listed(name, {"toFixed", "toPrecision", "toExponential", "toString"})
           || listed(name, {"charAt", "charCodeAt", "indexOf", "lastIndexOf", "substr", "substring", "slice",
                            "toLowerCase", "toUpperCase", "trim"})
           || listed(name, {"getTime", "getFullYear", "getMonth", "getDate", "getDay", "getHours", "getMinutes",
                            "getSeconds", "getMilliseconds", "getTimezoneOffset"});
}

bool word_start(ushort c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool digit(ushort c)
{
    return c >= '0' && c <= '9';
}

bool word_part(ushort c)
{
    return word_start(c) || digit(c);
}

bool hex_digit(ushort c)
{
    return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The end of the number at `i`: hexadecimal, or digits with a fraction
// and an exponent; -1 when it is none of these.
int read_number(const QString& code, int i)
{
    const int n = code.size();
    const auto at = [&](int k) { return k < n ? code[k].unicode() : ushort(0); };
    if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
        int end = i + 2;
        while (hex_digit(at(end)))
            ++end;
        return end > i + 2 ? end : -1;
    }
    int end = i;
    while (digit(at(end)))
        ++end;
    if (at(end) == '.') {
        ++end;
        while (digit(at(end)))
            ++end;
    }
    if (at(end) == 'e' || at(end) == 'E') {
        ++end;
        if (at(end) == '+' || at(end) == '-')
            ++end;
        if (!digit(at(end)))
            return -1;
        while (digit(at(end)))
            ++end;
    }
    return end;
}

// Whether a "/" after the tokens read so far divides, as the engine reads
// it: after a name, a number, a text, "]", or a ")" that closes no
// bracket led by a reserved word. Anywhere else (where the engine may
// read a regular expression) the reading gives up.
bool divides(const std::vector<Token>& tokens, bool closedReserved)
{
    if (tokens.empty())
        return false;
    const Token& last = tokens.back();
    switch (last.kind) {
    case Token::E_Number:
    case Token::E_String:
        return true;
    case Token::E_Word:
        return !reserved(last) || listed(last.text, {"this", "null", "true", "false"});
    case Token::E_Punctuator:
        return last.text == "]" || (last.text == ")" && !closedReserved);
    }
    return false;
}

// Cuts the code into tokens as the engine does; false where the reading
// could differ from the engine's or hides characters from the check:
// a backslash (an escape can spell a name), a comment, a regular
// expression literal, a text that runs to the end of its line, anything
// outside the printable ASCII characters but inside a text.
bool read_tokens(const QString& code, std::vector<Token>& tokens)
{
    static const char* const punctuators[] = {
        ">>>=", "===", "!==", ">>>", "<<=", ">>=", "==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=", "-=",
        "*=",   "/=",  "%=",  "&=",  "|=",  "^=",  "<<", ">>", "{",  "}",  "(",  ")",  "[",  "]",  ";",  ",",
        "<",    ">",   "+",   "-",   "*",   "/",   "%",  "&",  "|",  "^",  "!",  "~",  "?",  ":",  "=",  "."};
    if (code.contains(QLatin1Char('\\')))
        return false;
    // Per open "(": whether a reserved word led it.
    std::vector<bool> brackets;
    bool closedReserved = false;
    const int n = code.size();
    const auto at = [&](int i) { return i < n ? code[i].unicode() : ushort(0); };
    for (int i = 0; i < n;) {
        const ushort c = at(i);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            ++i;
            continue;
        }
        Token token{Token::E_Punctuator, std::string()};
        if (c == '\'' || c == '"') {
            int end = i + 1;
            for (; end < n && at(end) != c; ++end) {
                const ushort d = at(end);
                if (d == '\n' || d == '\r' || d == 0x2028 || d == 0x2029)
                    return false;
                token.text += d < 128 ? static_cast<char>(d) : '\x7f';
            }
            if (end >= n)
                return false;
            token.kind = Token::E_String;
            i = end + 1;
        } else if (c < 32 || c >= 127) {
            return false;
        } else if (word_start(c)) {
            int end = i;
            while (end < n && word_part(at(end)))
                ++end;
            token = Token{Token::E_Word, code.mid(i, end - i).toStdString()};
            i = end;
        } else if (digit(c) || (c == '.' && digit(at(i + 1)))) {
            int end = read_number(code, i);
            // A name or digit stuck to a number: the engine refuses it, or
            // reads it otherwise.
            if (end < 0 || word_part(at(end)))
                return false;
            token = Token{Token::E_Number, code.mid(i, end - i).toStdString()};
            i = end;
        } else {
            if (c == '/' && (at(i + 1) == '/' || at(i + 1) == '*' || !divides(tokens, closedReserved)))
                return false;
            const char* found = nullptr;
            for (const char* p : punctuators) {
                const int length = static_cast<int>(std::strlen(p));
                bool same = i + length <= n;
                for (int k = 0; same && k < length; ++k)
                    same = at(i + k) == static_cast<ushort>(p[k]);
                if (same) {
                    found = p;
                    break;
                }
            }
            if (found == nullptr)
                return false;
            token.text = found;
            i += static_cast<int>(token.text.size());
            if (token.text == "(") {
                brackets.push_back(!tokens.empty() && reserved(tokens.back()));
            } else if (token.text == ")") {
                if (brackets.empty())
                    return false;
                closedReserved = brackets.back();
                brackets.pop_back();
            }
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

bool assigns(const Token& token)
{
    return token.kind == Token::E_Punctuator
           && listed(token.text, {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", ">>>=", "&=", "|=", "^="});
}

} // namespace

QString WZScriptKeptEngine::as_engine_reads(const QString& code)
{
    // The engine leaves out every U+FEFF of a text before it reads it, in
    // its quoted texts too ('toStr\uFEFFing' is 'toString'); it keeps every
    // other character as it is.
    const QChar dropped(0xFEFF);
    if (!code.contains(dropped))
        return code;
    QString read = code;
    read.remove(dropped);
    return read;
}

bool WZScriptKeptEngine::leaves_shared_alone(const QString& code)
{
    std::vector<Token> tokens;
    if (!read_tokens(as_engine_reads(code), tokens))
        return false;
    const Token none{Token::E_Punctuator, std::string()};
    const std::size_t count = tokens.size();
    for (std::size_t k = 0; k < count; ++k) {
        const Token& token = tokens[k];
        const Token& before = k >= 1 ? tokens[k - 1] : none;
        const Token& twoBefore = k >= 2 ? tokens[k - 2] : none;
        const Token& after = k + 1 < count ? tokens[k + 1] : none;
        const bool member = before.punctuator(".");
        if (token.punctuator("++") || token.punctuator("--"))
            return false;
        if (assigns(token)) {
            // Only to a plain name: one after a dot is a property.
            if (before.kind != Token::E_Word || reserved(before) || twoBefore.punctuator("."))
                return false;
        } else if (token.punctuator("(")) {
            if (before.kind == Token::E_Word) {
                // A call, unless a reserved word leads a bracket: a method
                // after a dot, a name otherwise, or the name of a function
                // being written.
                const bool allowed = before_bracket(before)       ? true
                                     : twoBefore.punctuator(".")  ? pure_method(before.text)
                                     : twoBefore.word("function") ? !callable_by_name(before.text)
                                                                  : callable_by_name(before.text);
                if (!allowed)
                    return false;
            } else if (before.kind != Token::E_Punctuator || before.punctuator(")") || before.punctuator("]")
                       || before.punctuator("}")) {
                // A call of what a value gives.
                return false;
            }
        } else if (token.kind == Token::E_Word) {
            // The engine writes where the thrown value was thrown (its line
            // and offsets) onto the value itself, a shared object too.
            if (listed(token.text, {"delete", "with", "in", "__proto__", "throw"}))
                return false;
            if (token.text == "new"
                && !(after.kind == Token::E_Word && constructible(after.text) && k + 2 < count
                     && tokens[k + 2].punctuator("(")))
                return false;
            // The names this reading trusts are never bound nor used but
            // as calls: a method's name only after a dot, a callable name
            // only before "(" (and never as a function's own name).
            if (!member && pure_method(token.text))
                return false;
            if (!member && callable_by_name(token.text) && (!after.punctuator("(") || before.word("function")))
                return false;
        } else if (token.kind == Token::E_String && after.punctuator(":")
                   && (pure_method(token.text) || token.text == "__proto__")) {
            // A method's name as a key of an object written out.
            return false;
        }
    }
    return true;
}

WZScriptKeptEngine::WZScriptKeptEngine(std::unique_ptr<QScriptEngine> engine)
    : m_engine(std::move(engine))
    , m_global(m_engine->globalObject())
{
    const QScriptValue regExp = m_global.property(QStringLiteral("RegExp"));
    m_exec = regExp.property(QStringLiteral("prototype")).property(QStringLiteral("exec"));
    m_emptyPattern = m_engine->newRegExp(QString(), QString());
    m_datePrototype = m_global.property(QStringLiteral("Date")).property(QStringLiteral("prototype"));
    m_getTime = m_datePrototype.property(QStringLiteral("getTime"));
    clear_last_match();
    // An engine whose shared objects could not be recorded whole is never
    // kept (see end).
    if (walk(&WZScriptKeptEngine::record_row) < 0)
        m_rows.clear();
    QScriptValueIterator it(m_global);
    while (it.hasNext()) {
        it.next();
        m_globals.push_back(Row{it.scriptName(), static_cast<uint>(it.flags()), it.value()});
    }
}

WZScriptKeptEngine::~WZScriptKeptEngine() = default;

QScriptEngine& WZScriptKeptEngine::begin(const QString& code)
{
    QScriptEngine& engine = begin();
    m_mayChange = !leaves_shared_alone(code);
    return engine;
}

void WZScriptKeptEngine::evaluates(const QString& code)
{
    m_mayChange = m_mayChange || !leaves_shared_alone(code);
}

QScriptEngine& WZScriptKeptEngine::begin()
{
    m_mayChange = true;
    QScriptValue own = m_engine->newObject();
    own.setPrototype(m_global.prototype());
    for (const Row& row : m_globals)
        own.setProperty(row.name, row.value, QScriptValue::PropertyFlags(static_cast<int>(row.flags)));
    m_engine->setGlobalObject(own);
    return *m_engine;
}

bool WZScriptKeptEngine::end()
{
    m_engine->setGlobalObject(m_global);
    m_engine->clearExceptions();
    if (m_rows.empty())
        return false;
    clear_last_match();
    if (!m_mayChange)
        return true;
    m_compared = 0;
    const long long rows = walk(&WZScriptKeptEngine::compare_row);
    m_engine->clearExceptions();
    return rows >= 0 && static_cast<std::size_t>(rows) == m_rows.size();
}

long long WZScriptKeptEngine::walk(RowCheck check)
{
    // The inner value of Date.prototype (a date itself) is no property: its
    // record is the first row.
    Row row;
    row.value = m_getTime.call(m_datePrototype);
    if (!(this->*check)(row))
        return -1;
    long long rows = 1;
    QSet<qint64> seen{m_global.objectId()};
    std::vector<QScriptValue> objects{m_global};
    const auto reach = [&](const QScriptValue& value) {
        if (!value.isObject() || seen.contains(value.objectId()))
            return;
        seen.insert(value.objectId());
        objects.push_back(value);
    };
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const QScriptValue object = objects[i];
        row = Row{QScriptString(), 0, object.prototype()};
        if (!(this->*check)(row))
            return -1;
        ++rows;
        reach(row.value);
        QScriptValueIterator it(object);
        while (it.hasNext()) {
            it.next();
            row = Row{it.scriptName(), static_cast<uint>(it.flags()), QScriptValue()};
            if ((row.flags & C_Accessor) != 0)
                return -1;
            row.value = it.value();
            if (!(this->*check)(row))
                return -1;
            ++rows;
            reach(row.value);
        }
    }
    return rows;
}

bool WZScriptKeptEngine::record_row(const Row& row)
{
    m_rows.push_back(row);
    return true;
}

bool WZScriptKeptEngine::compare_row(const Row& row)
{
    if (m_compared >= m_rows.size())
        return false;
    const Row& was = m_rows[m_compared++];
    return row.name == was.name && row.flags == was.flags && same(row.value, was.value);
}

void WZScriptKeptEngine::clear_last_match()
{
    // RegExp.lastMatch, $1 … $9, input and the rest are the last match's:
    // matching the empty text makes them all empty, as in a new engine.
    m_exec.call(m_emptyPattern, QScriptValueList() << QScriptValue(QString()));
}
