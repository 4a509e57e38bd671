#pragma once

#include "LibGui/qt/wzgesturehandlerqt.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QTextEdit>

#include <iosfwd>
#include <string>

class QPushButton;

// The multi-line plain-text field of the editors and dialogs: plain text in
// and out as UTF-8, a paragraph clean-up on Ctrl+Shift+M, an optional icon
// button in its bottom-right corner and, on a phone or tablet, the
// full-window details editor when a tap would leave too little in view.
class WZTextEditQt : public QTextEdit, public WZGestureHandlerQt, public WZWindowQt
{
    Q_OBJECT

public:
    // The slot below is named "details_finished(string)" in Qt's string
    // notation, the name under which the application registers std::string.
    using string = std::string;

    explicit WZTextEditQt(QWidget* parent = nullptr);
    ~WZTextEditQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // setPlainText, which also clears the undo history.
    void set_text(const std::string& text);
    std::string get_text() const;
    void set_details_window(bool detailsWindow) { m_detailsWindow = detailsWindow; }
    bool get_details_window() const { return m_detailsWindow; }

    // A new icon button (resource path) in the bottom-right corner, 24 px
    // wide at most and never taking the focus, replacing (deleting) the
    // present one; its clicked() goes to the receiver's slot ("1" and the
    // signature) when both are given.
    QPushButton* add_button(const std::string& icon, const std::string& slot, QWidget* receiver);
    // Puts the corner button 2 px from the right and bottom edges and shows
    // it; runs after every resize and show.
    void refresh_field();

    // Emits the swipe signal of the direction when something is connected
    // to it; otherwise the nearest enclosing gesture handler decides.
    bool handle_swipe(const WZSwipeGesture& gesture) override;

signals:
    void swipe_left();
    void swipe_right();
    void swipe_up();
    void swipe_down();

public slots:
    void cut_pressed();
    void copy_pressed();
    void paste_pressed();
    void select_all_pressed();
    // The details editor's result: the field takes the text, gives up the
    // focus and has its dialog, when it is in one, read its display back; a
    // failure ends in the error dialog at warning severity.
    void details_finished(string text);
    void set_focus();
    // Reflows the paragraphs (wz_clean_paragraphs) of the selection, as one
    // undoable edit, or with no selection of the whole text (which clears
    // the undo history, as set_text does). The line breaks inside a
    // selection, which Qt gives as U+2029, are cleaned as line feeds.
    void clean_text();

protected:
    bool event(QEvent* event) override;
    // Ctrl+Shift+M (exactly those modifiers) cleans; every key then goes on
    // to the field.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* m_cornerButton;
    bool m_detailsWindow;
};

std::ostream& operator<<(std::ostream& os, const WZTextEditQt& edit);
