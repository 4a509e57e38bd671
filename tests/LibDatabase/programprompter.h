// The program's own script prompter for the length of a test.
#pragma once

#include "LibDatabase/db/wzscriptprompter.h"
#include "LibDatabase/qt/wzscriptprompterqt.h"

namespace dbtest {

// While it lives, scripts prompt and ask about addresses through the
// dialogs the document window installs; the prompter it replaced is put
// back at its end.
struct ProgramPrompter
{
    ProgramPrompter()
        : previous(WZScriptPrompter::install(&prompter))
    {
    }
    ~ProgramPrompter() { WZScriptPrompter::install(previous); }
    ProgramPrompter(const ProgramPrompter&) = delete;
    ProgramPrompter& operator=(const ProgramPrompter&) = delete;

    WZScriptPrompterQt prompter;
    WZScriptPrompter* previous;
};

} // namespace dbtest
