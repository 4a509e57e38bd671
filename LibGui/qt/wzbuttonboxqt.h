#pragma once

#include "LibGui/qt/wzbuttonqt.h"

#include <QFrame>
#include <QPointer>

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QBoxLayout;
class QPushButton;
class QResizeEvent;
class WZLineEditQt;
class WZWindow;

// The button strip of dialogs and panels: a white band holding one row of
// buttons (and now and then a line edit or another widget) that gather at
// the start or at the end, pushed apart by a stretch. It gives the standard
// buttons their texts, icons, shortcuts, tooltips and the platform's order
// of Ok and Cancel.
//
// The row lives in a frame that can travel between strips: a strip linked
// to another one on a phone or tablet shows its row inside that one, and a
// host strip takes in an embedded strip's row while there is room for it.
// Every operation that adds to or reads "the row" works on this strip's row
// wherever its frame currently is.
//
// Slots are given in Qt's SLOT text form ("1ok_pressed()"); a slot is
// connected only when both its text and the receiver are given. An empty
// string means "none" for every optional text.
class WZButtonBoxQt : public QFrame
{
    Q_OBJECT

public:
    // Text buttons added from now on are at least this wide.
    static constexpr int C_ButtonWidth = 80;

    explicit WZButtonBoxQt(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // Draws a ring round the button while it has the focus; every icon
    // button of a strip has it.
    static void mark_focus(QPushButton& button);
    // A picture button of a tool strip: a click does its job and leaves the
    // keys where they were, Tab reaches it, and it draws the ring while it
    // has them. Every icon button of a strip is one.
    static void make_tool_button(QPushButton& button);
    ~WZButtonBoxQt() override;
    virtual void dump(std::ostream& os, int indent) const;

    // Placement: at the start a widget goes to index 0 (the latest is
    // leftmost), at the end it is appended. An empty row first gets a
    // stretch on that side; later a stretch is added there only with
    // `spacer` and when the end item is not one already.
    QWidget* add_widget(QWidget* widget, const std::string& tooltip, bool atStart, bool spacer);
    // A stretch at the start or the end, unconditionally.
    void add_spacer(bool atStart);
    // A button showing `text`, or the picture `icon` (24 x 24 in a flat
    // 32 x 32 button; a text given too is kept). Its object name is the
    // strip's followed by the number of items in the row before it; on the
    // desktop its shortcut is appended to the tooltip in parentheses.
    WZButtonQt* add_button(const std::string& text, const std::string& icon, const std::string& tooltip, bool atStart,
                           bool spacer, const std::string& slot, const std::string& shortcut, QObject* receiver);
    // The functor form: `textOrIcon` starting with ":" and holding ".png" is
    // the icon resource, anything else the text.
    template <typename Receiver, typename Method>
    WZButtonQt* add_button(const std::string& textOrIcon, const std::string& tooltip, bool atStart, bool spacer,
                           const Receiver* receiver, Method method, const std::string& shortcut)
    {
        WZButtonQt* button = add_button_text_or_icon(textOrIcon, tooltip, atStart, spacer, shortcut);
        connect(button, &QAbstractButton::clicked, receiver, method);
        return button;
    }
    // A button mirroring the action (refreshed at every resize).
    WZButtonQt* add_action(QAction* action, bool hideDisabled, bool atStart, bool spacer, bool iconOnly);
    // A line edit whose Qt parent is the receiver, wired to its slots; a
    // linked strip gets an equal one first. Returns this strip's edit.
    WZLineEditQt* add_line_edit(const std::string& tooltip, bool atStart, bool spacer, const std::string& text,
                                const std::string& changedSlot, const std::string& returnSlot, QWidget* receiver);
    // Empties the linked strip, then this row, deleting what it made. A
    // folded-in embedded strip gets its row back first.
    void clear();

    // "Ok" ("Done" on a phone or tablet), the default button on the desktop,
    // and "Cancel", in the platform's order.
    std::pair<WZButtonQt*, WZButtonQt*> add_okcancel(const std::string& okSlot, const std::string& cancelSlot,
                                                     QWidget* receiver);
    // The functor form; Ok answers Ctrl+Return and Cancel Esc.
    template <typename OkReceiver, typename OkMethod, typename CancelReceiver, typename CancelMethod>
    std::pair<WZButtonQt*, WZButtonQt*> add_okcancel(const OkReceiver* okReceiver, OkMethod okMethod,
                                                     const CancelReceiver* cancelReceiver, CancelMethod cancelMethod)
    {
        const auto buttons = add_okcancel_buttons("", "", nullptr, "Ctrl+Return", "Esc");
        connect(buttons.first, &QAbstractButton::clicked, okReceiver, okMethod);
        connect(buttons.second, &QAbstractButton::clicked, cancelReceiver, cancelMethod);
        return buttons;
    }
    // "Close" ("Done" on a phone or tablet) with Esc at the end; an empty
    // tooltip gives "Close this screen".
    WZButtonQt* add_close(const std::string& slot, const std::string& tooltip, bool spacer, QWidget* receiver);
    template <typename Receiver, typename Method>
    WZButtonQt* add_close(const Receiver* receiver, Method method, const std::string& tooltip, bool spacer)
    {
        WZButtonQt* button = add_close(std::string(), tooltip, spacer, nullptr);
        connect(button, &QAbstractButton::clicked, receiver, method);
        return button;
    }
    // The help icon button at the start. Its tooltip names F1, but F1 is
    // not a shortcut: the receiver (the panel) answers F1 pressed anywhere
    // inside it by pressing the button, so that nested panels each with a
    // Help button leave F1 to the panel holding the focus.
    WZButtonQt* add_help(const std::string& slot, QWidget* receiver);
    // Records the help page on the window and here; the button opens the
    // manual on it. F1 inside the window presses it.
    WZButtonQt* add_help(WZWindow& window, const std::string& manual);
    // Records the page and its summary; the button (and F1 inside the
    // window) opens the window's quick tour.
    WZButtonQt* add_help(WZWindow& window, const std::string& manual, const std::string& summary);
    // Icon buttons at the start: Edit (Ctrl+E), Delete (Del), Add (Ctrl+I).
    WZButtonQt* add_edit(const std::string& slot, const std::string& tooltip, bool spacer, QWidget* receiver);
    WZButtonQt* add_delete(const std::string& slot, const std::string& tooltip, bool spacer, QWidget* receiver);
    WZButtonQt* add_add(const std::string& slot, const std::string& tooltip, bool spacer, QWidget* receiver);

    // For this strip and every strip down its link chain; existing buttons
    // keep their width.
    void set_button_width(int width);
    // Links this strip to `other` (null changes nothing): on the desktop
    // `other` hides; on a phone or tablet this strip's row moves into
    // `other` and this strip hides. Returns this strip.
    WZButtonBoxQt* set_link(WZButtonBoxQt* other);
    WZButtonBoxQt* get_link() const { return m_link; }
    // A placeholder in this row that takes in `embedded`'s row while the
    // two fit side by side (see update()).
    void add_embedded(WZButtonBoxQt* embedded, bool atStart, bool spacer);
    // Exchanges the frames (rows) shown by this strip and `other`.
    void swap(WZButtonBoxQt& other);
    // True when the row shown by this strip is empty.
    bool is_empty() const;
    // The width the visible contents of the row take, a gap before each.
    int visible_width() const;
    // Refreshes the buttons from their actions, folds embedded strips in or
    // out, and hides or shows the strip as set_show_hide asks. Runs at
    // every resize. Hides QWidget::update on purpose, as the buttons do.
    int update();
    void set_show_hide(bool hideEmpty, bool showFull);
    void lock_height();
    bool is_folded() const { return m_folded; }

    // The first button showing `text`, or null.
    WZButtonQt* find_button(const std::string& text) const;

public slots:
    // Asks the strip's window to refresh itself; errors end here.
    void do_update();
    // The manual on the recorded page, beside this strip.
    void show_help();
    // The quick tour of the recorded window (or of the strip's parent),
    // which asks that window's do_update() after an undo or redo.
    void show_intro();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WZButtonQt* add_button_text_or_icon(const std::string& textOrIcon, const std::string& tooltip, bool atStart,
                                        bool spacer, const std::string& shortcut);
    std::pair<WZButtonQt*, WZButtonQt*> add_okcancel_buttons(const std::string& okSlot, const std::string& cancelSlot,
                                                             QWidget* receiver, const std::string& okShortcut,
                                                             const std::string& cancelShortcut);
    WZButtonQt* add_start_icon(const char* icon, const std::string& tooltip, bool spacer, const std::string& slot,
                               const char* shortcut, QObject* receiver);
    WZButtonQt* add_help_button(WZWindow& window, const std::string& manual, const std::string& summary);
    void take_help_key(WZButtonQt* button, QWidget* page);
    QWidget* help_page() const;
    void set_row_margins(bool open);
    void fold(WZButtonBoxQt& placeholder, WZButtonBoxQt& embedded);
    void unfold(WZButtonBoxQt& placeholder, WZButtonBoxQt& embedded);

    WZButtonBoxQt* m_link;
    std::vector<std::pair<WZButtonBoxQt*, WZButtonBoxQt*>> m_embedded;
    QBoxLayout* m_outerLayout;
    QFrame* m_frame;
    QBoxLayout* m_buttonLayout;
    int m_buttonWidth;
    std::string m_manual;
    WZWindow* m_window;
    // Guarded: clear() deletes the buttons.
    QPointer<WZButtonQt> m_helpButton;
    bool m_hideEmpty;
    bool m_showFull;
    bool m_folded;
};

std::ostream& operator<<(std::ostream& os, const WZButtonBoxQt& box);
