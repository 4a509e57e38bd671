#pragma once

#include <string>
#include <vector>

// Asks the user for the prompt functions of database scripts. The window
// library installs one that shows the standard input dialogs; tests install
// their own. With none installed a prompt is answered as cancelled.
class WZScriptPrompter
{
public:
    virtual ~WZScriptPrompter();

    // A one-line text entry; false when cancelled.
    virtual bool prompt_text(const std::string& title, const std::string& label, const std::string& text,
                             std::string& answer) = 0;
    // A choice from the items (current preselected), editable when asked;
    // false when cancelled.
    virtual bool prompt_choice(const std::string& title, const std::string& label,
                               const std::vector<std::string>& items, int current, bool editable,
                               std::string& answer) = 0;

    // The prompter in use (not owned), null when none; install returns the
    // one it replaces.
    static WZScriptPrompter* installed();
    static WZScriptPrompter* install(WZScriptPrompter* prompter);
};
