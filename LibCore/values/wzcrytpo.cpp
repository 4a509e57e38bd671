#include "LibCore/values/wzcrytpo.h"

#include <QCryptographicHash>
#include <QString>

std::string WZCrytpo::md5hash(const std::string& text)
{
    // The hash covers the text up to its first NUL, as stored digests
    // were made.
    const QByteArray bytes = QString::fromStdString(text.substr(0, text.find('\0'))).toLatin1();
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}
