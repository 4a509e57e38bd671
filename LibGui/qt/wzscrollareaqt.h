#pragma once

#include "LibGui/qt/wzgesturehandlerqt.h"

#include <QScrollArea>

#include <iosfwd>

// A scroll area that scrolls its content one way only and sizes the content
// to the area on every resize: vertical (as wide as the area less a shown
// vertical scroll bar), horizontal (as high, less a shown horizontal bar),
// or fit (the area's size). Swipes become its signals when somebody
// listens, else go to the nearest enclosing gesture handler.
class WZScrollAreaQt : public QScrollArea, public WZGestureHandlerQt
{
    Q_OBJECT

public:
    enum E_ScrollMode { SM_Vertical = 1, SM_Horizontal = 2, SM_Fit = 3 };

    explicit WZScrollAreaQt(QWidget* parent = nullptr);
    ~WZScrollAreaQt() override;

    // Takes effect at the next resize of the area; any other mode leaves
    // the content's size alone.
    void set_scrollmode(int mode, int minWidth, int minHeight);
    int get_scrollmode() const { return m_scrollMode; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void dump(std::ostream& os, int indent) const override;
    // The swipe's signal when connected, else the enclosing handler's answer.
    bool handle_swipe(const WZSwipeGesture& swipe) override;

signals:
    void swipe_left();
    void swipe_right();
    void swipe_up();
    void swipe_down();

protected:
    bool event(QEvent* event) override;

private:
    void fit_content();

    int m_scrollMode;
    int m_minWidth;
    int m_minHeight;
};

std::ostream& operator<<(std::ostream& os, const WZScrollAreaQt& area);
