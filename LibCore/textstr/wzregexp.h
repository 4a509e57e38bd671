#pragma once

#include <iosfwd>
#include <memory>
#include <string>

class QRegExp;

// Whole-text pattern tests in Qt's regular-expression and wildcard syntax.
// An invalid pattern matches no text. A WZRegExp holds its pattern compiled,
// so that testing many texts against one pattern compiles it once.
//
// What reaches the compiler is bounded (check_bounds, below): the compiler
// recurses once per group inside a group, so that a pattern of a few
// thousand nested groups overflows the stack; it writes out every counted
// repetition, so that (a{1000}){1000} takes half a minute; and its work
// grows faster than the pattern, with the moves between states it joins
// and the anchors it combines (WZRegExpWork), so that 4 999 ".*" took it
// 30 s and 730 MB. A refused pattern is not compiled and matches no text,
// like an invalid one.
class WZRegExp
{
public:
    // The syntax a pattern is read in: Qt's regular expressions, Qt's
    // wildcards, or the script engine's (ECMAScript) regular expressions,
    // whose character classes close differently ("[]" is an empty class).
    enum class Syntax { RegExp, Wildcard, Script };
    // The bounds: characters of the pattern; groups inside groups; the
    // pattern's size with every counted repetition written out ("a{5}" is
    // 5); the steps of Qt's compiler (WZRegExpWork): 100 000 are a few
    // hundred million instructions of it at most, a few times what a plain
    // text of 10 000 characters takes (140 million).
    static const int C_MaxLength = 10000;
    static const int C_MaxNesting = 100;
    static const long C_MaxSize = 10000;
    static const long C_MaxSteps = 100000;

    // Why the pattern would not be compiled: a sentence naming the bound it
    // passes; empty when it is within the bounds. The one check of every
    // pattern handed to a compiler: this class's, and the script engine's,
    // whose patterns are not held to the steps (its compiler took 30 to 50
    // ms for the forms that choke Qt's). It reads the whole pattern, as the
    // compilers do: past a NUL byte too.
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
    // The work of matching a text of `length` characters, in steps of the
    // matcher: it carries the set of the pattern's states that are alive
    // from one character to the next and tries every move out of them, so
    // each character costs up to the automaton's moves
    // (WZRegExpWork::character_steps; at least 1). A pattern with
    // back-references, or a lookahead that loops, may read the rest of the
    // text from every character: the length squared times that. 0 when the
    // pattern was refused. Callers that match many texts bound their sum.
    double match_cost(std::size_t length) const;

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
    std::string m_refusal;
    // The matcher's work per character, and whether it may read the rest
    // of the text again from each one (match_cost).
    double m_characterSteps = 0;
    bool m_rereads = false;
    // Never null; an empty expression when the pattern was refused. QRegExp
    // keeps match state in the object: a WZRegExp is used by one thread at a
    // time, and copies compile their own.
    std::unique_ptr<QRegExp> m_compiled;
};

std::ostream& operator<<(std::ostream& os, const WZRegExp& regexp);
