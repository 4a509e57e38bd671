// Answers the question a script's further address raises, for the length
// of a test, and keeps what was asked.
#pragma once

#include "LibDatabase/db/wzscriptprompter.h"

#include <string>
#include <vector>

namespace dbtest {

// The script prompter while it lives: every question before a script opens
// a further address is recorded in `asked` (its text) and answered `yes`;
// a prompt is answered as cancelled. The prompter it replaced is put back
// at its end.
class AddressAnswers : public WZScriptPrompter
{
public:
    explicit AddressAnswers(bool yes);
    ~AddressAnswers() override;
    AddressAnswers(const AddressAnswers&) = delete;
    AddressAnswers& operator=(const AddressAnswers&) = delete;

    bool prompt_text(const std::string& title, const std::string& label, const std::string& text,
                     std::string& answer) override;
    bool prompt_choice(const std::string& title, const std::string& label, const std::vector<std::string>& items,
                       int current, bool editable, std::string& answer) override;
    bool ask_address(const std::string& title, const std::string& question) override;

    bool yes;
    std::vector<std::string> asked;

private:
    WZScriptPrompter* m_previous;
};

// The lines of an address question that name where the address leads,
// without the four spaces they are set in by: `site`, the line "…" + the
// host's last labels when the question shows them first (empty when it
// does not), the `lines` of the host (or a mail's recipients) and those
// lines put together, `host`.
struct AskedHost
{
    std::string site;
    std::vector<std::string> lines;
    std::string host;
};
AskedHost asked_host(const std::string& question);

} // namespace dbtest
