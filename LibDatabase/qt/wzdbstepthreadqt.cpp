#include "LibDatabase/qt/wzdbstepthreadqt.h"

#include "LibCore/application/wzendrequest.h"
#include "LibCore/error/wzerrownstack.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace {

// The stack of a step's thread: the window's own thread has the process's
// 8 MB, where these steps ran before.
const unsigned C_StepStackBytes = 8u << 20;

// The steps whose worker has not returned yet (window's thread only).
std::vector<WZDBStepThreadQt*> s_steps;

WZDBStepThreadQt::StartHook& start_hook()
{
    static WZDBStepThreadQt::StartHook hook;
    return hook;
}

} // namespace

bool WZDBStepThreadQt::run(QWidget& window, QObject& owner, const std::string& what, Step work, Then then)
{
    return start(new WZDBStepThreadQt(window, owner, what, std::move(work), std::move(then), nullptr));
}

bool WZDBStepThreadQt::run_beside(QWidget& window, QObject& owner, Step work, Outcome then)
{
    // A save's files: what the job does not record itself (a throw) is told
    // as their write's failure.
    return start(new WZDBStepThreadQt(window, owner, "The document's files could not be written", std::move(work),
                                      nullptr, std::move(then)));
}

bool WZDBStepThreadQt::start(WZDBStepThreadQt* step)
{
    step->m_thread->start();
    // A thread that could not be made is neither running nor finished.
    if (!step->m_thread->isRunning() && !step->m_thread->isFinished()) {
        delete step;
        return false;
    }
    return true;
}

WZDBStepThreadQt::WZDBStepThreadQt(QWidget& window, QObject& owner, const std::string& what, Step work, Then then,
                                   Outcome beside)
    : QObject(&owner)
    , m_window(&window)
    , m_what(what)
    , m_work(std::move(work))
    , m_then(std::move(then))
    , m_beside(std::move(beside))
    , m_elsewhere(std::make_unique<WZDBReadPace::Elsewhere>())
    // Beside the window its input is not kept: it acts as it comes.
    , m_keeper(m_beside ? nullptr : std::make_unique<WZWindowHoldQt::Keeper>(window))
{
    // Taken here, on the window's thread: a test may replace it while the
    // worker waits in it.
    StartHook hook = start_hook();
    m_thread.reset(QThread::create([this, hook] { run_work(hook); }));
    m_thread->setStackSize(C_StepStackBytes);
    connect(m_thread.get(), &QThread::finished, this, &WZDBStepThreadQt::finish, Qt::QueuedConnection);
    // The program's loop has ended: what the step works on goes with the
    // windows, after the worker.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &WZDBStepThreadQt::stop_and_wait);
    qApp->installEventFilter(this);
    s_steps.push_back(this);
}

WZDBStepThreadQt::~WZDBStepThreadQt()
{
    stop_and_wait();
    // Gone before it finished (its owner's end): what the worker raised is
    // not lost either.
    get_wzerror()->take_over(std::exchange(m_raised, {}));
    const auto at = std::find(s_steps.begin(), s_steps.end(), this);
    if (at != s_steps.end()) {
        s_steps.erase(at);
        qApp->removeEventFilter(this);
    }
}

void WZDBStepThreadQt::run_work(const StartHook& hook)
{
    const WZDBReadPace pace([this] { return !m_stop.load(); });
    // What the work raises, and the counts and clears it makes, are its
    // own: nothing of the window's thread is dropped or seen meanwhile.
    WZErrOwnStack own;
    // Nothing the work throws leaves this thread: a throw from the window's
    // event loop, where nothing catches it, would end the program.
    try {
        if (hook)
            hook();
        m_outcome = WZ_CATCH_VALUE((m_work(), WZErrC_ok));
    } catch (const std::bad_alloc&) {
        m_outcome = told_failure("there is not enough memory", WZErrC_OutOfMemory);
    } catch (const std::exception& caught) {
        m_outcome = told_failure(caught.what(), WZErrC_Error);
    } catch (...) {
        m_outcome = told_failure("it failed for a cause it could not name", WZErrC_Error);
    }
    m_raised = own.take();
}

int WZDBStepThreadQt::told_failure(const std::string& cause, int code) const
{
    // Told at a warning's severity, which returns its value: a raise at an
    // error's would throw again.
    return wzwarnuser(code, WZ_HERE, "%s: %s.", m_what.c_str(), cause.c_str());
}

void WZDBStepThreadQt::finish()
{
    // Its last act done: the thread ends at once.
    m_thread->wait();
    s_steps.erase(std::find(s_steps.begin(), s_steps.end(), this));
    qApp->removeEventFilter(this);
    m_elsewhere.reset();
    QWidget* window = m_window.data();
    if (m_beside) {
        // What the work raised is pending here with its outcome, which is
        // taken in now; a kept end acts after it, from the event loop.
        get_wzerror()->take_over(std::exchange(m_raised, {}));
        const Outcome then = std::move(m_beside);
        if (m_endKept && window != nullptr)
            QTimer::singleShot(0, window, std::move(m_keptEnd));
        deleteLater();
        then(m_stop.load());
        return;
    }
    const bool ended = m_endKept || window == nullptr || WZWindowHoldQt::ending(*window);
    // The end first, then the input kept meanwhile, each from the event
    // loop; then what follows the step, when nothing ended it.
    if (m_endKept && window != nullptr)
        QTimer::singleShot(0, window, std::move(m_keptEnd));
    if (ended) {
        // Nothing follows: what the worker raised is pending here before
        // the end acts, as if raised here, so that nothing of it is lost.
        get_wzerror()->take_over(std::exchange(m_raised, {}));
        m_keeper.reset();
        deleteLater();
        return;
    }
    m_keeper.reset();
    QMetaObject::invokeMethod(
        this,
        [this] {
            const Then then = std::move(m_then);
            const int outcome = m_outcome;
            // What the worker raised reaches the window's stack with its
            // result, in the order raised.
            get_wzerror()->take_over(std::exchange(m_raised, {}));
            deleteLater();
            then(outcome);
        },
        Qt::QueuedConnection);
}

void WZDBStepThreadQt::stop_and_wait()
{
    m_stop = true;
    if (m_thread)
        m_thread->wait();
}

bool WZDBStepThreadQt::keep_end(const QWidget& window, std::function<void()> act)
{
    const auto at = std::find_if(s_steps.begin(), s_steps.end(),
                                 [&window](const WZDBStepThreadQt* step) { return step->m_window == &window; });
    if (at == s_steps.end())
        return false;
    WZDBStepThreadQt& step = **at;
    step.m_stop = true;
    if (!step.m_endKept) {
        step.m_endKept = true;
        step.m_keptEnd = std::move(act);
    }
    return true;
}

bool WZDBStepThreadQt::running(const QWidget& window)
{
    return std::any_of(s_steps.begin(), s_steps.end(),
                       [&window](const WZDBStepThreadQt* step) { return step->m_window == &window; });
}

WZDBStepThreadQt::StartHook WZDBStepThreadQt::set_start_hook(StartHook hook)
{
    return std::exchange(start_hook(), std::move(hook));
}

bool WZDBStepThreadQt::eventFilter(QObject* watched, QEvent* event)
{
    return m_keeper != nullptr && WZWindowHoldQt::is_user_input(event->type()) && m_keeper->keep(*watched, *event);
}
