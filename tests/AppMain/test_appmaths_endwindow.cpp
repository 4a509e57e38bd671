// The program ended by the user while its window, past the opening's code,
// works for the document: while it fills the session list of a large
// document. The program runs in this process, as a user meets it; SIGTERM
// is raised in it, where the program's own handler takes it.
//   AppMathsEndDuringTheListsFill: 10 000 exercises, the list's fill ended
//       at its rows 10, 5 000 and 9 990 by SIGTERM, Close and Quit (Ctrl+Q):
//       no row is made after the request reached the window, the program
//       ends within the allowance of any end, the document is whole.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzscriptprompter.h"
#include "LibDatabase/qt/wzscriptstripqt.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibGui/qt/wzwindowholdqt.h"
#include "app/main/appmaths.h"
#include "app/maths/exercise.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "tests/AppMain/appmathsstart.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChildEvent>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <functional>
#include <iostream>
#include <string>

namespace {

using appmathsstart::End;
using appmathsstart::FreshHome;

// Time given to the program after the user acted; one still open then is
// ended by the test.
const qint64 C_GiveUpMs = 60000;

// The user's Quit here is Ctrl+Q typed where the keys are, and Close the
// window system's (a logout sends it first).
const char* how_ended(End end)
{
    return end == End::Quit ? "Ctrl+Q" : end == End::Close ? "the window system's Close" : appmathsstart::end_name(end);
}

// Asks for the end as the user does; `keys` holds the keys (the window, or
// a box in front of it).
void ask_end(MathsMainQt& window, QWidget& keys, End end)
{
    switch (end) {
    case End::Close:
        window.windowHandle()->close();
        break;
    case End::Quit:
        QApplication::setActiveWindow(keys.window());
        QTest::keyClick(keys.window()->focusWidget() != nullptr ? keys.window()->focusWidget() : &keys, Qt::Key_Q,
                        Qt::ControlModifier);
        break;
    case End::Sigterm:
    case End::Sighup:
        appmathsstart::request_end(window, end);
        break;
    }
}

// The clock of the window's passes (WZWindowHoldQt), still but when the
// test moves it: a step lets the events through only where the test says.
class PassClock
{
public:
    PassClock()
        : m_previous(WZWindowHoldQt::set_time_source(&now))
    {
    }
    ~PassClock() { WZWindowHoldQt::set_time_source(m_previous); }
    PassClock(const PassClock&) = delete;
    PassClock& operator=(const PassClock&) = delete;

    // A pass time goes by: the step under way lets the events through next.
    static void pass() { s_now += WZWindowHoldQt::C_PassMs; }

private:
    static long long now() { return s_now; }
    static inline long long s_now = 0;
    WZWindowHoldQt::TimeSource m_previous;
};

// Exercises of the large document, each a run of every session: a row of
// the list.
const int C_Rows = 10000;

void make_rows_document(const std::string& path)
{
    WZApplication maker;
    MathsDB db;
    ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
    ASSERT_EQ(WZErrC_ok, db.start());
    for (int i = 0; i < C_Rows; ++i) {
        Exercise* exercise = nullptr;
        ASSERT_EQ(WZErrC_ok, db.create_exercise(exercise));
    }
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    EXPECT_EQ(WZErrC_ok, db.unload());
    get_wzerror()->clear_all();
}

// What one start saw of the list's fill.
struct Filled
{
    bool acted = false;
    int made = 0;      // rows made (their Go buttons), in every fill
    int madeAfter = 0; // of them, after the request
    qint64 endedMs = -1;
    bool closedByTest = false;
    bool timedOut = false;
    int result = WZErrC_ok;
};

// Starts the program on the document and asks for its end as the list's
// row `atRow` is made. The request waits for the program as a user's does:
// a signal in its pipe, a Close or the keys in its queue of events.
Filled start_and_end_in_fill(const std::string& path, End end, int atRow)
{
    Filled seen;
    const PassClock clock;
    QElapsedTimer elapsed;
    QPointer<MathsMainQt> window;
    const appmathsstart::EventHook rows([&](QObject* object, QEvent* event) {
        if (event->type() != QEvent::ChildAdded || window.isNull() || object != window->get_session_tree()->viewport()
            || qobject_cast<QPushButton*>(static_cast<QChildEvent*>(event)->child()) == nullptr)
            return;
        ++seen.made;
        if (seen.acted) {
            ++seen.madeAfter;
            return;
        }
        if (seen.made < atRow)
            return;
        seen.acted = true;
        elapsed.start();
        // A signal waits in the program's pipe, the rest in its queue.
        if (end == End::Sigterm)
            ask_end(*window, *window, end);
        else
            QTimer::singleShot(0, window, [&window, end] { ask_end(*window, *window, end); });
        PassClock::pass();
    });
    seen.result = appmathsstart::start_with_file(
        path,
        [&](AppMaths& app, QTimer& watch) {
            if (window.isNull())
                window = app.get_main_window();
            if (!seen.acted || window.isNull() || elapsed.elapsed() < C_GiveUpMs)
                return;
            seen.closedByTest = true;
            watch.stop();
            window->close();
        },
        seen.timedOut, 10 * C_GiveUpMs);
    if (seen.acted)
        seen.endedMs = elapsed.elapsed();
    get_wzerror()->clear_all();
    return seen;
}

} // namespace

// An end asked while the window filled the list of a large document waited
// for the whole list (seconds for 10 000 rows): the list's fill now lets
// the program's events through as it goes and stops at the request.
TEST(AppMathsEndDuringTheListsFill, TheFillStopsAtTheRequestAndTheProgramEndsWithinTheAllowance)
{
    const std::string path = wztest::temp_dir() + "/rows" + MathsDB::C_FileExtension;
    make_rows_document(path);
    for (int atRow : {10, C_Rows / 2, C_Rows - 10}) {
        for (End end : {End::Sigterm, End::Close, End::Quit}) {
            SCOPED_TRACE("at row " + std::to_string(atRow) + ", " + how_ended(end));
            const FreshHome home;
            const Filled seen = start_and_end_in_fill(path, end, atRow);
            std::cout << "at row " << atRow << ", " << how_ended(end) << ": " << seen.made << " rows made, ended "
                      << seen.endedMs << " ms after the request\n";
            EXPECT_FALSE(seen.timedOut);
            ASSERT_TRUE(seen.acted) << "the list was filled to the row";
            EXPECT_EQ(seen.madeAfter, 0) << "no row made after the request";
            EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
            EXPECT_FALSE(iswzwarn(seen.result)) << seen.result;
            EXPECT_LT(seen.endedMs, appmathsstart::C_EndAllowedMs) << "the program ended within the allowance";
            appmathsstart::expect_put_away(path,
                                           [](const MathsDB& again) { EXPECT_EQ(again.get_nexercises(), C_Rows); });
        }
    }
}
