#include "LibDatabase/worker/wzscriptwatch.h"

#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDatabase/worker/wzscriptbounds.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtScript/QScriptContext>
#include <QtScript/QScriptEngine>
#include <QtScript/QScriptEngineAgent>

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

const std::string WZScriptWatch::C_StoppedMessage =
    "Script stopped: time limit reached. Not run again until the document is opened again or the script changes.";
const std::string WZScriptWatch::C_NestingMessage = "Script calls nested deeper than 32.";
const std::string WZScriptWatch::C_CancelledMessage = "Script cancelled: a prompt was cancelled.";
const std::string WZScriptWatch::C_SweepStoppedMessage =
    "Script stopped: the scripts run together on loading, importing or planning used up their time limit.";
const std::string WZScriptWatch::C_SweepUsedUpMessage =
    "Script not run: the scripts run together on loading, importing or planning used up their time limit.";
const std::string WZScriptWatch::C_SweepRepeatMessage =
    "Script not run again: one run took most of the time limit of the scripts run together on loading, "
    "importing or planning.";
const std::string WZScriptWatch::C_SweepCutMessage =
    "The time limit of the scripts and calculated values worked out together on loading, importing or planning "
    "was used up; not worked out (they show their written text and are worked out next time):";
const std::string WZScriptWatch::C_NoThreadMessage = "Script not run: no thread could be started for it.";
const std::string WZScriptWatch::C_ShortStoppedMessage =
    "Script stopped: the script it was worked out in had less than half of its time limit left for it. It runs "
    "again next time.";
const std::string WZScriptWatch::C_SweepUserStopMessage =
    "Not run: the user stopped the scripts and calculated values worked out together on loading, importing or "
    "planning. They run again next time.";

namespace {

// How often an evaluating engine lets events (the watchdog timer) through.
const int C_ProcessEventsMs = 5;
// What the warning of a sweep cut short names, each cut to a length.
const std::size_t C_MaxCutNamed = 10;
const std::size_t C_MaxCutKept = 1000;
const std::size_t C_CutNameChars = 80;
// Stopped texts remembered at most; the oldest are forgotten first.
const std::size_t C_MaxStopped = 1000;

struct Entry
{
    QScriptEngine* engine;
    qint64 deadline;
    bool expression;
    bool stopped;
    bool cancelled;
    // The time it was given (outermost runs of a sweep count it against
    // the sweep), and whether the sweep's time left it less than half of
    // its own limit.
    qint64 allowance;
    bool swept;
    bool cut;
    // The line the engine last reported, and the one where it was stopped.
    int line;
    int stoppedLine;
    int uncaughtLine;
    // Not run, or ended, by something that is no doing of its code.
    bool notItsDoing;
    // An expression the run around it left less than half of its limit.
    bool leftShort;
};

// An open pause: the runs below `depth` on the stack when it began wait
// for it; a run started while it is open is not paused by it.
struct PauseMark
{
    std::size_t depth;
    qint64 start;
};

struct SweepState
{
    int depth = 0;
    long long number = 0;
    qint64 scriptUsed = 0;
    qint64 expressionUsed = 0;
    std::unordered_set<std::string> spent;
    // What the sweep's limit cut short or kept from running, in order.
    std::vector<std::string> cut;
    // The user stopped it, and the scripts it left.
    bool userStopped = false;
    std::vector<WZScriptWatch::Left> left;
};

struct WatchState
{
    int runLimit = WZScriptWatch::C_RunLimitMs;
    int expressionLimit = WZScriptWatch::C_ExpressionLimitMs;
    std::vector<Entry> stack;
    std::vector<PauseMark> pauses;
    SweepState sweep;
    WZScriptWatch::TimeSource source = nullptr;
    QElapsedTimer clock;
    // The processor time as the clock (the worker's), read last at the
    // real time readAt.
    bool processorTime = false;
    qint64 processorUsed = 0;
    qint64 readAt = -1;
    qint64 offset = 0;
    // The program's own time in its runs (see WZScriptWatch::WorkerTime):
    // the clock and the thread's processor time at the last settling, in
    // microseconds, whether they hold, and how many waits for the worker
    // are open; in the exchange open, whether the program's time in it is
    // charged, and its time aside (WZScriptWatch::Aside) so far.
    WZScriptWatch::TimeSource processorSource = nullptr;
    bool metered = false;
    long long meteredAtUs = 0;
    long long meteredUsedUs = 0;
    int workerWaits = 0;
    bool exchangeMetered = false;
    long long asideUs = 0;
    // What the deadlines were moved by below a millisecond, in
    // microseconds: carried to the next move.
    long long carriedUs = 0;
    // The texts stopped before, with their reasons, and their order.
    std::unordered_map<std::string, std::string> stopped;
    std::vector<std::string> stoppedOrder;
    int addresses = 0;
    long long sweeps = 0;

    qint64 now()
    {
        if (source != nullptr)
            return source() + offset;
        if (!clock.isValid())
            clock.start();
        const qint64 elapsed = clock.elapsed();
        if (!processorTime)
            return elapsed;
        // The processor time is read once a millisecond at most (a call
        // into the system, where the real clock is not: the watch looks at
        // every function call of a script), and counted on meanwhile as the
        // real time passes. A process stopped between two looks reads on at
        // the processor time it used.
        if (readAt < 0 || elapsed - readAt >= 1) {
            const long long used = WZProcessInfo::cpu_ms(WZProcessInfo::C_Self);
            if (used >= 0) {
                processorUsed = used;
                readAt = elapsed;
            }
        }
        return readAt < 0 ? elapsed : processorUsed + (elapsed - readAt);
    }

    // The clock in microseconds (a test's clock in its ticks, each a
    // millisecond), for the program's own time.
    long long now_us()
    {
        if (source != nullptr || processorTime)
            return now() * 1000;
        if (!clock.isValid())
            clock.start();
        return clock.nsecsElapsed() / 1000;
    }

    // The processor time of the program's thread in microseconds (a test's
    // in its milliseconds); -1 when it cannot be read.
    long long program_cpu_us() const
    {
        if (processorSource == nullptr)
            return WZProcessInfo::thread_cpu_us();
        const long long used = processorSource();
        return used < 0 ? -1 : used * 1000;
    }
};

WatchState& state()
{
    static WatchState* s = new WatchState;
    return *s;
}

std::string stopped_key(const std::string& text, bool script)
{
    return (script ? "S" : "E") + text;
}

// The first pause that the run at `index` waits for, nullptr when none.
const PauseMark* pause_of(std::size_t index)
{
    for (const PauseMark& pause : state().pauses)
        if (index < pause.depth)
            return &pause;
    return nullptr;
}

// The deadline of the run at `index` as it stands now: a run waiting for
// a pause has its deadline moved on by the time the pause has lasted.
qint64 deadline_now(std::size_t index, qint64 now)
{
    const qint64 deadline = state().stack[index].deadline;
    const PauseMark* pause = pause_of(index);
    const qint64 paused = pause ? now - pause->start : 0;
    return deadline > LLONG_MAX - paused ? LLONG_MAX : deadline + paused;
}

// The innermost run waits for a pause: its time does not pass.
bool top_paused()
{
    const WatchState& s = state();
    return !s.stack.empty() && pause_of(s.stack.size() - 1) != nullptr;
}

// Whether the program's own time is judged by its thread's processor
// time now: in the program (a worker's clock is its processor time
// already), with a run under way outside a wait for the worker, and not
// on a test's ticking clock unless the test set the processor time too.
bool program_time_metered()
{
    const WatchState& s = state();
    return !s.processorTime && !s.stack.empty() && s.workerWaits == 0
           && (s.source == nullptr || s.processorSource != nullptr);
}

// Moves the deadlines of the runs under way, but those waiting for a
// pause, on by `us` microseconds (back when negative: time charged beyond
// what the clock counted), in whole milliseconds: what is left below one
// is carried to the next move, so that many short parts add up.
void move_deadlines_us(long long us)
{
    WatchState& s = state();
    const long long total = us + s.carriedUs;
    const long long ms = total / 1000;
    s.carriedUs = total - ms * 1000;
    if (ms == 0)
        return;
    for (std::size_t i = s.pauses.empty() ? 0 : s.pauses.back().depth; i < s.stack.size(); ++i) {
        qint64& deadline = s.stack[i].deadline;
        if (ms > 0)
            deadline = deadline > LLONG_MAX - ms ? LLONG_MAX : deadline + ms;
        else if (deadline != LLONG_MAX)
            deadline += ms;
    }
}

// Gives back the real time the program's thread did not use since the
// last settling (the system kept it from running), and settles again from
// now; with `restart` only the latter.
void settle_program_time(bool restart = false)
{
    WatchState& s = state();
    if (!program_time_metered()) {
        s.metered = false;
        return;
    }
    const long long nowUs = s.now_us();
    const long long usedUs = s.program_cpu_us();
    if (!restart && s.metered && usedUs >= 0)
        move_deadlines_us((nowUs - s.meteredAtUs) - (usedUs - s.meteredUsedUs));
    s.metered = usedUs >= 0;
    s.meteredAtUs = nowUs;
    s.meteredUsedUs = usedUs;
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

long long WZScriptWatch::now()
{
    return state().now();
}

void WZScriptWatch::count_processor_time()
{
    state().processorTime = true;
}

WZScriptWatch::TimeSource WZScriptWatch::set_processor_time_source(TimeSource source)
{
    const TimeSource previous = state().processorSource;
    state().processorSource = source;
    state().metered = false;
    return previous;
}

WZScriptWatch::WorkerTime::WorkerTime()
{
    WatchState& s = state();
    settle_program_time();
    // The program's time in the exchange is charged as it is between the
    // exchanges.
    const bool metered = program_time_metered();
    ++s.workerWaits;
    s.asideUs = 0;
    m_programFromUs = metered ? s.program_cpu_us() : -1;
    s.exchangeMetered = m_programFromUs >= 0;
    m_startUs = s.now_us();
}

WZScriptWatch::WorkerTime::~WorkerTime()
{
    WatchState& s = state();
    const long long passedUs = s.now_us() - m_startUs;
    long long programUs = 0;
    const long long usedUs = m_programFromUs >= 0 ? s.program_cpu_us() : -1;
    if (usedUs >= 0)
        programUs = std::max(0LL, usedUs - m_programFromUs - s.asideUs);
    const long long chargedUs = std::min(m_charged, LLONG_MAX / 4000) * 1000;
    move_deadlines_us(passedUs - chargedUs - programUs);
    s.exchangeMetered = false;
    --s.workerWaits;
    settle_program_time(true);
}

void WZScriptWatch::WorkerTime::charge(long long ms)
{
    if (ms > 0)
        m_charged = m_charged > LLONG_MAX - ms ? LLONG_MAX : m_charged + ms;
}

WZScriptWatch::Aside::Aside()
    : m_fromUs(state().exchangeMetered ? state().program_cpu_us() : -1)
{
}

WZScriptWatch::Aside::~Aside()
{
    WatchState& s = state();
    if (m_fromUs < 0 || !s.exchangeMetered)
        return;
    const long long usedUs = s.program_cpu_us();
    if (usedUs > m_fromUs)
        s.asideUs += usedUs - m_fromUs;
}

WZScriptWatch::Run::Run(QScriptEngine* engine, bool expression, const std::string& text, long long started,
                        long long allowance)
    : m_engine(engine)
    , m_text(text)
{
    WatchState& s = state();
    // The runs under way are given what the program did not use of the
    // time before this one.
    settle_program_time();
    const bool cancelled = !s.stack.empty() && s.stack.back().cancelled;
    s.stack.push_back(
        Entry{engine, LLONG_MAX, expression, false, cancelled, 0, false, false, -1, -1, -1, false, false});
    m_index = static_cast<int>(s.stack.size()) - 1;
    if (engine != nullptr) {
        engine->setProcessEventsInterval(C_ProcessEventsMs);
        // The stand-ins end a long loop of their own as any statement would.
        WZScriptBounds::install(*engine, [] {
            if (!expired())
                return false;
            check();
            return true;
        });
        m_agent = std::make_unique<WatchAgent>(engine, s.stack.size() - 1);
        engine->setAgent(m_agent.get());
    }
    const qint64 now = started >= 0 ? started : s.now();
    const qint64 limit = expression ? s.expressionLimit : s.runLimit;
    Entry& entry = s.stack.back();
    entry.allowance = limit;
    if (allowance >= 0) {
        // The worker's run: the program keeps the sweeps and the sharing.
        entry.allowance = allowance;
        entry.deadline = now > LLONG_MAX - allowance ? LLONG_MAX : now + allowance;
    } else if (s.stack.size() > 1) {
        // Nested script runs share the outermost run's time; an expression
        // gets its own limit, within what is left.
        const std::size_t outer = s.stack.size() - 2;
        const qint64 outerDeadline = deadline_now(outer, now);
        const bool shared = !expression || outerDeadline <= now + limit;
        entry.deadline = shared ? outerDeadline : now + limit;
        entry.cut = shared && s.stack[outer].cut;
        // An expression given less than half of its own limit: a stop is
        // the time the run around it used.
        entry.leftShort = expression && shared && !entry.cut && (outerDeadline - now) * 2 < limit;
    } else {
        if (s.sweep.depth > 0) {
            // Scripts and expressions share the sweep's one limit.
            const qint64 left = s.runLimit - s.sweep.scriptUsed - s.sweep.expressionUsed;
            entry.allowance = std::max<qint64>(0, std::min<qint64>(limit, left));
            entry.swept = true;
            // Given less than half its limit: a stop is the sweep's. Given
            // more, a run stopped took most of a limit by itself, and its
            // text is remembered as stopped.
            entry.cut = entry.allowance * 2 < limit;
        }
        entry.deadline = now + entry.allowance;
    }
    if (s.stack.size() == 1 && s.sweep.depth == 0)
        s.addresses = 0;
    settle_program_time(true);
    if (engine == nullptr)
        return;
    // On the engine's thread, whose events the engine lets through.
    m_timer = std::make_unique<QTimer>();
    QObject::connect(m_timer.get(), &QTimer::timeout, [] { WZScriptWatch::check(); });
    const qint64 period = std::min<qint64>(20, std::min<qint64>(entry.allowance, s.expressionLimit) / 4);
    m_timer->start(static_cast<int>(std::max<qint64>(1, period)));
}

WZScriptWatch::Run::~Run()
{
    if (m_engine != nullptr)
        m_engine->setAgent(nullptr);
    m_agent.reset();
    m_timer.reset();
    WatchState& s = state();
    settle_program_time();
    const Entry& entry = s.stack[static_cast<std::size_t>(m_index)];
    if (entry.swept) {
        // What it took of the sweep's time (pauses moved its deadline on).
        const qint64 left = std::max<qint64>(0, entry.deadline - s.now());
        const qint64 used = std::max<qint64>(0, entry.allowance - left);
        qint64& total = entry.expression ? s.sweep.expressionUsed : s.sweep.scriptUsed;
        total += used;
        const int limit = entry.expression ? s.expressionLimit : s.runLimit;
        if (!entry.stopped && !entry.notItsDoing && !m_text.empty() && used * 2 > limit)
            s.sweep.spent.insert(stopped_key(m_text, !entry.expression));
    }
    s.stack.resize(static_cast<std::size_t>(m_index));
    settle_program_time(true);
}

bool WZScriptWatch::Run::stopped() const
{
    return state().stack[static_cast<std::size_t>(m_index)].stopped;
}

bool WZScriptWatch::Run::stopped_by_sweep() const
{
    const Entry& entry = state().stack[static_cast<std::size_t>(m_index)];
    return entry.stopped && entry.cut && !entry.cancelled;
}

bool WZScriptWatch::Run::stopped_short() const
{
    const Entry& entry = state().stack[static_cast<std::size_t>(m_index)];
    return entry.stopped && entry.leftShort && !entry.cancelled;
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

void WZScriptWatch::Run::set_not_its_doing()
{
    state().stack[static_cast<std::size_t>(m_index)].notItsDoing = true;
}

void WZScriptWatch::Run::set_stopped(int line)
{
    // The program may have marked it stopped already (a prompt cancelled),
    // without knowing the line the worker reports.
    Entry& entry = state().stack[static_cast<std::size_t>(m_index)];
    if (!entry.stopped || entry.stoppedLine < 0) {
        entry.stopped = true;
        entry.stoppedLine = line;
    }
}

WZScriptWatch::Pause::Pause()
{
    WatchState& s = state();
    settle_program_time();
    s.pauses.push_back(PauseMark{s.stack.size(), s.now()});
    settle_program_time(true);
}

WZScriptWatch::Pause::~Pause()
{
    // The runs this pause held (those below it and above the pauses
    // around it, which move their own runs on when they end) get its time.
    WatchState& s = state();
    // The runs started in the pause (and ended, as a rule) are given what
    // the program did not use of their time; those it held, its length.
    settle_program_time();
    const PauseMark mark = s.pauses.back();
    s.pauses.pop_back();
    const std::size_t from = s.pauses.empty() ? 0 : s.pauses.back().depth;
    const qint64 paused = s.now() - mark.start;
    for (std::size_t i = from; i < mark.depth && i < s.stack.size(); ++i) {
        qint64& deadline = s.stack[i].deadline;
        deadline = deadline > LLONG_MAX - paused ? LLONG_MAX : deadline + paused;
    }
    settle_program_time(true);
}

WZScriptWatch::Sweep::Sweep()
    : m_outer(state().sweep.depth == 0 && state().stack.empty())
{
    WatchState& s = state();
    if (m_outer) {
        s.sweep = SweepState();
        s.sweep.number = ++s.sweeps;
        s.addresses = 0;
    }
    ++s.sweep.depth;
}

WZScriptWatch::Sweep::~Sweep()
{
    WatchState& s = state();
    if (--s.sweep.depth != 0 || !m_outer)
        return;
    if (!s.sweep.cut.empty()) {
        // The user is told what shows its written text or did not run.
        std::string named;
        const std::size_t shown = std::min<std::size_t>(s.sweep.cut.size(), C_MaxCutNamed);
        for (std::size_t i = 0; i < shown; ++i)
            named += (i > 0 ? "; " : "") + wz_short_text(s.sweep.cut[i], C_CutNameChars);
        if (s.sweep.cut.size() > shown)
            named += "; and " + std::to_string(s.sweep.cut.size() - shown) + " more";
        wzlog(wzlocation(__FILE__, __LINE__), "Warning: %s %s", C_SweepCutMessage.c_str(), named.c_str());
    }
    s.sweep = SweepState();
}

void WZScriptWatch::note_cut(const std::string& what)
{
    WatchState& s = state();
    if (s.sweep.depth > 0 && s.sweep.cut.size() < C_MaxCutKept)
        s.sweep.cut.push_back(what);
    else if (s.sweep.depth > 0)
        s.sweep.cut.back() = "...";
}

void WZScriptWatch::stop_sweep()
{
    WatchState& s = state();
    if (s.sweep.depth > 0)
        s.sweep.userStopped = true;
}

void WZScriptWatch::note_script_left(const std::string& script, const std::string& why)
{
    WatchState& s = state();
    if (s.sweep.depth == 0)
        return;
    for (Left& left : s.sweep.left) {
        if (left.script == script && left.why == why) {
            ++left.count;
            return;
        }
    }
    // Named scripts are few: a document's code has a handful of names.
    if (s.sweep.left.size() < C_MaxCutKept)
        s.sweep.left.push_back(Left{script, why, 1});
}

std::vector<WZScriptWatch::Left> WZScriptWatch::scripts_left()
{
    return state().sweep.left;
}

WZScriptWatch::TimeSource WZScriptWatch::set_time_source(TimeSource source)
{
    const TimeSource previous = state().source;
    state().source = source;
    state().offset = 0;
    return previous;
}

long long WZScriptWatch::current_sweep()
{
    const SweepState& sweep = state().sweep;
    return sweep.depth > 0 ? sweep.number : 0;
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
    return !s.stack.empty() && !top_paused() && s.now() >= s.stack.back().deadline;
}

void WZScriptWatch::check()
{
    // A run that waits for a prompt is not looked at; one started while
    // the prompt waits (from the event loop of its dialog) is.
    WatchState& s = state();
    if (s.stack.empty() || top_paused())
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
    if (top.engine == nullptr)
        return;
    const std::string& message = top.cancelled ? C_CancelledMessage : C_StoppedMessage;
    top.engine->abortEvaluation(QScriptValue(QString::fromStdString("Error: " + message)));
}

void WZScriptWatch::cancel()
{
    for (Entry& entry : state().stack)
        entry.cancelled = true;
    check();
}

long long WZScriptWatch::time_left()
{
    WatchState& s = state();
    if (s.stack.empty())
        return 0;
    settle_program_time();
    const qint64 now = s.now();
    return std::max<qint64>(0, deadline_now(s.stack.size() - 1, now) - now);
}

bool WZScriptWatch::cancelled()
{
    const WatchState& s = state();
    return !s.stack.empty() && s.stack.back().cancelled;
}

void WZScriptWatch::set_time_left(long long ms)
{
    WatchState& s = state();
    if (s.stack.empty())
        return;
    const qint64 now = s.now();
    s.stack.back().deadline = now > LLONG_MAX - ms ? LLONG_MAX : now + std::max<qint64>(0, ms);
}

bool WZScriptWatch::is_ticking()
{
    return state().source != nullptr;
}

void WZScriptWatch::advance_to(long long clock)
{
    WatchState& s = state();
    if (s.source == nullptr)
        return;
    const qint64 now = s.now();
    if (clock > now)
        s.offset += clock - now;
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

std::string WZScriptWatch::stopped_reason(const std::string& text, bool script)
{
    const WatchState& s = state();
    if (s.stopped.empty())
        return std::string();
    const auto found = s.stopped.find(stopped_key(text, script));
    return found == s.stopped.end() ? std::string() : found->second;
}

void WZScriptWatch::mark_stopped(const std::string& text, bool script, const std::string& reason)
{
    WatchState& s = state();
    const std::string key = stopped_key(text, script);
    if (!s.stopped.emplace(key, reason).second)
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

bool WZScriptWatch::is_spent(const std::string& text, bool script)
{
    const SweepState& sweep = state().sweep;
    return sweep.depth > 0 && !sweep.spent.empty() && sweep.spent.count(stopped_key(text, script)) != 0;
}

void WZScriptWatch::mark_spent(const std::string& text, bool script)
{
    if (state().sweep.depth > 0)
        state().sweep.spent.insert(stopped_key(text, script));
}

std::string WZScriptWatch::check_start(const std::string& text, bool script)
{
    const WatchState& s = state();
    const std::string reason = stopped_reason(text, script);
    if (!reason.empty())
        return reason;
    if (!s.stack.empty() || s.sweep.depth == 0)
        return std::string();
    if (s.sweep.userStopped)
        return C_SweepUserStopMessage;
    if (is_spent(text, script))
        return C_SweepRepeatMessage;
    if (s.sweep.scriptUsed + s.sweep.expressionUsed >= s.runLimit)
        return C_SweepUsedUpMessage;
    return std::string();
}
