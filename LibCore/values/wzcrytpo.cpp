#include "LibCore/values/wzcrytpo.h"

#include <QCryptographicHash>
#include <QString>

std::string WZCrytpo::md5hash(const std::string& text)
{
    const QByteArray bytes = QString::fromUtf8(text.c_str()).toLatin1();
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}
