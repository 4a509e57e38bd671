/*
 * Sets itself as Qt's handler for each scheme and keeps what arrives as text.
 */
#include "tests/common/urlrecorder.h"

#include <QDesktopServices>

namespace wztest {

UrlRecorder::UrlRecorder()
    : UrlRecorder({"http", "https", "mailto", "file"})
{
}

UrlRecorder::UrlRecorder(const std::vector<QString>& schemes)
    : m_schemes(schemes)
{
    // Qt finds the slot by this string at run time, so renaming open() alone still compiles.
    for (const QString& scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlRecorder::~UrlRecorder()
{
    for (const QString& scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlRecorder::open(const QUrl& url)
{
    opened.push_back(url.toString().toStdString());
}

} // namespace wztest
