/*
 * Builds the two nested layouts of a bar: an outer one without margins that fills the bar with a
 * raised frame, and a row inside that frame, left empty for the caller to fill.
 */
#include "LibDatabase/qt/wzbarframeqt.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

WZBarFrameQt::WZBarFrameQt(QWidget& bar, const char* name, int width, int height, int spacing, int margins)
{
    // A bar that already has an object name keeps it; the given name is just for unnamed ones.
    if (bar.objectName().isEmpty())
        bar.setObjectName(name);
    bar.resize(width, height);
    bar.setStyleSheet("background: white;");
    verticalLayout = new QVBoxLayout(&bar);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    mainFrame = new QFrame(&bar);
    mainFrame->setObjectName("mainFrame");
    mainFrame->setFrameShape(QFrame::StyledPanel);
    mainFrame->setFrameShadow(QFrame::Raised);
    horizontalLayout = new QHBoxLayout(mainFrame);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(spacing);
    horizontalLayout->setContentsMargins(margins, margins, margins, margins);
    verticalLayout->addWidget(mainFrame);
}
