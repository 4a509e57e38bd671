#pragma once

#include <iosfwd>
#include <string>

// Whole-text pattern tests in Qt's regular-expression and wildcard syntax.
// An invalid pattern matches no text.
class WZRegExp
{
public:
    WZRegExp();
    WZRegExp(const WZRegExp& other);
    virtual ~WZRegExp();

    WZRegExp& operator=(const WZRegExp& other);
    bool operator==(const WZRegExp& other) const;
    void set_defaults(bool base = true);

    // True when the whole of `text` matches `pattern`, read as a wildcard
    // pattern when `wildcard` is set and as a regular expression otherwise.
    static bool match_regex(const std::string& pattern, const std::string& text, bool wildcard, bool case_sensitive);
    // True when the whole of `text` matches the wildcard `pattern`, with case.
    static bool match_filespec(const std::string& pattern, const std::string& text);

    virtual std::ostream& dump(std::ostream& os, int indent) const;
};

std::ostream& operator<<(std::ostream& os, const WZRegExp& regexp);
