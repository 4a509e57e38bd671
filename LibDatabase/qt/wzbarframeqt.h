#pragma once

class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// The frame of the one-line bars over a document (notes bar, search bar):
// a white bar holding a raised panel frame whose row of widgets has the
// given spacing and margins.
struct WZBarFrameQt
{
    QVBoxLayout* verticalLayout;
    QFrame* mainFrame;
    QHBoxLayout* horizontalLayout;

    WZBarFrameQt(QWidget& bar, const char* name, int width, int height, int spacing, int margins);
};
