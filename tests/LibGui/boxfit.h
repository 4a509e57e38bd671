// Whether a message box or dialog, as it is shown, fits the screen it opens
// on.
#pragma once

#include "LibGui/qt/wzmessageboxqt.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <iterator>
#include <vector>

namespace guitest {

// The window lies inside its screen's free area; nothing in it scrolls
// sideways, and only the text scrolls (down, in a place in view); every
// shown button of those given is whole in view; no line of the text is
// cut off, and the text is whole in view or, when it is taller than the
// screen leaves room for, in its own place that scrolls down. Measured
// against the screen, not against sizes of this machine's type.
inline void expect_fits(const QWidget& window, const QLabel& text, const std::vector<const QPushButton*>& buttons)
{
    const QRect room = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(room.contains(frame)) << frame.width() << " x " << frame.height() << " at " << frame.x() << ", "
                                      << frame.y() << " on " << room.width() << " x " << room.height();
    const QList<QScrollArea*> areas = window.findChildren<QScrollArea*>();
    for (const QScrollArea* area : areas) {
        if (!area->isVisible())
            continue; // on a page not shown
        EXPECT_EQ(&text, area->widget()) << "only the text scrolls";
        EXPECT_EQ(0, area->horizontalScrollBar()->maximum()) << "not sideways";
        EXPECT_TRUE(window.rect().contains(QRect(area->mapTo(&window, QPoint(0, 0)), area->size())))
            << "its place in view";
    }
    for (const QPushButton* button : buttons) {
        if (!button->isVisible())
            continue;
        EXPECT_EQ(QRegion(button->rect()), button->visibleRegion())
            << "the whole button " << button->text().toStdString() << " in view";
        EXPECT_GE(button->width(), button->minimumSizeHint().width()) << "its label whole";
    }
    EXPECT_GE(text.height(), text.heightForWidth(text.width())) << "no line of the text cut off";
    if (std::none_of(areas.begin(), areas.end(), [](const QScrollArea* area) { return area->isVisible(); }))
        EXPECT_EQ(QRegion(text.rect()), text.visibleRegion()) << "the whole text in view";
}

// The same for a message box as it is shown: its message and its buttons.
inline void expect_box_fits(const WZMessageBoxQt& box)
{
    expect_fits(box, *box.form().messageField,
                std::vector<const QPushButton*>(std::begin(box.form().button), std::end(box.form().button)));
}

} // namespace guitest
