/*
 * Keeps a queue of lexer tokens in three vectors that run in parallel: the token's text, its line
 * number, and a flag for text that was pushed whole. The scanning methods read one run of
 * characters from a position in a string, append it as a token and return the position after it,
 * so a caller chains them through the input. The pop and match methods then consume from the
 * front, dropping whitespace tokens on the way, while the "last" methods work from the back. Index
 * i means the same token in all three vectors, so whatever adds or removes an entry must do so in
 * each of them.
 */
#include "LibCore/textstr/wztokenset.h"

#include <cctype>
#include <ostream>
#include <utility>

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"

namespace {

// The single form in which a run of whitespace is stored; is_space recognises a token by comparing
// with it.
const char* const C_Whitespace = " ";

bool is_letter(char ch)
{
    // ASCII only, whatever the locale.
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

bool is_digit(char ch)
{
    return ch >= '0' && ch <= '9';
}

bool is_lexer_space(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n';
}

} // namespace

WZTokenSet::WZTokenSet() = default;

WZTokenSet::WZTokenSet(const WZTokenSet& other)
{
    *this = other;
}

WZTokenSet::~WZTokenSet() = default;

WZTokenSet& WZTokenSet::operator=(const WZTokenSet& other)
{
    if (this != &other) {
        m_token = other.m_token;
        m_lineNo = other.m_lineNo;
        m_isText = other.m_isText;
    }
    return *this;
}

bool WZTokenSet::operator==(const WZTokenSet& other) const
{
    return m_token == other.m_token && m_lineNo == other.m_lineNo && m_isText == other.m_isText;
}

void WZTokenSet::set_defaults(bool)
{
    remove_all();
}

std::ostream& WZTokenSet::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZTokenSet", os, indent);
    for (std::size_t i = 0; i < m_token.size(); ++i)
        dumper.add_entry("m_token", m_token[i], static_cast<int>(i));
    for (std::size_t i = 0; i < m_lineNo.size(); ++i)
        dumper.add_entry("m_lineNo", wz_int_to_string(m_lineNo[i], ""), static_cast<int>(i));
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZTokenSet& tokens)
{
    return tokens.dump(os, 0);
}

void WZTokenSet::push_token(char ch, int line)
{
    push_token(std::string(1, ch), line);
}

void WZTokenSet::push_token(const std::string& text, int line)
{
    m_token.push_back(text);
    m_lineNo.push_back(line);
    m_isText.push_back(false);
}

// The flag set here keeps a text that happens to be one space from being dropped as whitespace.
void WZTokenSet::push_text(std::string text, int line)
{
    m_token.push_back(std::move(text));
    m_lineNo.push_back(line);
    m_isText.push_back(true);
}

bool WZTokenSet::is_space(std::size_t index) const
{
    return !m_isText[index] && m_token[index] == C_Whitespace;
}

// in_class gets the character and whether the token is still empty, which lets push_numeric accept
// "-" in first place only: "-12-3" from 0 gives "-12" and returns 3. A token is pushed even when
// nothing matched or pos is out of range; it is then empty and pos comes back unchanged, so a
// caller that loops must check for progress.
template <typename InClass>
int WZTokenSet::push_run(const std::string& text, int pos, bool upper, int line, InClass in_class)
{
    std::string token;
    const int length = static_cast<int>(text.size());
    if (pos >= 0) {
        while (pos < length && in_class(text[pos], token.empty())) {
            const char ch = text[pos++];
            token += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        }
    }
    push_token(token, line);
    return pos;
}

int WZTokenSet::push_alpha(const std::string& text, int pos, bool upper, int line)
{
    return push_run(text, pos, upper, line, [](char ch, bool) { return is_letter(ch) || ch == '_'; });
}

int WZTokenSet::push_alphanum(const std::string& text, int pos, bool upper, int line)
{
    return push_run(text, pos, upper, line, [](char ch, bool) { return is_letter(ch) || is_digit(ch) || ch == '_'; });
}

int WZTokenSet::push_numeric(const std::string& text, int pos, int line)
{
    return push_run(text, pos, false, line, [](char ch, bool first) { return is_digit(ch) || (first && ch == '-'); });
}

// Unlike push_run, pushes nothing when no whitespace stands at pos.
int WZTokenSet::push_whitespace(const std::string& text, int pos, int& line)
{
    const int length = static_cast<int>(text.size());
    if (pos < 0 || pos >= length || !is_lexer_space(text[pos]))
        return pos;
    while (pos < length && is_lexer_space(text[pos])) {
        if (text[pos] == '\n')
            ++line;
        ++pos;
    }
    push_token(C_Whitespace, line);
    return pos;
}

int WZTokenSet::push_whitespace(const std::string& text, int pos)
{
    int line = 0;
    return push_whitespace(text, pos, line);
}

void WZTokenSet::remove_all()
{
    m_token.clear();
    m_lineNo.clear();
    m_isText.clear();
}

// count must not exceed the number of tokens. The remaining tokens move down, so a call costs time
// in proportion to what is left.
void WZTokenSet::erase_front(std::size_t count)
{
    m_token.erase(m_token.begin(), m_token.begin() + count);
    m_lineNo.erase(m_lineNo.begin(), m_lineNo.begin() + count);
    m_isText.erase(m_isText.begin(), m_isText.begin() + count);
}

// Gives one space per token removed, not per character scanned: a run of five blanks comes back as
// one.
std::string WZTokenSet::pop_whitespace()
{
    std::size_t count = 0;
    while (count < m_token.size() && is_space(count))
        ++count;
    erase_front(count);
    return std::string(count, ' ');
}

std::string WZTokenSet::pop_token()
{
    pop_whitespace();
    if (m_token.empty())
        return std::string();
    std::string token = std::move(m_token.front());
    erase_front(1);
    return token;
}

// Joins tokens from the front until they are as long as text, so ":" and ":" match "::", but a
// token "abc" does not match "ab". Whitespace between the tokens counts and prevents a match. On
// failure the tokens stay, except the leading whitespace, which is already gone.
bool WZTokenSet::match(const std::string& text)
{
    pop_whitespace();
    if (m_token.empty())
        return false;
    std::string joined;
    std::size_t count = 0;
    while (joined.size() < text.size() && count < m_token.size())
        joined += m_token[count++];
    if (joined != text)
        return false;
    erase_front(count);
    return true;
}

bool WZTokenSet::match(char ch)
{
    pop_whitespace();
    if (m_token.empty() || m_token.front().size() != 1 || m_token.front()[0] != ch)
        return false;
    erase_front(1);
    return true;
}

// Drops leading whitespace first, so the number belongs to the next real token; 0 when none is
// left.
int WZTokenSet::get_line_no()
{
    pop_whitespace();
    return m_lineNo.empty() ? 0 : m_lineNo.front();
}

std::string WZTokenSet::pop_last_whitespace()
{
    std::size_t count = 0;
    while (!m_token.empty() && is_space(m_token.size() - 1)) {
        m_token.pop_back();
        m_lineNo.pop_back();
        m_isText.pop_back();
        ++count;
    }
    return std::string(count, ' ');
}

std::string WZTokenSet::pop_last_token()
{
    pop_last_whitespace();
    if (m_token.empty())
        return std::string();
    std::string token = std::move(m_token.back());
    m_token.pop_back();
    m_lineNo.pop_back();
    m_isText.pop_back();
    return token;
}

int WZTokenSet::size() const
{
    return static_cast<int>(m_token.size());
}

// Does not skip whitespace, unlike last_token, so the result may be a single space.
std::string WZTokenSet::first_token() const
{
    return m_token.empty() ? std::string() : m_token.front();
}

bool WZTokenSet::first_is_text() const
{
    return !m_isText.empty() && m_isText.front();
}

std::string WZTokenSet::last_token() const
{
    for (std::size_t i = m_token.size(); i-- > 0;)
        if (!is_space(i))
            return m_token[i];
    return std::string();
}

bool WZTokenSet::is_alphabetic() const
{
    if (m_token.empty())
        return false;
    for (char ch : m_token.front())
        if (!std::isalpha(static_cast<unsigned char>(ch)))
            return false;
    return true;
}

// Accepts the form push_numeric scans: "-12" passes, "1-2" does not.
bool WZTokenSet::is_numeric() const
{
    if (m_token.empty())
        return false;
    const std::string& token = m_token.front();
    for (std::size_t i = 0; i < token.size(); ++i)
        if (!is_digit(token[i]) && !(i == 0 && token[i] == '-'))
            return false;
    return true;
}
