#pragma once

#include "LibDatabase/db/wzscriptprompter.h"

// The prompts of database scripts as the standard input dialogs: a one-line
// text entry and a choice list, modal, without a parent window, titled with
// the running script's name. The label comes from the document, so it is
// shown as plain text, never as rich text. The question before a further
// address opens is a dialog of its own (WZAddressQuestionQt), which no
// stray key answers Yes. The document window installs it.
class WZScriptPrompterQt : public WZScriptPrompter
{
public:
    bool prompt_text(const std::string& title, const std::string& label, const std::string& text,
                     std::string& answer) override;
    bool prompt_choice(const std::string& title, const std::string& label, const std::vector<std::string>& items,
                       int current, bool editable, std::string& answer) override;
    bool ask_address(const std::string& title, const std::string& question) override;

    // Installs the program's one prompter of this kind unless a prompter is
    // installed already (a test's stays).
    static void install_default();
};
