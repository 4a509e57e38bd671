#include "LibCore/textstr/wzregexp.h"

#include <QRegExp>
#include <QString>
#include <ostream>

namespace {

bool exact_match(const std::string& pattern, const std::string& text, QRegExp::PatternSyntax syntax,
                 Qt::CaseSensitivity sensitivity)
{
    // Both texts end at their first NUL byte, as C strings would.
    QRegExp expression(QString::fromUtf8(pattern.c_str()), sensitivity, syntax);
    return expression.exactMatch(QString::fromUtf8(text.c_str()));
}

} // namespace

WZRegExp::WZRegExp() = default;
WZRegExp::WZRegExp(const WZRegExp&)
{
}
WZRegExp::~WZRegExp() = default;

WZRegExp& WZRegExp::operator=(const WZRegExp&)
{
    return *this;
}

bool WZRegExp::operator==(const WZRegExp&) const
{
    return true;
}

void WZRegExp::set_defaults(bool)
{
}

bool WZRegExp::match_regex(const std::string& pattern, const std::string& text, bool wildcard, bool case_sensitive)
{
    return exact_match(pattern, text, wildcard ? QRegExp::Wildcard : QRegExp::RegExp,
                       case_sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

bool WZRegExp::match_filespec(const std::string& pattern, const std::string& text)
{
    return exact_match(pattern, text, QRegExp::Wildcard, Qt::CaseSensitive);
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
