#include "LibDatabase/db/wzscriptbounds.h"

#include "LibDatabase/db/wzscriptwatch.h"

#include <QtScript/QScriptContext>
#include <QtScript/QScriptEngine>

#include <algorithm>
#include <vector>

namespace {

QScriptValue range_error(QScriptContext* context, const QString& what)
{
    return context->throwError(QScriptContext::RangeError, what);
}

QScriptValue too_long_array(QScriptContext* context, const QString& method)
{
    return range_error(
        context,
        QString("Array too long for %1: at most %2 elements.").arg(method).arg(WZScriptWatch::C_MaxArrayLength));
}

QScriptValue too_long_text(QScriptContext* context, const QString& method)
{
    return range_error(
        context,
        QString("Text too long in %1: at most %2 characters.").arg(method).arg(WZScriptWatch::C_MaxTextLength));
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

QScriptValue call_original(QScriptContext* context, const QScriptValueList& args)
{
    return original_of(context).call(context->thisObject(), args);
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
    if (total > WZScriptWatch::C_MaxArrayLength)
        return too_long_array(context, name_of(context));
    return call_original(context, arguments_of(context));
}

// join, and the text of an array, built here so that the text can be
// bounded as it grows. An array met again while it is being joined (it
// holds itself) adds nothing, as in the built-in.
QScriptValue bounded_join(QScriptContext* context, QScriptEngine* engine)
{
    static std::vector<QScriptValue> joining;
    const QString method = name_of(context);
    const QScriptValue self = context->thisObject();
    const bool join = method == QLatin1String("join");
    if (!join && !self.isArray())
        return call_original(context, arguments_of(context));
    for (const QScriptValue& outer : joining)
        if (outer.strictlyEquals(self))
            return QString();
    const quint32 length = walked_length(self);
    if (engine->hasUncaughtException())
        return QScriptValue();
    if (length > WZScriptWatch::C_MaxArrayLength)
        return too_long_array(context, method);
    QString separator = QStringLiteral(",");
    if (join && !context->argument(0).isUndefined())
        separator = context->argument(0).toString();
    const bool locale = method == QLatin1String("toLocaleString");
    joining.push_back(self);
    struct Pop
    {
        ~Pop() { joining.pop_back(); }
    } pop;
    QString text;
    for (quint32 i = 0; i < length; ++i) {
        // A long join ends with the run's time like any loop.
        if (WZScriptWatch::expired()) {
            WZScriptWatch::check();
            return QScriptValue();
        }
        if (i > 0) {
            if (text.size() + separator.size() > WZScriptWatch::C_MaxTextLength)
                return too_long_text(context, method);
            text += separator;
        }
        const QScriptValue item = self.property(i);
        if (item.isUndefined() || item.isNull())
            continue;
        const QString part = locale && item.isObject()
                                 ? item.property(QStringLiteral("toLocaleString")).call(item).toString()
                                 : item.toString();
        if (engine->hasUncaughtException())
            return QScriptValue();
        if (text.size() + part.size() > WZScriptWatch::C_MaxTextLength)
            return too_long_text(context, method);
        text += part;
    }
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
    if (value.isArray() && walked_length(value) > WZScriptWatch::C_MaxArrayLength)
        return too_long_array(context, QStringLiteral("JSON.stringify"));
    // A rough count of the text built so far: names, strings, and a few
    // characters for every other value and the punctuation.
    const double size = data.property(QStringLiteral("s")).toNumber() + key.toString().size()
                        + (value.isString() ? value.toString().size() : 8) + 4;
    data.setProperty(QStringLiteral("s"), size);
    if (size > WZScriptWatch::C_MaxTextLength)
        return too_long_text(context, QStringLiteral("JSON.stringify"));
    return value;
}

QScriptValue bounded_json(QScriptContext* context, QScriptEngine* engine)
{
    QScriptValue data = engine->newObject();
    data.setProperty(QStringLiteral("u"), context->argument(1));
    data.setProperty(QStringLiteral("s"), 0);
    QScriptValue guard = engine->newFunction(json_guard, 2);
    guard.setData(data);
    return original_of(context).call(context->thisObject(),
                                     QScriptValueList() << context->argument(0) << guard << context->argument(2));
}

void wrap(QScriptEngine& engine, QScriptValue owner, const char* name, QScriptEngine::FunctionSignature call)
{
    const QString key = QString::fromLatin1(name);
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
    const QScriptValue global = engine.globalObject();
    const QScriptValue array = global.property(QStringLiteral("Array")).property(QStringLiteral("prototype"));
    for (const char* name : {"concat", "every", "filter", "forEach", "indexOf", "lastIndexOf", "map", "reduce",
                             "reduceRight", "reverse", "shift", "slice", "some", "sort", "splice", "unshift"})
        wrap(engine, array, name, length_guard);
    for (const char* name : {"join", "toString", "toLocaleString"})
        wrap(engine, array, name, bounded_join);
    const QScriptValue json = global.property(QStringLiteral("JSON"));
    if (json.isObject())
        wrap(engine, json, "stringify", bounded_json);
}

} // namespace

void WZScriptBounds::install(QScriptEngine& engine)
{
    bound_builtins(engine);
}
