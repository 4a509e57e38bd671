#pragma once

#include "LibGui/qt/wzgesturehandlerqt.h"

#include <QPoint>
#include <QString>
#include <QTextBrowser>

#include <iosfwd>
#include <string>

class QContextMenuEvent;
class WZMarkupPage;

// The read-only rich-text view of help pages, release notes and long texts.
// Replacing its text keeps the reader's scroll position; external links open
// through the desktop (QDesktopServices::openUrl); a context request reports
// the link under the pointer and shows no menu of its own.
//
// On the desktop, while text is selected the view is editable and holds the
// keyboard, so that the copy keys reach it wherever the focus is; when the
// selection goes, the read-only state noted when it came is put back. That
// note is one value for every browser of the program. A hidden browser does
// not hold the keyboard.
class WZTextBrowserQt : public QTextBrowser, public WZGestureHandlerQt
{
    Q_OBJECT

public:
    explicit WZTextBrowserQt(QWidget* parent = nullptr);
    ~WZTextBrowserQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Qt decides between rich and plain text (Qt::mightBeRichText); text
    // from outside the program goes in through setPlainText instead. The
    // vertical slider is put back where it was, so a new text at least as
    // long shows the same place.
    void set_text(const std::string& text);
    // The page's HTML text, keeping the slider as set_text does.
    void set_html(const WZMarkupPage& page);

    // Emits the swipe signal of the direction when something is connected
    // to it; otherwise the nearest enclosing gesture handler decides.
    bool handle_swipe(const WZSwipeGesture& gesture) override;

signals:
    void swipe_left();
    void swipe_right();
    void swipe_up();
    void swipe_down();
    // The link target under a context request (empty off a link) and the
    // request's position in the viewport.
    void contextRequested(QString anchor, QPoint point);

public slots:
    void copy_pressed();
    void select_all_pressed();
    void copy_available(bool available);

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Qt would go on sending every key of the program to a hidden holder of
    // the keyboard: hiding gives the keyboard back, showing takes it again
    // while the selection is still there.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Runs `change` and puts the vertical slider back where it was.
    template <typename Change>
    void keep_slider(Change change);
};

std::ostream& operator<<(std::ostream& os, const WZTextBrowserQt& browser);
