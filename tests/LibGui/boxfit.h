// Whether a message box, as it is shown, fits the screen it opens on.
#pragma once

#include "LibGui/qt/wzmessageboxqt.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace guitest {

// The box lies inside its screen's free area; nothing in it scrolls
// sideways; every shown button is whole in view; no line of the message
// is cut off, and the message is whole in view or, when it is taller than
// the screen leaves room for, in its own place (in view) that scrolls down.
// Measured against the screen, not against sizes of this machine's type.
inline void expect_box_fits(const WZMessageBoxQt& box)
{
    const QRect room = box.screen()->availableGeometry();
    const QRect frame = box.frameGeometry();
    EXPECT_TRUE(room.contains(frame)) << frame.width() << " x " << frame.height() << " at " << frame.x() << ", "
                                      << frame.y() << " on " << room.width() << " x " << room.height();
    const QLabel& text = *box.form().messageField;
    const QList<QScrollArea*> areas = box.findChildren<QScrollArea*>();
    for (const QScrollArea* area : areas) {
        EXPECT_EQ(&text, area->widget()) << "only the message scrolls";
        EXPECT_EQ(0, area->horizontalScrollBar()->maximum()) << "not sideways";
        EXPECT_TRUE(box.rect().contains(QRect(area->mapTo(&box, QPoint(0, 0)), area->size()))) << "its place in view";
    }
    for (const QPushButton* button : box.form().button) {
        if (!button->isVisible())
            continue;
        EXPECT_EQ(QRegion(button->rect()), button->visibleRegion())
            << "the whole button " << button->text().toStdString() << " in view";
        EXPECT_GE(button->width(), button->minimumSizeHint().width()) << "its label whole";
    }
    EXPECT_GE(text.height(), text.heightForWidth(text.width())) << "no line of the message cut off";
    if (areas.isEmpty())
        EXPECT_EQ(QRegion(text.rect()), text.visibleRegion()) << "the whole message in view";
}

} // namespace guitest
