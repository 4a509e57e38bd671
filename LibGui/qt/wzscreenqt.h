#pragma once

#include <QRect>

class QWidget;

// The one place windows learn the screen's size: the available area (less
// task bars) of the screen that holds a widget. Tests set a fixed area.
class WZScreenQt
{
public:
    static QRect available_geometry(const QWidget& widget);
    // A fixed answer for every widget until cleared.
    static void set_test_geometry(const QRect& area);
    static void clear_test_geometry();
};
