#pragma once

#include "LibDatabase/db/wzscriptprompter.h"

// The prompts of database scripts as the standard input dialogs: a one-line
// text entry and a choice list, modal, without a parent window, titled with
// the running script's name. The document window installs it.
class WZScriptPrompterQt : public WZScriptPrompter
{
public:
    bool prompt_text(const std::string& title, const std::string& label, const std::string& text,
                     std::string& answer) override;
    bool prompt_choice(const std::string& title, const std::string& label, const std::vector<std::string>& items,
                       int current, bool editable, std::string& answer) override;
};
