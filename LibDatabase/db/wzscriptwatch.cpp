#include "LibDatabase/db/wzscriptwatch.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtScript/QScriptContext>
#include <QtScript/QScriptEngine>
#include <QtScript/QScriptEngineAgent>

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <vector>

const std::string WZScriptWatch::C_StoppedMessage = "Script stopped: time limit reached.";
const std::string WZScriptWatch::C_NestingMessage = "Script calls nested deeper than 32.";
const std::string WZScriptWatch::C_CancelledMessage = "Script cancelled: a prompt was cancelled.";
const unsigned WZScriptWatch::C_MaxArrayLength;
const int WZScriptWatch::C_MaxTextLength;

namespace {

// How often an evaluating engine lets events (the watchdog timer) through.
const int C_ProcessEventsMs = 5;
// Stopped texts remembered at most; the oldest are forgotten first.
const std::size_t C_MaxStopped = 1000;

struct Entry
{
    QScriptEngine* engine;
    qint64 deadline;
    bool expression;
    bool stopped;
    bool cancelled;
    // The line the engine last reported, and the one where it was stopped.
    int line;
    int stoppedLine;
    int uncaughtLine;
};

struct WatchState
{
    int runLimit = WZScriptWatch::C_RunLimitMs;
    int expressionLimit = WZScriptWatch::C_ExpressionLimitMs;
    std::vector<Entry> stack;
    int pauses = 0;
    qint64 pauseStart = 0;
    QElapsedTimer clock;
    QTimer* timer = nullptr;
    std::unordered_set<std::string> stopped;
    std::vector<std::string> stoppedOrder;
    int addresses = 0;

    qint64 now()
    {
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    }
};

WatchState& state()
{
    // Never destroyed: the timer must not outlive the application object
    // in a destructor run at exit.
    static WatchState* s = new WatchState;
    return *s;
}

std::string stopped_key(const std::string& text, bool script)
{
    return (script ? "S" : "E") + text;
}

// Hears from the engine of one run: the line it is at, and every function
// call and thrown exception, where the time is looked at.
class WatchAgent : public QScriptEngineAgent
{
public:
    WatchAgent(QScriptEngine* engine, std::size_t index)
        : QScriptEngineAgent(engine)
        , m_index(index)
    {
    }
    void positionChange(qint64, int line, int) override { state().stack[m_index].line = line; }
    void functionEntry(qint64) override { WZScriptWatch::check(); }
    void exceptionThrow(qint64, const QScriptValue&, bool hasHandler) override
    {
        if (!hasHandler)
            state().stack[m_index].uncaughtLine = state().stack[m_index].line;
        WZScriptWatch::check();
    }

private:
    std::size_t m_index;
};

// ---- bounded built-ins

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

void WZScriptWatch::set_limits(int runMs, int expressionMs)
{
    state().runLimit = std::max(1, runMs);
    state().expressionLimit = std::max(1, expressionMs);
}

int WZScriptWatch::get_run_limit()
{
    return state().runLimit;
}
int WZScriptWatch::get_expression_limit()
{
    return state().expressionLimit;
}

WZScriptWatch::Run::Run(QScriptEngine& engine, bool expression)
    : m_engine(engine)
{
    WatchState& s = state();
    const qint64 now = s.now();
    qint64 deadline = now + (expression ? s.expressionLimit : s.runLimit);
    if (!s.stack.empty()) {
        // Nested script runs share the outermost run's time; an expression
        // gets its own limit, within what is left.
        deadline = expression ? std::min(deadline, s.stack.back().deadline) : s.stack.back().deadline;
    }
    const bool cancelled = !s.stack.empty() && s.stack.back().cancelled;
    s.stack.push_back(Entry{&engine, deadline, expression, false, cancelled, -1, -1, -1});
    m_index = static_cast<int>(s.stack.size()) - 1;
    engine.setProcessEventsInterval(C_ProcessEventsMs);
    bound_builtins(engine);
    m_agent = std::make_unique<WatchAgent>(&engine, s.stack.size() - 1);
    engine.setAgent(m_agent.get());
    if (s.stack.size() == 1) {
        s.addresses = 0;
        if (s.timer == nullptr) {
            s.timer = new QTimer;
            QObject::connect(s.timer, &QTimer::timeout, [] { WZScriptWatch::check(); });
        }
        s.timer->start(std::max(1, std::min(20, std::min(s.runLimit, s.expressionLimit) / 4)));
    }
}

WZScriptWatch::Run::~Run()
{
    m_engine.setAgent(nullptr);
    m_agent.reset();
    WatchState& s = state();
    s.stack.resize(static_cast<std::size_t>(m_index));
    if (s.stack.empty() && s.timer)
        s.timer->stop();
}

bool WZScriptWatch::Run::stopped() const
{
    return state().stack[static_cast<std::size_t>(m_index)].stopped;
}

bool WZScriptWatch::Run::cancelled() const
{
    return state().stack[static_cast<std::size_t>(m_index)].cancelled;
}

int WZScriptWatch::Run::stopped_line() const
{
    return state().stack[static_cast<std::size_t>(m_index)].stoppedLine;
}

int WZScriptWatch::Run::uncaught_line() const
{
    return state().stack[static_cast<std::size_t>(m_index)].uncaughtLine;
}

WZScriptWatch::Pause::Pause()
{
    WatchState& s = state();
    if (s.pauses++ == 0)
        s.pauseStart = s.now();
}

WZScriptWatch::Pause::~Pause()
{
    WatchState& s = state();
    if (--s.pauses == 0) {
        const qint64 paused = s.now() - s.pauseStart;
        for (Entry& entry : s.stack)
            entry.deadline = entry.deadline > LLONG_MAX - paused ? LLONG_MAX : entry.deadline + paused;
    }
}

int WZScriptWatch::script_depth()
{
    int depth = 0;
    for (const Entry& entry : state().stack)
        if (!entry.expression)
            ++depth;
    return depth;
}

bool WZScriptWatch::running()
{
    return !state().stack.empty();
}

bool WZScriptWatch::expired()
{
    WatchState& s = state();
    return !s.stack.empty() && s.pauses == 0 && s.now() >= s.stack.back().deadline;
}

void WZScriptWatch::check()
{
    WatchState& s = state();
    if (s.stack.empty() || s.pauses > 0)
        return;
    Entry& top = s.stack.back();
    if (!top.cancelled && s.now() < top.deadline)
        return;
    if (!top.stopped) {
        top.stopped = true;
        top.stoppedLine = top.line;
    }
    // Again at every look until the evaluation has returned: the engine
    // drops an abort that lands while it unwinds a caught exception.
    const std::string& message = top.cancelled ? C_CancelledMessage : C_StoppedMessage;
    top.engine->abortEvaluation(QScriptValue(QString::fromStdString("Error: " + message)));
}

void WZScriptWatch::cancel()
{
    for (Entry& entry : state().stack)
        entry.cancelled = true;
    check();
}

int WZScriptWatch::count_address()
{
    WatchState& s = state();
    return s.addresses < 0 ? -1 : s.addresses++;
}

void WZScriptWatch::refuse_addresses()
{
    state().addresses = -1;
}

bool WZScriptWatch::is_stopped(const std::string& text, bool script)
{
    const WatchState& s = state();
    return !s.stopped.empty() && s.stopped.count(stopped_key(text, script)) != 0;
}

void WZScriptWatch::mark_stopped(const std::string& text, bool script)
{
    WatchState& s = state();
    const std::string key = stopped_key(text, script);
    if (!s.stopped.insert(key).second)
        return;
    s.stoppedOrder.push_back(key);
    if (s.stoppedOrder.size() > C_MaxStopped) {
        s.stopped.erase(s.stoppedOrder.front());
        s.stoppedOrder.erase(s.stoppedOrder.begin());
    }
}

void WZScriptWatch::forget_stopped()
{
    state().stopped.clear();
    state().stoppedOrder.clear();
}
