// Draws the notes bar's and the note entry's icons with QPainter and writes
// them as 32-pixel PNGs: Up and Down (arrows), Tick (a check mark), SendURL
// (a paper plane) and Jot (a pencil over a note with a plus).
//
// Not part of the build; run once by hand when an icon changes:
//   g++ -std=c++17 -fPIC resources/tools/make_notes_icons.cpp -o /tmp/make_notes_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_notes_icons LibGui/images/32

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdio>

#include "iconcanvas.h"

namespace {

const QColor C_Blue(30, 100, 180);
const QColor C_Green(46, 125, 50);
const QColor C_Paper(255, 241, 170);
const QColor C_Ink(90, 70, 20);

// An arrow pointing up; Down draws it turned half round.
void arrow(QPainter& p)
{
    QPainterPath path;
    path.moveTo(16, 4);
    path.lineTo(28, 17);
    path.lineTo(20, 17);
    path.lineTo(20, 28);
    path.lineTo(12, 28);
    path.lineTo(12, 17);
    path.lineTo(4, 17);
    path.closeSubpath();
    p.setPen(QPen(C_Blue.darker(130), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(C_Blue);
    p.drawPath(path);
}

void up(QPainter& p)
{
    arrow(p);
}

void down(QPainter& p)
{
    p.translate(16, 16);
    p.rotate(180);
    p.translate(-16, -16);
    arrow(p);
}

void tick(QPainter& p)
{
    p.setPen(QPen(C_Green, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(6, 17);
    path.lineTo(13, 24);
    path.lineTo(26, 8);
    p.drawPath(path);
}

void send_url(QPainter& p)
{
    // A paper plane flying up and to the right.
    QPainterPath wing;
    wing.moveTo(3, 15);
    wing.lineTo(29, 4);
    wing.lineTo(21, 27);
    wing.lineTo(15, 19);
    wing.closeSubpath();
    p.setPen(QPen(C_Blue.darker(130), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(220, 235, 250));
    p.drawPath(wing);
    p.drawLine(QPointF(29, 4), QPointF(15, 19));
    QPainterPath fold;
    fold.moveTo(15, 19);
    fold.lineTo(14, 27);
    fold.lineTo(18, 23);
    fold.closeSubpath();
    p.setBrush(C_Blue);
    p.drawPath(fold);
}

void jot(QPainter& p)
{
    // A note with its corner folded, a plus on it, and a pencil across.
    QPainterPath note;
    note.moveTo(4, 4);
    note.lineTo(22, 4);
    note.lineTo(22, 20);
    note.lineTo(16, 27);
    note.lineTo(4, 27);
    note.closeSubpath();
    p.setPen(QPen(C_Ink, 1.2));
    p.setBrush(C_Paper);
    p.drawPath(note);
    p.setPen(QPen(C_Green, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13, 9), QPointF(13, 19));
    p.drawLine(QPointF(8, 14), QPointF(18, 14));
    p.translate(24, 20);
    p.rotate(45);
    p.setPen(QPen(C_Ink, 1));
    p.setBrush(QColor(240, 170, 40));
    p.drawRect(QRectF(-2.5, -10, 5, 14));
    QPainterPath point;
    point.moveTo(-2.5, 4);
    point.lineTo(2.5, 4);
    point.lineTo(0, 9);
    point.closeSubpath();
    p.setBrush(QColor(245, 220, 180));
    p.drawPath(point);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <icon folder>\n", argv[0]);
        return 2;
    }
    save_icon(argv[1], 32, "Up", up);
    save_icon(argv[1], 32, "Down", down);
    save_icon(argv[1], 32, "Tick", tick);
    save_icon(argv[1], 32, "SendURL", send_url);
    save_icon(argv[1], 32, "Jot", jot);
    return 0;
}
