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
    // written expression it comes from: in a sweep (WZScriptWatch), a form
    // that took most of the sweep's time once is not worked out again.
    std::string evaluate(const std::string& expression, int slot, bool& failed,
                         const std::string& form = std::string());

    // Engines built so far by every cache (for tests and benchmarks).
    static long engines_built();

private:
    struct Entry
    {
        std::string expression;
        std::string result;
        bool failed = false;
        bool operator==(const Entry& other) const { return expression == other.expression && result == other.result; }
    };
    // Evaluates the entry's expression in the worker into its result.
    static void work_out(Entry& entry);
    std::vector<Entry> m_cache;
};

std::ostream& operator<<(std::ostream& os, const WZDBScriptCache& cache);
