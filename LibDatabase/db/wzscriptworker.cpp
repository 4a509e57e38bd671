// The program's side of the script worker: starting it, handing it
// evaluations, answering its calls, and ending it. (The interface first:
// evaluations still run where they ran.)
#include "LibDatabase/db/wzscriptworker.h"

#include <utility>

const long long WZScriptWorker::C_MemoryLimitBytes;
const int WZScriptWorker::C_GraceMs;
const char* const WZScriptWorker::C_WorkerArgument = "--wazelo-script-worker";

namespace {
WZScriptWorker::WaitHook& wait_hook()
{
    static WZScriptWorker::WaitHook* hook = new WZScriptWorker::WaitHook;
    return *hook;
}
} // namespace

bool WZScriptWorker::busy()
{
    return false;
}

void WZScriptWorker::stop() {}

WZScriptWorker::WaitHook WZScriptWorker::set_wait_hook(WaitHook hook)
{
    return std::exchange(wait_hook(), std::move(hook));
}

int WZScriptWorker::serve_if_asked(int, char*[])
{
    return -1;
}

void WZScriptWorker::shut_down() {}

bool WZScriptWorker::is_running()
{
    return false;
}

long long WZScriptWorker::worker_pid()
{
    return -1;
}
