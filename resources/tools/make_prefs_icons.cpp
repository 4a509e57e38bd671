// Draws the tab icons of the preferences pages with QPainter and writes
// them as 32 x 32 PNGs: Clock (the locale page: a clock face at ten past
// ten), DB (the database page: a stack of three discs) and the application
// logo at 32 pixels (the maths page), scaled from images/original.
//
// Not part of the build; run once by hand when an icon changes:
//   g++ -std=c++17 -fPIC resources/tools/make_prefs_icons.cpp -o /tmp/make_prefs_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_prefs_icons resources/LibGui/images resources/images

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdio>
#include <string>

#include "iconcanvas.h"

namespace {

const QColor C_Blue(21, 101, 192);
const QColor C_Grey(66, 66, 66);

void clock_face(QPainter& p)
{
    p.setPen(QPen(C_Blue, 2.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setPen(QPen(C_Grey, 1.5, Qt::SolidLine, Qt::RoundCap));
    for (int hour = 0; hour < 12; hour += 3) {
        p.save();
        p.translate(16, 16);
        p.rotate(hour * 30);
        p.drawLine(QPointF(0, -10.5), QPointF(0, -8.5));
        p.restore();
    }
    p.setPen(QPen(C_Grey, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(10.5, 12)); // ten o'clock
    p.setPen(QPen(C_Grey, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(23.5, 10)); // the tenth minute
    p.setBrush(C_Grey);
    p.drawEllipse(QPointF(16, 16), 1.5, 1.5);
}

void database(QPainter& p)
{
    p.setPen(QPen(C_Blue.darker(130), 1.5));
    for (int i = 2; i >= 0; --i) {
        const double top = 5 + i * 8;
        p.setBrush(i == 0 ? C_Blue.lighter(150) : C_Blue);
        QPainterPath side;
        side.moveTo(5, top + 4);
        side.lineTo(5, top + 10);
        side.arcTo(QRectF(5, top + 6, 22, 8), 180, 180);
        side.lineTo(27, top + 4);
        side.closeSubpath();
        p.drawPath(side);
        p.setBrush(C_Blue.lighter(150));
        p.drawEllipse(QRectF(5, top, 22, 8));
    }
}

void logo(const std::string& mathsImages)
{
    const QImage original(QString::fromStdString(mathsImages + "/original/WazeloMaths.png"));
    if (original.isNull()) {
        std::fprintf(stderr, "could not read the logo in %s/original\n", mathsImages.c_str());
        return;
    }
    const QImage small = original.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const std::string path = mathsImages + "/32/WazeloMaths.png";
    if (!small.save(QString::fromStdString(path)))
        std::fprintf(stderr, "could not write %s\n", path.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s libgui-images-folder maths-images-folder\n", argv[0]);
        return 2;
    }
    const std::string gui = argv[1];
    save_icon(gui + "/32", 32, "Clock", clock_face);
    save_icon(gui + "/32", 32, "DB", database);
    logo(argv[2]);
    return 0;
}
