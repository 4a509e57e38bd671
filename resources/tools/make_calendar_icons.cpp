// Draws the calendar window's icon with QPainter and writes it as a PNG
// below the given folder: a calendar page (red top band, two rings, a grid
// of days with one marked) at 64 pixels.
//
// Not part of the build; run once by hand when the picture changes:
//   g++ -std=c++17 -fPIC resources/tools/make_calendar_icons.cpp -o /tmp/make_calendar_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_calendar_icons resources/LibGui/images

#include "resources/tools/iconcanvas.h"

#include <QtGui/QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const std::string dir = argc > 1 ? argv[1] : "resources/LibGui/images";
    save_icon(dir, 64, "wzcalendar", [](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 70), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(3.5, 5.5, 25, 23), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 50, 50));
        p.drawRect(QRectF(4, 6, 24, 6));
        p.setBrush(QColor(60, 60, 70));
        p.drawRoundedRect(QRectF(9, 3, 2, 6), 1, 1);
        p.drawRoundedRect(QRectF(21, 3, 2, 6), 1, 1);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col) {
                p.setBrush(row == 1 && col == 2 ? QColor(230, 180, 30) : QColor(170, 170, 180));
                p.drawRect(QRectF(6.5 + col * 5.5, 14.5 + row * 4.5, 3.5, 3));
            }
        }
    });
    return 0;
}
