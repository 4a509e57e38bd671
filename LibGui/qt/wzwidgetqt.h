#pragma once

#include "LibGui/qt/wzanimatedqt.h"
#include "LibGui/qt/wzgesturehandlerqt.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QWidget>

class WZWidgetContainerQt;

// The base of panels: widgets inside a window that take part in the window
// framework. A panel sends its redraw requests to its container dialog, or
// else its nearest main window, or else its nearest dialog; it has a
// dialog's display operations; it turns swipes into signals when someone
// listens and otherwise passes them on; it slides through its animation.
class WZWidgetQt : public QWidget, public WZGestureHandlerQt, public WZAnimatedQt, public WZWindowQt
{
    Q_OBJECT

public:
    explicit WZWidgetQt(QWidget* parent = nullptr);
    ~WZWidgetQt() override;
    void set_defaults(bool withBase = true);

    void dump(std::ostream& os, int indent) const override;
    QWidget* get_widget() override { return this; }
    // The container dialog when one holds the panel, else its window.
    virtual QWidget* get_window();
    // The main window's redraw, else the dialog's, else update_all_display.
    int update_display() override;
    void mark_update_display() override;
    virtual bool validate_display();
    virtual int read_display(bool final);
    virtual int cancel_display();
    virtual bool enable_widget_menus() const { return false; }
    // A listened-to swipe signal is emitted and the swipe left unconsumed;
    // otherwise the nearest enclosing handler is asked.
    bool handle_swipe(const WZSwipeGesture& gesture) override;

    // The panel manager's (when this panel is its window's), else the
    // container's.
    int update_all_display();
    void set_container(bool isContainer, WZWidgetContainerQt* container);
    bool is_container() const { return m_isContainer; }
    WZWidgetContainerQt* get_container() const { return m_container; }

signals:
    void swipe_left();
    void swipe_right();
    void swipe_up();
    void swipe_down();
    // The panel has finished with a result; its container closes with it.
    void widget_closed(int result);

protected:
    bool event(QEvent* event) override;

private:
    bool m_isContainer;
    WZWidgetContainerQt* m_container;
};

std::ostream& operator<<(std::ostream& os, const WZWidgetQt& widget);
