#pragma once

#include <iosfwd>
#include <memory>
#include <string>

class QRegExp;

// Whole-text pattern tests in Qt's regular-expression and wildcard syntax.
// An invalid pattern matches no text. A WZRegExp holds its pattern compiled,
// so that testing many texts against one pattern compiles it once.
class WZRegExp
{
public:
    // The empty regular expression, with case: it matches the empty text.
    WZRegExp();
    // Compiles `pattern`, read as a wildcard pattern when `wildcard` is set
    // and as a regular expression otherwise.
    WZRegExp(const std::string& pattern, bool wildcard, bool case_sensitive);
    WZRegExp(const WZRegExp& other);
    virtual ~WZRegExp();

    WZRegExp& operator=(const WZRegExp& other);
    // Equal when pattern, syntax and case rule are.
    bool operator==(const WZRegExp& other) const;
    // Back to the empty regular expression, with case.
    void set_defaults(bool base = true);

    // True when the whole of `text` matches.
    bool matches(const std::string& text) const;
    const std::string& get_pattern() const { return m_pattern; }
    bool is_wildcard() const { return m_wildcard; }
    bool is_case_sensitive() const { return m_caseSensitive; }

    // True when the whole of `text` matches `pattern`, read as a wildcard
    // pattern when `wildcard` is set and as a regular expression otherwise.
    // The last pattern is kept compiled (one per thread), so a loop testing
    // one pattern against many texts compiles it once.
    static bool match_regex(const std::string& pattern, const std::string& text, bool wildcard, bool case_sensitive);
    // True when the whole of `text` matches the wildcard `pattern`, with case.
    static bool match_filespec(const std::string& pattern, const std::string& text);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    void compile(const std::string& pattern, bool wildcard, bool case_sensitive);

    std::string m_pattern;
    bool m_wildcard;
    bool m_caseSensitive;
    // Never null. QRegExp keeps match state in the object: a WZRegExp is
    // used by one thread at a time, and copies compile their own.
    std::unique_ptr<QRegExp> m_compiled;
};

std::ostream& operator<<(std::ostream& os, const WZRegExp& regexp);
