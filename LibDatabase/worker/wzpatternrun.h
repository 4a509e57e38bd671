#pragma once

#include "LibDatabase/worker/wzscriptwatch.h"

#include <string>
#include <string_view>
#include <vector>

struct WZScriptResult;

// Matches a pattern that comes with a document (a query's Regex condition,
// the search bar's text, WZSearchDB's wildcard) against texts, in the script
// worker (WZScriptWorker): the only place where such a pattern is compiled.
// What Qt's compiler and matcher do with a pattern cannot be told from the
// pattern (an unclosed count is written out, nested lookaheads are rebuilt
// at every level), so the work is bounded where it runs: the worker stops
// itself between two texts once its time is up, and the program ends it
// when a compile outlives that time by WZScriptWorker::C_GraceMs or when it
// grows past WZScriptWorker::C_MemoryLimitBytes. The window's thread only
// gathers the texts and reads the answer.
//
// 1. The time is the innermost WZScriptWatch run's, in processor time of
//    the worker and of the program: a query opens a Time of its own around
//    all its patterns, so that they share one limit; a script's search
//    uses what its run has left. Without a run open nothing is matched
//    (E_Stopped).
// 2. A pattern past WZRegExp::check_bounds is refused in the worker before
//    it compiles (E_Refused, with the bound's sentence).
// 3. The texts are handed over in batches of at most C_BatchBytes, so that
//    no message passes what one may carry; every batch takes its time from
//    the same run.
// 4. A pattern matches a text when it matches the whole text, as
//    QRegExp::exactMatch says; an invalid pattern matches none.
class WZPatternRun
{
public:
    static const std::size_t C_BatchBytes = 16u << 20;

    struct Pattern
    {
        std::string text;
        bool wildcard = false;
        bool caseSensitive = false;
    };

    enum class Status {
        E_Matched, // `matched` holds a verdict for every text
        E_Refused, // past the bounds, not compiled; `why` names the bound
        E_Stopped, // the run's time was used up (the worker stopped or was ended)
        E_Failed   // the worker failed, was stopped by the user or could not
                   // take it; `why` says what happened
    };
    struct Verdict
    {
        Status status = Status::E_Failed;
        // Why it was refused or failed, a sentence (a capital, a full stop)
        // for the caller to put after the pattern it names.
        std::string why;
        // One for each text, 1 when it matches.
        std::vector<char> matched;
    };

    // Matches `pattern` against every text in the worker, within the time
    // the innermost run has left. When the time is used up, the run's time
    // is given up too (its deadline set to now), so that a script whose
    // search was stopped stops at its next look.
    static Verdict match(const Pattern& pattern, const std::vector<std::string_view>& texts);

    // A limit of its own for the patterns matched while it lives: `ms` of
    // processor time (no more than an enclosing run has left).
    class Time
    {
    public:
        explicit Time(long long ms);
        Time(const Time&) = delete;
        Time& operator=(const Time&) = delete;

    private:
        WZScriptWatch::Run m_run;
    };

    // The worker's side: matches the request the program made (the code of
    // a WZScriptWorker::E_Patterns evaluation) and fills the result: done
    // with a '0' or '1' for each text, thrown with the refusal, or stopped
    // when its clock passed `started` + `allowance` (looked at before each
    // text).
    static void serve(const std::string& request, long long started, long long allowance, WZScriptResult& result);
};
