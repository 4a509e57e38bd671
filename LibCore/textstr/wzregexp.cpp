#include "LibCore/textstr/wzregexp.h"

#include <QRegExp>
#include <QString>
#include <algorithm>
#include <ostream>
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
long repetition_at(const QString& pattern, int pos, int& close)
{
    const int end = pattern.size();
    // The digits of a count at `at`, capped at the bound; where they end.
    const auto count_at = [&pattern, end](int at, long& count) {
        count = 0;
        for (; at < end && pattern[at].unicode() >= '0' && pattern[at].unicode() <= '9'; ++at)
            count = std::min(count * 10 + (pattern[at].unicode() - '0'), WZRegExp::C_MaxSize + 1);
        return at;
    };
    long times = 0;
    int at = count_at(pos + 1, times);
    if (at == pos + 1)
        return 0;
    if (at < end && pattern[at] == QLatin1Char(',')) {
        long most = 0;
        const int after = count_at(at + 1, most);
        times = after == at + 1 ? capped_sum(times, 1) : most;
        at = after;
    }
    if (at >= end || pattern[at] != QLatin1Char('}'))
        return 0;
    close = at;
    return std::max(times, 1L);
}

// Where the class opening at `open` (its "[") ends: at its "]", or at the
// end of the pattern. A backslash takes the character after it. Qt reads a
// "]" first in the class (after an optional "^") as a member; the script
// engine, `closesAtOnce`, reads it as the end ("[]" is an empty class).
int class_end(const QString& pattern, int open, bool closesAtOnce)
{
    const int length = pattern.size();
    int i = open + 1;
    if (i < length && pattern[i] == QLatin1Char('^'))
        ++i;
    if (!closesAtOnce && i < length && pattern[i] == QLatin1Char(']'))
        ++i;
    for (; i < length && pattern[i] != QLatin1Char(']'); ++i)
        if (pattern[i] == QLatin1Char('\\'))
            ++i;
    return std::min(i, length);
}

// What the bounds read of a pattern: its characters (UTF-16 pairs are one),
// whether it nests groups too deep, and its size with every counted
// repetition written out (capped past the bound); a wildcard's size is its
// length.
struct Measure
{
    long length = 0;
    bool tooDeep = false;
    long size = 0;
};

Measure measure(const QString& pattern, WZRegExp::Syntax syntax)
{
    Measure m;
    const int end = pattern.size();
    for (int i = 0; i < end; ++i)
        if (!pattern[i].isLowSurrogate() || i == 0 || !pattern[i - 1].isHighSurrogate())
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
    for (int i = 0; i < end; ++i) {
        const char16_t c = pattern[i].unicode();
        int close = 0;
        long times = 0;
        if (c == '\\') {
            ++i;
            atom(1);
        } else if (c == '[') {
            i = class_end(pattern, i, syntax == WZRegExp::Syntax::Script);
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
        } else if (c == '{' && (times = repetition_at(pattern, i, close)) > 0) {
            Level& level = levels.back();
            level.size = capped_sum(level.size, capped_product(level.last, times - 1));
            level.last = capped_product(level.last, times);
            i = close;
        } else if (!pattern[i].isLowSurrogate()) {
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

// Why the pattern is refused; empty when it is not.
std::string bounds_refusal(const QString& pattern, WZRegExp::Syntax syntax)
{
    const Measure m = measure(pattern, syntax);
    if (m.length > WZRegExp::C_MaxLength)
        return "The pattern is longer than " + std::to_string(WZRegExp::C_MaxLength) + " characters.";
    if (m.tooDeep)
        return "The pattern nests groups deeper than " + std::to_string(WZRegExp::C_MaxNesting) + ".";
    if (m.size > WZRegExp::C_MaxSize)
        return "The pattern is larger than " + std::to_string(WZRegExp::C_MaxSize)
               + " characters with its counted repetitions written out.";
    return std::string();
}

} // namespace

std::string WZRegExp::check_bounds(const std::string& pattern, Syntax syntax)
{
    return bounds_refusal(QString::fromStdString(pattern), syntax);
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
    const Syntax syntax = wildcard ? Syntax::Wildcard : Syntax::RegExp;
    // The check reads the very text the compiler is given: all of it (a NUL
    // byte is a character like any other), a byte that is no UTF-8 one
    // character (U+FFFD).
    const QString text = QString::fromStdString(pattern);
    m_refusal = bounds_refusal(text, syntax);
    if (!m_refusal.empty()) {
        m_compiled = std::make_unique<QRegExp>();
        return;
    }
    m_compiled = std::make_unique<QRegExp>(text, case_sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive,
                                           wildcard ? QRegExp::Wildcard : QRegExp::RegExp);
}

bool WZRegExp::matches(const std::string& text) const
{
    if (!m_refusal.empty())
        return false;
    return m_compiled->exactMatch(QString::fromStdString(text));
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
