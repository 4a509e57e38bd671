#include "LibCore/values/wzcrytpo.h"

#include <QCryptographicHash>
#include <QString>

std::string WZCrytpo::md5hash(const std::string& text)
{
    const QByteArray bytes = QString::fromStdString(text).toLatin1();
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}
