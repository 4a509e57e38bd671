// Draws the ten built-in reward pictures (simple cartoon animals) with
// QPainter and writes them as JPEG files into resources/images/original/.
//
// Not part of the build; run once by hand when the pictures change:
//   g++ -std=c++17 -fPIC resources/tools/make_pictures.cpp -o /tmp/make_pictures \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_pictures resources/images/original

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtCore/QDir>
#include <QtCore/QtMath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The canvas size in pixels, shared by main() and the drawing functions; y grows downwards. The
// animals use fixed coordinates, so changing W or H resizes the sky, ground, dolphin's wave row
// and monkey's branch but leaves the animals where they are.
const int W = 480;
const int H = 360;

// Must be called first, because its two rectangles meet at y = horizon and together cover the
// whole canvas. The gradient also ends at the horizon, so skyBottom is reached just where the
// ground starts.
void background(QPainter& p, QColor skyTop, QColor skyBottom, QColor ground, int horizon)
{
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, skyTop);
    sky.setColorAt(1, skyBottom);
    p.fillRect(0, 0, W, horizon, sky);
    p.fillRect(0, horizon, W, H - horizon, ground);
}

void sun(QPainter& p, QPointF c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 221, 87));
    p.drawEllipse(c, 30, 30);
}

// Three separate ellipses, the outer two 6 pixels lower. The fill is slightly see-through, so the
// sky tints the cloud a little.
void cloud(QPainter& p, QPointF c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(c, 34, 18);
    p.drawEllipse(c + QPointF(-26, 6), 22, 14);
    p.drawEllipse(c + QPointF(26, 6), 24, 14);
}

// The basic outlined shape for bodies, heads and limbs. The angle is in degrees and turns
// clockwise, as y points down: the giraffe's head at -15 has its right end raised. Save and
// restore keep the move, the turn, the pen and the brush from leaking, so a caller's own pen and
// brush still hold afterwards.
void oval(QPainter& p, QColor fill, QPointF c, double rx, double ry, double angle = 0)
{
    p.save();
    p.translate(c);
    p.rotate(angle);
    p.setPen(QPen(fill.darker(140), 2));
    p.setBrush(fill);
    p.drawEllipse(QPointF(0, 0), rx, ry);
    p.restore();
}

// All parts scale with r: for r = 10 the pupil has radius 6 and sits 1.5 right and 1 down, and the
// glint has radius 2. Unlike oval(), this leaves its state behind: no pen and a white brush.
void eye(QPainter& p, QPointF c, double r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(c + QPointF(r * 0.15, r * 0.1), r * 0.6, r * 0.6);
    p.setBrush(Qt::white);
    p.drawEllipse(c + QPointF(r * 0.35, -r * 0.2), r * 0.2, r * 0.2);
}

// Here c is the centre of the circle the mouth lies on, not the mouth itself. Qt counts arc angles
// in sixteenths of a degree, anticlockwise from three o'clock, so 200 to 340 degrees passes
// through the bottom. With c.y = 160 and r = 16 the lowest point is at y = 176.
void smile(QPainter& p, QPointF c, double r)
{
    p.setPen(QPen(QColor(60, 30, 20), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 200 * 16, 140 * 16);
}

// The point given is the middle of the top edge: {200, 240} with w = 16 and h = 90 covers x 192 to
// 208 and y 240 to 330.
void leg(QPainter& p, QColor fill, QPointF top, double w, double h)
{
    p.setPen(QPen(fill.darker(140), 2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(top.x() - w / 2, top.y(), w, h), w / 3, w / 3);
}

void giraffe(QPainter& p)
{
    background(p, QColor(120, 190, 245), QColor(250, 220, 160), QColor(214, 180, 90), 270);
    sun(p, {80, 60});
    QColor coat(245, 196, 70);
    QColor spot(170, 100, 40);
    // Legs go down before the body, which then hides their upper ends.
    for (double x : {200.0, 225.0, 300.0, 325.0})
        leg(p, coat, {x, 240}, 16, 90);
    oval(p, coat, {262, 230}, 80, 45);
    // neck
    QPainterPath neck;
    neck.moveTo(290, 210);
    neck.lineTo(330, 70);
    neck.lineTo(360, 78);
    neck.lineTo(330, 220);
    neck.closeSubpath();
    p.setPen(QPen(coat.darker(140), 2));
    p.setBrush(coat);
    p.drawPath(neck);
    // Spots come after both body and neck, since one list serves the two.
    p.setPen(Qt::NoPen);
    p.setBrush(spot);
    for (QPointF s : {QPointF(230, 220), QPointF(265, 245), QPointF(300, 215), QPointF(215, 245), QPointF(333, 160),
                      QPointF(320, 120), QPointF(343, 110), QPointF(312, 195)})
        p.drawEllipse(s, 9, 7);
    // head
    oval(p, coat, {352, 62}, 34, 22, -15);
    // The horns reuse leg(); their lower ends overlap the head, so they look attached.
    leg(p, spot, {338, 22}, 6, 20);
    leg(p, spot, {356, 20}, 6, 20);
    eye(p, {356, 55}, 7);
    smile(p, {372, 62}, 10);
}

void meerkat(QPainter& p)
{
    background(p, QColor(110, 170, 240), QColor(255, 230, 180), QColor(225, 190, 120), 280);
    sun(p, {80, 70});
    QColor fur(200, 160, 110);
    oval(p, fur, {240, 230}, 55, 95);
    oval(p, fur.lighter(120), {240, 250}, 32, 65);
    oval(p, fur, {240, 115}, 42, 40);
    oval(p, fur.lighter(110), {240, 140}, 20, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 40));
    // These dark patches are larger than the eyes of radius 7 drawn over them, which leaves a dark
    // ring round each eye.
    p.drawEllipse(QPointF(222, 110), 12, 14);
    p.drawEllipse(QPointF(258, 110), 12, 14);
    eye(p, {222, 110}, 7);
    eye(p, {258, 110}, 7);
    // Sets only the brush, relying on eye() having left the pen off, so the nose has no outline.
    p.setBrush(QColor(50, 30, 20));
    p.drawEllipse(QPointF(240, 132), 6, 4);
    smile(p, {240, 138}, 8);
    // paws held up
    oval(p, fur, {208, 190}, 10, 18, 20);
    oval(p, fur, {272, 190}, 10, 18, -20);
    // tail
    p.setPen(QPen(fur.darker(120), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(280, 310), QPointF(340, 325));
}

void ostrich(QPainter& p)
{
    background(p, QColor(140, 200, 250), QColor(240, 240, 210), QColor(190, 200, 100), 260);
    cloud(p, {110, 70});
    QColor leg_c(230, 150, 150);
    p.setPen(QPen(leg_c.darker(130), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(220, 230), QPointF(210, 330));
    p.drawLine(QPointF(260, 230), QPointF(275, 330));
    oval(p, QColor(40, 40, 45), {240, 205}, 75, 48);
    oval(p, QColor(250, 250, 250), {175, 195}, 22, 26);
    // The neck is drawn twice along the same line, 14 wide in a darker shade and then 10 wide in
    // the leg colour. That leaves a 2-pixel edge on each side, like the outline oval() gives.
    p.setPen(QPen(leg_c.darker(130), 14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(290, 180), QPointF(320, 70));
    p.setPen(QPen(leg_c, 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(290, 180), QPointF(320, 70));
    oval(p, leg_c, {325, 62}, 22, 18);
    oval(p, QColor(240, 200, 90), {350, 66}, 14, 6);
    eye(p, {328, 56}, 7);
}

void penguin(QPainter& p)
{
    background(p, QColor(160, 210, 250), QColor(230, 245, 255), QColor(235, 245, 250), 250);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 225, 245));
    p.drawEllipse(QPointF(100, 260), 120, 25);
    p.drawEllipse(QPointF(400, 270), 110, 20);
    QColor orange(250, 150, 40);
    // The feet come before the body, which covers part of them. The white belly further down is
    // smaller than the body and leaves a dark rim.
    oval(p, orange, {215, 315}, 22, 9);
    oval(p, orange, {265, 315}, 22, 9);
    oval(p, QColor(35, 40, 55), {240, 210}, 75, 105);
    oval(p, QColor(250, 250, 250), {240, 230}, 50, 80);
    oval(p, QColor(35, 40, 55), {168, 220}, 14, 50, 20);
    oval(p, QColor(35, 40, 55), {312, 220}, 14, 50, -20);
    eye(p, {220, 150}, 10);
    eye(p, {260, 150}, 10);
    QPolygonF beak;
    beak << QPointF(228, 168) << QPointF(252, 168) << QPointF(240, 185);
    p.setPen(QPen(orange.darker(130), 2));
    p.setBrush(orange);
    p.drawPolygon(beak);
}

void seal(QPainter& p)
{
    background(p, QColor(120, 180, 230), QColor(200, 230, 250), QColor(60, 130, 190), 230);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(140, 130, 120));
    // The rock reaches down to y = 380, past the bottom of the canvas, so only its upper part
    // shows.
    p.drawEllipse(QPointF(240, 320), 200, 60);
    QColor grey(150, 160, 175);
    oval(p, grey, {220, 235}, 110, 45, -8);
    oval(p, grey, {330, 190}, 45, 40);
    oval(p, grey, {130, 255}, 30, 14, 30);
    oval(p, grey, {260, 275}, 26, 12, 20);
    eye(p, {318, 180}, 8);
    eye(p, {346, 180}, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(340, 200), 7, 5);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    // Three whiskers fan out on each side, ending at y = 192, 200 and 208.
    for (int i = -1; i <= 1; ++i) {
        p.drawLine(QPointF(350, 205), QPointF(390, 200 + i * 8));
        p.drawLine(QPointF(330, 205), QPointF(295, 200 + i * 8));
    }
    smile(p, {340, 203}, 8);
}

void dolphin(QPainter& p)
{
    background(p, QColor(90, 170, 240), QColor(190, 230, 255), QColor(40, 110, 180), 240);
    sun(p, {410, 60});
    QColor blue(110, 150, 200);
    p.save();
    // From here to the restore, coordinates are relative to the dolphin's middle, and the turn of
    // -25 degrees lifts its nose. The restore must come before the waves, or they would tilt too.
    p.translate(240, 170);
    p.rotate(-25);
    QPainterPath body;
    body.moveTo(-130, 10);
    body.cubicTo(-60, -60, 60, -60, 120, 0);
    body.cubicTo(60, 40, -60, 40, -130, 10);
    p.setPen(QPen(blue.darker(140), 2));
    p.setBrush(blue);
    p.drawPath(body);
    QPolygonF fin;
    // Fin and tail use the pen and brush still set from the body, so they match it.
    fin << QPointF(-10, -40) << QPointF(20, -80) << QPointF(30, -38);
    p.drawPolygon(fin);
    QPolygonF tail;
    tail << QPointF(-125, 10) << QPointF(-165, -20) << QPointF(-150, 12) << QPointF(-165, 40);
    p.drawPolygon(tail);
    oval(p, blue.lighter(125), {10, 15}, 70, 14);
    oval(p, blue, {135, 4}, 22, 7);
    eye(p, {85, -10}, 7);
    p.restore();
    p.setPen(QPen(QColor(230, 245, 255), 4, Qt::SolidLine, Qt::RoundCap));
    // Upper half arcs start at x = 20, 90 and so on to 440; the last runs off the right edge.
    for (int x = 20; x < W; x += 70)
        p.drawArc(QRectF(x, 250, 50, 24), 0, 180 * 16);
}

void duck(QPainter& p)
{
    background(p, QColor(130, 200, 250), QColor(220, 240, 250), QColor(110, 180, 90), 230);
    cloud(p, {360, 60});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 150, 210));
    p.drawEllipse(QPointF(240, 290), 210, 55);
    QColor yellow(255, 214, 60);
    oval(p, yellow, {230, 255}, 85, 45);
    oval(p, yellow.darker(110), {215, 245}, 40, 22, -10);
    oval(p, yellow, {300, 175}, 45, 42);
    QPolygonF beak;
    beak << QPointF(335, 175) << QPointF(385, 182) << QPointF(338, 195);
    p.setPen(QPen(QColor(200, 110, 20), 2));
    p.setBrush(QColor(250, 150, 40));
    p.drawPolygon(beak);
    eye(p, {312, 163}, 9);
}

void hedgehog(QPainter& p)
{
    background(p, QColor(150, 200, 240), QColor(230, 240, 220), QColor(100, 160, 70), 250);
    p.setPen(QPen(QColor(80, 55, 35), 2));
    p.setBrush(QColor(120, 85, 55));
    QPointF c(220, 250);
    // Nineteen spikes at ten-degree steps from 180 to 360, which is the upper half because y
    // points down. Each is a triangle, its base 80 from c and its point at 125. For i = 9, dir is
    // (0, -1) and side is (1, 0), giving (234, 170), (220, 125) and (206, 170).
    for (int i = 0; i <= 18; ++i) {
        double a = qDegreesToRadians(180.0 + i * 10.0);
        QPointF dir(qCos(a), qSin(a));
        QPointF side(-dir.y(), dir.x());
        QPolygonF spike;
        spike << c + dir * 80 + side * 14 << c + dir * 125 << c + dir * 80 - side * 14;
        p.drawPolygon(spike);
    }
    oval(p, QColor(130, 95, 60), {220, 250}, 100, 70);
    // Paints over the lower body to give a flat belly, so the colour must equal the ground passed
    // to background(). It has to precede the head and legs, which would otherwise be cut off as
    // well.
    p.fillRect(QRectF(100, 255, 240, 70), QColor(100, 160, 70));
    oval(p, QColor(235, 205, 160), {320, 225}, 45, 32, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(364, 232), 8, 7);
    eye(p, {318, 212}, 7);
    smile(p, {340, 228}, 10);
    leg(p, QColor(90, 60, 40), {190, 245}, 16, 20);
    leg(p, QColor(90, 60, 40), {290, 245}, 16, 20);
}

void monkey(QPainter& p)
{
    background(p, QColor(120, 200, 150), QColor(200, 240, 200), QColor(70, 140, 60), 290);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 130, 60));
    for (int x = 0; x < W; x += 60)
        p.drawEllipse(QPointF(x, 20), 50, 40);
    p.setPen(QPen(QColor(110, 70, 40), 8));
    p.drawLine(QPointF(0, 40), QPointF(W, 55));
    QColor brown(140, 90, 50);
    QColor face(240, 200, 160);
    p.setPen(QPen(brown.darker(130), 8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The tail is the lower half of a circle, from (290, 240) through (350, 300) to (410, 240).
    // The body drawn later covers its left end.
    p.drawArc(QRectF(290, 180, 120, 120), 180 * 16, 180 * 16);
    p.setPen(QPen(brown.darker(130), 12, Qt::SolidLine, Qt::RoundCap));
    // The arms reach up to the branch, so the monkey appears to hang from it; body and head go
    // over their lower parts.
    p.drawLine(QPointF(200, 190), QPointF(170, 55));
    p.drawLine(QPointF(280, 190), QPointF(310, 55));
    oval(p, brown, {240, 250}, 55, 70);
    oval(p, face, {240, 260}, 32, 45);
    oval(p, brown, {175, 140}, 20, 20);
    oval(p, brown, {305, 140}, 20, 20);
    oval(p, face, {175, 140}, 11, 11);
    oval(p, face, {305, 140}, 11, 11);
    oval(p, brown, {240, 140}, 62, 55);
    oval(p, face, {240, 155}, 45, 38);
    eye(p, {222, 140}, 9);
    eye(p, {258, 140}, 9);
    smile(p, {240, 160}, 16);
}

void sheep(QPainter& p)
{
    background(p, QColor(130, 190, 250), QColor(225, 240, 255), QColor(120, 190, 80), 230);
    sun(p, {70, 60});
    cloud(p, {380, 70});
    QColor dark(60, 55, 60);
    for (double x : {190.0, 220.0, 280.0, 310.0})
        leg(p, dark, {x, 260}, 14, 60);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    p.setBrush(QColor(250, 250, 248));
    // Twelve outlined puffs sit 30 degrees apart on an ellipse. The plain ellipse after the loop,
    // using the same brush without a pen, hides the outlines inside and leaves only a bumpy rim.
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6.0;
        p.drawEllipse(QPointF(250 + 85 * qCos(a), 230 + 45 * qSin(a)), 32, 32);
    }
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(250, 230), 95, 55);
    oval(p, dark, {350, 195}, 32, 40, -10);
    oval(p, dark, {325, 175}, 16, 8, -30);
    oval(p, dark, {378, 170}, 16, 8, 30);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    p.setBrush(QColor(250, 250, 248));
    p.drawEllipse(QPointF(350, 160), 22, 14);
    eye(p, {340, 192}, 7);
    eye(p, {362, 192}, 7);
    // The mouth has its own pale, flattened arc, because the dark line of smile() would hardly
    // show on this face.
    p.setPen(QPen(QColor(230, 230, 230), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(340, 205, 20, 14), 200 * 16, 140 * 16);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Read after the application object is built, since Qt removes the options it recognises from
    // argc and argv. Without a folder the current one is used.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);
    // Each name becomes the file name without its extension; a new animal needs a function and an
    // entry here.
    const std::vector<std::pair<const char*, std::function<void(QPainter&)>>> pictures = {
        {"giraffe", giraffe}, {"meerkat", meerkat}, {"ostrich", ostrich},   {"penguin", penguin}, {"seal", seal},
        {"dolphin", dolphin}, {"duck", duck},       {"hedgehog", hedgehog}, {"monkey", monkey},   {"sheep", sheep}};
    for (const auto& [name, draw] : pictures) {
        QImage image(W, H, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Each picture gets a fresh painter, so pens and brushes left set by one animal cannot
        // reach the next.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        // Ends painting before the image is saved.
        painter.end();
        const QString path = dir + "/" + name + ".jpg";
        // Quality is 85 on a scale to 100. The first failure stops the run with exit code 1, and
        // pictures already written stay on disk.
        if (!image.save(path, "JPG", 85)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
