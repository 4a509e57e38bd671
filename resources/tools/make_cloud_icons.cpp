// Draws the cloud pictures with QPainter and writes them as 32 x 32 PNGs:
// the cloud settings tab's Cloud (a plain blue cloud) and the cloud status
// button's states on the same cloud: CloudOK (a green tick), CloudPush (an
// orange up arrow: a push is due), CloudUp and CloudDown (white arrows: a
// transfer runs), CloudInit (three dots: starting), CloudOff (a grey
// cloud struck through in red) and CloudUnread (a yellow "!": a copy of
// another device does not read). The set-up wizard's buttons use CloudDown.
//
// Not part of the build; run once by hand when the icons change:
//   g++ -std=c++17 -fPIC resources/tools/make_cloud_icons.cpp -o /tmp/make_cloud_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_cloud_icons LibGui/images/32

#include "iconcanvas.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>

#include <cstdio>

namespace {

const QColor C_Blue(30, 110, 200);
const QColor C_Grey(150, 150, 150);

void cloud(QPainter& p, const QColor& fill)
{
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    shape.addEllipse(QRectF(3, 13, 12, 12));
    shape.addEllipse(QRectF(8, 6, 14, 14));
    shape.addEllipse(QRectF(17, 11, 12, 12));
    shape.addRoundedRect(QRectF(8, 16, 16, 9), 3, 3);
    p.setPen(QPen(fill.darker(140), 1.2));
    p.setBrush(fill);
    p.drawPath(shape.simplified());
}

// An arrow on the cloud, pointing up or down.
void arrow(QPainter& p, bool up, const QColor& colour)
{
    const double tip = up ? 10 : 24;
    const double base = up ? 24 : 10;
    const double head = up ? 15 : 19;
    p.setPen(QPen(colour, 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(16, base), QPointF(16, tip));
    p.drawPolyline(QPolygonF({QPointF(11.5, head), QPointF(16, tip), QPointF(20.5, head)}));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    save_icon(dir, 32, "Cloud", [](QPainter& p) { cloud(p, C_Blue); });
    save_icon(dir, 32, "CloudOK", [](QPainter& p) {
        cloud(p, C_Blue);
        p.setPen(QPen(QColor(60, 200, 90), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(10.5, 17), QPointF(14.5, 21), QPointF(22, 12.5)}));
    });
    save_icon(dir, 32, "CloudPush", [](QPainter& p) {
        cloud(p, C_Blue);
        arrow(p, true, QColor(255, 150, 20));
    });
    save_icon(dir, 32, "CloudUp", [](QPainter& p) {
        cloud(p, C_Blue);
        arrow(p, true, Qt::white);
    });
    save_icon(dir, 32, "CloudDown", [](QPainter& p) {
        cloud(p, C_Blue);
        arrow(p, false, Qt::white);
    });
    save_icon(dir, 32, "CloudInit", [](QPainter& p) {
        cloud(p, C_Blue);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (double x : {11.0, 16.0, 21.0})
            p.drawEllipse(QPointF(x, 18), 1.8, 1.8);
    });
    save_icon(dir, 32, "CloudUnread", [](QPainter& p) {
        cloud(p, C_Blue);
        const QColor yellow(255, 205, 40);
        p.setPen(QPen(yellow.darker(160), 1));
        p.setBrush(yellow);
        p.drawRoundedRect(QRectF(13.5, 8.5, 5, 11), 2.5, 2.5);
        p.drawEllipse(QPointF(16, 22.5), 2.6, 2.6);
    });
    save_icon(dir, 32, "CloudOff", [](QPainter& p) {
        cloud(p, C_Grey);
        p.setPen(QPen(QColor(210, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 27), QPointF(26, 5));
    });
    return 0;
}
