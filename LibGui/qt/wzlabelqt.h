#pragma once

#include <QLabel>

#include <iosfwd>
#include <string>

// The label of the forms: UTF-8 text, selectable with the mouse.
class WZLabelQt : public QLabel
{
    Q_OBJECT

public:
    explicit WZLabelQt(QWidget* parent = nullptr);
    WZLabelQt(const std::string& text, QWidget* parent);
    ~WZLabelQt() override;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    void set_text(const std::string& text);
    std::string get_text() const;

signals:
    void swipe_left();
    void swipe_right();
    void swipe_up();
    void swipe_down();

public slots:
    // The selected text to the clipboard.
    void copy_pressed();
    void select_all_pressed();
};

std::ostream& operator<<(std::ostream& os, const WZLabelQt& label);
