#pragma once

#include "LibDatabase/db/wzscriptprompter.h"

#include <QPointer>

class QDialog;

// The prompts of database scripts as the standard input dialogs: a one-line
// text entry and a choice list, modal, without a parent window, titled with
// the running script's name. The label comes from the document, so it is
// shown as plain text, never as rich text. The question before a further
// address opens is a dialog of its own (WZAddressQuestionQt), which no
// stray key answers Yes. The document window installs it.
//
// A prompt blocks no other window of the program: the window system's
// Close of a document window (a session's logout sends it first) still
// reaches the program while a prompt is open, and so does the application's
// Quit of the window whose code asked, by its shortcut in the prompt too;
// both end the code that asked, which closes the prompt (close_open). The
// window whose code waits holds its own input meanwhile (WZScriptStripQt).
class WZScriptPrompterQt : public WZScriptPrompter
{
public:
    bool prompt_text(const std::string& title, const std::string& label, const std::string& text,
                     std::string& answer) override;
    bool prompt_choice(const std::string& title, const std::string& label, const std::vector<std::string>& items,
                       int current, bool editable, std::string& answer) override;
    bool ask_address(const std::string& title, const std::string& question) override;
    void close_open() override;

    // Installs the program's one prompter of this kind unless a prompter is
    // installed already (a test's stays).
    static void install_default();

private:
    // Shows the dialog and waits until it is answered or closed; true when
    // accepted.
    bool run(QDialog& dialog);

    QPointer<QDialog> m_open;
};
