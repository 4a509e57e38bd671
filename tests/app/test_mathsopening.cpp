// The opening of a maths document from its window, as at the program's
// start, File > Open and a reopen: the load overlay loads the document,
// then the window plans the session and makes its first update. All the
// document's code that one opening runs shares one time limit.
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibDatabase/qt/wzscriptstripqt.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibGui/qt/wzpageintroqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "LibGui/qt/wzwindowholdqt.h"
#include "app/qt/goexerciseqt.h"
#include "app/qt/mathsmainqt.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/app/mathswindowfixture.h"

#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>

#include <limits>
#include <set>
#include <string>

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
// the first try. Then the run and the window close.
void expect_first_run_answered(MathsMainQt& window, MathsDB& db, const ShownWatch& shown)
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
