#pragma once

#include <QRect>

class QWidget;

// The one place windows learn the screen's size: the available area (less
// task bars) of the screen that holds a widget, and a widget's width in
// millimetres, and the primary screen's physical density. Tests set a fixed
// area and fixed densities.
class WZScreenQt
{
public:
    static QRect available_geometry(const QWidget& widget);
    // A fixed answer for every widget until cleared.
    static void set_test_geometry(const QRect& area);
    static void clear_test_geometry();
    // The widget's width in millimetres (the paint device's metric); with
    // a test density set, its pixel width divided by that density.
    static int width_mm(const QWidget& widget);
    // The longest side of the first screen in millimetres (its physical
    // size); with a test area and density set, the area's longest side
    // divided by that density.
    static double longest_side_mm();
    // Pixels per millimetre for every widget; 0 clears it.
    static void set_test_dots_per_mm(double dotsPerMM);
    // The physical density of the primary screen in dots per inch; 0 when
    // there is no screen (no GUI application, or every screen gone). Tests
    // set a fixed density here (0 standing for no screen) until cleared;
    // it is apart from the dots per millimetre above.
    static double physical_dpi();
    static void set_test_physical_dpi(double dpi);
    static void clear_test_physical_dpi();
};
