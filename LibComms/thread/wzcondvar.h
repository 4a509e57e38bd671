#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <functional>
#include <iosfwd>

// A wake-up signal with a timed wait. It keeps no state besides its waiters:
// a signal sent while nobody waits is lost, so every waiting loop waits with
// a time-out and re-checks its condition after each wake-up, or waits with
// its condition (the second wait_signal), which no signal sent after the
// condition came true can miss.
class WZCondVar
{
public:
    WZCondVar();
    // A copy is a new condition without waiters.
    WZCondVar(const WZCondVar& other);
    virtual ~WZCondVar();

    // Copies nothing.
    WZCondVar& operator=(const WZCondVar& other);
    bool operator==(const WZCondVar& other) const;
    void set_defaults(bool base = true);

    // Waits for at most `ms` milliseconds (a negative time waits without
    // limit); true when woken by send_signal, false when the time ran out.
    bool wait_signal(int ms);
    // The same, unless `done` holds: looked at under the signal's own lock,
    // so a signal sent once it holds either finds the waiter waiting or is
    // not needed. True at once when it holds; whatever the clock says, the
    // wait ends with the first signal after it came true.
    bool wait_signal(int ms, const std::function<bool()>& done);
    // Wakes every thread waiting at this moment.
    void send_signal();

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    QWaitCondition m_condition;
    QMutex m_mutex;
};

std::ostream& operator<<(std::ostream& os, const WZCondVar& condvar);
