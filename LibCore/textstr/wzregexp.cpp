#include "LibCore/textstr/wzregexp.h"

#include "LibCore/textstr/wznumber.h"

#include <QRegExp>
#include <QString>
#include <algorithm>
#include <ostream>
#include <string_view>
#include <vector>

const int WZRegExp::C_MaxLength;
const int WZRegExp::C_MaxNesting;
const long WZRegExp::C_MaxSize;

namespace {

// Sizes above the bound are all alike: the sums and products stop there.
long capped_sum(long a, long b)
{
    return std::min(a + b, WZRegExp::C_MaxSize + 1);
}

long capped_product(long a, long b)
{
    return a > 0 && b > (WZRegExp::C_MaxSize + 1) / a ? WZRegExp::C_MaxSize + 1
                                                      : std::min(a * b, WZRegExp::C_MaxSize + 1);
}

// A counted repetition "{n}", "{n,}" or "{n,m}" at `pos` (its "{"): how many
// times it writes out the atom before it (n + 1 for "{n,}", which adds a
// loop), and where it ends; 0 when the text there is no repetition.
long repetition_at(const std::string& pattern, std::size_t end, std::size_t pos, std::size_t& close)
{
    // The digits of a count at `at`, capped at the bound; where they end.
    const auto count_at = [&pattern, end](std::size_t at, long& count) {
        unsigned long value = 0;
        const std::size_t taken = wz_read_integer(std::string_view(pattern).substr(at, end - at), value);
        count = static_cast<long>(std::min<unsigned long>(value, WZRegExp::C_MaxSize + 1));
        return at + taken;
    };
    long times = 0;
    std::size_t at = count_at(pos + 1, times);
    if (at == pos + 1)
        return 0;
    if (at < end && pattern[at] == ',') {
        long most = 0;
        const std::size_t after = count_at(at + 1, most);
        times = after == at + 1 ? capped_sum(times, 1) : most;
        at = after;
    }
    if (at >= end || pattern[at] != '}')
        return 0;
    close = at;
    return std::max(times, 1L);
}

// Where the character class opening at `pos` (its "[") ends: at its "]",
// or at the end of the pattern. Qt reads a "]" first in the class (after an
// optional "^") as a member; the script engine reads it as the end.
std::size_t class_end(const std::string& pattern, std::size_t end, std::size_t pos, WZRegExp::Syntax syntax)
{
    std::size_t i = pos + 1;
    if (i < end && pattern[i] == '^')
        ++i;
    if (syntax == WZRegExp::Syntax::RegExp && i < end && pattern[i] == ']')
        ++i;
    for (; i < end && pattern[i] != ']'; ++i)
        if (pattern[i] == '\\')
            ++i;
    return std::min(i, end);
}

// Whether a regular expression holds a back-reference ("\\1" to "\\9")
// outside its character classes.
bool has_back_references(const std::string& pattern)
{
    const std::size_t end = std::min(pattern.find('\0'), pattern.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (pattern[i] == '[')
            i = class_end(pattern, end, i, WZRegExp::Syntax::RegExp);
        else if (pattern[i] == '\\' && i + 1 < end && pattern[i + 1] >= '1' && pattern[i + 1] <= '9')
            return true;
        else if (pattern[i] == '\\')
            ++i;
    }
    return false;
}

} // namespace

namespace {
// What the bounds read of a pattern: its characters, whether it nests
// groups too deep, and its size with every counted repetition written out
// (capped past the bound); a wildcard's size is its length.
struct Measure
{
    long length = 0;
    bool tooDeep = false;
    long size = 0;
};

Measure measure(const std::string& pattern, WZRegExp::Syntax syntax)
{
    // The compilers read the pattern up to its first NUL byte; characters
    // are counted in UTF-8 (continuation bytes are no characters of their
    // own, and every character of the syntax is ASCII).
    Measure m;
    const std::size_t end = std::min(pattern.find('\0'), pattern.size());
    for (std::size_t i = 0; i < end; ++i)
        if ((static_cast<unsigned char>(pattern[i]) & 0xC0) != 0x80)
            ++m.length;
    if (m.length > WZRegExp::C_MaxLength || syntax == WZRegExp::Syntax::Wildcard) {
        m.size = m.length; // no groups and no counted repetitions
        return m;
    }
    // One level per open group: its size so far and that of its last atom,
    // which a repetition after it multiplies.
    struct Level
    {
        long size = 0;
        long last = 0;
    };
    std::vector<Level> levels(1);
    const auto atom = [&levels](long size) {
        levels.back().size = capped_sum(levels.back().size, size);
        levels.back().last = size;
    };
    for (std::size_t i = 0; i < end; ++i) {
        const char c = pattern[i];
        std::size_t close = 0;
        long times = 0;
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80)
            continue;
        if (c == '\\') {
            ++i;
            atom(1);
        } else if (c == '[') {
            i = class_end(pattern, end, i, syntax);
            atom(1);
        } else if (c == '(') {
            levels.emplace_back();
            if (static_cast<int>(levels.size()) - 1 > WZRegExp::C_MaxNesting) {
                m.tooDeep = true;
                return m;
            }
        } else if (c == ')' && levels.size() > 1) {
            const long group = std::max(levels.back().size, 1L);
            levels.pop_back();
            atom(group);
        } else if (c == '|') {
            levels.back().last = 0;
        } else if (c == '{' && (times = repetition_at(pattern, end, i, close)) > 0) {
            Level& level = levels.back();
            level.size = capped_sum(level.size, capped_product(level.last, times - 1));
            level.last = capped_product(level.last, times);
            i = close;
        } else {
            atom(1);
        }
        if (levels.back().size > WZRegExp::C_MaxSize)
            break;
    }
    // Groups left open count as closed.
    while (levels.size() > 1) {
        const long group = levels.back().size;
        levels.pop_back();
        atom(group);
    }
    m.size = levels.back().size;
    return m;
}
} // namespace

std::string WZRegExp::check_bounds(const std::string& pattern, Syntax syntax)
{
    const Measure m = measure(pattern, syntax);
    if (m.length > C_MaxLength)
        return "The pattern is longer than " + std::to_string(C_MaxLength) + " characters.";
    if (m.tooDeep)
        return "The pattern nests groups deeper than " + std::to_string(C_MaxNesting) + ".";
    if (m.size > C_MaxSize)
        return "The pattern is larger than " + std::to_string(C_MaxSize)
               + " characters with its counted repetitions written out.";
    return std::string();
}

WZRegExp::WZRegExp()
    : WZRegExp(std::string(), false, true)
{
}

WZRegExp::WZRegExp(const std::string& pattern, bool wildcard, bool case_sensitive)
{
    compile(pattern, wildcard, case_sensitive);
}

WZRegExp::WZRegExp(const WZRegExp& other)
    : WZRegExp(other.m_pattern, other.m_wildcard, other.m_caseSensitive)
{
}

WZRegExp::~WZRegExp() = default;

WZRegExp& WZRegExp::operator=(const WZRegExp& other)
{
    if (this == &other)
        return *this;
    compile(other.m_pattern, other.m_wildcard, other.m_caseSensitive);
    return *this;
}

bool WZRegExp::operator==(const WZRegExp& other) const
{
    return m_pattern == other.m_pattern && m_wildcard == other.m_wildcard && m_caseSensitive == other.m_caseSensitive;
}

void WZRegExp::set_defaults(bool)
{
    compile(std::string(), false, true);
}

void WZRegExp::compile(const std::string& pattern, bool wildcard, bool case_sensitive)
{
    m_pattern = pattern;
    m_wildcard = wildcard;
    m_caseSensitive = case_sensitive;
    m_refusal = check_bounds(pattern, wildcard ? Syntax::Wildcard : Syntax::RegExp);
    m_backReferences = !wildcard && m_refusal.empty() && has_back_references(pattern);
    m_size = m_refusal.empty() ? measure(pattern, wildcard ? Syntax::Wildcard : Syntax::RegExp).size : 0;
    if (!m_refusal.empty()) {
        m_compiled = std::make_unique<QRegExp>();
        return;
    }
    // The pattern ends at its first NUL byte, as a C string would.
    m_compiled = std::make_unique<QRegExp>(QString::fromStdString(pattern),
                                           case_sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive,
                                           wildcard ? QRegExp::Wildcard : QRegExp::RegExp);
}

bool WZRegExp::matches(const std::string& text) const
{
    if (!m_refusal.empty())
        return false;
    // The text ends at its first NUL byte, as the pattern does.
    return m_compiled->exactMatch(QString::fromStdString(text));
}

double WZRegExp::match_cost(std::size_t length) const
{
    if (!m_refusal.empty())
        return 0;
    const double characters = static_cast<double>(length);
    const double perCharacter = static_cast<double>(std::max(m_size, 1L));
    return (m_backReferences ? characters * characters : characters) * perCharacter;
}

bool WZRegExp::match_regex(const std::string& pattern, const std::string& text, bool wildcard, bool case_sensitive)
{
    thread_local WZRegExp t_last;
    if (t_last.m_pattern != pattern || t_last.m_wildcard != wildcard || t_last.m_caseSensitive != case_sensitive)
        t_last.compile(pattern, wildcard, case_sensitive);
    return t_last.matches(text);
}

bool WZRegExp::match_filespec(const std::string& pattern, const std::string& text)
{
    return match_regex(pattern, text, /*wildcard=*/true, /*case_sensitive=*/true);
}

std::ostream& WZRegExp::dump(std::ostream& os, int indent) const
{
    if (indent > 0)
        os << std::string(static_cast<std::size_t>(indent) * 4, ' ');
    os << "WZRegExp\n";
    os.flush();
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZRegExp& regexp)
{
    return regexp.dump(os, 0);
}
