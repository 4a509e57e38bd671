// Draws the application page's icons with QPainter and writes them as
// 32-pixel PNGs: Settings (a cog wheel) and Refresh (two arrows chasing
// each other round a circle).
//
// Not part of the build; run once by hand when an icon changes:
//   g++ -std=c++17 -fPIC resources/tools/make_page_icons.cpp -o /tmp/make_page_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_page_icons LibGui/images/32

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>
#include <cstdio>
#include <string>

#include "iconcanvas.h"

namespace {

const QColor C_Steel(84, 110, 122);
const QColor C_Green(46, 125, 50);

void settings(QPainter& p)
{
    p.translate(16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(C_Steel);
    for (int tooth = 0; tooth < 8; ++tooth) {
        p.drawRoundedRect(QRectF(-3, -15, 6, 8), 1.2, 1.2);
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 10.5, 10.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 4.5, 4.5);
}

// An arc of the circle with an arrowhead at its end, a half turn long.
void half_turn(QPainter& p, double startDegrees)
{
    const double radius = 10;
    QPainterPath arc;
    arc.arcMoveTo(QRectF(-radius, -radius, 2 * radius, 2 * radius), startDegrees);
    arc.arcTo(QRectF(-radius, -radius, 2 * radius, 2 * radius), startDegrees, 140);
    p.setPen(QPen(C_Green, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    // The head points along the arc's direction of travel (anticlockwise).
    const double end = (startDegrees + 140) * M_PI / 180.0;
    const QPointF tip(radius * std::cos(end), -radius * std::sin(end));
    const QPointF along(-std::sin(end), -std::cos(end));
    const QPointF across(std::cos(end), -std::sin(end));
    QPainterPath head;
    head.moveTo(tip + along * 5);
    head.lineTo(tip + across * 4.5);
    head.lineTo(tip - across * 4.5);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(C_Green);
    p.drawPath(head);
}

void refresh(QPainter& p)
{
    p.translate(16, 16);
    half_turn(p, 20);
    half_turn(p, 200);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <icon folder>\n", argv[0]);
        return 2;
    }
    save_icon(argv[1], 32, "Settings", settings);
    save_icon(argv[1], 32, "Refresh", refresh);
    return 0;
}
