// Draws the icons of the practice-run window, the exercise list and the
// exercise editor with QPainter and writes them as PNG files: the answer
// marks (Tick, Cross), the pace runner, the reminder clock (Schedule) and
// the name reset arrow (Undo).
//
// Not part of the build; run once by hand when an icon changes:
//   g++ -std=c++17 -fPIC resources/tools/make_practice_icons.cpp -o /tmp/make_practice_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_practice_icons resources/images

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

const QColor C_Green(46, 125, 50);
const QColor C_Red(198, 40, 40);
const QColor C_Blue(21, 101, 192);
const QColor C_Orange(239, 108, 0);

// Draws on a 32-unit square scaled to `size` pixels.
void save(const std::string& folder, int size, const char* name, const std::function<void(QPainter&)>& draw)
{
    save_icon(folder + "/" + std::to_string(size), size, name, draw);
}

void tick(QPainter& p)
{
    p.setPen(QPen(C_Green, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(6, 17);
    path.lineTo(13, 24);
    path.lineTo(26, 8);
    p.drawPath(path);
}

void cross(QPainter& p)
{
    p.setPen(QPen(C_Red, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(24, 24));
    p.drawLine(QPointF(24, 8), QPointF(8, 24));
}

// A figure in mid-stride: head, leaning body, bent arms and legs.
void runner(QPainter& p)
{
    p.setBrush(C_Orange);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(20, 5.5), 3.5, 3.5);
    p.setPen(QPen(C_Orange, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(18, 11), QPointF(14, 20));
    QPainterPath arms;
    arms.moveTo(9, 13);
    arms.lineTo(17, 11);
    arms.lineTo(22, 16);
    arms.lineTo(26, 14);
    p.drawPath(arms);
    QPainterPath legs;
    legs.moveTo(5, 26);
    legs.lineTo(10, 23);
    legs.lineTo(14, 20);
    legs.lineTo(19, 25);
    legs.lineTo(17, 30);
    p.drawPath(legs);
}

// A clock face at ten past six.
void schedule(QPainter& p)
{
    p.setPen(QPen(C_Blue, 2.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 16), 12.5, 12.5);
    p.setPen(QPen(C_Blue, 1.5, Qt::SolidLine, Qt::RoundCap));
    for (int hour = 0; hour < 12; hour += 3) {
        p.save();
        p.translate(16, 16);
        p.rotate(hour * 30);
        p.drawLine(QPointF(0, -10), QPointF(0, -8));
        p.restore();
    }
    p.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(16, 8));
    p.drawLine(QPointF(16, 16), QPointF(21, 19));
}

// An arrow bending back to the left.
void undo(QPainter& p)
{
    p.setPen(QPen(C_Blue, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath bend;
    bend.moveTo(9, 12);
    bend.lineTo(20, 12);
    bend.cubicTo(30, 12, 30, 27, 20, 27);
    bend.lineTo(12, 27);
    p.drawPath(bend);
    p.setPen(Qt::NoPen);
    p.setBrush(C_Blue);
    QPainterPath head;
    head.moveTo(3, 12);
    head.lineTo(11, 5);
    head.lineTo(11, 19);
    head.closeSubpath();
    p.drawPath(head);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    save(folder, 16, "Tick", tick);
    save(folder, 16, "Cross", cross);
    save(folder, 16, "Runner", runner);
    save(folder, 16, "Undo", undo);
    save(folder, 32, "Tick", tick);
    save(folder, 32, "Schedule", schedule);
    return 0;
}
