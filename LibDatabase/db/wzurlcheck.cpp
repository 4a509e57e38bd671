#include "LibDatabase/db/wzurlcheck.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace {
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

bool is_mail(const QUrl& url)
{
    return url.scheme().toLower() == QLatin1String("mailto");
}
} // namespace

bool WZUrlCheck::is_allowed(const QUrl& url, bool mail)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || (mail && scheme == "mailto");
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
    std::string host = is_mail(url) ? url.path(QUrl::FullyEncoded).toStdString()
                                    : url.host(QUrl::FullyEncoded).toStdString();
    if (!is_mail(url) && url.port() >= 0)
        host += ":" + std::to_string(url.port());
    return host;
}

std::string WZUrlCheck::question(const std::string& script, const QUrl& url, const std::string& shown)
{
    const std::string host = shown_host(url);
    if (host.size() > C_MaxHostChars)
        return std::string();
    const std::string asks = is_mail(url) ? "\" asks to write another mail, to:\n"
                                          : "\" asks to open another address, on the host:\n";
    return "The script \"" + script + asks + (host.empty() ? "(none)" : in_lines(host, C_QuestionLineChars))
           + "\n\nThe address:\n" + in_lines(shown, C_QuestionLineChars) + "\n\nOpen it?";
}
