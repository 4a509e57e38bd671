#include "LibCore/textstr/wzregexp.h"

#include <QRegExp>
#include <QString>
#include <ostream>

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
    // The pattern ends at its first NUL byte, as a C string would.
    m_compiled = std::make_unique<QRegExp>(QString::fromStdString(pattern),
                                           case_sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive,
                                           wildcard ? QRegExp::Wildcard : QRegExp::RegExp);
}

bool WZRegExp::matches(const std::string& text) const
{
    // The text ends at its first NUL byte, as the pattern does.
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
