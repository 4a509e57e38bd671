#pragma once

#include "LibGui/qt/wzanimatedqt.h"
#include "LibGui/qt/wzgesturehandlerqt.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QDialog>
#include <QFrame>
#include <QTimer>

class QVBoxLayout;

// The base of every dialog. The protocol every window follows:
//  1. A static opener creates the dialog with `new` over its parent window
//     and runs it with WZWidgetMgrQt::exec_dialog (modal; its result comes
//     back) or WZWidgetMgrQt::embed (a column of the window's panel
//     manager). Both make the dialog delete itself when it closes.
//  2. Opening restores the saved geometry (unless set_restore_geom(false)),
//     runs update_display, then open_complete, which runs update_display
//     again, gives the focus to the first control (take_focus) unless it
//     is inside the dialog already, and emits finish_opening() and, 100 ms
//     later, finish_opening100(). An embedded dialog takes the focus as its
//     slide begins, so that keys typed during the slide reach it.
//  3. While open, a change asks for a redraw with mark_update_display: a
//     burst of marks gives one update_display, 100 ms after the last.
//  4. It ends with dialog_done(result, false): WZErrC_ok for OK,
//     WZErrC_okCancel for Cancel, otherwise a chosen id or a small number.
//     A modal run returns that result; closed_dialog(this) and then
//     finished_closing(result) are emitted. An embedded dialog first emits
//     start_closing(this) and slides out to the right.
//  5. The window's close button and Escape emit reject_dialog(), Ctrl+Return
//     accept_dialog() (it does not press the default button): dialogs with
//     OK and Cancel connect these to their handlers. Once dialog_done has
//     run, Qt's rejected() is no longer turned into reject_dialog().
//  6. Every hide stores the geometry.
class WZDialogQt : public QDialog, public WZWindowQt, public WZGestureHandlerQt, public WZAnimatedQt
{
    Q_OBJECT

public:
    explicit WZDialogQt(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~WZDialogQt() override;
    // Makes the connections; derived dialogs call it with true only when
    // resetting their bases.
    void set_defaults(bool withBase = true);

    void dump(std::ostream& os, int indent) const override;
    QWidget* get_widget() override { return this; }
    // Modeless: geometry, update_display, open_complete, show.
    virtual int show_dialog();
    int open_complete() override;
    // Gives the keyboard focus to the control a user starts on: the first
    // of the focus chain. A dialog with a better start overrides it.
    virtual void take_focus();
    // Modal (WZWidgetMgrQt::exec_dialog has made it modal): geometry,
    // update_display, open_complete, then QDialog::exec(), whose value is
    // the result given to dialog_done.
    virtual int exec_dialog();
    virtual int hide_dialog();
    // Reads the display back and closes without a result (done(WZErrC_ok));
    // a warning from read_display keeps it open and is returned.
    virtual int close_dialog();
    int update_display() override;
    void mark_update_display() override;
    virtual bool validate_display();
    virtual int read_display(bool final);
    virtual int cancel_display();
    int do_window_update() override;
    // Emits the swipe signal of the first direction that holds; consumed.
    bool handle_swipe(const WZSwipeGesture& gesture) override;

    // Always WZErrC_ok; see the protocol above.
    int dialog_done(int result, bool immediate);
    // The panel manager's update_all_display when the dialog has one.
    int update_all_display();
    // The picture fills the dialog; its lists, button strips and text edits
    // get a translucent white over it.
    void set_window_theme(const std::string& file);
    void set_delete_close(bool deleteClose) { m_deleteClose = deleteClose; }
    void handle_delete_close();
    void set_restore_geom(bool restoreGeom) { m_restoreGeom = restoreGeom; }
    void raise_window(int msec);

    int get_result() const { return m_result; }
    // Names a frame of a dialog's form (a button strip, a panel) and gives
    // it the raised styled panel they share; returns it.
    template <class Frame>
    static Frame* raised_panel(Frame* frame, const char* name)
    {
        frame->setObjectName(name);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
        return frame;
    }
    // The start of a form built in code: the object name (unless the
    // dialog has one already), the first size and the title.
    void start_form(const char* name, int width, int height, const char* title);
    // A vertical box layout on `owner` with no spacing and no margins, as
    // a form's outer layout and its frames' layouts are; named `name`.
    static QVBoxLayout* tight_column(QWidget* owner, const char* name);
    // The coalescing redraw timer and the 100 ms opening timer, for tests
    // that check and fire timers without waiting.
    QTimer& update_timer() { return m_updateTimer; }
    QTimer& opening_timer() { return m_openingTimer; }

signals:
    void finish_opening();
    void finish_opening100();
    void start_closing(WZDialogQt* dialog);
    void finished_closing(int result);
    void closed_dialog(WZDialogQt* dialog);
    void swipe_left();
    void swipe_right();
    void swipe_up();
    void swipe_down();
    void reject_dialog();
    void accept_dialog();

public slots:
    void swipe_close();
    void help_called() {}
    void dialog_finished(int result);
    void close_complete();
    void do_update();
    void dialog_rejected();
    void finished_opening_100();
    void do_raise();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The saved geometry (when restored), update_display, open_complete.
    int prepare_open();

    int m_result;
    bool m_deleteClose;
    bool m_restoreGeom;
    QTimer m_updateTimer;
    QTimer m_openingTimer;
};

std::ostream& operator<<(std::ostream& os, const WZDialogQt& dialog);
