/*
 * Holds the process-wide pointer to the prompter in use and a running count of stops; stop_open
 * raises the count before it closes the open prompt, so a caller that then returns already sees
 * the change.
 */
#include "LibDatabase/db/wzscriptprompter.h"

namespace {
WZScriptPrompter* s_prompter = nullptr;
long s_stops = 0;
} // namespace

WZScriptPrompter::~WZScriptPrompter() = default;

bool WZScriptPrompter::ask_address(const std::string&, const std::string&)
{
    return false;
}

void WZScriptPrompter::close_open()
{
}

WZScriptPrompter* WZScriptPrompter::installed()
{
    return s_prompter;
}

WZScriptPrompter* WZScriptPrompter::install(WZScriptPrompter* prompter)
{
    WZScriptPrompter* previous = s_prompter;
    s_prompter = prompter;
    return previous;
}

void WZScriptPrompter::stop_open()
{
    ++s_stops;
    if (s_prompter != nullptr)
        s_prompter->close_open();
}

long WZScriptPrompter::stops()
{
    return s_stops;
}
