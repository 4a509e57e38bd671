/*
 * Replaces the script prompter during a test, records each address question and gives it one fixed
 * answer. asked_host takes such a recorded question apart, finding the address by the heading
 * before it and the indent of its lines.
 */
#include "tests/LibDatabase/addressanswers.h"

#include "tests/common/wztest.h"

#include <algorithm>

namespace dbtest {

namespace {
// What the question names is set in by this.
const std::string C_SetIn = "    ";
} // namespace

AddressAnswers::AddressAnswers(bool yes)
    : yes(yes)
    , m_previous(WZScriptPrompter::install(this))
{
}

AddressAnswers::~AddressAnswers()
{
    WZScriptPrompter::install(m_previous);
}

bool AddressAnswers::prompt_text(const std::string&, const std::string&, const std::string&, std::string&)
{
    return false;
}

bool AddressAnswers::prompt_choice(const std::string&, const std::string&, const std::vector<std::string>&, int, bool,
                                   std::string&)
{
    return false;
}

bool AddressAnswers::ask_address(const std::string&, const std::string& question)
{
    asked.push_back(question);
    return yes;
}

AskedHost asked_host(const std::string& question)
{
    const std::vector<std::string> lines = wztest::lines_of(question);
    AskedHost found;
    std::size_t i = 0;
    const auto ends = [](const std::string& line, const std::string& end) {
        return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    // If no heading is found, i ends at the line count and the result stays empty.
    while (i < lines.size() && !ends(lines[i], "on the host:") && !ends(lines[i], "ending in:")
           && !ends(lines[i], "to:"))
        ++i;
    // The limit matters for lines shorter than the indent, where substr would throw.
    const auto named = [](const std::string& line) { return line.substr(std::min(line.size(), C_SetIn.size())); };
    if (i < lines.size() && ends(lines[i], "ending in:") && i + 2 < lines.size()) {
        found.site = named(lines[i + 1]);
        i += 2;
    }
    for (++i; i < lines.size() && lines[i].rfind(C_SetIn, 0) == 0; ++i) {
        found.lines.push_back(named(lines[i]));
        found.host += found.lines.back();
    }
    return found;
}

} // namespace dbtest
