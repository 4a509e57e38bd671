/*
 * Keeps a stack with one entry for each engine that is evaluating and aborts the innermost one
 * when its deadline has passed or it was cancelled. A Run pushes its entry, puts the bounds and an
 * agent on the engine, and pops the entry when it ends. The agent's calls and a shared timer both
 * lead to check, which looks at the top entry only; callers further down are dealt with once they
 * are on top again. Runs must end in the reverse order of their start, since each finds its entry
 * by index.
 */
#include "LibDatabase/db/wzscriptwatch.h"

#include "LibDatabase/db/wzscriptbounds.h"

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

// The prefix keeps the kinds apart: the text x is held as Sx for a script and as Ex for an
// expression.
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
        // A caught exception leaves uncaughtLine alone. The line is that of the last
        // positionChange, copied here because later positions overwrite it.
        if (!hasHandler)
            state().stack[m_index].uncaughtLine = state().stack[m_index].line;
        WZScriptWatch::check();
    }

private:
    // An index, because a nested Run's push_back may move the entries and leave a pointer or
    // reference dangling.
    std::size_t m_index;
};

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
    // An expression limit of 1000 ms inside a script with 300 ms left gives the expression 300 ms.
    qint64 deadline = now + (expression ? s.expressionLimit : s.runLimit);
    if (!s.stack.empty()) {
        // Nested script runs share the outermost run's time; an expression
        // gets its own limit, within what is left.
        deadline = expression ? std::min(deadline, s.stack.back().deadline) : s.stack.back().deadline;
    }
    // A run started inside a cancelled one begins cancelled, so its first check aborts it whatever
    // time is left.
    const bool cancelled = !s.stack.empty() && s.stack.back().cancelled;
    s.stack.push_back(Entry{&engine, deadline, expression, false, cancelled, -1, -1, -1});
    m_index = static_cast<int>(s.stack.size()) - 1;
    engine.setProcessEventsInterval(C_ProcessEventsMs);
    WZScriptBounds::install(engine);
    m_agent = std::make_unique<WatchAgent>(&engine, s.stack.size() - 1);
    engine.setAgent(m_agent.get());
    if (s.stack.size() == 1) {
        // Only an outermost run resets the count, so nested scripts draw on the same one and a
        // refusal holds until the next outermost run.
        s.addresses = 0;
        if (s.timer == nullptr) {
            s.timer = new QTimer;
            QObject::connect(s.timer, &QTimer::timeout, [] { WZScriptWatch::check(); });
        }
        // A quarter of the smaller limit, kept between 1 and 20 ms: limits of 10000 and 1000 give
        // 250, cut to 20; a limit of 40 gives 10.
        s.timer->start(std::max(1, std::min(20, std::min(s.runLimit, s.expressionLimit) / 4)));
    }
}

WZScriptWatch::Run::~Run()
{
    // The engine lets go of the agent before the agent is destroyed, so it cannot call a dead
    // object.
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
        // Every entry moves, as the callers waited too: after a pause of 3000 ms a deadline of
        // 10000 becomes 13000. The comparison avoids overflow by stopping at LLONG_MAX.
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

// Marks the callers as well, so each is aborted once the one above it has ended. During a Pause
// check returns at once, and the abort comes with the first check after it.
void WZScriptWatch::cancel()
{
    for (Entry& entry : state().stack)
        entry.cancelled = true;
    check();
}

// Returns how many were counted before this one: 0 for the first, 1 for the second, and -1 without
// counting once refuse_addresses was called.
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
    // A text already held keeps its place in the order, so set and list hold the same keys. The
    // 1001st text pushes out the oldest.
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
