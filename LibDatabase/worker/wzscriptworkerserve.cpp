// The worker's side of the script worker: the only place where the script
// engine runs, and where a document's patterns are compiled (WZPatternRun).
// It evaluates what the program sends, one at a time, on a thread whose
// stack holds the deepest code (WZScriptThread), and sends the engine's
// host calls to the program. An outermost evaluation runs on an
// engine kept from the last one of its kind (WZScriptKeptEngine); a nested
// run, asked for while a host call of the run around it waits, on a new
// engine on a thread of its own.
#include "LibDatabase/worker/wzscriptworker.h"

#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDatabase/db/wzdbscriptengineqt.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/worker/wzpatternrun.h"
#include "LibDatabase/worker/wzscriptbounds.h"
#include "LibDatabase/worker/wzscriptkeptengine.h"
#include "LibDatabase/worker/wzscriptthread.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptwire.h"

#include <QtCore/QCoreApplication>
#include <QtScript/QScriptEngine>
#include <QtScript/QScriptSyntaxCheckResult>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The worker's end of its socket (see start_worker).
const int C_ProgramFd = 3;
// Its out-of-memory score adjustment: the highest.
const int C_OomScoreAdj = 1000;
// Bytes read from the program and not yet taken.
std::string g_buffer;
// Where an expression's object value waits for its conversion.
const QString C_ValueName = QStringLiteral("\u0001value");

// The program is gone, or sent what it never sends: nothing is left to do.
[[noreturn]] void leave()
{
    ::_exit(0);
}

void send_or_leave(const WZScriptMessage& message)
{
    if (!WZScriptWire::send_all(C_ProgramFd, WZScriptWire::encode(message)))
        leave();
}

// Reads the program's next message: nothing more to do when it is gone.
WZScriptMessage receive_or_leave()
{
    WZScriptMessage received;
    if (!WZScriptWire::receive(C_ProgramFd, g_buffer, received))
        leave();
    return received;
}

// When the worker took the program's last message, on the watch's clock:
// each call and result tells the program the time used since. On the
// processor time, the worker's own from the start of the outermost
// evaluation or its last message, in microseconds: each message tells its
// time in whole milliseconds, what is left below one carried to the next,
// so that the worker's whole time in an evaluation is told, its sending and
// taking of the messages with it (a host call takes a fraction of a
// millisecond, most of it there, and a loop of them adds up).
long long g_tookAt = 0;
long long g_fromUs = -1;
long long g_carriedUs = 0;

// The program's message was taken at `clock`; `start` for an outermost
// evaluation, whose time starts then (not with the end of the one before).
void note_taken(long long clock, bool start)
{
    g_tookAt = clock;
    if (start) {
        g_fromUs = WZProcessInfo::cpu_us(WZProcessInfo::C_Self);
        g_carriedUs = 0;
    }
}

// The time to tell with the next message, `clock` being the watch's clock
// now: a test's ticks since the program's last message was taken, or the
// processor time since the worker's last message (see g_fromUs).
long long used_to_tell(long long clock)
{
    const long long nowUs = WZScriptWatch::is_ticking() ? -1 : WZProcessInfo::cpu_us(WZProcessInfo::C_Self);
    if (nowUs < 0 || g_fromUs < 0)
        return std::max(0LL, clock - g_tookAt);
    const long long usedUs = std::max(0LL, nowUs - g_fromUs) + g_carriedUs;
    g_fromUs = nowUs;
    g_carriedUs = usedUs % 1000;
    return usedUs / 1000;
}

// The clock of a test: one on at every look, never behind the program's.
long long g_tick = 0;
long long tick()
{
    return ++g_tick;
}

// Takes the program's clock: an outermost evaluation starts at it (a test
// may have set the program's clock back), a nested one never goes back.
void take_clock(bool ticking, long long clock)
{
    if (!ticking) {
        if (WZScriptWatch::is_ticking())
            WZScriptWatch::set_time_source(nullptr);
        return;
    }
    if (!WZScriptWatch::is_ticking())
        WZScriptWatch::set_time_source(&tick);
    g_tick = WZScriptWatch::running() ? std::max(g_tick, clock) : clock;
}

// A text of the value that runs no script code: a data property read
// along the prototype chain, empty when it is an accessor or no string.
QString plain_text_property(const QScriptValue& value, const QString& name)
{
    for (QScriptValue object = value; object.isObject(); object = object.prototype()) {
        if (object.propertyFlags(name, QScriptValue::ResolveLocal)
            & (QScriptValue::PropertyGetter | QScriptValue::PropertySetter))
            return QString();
        const QScriptValue found = object.property(name, QScriptValue::ResolveLocal);
        if (found.isValid())
            return found.isString() && WZScriptBounds::fits(*value.engine(), found, WZScriptBounds::C_MaxTextLength)
                       ? found.toString()
                       : QString();
    }
    return QString();
}

// The text of a thrown value, taken without running script code: the
// conversion of an object would run its own toString (or getters), after
// the evaluation has ended, where no time limit holds. Strings and other
// plain values are their text; an error object its name and message when
// both are plain data; any other object a fixed text naming its kind.
std::string thrown_text(QScriptEngine& engine, const QScriptValue& value)
{
    // Its first characters would do, but taking them reads all of them.
    if (!WZScriptBounds::fits(engine, value, WZScriptBounds::C_MaxTextLength))
        return "Uncaught exception: a thrown text of more than " + std::to_string(WZScriptBounds::C_MaxTextLength)
               + " characters";
    if (!value.isObject())
        return value.toString().toStdString();
    if (value.isError()) {
        QString name = plain_text_property(value, QStringLiteral("name"));
        if (name.isEmpty())
            name = QStringLiteral("Error");
        const QString message = plain_text_property(value, QStringLiteral("message"));
        return (message.isEmpty() ? name : name + QStringLiteral(": ") + message).toStdString();
    }
    const char* kind = value.isFunction() ? "function"
                       : value.isArray()  ? "array"
                       : value.isDate()   ? "date"
                       : value.isRegExp() ? "regular expression"
                                          : "object";
    return std::string("Uncaught exception: a thrown ") + kind;
}

using Outcome = WZScriptWorker::Outcome;

// A kept engine whose evaluations left this much memory in use beyond what
// the worker used when it was built is let go: the garbage of a large
// evaluation would count against the memory limit of the next ones.
const long long C_KeptGrowthBytes = 64LL << 20;

// The engines kept between outermost evaluations: one for scripts, with the
// host functions, and one for expressions, a plain engine as before. Built
// before the worker says it is ready, so that no evaluation's time counts
// them, and again after one that left its engine changed, once its result
// is sent.
//
// An engine is kept for one document's code only: the first outermost
// evaluation after it was built gives it its document, and an evaluation
// of another document's code gets one built afresh before its time starts
// (take_for). Code of no document (0) gets an engine no code ran on, and
// the engine is built again after it. So whatever a text changes in an
// engine, the comparison and the reading of WZScriptKeptEngine aside,
// reaches only later code of its own document.
struct Kept
{
    std::unique_ptr<WZScriptKeptEngine> engine;
    long long builtAtBytes = 0;
    // Whether an evaluation ran on it, and whose code it was.
    bool used = false;
    long long document = 0;
};
Kept g_kept[2];

std::unique_ptr<QScriptEngine> new_engine(bool script, const std::string& name)
{
    if (script)
        return std::make_unique<WZDBScriptEngineQt>(nullptr, name);
    return std::make_unique<QScriptEngine>();
}

void build_kept(bool script)
{
    std::unique_ptr<QScriptEngine> engine = new_engine(script, std::string());
    // Equipped now, so that its record holds the stand-ins (a run puts them
    // on every engine it watches, once, and gives them the watch's time
    // check then).
    WZScriptBounds::install(*engine, nullptr);
    Kept& kept = g_kept[script ? 1 : 0];
    kept.engine = std::make_unique<WZScriptKeptEngine>(std::move(engine));
    kept.builtAtBytes = WZProcessInfo::held_bytes(WZProcessInfo::C_Self);
    kept.used = false;
    kept.document = 0;
}

// Readies the kept engine of the kind for an outermost evaluation of the
// document's code: one that ran another document's code is built afresh.
void take_for(bool script, long long document)
{
    Kept& kept = g_kept[script ? 1 : 0];
    if (kept.used && kept.document != document) {
        kept.engine.reset();
        build_kept(script);
    }
    kept.used = true;
    kept.document = document;
}

// The engine of one evaluation: the kept one of its kind for an outermost
// evaluation, a new one for a nested run (the kept one is in the middle of
// the run around it). A kept engine is given back after the result is sent
// (give_back).
class Lease
{
public:
    Lease(bool script, bool outermost, const std::string& name, const QString& code)
        : m_script(script)
    {
        if (!outermost) {
            m_own = new_engine(script, name);
            return;
        }
        // Built before the worker said it was ready, and again at once
        // whenever one was let go (give_back).
        m_kept = g_kept[script ? 1 : 0].engine.get();
        m_engine = &m_kept->begin(code);
    }
    ~Lease()
    {
        if (m_engine != nullptr)
            g_lent = Lent{true, m_script, m_spoiled};
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    QScriptEngine& engine() { return m_own ? *m_own : *m_engine; }
    // Evaluates another text in the evaluation, as the engine's evaluate.
    QScriptValue evaluate(const QString& code)
    {
        if (m_kept != nullptr)
            m_kept->evaluates(code);
        return engine().evaluate(code);
    }
    // The evaluation was stopped or cancelled: the engine may be anywhere
    // in its work, and is not kept.
    void spoil() { m_spoiled = true; }

    // Ends the outermost evaluation lent last: its engine is kept when it
    // is as built, the evaluation ended by itself, the worker did not grow
    // by much, and the code was a document's; otherwise a new one is built
    // for the next.
    static void give_back()
    {
        if (!g_lent.pending)
            return;
        const bool script = g_lent.script;
        const bool spoiled = g_lent.spoiled;
        g_lent = Lent();
        Kept& kept = g_kept[script ? 1 : 0];
        const bool small = WZProcessInfo::held_bytes(WZProcessInfo::C_Self) - kept.builtAtBytes < C_KeptGrowthBytes;
        const bool asBuilt = kept.engine->end();
        if (asBuilt && !spoiled && small && kept.document != 0)
            return;
        kept.engine.reset();
        build_kept(script);
    }

private:
    // The kept engine lent last, until it is given back.
    struct Lent
    {
        bool pending = false;
        bool script = false;
        bool spoiled = false;
    };
    static Lent g_lent;
    bool m_script;
    bool m_spoiled = false;
    std::unique_ptr<QScriptEngine> m_own;
    WZScriptKeptEngine* m_kept = nullptr;
    QScriptEngine* m_engine = nullptr;
};
Lease::Lent Lease::g_lent;

// How a watched run ended, when it was stopped.
bool stopped(const WZScriptWatch::Run& watch, WZScriptResult& result)
{
    if (!watch.cancelled() && !watch.stopped())
        return false;
    result.status = watch.cancelled() ? Outcome::E_Cancelled : Outcome::E_Stopped;
    result.line = watch.stopped_line();
    return true;
}

void run_script(Lease& lease, const std::string& code, const QString& text, long long started, long long allowance,
                WZScriptResult& result)
{
    QScriptEngine& engine = lease.engine();
    const WZScriptWatch::Run watch(&engine, false, code, started, allowance);
    WZScriptBounds::evaluate(engine, text, 1);
    // A run that overran its time in a single step of the engine ends as
    // stopped, not as done.
    WZScriptWatch::check();
    if (stopped(watch, result)) {
        lease.spoil();
        return;
    }
    if (!engine.hasUncaughtException())
        return;
    int line = engine.uncaughtExceptionLineNumber();
    if (line <= 0 && watch.uncaught_line() > 0)
        line = watch.uncaught_line();
    result.status = Outcome::E_Thrown;
    result.line = std::max(-1, line);
    // Shown in the notification list and the editors: a thrown text of
    // millions of characters would be laid out whole.
    result.text = wz_cut_text(thrown_text(engine, engine.uncaughtException()));
}

void run_expression(Lease& lease, const std::string& code, const QString& text, long long started, long long allowance,
                    WZScriptResult& result)
{
    QScriptEngine& engine = lease.engine();
    const WZScriptWatch::Run run(&engine, true, code, started, allowance);
    QScriptValue value = WZScriptBounds::evaluate(engine, text, 1);
    if (value.isObject() && !run.stopped() && !engine.hasUncaughtException()) {
        // An object's text comes from its own code (toString, valueOf):
        // worked out inside the evaluation, under the watch.
        engine.globalObject().setProperty(C_ValueName, value);
        value = lease.evaluate(QStringLiteral("String(this['") + C_ValueName + QStringLiteral("'])"));
    }
    WZScriptWatch::check();
    if (stopped(run, result)) {
        lease.spoil();
        return;
    }
    if (engine.hasUncaughtException()) {
        result.status = Outcome::E_Failed;
        return;
    }
    // A value longer than a variable may hold is not sent: the program
    // would refuse it, and keep it meanwhile. Its length is known before
    // its characters are read; every character is a byte at least.
    const bool fits = WZScriptBounds::fits(engine, value, static_cast<int>(WZVariable::C_MaxValueSize));
    if (fits)
        result.text = value.toString().toStdString();
    if (!fits || result.text.size() > WZVariable::C_MaxValueSize) {
        result.text.clear();
        result.status = Outcome::E_TooLarge;
    }
}

void check_syntax(const std::string& code, WZScriptResult& result)
{
    const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(QString::fromStdString(code));
    if (check.state() == QScriptSyntaxCheckResult::Valid)
        return;
    result.status = Outcome::E_Thrown;
    result.line = std::max(-1, check.errorLineNumber());
    result.text = check.errorMessage().toStdString();
}

// Evaluates what a Run message asks: an outermost evaluation on this
// thread (the serving thread), a nested run on a thread of its own.
WZScriptMessage evaluate_run(WZScriptMessage message, bool outermost)
{
    WZScriptRun run;
    if (!WZScriptWire::read(std::move(message), run))
        leave();
    const long long allowance = std::max(0LL, run.allowanceMs);
    take_clock(run.ticking, run.clock);
    // An engine built afresh for another document's code is not the code's
    // time; building one when none is kept (a nested run's) is.
    const bool engine = run.mode == WZScriptWorker::E_Script || run.mode == WZScriptWorker::E_Expression;
    if (outermost && engine)
        take_for(run.mode == WZScriptWorker::E_Script, run.document);
    const long long started = WZScriptWatch::now();
    note_taken(started, outermost);
    WZScriptResult result;
    result.status = Outcome::E_Done;
    const auto work = [&] {
        if (run.mode == WZScriptWorker::E_Syntax) {
            check_syntax(run.code, result);
            return;
        }
        if (run.mode == WZScriptWorker::E_Patterns) {
            WZPatternRun::serve(run.code, started, allowance, result);
            return;
        }
        const bool script = run.mode == WZScriptWorker::E_Script;
        // A kept engine is told the code (see WZScriptKeptEngine: code
        // that changes nothing shared spares the comparison after it); a
        // text the bounds refuse is not evaluated, and the error thrown in
        // its place changes nothing shared.
        const QString text = QString::fromStdString(run.code);
        Lease lease(script, outermost, run.name, text);
        if (script)
            run_script(lease, run.code, text, started, allowance, result);
        else
            run_expression(lease, run.code, text, started, allowance, result);
    };
    // With no thread for the engine nothing can be evaluated: the program
    // sees the worker end, and the next evaluation starts another.
    if (outermost)
        work();
    else if (!WZScriptThread::run(work))
        leave();
    result.clock = WZScriptWatch::now();
    result.usedMs = used_to_tell(result.clock);
    return WZScriptWire::message(std::move(result));
}

// Serves the program: builds the kept engines, says it is ready, then
// evaluates the program's Run messages one after the other, giving back each
// outermost evaluation's engine once its result is sent.
void serve()
{
    build_kept(false);
    build_kept(true);
    WZScriptHello hello;
    hello.version = WZScriptWire::C_Version;
    send_or_leave(WZScriptWire::message(hello));
    for (;;) {
        send_or_leave(evaluate_run(receive_or_leave(), true));
        Lease::give_back();
    }
}

} // namespace

WZScriptReply WZScriptWorker::ask_program(WZScriptCall call)
{
    call.clock = WZScriptWatch::now();
    call.usedMs = used_to_tell(call.clock);
    send_or_leave(WZScriptWire::message(std::move(call)));
    for (;;) {
        WZScriptMessage received = receive_or_leave();
        if (received.kind == WZScriptMessage::E_Run) {
            send_or_leave(evaluate_run(std::move(received), false));
            continue;
        }
        WZScriptReply reply;
        if (!WZScriptWire::read(std::move(received), reply))
            leave();
        take_clock(WZScriptWatch::is_ticking(), reply.clock);
        note_taken(WZScriptWatch::now(), false);
        WZScriptWatch::set_time_left(reply.timeLeftMs);
        if (reply.cancelled)
            WZScriptWatch::cancel();
        return reply;
    }
}

int WZScriptWorker::serve_if_asked(int argc, char* argv[])
{
    if (argc < 2 || std::strcmp(argv[1], C_WorkerArgument) != 0)
        return -1;
    // No core file for a crash of the engine; gone with the program.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::signal(SIGPIPE, SIG_IGN);
    // The first to go when memory runs short: the code's memory, not the
    // program with the user's document (nor another program).
    (void)WZProcessInfo::set_own_oom_score_adj(C_OomScoreAdj);
    // Its code is judged by the processor time it used: a stall of the
    // machine is not the code's time.
    WZScriptWatch::count_processor_time();
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    // Ready only on the thread that serves, its engines built: a worker
    // that cannot start that thread ends before it says it is ready, as a
    // start that failed, not as a failure on the first code handed over.
    if (!WZScriptThread::run(serve))
        leave();
    return 0;
}

// The same entry for programs that find it by name only when they link this
// library (the shared main of the tests).
extern "C" int wz_serve_script_worker(int argc, char* argv[])
{
    return WZScriptWorker::serve_if_asked(argc, argv);
}
