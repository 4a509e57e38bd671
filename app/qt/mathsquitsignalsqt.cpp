#include "app/qt/mathsquitsignalsqt.h"

#include "LibCore/application/wzendrequest.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibGui/qt/wzwindowholdqt.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Read end and write end of the pipe; -1 while no instance is installed.
int s_pipe[2] = {-1, -1};

void on_signal(int)
{
    // Known at once to long work that does not turn the events (a save of
    // a large document), which stops at its next piece.
    WZEndRequest::ask();
    if (s_pipe[1] >= 0) {
        const char byte = 1;
        // Only async-signal-safe calls here.
        const ssize_t written = ::write(s_pipe[1], &byte, 1);
        (void)written;
    }
}

} // namespace

MathsQuitSignalsQt::MathsQuitSignalsQt(QObject* parent)
    : QObject(parent)
    , m_notifier(nullptr)
{
    if (s_pipe[0] >= 0 || ::pipe(s_pipe) != 0)
        return;
    for (int fd : s_pipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(s_pipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MathsQuitSignalsQt::signal_arrived);
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

MathsQuitSignalsQt::~MathsQuitSignalsQt()
{
    WZScriptWorker::hold_for_end(this, false);
    WZWindowHoldQt::hold_for_program_end(this, false);
    if (m_notifier == nullptr)
        return;
    WZEndRequest::withdraw(); // the program is over
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    delete m_notifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void MathsQuitSignalsQt::signal_arrived()
{
    char byte;
    const ssize_t got = ::read(s_pipe[0], &byte, 1);
    (void)got;
    // Document code running now is ended at once, and none begins before
    // the loop has ended (the rest of an opening's code is not run); the
    // loop ends once the evaluation under way has returned. A window's long
    // step (a list being filled) stops too, and a box it waits on closes.
    WZScriptWorker::hold_for_end(this, true);
    WZWindowHoldQt::hold_for_program_end(this, true);
    if (WZScriptWorker::busy())
        WZScriptWorker::stop();
    QCoreApplication::quit();
}
