// Draws the icons of the maths main window with QPainter and writes them as
// PNG files: the zoom buttons (ZoomIn, ZoomOut, ZoomAll), Set exercises
// (a pencil over a sheet of sums), the Finished flag and the utility Menu
// (three bars, a LibGui picture at 32 pixels and, for the set-up wizard's
// instructions, at 16).
//
// Not part of the build; run once by hand when an icon changes:
//   g++ -std=c++17 -fPIC resources/tools/make_main_icons.cpp -o /tmp/make_main_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_main_icons resources/images LibGui/images
// The window icon images/original/WazeloMaths.png is the logo of make_logo.cpp.

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdio>
#include <functional>
#include <string>

#include "iconcanvas.h"

namespace {

const QColor C_Blue(21, 101, 192);
const QColor C_Green(46, 125, 50);
const QColor C_Grey(66, 66, 66);

void save(const std::string& folder, const std::string& sub, int size, const char* name,
          const std::function<void(QPainter&)>& draw)
{
    save_icon(folder + "/" + sub, size, name, draw);
}

// A magnifying glass; `sign` draws inside its lens.
void lens(QPainter& p, const std::function<void(QPainter&)>& sign)
{
    p.setPen(QPen(C_Grey, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(28, 28));
    p.setPen(QPen(C_Blue, 3));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(13, 13), 10, 10);
    p.setPen(QPen(C_Blue, 3, Qt::SolidLine, Qt::RoundCap));
    sign(p);
}

void zoom_in(QPainter& p)
{
    lens(p, [](QPainter& q) {
        q.drawLine(QPointF(8, 13), QPointF(18, 13));
        q.drawLine(QPointF(13, 8), QPointF(13, 18));
    });
}

void zoom_out(QPainter& p)
{
    lens(p, [](QPainter& q) { q.drawLine(QPointF(8, 13), QPointF(18, 13)); });
}

// The lens over four corner marks: fit everything.
void zoom_all(QPainter& p)
{
    lens(p, [](QPainter& q) {
        q.setPen(QPen(C_Blue, 2, Qt::SolidLine, Qt::RoundCap));
        q.drawRect(QRectF(8.5, 8.5, 9, 9));
    });
}

// A sheet with lines of sums and a pencil across it.
void set_exercise(QPainter& p)
{
    p.setPen(QPen(C_Grey, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 3, 19, 26));
    p.setPen(QPen(C_Blue, 2, Qt::SolidLine, Qt::RoundCap));
    for (int y = 9; y <= 23; y += 7) {
        p.drawLine(QPointF(7, y), QPointF(11, y));
        p.drawLine(QPointF(9, y - 2), QPointF(9, y + 2));
        p.drawLine(QPointF(14, y), QPointF(19, y));
    }
    p.save();
    p.translate(24, 20);
    p.rotate(40);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 193, 7));
    p.drawRect(QRectF(-2.5, -12, 5, 18));
    p.setBrush(QColor(120, 80, 40));
    QPainterPath tip;
    tip.moveTo(-2.5, 6);
    tip.lineTo(2.5, 6);
    tip.lineTo(0, 11);
    tip.closeSubpath();
    p.drawPath(tip);
    p.restore();
}

// A chequered flag on a pole.
void finished(QPainter& p)
{
    p.setPen(QPen(C_Grey, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 4), QPointF(6, 29));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 5; ++col) {
            p.setBrush(((row + col) % 2) != 0 ? QColor(Qt::white) : C_Green);
            p.drawRect(QRectF(7 + col * 4.5, 5 + row * 4, 4.5, 4));
        }
    p.setPen(QPen(C_Grey, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(7, 5, 22.5, 16));
}

void menu(QPainter& p)
{
    p.setPen(QPen(C_Grey, 4, Qt::SolidLine, Qt::RoundCap));
    for (int y = 8; y <= 24; y += 8)
        p.drawLine(QPointF(6, y), QPointF(26, y));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s maths-images-folder libgui-images-folder\n", argv[0]);
        return 2;
    }
    const std::string maths = argv[1];
    save(maths, "32", 32, "ZoomIn", zoom_in);
    save(maths, "32", 32, "ZoomOut", zoom_out);
    save(maths, "32", 32, "ZoomAll", zoom_all);
    save(maths, "32", 32, "SetExercise", set_exercise);
    save(maths, "original", 64, "Finished", finished);
    save(argv[2], "32", 32, "Menu", menu);
    save(argv[2], "16", 16, "Menu", menu);
    return 0;
}
