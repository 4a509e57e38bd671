#pragma once

#include <iosfwd>
#include <memory>
#include <string>

class QRegExp;

// Whole-text pattern tests in Qt's regular-expression and wildcard syntax.
// An invalid pattern matches no text. A WZRegExp holds its pattern compiled,
// so that testing many texts against one pattern compiles it once.
//
// Compiling and matching take what the pattern chooses: Qt's compiler
// writes out every counted repetition, also one whose "}" never comes
// ("(a{1000x){1000x" took it 13 to 25 s), rebuilds a lookahead at every
// level it nests, joins a move from every "*" to every later one, and
// recurses once per group inside a group. No reading of a pattern predicts
// that well, so a pattern that comes with a document is compiled and
// matched only in the script worker (WZPatternRun), whose deadline and
// memory cap end whatever the compiler does; the window's thread never
// compiles one.
//
// check_bounds is the cheap first refusal of a pattern (its length, its
// nesting, its counted repetitions written out), the one check of every
// pattern handed to a compiler. A refused pattern is not compiled and
// matches no text, like an invalid one.
class WZRegExp
{
public:
    // The syntax a pattern is read in: Qt's regular expressions, Qt's
    // wildcards, or the script engine's (ECMAScript) regular expressions,
    // whose character classes close differently ("[]" is an empty class).
    enum class Syntax { RegExp, Wildcard, Script };
    // The bounds: characters of the pattern; groups inside groups; the
    // pattern's size with every counted repetition written out ("a{5}" is
    // 5).
    static const int C_MaxLength = 10000;
    static const int C_MaxNesting = 100;
    static const long C_MaxSize = 10000;

    // Why the pattern would not be compiled: a sentence naming the bound it
    // passes; empty when it is within the bounds. The one check of every
    // pattern handed to a compiler: this class's, and the script engine's.
    // It reads the whole pattern, as the compilers do: past a NUL byte too.
    // Its work grows with the pattern's length alone.
    static std::string check_bounds(const std::string& pattern, Syntax syntax);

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
    // Why the pattern was not compiled (check_bounds); empty when it was.
    const std::string& get_refusal() const { return m_refusal; }
    // True when the whole of `text` matches `pattern`, read as a wildcard
    // pattern when `wildcard` is set and as a regular expression otherwise.
    // The last pattern is kept compiled (one per thread), so a loop testing
    // one pattern against many texts compiles it once. For the program's
    // own patterns: it compiles on the calling thread.
    static bool match_regex(const std::string& pattern, const std::string& text, bool wildcard, bool case_sensitive);
    // True when the whole of `text` matches the wildcard `pattern`, with case.
    static bool match_filespec(const std::string& pattern, const std::string& text);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    void compile(const std::string& pattern, bool wildcard, bool case_sensitive);

    std::string m_pattern;
    bool m_wildcard;
    bool m_caseSensitive;
    std::string m_refusal;
    // Never null; an empty expression when the pattern was refused. QRegExp
    // keeps match state in the object: a WZRegExp is used by one thread at a
    // time, and copies compile their own.
    std::unique_ptr<QRegExp> m_compiled;
};

std::ostream& operator<<(std::ostream& os, const WZRegExp& regexp);
