// Draws the icons of the list, tick and field controls with QPainter and
// writes them as PNG files: tick boxes, selection marks, the expand arrow
// and the clear cross.
//
// Not part of the build; run once by hand when an icon changes:
//   g++ -std=c++17 -fPIC resources/tools/make_control_icons.cpp -o /tmp/make_control_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_control_icons resources/LibGui/images

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdio>
#include <functional>
#include <string>

#include "iconcanvas.h"

namespace {

// These have static storage, so the lambdas in main can use them without capturing anything.
const QColor C_Green(46, 125, 50);
const QColor C_Grey(120, 120, 120);
const QColor C_Red(198, 40, 40);

// Puts each icon in a subfolder named after its pixel size: folder "out", size 32 and name
// "CheckOff" give out/32/CheckOff.png. The drawing keeps to the 32-unit square whatever the size,
// as save_icon scales the painter.
void save(const std::string& folder, int size, const char* name, const std::function<void(QPainter&)>& draw)
{
    save_icon(folder + "/" + std::to_string(size), size, name, draw);
}

// The pen straddles the edge of the rectangle, so the outline reaches from 3.75 to 28.25 and stays
// inside the square.
void box(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(colour, 2.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5, 5, 22, 22), 4, 4);
}

void tick(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath fills even an open path, so the brush left by box or circle has to go or the tick
    // would become a filled triangle.
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(9, 16);
    path.lineTo(14, 21);
    path.lineTo(23, 10);
    p.drawPath(path);
}

void circle(QPainter& p, const QColor& colour, bool filled)
{
    p.setPen(QPen(colour, 2.5));
    p.setBrush(filled ? QBrush(colour) : QBrush(Qt::white));
    p.drawEllipse(QRectF(5, 5, 22, 22));
}

// Both ends serve as x and as y, so the strokes are the diagonals of a square; it is centred on
// the icon when from + to is 32.
void cross(QPainter& p, const QColor& colour, double from, double to, double width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(from, from), QPointF(to, to));
    p.drawLine(QPointF(to, from), QPointF(from, to));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s folder (with 16/ and 32/ inside)\n", argv[0]);
        // Ends before anything is drawn or written.
        return 2;
    }
    const std::string folder = argv[1];
    save(folder, 32, "CheckOff", [](QPainter& p) { box(p, C_Grey); });
    save(folder, 32, "CheckOn", [](QPainter& p) {
        box(p, C_Green);
        tick(p, C_Green);
    });
    save(folder, 32, "SelectOff", [](QPainter& p) { circle(p, C_Grey, false); });
    save(folder, 32, "SelectOn", [](QPainter& p) {
        circle(p, C_Green, true);
        tick(p, Qt::white);
    });
    save(folder, 32, "MultiSelect", [](QPainter& p) {
        for (int row = 0; row < 3; ++row) {
            p.setPen(QPen(C_Green, 2));
            p.setBrush(row < 2 ? QBrush(C_Green) : QBrush(Qt::white));
            // Squares start at 5, 14 and 23; their middle is 3 lower, which is where the line
            // beside each one runs (8, 17, 26).
            p.drawRect(QRectF(4, 5 + row * 9, 6, 6));
            p.setPen(QPen(C_Grey, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(14, 8 + row * 9), QPointF(28, 8 + row * 9));
        }
    });
    save(folder, 32, "SelectCancel", [](QPainter& p) {
        circle(p, C_Red, false);
        // Half a diagonal is about 7.1 and the round cap adds 1.5, which stays within the ring's
        // inner radius of 9.75.
        cross(p, C_Red, 11, 21, 3);
    });
    save(folder, 32, "SelectAll", [](QPainter& p) {
        for (int row = 0; row < 3; ++row) {
            p.setPen(QPen(C_Green, 2));
            p.setBrush(C_Green);
            // Bars start at 4, 13 and 22. SelectNone and SelectMid repeat this geometry, so the
            // three icons differ by colour and side lines alone.
            p.drawRect(QRectF(8, 4 + row * 9, 16, 6));
        }
    });
    save(folder, 32, "SelectNone", [](QPainter& p) {
        for (int row = 0; row < 3; ++row) {
            p.setPen(QPen(C_Grey, 2));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(8, 4 + row * 9, 16, 6));
        }
    });
    save(folder, 32, "SelectMid", [](QPainter& p) {
        for (int row = 0; row < 3; ++row) {
            const bool inside = row == 1;
            p.setPen(QPen(inside ? C_Green : C_Grey, 2));
            p.setBrush(row == 1 ? QBrush(C_Green) : QBrush(Qt::white));
            p.drawRect(QRectF(8, 4 + row * 9, 16, 6));
        }
        p.setPen(QPen(C_Green, 2.5, Qt::SolidLine, Qt::RoundCap));
        // The side lines run from the middle of the first bar (4 + 3) to that of the last (22 +
        // 3).
        p.drawLine(QPointF(4, 7), QPointF(4, 25));
        p.drawLine(QPointF(28, 7), QPointF(28, 25));
    });
    save(folder, 32, "Expand", [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(C_Grey);
        QPainterPath arrow;
        arrow.moveTo(8, 12);
        arrow.lineTo(24, 12);
        arrow.lineTo(16, 22);
        arrow.closeSubpath();
        p.drawPath(arrow);
    });
    // Drawn at half scale: the 28-unit disc comes out 14 pixels wide and the cross strokes 2
    // pixels thick.
    save(folder, 16, "Close", [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(170, 170, 170));
        p.drawEllipse(QRectF(2, 2, 28, 28));
        cross(p, Qt::white, 10, 22, 4);
    });
    return 0;
}
