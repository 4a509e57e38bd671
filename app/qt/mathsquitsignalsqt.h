#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGHUP into an ordinary end of the event loop, so that
// the document window puts its file away (saved or journalled, lock
// released, recent files recorded) as after Quit. The signal handler only
// writes a byte to a pipe; the loop reads it and quits. One instance, made
// once the event loop runs; its destructor restores the default handlers.
//
// Document code running when the signal is read is ended at once, and no
// evaluation begins after it (WZScriptWorker::hold_for_end, until this
// object's end): the loop ends once the code under way has returned, and
// what an opening had left is not run. A window's long step stops, and a
// box under one closes without an answer (WZWindowHoldQt).
class MathsQuitSignalsQt : public QObject
{
    Q_OBJECT

public:
    explicit MathsQuitSignalsQt(QObject* parent = nullptr);
    ~MathsQuitSignalsQt() override;

    bool is_installed() const { return m_notifier != nullptr; }

private slots:
    void signal_arrived();

private:
    QSocketNotifier* m_notifier;
};
