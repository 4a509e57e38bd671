/*
 * Loads the whole picture through QImage to take its size; the pixels go when the constructor
 * returns.
 */
#include "LibGui/qt/wzimageinformation.h"

#include <QImage>
#include <QString>

WZImageInformation::WZImageInformation(const std::string& file)
    : m_file(file)
    , m_width(0)
    , m_height(0)
{
    const QImage image(QString::fromStdString(file));
    m_width = image.width();
    m_height = image.height();
}
