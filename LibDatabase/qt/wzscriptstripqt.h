#pragma once

#include "LibGui/qt/wzwindowholdqt.h"

#include <QList>
#include <QPointer>
#include <QToolBar>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

// The strip a document window shows while it waits for document code (a
// script or an expression evaluated in the script worker): "A script is
// running." and a Stop button, which ends the evaluation under way.
//
// The window goes on repainting while it waits (the worker lets events
// through), but its own controls must not act then: a menu or a key could
// save, close or run another script in the middle of an evaluation. So
// while the strip is shown, the input to the window's controls is kept,
// never dropped, and delivered in the order it came once the wait is over
// (WZWindowHoldQt::Keeper; under a hold of the window, once that has ended
// too): a child's Space and answers typed while the document's code runs
// act on the window after it. Stop is pressed only by a click or by Esc,
// anywhere in the window: it never takes the keys, so no key meant for the
// window presses it. Other windows (a script's prompt, the question before
// an address opens) take their input as ever.
//
// One way out stays open besides Stop: the application's Quit (an action
// whose menu role is QAction::QuitRole) acts by its shortcut and from its
// menu. The window's menu bar and its menus open and move their highlight
// as ever (also under a cover laid over the window while it loads);
// picking an entry (a click, Return, its underlined letter) acts only for
// Quit, and for an entry that opens a menu. Every other entry of a menu
// shown while the wait lasts is drawn disabled, as it is (a pick did
// nothing and was forgotten, under entries that looked usable), and
// enabled again when the wait ends: picked then, it acts. Quit acts as the
// mouse is pressed on it, not as it is released: the end of a wait may
// bring up a window, which closes every open menu, and a release that
// comes after would find none.
//
// The window installs set_waiting as the worker's wait hook; Close, Quit
// and the end of the process ask it to stop first (stop_for_end), and go
// on once the wait is over.
class WZScriptStripQt : public QToolBar
{
    Q_OBJECT

public:
    explicit WZScriptStripQt(QWidget* parent = nullptr);
    ~WZScriptStripQt() override;

    // Shows the strip and keeps the window's input (true), or hides it and
    // lets the input kept meanwhile be delivered (false).
    void set_waiting(bool waiting);
    bool is_waiting() const { return m_waiting; }
    // Ends the evaluation under way when one is; true when it did.
    bool stop_if_waiting();
    // As stop_if_waiting, for a Close or Quit that goes on once the wait is
    // over: the code the opening had left is not run, and every evaluation
    // that would begin after it is refused without a worker
    // (WZScriptWorker::hold_for_end), until end_cancelled or the strip's
    // end.
    bool stop_for_end();
    void end_cancelled();

    // What Stop calls: WZScriptWorker::stop unless replaced (tests record
    // it). Returns the one it replaces.
    using Stopper = std::function<void()>;
    static Stopper set_stopper(Stopper stopper);

    QPushButton& stop_button() const { return *m_stop; }
    static const char* const C_RunningText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the menu belongs to this window (its menu bar's, a menu one
    // of its widgets opened, or a menu opened from one of these).
    bool is_menu_of_window(const QMenu& menu) const;
    // A press at `at` in one of this window's menus: on the application's
    // Quit, closes the menus and triggers it. Whether the press is held.
    bool quit_if_pressed(QMenu& menu, const QPoint& at);
    // A click on the place of the window's menu bar that lands on a widget
    // above it (the cover a loading window lays over itself) is handed to
    // the bar; true when it was.
    bool forward_to_menu_bar(QWidget& target, QEvent& event);

    // Keeps input aimed at the window's controls for the wait's end.
    void keep(QObject& watched, QEvent& event);
    // Draws disabled the entries of a menu of this window that cannot act
    // while the wait lasts.
    void hold_entries(QMenu& menu);

    bool m_waiting = false;
    bool m_ending = false;
    QLabel* m_label;
    QPushButton* m_stop;
    // Keeps the window's input while the wait lasts.
    std::unique_ptr<WZWindowHoldQt::Keeper> m_keeper;
    // The entries hold_entries disabled, enabled again when the wait ends.
    QList<QPointer<QAction>> m_heldEntries;
};
