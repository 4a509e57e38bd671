#pragma once

#include <QObject>

class QAction;
class QKeyEvent;
class QWidget;

// The application's Quit (an action of the menu role QAction::QuitRole)
// heard by its shortcut from every window and box of the program, whatever
// has the keys there: a field or a veil that takes every key before the
// window's shortcuts, a panel sliding in or out, the window's menu bar
// disabled under a panel, a message box or the error dialog, the manual,
// About, Preferences. The shortcut map of Qt serves none of these: it asks
// the control with the keys first, and a window's shortcut acts only while
// its window, and the menu bar holding the action, are active and enabled.
//
// The Quit acts at once, by triggering the action (the menu's path, with
// its save question or save), except while boxes that hold the whole
// program wait (modal to the program or to a window): these close first,
// without an answer, and the Quit acts once the steps that ran them have
// returned to the loop they ran from, so that no step goes on under a
// document the Quit has closed. A box shown meanwhile closes too; so does
// a box modal to itself over a window it holds alone (WZWindowHoldQt::Box
// with no step running). Boxes modal only to themselves under a step (those
// of a window's hold, a prompt of running document code) are ended by the
// Quit's own path, which knows them.
// Everything here runs in the GUI thread.
class WZQuitShortcutQt : public QObject
{
    Q_OBJECT

public:
    // Hears the shortcut of `quit` for the action's life.
    static void hear(QAction& quit);
    // The Quit asked by its shortcut: now or once no box holds the program.
    static void ask(QAction& quit);
    // Whether the key typed is the shortcut of `quit`.
    static bool is_quit_key(const QAction& quit, const QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WZQuitShortcutQt(QAction& quit);
    ~WZQuitShortcutQt() override;

    QAction& m_quit;
    // The Quit acted on the key's offer to the shortcuts: its press, which
    // follows, goes nowhere.
    bool m_pressFollows = false;
};
