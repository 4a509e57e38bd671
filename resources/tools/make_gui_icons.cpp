// Draws the row menu's, the button strip's and the notification bar's icons
// with QPainter and writes them as 32 x 32 PNGs: Delete (a red waste bin),
// Edit (a pencil), Add (a green plus), Help (a question mark in a blue
// circle), Warning (an amber triangle with "!"), Grow (a chevron pointing
// down: show every row) and Collapse (a chevron pointing up: back to one row).
//
// Not part of the build; run once by hand when the icons change:
//   g++ -std=c++17 -fPIC resources/tools/make_gui_icons.cpp -o /tmp/make_gui_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_gui_icons LibGui/images/32

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>

#include <cstdio>

namespace {

QImage blank()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage draw_delete()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red(200, 40, 40);
    p.setPen(QPen(red, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(6, 8), QPointF(26, 8));
    p.drawLine(QPointF(13, 8), QPointF(13, 5));
    p.drawLine(QPointF(13, 5), QPointF(19, 5));
    p.drawLine(QPointF(19, 5), QPointF(19, 8));
    QPainterPath bin;
    bin.moveTo(8.5, 11);
    bin.lineTo(10, 28);
    bin.lineTo(22, 28);
    bin.lineTo(23.5, 11);
    p.drawPath(bin);
    p.setPen(QPen(red, 1.8, Qt::SolidLine, Qt::RoundCap));
    for (double x : {13.0, 16.0, 19.0})
        p.drawLine(QPointF(x, 14), QPointF(x, 25));
    return image;
}

QImage draw_edit()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(16, 16);
    p.rotate(45);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(240, 180, 40));
    p.drawRect(QRectF(-4, -13, 8, 19));
    p.setBrush(QColor(230, 120, 140));
    p.drawRect(QRectF(-4, -15, 8, 3));
    QPainterPath tip;
    tip.moveTo(-4, 6);
    tip.lineTo(4, 6);
    tip.lineTo(0, 13);
    tip.closeSubpath();
    p.setBrush(QColor(235, 210, 170));
    p.drawPath(tip);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(0, 11.5), 1.2, 1.2);
    return image;
}

QImage draw_add()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(46, 125, 50), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 6), QPointF(16, 26));
    p.drawLine(QPointF(6, 16), QPointF(26, 16));
    return image;
}

QImage draw_help()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 100, 190));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(11.5, 12.5);
    hook.cubicTo(11.5, 6.5, 20.5, 6.5, 20.5, 12);
    hook.cubicTo(20.5, 15.5, 16, 15.5, 16, 19.5);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 24), 2, 2);
    return image;
}

QImage draw_warning()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(16, 3);
    triangle.lineTo(30, 28);
    triangle.lineTo(2, 28);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(150, 90, 0), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(250, 190, 30));
    p.drawPath(triangle);
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 11), QPointF(16, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(16, 24), 1.8, 1.8);
    return image;
}

// A chevron pointing down (down = true) or up.
QImage draw_chevron(bool down)
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double tip = down ? 22 : 10;
    const double ends = down ? 10 : 22;
    p.drawPolyline(QPolygonF({QPointF(6, ends), QPointF(16, tip), QPointF(26, ends)}));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool saved = draw_delete().save(folder + "/Delete.png") && draw_edit().save(folder + "/Edit.png")
                       && draw_add().save(folder + "/Add.png") && draw_help().save(folder + "/Help.png")
                       && draw_warning().save(folder + "/Warning.png") && draw_chevron(true).save(folder + "/Grow.png")
                       && draw_chevron(false).save(folder + "/Collapse.png");
    return saved ? 0 : 1;
}
