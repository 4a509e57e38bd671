#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QWidget;

// A window's long step that still hears the end of the program: a list of
// thousands of rows made, a document's reads at its opening, a box of an
// opening that waits for the user. While a hold of the window lives:
//   - The step calls go_on between its units; every C_PassMs the events
//     waiting are let through (the window repaints; a signal, the window
//     system's Close, a timer are served), and once an end is known go_on
//     is false: the step stops, leaving what it made, and makes nothing
//     more.
//   - The window's own input that comes during a pass (a click, a key, a
//     shortcut of its menus) is kept, never dropped, and delivered in the
//     order it came once the outermost hold of the window has ended, from
//     the event loop, one event at a time, as if it came then, through
//     Qt's public events and with the stamp it was made with: a key to
//     the control that has the keys then (offered to the shortcuts first,
//     as a typed key is), a click to the control it was made on or, when
//     that one has gone, to the one now at its place, its release where
//     its press went, a press giving the keys to a control that takes
//     them by a click, a double click as it was made; a tap on a touch
//     screen and a pen's press, as the clicks Qt makes of them. Input that
//     comes before the kept input is all delivered queues behind it. The
//     application's Quit (an action whose menu role is QAction::QuitRole)
//     acts at once, by its shortcut and from an open menu. A loop begun
//     under the step otherwise (the wait for document code, with its own
//     Stop) takes the input as it would without the hold.
//   - A Close or a Quit of the window is not acted on beneath the step: the
//     window hands it to keep_end, which keeps it, and it acts once the
//     outermost hold of the window has ended, from the event loop, before
//     the kept input. The program's end (a signal that ended the event
//     loop, hold_for_program_end) stops every hold.
//   - A box that would hold the whole program (a message box, the error
//     dialog, a dialog run modally) shown while a hold lives is run as a
//     Box: modal to itself only, so that the window system's Close of the
//     window still reaches the program, with the window's Quit acting by
//     its shortcut in the box too. While it waits the window refuses its
//     input as a window under a modal box does (a press brings the box to
//     the front). An end closes it without an answer. A box over a main
//     window with no step running is run so too (see Box).
// Holds of one window nest: an end kept by any of them stops all, and acts
// when the outermost ends. Everything here runs in the GUI thread.
class WZWindowHoldQt : public QObject
{
    Q_OBJECT

public:
    // The longest the window's events wait while a step runs.
    static const int C_PassMs = 100;

    explicit WZWindowHoldQt(QWidget& window);
    // The outermost hold of a window that kept an end hands it to the event
    // loop, where it acts unless the window has gone meanwhile.
    ~WZWindowHoldQt() override;
    WZWindowHoldQt(const WZWindowHoldQt&) = delete;
    WZWindowHoldQt& operator=(const WZWindowHoldQt&) = delete;

    // Between two units of the step: lets the waiting events through when
    // C_PassMs have passed since the hold began or last did; false once an
    // end of the window or of the program is known.
    bool go_on();
    bool ended() const;

    // Whether an end of the window (kept by one of its holds) or of the
    // program is known: the program's loop told to end, or a signal's
    // request (WZEndRequest) that the loop has not heard yet.
    static bool ending(const QWidget& window);
    // A Close or Quit of `window`: while a hold of it lives the end is kept,
    // the boxes shown under its holds close without an answer, and `act`
    // runs once the outermost hold has ended; true then (the caller does not
    // act now). False when no hold of the window lives. Of several ends
    // kept, the first acts.
    static bool keep_end(QWidget& window, std::function<void()> act);
    // While an owner holds it (the program's loop told to end by a signal),
    // every hold stops and every box under one closes without an answer;
    // the owner lets go with false, or as it is destroyed.
    static void hold_for_program_end(const void* owner, bool hold);

    // A box about to run modally (exec), run as one of a window: taken from
    // its parent and made modal to itself, placed over the window as it
    // shows, lent the window's Quit, and closed without an answer by an end.
    // While it waits the window refuses its input (a press brings the box
    // to the front), and the window system's Close of the window, which Qt
    // drops for a window a modal box holds, is kept as an end: the box
    // closes, and the window is closed once the step that ran the box has
    // returned to the event loop (its own questions then, as ever). The
    // window is the innermost hold's while a hold lives; else the one the
    // box is shown over (its parent's, or the active window when it has
    // none), held by the box for its run, when that is a main window of the
    // program. A box shown over a box of a window is that window's too: it
    // keeps its parent and is modal to that box alone, and an end closes
    // both; so is one without a parent, made a transient of that box. A box
    // that would hold the program shown over a box of a window without a
    // Box (a message box of Qt's own) is run by one while it shows. Over
    // anything else (a dialog shown without waiting) nothing changes: the
    // box holds the program. Made before the box runs, destroyed after; the
    // box is the caller's to delete, as before, and a box run by one
    // already is left to it.
    class Box
    {
    public:
        explicit Box(QDialog& box);
        ~Box();
        Box(const Box&) = delete;
        Box& operator=(const Box&) = delete;

        // An end is known (before the box ran, or closed it): its answer is
        // none, and a box not run yet is not shown.
        bool ended() const;

    private:
        QPointer<QDialog> m_box;
        QPointer<WZWindowHoldQt> m_hold;
        std::unique_ptr<WZWindowHoldQt> m_own; // the box's window held for its run
        bool m_refusing = false;
    };
    // Whether `box` is run by a Box over a window that no step holds, held
    // for the box's run alone: modal to itself only so that the window's
    // Close is heard, it holds its window as a box modal to it would.
    static bool holds_window_alone(const QWidget& box);

    // The input a window's own wait takes from its controls while it lasts
    // (the strip of running document code, whose loop is no pass of a
    // hold): kept as a pass keeps it, with the input kept by the window's
    // holds, and delivered in order with it once the keeper and every hold
    // of the window have ended. Made as the wait begins, destroyed as it
    // ends.
    class Keeper
    {
    public:
        // What reaches the keeper.
        enum Kind {
            // What its owner's filter hands to keep(); it holds the rest
            // of the window's kept input until it ends.
            E_Handed,
            // The same, from an owner whose filter judges all the window's
            // input while it lives (a wait with controls of its own, its
            // Stop, the menus it lets open): what that filter lets through
            // acts, and no keeper of the whole window keeps it meanwhile.
            E_Judged,
            // Every input aimed at the window, taken by the keeper itself
            // as a pass takes it, all its life (a cover over the window
            // while a document opens, whose steps come and go): nothing
            // the window meets in between (a step's end and the next's
            // start, a loop of its own, the window's first show) sees the
            // input before it is delivered; but for what a judged wait
            // begun meanwhile lets through.
            E_Whole,
        };
        explicit Keeper(QWidget& window, Kind kind = E_Handed);
        ~Keeper();
        Keeper(const Keeper&) = delete;
        Keeper& operator=(const Keeper&) = delete;

        // Keeps the input event to `watched` when it is aimed at the window;
        // true when it acts no further now. False for what acts now: input
        // of another window, the Quit's shortcut, an event that cannot be
        // kept.
        bool keep(QObject& watched, QEvent& event);

    private:
        QPointer<QObject> m_input; // the window's kept input
        Kind m_kind;
    };

    // Lends the window's Quit (its actions of the menu role
    // QAction::QuitRole that have a shortcut) to a dialog that holds the
    // keys meanwhile: the shortcut typed in the dialog triggers it.
    static void lend_quit(QWidget& dialog, const QWidget& window);
    // The events by which the user acts on a widget.
    static bool is_user_input(QEvent::Type type);

    // The clock of the passes, in milliseconds (a steady clock unless
    // replaced); returns the one it replaces. Tests move it.
    using TimeSource = long long (*)();
    static TimeSource set_time_source(TimeSource source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ShownBox;

    // The outermost hold of the window, and the innermost of all.
    static WZWindowHoldQt* outermost(const QWidget& window);
    static WZWindowHoldQt* innermost();
    // Closes, without an answer, the boxes shown under every hold of the
    // window (all windows when null).
    static void close_boxes(const QWidget* window);
    // While a box of the hold waits, the window refuses its input and its
    // Close from the window system is kept (counted).
    void refuse_input(bool refuse);
    // The hold whose box `dialog` is, if any.
    static WZWindowHoldQt* hold_of_box(const QWidget* dialog);

    QPointer<QWidget> m_window;
    long long m_lastPass;
    int m_inputRefused = 0;
    bool m_endKept = false;
    bool m_forBox = false; // made by a Box for its run, no step under it
    std::function<void()> m_keptEnd;
    std::vector<QPointer<QDialog>> m_boxes;
};
