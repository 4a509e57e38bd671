#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// The results of the calculated expressions ("$=(" ... ")") of one
// variable's text, by their position in the text: an expression is
// evaluated on a fresh script engine only when its text at that position
// changed since the last evaluation there. A failing expression (a syntax
// or run-time error, a thrown value, or one stopped by its time limit)
// yields its own text. Not stored.
//
// What it remembers of failures: an expression (and its form, the written
// expression it comes from) whose own doing stopped it (its time limit, a
// failure of the worker it caused) is remembered by the watch
// (WZScriptWatch::mark_stopped) and fails at once from then on; one not
// worked out for a reason that is not its own doing (the worker's start, a
// kill from outside, the user, its sweep's time) is not remembered: its
// slot is worked out again at the next pass. Either way the cache tells
// why (not_worked_out).
//
// A value longer than a variable may hold (WZVariable::C_MaxValueSize) is
// kept nowhere: the worker does not send it, and the program refuses one
// that comes (too_large). A variable refused as too large keeps nothing in
// its cache but the refusal: every result is dropped, and a digest of the
// text that grew too large kept, so that the same text is refused again at
// once, without its expressions being evaluated again (refuse, refused).
class WZDBScriptCache
{
public:
    WZDBScriptCache();
    WZDBScriptCache(const WZDBScriptCache& other);
    virtual ~WZDBScriptCache();
    WZDBScriptCache& operator=(const WZDBScriptCache& other);
    bool operator==(const WZDBScriptCache& other) const;
    bool operator!=(const WZDBScriptCache& other) const { return !(*this == other); }
    void set_defaults(bool all);

    virtual void dump(std::ostream& os, int indent) const;

    // The expression's value at the slot (0 or more).
    std::string evaluate(const std::string& expression, int slot);
    // The same, telling whether the expression failed. `form` names the
    // written expression it comes from: a form stopped once (on any
    // object) fails at once, and in a sweep (WZScriptWatch) a form that
    // took most of the sweep's time once is not worked out again.
    // `document` says whose code it is (WZDatabase::code_owner, 0 for
    // none): the worker keeps an engine for one document's code only
    // (WZScriptWorker::evaluate).
    std::string evaluate(const std::string& expression, int slot, bool& failed, const std::string& form = std::string(),
                         long long document = 0);
    // Why the last expression asked for was left as written, when that was
    // not its own result (a syntax or run-time error or a thrown value,
    // which leave it as written by design): its time limit, its sweep's, a
    // failure of the script engine, a start that failed, a kill from
    // outside...; "" when it was worked out or failed by itself.
    const std::string& not_worked_out() const { return m_notWorkedOut; }
    // The last expression asked for failed because its value is longer
    // than a variable may hold.
    bool too_large() const { return m_tooLarge; }

    // A digest of a text, for refuse and refused.
    using Digest = unsigned long long;
    static Digest digest_of(const std::string& text);
    // The text (of the digest) grew too large: drops every result held,
    // and keeps only the digest.
    void refuse(Digest text);
    // Whether the text of the digest grew too large before.
    bool refused(Digest text) const { return m_refusing && m_refused == text; }

    // Engines built so far by every cache (for tests and benchmarks).
    static long engines_built();

private:
    struct Entry
    {
        std::string expression;
        std::string result;
        bool failed = false;
        // Why it is not worked out, when not by its own result.
        std::string why;
        // Its value is longer than a variable may hold (not kept).
        bool tooLarge = false;
        bool operator==(const Entry& other) const { return expression == other.expression && result == other.result; }
    };
    // Evaluates the entry's expression in the worker into its result.
    static void work_out(Entry& entry, long long document);
    std::vector<Entry> m_cache;
    std::string m_notWorkedOut;
    bool m_tooLarge = false;
    // The digest of the text refused as too large, when one was.
    bool m_refusing = false;
    Digest m_refused = 0;
};

std::ostream& operator<<(std::ostream& os, const WZDBScriptCache& cache);
