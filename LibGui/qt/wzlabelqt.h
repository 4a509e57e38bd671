#pragma once

#include "LibGui/qt/wzgesturehandlerqt.h"

#include <QLabel>

#include <iosfwd>
#include <string>

// The label of the forms: UTF-8 text, selectable with the mouse. On a phone
// or tablet it takes swipes (its own signals when connected, else the
// enclosing window's) and a touch bar with copy and select all.
class WZLabelQt : public QLabel, public WZGestureHandlerQt
{
    Q_OBJECT

public:
    explicit WZLabelQt(QWidget* parent = nullptr);
    WZLabelQt(const std::string& text, QWidget* parent);
    ~WZLabelQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    void set_text(const std::string& text);
    std::string get_text() const;

    // Clears the selection, then emits the swipe's signal when something is
    // connected to it, else hands the swipe to the nearest ancestor that
    // takes swipes. A swipe without a direction counts as handled.
    bool handle_swipe(const WZSwipeGesture& swipe) override;

signals:
    void swipe_left();
    void swipe_right();
    void swipe_up();
    void swipe_down();

public slots:
    // The selected text to the clipboard.
    void copy_pressed();
    void select_all_pressed();

protected:
    bool event(QEvent* event) override;
};

std::ostream& operator<<(std::ostream& os, const WZLabelQt& label);
