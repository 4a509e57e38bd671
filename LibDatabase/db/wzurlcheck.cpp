#include "LibDatabase/db/wzurlcheck.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <vector>

namespace {
const char* const C_Indent = "    ";

// The text broken into lines of at most `width` characters (UTF-8 code
// points).
std::string in_lines(const std::string& text, std::size_t width)
{
    std::string lines;
    std::size_t chars = 0;
    for (const char c : text) {
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts && chars == width) {
            lines += '\n';
            chars = 0;
        }
        lines += c;
        chars += starts ? 1 : 0;
    }
    return lines;
}

// The host in lines of at most `width` characters, each broken after a
// dot (a run without a dot longer than a line is broken inside), filled
// from the end, so that the labels its owner registered stand together on
// the last line when they fit one.
std::string host_lines(const std::string& host, std::size_t width)
{
    std::vector<std::string> pieces;
    for (std::size_t from = 0; from < host.size();) {
        const std::size_t dot = host.find('.', from);
        const std::size_t end = dot == std::string::npos ? host.size() : dot + 1;
        const std::size_t length = std::min(end - from, width);
        pieces.push_back(host.substr(from, length));
        from += length;
    }
    std::string lines;
    std::string line;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        if (!line.empty() && line.size() + piece->size() > width) {
            lines.insert(0, "\n" + line);
            line.clear();
        }
        line.insert(0, *piece);
    }
    return line + lines;
}

// Each line of the text set in, so that what the question names stands
// apart from its words.
std::string indented(const std::string& lines)
{
    std::string set = C_Indent;
    for (const char c : lines) {
        set += c;
        if (c == '\n')
            set += C_Indent;
    }
    return set;
}

bool is_mail(const QUrl& url)
{
    return url.scheme().toLower() == QLatin1String("mailto");
}

// The longest line of a host's lines: a label (at most 63 characters) and
// its dot.
const std::size_t C_HostLineChars = 64;
} // namespace

std::string WZUrlCheck::refusal(const QUrl& url, bool mail)
{
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!url.isValid() || (!web && !(mail && scheme == QLatin1String("mailto"))))
        return mail ? "only http, https and mailto addresses are opened." : "only http and https addresses are opened.";
    if (web && url.host().isEmpty())
        return "a web address without a host is not opened.";
    return std::string();
}

QUrl WZUrlCheck::mail_fields_only(const QUrl& url)
{
    if (url.scheme().toLower() != QLatin1String("mailto"))
        return url;
    QString recipients = url.path(QUrl::FullyDecoded);
    const int cut = recipients.indexOf(QRegularExpression(QStringLiteral("[?&#\\x00-\\x1f]")));
    if (cut >= 0)
        recipients.truncate(cut);
    QStringList kept;
    bool subject = false, body = false;
    for (const QString& field : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QString name = QUrl::fromPercentEncoding(field.section(QLatin1Char('='), 0, 0).toUtf8()).toLower();
        bool& seen = name == QLatin1String("subject") ? subject : body;
        if ((name == QLatin1String("subject") || name == QLatin1String("body")) && !seen) {
            seen = true;
            kept << field;
        }
    }
    QUrl clean;
    clean.setScheme(QStringLiteral("mailto"));
    clean.setPath(recipients, QUrl::DecodedMode);
    if (!kept.isEmpty())
        clean.setQuery(kept.join(QLatin1Char('&')), QUrl::TolerantMode);
    return clean;
}

std::string WZUrlCheck::shown_host(const QUrl& url)
{
    // The encoded forms are plain ASCII: a control, a bidirectional mark or a
    // look-alike letter of another script shows as what it is.
    if (is_mail(url))
        return url.path(QUrl::FullyEncoded).toStdString();
    std::string host = url.host(QUrl::FullyEncoded).toStdString();
    // An IPv6 address keeps its brackets, so that its port stands apart.
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    if (url.port() >= 0)
        host += ":" + std::to_string(url.port());
    return host;
}

std::string WZUrlCheck::registered_part(const QUrl& url)
{
    if (is_mail(url))
        return std::string();
    std::string host = url.host(QUrl::FullyEncoded).toStdString();
    // QUrl writes every IPv4 address as four numbers, an IPv6 one with ":".
    if (host.find(':') != std::string::npos
        || (!host.empty() && host.find_first_not_of("0123456789.") == std::string::npos))
        return std::string();
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    // The public suffix from the list Qt carries ("" when the last label is
    // no known suffix: then it is the suffix, as browsers take it). The
    // list's one public reader in Qt 5.15 is marked as going.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QString suffix = url.topLevelDomain(QUrl::FullyEncoded);
    QT_WARNING_POP
    const std::size_t kept = std::max<std::size_t>(1, static_cast<std::size_t>(suffix.count(QLatin1Char('.')))) + 1;
    std::size_t start = host.size();
    for (std::size_t labels = 0; labels < kept; ++labels) {
        const std::size_t dot = start == 0 ? std::string::npos : host.rfind('.', start - 1);
        if (dot == std::string::npos)
            return std::string();
        start = dot;
    }
    return host.substr(start + 1);
}

std::string WZUrlCheck::question(const std::string& script, const QUrl& url, const std::string& shown)
{
    const std::string host = shown_host(url);
    if (host.size() > C_MaxHostChars)
        return std::string();
    std::string where;
    if (is_mail(url)) {
        where = "asks to write another mail, to:\n" + indented(in_lines(host, C_QuestionLineChars));
    } else {
        const std::string registered = registered_part(url);
        where = registered.empty() ? "asks to open another address, on the host:\n"
                                   : "asks to open another address, on the host ending in:\n"
                                         + indented("\xE2\x80\xA6" + registered) + "\nThe whole host:\n";
        where += indented(host_lines(host, C_HostLineChars));
    }
    return "The script \"" + script + "\"\n" + where + "\n\nThe address:\n"
           + indented(in_lines(shown, C_QuestionLineChars)) + "\n\nOpen it?";
}
