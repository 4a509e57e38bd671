// The opening of a maths document from its window, as at the program's
// start, File > Open and a reopen: the load overlay loads the document,
// then the window plans the session and makes its first update. All the
// document's code that one opening runs shares one time limit.
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibDatabase/qt/wzdbstepthreadqt.h"
#include "LibDatabase/qt/wzscriptstripqt.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibGui/qt/wzpageintroqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "LibGui/qt/wzwindowholdqt.h"
#include "app/qt/goexerciseqt.h"
#include "app/qt/mathsmainqt.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/LibGui/typing.h"
#include "tests/app/mathswindowfixture.h"

#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

// Script code that makes `calls` function calls: about that many
// milliseconds on the ticking clock, on any machine.
std::string taking(int calls)
{
    return "(function(){ function f() {} for (var i = 0; i < " + std::to_string(calls) + "; i++) f(); })()";
}

// A saved maths document of one exercise whose own scripts run on every
// object at its start-up and on every object made (the planning makes the
// session and its run).
void write_document(const std::string& path, const std::string& startup, const std::string& create)
{
    MathsDB db;
    ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
    auto* exercise = new Exercise();
    exercise->set_value(7, true);
    exercise->set_number(exercise->standard_number());
    exercise->set_name(exercise->generate_name());
    ASSERT_EQ(WZErrC_ok, db.add_exercise(exercise));
    ASSERT_EQ(WZErrC_ok, db.add_script(new WZDBScript("on_startup", startup)));
    ASSERT_EQ(WZErrC_ok, db.add_script(new WZDBScript("on_create", create)));
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    ASSERT_EQ(WZErrC_ok, db.unload());
}

} // namespace

// A start-up script and a create script each ending just under the limit
// kept the window on "Loading..." for twice the limit: the load and the
// planning after it each had a limit of their own.
TEST(MathsOpening, AllThatAnOpeningRunsSharesOneLimit)
{
    mathswindow::app();
    const wztest::TestClock dates;
    const int limit = 1000;
    const std::string path = wztest::temp_dir() + "/opening" + MathsDB::C_FileExtension;
    write_document(path, taking(limit * 9 / 10), taking(limit * 8 / 10));
    const dbtest::ShortLimits limits(limit, limit);
    const dbtest::TickingClock clock;
    WZDBLoadQt::set_start_delay(0);
    MathsDB db;
    {
        MathsMainQt window(db, nullptr);
        const long long before = clock.now();
        ASSERT_EQ(WZErrC_ok, window.start(path, false, 0, 0, "", -1));
        // The overlay's step loads, plans and updates before it returns to
        // the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return db.is_loaded() && db.current_session() != nullptr; }));
        EXPECT_LT(clock.now() - before, limit + limit / 5);
        const WZDBScript* create = db.get_script("on_create");
        ASSERT_NE(create, nullptr);
        // The planning's runs had what the load left: stopped or not run
        // for the shared limit, not by their own, so they run again at the
        // next opening.
        const std::string error = create->get_error_text();
        EXPECT_TRUE(error == "Error: " + WZScriptWatch::C_SweepStoppedMessage
                    || error == "Error: " + WZScriptWatch::C_SweepUsedUpMessage)
            << error;
        window.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    WZDBLoadQt::set_start_delay(-1);
    if (db.is_loaded())
        EXPECT_EQ(WZErrC_ok, db.unload());
    get_wzerror()->clear_all();
}

namespace {

// A saved maths document of `exercises` exercises, each the 7 times table
// in order: the session planned at its opening has as many runs, all with
// the same answers.
void write_sevens(const std::string& path, int exercises, const std::string& startup = std::string())
{
    MathsDB db;
    ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
    for (int i = 0; i < exercises; ++i) {
        auto* exercise = new Exercise();
        exercise->set_value(7, true);
        exercise->set_minimum(1);
        exercise->set_maximum(12);
        exercise->set_sequence(Exercise::E_InOrder);
        exercise->set_number(exercise->standard_number());
        exercise->set_name(exercise->generate_name());
        ASSERT_EQ(WZErrC_ok, db.add_exercise(exercise));
    }
    if (!startup.empty())
        ASSERT_EQ(WZErrC_ok, db.add_script(new WZDBScript("on_startup", startup)));
    ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    ASSERT_EQ(WZErrC_ok, db.unload());
}

// The clock of the window's passes (WZWindowHoldQt) moved a pass on at each
// look, for the life of the guard: every long step of the opening lets the
// events through at every unit of it. At the look `typeAt` the keys are
// queued on the window, as the window system queues a child's typing.
class TypingAtALook
{
public:
    TypingAtALook(QWidget& window, int typeAt, std::string keys)
        : m_previous(WZWindowHoldQt::set_time_source(&look))
    {
        s_window = &window;
        s_typeAt = typeAt;
        s_keys = std::move(keys);
        s_looks = 0;
        s_typed = false;
    }
    ~TypingAtALook()
    {
        WZWindowHoldQt::set_time_source(m_previous);
        s_window = nullptr;
    }
    TypingAtALook(const TypingAtALook&) = delete;
    TypingAtALook& operator=(const TypingAtALook&) = delete;

    static bool typed() { return s_typed; }
    // The window's looks at the pass clock so far.
    static int looks() { return s_looks; }

private:
    static void key(Qt::Key key, const QString& text)
    {
        QCoreApplication::postEvent(s_window->windowHandle(),
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(s_window->windowHandle(),
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    static long long look()
    {
        if (++s_looks >= s_typeAt && !s_typed && s_window != nullptr && s_window->windowHandle() != nullptr
            && s_window->isVisible()) {
            s_typed = true;
            for (char c : s_keys)
                key(c == ' ' ? Qt::Key_Space : static_cast<Qt::Key>(Qt::Key_0 + (c - '0')),
                    QString(QChar::fromLatin1(c)));
        }
        return s_now += WZWindowHoldQt::C_PassMs;
    }
    static inline QWidget* s_window = nullptr;
    static inline int s_typeAt = 0;
    static inline std::string s_keys;
    static inline int s_looks = 0;
    static inline bool s_typed = false;
    static inline long long s_now = 0;
    WZWindowHoldQt::TimeSource m_previous;
};

// Counts the practice runs and the quick tours that show while it lives.
class ShownWatch : public QObject
{
public:
    ShownWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShownWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<GoExerciseQt*>(watched) != nullptr)
            ++runs;
        if (event->type() == QEvent::Show && qobject_cast<WZPageIntroQt*>(watched) != nullptr)
            ++tours;
        return false;
    }
    int runs = 0;
    int tours = 0;
};

// Once the opening's input has acted: one run shows and no quick tour,
// the run is the session's first, and every answer reached it, right at
// the first try; with `typedSeconds`, the run stored took that long. Then
// the run and the window close.
void expect_first_run_answered(MathsMainQt& window, MathsDB& db, const ShownWatch& shown, double typedSeconds = -1)
{
    auto* manager = window.findChild<WZWidgetMgrQt*>("centralwidget");
    ASSERT_NE(nullptr, manager);
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents();
        mathswindow::settle(*manager);
    }
    EXPECT_EQ(0, shown.tours) << "no quick tour";
    EXPECT_EQ(1, shown.runs) << "the Space started a run";
    auto* run = dynamic_cast<GoExerciseQt*>(manager->get_last_dialog());
    EXPECT_NE(nullptr, run);
    if (run != nullptr && run->get_go() != nullptr) {
        EXPECT_EQ(db.current_session()->get_go_no(0), run->get_go()->get_id()) << "the first run to do";
        const Go& go = *run->get_go();
        EXPECT_EQ(12, go.get_nquestions());
        for (int row = 0; row < go.get_nquestions(); ++row) {
            SCOPED_TRACE("row " + std::to_string(row + 1));
            EXPECT_TRUE(go.get_question_no(row)->get_complete() && go.get_question_no(row)->get_correct());
            EXPECT_EQ(0, go.get_question_no(row)->get_wrongcount());
        }
        EXPECT_TRUE(go.is_complete());
        if (typedSeconds >= 0) {
            const double stored = (go.get_time().get_end() - go.get_time().get_start()).get_as_dseconds();
            EXPECT_NEAR(typedSeconds, stored, typedSeconds * 0.02) << "the run took the time it was typed in";
        }
    }
    manager->close_all();
    mathswindow::settle(*manager);
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string sevens_keys()
{
    std::string answers;
    for (int times = 1; times <= 12; ++times)
        answers += std::to_string(7 * times);
    return answers;
}

} // namespace

// A large document opens: the window shows "Loading..." and reads it,
// letting the events through as it goes, then shows its list. A child
// types Space and the answers meanwhile, at any point of the opening (its
// first looks at the pass clock, half-way, its last). No control
// takes the keys because it happened to have them while the window was
// not ready (Help opened the quick tour, and the answers went nowhere):
// the Space starts the first run still to do, as it would a moment later,
// and every answer reaches that run, right at the first try.
TEST(MathsOpening, SpaceAndAnswersTypedAsALargeDocumentOpensStartAndAnswerTheFirstDueRun)
{
    mathswindow::app();
    const wztest::TestClock dates;
    const std::string path = wztest::temp_dir() + "/large" + MathsDB::C_FileExtension;
    const int exercises = 40;
    write_sevens(path, exercises);
    const std::string answers = sevens_keys();
    WZDBLoadQt::set_start_delay(0);
    // The looks one opening takes, counted on an opening with nothing typed.
    int looks = 0;
    {
        MathsDB db;
        {
            MathsMainQt window(db, nullptr);
            const TypingAtALook counting(window, std::numeric_limits<int>::max(), "");
            ASSERT_EQ(WZErrC_ok, window.start(path, false, 0, 0, "", -1));
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return db.is_loaded() && db.current_session() != nullptr
                       && window.get_session_view()->model()->rowCount() == exercises;
            }));
            looks = TypingAtALook::looks();
            window.close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (db.is_loaded())
            EXPECT_EQ(WZErrC_ok, db.unload());
        get_wzerror()->clear_all();
    }
    ASSERT_GE(looks, 1) << "the opening lets the events through";
    for (int typeAt : std::set<int>{1, std::min(3, looks), std::max(1, looks / 2), looks}) {
        SCOPED_TRACE("typed at the window's look " + std::to_string(typeAt) + " of the opening");
        MathsDB db;
        {
            MathsMainQt window(db, nullptr);
            ShownWatch shown;
            {
                const TypingAtALook typing(window, typeAt, " " + answers);
                ASSERT_EQ(WZErrC_ok, window.start(path, false, 0, 0, "", -1));
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    return db.is_loaded() && db.current_session() != nullptr
                           && window.get_session_view()->model()->rowCount() == exercises;
                }));
                ASSERT_TRUE(TypingAtALook::typed()) << "the keys came during the opening";
            }
            expect_first_run_answered(window, db, shown);
        }
        if (db.is_loaded())
            EXPECT_EQ(WZErrC_ok, db.unload());
        get_wzerror()->clear_all();
    }
    WZDBLoadQt::set_start_delay(-1);
}

// The document's start-up code runs as it opens, and the window says "A
// script is running." with its Stop. A child types Space and the answers
// meanwhile: the Space stops nothing (the code was stopped, and the
// answers dropped), and once the opening is over the keys act as typed
// then: the Space starts the first run still to do, and every answer
// reaches it.
TEST(MathsOpening, SpaceAndAnswersTypedWhileTheStartUpCodeRunsStopNothingAndAnswerTheFirstDueRun)
{
    mathswindow::app();
    const wztest::TestClock dates;
    const std::string path = wztest::temp_dir() + "/startupcode" + MathsDB::C_FileExtension;
    const int exercises = 3;
    write_sevens(path, exercises, taking(200));
    const std::string answers = sevens_keys();
    const dbtest::TickingClock clock;
    WZDBLoadQt::set_start_delay(0);
    MathsDB db;
    {
        MathsMainQt window(db, nullptr);
        ShownWatch shown;
        int stopped = 0;
        const WZScriptStripQt::Stopper stopper = WZScriptStripQt::set_stopper([&stopped] {
            ++stopped;
            WZScriptWorker::stop();
        });
        // Typed as the code's wait begins, and handled while it lasts, the
        // strip shown.
        bool typed = false;
        const WZScriptWorker::WaitHook windowHook = WZScriptWorker::set_wait_hook(nullptr);
        WZScriptWorker::set_wait_hook([&](bool waiting) {
            windowHook(waiting);
            if (!waiting || typed || window.windowHandle() == nullptr)
                return;
            typed = true;
            for (char c : " " + answers) {
                const auto key = c == ' ' ? Qt::Key_Space : static_cast<Qt::Key>(Qt::Key_0 + (c - '0'));
                const QString text(QChar::fromLatin1(c));
                QCoreApplication::postEvent(window.windowHandle(),
                                            new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
                QCoreApplication::postEvent(window.windowHandle(),
                                            new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
            }
            for (int round = 0; round < 5; ++round)
                QCoreApplication::processEvents();
        });
        ASSERT_EQ(WZErrC_ok, window.start(path, false, 0, 0, "", -1));
        const bool opened = QTest::qWaitFor([&] {
            return db.is_loaded() && db.current_session() != nullptr
                   && window.get_session_view()->model()->rowCount() == exercises;
        });
        WZScriptWorker::set_wait_hook(windowHook);
        WZScriptStripQt::set_stopper(stopper);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(typed) << "the keys came while the start-up code ran";
        EXPECT_EQ(0, stopped) << "the Space stopped nothing";
        expect_first_run_answered(window, db, shown);
    }
    WZDBLoadQt::set_start_delay(-1);
    if (db.is_loaded())
        EXPECT_EQ(WZErrC_ok, db.unload());
    get_wzerror()->clear_all();
}

namespace {

// A child typing at a steady pace through an opening: from the window
// loop's turn `firstTurn` on, one input event at every turn (a key's
// press, then at the next its release), whichever loop turns it (the
// program's own, a pass of a hold, the wait for document code, a loop a
// step of the opening runs), handed to the window at once, as the window
// system hands over what it has at that turn, each with its own stamp: a
// key every C_KeyMs. Counts the turns from the window's show. The wait for
// document code turns its loop until the worker answers, as often as it
// has something to do: there a turn is a millisecond at least.
class SteadyTypist : public QObject
{
public:
    static constexpr unsigned long C_FirstStamp = 7'000'000;
    static constexpr unsigned long C_KeyMs = 100;

    SteadyTypist(QWidget& window, int firstTurn, std::string keys)
        : m_window(window)
        , m_first(firstTurn)
        , m_keys(std::move(keys))
    {
        connect(&m_turn, &QTimer::timeout, this, &SteadyTypist::turn);
        m_turn.start(0);
    }

    int turns() const { return m_turns.load(); }
    bool done() const { return m_next == 2 * m_keys.size(); }
    // The span from the first answer's key to the last: what the run
    // takes when the Space comes first and every digit answers it.
    double answered_seconds() const { return static_cast<double>(C_KeyMs * (m_keys.size() - 2)) / 1000; }

private:
    void turn()
    {
        m_turn.setInterval(WZScriptWorker::busy() ? 1 : 0);
        if (m_window.windowHandle() == nullptr || !m_window.isVisible() || done())
            return;
        if (m_turns++ < m_first)
            return;
        const size_t index = m_next / 2;
        const bool release = m_next % 2 == 1;
        ++m_next;
        const char c = m_keys[index];
        QKeyEvent key(release ? QEvent::KeyRelease : QEvent::KeyPress,
                      c == ' ' ? Qt::Key_Space : static_cast<Qt::Key>(Qt::Key_0 + (c - '0')), Qt::NoModifier,
                      QString(QChar::fromLatin1(c)));
        guitest::hand_over(*m_window.windowHandle(), key, C_FirstStamp + C_KeyMs * index + (release ? C_KeyMs / 2 : 0));
    }

    QWidget& m_window;
    QTimer m_turn;
    int m_first;
    std::string m_keys;
    size_t m_next = 0;
    std::atomic<int> m_turns{0};
};

// For the life of the guard, the read of an opening's text waits on its
// thread until the window's loop has turned C_ReadTurns times: a read as
// long as a large document's, on any machine. Only the first step is held
// (the read): a later one, the autosave's write, goes at once, for it may
// still run as the window and the typist go.
class LongRead
{
public:
    static constexpr int C_ReadTurns = 8;

    explicit LongRead(const SteadyTypist& typist)
        : m_previous(WZDBStepThreadQt::set_start_hook([&typist, held = std::make_shared<std::atomic<bool>>(false)] {
            if (held->exchange(true))
                return;
            const int until = typist.turns() + C_ReadTurns;
            while (typist.turns() < until)
                std::this_thread::yield();
        }))
    {
    }
    ~LongRead() { WZDBStepThreadQt::set_start_hook(m_previous); }
    LongRead(const LongRead&) = delete;
    LongRead& operator=(const LongRead&) = delete;

private:
    WZDBStepThreadQt::StartHook m_previous;
};

// Opens the document in a new window, a child typing from the turn
// `firstTurn` (none when negative); the turns the opening took until the
// list showed.
int open_typed(const std::string& path, int exercises, int firstTurn, const std::string& keys)
{
    MathsDB db;
    int turns = 0;
    {
        MathsMainQt window(db, nullptr);
        ShownWatch shown;
        // Every long step lets the events through at every unit of it.
        const TypingAtALook passes(window, std::numeric_limits<int>::max(), "");
        SteadyTypist typist(window, firstTurn < 0 ? std::numeric_limits<int>::max() : firstTurn, keys);
        const LongRead reading(typist);
        EXPECT_EQ(WZErrC_ok, window.start(path, false, 0, 0, "", -1));
        const bool opened = QTest::qWaitFor([&] {
            return db.is_loaded() && db.current_session() != nullptr
                   && window.get_session_view()->model()->rowCount() == exercises;
        });
        EXPECT_TRUE(opened);
        turns = typist.turns();
        if (opened && firstTurn >= 0) {
            // A stretch may begin well after the list shows: the loop
            // turned here at once, as often as it takes.
            for (int turn = 0; turn < 1000000 && !typist.done(); ++turn)
                QCoreApplication::processEvents();
            EXPECT_TRUE(typist.done()) << "every key was typed";
            expect_first_run_answered(window, db, shown, typist.answered_seconds());
        } else {
            window.close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    if (db.is_loaded())
        EXPECT_EQ(WZErrC_ok, db.unload());
    get_wzerror()->clear_all();
    return turns;
}

} // namespace

// A child types Space and the answers at a steady pace while a document
// opens, the stretch of keys falling wherever the opening is: under the
// cover before the read of its text begins, in the read, between the read
// and the load, in the load and the document's start-up code, as the
// window makes its list and shows it (with the keys home on the first run
// to do), as the kept keys are delivered and the run's panel comes.
// Whatever the window passes through meanwhile, no key is lost: the Space
// starts the first run still to do once the list is there, every answer
// reaches that run in order, right at the first try, and the run stored
// took the time the answers were typed in, by their own stamps. A large
// document, and one whose start-up code runs as it opens.
TEST(MathsOpening, KeysTypedAtASteadyPaceThroughAnOpeningAllReachTheFirstDueRun)
{
    mathswindow::app();
    const wztest::TestClock dates;
    const dbtest::TickingClock clock;
    const std::string keys = " " + sevens_keys();
    struct Document
    {
        const char* name;
        int exercises;
        std::string startup;
    };
    for (const Document& document : {Document{"large", 40, ""}, Document{"startupcode", 3, taking(200)}}) {
        SCOPED_TRACE(document.name);
        const std::string path = wztest::temp_dir() + "/" + document.name + MathsDB::C_FileExtension;
        write_sevens(path, document.exercises, document.startup);
        const int turns = open_typed(path, document.exercises, -1, keys);
        ASSERT_GE(turns, LongRead::C_ReadTurns) << "the opening turns the window's loop";
        // Stretches of typing that begin at every part of the opening, each
        // overlapping the next.
        const int step = std::max(1, turns / 8);
        for (int first = 0; first <= turns; first += step) {
            SCOPED_TRACE("typing from the window's turn " + std::to_string(first) + " of " + std::to_string(turns));
            open_typed(path, document.exercises, first, keys);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}
