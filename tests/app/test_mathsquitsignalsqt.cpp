// SIGTERM and SIGHUP end the event loop as Quit does, so that the document
// window's end-of-loop handling runs; the process itself lives on. Document
// code running then is ended at once, and every evaluation asked for before
// the loop has ended is refused without a worker being started.
#include "app/qt/mathsquitsignalsqt.h"

#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/worker/wzscriptworker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace {

// The error a script leaves, run on an object of no document.
std::string script_error_of(const std::string& code)
{
    WZDBObject object;
    WZDBScript script("probe", code);
    (void)script.run(object, false); // its error is what is looked at
    return script.get_error_text();
}

} // namespace

TEST(MathsQuitSignalsQt, TermAndHangUpEndTheLoopInsteadOfTheProcess)
{
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        MathsQuitSignalsQt handler;
        ASSERT_TRUE(handler.is_installed());
        bool ended = false;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &handler, [&] { ended = true; });
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        // Gone with this scope: it must not end a later loop.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        deadline.start(3000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_TRUE(ended) << "the window's end-of-loop handling is reached";
    }
    MathsQuitSignalsQt again;
    EXPECT_TRUE(again.is_installed()) << "a later instance installs itself again";
}

// An opening goes on to its next evaluations before the loop can end: each
// would take its whole time limit, and each started a worker again, which
// the signal's handler ended in turn.
TEST(MathsQuitSignalsQt, CodeRunningIsEndedAndNoneBeginsAfterTheSignal)
{
    WZScriptWorker::shut_down();
    const long starts = WZScriptWorker::starts();
    std::unique_ptr<MathsQuitSignalsQt> handler(new MathsQuitSignalsQt);
    ASSERT_TRUE(handler->is_installed());
    // A window's hook: the waits let every event through, as in the program.
    const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook([](bool) {});
    WZDBObject object;
    std::vector<std::string> errors;
    QTimer::singleShot(0, [&] {
        std::raise(SIGTERM);
        // Texts of their own: none is refused as stopped before.
        for (int i = 0; i < 3; ++i) {
            WZDBScript script("loop", "while (true) {} // " + std::to_string(i));
            (void)script.run(object, false); // fails: its error is looked at below
            errors.push_back(script.get_error_text());
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    deadline.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    WZScriptWorker::set_wait_hook(previous);
    ASSERT_EQ(errors.size(), 3u);
    for (const std::string& error : errors)
        EXPECT_NE(error.find(WZScriptWorker::C_UserStopMessage), std::string::npos) << error;
    EXPECT_EQ(WZScriptWorker::starts() - starts, 1) << "the first run's worker only";
    EXPECT_FALSE(WZScriptWorker::is_running()) << "and it was not replaced";
    // The handler's end lets evaluations run again (a program that lives
    // on, as these tests do).
    handler.reset();
    EXPECT_EQ(script_error_of("throw 'again';"), "again");
}
