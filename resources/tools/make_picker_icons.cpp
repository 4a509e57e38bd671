// Draws the icons of the date-time picker with QPainter and writes them as
// PNG files: the pad's back arrow (LibGui/32/Back) and the strip's go-to-
// today calendar leaf (WZTelloryImages/32/CalGoToday).
//
// Not part of the build; run once by hand when an icon changes:
//   g++ -std=c++17 -fPIC resources/tools/make_picker_icons.cpp -o /tmp/make_picker_icons \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_picker_icons resources

#include <QtGui/QGuiApplication>
#include <QtGui/QPainterPath>

#include <cstdio>
#include <string>

#include "iconcanvas.h"

namespace {

const QColor C_Blue(33, 101, 170);
const QColor C_Red(198, 40, 40);

void back_arrow(QPainter& p)
{
    QPainterPath arrow;
    arrow.moveTo(4, 16);
    arrow.lineTo(14, 6);
    arrow.lineTo(14, 12);
    arrow.lineTo(27, 12);
    arrow.lineTo(27, 20);
    arrow.lineTo(14, 20);
    arrow.lineTo(14, 26);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(C_Blue);
    p.drawPath(arrow);
}

// A calendar leaf with a red heading band and today's square marked.
void calendar_today(QPainter& p)
{
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(4, 5, 24, 23), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(C_Red);
    p.drawRect(QRectF(4.75, 5.75, 22.5, 5));
    p.setBrush(QColor(170, 170, 170));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            p.drawRect(QRectF(7 + column * 5.2, 13.5 + row * 4.6, 3.2, 3));
    }
    p.setBrush(C_Blue);
    p.drawEllipse(QRectF(16.5, 16.5, 8, 8));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 1;
    }
    const std::string folder = argv[1];
    save_icon(folder + "/LibGui/images/32", 32, "Back", back_arrow);
    save_icon(folder + "/WZTelloryImages/images/32", 32, "CalGoToday", calendar_today);
    return 0;
}
