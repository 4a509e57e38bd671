#pragma once

#include "LibGui/qt/wzcompleterqt.h"

#include "LibGui/qt/wzgesturehandlerqt.h"

#include <QLineEdit>

#include <iosfwd>
#include <string>

#include <QPushButton>

// The one-line text field: UTF-8 text, up to three inline buttons at its
// right end (custom, completer, clear; right to left, 2 px from the edge
// and 4 px apart) with the text padded to stop before them, its own
// completer, selection of the whole text on focus when asked, a word run
// selected after a double click, and Escape and Ctrl+Return handed to the
// parent widget. While it has the focus every key, window shortcuts too,
// reaches it as a key press.
class WZLineEditQt : public QLineEdit, public WZGestureHandlerQt
{
    Q_OBJECT

public:
    // The chooser's answer slot is named "completer_chosen( const string& )"
    // in Qt's string notation, under the name the application registers
    // for std::string.
    using string = std::string;

    explicit WZLineEditQt(QWidget* parent = nullptr);
    ~WZLineEditQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // With the touch bar switched on (it is off by default): a tap that moves
    // the cursor only moves it; a second tap there, or a tap on a
    // selection, brings up the bar.
    bool quick_tap(QPoint& point, bool has_selection) override;

    // With block_signals no textChanged and so no refresh of the buttons.
    void set_text(const std::string& text, bool block_signals);
    std::string get_text() const;
    WZCompleterQt* get_completer() { return &m_completer; }
    void set_focusselect(bool select) { m_focusSelect = select; }
    bool get_focusselect() const { return m_focusSelect; }
    // Replaces the whole style sheet (transparent and frameless, or white).
    void set_readonly(bool readonly);

    static int get_buttonwidth();
    static int get_buttonheight();
    // A flat inline button, neither placed nor stored.
    QPushButton* create_button();
    // Deletes the present custom button; no refresh.
    void add_button(QPushButton* button);
    QPushButton* add_icon_button(const std::string& icon, const std::string& slot, QWidget* receiver);
    template <typename Receiver, typename Method>
    QPushButton* add_expand_button(const Receiver* receiver, Method method)
    {
        QPushButton* button = make_icon_button(":/LibGui/images/32/Expand.png");
        add_button(button);
        connect(button, &QPushButton::clicked, receiver, method);
        return button;
    }
    void add_completer_button();
    void add_clear_button();
    // Places the shown inline buttons and pads the text before them.
    void refresh_field();

signals:
    void focused();
    void completer_was_chosen();

public slots:
    void text_changed(QString text);
    void cut_pressed();
    void copy_pressed();
    void paste_pressed();
    void select_all_pressed();
    void cursor_moved(int oldLoc, int newLoc);
    // The type-ahead chooser on the field's text and choices, answering
    // into completer_chosen.
    void completer_button();
    void completer_chosen(const string& value);
    void clear_pressed();
    // Extends the selection over the rest of the run of letters and digits,
    // or of punctuation, at the cursor.
    void highlight_word();

protected:
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // On a phone or tablet a selection made by touch brings up the touch
    // bar (when switched on).
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* make_icon_button(const char* icon);
    // The key goes to the parent widget; false when there is none.
    bool send_to_parent(QKeyEvent* event);

    WZCompleterQt m_completer;
    QPushButton* m_button;
    QPushButton* m_completerButton;
    QPushButton* m_clearButton;
    int m_lastCursor;
    bool m_focusSelect;
};

std::ostream& operator<<(std::ostream& os, const WZLineEditQt& edit);
