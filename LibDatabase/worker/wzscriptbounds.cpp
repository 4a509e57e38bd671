#include "LibDatabase/worker/wzscriptbounds.h"

#include "LibCore/textstr/wzregexp.h"

#include <QtScript/QScriptContext>
#include <QtScript/QScriptEngine>

#include <algorithm>
#include <atomic>
#include <vector>

const int WZScriptBounds::C_MaxArrayDepth;
const int WZScriptBounds::C_MaxCodeLength;
const unsigned WZScriptBounds::C_MaxArrayLength;
const int WZScriptBounds::C_MaxTextLength;

namespace {

// The run's time check, installed with the stand-ins (see install).
std::atomic<WZScriptBounds::TimeUp> g_timeUp{nullptr};

// Whether the stand-in under way ends now because the run's time is up.
bool time_up()
{
    const WZScriptBounds::TimeUp timeUp = g_timeUp.load(std::memory_order_relaxed);
    return timeUp != nullptr && timeUp();
}

QScriptValue range_error(QScriptContext* context, const QString& what)
{
    return context->throwError(QScriptContext::RangeError, what);
}

QScriptValue too_long_array(QScriptContext* context, const QString& method)
{
    return range_error(
        context,
        QString("Array too long for %1: at most %2 elements.").arg(method).arg(WZScriptBounds::C_MaxArrayLength));
}

QScriptValue too_long_text(QScriptContext* context, const QString& method)
{
    return range_error(
        context,
        QString("Text too long in %1: at most %2 characters.").arg(method).arg(WZScriptBounds::C_MaxTextLength));
}

// The length of a text value, read without making its characters: a text
// built by += is kept in pieces until something reads them, and 30
// doublings make 2^30 characters (2 GB once read).
qint64 text_length(QScriptEngine& engine, const QScriptValue& value)
{
    return static_cast<qint64>(engine.toObject(value).property(QStringLiteral("length")).toNumber());
}

// The length an array method walks: the one of `this`, read as the
// method reads it (a getter runs inside the evaluation, under the watch).
quint32 walked_length(const QScriptValue& value)
{
    return value.isObject() ? value.property(QStringLiteral("length")).toUInt32() : 0;
}

// The original built-in and its name, kept on the wrapper.
QScriptValue original_of(QScriptContext* context)
{
    return context->callee().data().property(QStringLiteral("f"));
}

QString name_of(QScriptContext* context)
{
    return context->callee().data().property(QStringLiteral("n")).toString();
}

// `this` as the built-in takes it: a text or number as its object (a
// call with any other value takes the global object instead).
QScriptValue self_of(QScriptContext* context)
{
    const QScriptValue self = context->thisObject();
    return self.isString() || self.isNumber() || self.isBool() ? context->engine()->toObject(self) : self;
}

QScriptValue call_original(QScriptContext* context, const QScriptValueList& args)
{
    return original_of(context).call(self_of(context), args);
}

QScriptValueList arguments_of(QScriptContext* context)
{
    QScriptValueList args;
    for (int i = 0; i < context->argumentCount(); ++i)
        args << context->argument(i);
    return args;
}

// An array method that walks `this` (and, for concat, its array arguments)
// index by index.
QScriptValue length_guard(QScriptContext* context, QScriptEngine* engine)
{
    qint64 total = walked_length(context->thisObject());
    if (name_of(context) == QLatin1String("concat"))
        for (int i = 0; i < context->argumentCount(); ++i)
            if (context->argument(i).isArray())
                total += walked_length(context->argument(i));
    if (engine->hasUncaughtException())
        return QScriptValue();
    if (total > WZScriptBounds::C_MaxArrayLength)
        return too_long_array(context, name_of(context));
    return call_original(context, arguments_of(context));
}

// Whether the function is the stand-in of that name (an array's own
// conversion, not one the script put in its place).
bool is_stand_in(const QScriptValue& function, const QString& name)
{
    const QScriptValue data = function.data();
    return function.isFunction() && data.property(QStringLiteral("f")).isFunction()
           && data.property(QStringLiteral("n")).toString() == name;
}

// Appends the text of the array as `method` makes it. Nested arrays whose
// conversion is the stand-in are joined here, not through the engine: a
// native call nested in a native call for every level overflowed the
// stack, and the engine's unwinding of a deep nest of them fails. False
// when an exception is pending or the run's time is up.
bool append_joined(QScriptContext* context, QScriptEngine* engine, const QScriptValue& self, const QString& method,
                   const QString& separator, QString& text)
{
    static std::vector<QScriptValue> joining;
    for (const QScriptValue& outer : joining)
        if (outer.strictlyEquals(self))
            return true;
    if (joining.size() >= static_cast<std::size_t>(WZScriptBounds::C_MaxArrayDepth)) {
        range_error(context, QString("Arrays nested too deep for %1: at most %2 levels.")
                                 .arg(method)
                                 .arg(WZScriptBounds::C_MaxArrayDepth));
        return false;
    }
    const quint32 length = walked_length(self);
    if (engine->hasUncaughtException())
        return false;
    if (length > WZScriptBounds::C_MaxArrayLength) {
        too_long_array(context, method);
        return false;
    }
    const bool locale = method == QLatin1String("toLocaleString");
    const QString conversion = locale ? method : QStringLiteral("toString");
    joining.push_back(self);
    struct Pop
    {
        ~Pop() { joining.pop_back(); }
    } pop;
    for (quint32 i = 0; i < length; ++i) {
        // A long join ends with the run's time like any loop.
        if (time_up())
            return false;
        if (i > 0) {
            if (text.size() + separator.size() > WZScriptBounds::C_MaxTextLength) {
                too_long_text(context, method);
                return false;
            }
            text += separator;
        }
        const QScriptValue item = self.property(i);
        if (item.isUndefined() || item.isNull())
            continue;
        if (item.isArray() && is_stand_in(item.property(conversion), conversion)) {
            if (!append_joined(context, engine, item, conversion, QStringLiteral(","), text))
                return false;
            continue;
        }
        const QString part = locale && item.isObject()
                                 ? item.property(QStringLiteral("toLocaleString")).call(item).toString()
                                 : item.toString();
        if (engine->hasUncaughtException())
            return false;
        if (text.size() + part.size() > WZScriptBounds::C_MaxTextLength) {
            too_long_text(context, method);
            return false;
        }
        text += part;
    }
    return true;
}

// join, and the text of an array, built here so that the text can be
// bounded as it grows. An array met again while it is being joined (it
// holds itself) adds nothing, as in the built-in.
QScriptValue bounded_join(QScriptContext* context, QScriptEngine* engine)
{
    const QString method = name_of(context);
    const QScriptValue self = context->thisObject();
    const bool join = method == QLatin1String("join");
    if (!join && !self.isArray())
        return call_original(context, arguments_of(context));
    QString separator = QStringLiteral(",");
    if (join && !context->argument(0).isUndefined())
        separator = context->argument(0).toString();
    QString text;
    if (engine->hasUncaughtException() || !append_joined(context, engine, self, method, separator, text))
        return QScriptValue();
    return text;
}

// JSON text walks arrays by their length and builds one text: a replacer
// of its own sees every value first (after the script's replacer, or
// keeping only the names of the script's list).
QScriptValue json_guard(QScriptContext* context, QScriptEngine* engine)
{
    QScriptValue data = context->callee().data();
    QScriptValue user = data.property(QStringLiteral("u"));
    const QScriptValue key = context->argument(0);
    QScriptValue value = context->argument(1);
    if (user.isFunction()) {
        value = user.call(context->thisObject(), QScriptValueList() << key << value);
        if (engine->hasUncaughtException())
            return QScriptValue();
    } else if (user.isArray() && !context->thisObject().isArray() && !key.toString().isEmpty()) {
        bool listed = false;
        const quint32 n = walked_length(user);
        for (quint32 i = 0; i < n && !listed; ++i)
            listed = user.property(i).toString() == key.toString();
        if (!listed)
            return QScriptValue(QScriptValue::UndefinedValue);
    }
    if (value.isArray() && walked_length(value) > WZScriptBounds::C_MaxArrayLength)
        return too_long_array(context, QStringLiteral("JSON.stringify"));
    // A rough count of the text built so far: names, strings, and a few
    // characters for every other value and the punctuation.
    const double size = data.property(QStringLiteral("s")).toNumber() + key.toString().size()
                        + (value.isString() ? value.toString().size() : 8) + 4;
    data.setProperty(QStringLiteral("s"), size);
    if (size > WZScriptBounds::C_MaxTextLength)
        return too_long_text(context, QStringLiteral("JSON.stringify"));
    return value;
}

// The indentation JSON text takes from its third argument: up to ten
// blanks for a number, up to ten characters of a text.
QString json_gap(const QScriptValue& space)
{
    if (space.isNumber())
        return QString(std::max(0, std::min(10, static_cast<int>(space.toInteger()))), QLatin1Char(' '));
    if (space.isString())
        return space.toString().left(10);
    return QString();
}

// JSON text without indentation written out again with it, as the
// built-in would have written it: every member and element on a line of
// its own, indented one gap per level, a blank after each colon, empty
// objects and arrays kept as "{}" and "[]". The indentation is counted
// against the bound; the built-in leaves it out of every count.
QScriptValue indented_json(QScriptContext* context, const QString& compact, const QString& gap)
{
    QString text;
    int depth = 0;
    // A line break and the indentation of the depth, once they fit.
    const auto line = [&]() {
        if (text.size() + 1 + static_cast<qint64>(gap.size()) * depth > WZScriptBounds::C_MaxTextLength)
            return false;
        text += QLatin1Char('\n') + gap.repeated(depth);
        return true;
    };
    for (int i = 0; i < compact.size(); ++i) {
        const QChar c = compact[i];
        int length = 1; // of the compact text taken as it is
        if (c == QLatin1Char('"')) {
            int end = i + 1;
            while (end < compact.size() && compact[end] != QLatin1Char('"'))
                end += compact[end] == QLatin1Char('\\') ? 2 : 1;
            length = end - i + 1;
        } else if ((c == QLatin1Char('{') || c == QLatin1Char('[')) && i + 1 < compact.size()
                   && compact[i + 1] == QChar(c.unicode() + 2)) {
            length = 2; // "{}" or "[]": each closer is two code points after its opener
        }
        bool fits = text.size() + length <= WZScriptBounds::C_MaxTextLength;
        if (fits && (c == QLatin1Char('}') || c == QLatin1Char(']')) && length == 1) {
            --depth;
            fits = line();
        }
        if (!fits)
            return too_long_text(context, QStringLiteral("JSON.stringify"));
        text += compact.midRef(i, length);
        i += length - 1;
        if (length > 1)
            continue;
        if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
            ++depth;
            fits = line();
        } else if (c == QLatin1Char(',')) {
            fits = line();
        } else if (c == QLatin1Char(':')) {
            fits = text.size() < WZScriptBounds::C_MaxTextLength;
            text += QLatin1Char(' ');
        }
        if (!fits)
            return too_long_text(context, QStringLiteral("JSON.stringify"));
    }
    return text;
}

QScriptValue bounded_json(QScriptContext* context, QScriptEngine* engine)
{
    QScriptValue data = engine->newObject();
    data.setProperty(QStringLiteral("u"), context->argument(1));
    data.setProperty(QStringLiteral("s"), 0);
    QScriptValue guard = engine->newFunction(json_guard, 2);
    guard.setData(data);
    const QString gap = json_gap(context->argument(2));
    if (engine->hasUncaughtException())
        return QScriptValue();
    const QScriptValue compact = original_of(context).call(context->thisObject(), QScriptValueList()
                                                                                      << context->argument(0) << guard);
    if (gap.isEmpty() || !compact.isString() || engine->hasUncaughtException())
        return compact;
    return indented_json(context, compact.toString(), gap);
}

// ---- texts built from script values

// The text of `this` as a string method reads it; null and undefined have
// none (the built-in then throws its TypeError).
bool this_text(QScriptContext* context, QString& text)
{
    const QScriptValue self = context->thisObject();
    if (self.isNull() || self.isUndefined())
        return false;
    return WZScriptBounds::text_of(context, self, WZScriptBounds::C_MaxTextLength, name_of(context), text);
}

// A replacement text with its "$" forms worked out for one match: "$$",
// "$&" (the match), "$`" and "$'" (the texts before and after it), "$n" and
// "$nn" (the groups). The arguments are those a replacer function gets:
// the match, the groups, the match's position and the whole text.
QString substituted(const QString& replacement, QScriptContext* context)
{
    const int groups = context->argumentCount() - 3;
    const QString match = context->argument(0).toString();
    const int position = context->argument(groups + 1).toInt32();
    const QString whole = context->argument(groups + 2).toString();
    QString text;
    for (int i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        const QChar next = i + 1 < replacement.size() ? replacement[i + 1] : QChar();
        if (c != QLatin1Char('$') || next.isNull()) {
            text += c;
        } else if (next == QLatin1Char('$')) {
            text += c;
            ++i;
        } else if (next == QLatin1Char('&')) {
            text += match;
            ++i;
        } else if (next == QLatin1Char('`')) {
            text += whole.left(position);
            ++i;
        } else if (next == QLatin1Char('\'')) {
            text += whole.mid(position + match.size());
            ++i;
        } else if (next.isDigit()) {
            int group = next.digitValue();
            int used = 1;
            const QChar second = i + 2 < replacement.size() ? replacement[i + 2] : QChar();
            if (second.isDigit() && group * 10 + second.digitValue() <= groups) {
                group = group * 10 + second.digitValue();
                used = 2;
            }
            if (group < 1 || group > groups) {
                text += c;
                continue;
            }
            const QScriptValue value = context->argument(group);
            if (!value.isUndefined())
                text += value.toString();
            i += used;
        } else {
            text += c;
        }
    }
    return text;
}

// Stands in for the replacement of replace: works out each match's text
// (the script's replacer function, or the replacement text with its "$"
// forms) and counts it; the result is at most the subject and all the
// replacements, so that the count bounds it.
QScriptValue replace_guard(QScriptContext* context, QScriptEngine* engine)
{
    QScriptValue data = context->callee().data();
    QScriptValue user = data.property(QStringLiteral("u"));
    if (time_up())
        return QScriptValue();
    QString part;
    if (user.isFunction()) {
        part = user.call(QScriptValue(), arguments_of(context)).toString();
        if (engine->hasUncaughtException())
            return QScriptValue();
    } else {
        part = substituted(data.property(QStringLiteral("t")).toString(), context);
    }
    const double size = data.property(QStringLiteral("s")).toNumber() + part.size();
    data.setProperty(QStringLiteral("s"), size);
    if (size > WZScriptBounds::C_MaxTextLength)
        return too_long_text(context, QStringLiteral("replace"));
    return part;
}

QScriptValue bounded_replace(QScriptContext* context, QScriptEngine* engine)
{
    QString subject;
    if (!this_text(context, subject))
        return engine->hasUncaughtException() ? QScriptValue() : call_original(context, arguments_of(context));
    const QScriptValue replacement = context->argument(1);
    QScriptValue data = engine->newObject();
    data.setProperty(QStringLiteral("s"), subject.size());
    if (replacement.isFunction())
        data.setProperty(QStringLiteral("u"), replacement);
    else
        data.setProperty(QStringLiteral("t"), replacement.toString());
    if (engine->hasUncaughtException())
        return QScriptValue();
    QScriptValue guard = engine->newFunction(replace_guard, 2);
    guard.setData(data);
    // The subject as an object: a call with another `this` takes the global
    // object instead.
    return original_of(context).call(engine->toObject(QScriptValue(engine, subject)),
                                     QScriptValueList() << context->argument(0) << guard);
}

QScriptValue bounded_concat(QScriptContext* context, QScriptEngine* engine)
{
    QString text;
    if (!this_text(context, text))
        return engine->hasUncaughtException() ? QScriptValue() : call_original(context, arguments_of(context));
    for (int i = 0; i < context->argumentCount(); ++i) {
        const QString part = context->argument(i).toString();
        if (engine->hasUncaughtException())
            return QScriptValue();
        if (text.size() + part.size() > WZScriptBounds::C_MaxTextLength)
            return too_long_text(context, QStringLiteral("concat"));
        text += part;
    }
    return text;
}

// `this` of a string method is a text longer than the bound, read without
// its characters.
bool this_too_long(QScriptContext* context, QScriptEngine& engine)
{
    const QScriptValue self = context->thisObject();
    return self.isString() && text_length(engine, self) > WZScriptBounds::C_MaxTextLength;
}

// split makes at most one part more than the bound; more are refused.
QScriptValue bounded_split(QScriptContext* context, QScriptEngine* engine)
{
    if (this_too_long(context, *engine))
        return too_long_text(context, name_of(context));
    const QScriptValue limit = context->argument(1);
    quint32 parts = limit.isUndefined() ? 0xFFFFFFFFu : limit.toUInt32();
    if (engine->hasUncaughtException())
        return QScriptValue();
    parts = std::min(parts, WZScriptBounds::C_MaxArrayLength + 1);
    const QScriptValue result = original_of(context).call(self_of(context), QScriptValueList()
                                                                                << context->argument(0) << parts);
    if (!engine->hasUncaughtException() && walked_length(result) > WZScriptBounds::C_MaxArrayLength)
        return too_long_array(context, QStringLiteral("split"));
    return result;
}

// The string methods not stood in for otherwise: `this` is read as a text
// of bounded length before the built-in reads its characters.
QScriptValue this_guard(QScriptContext* context, QScriptEngine* engine)
{
    if (this_too_long(context, *engine))
        return too_long_text(context, name_of(context));
    return call_original(context, arguments_of(context));
}

// The characters escape or encodeURI(Component) make of one character: the
// ones they keep stay, the others become "%XX" per byte of their UTF-8 form
// (escape: "%XX" below 256, else "%uXXXX").
int encoded_size(const QString& method, const QString& text, int i)
{
    const ushort c = text[i].unicode();
    static const QString keptByAll = QStringLiteral("-_.!~*'()");
    static const QString keptByUri = QStringLiteral(";/?:@&=+$,#");
    static const QString keptByEscape = QStringLiteral("@*_+-./");
    const bool alphanumeric = c < 128 && QChar(c).isLetterOrNumber();
    if (method == QLatin1String("escape"))
        return alphanumeric || keptByEscape.contains(QChar(c)) ? 1 : c < 256 ? 3 : 6;
    if (alphanumeric || keptByAll.contains(QChar(c))
        || (method == QLatin1String("encodeURI") && keptByUri.contains(QChar(c))))
        return 1;
    return c < 0x80 ? 3 : c < 0x800 ? 6 : QChar::isSurrogate(c) ? 6 : 9;
}

// escape, encodeURI and encodeURIComponent make up to nine characters of
// one: the text they would make is counted before it is made.
QScriptValue bounded_encoding(QScriptContext* context, QScriptEngine* engine)
{
    const QString method = name_of(context);
    QString text;
    if (!WZScriptBounds::text_of(context, context->argument(0), WZScriptBounds::C_MaxTextLength, method, text))
        return QScriptValue();
    qint64 size = 0;
    for (int i = 0; i < text.size(); ++i)
        size += encoded_size(method, text, i);
    if (size > WZScriptBounds::C_MaxTextLength)
        return too_long_text(context, method);
    return original_of(context).call(engine->globalObject(), QScriptValueList() << QScriptValue(text));
}

// ---- code: eval and Function

QScriptValue refused_code(QScriptContext* context, const QString& what)
{
    return context->throwError(
        QScriptContext::SyntaxError,
        QString("Code too long for %1: at most %2 characters.").arg(what).arg(WZScriptBounds::C_MaxCodeLength));
}

// eval: a text of bounded length with its regular-expression literals
// checked, evaluated in the scope of its caller as the built-in does (its
// variables, and `this`).
QScriptValue bounded_eval(QScriptContext* context, QScriptEngine* engine)
{
    const QScriptValue code = context->argument(0);
    if (!code.isString())
        return code;
    if (text_length(*engine, code) > WZScriptBounds::C_MaxCodeLength)
        return refused_code(context, QStringLiteral("eval"));
    const QString text = code.toString();
    int line = 1;
    const std::string why = WZScriptBounds::check_literals(text, line);
    if (!why.empty())
        return context->throwError(QScriptContext::SyntaxError, QString::fromStdString(why));
    if (QScriptContext* caller = context->parentContext()) {
        context->setActivationObject(caller->activationObject());
        context->setThisObject(caller->thisObject());
    }
    return engine->evaluate(text);
}

// The built-in Function, given the texts of its arguments (the parameters
// and the body) once they are bounded and checked as the code they make.
QScriptValue make_function(QScriptContext* context, QScriptEngine*)
{
    const QScriptValue parts = context->argument(0);
    const quint32 n = walked_length(parts);
    QScriptValueList args;
    QStringList texts;
    qint64 size = 0;
    for (quint32 i = 0; i < n; ++i) {
        QString part;
        if (!WZScriptBounds::text_of(context, parts.property(i), WZScriptBounds::C_MaxTextLength,
                                     QStringLiteral("Function"), part))
            return QScriptValue();
        size += part.size();
        if (size > WZScriptBounds::C_MaxCodeLength)
            return refused_code(context, QStringLiteral("Function"));
        texts << part;
        args << QScriptValue(part);
    }
    // The code the built-in makes of them.
    const QString body = texts.isEmpty() ? QString() : texts.takeLast();
    int line = 1;
    const std::string why = WZScriptBounds::check_literals(
        "(function anonymous(" + texts.join(',') + ") {\n" + body + "\n})", line);
    if (!why.empty())
        return context->throwError(QScriptContext::SyntaxError, QString::fromStdString(why));
    return context->callee().data().call(QScriptValue(), args);
}

// ---- regular expressions

QScriptValue refused_pattern(QScriptContext* context, const std::string& why)
{
    return context->throwError(QScriptContext::SyntaxError,
                               QStringLiteral("Regular expression refused: ") + QString::fromStdString(why));
}

// A pattern argument is converted to its text once, here: the text checked
// is the text compiled (a second conversion could give another).
bool checked_pattern(QScriptContext* context, QScriptValueList& args)
{
    args = arguments_of(context);
    if (args.isEmpty() || args[0].isRegExp() || args[0].isUndefined())
        return true; // a compiled expression, or the empty one
    QString pattern;
    if (!WZScriptBounds::text_of(context, args[0], WZScriptBounds::C_MaxTextLength, QStringLiteral("RegExp"), pattern))
        return false;
    const std::string why = WZRegExp::check_bounds(pattern.toStdString(), WZRegExp::Syntax::Script);
    if (!why.empty()) {
        refused_pattern(context, why);
        return false;
    }
    args[0] = QScriptValue(pattern);
    return true;
}

// The string methods that compile a text given as their pattern, and the
// expression's compile.
QScriptValue checked_regexp(QScriptContext* context, QScriptEngine* engine)
{
    if (this_too_long(context, *engine))
        return too_long_text(context, name_of(context));
    QScriptValueList args;
    if (!checked_pattern(context, args))
        return QScriptValue();
    return call_original(context, args);
}

// match with a global expression makes an array of every match: found one
// by one here, at most C_MaxArrayLength of them, under the watch.
QScriptValue bounded_match(QScriptContext* context, QScriptEngine* engine)
{
    if (this_too_long(context, *engine))
        return too_long_text(context, name_of(context));
    QScriptValueList args;
    if (!checked_pattern(context, args))
        return QScriptValue();
    QScriptValue pattern = args.isEmpty() ? QScriptValue() : args[0];
    if (!pattern.isRegExp() || !pattern.property(QStringLiteral("global")).toBool())
        return call_original(context, args);
    QString subject;
    if (!this_text(context, subject))
        return engine->hasUncaughtException() ? QScriptValue() : call_original(context, args);
    // The original exec, kept with the stand-in where no script reaches it.
    QScriptValue exec = context->callee().data().property(QStringLiteral("x"));
    const QScriptValue text(engine, subject);
    QScriptValue matches = engine->newArray();
    quint32 n = 0;
    pattern.setProperty(QStringLiteral("lastIndex"), 0);
    for (;;) {
        if (time_up())
            return QScriptValue();
        const QScriptValue found = exec.call(pattern, QScriptValueList() << text);
        if (engine->hasUncaughtException())
            return QScriptValue();
        if (!found.isObject())
            break;
        if (n >= WZScriptBounds::C_MaxArrayLength)
            return too_long_array(context, QStringLiteral("match"));
        const QScriptValue match = found.property(0);
        matches.setProperty(n++, match);
        // An empty match moves on by one, as the built-in does.
        if (text_length(*engine, match) == 0)
            pattern.setProperty(QStringLiteral("lastIndex"),
                                pattern.property(QStringLiteral("lastIndex")).toInt32() + 1);
    }
    if (n == 0)
        return QScriptValue(QScriptValue::NullValue);
    return matches;
}

// The pattern RegExp is given, checked and as the text it compiles.
QScriptValue checked_text(QScriptContext* context, QScriptEngine*)
{
    QScriptValueList args;
    if (!checked_pattern(context, args) || args.isEmpty())
        return QScriptValue();
    return args[0];
}

// RegExp stands in as a script function: the engine's unwinding of an
// error thrown by a native function called as a constructor fails while
// the watch listens. Called or constructed alike, it calls the built-in,
// which makes a new expression (or gives back one it is handed without
// flags); its instances are the built-in's, so instanceof holds.
void wrap_regexp(QScriptEngine& engine, QScriptValue global)
{
    const QScriptValue original = global.property(QStringLiteral("RegExp"));
    QScriptValue make = engine.evaluate(
        QStringLiteral("(function (original, check) {"
                       " var RegExp = function RegExp(pattern, flags) { return original(check(pattern), flags); };"
                       " RegExp.prototype = original.prototype; return RegExp; })"));
    const QScriptValue wrapper = make.call(QScriptValue(), QScriptValueList()
                                                               << original << engine.newFunction(checked_text, 1));
    if (!wrapper.isFunction())
        return;
    global.setProperty(QStringLiteral("RegExp"), wrapper, QScriptValue::SkipInEnumeration);
    // Every expression reaches its maker through `constructor` too.
    original.property(QStringLiteral("prototype"))
        .setProperty(QStringLiteral("constructor"), wrapper, QScriptValue::SkipInEnumeration);
}

// Function stands in as a script function, for the same reason as RegExp:
// it hands its arguments to make_function. Every function reaches it
// through `constructor` too.
void wrap_function(QScriptEngine& engine, QScriptValue global)
{
    const QScriptValue original = global.property(QStringLiteral("Function"));
    QScriptValue make = engine.evaluate(
        QStringLiteral("(function (original, make) {"
                       " var Function = function Function() { var parts = [];"
                       " for (var i = 0; i < arguments.length; i++) parts[i] = arguments[i];"
                       " return make(parts); };"
                       " Function.prototype = original.prototype; return Function; })"));
    QScriptValue maker = engine.newFunction(make_function, 1);
    maker.setData(original);
    const QScriptValue wrapper = make.call(QScriptValue(), QScriptValueList() << original << maker);
    if (!wrapper.isFunction())
        return;
    global.setProperty(QStringLiteral("Function"), wrapper, QScriptValue::SkipInEnumeration);
    original.property(QStringLiteral("prototype"))
        .setProperty(QStringLiteral("constructor"), wrapper, QScriptValue::SkipInEnumeration);
}

void wrap(QScriptEngine& engine, QScriptValue owner, const char* name, QScriptEngine::FunctionSignature call)
{
    const QString key = QString::fromLatin1(name);
    if (!owner.property(key).isFunction())
        return; // a built-in this engine does not have
    QScriptValue data = engine.newObject();
    data.setProperty(QStringLiteral("f"), owner.property(key));
    data.setProperty(QStringLiteral("n"), key);
    QScriptValue wrapper = engine.newFunction(call, 1);
    wrapper.setData(data);
    // Built-in methods are not enumerated; neither are their stand-ins.
    owner.setProperty(key, wrapper, QScriptValue::SkipInEnumeration);
}

void bound_builtins(QScriptEngine& engine)
{
    QScriptValue global = engine.globalObject();
    const QScriptValue array = global.property(QStringLiteral("Array")).property(QStringLiteral("prototype"));
    for (const char* name : {"concat", "every", "filter", "forEach", "indexOf", "lastIndexOf", "map", "reduce",
                             "reduceRight", "reverse", "shift", "slice", "some", "sort", "splice", "unshift"})
        wrap(engine, array, name, length_guard);
    for (const char* name : {"join", "toString", "toLocaleString"})
        wrap(engine, array, name, bounded_join);
    const QScriptValue json = global.property(QStringLiteral("JSON"));
    if (json.isObject())
        wrap(engine, json, "stringify", bounded_json);
    const QScriptValue string = global.property(QStringLiteral("String")).property(QStringLiteral("prototype"));
    wrap(engine, string, "replace", bounded_replace);
    wrap(engine, string, "concat", bounded_concat);
    wrap(engine, string, "split", bounded_split);
    wrap(engine, string, "match", bounded_match);
    string.property(QStringLiteral("match"))
        .data()
        .setProperty(QStringLiteral("x"), global.property(QStringLiteral("RegExp"))
                                              .property(QStringLiteral("prototype"))
                                              .property(QStringLiteral("exec")));
    wrap(engine, string, "search", checked_regexp);
    for (const char* name : {"anchor",
                             "big",
                             "blink",
                             "bold",
                             "charAt",
                             "charCodeAt",
                             "fixed",
                             "fontcolor",
                             "fontsize",
                             "indexOf",
                             "italics",
                             "lastIndexOf",
                             "link",
                             "localeCompare",
                             "slice",
                             "small",
                             "strike",
                             "sub",
                             "substr",
                             "substring",
                             "sup",
                             "toLocaleLowerCase",
                             "toLocaleUpperCase",
                             "toLowerCase",
                             "toUpperCase",
                             "trim",
                             "trimLeft",
                             "trimRight"})
        wrap(engine, string, name, this_guard);
    for (const char* name : {"escape", "encodeURI", "encodeURIComponent"})
        wrap(engine, global, name, bounded_encoding);
    wrap(engine, global.property(QStringLiteral("RegExp")).property(QStringLiteral("prototype")), "compile",
         checked_regexp);
    wrap_regexp(engine, global);
    wrap_function(engine, global);
    global.setProperty(QStringLiteral("eval"), engine.newFunction(bounded_eval, 1), QScriptValue::SkipInEnumeration);
}

// ---- regular-expression literals of a script text

bool word_character(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() > 127;
}

// The words after which a "/" begins a regular expression, not a division.
bool operator_word(const QString& word)
{
    static const QStringList words = {"return", "typeof", "instanceof", "in", "new", "delete",
                                      "void",   "throw",  "case",       "do", "else"};
    return words.contains(word);
}

// The words whose bracketed part may be followed by a statement, and so by
// a regular expression: "if (x) /a/.test(y)".
bool header_word(const QString& word)
{
    return word == QLatin1String("if") || word == QLatin1String("while") || word == QLatin1String("for")
           || word == QLatin1String("with");
}

// Reads the script's tokens as far as telling a regular-expression literal
// from a division takes: strings and comments are skipped, and a "/" where
// an operand is due opens a literal. For each literal found, `check` gets
// its pattern and line; a non-empty answer ends the walk with it.
template <class Check>
std::string walk_literals(const QString& text, int& line, Check&& check)
{
    bool operand = true; // a "/" here would begin a literal
    QString word;
    std::vector<bool> headers; // per open "(": whether a header word led it
    bool afterHeader = false;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == QLatin1Char('\n'))
            ++line;
        if (word_character(c)) {
            int end = i;
            while (end < n && word_character(text[end]))
                ++end;
            word = text.mid(i, end - i);
            operand = operator_word(word);
            afterHeader = header_word(word);
            i = end - 1;
            continue;
        }
        if (c.isSpace())
            continue;
        const bool header = afterHeader;
        afterHeader = false;
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            --i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            for (i += 2; i < n && !(text[i] == QLatin1Char('*') && i + 1 < n && text[i + 1] == QLatin1Char('/')); ++i)
                if (text[i] == QLatin1Char('\n'))
                    ++line;
            ++i;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < n && text[i] != c && text[i] != QLatin1Char('\n'); ++i)
                if (text[i] == QLatin1Char('\\'))
                    ++i;
            if (i < n && text[i] == QLatin1Char('\n'))
                --i; // counted as the next character
            operand = false;
        } else if (c == QLatin1Char('/') && operand) {
            // The literal runs to its closing "/" outside a class, or to the
            // end of its line.
            int end = i + 1;
            bool inClass = false;
            for (; end < n && text[end] != QLatin1Char('\n'); ++end) {
                if (text[end] == QLatin1Char('\\'))
                    ++end;
                else if (text[end] == QLatin1Char('['))
                    inClass = true;
                else if (text[end] == QLatin1Char(']'))
                    inClass = false;
                else if (text[end] == QLatin1Char('/') && !inClass)
                    break;
            }
            const std::string why = check(text.mid(i + 1, end - i - 1));
            if (!why.empty())
                return why;
            i = std::min(end, n - 1);
            if (i < n && text[i] == QLatin1Char('\n'))
                --i;
            operand = false;
        } else if (c == QLatin1Char('(')) {
            headers.push_back(header);
            operand = true;
        } else if (c == QLatin1Char(')')) {
            operand = !headers.empty() && headers.back();
            if (!headers.empty())
                headers.pop_back();
        } else if (c == QLatin1Char(']')) {
            operand = false;
        } else {
            // Any other punctuator, "}" included (a block ends, a statement
            // may follow), leaves an operand due.
            operand = true;
        }
    }
    return std::string();
}

} // namespace

void WZScriptBounds::install(QScriptEngine& engine, TimeUp timeUp)
{
    g_timeUp.store(timeUp, std::memory_order_relaxed);
    // An engine kept between evaluations has them from its first: a stand-in
    // put on a stand-in would take the first's place as the original.
    static const char* const C_Installed = "wzBounded";
    if (engine.property(C_Installed).toBool())
        return;
    engine.setProperty(C_Installed, true);
    bound_builtins(engine);
}

std::string WZScriptBounds::check_literals(const QString& text, int& line)
{
    line = 1;
    const std::string why = walk_literals(text, line, [](const QString& pattern) {
        return WZRegExp::check_bounds(pattern.toStdString(), WZRegExp::Syntax::Script);
    });
    return why.empty() ? why : "Regular expression refused: " + why;
}

QScriptValue WZScriptBounds::evaluate(QScriptEngine& engine, const QString& text, int firstLine)
{
    int line = 1;
    const std::string why = text.size() > C_MaxCodeLength
                                ? "Code too long: at most " + std::to_string(C_MaxCodeLength) + " characters."
                                : check_literals(text, line);
    if (why.empty())
        return engine.evaluate(text, QString(), firstLine);
    // Thrown at the literal's line, as the engine's own syntax errors are.
    engine.globalObject().setProperty(QStringLiteral("\u0001refused"), QString::fromStdString(why));
    return engine.evaluate(QStringLiteral("throw new SyntaxError(this['\u0001refused']);"), QString(),
                           firstLine + line - 1);
}

bool WZScriptBounds::fits(QScriptEngine& engine, const QScriptValue& value, int max)
{
    return !value.isString() || text_length(engine, value) <= max;
}

bool WZScriptBounds::text_of(QScriptContext* context, const QScriptValue& value, int max, const QString& what,
                             QString& text)
{
    QScriptEngine& engine = *context->engine();
    QScriptValue plain = value;
    if (value.isObject()) {
        // Its plain value as the engine takes it for a text: from its
        // toString, else from its valueOf; read here, so that its length is
        // known before its characters are.
        plain = QScriptValue();
        for (const QString& name : {QStringLiteral("toString"), QStringLiteral("valueOf")}) {
            QScriptValue method = value.property(name);
            if (engine.hasUncaughtException())
                return false;
            if (!method.isFunction())
                continue;
            const QScriptValue result = method.call(value);
            if (engine.hasUncaughtException())
                return false;
            if (!result.isObject()) {
                plain = result;
                break;
            }
        }
        if (!plain.isValid()) {
            context->throwError(QScriptContext::TypeError, QStringLiteral("Cannot convert the object to a text."));
            return false;
        }
    }
    if (!fits(engine, plain, max)) {
        range_error(context, QString("Text too long for %1: at most %2 characters.").arg(what).arg(max));
        return false;
    }
    text = plain.toString();
    return !engine.hasUncaughtException();
}
