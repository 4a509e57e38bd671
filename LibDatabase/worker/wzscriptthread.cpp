/*
 * Runs work on a new thread with a stack of C_StackBytes while the caller waits, then rethrows in
 * the caller whatever the work threw.
 */
#include "LibDatabase/worker/wzscriptthread.h"

#include <QtCore/QThread>

#include <exception>

const std::size_t WZScriptThread::C_StackBytes;

namespace {

class EvaluationThread : public QThread
{
public:
    explicit EvaluationThread(const std::function<void()>& work)
        : m_work(work)
    {
    }
    std::exception_ptr thrown;

protected:
    void run() override
    {
        // An exception leaving run would terminate the process.
        try {
            m_work();
        } catch (...) {
            thrown = std::current_exception();
        }
    }

private:
    // Only a reference: the caller's function outlives the thread, which is waited for.
    const std::function<void()>& m_work;
};

} // namespace

bool WZScriptThread::run(const std::function<void()>& work)
{
    EvaluationThread thread(work);
    // Must precede start, which creates the stack.
    thread.setStackSize(static_cast<uint>(C_StackBytes));
    thread.start();
    // A thread that could not be made is neither running nor finished.
    if (!thread.isRunning() && !thread.isFinished())
        return false;
    thread.wait();
    // Needs no lock, since the thread has ended.
    if (thread.thrown)
        std::rethrow_exception(thread.thrown);
    return true;
}
