#include "LibDatabase/db/wzurlcheck.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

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
