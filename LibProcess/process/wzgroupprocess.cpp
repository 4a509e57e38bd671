#include "LibProcess/process/wzgroupprocess.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

WZGroupProcess::WZGroupProcess(QObject* parent)
    : QProcess(parent)
{
}

WZGroupProcess::~WZGroupProcess()
{
    // QProcess would kill the child alone; its own children would live on.
    kill_group(5000);
}

void WZGroupProcess::kill_group(int waitMs)
{
    if (state() == QProcess::NotRunning)
        return;
    const qint64 pid = processId();
    // The child made its group at its start (setupChildProcess), so the
    // group id is its pid; a child still starting may not have made it yet,
    // and then the group does not exist and only the child is killed.
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    kill();
    // Reaps the child, so no zombie is left.
    waitForFinished(waitMs);
}

void WZGroupProcess::setupChildProcess()
{
    // Runs in the child between fork and exec: only async-signal-safe calls.
    ::setsid();
}
