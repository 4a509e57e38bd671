// The drawing canvas the icon tools share: an icon is drawn on a 32-unit
// square, scaled to the pixel size asked for, and written as a PNG file.
#pragma once

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cstdio>
#include <functional>
#include <string>

// Draws `name` at `size` pixels and writes it as `dir`/`name`.png, making
// the folder when it is missing; says so on stderr when the write fails.
inline void save_icon(const std::string& dir, int size, const char* name, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    p.end();
    QDir().mkpath(QString::fromStdString(dir));
    const std::string path = dir + "/" + name + ".png";
    if (!image.save(QString::fromStdString(path)))
        std::fprintf(stderr, "could not write %s\n", path.c_str());
}
