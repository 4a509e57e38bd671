// Every way the program ends (Quit, Close, SIGTERM, SIGHUP as at a logout)
// leaves no thread of its own running once the program's objects are gone:
// the cloud services' polling thread ran on past the end of the program,
// reading the application object while it was destroyed, until the
// process's exit stopped it (by force after 11 s). Under a moved clock: the
// document's last run went across a reminder time, the program starts the
// next morning and its clock moves on again while it runs. The run is kept
// and the document put away as at any end.
//   AQuitUnderAMovedClockNeverAborts: Quit 50 times in programs started under
//   a clock moved back, moved ahead and running fast (libfaketime, which
//   moves every clock the process reads, its waits' own among them): every
//   end is clean, never "terminate called" by a thread ended by force.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzdateslot.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/go.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "tests/AppMain/appmathsstart.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using appmathsstart::End;
using appmathsstart::FreshHome;

// A time of December 2026 (the date's months and days count from 0).
WZDate at(int day, int hour, int minute)
{
    return WZDate(2026, 11, day - 1, hour, minute, 0, 0, WZDate::C_GMT);
}

// The threads of this process, by their ids.
std::vector<std::string> threads()
{
    std::vector<std::string> ids;
    for (const QString& id : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids.push_back(id.toStdString());
    return ids;
}

// The names of the threads this process has and `before` did not.
std::string new_threads(const std::vector<std::string>& before)
{
    std::string named;
    for (const std::string& id : threads()) {
        if (std::find(before.begin(), before.end(), id) != before.end())
            continue;
        QFile comm(QString::fromStdString("/proc/self/task/" + id + "/comm"));
        if (comm.open(QIODevice::ReadOnly)) // else it has just ended
            named += comm.readAll().trimmed().toStdString() + " ";
    }
    return named;
}

// The same, once the threads whose work was waited for have left the
// system's list, which they do a moment after (the list is read again
// until then, for at most several seconds).
std::string threads_left(const std::vector<std::string>& before)
{
    QElapsedTimer reading;
    reading.start();
    std::string left = new_threads(before);
    while (!left.empty() && reading.elapsed() < 10000) {
        QThread::yieldCurrentThread();
        left = new_threads(before);
    }
    return left;
}

// Makes the document: one exercise and a reminder at 10:00, and a run of
// it from 09:55 to 10:05 on the 12th; the number of runs.
int make_document(const std::string& path, wztest::TestClock& clock)
{
    clock.set(at(12, 9, 50));
    int runs = 0;
    appmathsstart::make_document(path, [&](MathsDB& db, Exercise& exercise) {
        db.edit_reminders().push_back(WZDuration(10 * 3600L));
        int goId = -1;
        ASSERT_EQ(WZErrC_ok, db.add_go(exercise.get_id(), goId));
        Go* go = db.get_go_id(goId);
        ASSERT_NE(go, nullptr);
        go->set_time(WZDateSlot(at(12, 9, 55), at(12, 10, 5), true));
        runs = 1;
    });
    return runs;
}

// Starts the program on the document and, once it is loaded and `more`
// has had its cycles (it returns false when it wants none more), asks for
// the end; the start's value. `ended` says whether the end was asked for.
int start_and_end(const std::string& path, End end, const std::function<bool(MathsMainQt&)>& more, bool& timedOut,
                  bool& ended)
{
    ended = false;
    return appmathsstart::start_with_file(
        path,
        [&](AppMaths& app, QTimer& watch) {
            MathsMainQt* window = appmathsstart::window_past_dialogs(app);
            if (ended || !appmathsstart::opened(window) || more(*window))
                return;
            ended = true;
            watch.stop();
            appmathsstart::request_end(*window, end);
        },
        timedOut);
}

} // namespace

TEST(AppMathsEndThreads, NoThreadIsLeftRunningAtAnyEndUnderAMovedClock)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/reminded" + MathsDB::C_FileExtension;
    ASSERT_EQ(make_document(path, clock), 1);
    const std::vector<std::string> before = threads();
    for (End end : {End::Quit, End::Close, End::Sigterm, End::Sighup}) {
        SCOPED_TRACE(appmathsstart::end_name(end));
        const FreshHome home;
        // The next morning.
        clock.set(at(13, 8, 0));
        bool timedOut = false;
        int cycles = 0;
        bool ended = false;
        const int result = start_and_end(
            path, end,
            [&](MathsMainQt& window) {
                // Update cycles while the clock moves on past the next
                // reminder time.
                if (cycles++ >= 3)
                    return false;
                clock.advance(3600);
                EXPECT_TRUE(QMetaObject::invokeMethod(&window, "do_update"));
                return true;
            },
            timedOut, ended);
        get_wzerror()->clear_all();
        EXPECT_FALSE(timedOut);
        EXPECT_TRUE(ended);
        EXPECT_FALSE(iswzwarn(result)) << result;
        EXPECT_EQ(threads_left(before), "") << "threads left running";
        appmathsstart::expect_put_away(path, [](const MathsDB& again) {
            int runs = 0;
            for (int i = 0; i < again.get_nobjects(); ++i)
                runs += dynamic_cast<const Go*>(again.get_object_by_index(i)) != nullptr ? 1 : 0;
            EXPECT_GE(runs, 1) << "the run across the reminder time is kept";
        });
    }
}

// The child's part of AQuitUnderAMovedClockNeverAborts: starts the program
// on the document and quits it, as many times as WZTEST_QUITS says (none
// when it is not set).
TEST(AppMathsEndThreads, QuitsInThisProcess)
{
    const int quits = qEnvironmentVariableIntValue("WZTEST_QUITS");
    if (quits <= 0)
        GTEST_SKIP() << "run by AQuitUnderAMovedClockNeverAborts";
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/quits" + MathsDB::C_FileExtension;
    ASSERT_EQ(make_document(path, clock), 1);
    const std::vector<std::string> before = threads();
    for (int i = 0; i < quits; ++i) {
        SCOPED_TRACE("quit " + std::to_string(i + 1));
        const FreshHome home;
        bool timedOut = false;
        bool ended = false;
        const int result = start_and_end(
            path, End::Quit, [](MathsMainQt&) { return false; }, timedOut, ended);
        get_wzerror()->clear_all();
        ASSERT_FALSE(timedOut);
        ASSERT_TRUE(ended);
        EXPECT_FALSE(iswzwarn(result)) << result;
        EXPECT_EQ(threads_left(before), "") << "threads left running";
    }
}

// The program's threads (the cloud services' polling thread among them)
// are stopped and joined at every end, whatever the clock's time calls
// return: a stop that waited for a thread by a time limit read from the
// clock ended it by force when the limit seemed past, and the thread's
// forced unwinding aborted the program ("terminate called without an
// active exception"). 50 Quits in children of this test program, each
// child under a clock of its own.
TEST(AppMathsEndThreads, AQuitUnderAMovedClockNeverAborts)
{
    const QString faketime = QStandardPaths::findExecutable("faketime");
    if (faketime.isEmpty())
        GTEST_SKIP() << "faketime (Debian's package faketime) is not installed";
    const struct
    {
        const char* clock;
        QStringList arguments;
    } clocks[] = {
        {"400 days back", {"-400 days"}},
        {"on a date ahead", {"2027-03-14 07:59:58"}},
        {"ahead and running ten times fast", {"-f", "+2d x10"}},
        {"not moved", {"-f", "+0"}},
        {"back and running at a tenth", {"-f", "-3h x0.1"}},
    };
    for (const auto& c : clocks) {
        SCOPED_TRACE(c.clock);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WZTEST_QUITS", "10");
        // The sanitizer's allocator reads the monotonic clock as it first
        // fills a size class, before libfaketime has looked up the calls it
        // wraps; its look-up allocates again and waits for itself. With no
        // release of memory to the system the allocator never reads the
        // clock (the program's own clock reads are still moved).
        const QString asan = env.value("ASAN_OPTIONS");
        env.insert("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "allocator_release_to_os_interval_ms=-1");
        child.setProcessEnvironment(env);
        child.start(faketime, QStringList(c.arguments) << QCoreApplication::applicationFilePath()
                                                       << "--gtest_filter=AppMathsEndThreads.QuitsInThisProcess");
        ASSERT_TRUE(child.waitForStarted(30000));
        // Ten starts of the program under the sanitizers on a loaded
        // machine, with room to spare.
        const bool finished = child.waitForFinished(600000);
        if (!finished) {
            child.kill();
            child.waitForFinished(30000);
        }
        const std::string output = child.readAll().toStdString();
        ASSERT_TRUE(finished) << output;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(child.exitCode(), 0) << output;
        EXPECT_EQ(output.find("terminate called"), std::string::npos) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
}
