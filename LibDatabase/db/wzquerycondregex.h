#pragma once

#include "LibDatabase/db/wzquerycond.h"
#include "LibDatabase/worker/wzpatternrun.h"

#include <iosfwd>
#include <string>

// A condition that holds when the whole of the field's text matches its
// regular expression, ignoring case (".*" at both ends finds a part). The
// pattern comes with the document: it is kept as text, and compiled and
// matched only in the script worker (WZPatternRun), so that reading,
// copying or writing a condition compiles nothing. A query's run matches
// each of its patterns once against all the values it may meet
// (WZQuery::execute), not through evaluate.
class WZQueryCondRegex : public WZQueryCond
{
public:
    WZQueryCondRegex(const std::string& from = std::string(), const std::string& field = std::string(),
                     const std::string& pattern = std::string(), const std::string& qualifiers = std::string());
    WZQueryCondRegex(const WZQueryCondRegex& other);
    ~WZQueryCondRegex() override;
    WZQueryCondRegex& operator=(const WZQueryCondRegex& other);
    bool operator==(const WZQueryCondRegex& other) const;
    bool operator!=(const WZQueryCondRegex& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    // Matches the one value in the worker, within WZQuery's pattern limit
    // of its own: false when the pattern does not match it, and when it was
    // refused or stopped.
    bool evaluate(const std::string& value, const WZDatabase& db) const override;

    const std::string& get_text() const { return m_text; }
    // The pattern as the worker matches it: a regular expression, case
    // ignored.
    WZPatternRun::Pattern pattern() const;

private:
    std::string m_text;
};

std::ostream& operator<<(std::ostream& os, const WZQueryCondRegex& condition);
