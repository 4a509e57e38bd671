#include "LibDatabase/db/wzscriptprompter.h"

namespace {
WZScriptPrompter* s_prompter = nullptr;
}

WZScriptPrompter::~WZScriptPrompter() = default;

bool WZScriptPrompter::ask_address(const std::string&, const std::string&)
{
    return false;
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
