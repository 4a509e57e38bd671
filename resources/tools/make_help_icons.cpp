// Draws the manual viewer's 32-pixel icons with QPainter and writes them as
// PNGs below the given folder: Back and Forward (arrows), Home (a house),
// Find (a magnifying glass) and Close (a cross in a disc).
//
// Not part of the build; run once by hand when the pictures change:
//   g++ -std=c++17 -fPIC resources/tools/make_help_icons.cpp -o /tmp/make_help_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_help_icons LibGui/images

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdio>

namespace {

const QColor C_Ink(40, 90, 160);
const QColor C_Fill(120, 180, 235);

QImage blank()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage draw_arrow(bool forward)
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (!forward) {
        p.translate(32, 0);
        p.scale(-1, 1);
    }
    QPainterPath arrow;
    arrow.moveTo(4, 12);
    arrow.lineTo(16, 12);
    arrow.lineTo(16, 4);
    arrow.lineTo(29, 16);
    arrow.lineTo(16, 28);
    arrow.lineTo(16, 20);
    arrow.lineTo(4, 20);
    arrow.closeSubpath();
    p.setPen(QPen(C_Ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(C_Fill);
    p.drawPath(arrow);
    return image;
}

QImage draw_home()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(C_Ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(C_Fill);
    p.drawRect(QRectF(8, 15, 16, 13));
    QPainterPath roof;
    roof.moveTo(3, 16);
    roof.lineTo(16, 4);
    roof.lineTo(29, 16);
    roof.closeSubpath();
    p.setBrush(QColor(220, 80, 70));
    p.drawPath(roof);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(14, 20, 5, 8));
    return image;
}

QImage draw_find()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(110, 80, 50), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    p.setPen(QPen(C_Ink, 3));
    p.setBrush(QColor(220, 240, 255));
    p.drawEllipse(QRectF(3, 3, 18, 18));
    return image;
}

QImage draw_close()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 60, 60));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <images folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + "/32/";
    QDir().mkpath(dir);
    const bool ok = draw_arrow(false).save(dir + "Back.png") && draw_arrow(true).save(dir + "Forward.png")
                    && draw_home().save(dir + "Home.png") && draw_find().save(dir + "Find.png")
                    && draw_close().save(dir + "Close.png");
    return ok ? 0 : 1;
}
