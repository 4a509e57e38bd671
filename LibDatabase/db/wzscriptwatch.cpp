#include "LibDatabase/db/wzscriptwatch.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtScript/QScriptContext>
#include <QtScript/QScriptContextInfo>
#include <QtScript/QScriptEngine>

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <vector>

const std::string WZScriptWatch::C_StoppedMessage = "Script stopped: time limit reached.";
const std::string WZScriptWatch::C_NestingMessage = "Script calls nested deeper than 32.";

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
    int line;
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
{
    WatchState& s = state();
    const qint64 now = s.now();
    qint64 deadline = now + (expression ? s.expressionLimit : s.runLimit);
    if (!s.stack.empty()) {
        // Nested script runs share the outermost run's time; an expression
        // gets its own limit, within what is left.
        deadline = expression ? std::min(deadline, s.stack.back().deadline) : s.stack.back().deadline;
    }
    s.stack.push_back(Entry{&engine, deadline, expression, false, -1});
    m_index = static_cast<int>(s.stack.size()) - 1;
    engine.setProcessEventsInterval(C_ProcessEventsMs);
    if (s.stack.size() == 1) {
        if (s.timer == nullptr) {
            s.timer = new QTimer;
            QObject::connect(s.timer, &QTimer::timeout, [] { WZScriptWatch::check(); });
        }
        s.timer->start(std::max(1, std::min(20, std::min(s.runLimit, s.expressionLimit) / 4)));
    }
}

WZScriptWatch::Run::~Run()
{
    WatchState& s = state();
    s.stack.resize(static_cast<std::size_t>(m_index));
    if (s.stack.empty() && s.timer)
        s.timer->stop();
}

bool WZScriptWatch::Run::stopped() const
{
    return state().stack[static_cast<std::size_t>(m_index)].stopped;
}

int WZScriptWatch::Run::stopped_line() const
{
    return state().stack[static_cast<std::size_t>(m_index)].line;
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
    if (top.stopped || s.now() < top.deadline)
        return;
    top.stopped = true;
    if (QScriptContext* context = top.engine->currentContext()) {
        top.line = QScriptContextInfo(context).lineNumber();
        // Global code has no line of its own in its context; the backtrace
        // ends its first entry with the line.
        const QStringList trace = context->backtrace();
        if (top.line < 0 && !trace.isEmpty()) {
            const QString& first = trace.front();
            int start = first.size();
            while (start > 0 && first[start - 1].isDigit())
                --start;
            bool ok = false;
            const int line = first.mid(start).toInt(&ok);
            if (ok)
                top.line = line;
        }
    }
    top.engine->abortEvaluation(QScriptValue(QString::fromStdString("Error: " + C_StoppedMessage)));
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
