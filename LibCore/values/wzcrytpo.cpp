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

unsigned long long WZCrytpo::fnv1a64(const char* bytes, std::size_t size, unsigned long long hash)
{
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ULL;
    }
    return hash;
}
