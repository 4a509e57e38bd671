// Draws the pictures of the standard dialogs with QPainter and writes them
// as PNGs below the given folder: the framework makers' mark (a "W" on a
// green disc) at 128 and 64 pixels, a 16-pixel Email (an envelope) for the
// about box, and Web (a globe) at 16 pixels for the about box and at 32 and
// 128 for the set-up wizard's import button and picture.
//
// Not part of the build; run once by hand when the pictures change:
//   g++ -std=c++17 -fPIC resources/tools/make_dialog_icons.cpp -o /tmp/make_dialog_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_dialog_icons LibGui/images

#include <QtCore/QDir>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdio>

namespace {

QImage blank(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage draw_mark(int side)
{
    QImage image = blank(side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 128.0, side / 128.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 130, 76));
    p.drawEllipse(QRectF(4, 4, 120, 120));
    p.setBrush(QColor(46, 204, 113));
    p.drawEllipse(QRectF(14, 14, 100, 100));
    QPainterPath w;
    w.moveTo(28, 38);
    w.lineTo(44, 92);
    w.lineTo(64, 52);
    w.lineTo(84, 92);
    w.lineTo(100, 38);
    p.setPen(QPen(Qt::white, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(w);
    return image;
}

QImage draw_email()
{
    QImage image = blank(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 60, 70), 1.2));
    p.setBrush(QColor(250, 245, 225));
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
    p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
    return image;
}

QImage draw_web(int side)
{
    QImage image = blank(side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 16.0, side / 16.0);
    p.setPen(QPen(QColor(30, 90, 160), 1.2));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
    return image;
}

bool save(const QImage& image, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    const QString path = folder + "/" + name;
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s images-folder\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const bool ok = save(draw_mark(128), root + "/128", "Wazelo.png") && save(draw_mark(64), root + "/64", "Wazelo.png")
                    && save(draw_email(), root + "/16", "Email.png") && save(draw_web(16), root + "/16", "Web.png")
                    && save(draw_web(32), root + "/32", "Web.png") && save(draw_web(128), root + "/128", "Web.png");
    return ok ? 0 : 1;
}
