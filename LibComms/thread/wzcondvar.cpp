#include "LibComms/thread/wzcondvar.h"

#include <QDeadlineTimer>

#include <ostream>
#include <string>

WZCondVar::WZCondVar() = default;

WZCondVar::WZCondVar(const WZCondVar&)
{
}

WZCondVar::~WZCondVar() = default;

WZCondVar& WZCondVar::operator=(const WZCondVar&)
{
    return *this;
}

bool WZCondVar::operator==(const WZCondVar&) const
{
    return true;
}

void WZCondVar::set_defaults(bool)
{
}

bool WZCondVar::wait_signal(int ms)
{
    QMutexLocker lock(&m_mutex);
    if (ms < 0)
        return m_condition.wait(&m_mutex, QDeadlineTimer(QDeadlineTimer::Forever));
    // A precise deadline: a coarse one may end the wait a few percent early.
    return m_condition.wait(&m_mutex, QDeadlineTimer(ms, Qt::PreciseTimer));
}

bool WZCondVar::wait_signal(int ms, const std::function<bool()>& done)
{
    QMutexLocker lock(&m_mutex);
    if (done())
        return true;
    if (ms < 0)
        return m_condition.wait(&m_mutex, QDeadlineTimer(QDeadlineTimer::Forever));
    return m_condition.wait(&m_mutex, QDeadlineTimer(ms, Qt::PreciseTimer));
}

void WZCondVar::send_signal()
{
    // Under the lock: a waiter that looked at its condition before it came
    // true is waiting by now.
    QMutexLocker lock(&m_mutex);
    m_condition.wakeAll();
}

std::ostream& WZCondVar::dump(std::ostream& os, int indent) const
{
    // Only the title line, 4 spaces per level.
    if (indent > 0)
        os << std::string(static_cast<size_t>(indent) * 4, ' ');
    os << "WZCondVar" << std::endl;
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZCondVar& condvar)
{
    return condvar.dump(os, 0);
}
