#pragma once

#include <QPointer>
#include <QToolBar>

#include <functional>

class QLabel;
class QPushButton;

// The strip a document window shows while it waits for document code (a
// script or an expression evaluated in the script worker): "A script is
// running." and a Stop button, which ends the evaluation under way.
//
// The window goes on repainting while it waits (the worker lets events
// through), but its own controls must not act then: a menu or a key could
// save, close or run another script in the middle of an evaluation. So
// while the strip is shown, user input to the window it belongs to reaches
// only the strip; Tab and Backtab still move the focus, and Esc anywhere
// in the window stops. Other windows (a script's prompt, the question
// before an address opens) take their input as ever.
//
// The window installs set_waiting as the worker's wait hook; Close, Quit
// and the end of the process ask it to stop first (stop_if_waiting).
class WZScriptStripQt : public QToolBar
{
    Q_OBJECT

public:
    explicit WZScriptStripQt(QWidget* parent = nullptr);
    ~WZScriptStripQt() override;

    // Shows the strip and holds the window's input (true), or hides it
    // and gives the focus back to where it was (false).
    void set_waiting(bool waiting);
    bool is_waiting() const { return m_waiting; }
    // Ends the evaluation under way when one is; true when it did.
    bool stop_if_waiting();

    // What Stop calls: WZScriptWorker::stop unless replaced (tests record
    // it). Returns the one it replaces.
    using Stopper = std::function<void()>;
    static Stopper set_stopper(Stopper stopper);

    QPushButton& stop_button() const { return *m_stop; }
    static const char* const C_RunningText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_waiting = false;
    QLabel* m_label;
    QPushButton* m_stop;
    QPointer<QWidget> m_focusBefore;
};
