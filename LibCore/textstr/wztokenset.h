#pragma once

#include <deque>
#include <iosfwd>
#include <string>

// The token stream under every parser: a lexer pushes tokens (words, numbers,
// whitespace runs, punctuation) with their line numbers at the back, and the
// parser consumes them from the front. A run of whitespace is one token " ".
// Nothing here raises: a token that is not there simply does not match.
class WZTokenSet
{
public:
    WZTokenSet();
    WZTokenSet(const WZTokenSet& other);
    virtual ~WZTokenSet();

    WZTokenSet& operator=(const WZTokenSet& other);
    bool operator==(const WZTokenSet& other) const;
    void set_defaults(bool base = true);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

    // Building (the lexer's side).
    void push_token(char ch, int line);
    void push_token(const std::string& text, int line);
    // A token that is never taken for whitespace, even when its text is a
    // single blank (the text of a quoted string or a comment).
    void push_text(std::string text, int line);
    // Each run reader appends one token (empty when the byte at pos is not of
    // its class) and returns the position after the run.
    int push_alpha(const std::string& text, int pos, bool upper, int line);
    int push_alphanum(const std::string& text, int pos, bool upper, int line);
    int push_numeric(const std::string& text, int pos, int line);
    // A run of spaces, tabs and LFs becomes one " " token; `line` counts the LFs.
    int push_whitespace(const std::string& text, int pos, int& line);
    int push_whitespace(const std::string& text, int pos);
    void remove_all();

    // Consuming (the parser's side).
    std::string pop_whitespace();
    std::string pop_token();
    bool match(const std::string& text);
    bool match(char ch);
    int get_line_no();
    std::string pop_last_whitespace();
    std::string pop_last_token();

    // Inspecting.
    int size() const;
    std::string first_token() const;
    // True when the first token was pushed by push_text.
    bool first_is_text() const;
    std::string last_token() const;
    bool is_alphabetic() const;
    bool is_numeric() const;

private:
    template <typename InClass>
    int push_run(const std::string& text, int pos, bool upper, int line, InClass in_class);
    void erase_front(std::size_t count);

    // Double-ended queues: parsers consume from the front, and erasing there
    // must not move the rest of a long token list each time.
    bool is_space(std::size_t index) const;

    std::deque<std::string> m_token;
    std::deque<int> m_lineNo;
    // Set for the tokens pushed by push_text.
    std::deque<bool> m_isText;
};

std::ostream& operator<<(std::ostream& os, const WZTokenSet& tokens);
