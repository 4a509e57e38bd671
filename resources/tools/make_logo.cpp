// Draws the program's logo (a rounded tile with a plus, a times sign and
// the figure 2) with QPainter and writes it as a 128 x 128 PNG.
//
// Not part of the build; run once by hand when the logo changes:
//   g++ -std=c++17 -fPIC resources/tools/make_logo.cpp -o /tmp/make_logo \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_logo resources/images/128/WazeloMaths.png

#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s output.png\n", argv[0]);
        return 2;
    }
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient tile(0, 0, 0, 128);
    tile.setColorAt(0, QColor(52, 152, 219));
    tile.setColorAt(1, QColor(31, 97, 141));
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(4, 4, 120, 120), 24, 24);
    p.fillPath(rounded, tile);
    p.setPen(QPen(QColor(255, 255, 255), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(24, 40, 56, 40);
    p.drawLine(40, 24, 40, 56);
    p.drawLine(76, 28, 100, 52);
    p.drawLine(100, 28, 76, 52);
    QFont font("Sans", 44, QFont::Bold);
    p.setFont(font);
    p.setPen(QColor(255, 214, 64));
    p.drawText(QRectF(4, 60, 120, 64), Qt::AlignCenter, "2");
    p.end();
    return image.save(argv[1]) ? 0 : 1;
}
