/*
 * Makes the picture files the image tests read and fetches the error a test has caused. One writer
 * paints with Qt and lets QImage encode the result; the other builds a PNG byte by byte, each
 * chunk getting its length and checksum from the helpers. Both throw std::runtime_error when the
 * file cannot be written, so a test does not go on without its picture.
 */
#include "tests/LibImage/picturetest.h"

#include "LibCore/error/wzerror.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdint>
#include <stdexcept>

namespace picturetest {

void write_picture(const std::string& path, int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(230, 180, 40));
    gradient.setColorAt(1, QColor(40, 90, 200));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::black, 2));
    // Drawn in from the border so that the 2 wide pen is not cut off.
    painter.drawRect(image.rect().adjusted(1, 1, -2, -2));
    painter.end();
    if (!image.save(QString::fromStdString(path), format))
        throw std::runtime_error("cannot write test picture " + path);
}

namespace {
uint32_t crc32(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        // The bracket is all ones when the low bit is 1 and zero otherwise, so the polynomial is
        // mixed in only for a 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put32(QByteArray& out, uint32_t value)
{
    // PNG wants the highest byte first: 300 becomes 0, 0, 1, 44.
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

void chunk(QByteArray& png, const char* type, const QByteArray& data)
{
    put32(png, static_cast<uint32_t>(data.size()));
    // The checksum covers type and data, whereas the length above counts the data alone.
    const QByteArray typed = QByteArray(type) + data;
    png.append(typed);
    put32(png, crc32(typed));
}
} // namespace

void write_blank_png(const std::string& path, int width, int height)
{
    QByteArray header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.append(char(1)).append(char(0)).append(char(0)).append(char(0)).append(char(0)); // 1-bit grey
    // Bits are rounded up to whole bytes: a width of 9 gives 1 + 2 = 3 bytes per row.
    const int rowBytes = 1 + (width + 7) / 8; // the filter byte, then the pixels
    const QByteArray rows(rowBytes * height, '\0');
    // qCompress gives a zlib stream after a 4-byte length.
    const QByteArray compressed = qCompress(rows, 9).mid(4);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", compressed);
    chunk(png, "IEND", QByteArray());
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        throw std::runtime_error("cannot write test picture " + path);
}

Warned take_warning()
{
    WZErrDetails* details = get_wzerror()->error_details();
    // Code and text are copied before clear_all. With nothing pending the code is 0.
    Warned result{details ? details->get_code() : 0,
                  details ? details->get_details(WZErrAspectSystem) : std::string("<nothing pending>")};
    get_wzerror()->clear_all();
    return result;
}

} // namespace picturetest
