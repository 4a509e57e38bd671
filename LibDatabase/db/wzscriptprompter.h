#pragma once

#include <string>
#include <vector>

// Asks the user for the prompt functions of database scripts, and whether
// to open a further address a script gives. The window library installs
// one that shows the standard input dialogs and the address question;
// tests install their own. With none installed a prompt is answered as
// cancelled and the address question No.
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
    // Whether to open a further address a script gives: the question
    // WZUrlCheck::question wrote, under the script's name. True only when
    // the user chose Yes; this base answers No.
    virtual bool ask_address(const std::string& title, const std::string& question);
    // Closes the prompt or question open now, if any, unanswered (its call
    // returns false). This base shows none.
    virtual void close_open();

    // The prompter in use (not owned), null when none; install returns the
    // one it replaces.
    static WZScriptPrompter* installed();
    static WZScriptPrompter* install(WZScriptPrompter* prompter);

    // The code that asked was stopped (the user's Stop, or a Close, Quit or
    // signal that ends the program): what the installed prompter has open
    // is closed, and is no answer of the user's. A prompt or question that
    // returns once stop_open was called since it opened (stopped_since with
    // the stops() read before it) was not cancelled by the user.
    static void stop_open();
    static long stops();
    static bool stopped_since(long before) { return stops() != before; }
};
