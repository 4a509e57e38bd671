/*
 * Answers how large and how dense the screen is, from Qt or from values a test has set. The
 * overrides are shared by the whole program, and each query looks at them before it asks Qt. The
 * area and the dots per inch have a flag of their own, since an empty area or 0 is a valid test
 * answer; the dots per millimetre count as set when above 0.
 */
#include "LibGui/qt/wzscreenqt.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
bool s_testSet = false;
QRect s_testArea;
double s_testDotsPerMM = 0.0;
bool s_testDpiSet = false;
double s_testDpi = 0.0;
} // namespace

QRect WZScreenQt::available_geometry(const QWidget& widget)
{
    if (s_testSet)
        return s_testArea;
    // The widget's centre decides when it spans two screens. geometry() is in screen coordinates
    // only for a top-level widget.
    QScreen* screen = QGuiApplication::screenAt(widget.geometry().center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void WZScreenQt::set_test_geometry(const QRect& area)
{
    s_testArea = area;
    s_testSet = true;
}

void WZScreenQt::clear_test_geometry()
{
    // Sends longest_side_mm back to the real screen too, even while a test density is set.
    s_testSet = false;
}

int WZScreenQt::width_mm(const QWidget& widget)
{
    // The fraction is cut off: 805 pixels at 4 per millimetre give 201.
    if (s_testDotsPerMM > 0.0)
        return static_cast<int>(widget.width() / s_testDotsPerMM);
    return widget.widthMM();
}

double WZScreenQt::longest_side_mm()
{
    if (s_testSet && s_testDotsPerMM > 0.0)
        return std::max(s_testArea.width(), s_testArea.height()) / s_testDotsPerMM;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return 0.0;
    const QSizeF size = screens.first()->physicalSize();
    return std::max(size.width(), size.height());
}

void WZScreenQt::set_test_dots_per_mm(double dotsPerMM)
{
    s_testDotsPerMM = dotsPerMM;
}

double WZScreenQt::physical_dpi()
{
    if (s_testDpiSet)
        return s_testDpi;
    // Static, and null without a GUI application or once every screen is gone.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->physicalDotsPerInch() : 0.0;
}

void WZScreenQt::set_test_physical_dpi(double dpi)
{
    s_testDpi = dpi;
    s_testDpiSet = true;
}

void WZScreenQt::clear_test_physical_dpi()
{
    s_testDpiSet = false;
}
