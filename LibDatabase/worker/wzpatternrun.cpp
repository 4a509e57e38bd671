#include "LibDatabase/worker/wzpatternrun.h"

#include "LibCore/textstr/wzregexp.h"
#include "LibDatabase/worker/wzscriptwire.h"
#include "LibDatabase/worker/wzscriptworker.h"

#include <algorithm>
#include <utility>

const std::size_t WZPatternRun::C_BatchBytes;

namespace {

// The request is a row of pieces, each its length in decimal digits, a
// colon and its bytes: the flags ("w" for a wildcard, "c" for case), the
// pattern, then every text.
void put_piece(std::string& out, std::string_view piece)
{
    out += std::to_string(piece.size());
    out += ':';
    out.append(piece.data(), piece.size());
}

// Reads the piece at `at`, moving past it; false when none is there whole.
bool take_piece(const std::string& in, std::size_t& at, std::string_view& piece)
{
    std::size_t length = 0;
    std::size_t i = at;
    for (; i < in.size() && in[i] >= '0' && in[i] <= '9' && i - at < 12; ++i)
        length = length * 10 + static_cast<std::size_t>(in[i] - '0');
    if (i == at || i >= in.size() || in[i] != ':' || in.size() - (i + 1) < length)
        return false;
    piece = std::string_view(in).substr(i + 1, length);
    at = i + 1 + length;
    return true;
}

std::string request_of(const WZPatternRun::Pattern& pattern, const std::vector<std::string_view>& texts,
                       std::size_t from, std::size_t to)
{
    std::string flags;
    if (pattern.wildcard)
        flags += 'w';
    if (pattern.caseSensitive)
        flags += 'c';
    std::string request;
    put_piece(request, flags);
    put_piece(request, pattern.text);
    for (std::size_t i = from; i < to; ++i)
        put_piece(request, texts[i]);
    return request;
}

// What a worker that did not answer means for a pattern, by what it told
// the evaluation.
std::string failure_of(const WZScriptWorker::Outcome& outcome)
{
    const struct
    {
        const std::string& told;
        const char* why;
    } known[] = {
        {WZScriptWorker::C_MemoryMessage, "Matching it took more than 1 GB of memory."},
        {WZScriptWorker::C_OutOfMemoryMessage,
         "The system ran short of memory while matching it held most of its 1 GB, and ended it."},
        {WZScriptWorker::C_CrashedMessage, "The pattern engine failed on it."},
        {WZScriptWorker::C_MalformedMessage, "The pattern engine sent a malformed message."},
        {WZScriptWorker::C_UserStopMessage, "The user stopped it."},
        {WZScriptWorker::C_KilledMessage, "The pattern engine was ended from outside the program."},
        {WZScriptWorker::C_NotStartedMessage, "The pattern engine could not be started."},
        {WZScriptWorker::C_StalledMessage, "The system did not let the pattern engine run."},
        {WZScriptWorker::C_BusyMessage, "A script is running."},
        {WZScriptWorker::C_TooLongMessage, "It is too long to hand to the pattern engine."},
    };
    for (const auto& k : known)
        if (outcome.text == k.told)
            return k.why;
    return outcome.text.empty() ? std::string("The pattern engine ended.") : outcome.text;
}

// Reads the worker's answer for `count` texts into `matched`; false when it
// is not one a '0' or '1' for each.
bool read_answer(const std::string& answer, std::size_t count, std::vector<char>& matched)
{
    if (answer.size() != count)
        return false;
    for (const char c : answer) {
        if (c != '0' && c != '1')
            return false;
        matched.push_back(c == '1' ? 1 : 0);
    }
    return true;
}

WZPatternRun::Verdict stopped_verdict()
{
    // The time is used up: the run it was taken from stops too.
    WZScriptWatch::set_time_left(0);
    WZPatternRun::Verdict verdict;
    verdict.status = WZPatternRun::Status::E_Stopped;
    return verdict;
}

long long allowance_within(long long ms)
{
    return WZScriptWatch::running() ? std::min(ms, WZScriptWatch::time_left()) : ms;
}

} // namespace

WZPatternRun::Time::Time(long long ms)
    : m_run(nullptr, /*expression=*/true, std::string(), -1, std::max(0LL, allowance_within(ms)))
{
}

WZPatternRun::Verdict WZPatternRun::match(const Pattern& pattern, const std::vector<std::string_view>& texts)
{
    Verdict verdict;
    verdict.matched.reserve(texts.size());
    std::size_t from = 0;
    while (from < texts.size()) {
        // A batch: at least one text, and then as many as fit.
        std::size_t to = from + 1;
        std::size_t bytes = texts[from].size();
        while (to < texts.size() && bytes + texts[to].size() + 16 <= C_BatchBytes)
            bytes += texts[to++].size() + 16;
        // A compile is never handed over with no time to stop it.
        if (!WZScriptWatch::running() || WZScriptWatch::time_left() <= 0)
            return stopped_verdict();
        const WZScriptWorker::Outcome outcome = WZScriptWorker::evaluate(
            WZScriptWorker::E_Patterns, request_of(pattern, texts, from, to), std::string(), 0,
            [](const WZScriptCall&, WZScriptReply&) { return false; });
        switch (outcome.status) {
        case WZScriptWorker::Outcome::E_Done:
            if (read_answer(outcome.text, to - from, verdict.matched))
                break;
            verdict.status = Status::E_Failed;
            verdict.why = "The pattern engine sent a malformed answer.";
            return verdict;
        case WZScriptWorker::Outcome::E_Thrown:
            verdict.status = Status::E_Refused;
            verdict.why = outcome.text;
            return verdict;
        case WZScriptWorker::Outcome::E_Stopped:
        case WZScriptWorker::Outcome::E_Cancelled:
            return stopped_verdict();
        default:
            verdict.status = Status::E_Failed;
            verdict.why = failure_of(outcome);
            return verdict;
        }
        from = to;
    }
    verdict.status = Status::E_Matched;
    return verdict;
}

void WZPatternRun::serve(const std::string& request, long long started, long long allowance, WZScriptResult& result)
{
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    for (std::string_view piece; at < request.size() && take_piece(request, at, piece);)
        pieces.push_back(piece);
    if (pieces.size() < 2 || at != request.size()) {
        result.status = WZScriptWorker::Outcome::E_Thrown;
        result.text = "The pattern engine was handed a malformed request.";
        return;
    }
    const long long deadline = started + allowance;
    const auto time_up = [&] {
        if (WZScriptWatch::now() < deadline)
            return false;
        result.status = WZScriptWorker::Outcome::E_Stopped;
        return true;
    };
    if (time_up())
        return;
    // The compile is the one step that does not look at the time: the
    // program ends the worker once it outlives the time given.
    const WZRegExp compiled(std::string(pieces[1]), pieces[0].find('w') != std::string_view::npos,
                            pieces[0].find('c') != std::string_view::npos);
    if (!compiled.get_refusal().empty()) {
        result.status = WZScriptWorker::Outcome::E_Thrown;
        result.text = compiled.get_refusal();
        return;
    }
    std::string answer;
    for (std::size_t i = 2; i < pieces.size(); ++i) {
        if (time_up())
            return;
        answer += compiled.matches(std::string(pieces[i])) ? '1' : '0';
    }
    result.text = std::move(answer);
}
