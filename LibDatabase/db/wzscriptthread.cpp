#include "LibDatabase/db/wzscriptthread.h"

#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>

#include <exception>

const std::size_t WZScriptThread::C_StackBytes;

namespace {

thread_local bool t_evaluation = false;

// A call handed to the home thread, and its end.
struct Request
{
    const std::function<void()>* call;
    std::exception_ptr thrown;
    bool done;
};

// Every hand-over goes through one lock: the home thread's waits, the
// requests to it, the ends of the evaluations.
struct Handover
{
    QMutex mutex;
    QWaitCondition changed;
    Request* pending = nullptr;
};

Handover& handover()
{
    // Never destroyed: an evaluation may still end while the program exits.
    static Handover* h = new Handover;
    return *h;
}

class EvaluationThread : public QThread
{
public:
    explicit EvaluationThread(const std::function<void()>& work)
        : m_work(work)
    {
    }
    bool done = false;
    std::exception_ptr thrown;

protected:
    void run() override
    {
        t_evaluation = true;
        try {
            m_work();
        } catch (...) {
            thrown = std::current_exception();
        }
        Handover& h = handover();
        const QMutexLocker lock(&h.mutex);
        done = true;
        h.changed.wakeAll();
    }

private:
    const std::function<void()>& m_work;
};

} // namespace

bool WZScriptThread::run(const std::function<void()>& work)
{
    EvaluationThread thread(work);
    thread.setStackSize(static_cast<uint>(C_StackBytes));
    thread.start();
    // A thread that could not be made is neither running nor finished.
    if (!thread.isRunning() && !thread.isFinished())
        return false;
    const bool home = !t_evaluation;
    Handover& h = handover();
    {
        QMutexLocker lock(&h.mutex);
        while (!thread.done) {
            if (home && h.pending != nullptr) {
                Request* request = h.pending;
                h.pending = nullptr;
                lock.unlock();
                try {
                    (*request->call)();
                } catch (...) {
                    request->thrown = std::current_exception();
                }
                lock.relock();
                request->done = true;
                h.changed.wakeAll();
                continue;
            }
            h.changed.wait(&h.mutex);
        }
    }
    thread.wait();
    if (thread.thrown)
        std::rethrow_exception(thread.thrown);
    return true;
}

void WZScriptThread::on_home(const std::function<void()>& call)
{
    if (!t_evaluation) {
        call();
        return;
    }
    Request request{&call, nullptr, false};
    Handover& h = handover();
    {
        QMutexLocker lock(&h.mutex);
        h.pending = &request;
        h.changed.wakeAll();
        while (!request.done)
            h.changed.wait(&h.mutex);
    }
    if (request.thrown)
        std::rethrow_exception(request.thrown);
}

bool WZScriptThread::is_evaluation_thread()
{
    return t_evaluation;
}
