// The program ended by the user while its window, past the opening's code,
// works for the document: while it fills the session list of a large
// document, and while a box of the opening waits for an answer. The
// program runs in this process, as a user meets it; SIGTERM is raised in
// it, where the program's own handler takes it. The suites:
//   AppMathsEndDuringTheListsFill: 10 000 exercises, the list's fill ended
//       at its rows 10, 5 000 and 9 990 by SIGTERM, Close and Quit (Ctrl+Q):
//       no row is made after the request reached the window, the program
//       ends within the allowance of any end, the document is whole;
//   AppMathsEndAtAnOpeningsBox: the box telling of scripts a Stop left not
//       run, the one of a value grown past 4 MB, and the question about a
//       damaged document, each ended by the window system's Close of the
//       window, Ctrl+Q typed in the box and SIGTERM: the program ends by
//       itself, with no box after, and the box's preset is not taken; and
//       the first-run wizard of a start with no file, ended by the window
//       system's Close, Ctrl+Q typed in it and SIGTERM: the program ends by
//       itself, and no file is made.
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
#include "app/qt/sessionviewqt.h"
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

// What one start saw of the list's rows.
struct Filled
{
    bool acted = false;
    int made = 0;      // rows shown when the end was asked
    int madeAfter = 0; // the rows shown anew after the request
    qint64 endedMs = -1;
    bool closedByTest = false;
    bool timedOut = false;
    int result = WZErrC_ok;
};

// Starts the program on the document and asks for its end as the list
// shows the session's rows, inside that step. The request waits for the
// program as a user's does: a signal in its pipe, a Close or the keys in
// its queue of events.
Filled start_and_end_as_rows_show(const std::string& path, End end)
{
    Filled seen;
    const PassClock clock;
    QElapsedTimer elapsed;
    QPointer<MathsMainQt> window;
    const auto shown = [&] {
        if (window.isNull())
            return;
        if (seen.acted) {
            ++seen.madeAfter;
            return;
        }
        const int rows = window->get_session_view()->model()->rowCount();
        if (rows < C_Rows)
            return;
        seen.made = rows;
        seen.acted = true;
        elapsed.start();
        // A signal waits in the program's pipe, the rest in its queue.
        if (end == End::Sigterm)
            ask_end(*window, *window, end);
        else
            QTimer::singleShot(0, window, [&window, end] { ask_end(*window, *window, end); });
        PassClock::pass();
    };
    seen.result = appmathsstart::start_with_file(
        path,
        [&](AppMaths& app, QTimer& watch) {
            if (window.isNull()) {
                // Made by the start-up step, shown empty; the load comes
                // after the overlay's wait.
                window = app.get_main_window();
                if (!window.isNull())
                    QObject::connect(window->get_session_view()->model(), &QAbstractItemModel::modelReset, window,
                                     shown);
            }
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
// for the whole list (seconds for 10 000 rows). The rows now show in one
// step of the window's own loop: an end asked inside that step ends the
// program within the allowance, and the rows are not shown again.
TEST(AppMathsEndDuringTheListsFill, AnEndAskedAsTheRowsShowEndsTheProgramWithinTheAllowance)
{
    const std::string path = wztest::temp_dir() + "/rows" + MathsDB::C_FileExtension;
    make_rows_document(path);
    for (End end : {End::Sigterm, End::Close, End::Quit}) {
        SCOPED_TRACE(how_ended(end));
        const FreshHome home;
        const Filled seen = start_and_end_as_rows_show(path, end);
        std::cout << how_ended(end) << ": " << seen.made << " rows shown, ended " << seen.endedMs
                  << " ms after the request\n";
        EXPECT_FALSE(seen.timedOut);
        ASSERT_TRUE(seen.acted) << "the list showed the rows";
        EXPECT_EQ(seen.made, C_Rows);
        EXPECT_EQ(seen.madeAfter, 0) << "no rows shown anew after the request";
        EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
        EXPECT_FALSE(iswzwarn(seen.result)) << seen.result;
        EXPECT_LT(seen.endedMs, appmathsstart::C_EndAllowedMs) << "the program ended within the allowance";
        appmathsstart::expect_put_away(path, [](const MathsDB& again) { EXPECT_EQ(again.get_nexercises(), C_Rows); });
    }
}

namespace {

// The boxes of an opening the user ends the program at.
enum class Box {
    ScriptsNotRun, // told after the user's Stop at a start-up script's prompt
    GrowsPast4MB,  // a calculated value too large
    Damaged,       // the question about a damaged document
    FirstRun,      // the first-run wizard of a start with no file at all
};

const char* box_name(Box box)
{
    switch (box) {
    case Box::ScriptsNotRun:
        return "the scripts a Stop left not run";
    case Box::GrowsPast4MB:
        return "a value grown past 4 MB";
    case Box::Damaged:
        return "the question about a damaged document";
    case Box::FirstRun:
        return "the first-run wizard";
    }
    return "";
}

// Words of the box's message.
const char* box_words(Box box)
{
    switch (box) {
    case Box::ScriptsNotRun:
        return "Some scripts were not run while the document opened";
    case Box::GrowsPast4MB:
        return "grows past 4 MB";
    case Box::Damaged:
        return "There was a problem opening";
    case Box::FirstRun:
        return "";
    }
    return "";
}

const int C_BoxObjects = 3;

// Makes the document that shows the box as it opens.
void make_box_document(const std::string& path, Box box)
{
    if (box == Box::Damaged) {
        wztest::write_file(path, "WZDatabase:7685\n!Version!0\n@O:\n{NoSuchClass\n");
        return;
    }
    std::string text;
    if (box == Box::ScriptsNotRun) {
        text = "@Script on_startup >\"WZPromptText('How many questions?', '10');\"<;\n";
    } else {
        std::string many;
        for (int i = 0; i < 300; ++i)
            many += "$<big>";
        text = "$<big> = init(\"" + std::string(20000, 'x') + "\");\n$<many> = eval(\"" + many + "\");\n";
    }
    WZApplication maker;
    MathsDB db;
    ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
    ASSERT_EQ(WZErrC_ok, db.start());
    auto* spec = new WZObjectSpec("Boxed");
    ASSERT_FALSE(iswzwarn(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1)));
    spec->set_text(text);
    ASSERT_EQ(WZErrC_ok, spec->parse(nullptr));
    for (int i = 0; i < C_BoxObjects; ++i) {
        Exercise* exercise = nullptr;
        ASSERT_EQ(WZErrC_ok, db.create_exercise(exercise));
        ASSERT_FALSE(iswzwarn(exercise->apply_objectspec(*spec)));
    }
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    EXPECT_EQ(WZErrC_ok, db.unload());
    get_wzerror()->clear_all();
}

// The box in front: the first-run wizard, or one whose message holds the
// box's words; null when none.
QWidget* box_in_front(Box box)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible())
        return nullptr;
    if (box == Box::FirstRun)
        return modal->findChild<QPushButton*>("initNewButton") != nullptr ? modal : nullptr;
    const char* const words = box_words(box);
    for (const QLabel* label : modal->findChildren<QLabel*>())
        if (label->text().contains(QString::fromLatin1(words)))
            return modal;
    return nullptr;
}

struct AtBox
{
    bool acted = false;
    int boxesAfter = 0; // dialogs shown after the end was asked
    qint64 endedMs = -1;
    bool closedByTest = false;
    bool timedOut = false;
    int result = WZErrC_ok;
};

AtBox start_and_end_at_box(const std::string& path, Box box, End end)
{
    AtBox seen;
    QElapsedTimer elapsed;
    bool stopped = false;
    const appmathsstart::EventHook shows([&](QObject* object, QEvent* event) {
        if (seen.acted && event->type() == QEvent::Show && object->isWidgetType()
            && static_cast<QWidget*>(object)->isWindow() && qobject_cast<QDialog*>(object) != nullptr)
            ++seen.boxesAfter;
    });
    seen.result = appmathsstart::start_with_file(
        path,
        [&](AppMaths& app, QTimer& watch) {
            MathsMainQt* window = app.get_main_window();
            if (window == nullptr)
                return;
            if (!seen.acted) {
                // The user stops the start-up script at its prompt.
                if (box == Box::ScriptsNotRun && !stopped && WZScriptWorker::busy()
                    && qobject_cast<QInputDialog*>(QApplication::activeModalWidget()) != nullptr) {
                    stopped = true;
                    QTest::mouseClick(&window->get_script_strip().stop_button(), Qt::LeftButton);
                    return;
                }
                QWidget* shown = box_in_front(box);
                if (shown == nullptr)
                    return;
                seen.acted = true;
                elapsed.start();
                ask_end(*window, *shown, end);
                return;
            }
            if (elapsed.elapsed() < C_GiveUpMs)
                return;
            // Given its time, a program that did not end is ended by the
            // test: what is in front closed, then its window.
            seen.closedByTest = true;
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
                return;
            }
            watch.stop();
            window->close();
        },
        seen.timedOut, 4 * C_GiveUpMs);
    if (seen.acted)
        seen.endedMs = elapsed.elapsed();
    get_wzerror()->clear_all();
    return seen;
}

} // namespace

// A Close of the main window or Ctrl+Q while a box of the opening was up
// was lost, then and after the box's OK: the box held the whole program.
// The box is now modal to itself; an end by any way closes it without an
// answer and ends the program. The damaged document is left as it was:
// the question's preset (Ok, which reports and fails) is not taken, and
// nothing is set aside.
TEST(AppMathsEndAtAnOpeningsBox, CloseCtrlQAndSigtermAtTheBoxEndTheProgram)
{
    for (Box box : {Box::ScriptsNotRun, Box::GrowsPast4MB, Box::Damaged}) {
        for (End end : {End::Close, End::Quit, End::Sigterm}) {
            SCOPED_TRACE(std::string(box_name(box)) + ", " + how_ended(end));
            const FreshHome home;
            WZScriptWorker::shut_down();
            const std::string path = wztest::temp_dir() + "/boxed" + MathsDB::C_FileExtension;
            make_box_document(path, box);
            const std::string written = wztest::read_file(path);
            const AtBox seen = start_and_end_at_box(path, box, end);
            std::cout << box_name(box) << ", " << how_ended(end) << ": ended " << seen.endedMs
                      << " ms after the request\n";
            EXPECT_FALSE(seen.timedOut);
            ASSERT_TRUE(seen.acted) << "the box was shown";
            EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
            EXPECT_EQ(seen.boxesAfter, 0) << "no box after the end";
            EXPECT_LT(seen.endedMs, appmathsstart::C_EndAllowedMs) << "within the allowance";
            if (box == Box::Damaged) {
                EXPECT_EQ(wztest::read_file(path), written) << "the damaged document is as it was";
                EXPECT_FALSE(wz_file_exists(path + ".bak")) << "nothing set aside";
            } else {
                EXPECT_FALSE(iswzwarn(seen.result)) << seen.result;
                // With no one to answer: the prompts of its start-up
                // scripts are answered as cancelled.
                WZScriptPrompter* const shown = WZScriptPrompter::install(nullptr);
                appmathsstart::expect_put_away(
                    path, [](const MathsDB& again) { EXPECT_EQ(again.get_nexercises(), C_BoxObjects); });
                WZScriptPrompter::install(shown);
            }
        }
    }
}

// The first-run wizard (a start with no file at all) held the whole
// program: the window system's Close of the main window was dropped, Ctrl+Q
// typed in the wizard and SIGTERM did nothing, and only a give-up ended it.
// Each now closes the wizard without an answer and ends the program by
// itself, with no box after and no document made.
TEST(AppMathsEndAtAnOpeningsBox, CloseAndCtrlQAtTheFirstRunWizardEndTheProgram)
{
    for (End end : {End::Close, End::Quit, End::Sigterm}) {
        SCOPED_TRACE(how_ended(end));
        const FreshHome home;
        const AtBox seen = start_and_end_at_box("", Box::FirstRun, end);
        EXPECT_FALSE(seen.timedOut);
        ASSERT_TRUE(seen.acted) << "the wizard was shown";
        EXPECT_FALSE(seen.closedByTest) << "the program ended by itself";
        EXPECT_EQ(seen.boxesAfter, 0) << "no box after the end";
        EXPECT_LT(seen.endedMs, appmathsstart::C_EndAllowedMs) << "within the allowance";
        EXPECT_FALSE(iswzwarn(seen.result)) << seen.result;
        const std::string dataDir = qgetenv("XDG_DATA_HOME").toStdString() + "/Wazelo/WazeloMaths";
        EXPECT_FALSE(wz_file_exists(dataDir + "/WazeloMaths.zavozar")) << "no document was made";
    }
}
