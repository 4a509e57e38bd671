// A window's long step under a hold, offscreen, on a clock the test moves.
//   Passes:  the events waiting go through every pass time of the step, and
//            only then.
//   Input:   the window's own input that comes during a pass (typed by the
//            window system, queued on the window, sent to a control) acts
//            once the outermost hold has ended, in the order it came and
//            before what comes after; a key goes where the keys are then,
//            a click on a control that has gone to the one at its place,
//            each with the stamp it was made with; a step begun by kept
//            input keeps the rest until it ends; the Quit's shortcut acts
//            at once.
//   Ends:    a Close or Quit under the step stops it and acts once the
//            outermost hold has ended, from the event loop; the program's
//            end stops every hold, also one made after it.
//   Boxes:   a box shown under a hold is modal to itself: the window
//            system's Close of the window reaches it, and Ctrl+Q typed in
//            the box is the window's Quit; either closes the box without an
//            answer, and so does the program's end. Without a hold a box
//            holds the whole program, as ever.
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/qt/wzaboutboxqt.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzwindowholdqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/typing.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabletEvent>
#include <QTest>
#include <QTimer>
#include <QTouchDevice>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Qt's hand-over of a tablet's event, as the window system hands it over
// (queued), and whether the window system makes a pen's clicks itself (X11
// leaves them to Qt); Qt's test library has no pen of its own.
class QWindowSystemInterface
{
public:
    static bool handleTabletEvent(QWindow* window, ulong timestamp, const QPointF& local, const QPointF& global,
                                  int device, int pointerType, Qt::MouseButtons buttons, qreal pressure, int xTilt,
                                  int yTilt, qreal tangentialPressure, qreal rotation, int z, qint64 uid,
                                  Qt::KeyboardModifiers modifiers = Qt::NoModifier);
};
class QWindowSystemInterfacePrivate
{
public:
    class TabletEvent
    {
    public:
        static void setPlatformSynthesizesMouse(bool synthesizes);
    };
};

namespace {

// The passes' clock, moved by the test alone.
long long s_now = 0;
long long test_now()
{
    return s_now;
}

class HoldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        s_now = 0;
        m_previous = WZWindowHoldQt::set_time_source(&test_now);
    }
    void TearDown() override { WZWindowHoldQt::set_time_source(m_previous); }

private:
    WZWindowHoldQt::TimeSource m_previous = nullptr;
};

// Runs what the event loop has waiting: queued calls, the kept ends, the
// kept input.
void drain()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// A window as the document window meets a hold: a text field and a button,
// a Save and the application's Quit in its menu, and Close and Quit kept
// while a hold of it lives (acted on at once otherwise). What acts on it
// is logged in order.
class Window : public QMainWindow
{
public:
    Window()
    {
        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        m_field = new QLineEdit(central);
        layout->addWidget(m_field);
        m_button = new QPushButton("Press", central);
        layout->addWidget(m_button);
        m_focusButton = new QPushButton("Focus", central);
        m_focusButton->setFocusPolicy(Qt::ClickFocus);
        layout->addWidget(m_focusButton);
        setCentralWidget(central);
        QObject::connect(m_button, &QPushButton::clicked, [this] {
            ++clicks;
            acted.push_back("click");
        });
        QObject::connect(m_field, &QLineEdit::textEdited,
                         [this](const QString& text) { acted.push_back("text " + text.toStdString()); });
        QMenu* file = menuBar()->addMenu("&File");
        QAction* save = file->addAction("&Save");
        save->setShortcut(QKeySequence("Ctrl+S"));
        QObject::connect(save, &QAction::triggered, [this] {
            ++saves;
            acted.push_back("save");
        });
        QAction* quit = m_quit = file->addAction("&Quit");
        quit->setShortcut(QKeySequence("Ctrl+Q"));
        quit->setMenuRole(QAction::QuitRole);
        QObject::connect(quit, &QAction::triggered, [this] {
            ++quitsAsked;
            if (!WZWindowHoldQt::keep_end(*this, [this] {
                    ++endsActed;
                    acted.push_back("end");
                }))
                ++endsActed;
        });
        QMenu* edit = menuBar()->addMenu("&Edit");
        QAction* selectAll = edit->addAction("Select &All");
        selectAll->setShortcut(QKeySequence("Ctrl+A"));
        QObject::connect(selectAll, &QAction::triggered, [this] { acted.push_back("select all"); });
        // The keys stay in the field when the button is clicked.
        m_button->setFocusPolicy(Qt::NoFocus);
        resize(400, 300);
        show();
        QApplication::setActiveWindow(this);
        m_field->setFocus();
    }
    QPushButton& button() const { return *m_button; }
    // A button that takes the keys by a click.
    QPushButton& focus_button() const { return *m_focusButton; }
    QAction& quit_action() const { return *m_quit; }
    QLineEdit& field() const { return *m_field; }
    // Puts a new button and field where these are, the old ones gone, the
    // keys in the new field: a step that makes its controls anew.
    void make_controls_anew()
    {
        auto* layout = static_cast<QVBoxLayout*>(centralWidget()->layout());
        auto* field = new QLineEdit(centralWidget());
        auto* button = new QPushButton("Press", centralWidget());
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QPushButton::clicked, [this] { acted.push_back("new click"); });
        QObject::connect(field, &QLineEdit::textEdited,
                         [this](const QString& text) { acted.push_back("new text " + text.toStdString()); });
        delete layout->replaceWidget(m_field, field);
        delete layout->replaceWidget(m_button, button);
        delete m_field;
        delete m_button;
        m_field = field;
        m_button = button;
        layout->activate();
        m_field->setFocus();
    }

    std::vector<std::string> acted;

    int clicks = 0;
    int saves = 0;
    int quitsAsked = 0;
    int closesAsked = 0;
    int endsActed = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closesAsked;
        if (WZWindowHoldQt::keep_end(*this, [this] { ++endsActed; })) {
            event->ignore();
            return;
        }
        ++endsActed;
        event->ignore(); // stays for the next case
    }

private:
    QLineEdit* m_field;
    QPushButton* m_button;
    QPushButton* m_focusButton;
    QAction* m_quit;
};

} // namespace

// The events waiting go through at the units of the step where a pass time
// has passed since the hold began or last let them through, worked out
// here, and at no other; a step shorter than a pass lets none through.
TEST_F(HoldTest, AStepLetsTheWaitingEventsThroughEveryPassTimeAndOnlyThen)
{
    Window window;
    const int units = 40;
    for (long long stepMs : {0LL, 30LL, 99LL, 100LL, 250LL}) {
        SCOPED_TRACE("a unit of " + std::to_string(stepMs) + " ms");
        s_now = 1000;
        std::vector<int> expected;
        long long last = s_now;
        for (int unit = 0; unit < units; ++unit)
            if (s_now + unit * stepMs - last >= WZWindowHoldQt::C_PassMs) {
                expected.push_back(unit);
                last = s_now + unit * stepMs;
            }
        std::vector<int> passes;
        int delivered = 0;
        int unit = 0;
        {
            WZWindowHoldQt hold(window);
            for (; unit < units; ++unit) {
                // Something waits before every unit.
                QMetaObject::invokeMethod(
                    &window, [&] { ++delivered; }, Qt::QueuedConnection);
                const int before = delivered;
                ASSERT_TRUE(hold.go_on());
                if (delivered != before)
                    passes.push_back(unit);
                s_now += stepMs;
            }
        }
        s_now -= units * stepMs;
        EXPECT_EQ(passes, expected);
        drain();
        EXPECT_EQ(delivered, units) << "the rest goes through once the step is over";
    }
}

namespace {

// The ways input reaches the window.
enum class Way {
    Typed,  // by the window system, to the window
    Queued, // posted on the window, as the window system queues it
    Sent,   // sent to a control itself
};

const char* way_name(Way way)
{
    switch (way) {
    case Way::Typed:
        return "typed";
    case Way::Queued:
        return "queued on the window";
    case Way::Sent:
        return "sent to the control";
    }
    return "";
}

// A key pressed and released by the way; sent, to `control`.
void key(Window& window, Way way, QWidget& control, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    switch (way) {
    case Way::Typed:
        qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, key, modifiers, text);
        qt_handleKeyEvent(window.windowHandle(), QEvent::KeyRelease, key, modifiers, text);
        break;
    case Way::Queued:
        QCoreApplication::postEvent(window.windowHandle(), new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
        QCoreApplication::postEvent(window.windowHandle(), new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
        break;
    case Way::Sent:
        QTest::keyClick(&control, key, modifiers);
        break;
    }
}

// A click in the middle of the control by the way.
void click(Window& window, Way way, QWidget& control)
{
    // Each typed click well after the one before: no double click.
    static int stamp = 1000000;
    stamp += 10000;
    const QPoint local = control.rect().center();
    const QPointF at = control.mapTo(&window, local);
    const QPointF global = control.mapToGlobal(local);
    switch (way) {
    case Way::Typed:
        qt_handleMouseEvent(window.windowHandle(), at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                            Qt::NoModifier, stamp);
        qt_handleMouseEvent(window.windowHandle(), at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, stamp + 50);
        break;
    case Way::Queued:
        QCoreApplication::postEvent(
            window.windowHandle(),
            new QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            window.windowHandle(),
            new QMouseEvent(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        break;
    case Way::Sent:
        QTest::mouseClick(&control, Qt::LeftButton);
        break;
    }
}

using Acted = std::vector<std::string>;

} // namespace

// Keys in the field, the window's Save by its shortcut, more keys, a click
// on the button.
void type_and_click(Window& window, Way way)
{
    key(window, way, window.field(), Qt::Key_1, Qt::NoModifier, "1");
    key(window, way, window.field(), Qt::Key_S, Qt::ControlModifier, "");
    key(window, way, window.field(), Qt::Key_2, Qt::NoModifier, "2");
    click(window, way, window.button());
}

// Input that came while a step let the events through was dropped: a digit
// typed into a field lost, a click on a button gone. It now acts once the
// outermost hold has ended, from the event loop, in the order it came and
// after the end the step kept, as it acts without a step; a click that
// comes after the step, before the kept input is all delivered, acts after
// it. Nothing acts during the step but the Quit's shortcut, which ends it.
TEST_F(HoldTest, TheWindowsInputDuringAStepActsInOrderOnceItIsOver)
{
    for (Way way : {Way::Typed, Way::Queued, Way::Sent}) {
        SCOPED_TRACE(way_name(way));
        Acted expected = {"end"};
        {
            Window plain;
            type_and_click(plain, way);
            click(plain, way, plain.button());
            drain();
            ASSERT_EQ(plain.acted.size(), 5u) << "the input acts without a step";
            expected.insert(expected.end(), plain.acted.begin(), plain.acted.end());
        }
        Window window;
        {
            WZWindowHoldQt hold(window);
            // What is queued on the window comes in the pass after.
            QTimer::singleShot(0, &window, [&window, way] { type_and_click(window, way); });
            for (int pass = 0; pass < 2; ++pass) {
                s_now += WZWindowHoldQt::C_PassMs;
                EXPECT_TRUE(hold.go_on()) << "no end was asked";
            }
            EXPECT_EQ(window.acted, Acted()) << "nothing acts during the step";
            QTimer::singleShot(0, &window,
                               [&window] { QTest::keyClick(&window.field(), Qt::Key_Q, Qt::ControlModifier); });
            s_now += WZWindowHoldQt::C_PassMs;
            EXPECT_FALSE(hold.go_on()) << "the Quit ends the step";
            EXPECT_EQ(window.quitsAsked, 1);
        }
        click(window, way, window.button());
        EXPECT_EQ(window.acted, Acted()) << "from the event loop";
        drain();
        EXPECT_EQ(window.acted, expected);
    }
}

namespace {

// A wait with controls of its own, as the strip of running document code
// is: while it lives, its filter judges the window's input, lets a click
// on the window's button act and keeps the rest.
class JudgedWait : public QObject
{
public:
    explicit JudgedWait(Window& window)
        : m_window(window)
        , m_keeper(window, WZWindowHoldQt::Keeper::E_Judged)
    {
        qApp->installEventFilter(this);
    }
    ~JudgedWait() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!WZWindowHoldQt::is_user_input(event->type()))
            return false;
        const bool mouse = dynamic_cast<QMouseEvent*>(event) != nullptr;
        // A click reaches the window before the control under it.
        if (mouse && (watched == &m_window.button() || watched == m_window.windowHandle()))
            return false;
        return m_keeper.keep(*watched, *event);
    }

private:
    Window& m_window;
    WZWindowHoldQt::Keeper m_keeper;
};

} // namespace

// A keeper of the whole window (the cover of an opening, whose steps come
// and go) keeps the window's input all its life, whatever the window goes
// through meanwhile: its own loop turning with no hold, a hold's pass and
// end, a wait that keeps input of its own. A wait that judges the input
// lets what it allows act meanwhile (here a click on the button); nothing
// else acts but the Quit. Once the keeper has ended, from the event loop,
// every key kept acts in the order it came.
TEST_F(HoldTest, AKeeperOfTheWholeWindowKeepsItsInputUntilItEnds)
{
    for (Way way : {Way::Typed, Way::Queued}) {
        SCOPED_TRACE(way_name(way));
        Window window;
        auto whole = std::make_unique<WZWindowHoldQt::Keeper>(window, WZWindowHoldQt::Keeper::E_Whole);
        const auto type = [&window, way](Qt::Key digit, const char* text) {
            key(window, way, window.field(), digit, Qt::NoModifier, text);
        };
        type(Qt::Key_1, "1");
        drain();
        {
            WZWindowHoldQt hold(window);
            QTimer::singleShot(0, &window, [&type] { type(Qt::Key_2, "2"); });
            s_now += WZWindowHoldQt::C_PassMs;
            EXPECT_TRUE(hold.go_on());
        }
        drain();
        {
            const JudgedWait wait(window);
            type(Qt::Key_3, "3");
            click(window, way, window.button());
            drain();
            EXPECT_EQ(window.acted, Acted{"click"}) << "what the wait lets through acts";
        }
        drain();
        type(Qt::Key_4, "4");
        key(window, way, window.field(), Qt::Key_Q, Qt::ControlModifier, "");
        drain();
        EXPECT_EQ(window.endsActed, 1) << "the Quit acts";
        EXPECT_EQ(window.acted, Acted{"click"}) << "no key acts while the keeper lives";
        whole.reset();
        EXPECT_EQ(window.acted, Acted{"click"}) << "from the event loop";
        drain();
        EXPECT_EQ(window.acted, (Acted{"click", "text 1", "text 12", "text 123", "text 1234"}));
    }
}

// A step that makes its controls anew: a key kept meanwhile goes where the
// keys are once it is over (the new field), and a click on the old button
// to the new one at its place.
TEST_F(HoldTest, KeptInputGoesToTheControlsTheStepMadeAnew)
{
    for (Way way : {Way::Typed, Way::Queued, Way::Sent}) {
        SCOPED_TRACE(way_name(way));
        Window window;
        {
            WZWindowHoldQt hold(window);
            QTimer::singleShot(0, &window, [&window, way] {
                key(window, way, window.field(), Qt::Key_7, Qt::NoModifier, "7");
                click(window, way, window.button());
            });
            for (int pass = 0; pass < 2; ++pass) {
                s_now += WZWindowHoldQt::C_PassMs;
                EXPECT_TRUE(hold.go_on());
            }
            EXPECT_EQ(window.acted, Acted());
            window.make_controls_anew();
        }
        drain();
        EXPECT_EQ(window.acted, (Acted{"new text 7", "new click"}));
    }
}

namespace {

// An input event made at `stamp` ms of the window system's clock, by the
// way: typed, it reaches the window as the window system hands it over
// (spontaneous, with its stamp); sent, it reaches the control so.
void send_stamped(Window& window, Way way, QWidget& control, QInputEvent* event, unsigned long stamp)
{
    switch (way) {
    case Way::Typed:
        guitest::hand_over(*window.windowHandle(), *event, stamp);
        delete event;
        break;
    case Way::Queued:
        event->setTimestamp(stamp);
        QCoreApplication::postEvent(window.windowHandle(), event);
        break;
    case Way::Sent:
        guitest::hand_over(control, *event, stamp);
        delete event;
        break;
    }
}

// The stamps of the keys and presses that reach the watched controls, in
// order: "press 3000000100" for a key, "click 3000000200" for a button.
class StampsSeen : public QObject
{
public:
    explicit StampsSeen(const std::vector<QWidget*>& controls)
    {
        for (QWidget* control : controls)
            control->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        const char* what = nullptr;
        switch (event->type()) {
        case QEvent::KeyPress:
            what = "press ";
            break;
        case QEvent::KeyRelease:
            what = "release ";
            break;
        case QEvent::MouseButtonPress:
            what = "click ";
            break;
        case QEvent::MouseButtonRelease:
            what = "let go ";
            break;
        default:
            return false;
        }
        seen.push_back(what + std::to_string(static_cast<QInputEvent*>(event)->timestamp()));
        return false;
    }
    std::vector<std::string> seen;
};

} // namespace

// Kept input is handed over again long after it was made. A key the window
// system typed was handed over stamped with the moment of the hand-over,
// and a click's stamp was cut to an int (an X server up for 25 days stamps
// past 2^31 ms): the program's clock of the user's input then timed the
// queue. Each key and click now reaches its control with the stamp it was
// made with, whichever way it came.
TEST_F(HoldTest, KeptInputReachesItsControlWithTheStampItWasMadeWith)
{
    const unsigned long made = 3'000'000'000UL;
    for (Way way : {Way::Typed, Way::Queued, Way::Sent}) {
        SCOPED_TRACE(way_name(way));
        Window window;
        StampsSeen stamps({&window.field(), &window.button()});
        const QPoint local = window.button().rect().center();
        const QPointF at = window.button().mapTo(&window, local);
        const QPointF global = window.button().mapToGlobal(local);
        {
            WZWindowHoldQt hold(window);
            QTimer::singleShot(0, &window, [&] {
                for (unsigned long k = 0; k < 2; ++k) {
                    const QString text = QString::number(k + 1);
                    const auto digit = static_cast<Qt::Key>(Qt::Key_1 + k);
                    send_stamped(window, way, window.field(),
                                 new QKeyEvent(QEvent::KeyPress, digit, Qt::NoModifier, text), made + 100 * k);
                    send_stamped(window, way, window.field(),
                                 new QKeyEvent(QEvent::KeyRelease, digit, Qt::NoModifier, text), made + 100 * k + 50);
                }
                const QPointF point = way == Way::Sent ? QPointF(local) : at;
                send_stamped(window, way, window.button(),
                             new QMouseEvent(QEvent::MouseButtonPress, point, point, global, Qt::LeftButton,
                                             Qt::LeftButton, Qt::NoModifier),
                             made + 200);
                send_stamped(window, way, window.button(),
                             new QMouseEvent(QEvent::MouseButtonRelease, point, point, global, Qt::LeftButton,
                                             Qt::NoButton, Qt::NoModifier),
                             made + 250);
            });
            s_now += WZWindowHoldQt::C_PassMs;
            EXPECT_TRUE(hold.go_on());
            EXPECT_EQ(stamps.seen, Acted()) << "kept during the step";
        }
        drain();
        EXPECT_EQ(window.acted, (Acted{"text 1", "text 12", "click"}));
        const auto at_ms = [made](unsigned long ms) { return std::to_string(made + ms); };
        EXPECT_EQ(stamps.seen, (Acted{"press " + at_ms(0), "release " + at_ms(50), "press " + at_ms(100),
                                      "release " + at_ms(150), "click " + at_ms(200), "let go " + at_ms(250)}));
    }
}

namespace {

// Runs `input` (made by the way) on a window with no step, then on one
// where it comes during a step, and returns what acted on each.
struct Runs
{
    Acted plain;
    Acted held;
};
Runs run_plain_and_held(Way way, const std::function<void(Window&, Way)>& input)
{
    Runs runs;
    {
        Window plain;
        input(plain, way);
        drain();
        runs.plain = plain.acted;
    }
    Window window;
    {
        WZWindowHoldQt hold(window);
        QTimer::singleShot(0, &window, [&window, way, &input] { input(window, way); });
        for (int pass = 0; pass < 2; ++pass) {
            s_now += WZWindowHoldQt::C_PassMs;
            EXPECT_TRUE(hold.go_on());
        }
        EXPECT_EQ(window.acted, Acted()) << "nothing acts during the step";
    }
    drain();
    runs.held = window.acted;
    return runs;
}

} // namespace

// Kept keys are handed to the window again as Qt's own key events, which
// Qt offers to the shortcuts first: a menu opened by its letter takes the
// next key, and a control that claims a key (the field's Ctrl+A, select
// all) keeps it from the window's shortcut of the same key.
TEST_F(HoldTest, KeptKeysReachMenusAndControlsThatClaimThemAsTyped)
{
    struct Row
    {
        const char* name;
        std::vector<Way> ways;
        std::function<void(Window&, Way)> input;
        Acted expected;
    };
    const std::vector<Row> rows = {
        {"Alt+F opens the File menu, S picks its Save",
         {Way::Typed, Way::Queued},
         [](Window& window, Way way) {
             key(window, way, window.field(), Qt::Key_F, Qt::AltModifier, "");
             key(window, way, window.field(), Qt::Key_S, Qt::NoModifier, "s");
         },
         {"save"}},
        {"Ctrl+A selects the field's text, not the window's Select all",
         {Way::Typed, Way::Queued, Way::Sent},
         [](Window& window, Way way) {
             key(window, way, window.field(), Qt::Key_1, Qt::NoModifier, "1");
             key(window, way, window.field(), Qt::Key_2, Qt::NoModifier, "2");
             key(window, way, window.field(), Qt::Key_A, Qt::ControlModifier, "");
             key(window, way, window.field(), Qt::Key_3, Qt::NoModifier, "3");
         },
         {"text 1", "text 12", "text 3"}},
    };
    for (const Row& row : rows) {
        for (Way way : row.ways) {
            SCOPED_TRACE(std::string(row.name) + ", " + way_name(way));
            const Runs runs = run_plain_and_held(way, row.input);
            ASSERT_EQ(runs.plain, row.expected) << "as without a step";
            EXPECT_EQ(runs.held, row.expected);
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        }
    }
}

namespace {

// A press or release of the left button at the middle of `control`, as the
// window system hands it to the window, at `stamp`.
void typed_mouse(Window& window, QWidget& control, QEvent::Type type, int stamp)
{
    const QPoint local = control.rect().center();
    const bool press = type == QEvent::MouseButtonPress;
    qt_handleMouseEvent(window.windowHandle(), control.mapTo(&window, local), control.mapToGlobal(local),
                        press ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type, Qt::NoModifier, stamp);
}

// The mouse events that reach the watched controls, in order:
// "Press: press", "Focus: release", "Field: double".
class MouseSeen : public QObject
{
public:
    explicit MouseSeen(const std::vector<std::pair<QWidget*, std::string>>& controls)
        : m_names(controls.begin(), controls.end())
    {
        for (const auto& control : controls)
            control.first->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const char* what = event->type() == QEvent::MouseButtonPress      ? "press"
                           : event->type() == QEvent::MouseButtonRelease  ? "release"
                           : event->type() == QEvent::MouseButtonDblClick ? "double"
                                                                          : nullptr;
        if (what != nullptr)
            seen.push_back(m_names.at(static_cast<QWidget*>(watched)) + ": " + what);
        return false;
    }
    std::vector<std::string> seen;

private:
    std::map<QWidget*, std::string> m_names;
};

} // namespace

// A click the window system made during a step gives the keys once it is
// over as it gives them without a step: a button that takes the keys by a
// click gets them, one that takes none leaves them in the field.
TEST_F(HoldTest, AKeptClickGivesTheKeysAsTheWindowSystemsClickDoes)
{
    struct Row
    {
        const char* name;
        QPushButton& (Window::*control)() const;
        bool takesKeys;
    };
    const Row rows[] = {{"a button that takes the keys by a click", &Window::focus_button, true},
                        {"a button that takes no keys", &Window::button, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Window window;
        QWidget& control = (window.*row.control)();
        static int stamp = 5000000;
        stamp += 10000;
        {
            WZWindowHoldQt hold(window);
            QTimer::singleShot(0, &window, [&] {
                typed_mouse(window, control, QEvent::MouseButtonPress, stamp);
                typed_mouse(window, control, QEvent::MouseButtonRelease, stamp + 50);
            });
            s_now += WZWindowHoldQt::C_PassMs;
            EXPECT_TRUE(hold.go_on());
            EXPECT_EQ(QApplication::focusWidget(), &window.field()) << "nothing acts during the step";
        }
        drain();
        EXPECT_EQ(QApplication::focusWidget(), row.takesKeys ? &control : &window.field());
    }
}

// The press of a click made during a step, its release after the step is
// over. The press was handed over a second time as the window system hands
// one over, which took it for the second press of a double click: the
// button got a double click. It now gets its press, and the release goes
// to it, wherever it is let go, as without a step: let go over the button
// it clicks it; let go over the field it clicks nothing and the field sees
// no release.
TEST_F(HoldTest, AReleaseAfterTheStepGoesWhereTheKeptPressWent)
{
    for (bool overButton : {true, false}) {
        SCOPED_TRACE(overButton ? "let go over the button" : "let go over the field");
        Window window;
        MouseSeen mouse({{&window.button(), "Press"}, {&window.field(), "Field"}});
        static int stamp = 6000000;
        stamp += 10000;
        {
            WZWindowHoldQt hold(window);
            QTimer::singleShot(0, &window,
                               [&] { typed_mouse(window, window.button(), QEvent::MouseButtonPress, stamp); });
            s_now += WZWindowHoldQt::C_PassMs;
            EXPECT_TRUE(hold.go_on());
        }
        drain();
        EXPECT_EQ(mouse.seen, (Acted{"Press: press"}));
        QWidget& over = overButton ? static_cast<QWidget&>(window.button()) : window.field();
        typed_mouse(window, over, QEvent::MouseButtonRelease, stamp + 500);
        drain();
        EXPECT_EQ(mouse.seen, (Acted{"Press: press", "Press: release"}));
        EXPECT_EQ(window.clicks, overButton ? 1 : 0);
    }
}

// A double click the window system made during a step reaches the field
// once it is over as it does without a step: one double click, between
// the presses and releases it came with.
TEST_F(HoldTest, AKeptDoubleClickIsOneDoubleClick)
{
    std::vector<std::string> seen[2];
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "during a step" : "without a step");
        Window window;
        MouseSeen mouse({{&window.field(), "Field"}});
        static int stamp = 7000000;
        stamp += 10000;
        const auto twice = [&window] {
            for (int ms : {0, 20, 40, 60})
                typed_mouse(window, window.field(),
                            ms % 40 == 0 ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, stamp + ms);
        };
        if (held) {
            WZWindowHoldQt hold(window);
            QTimer::singleShot(0, &window, twice);
            s_now += WZWindowHoldQt::C_PassMs;
            EXPECT_TRUE(hold.go_on());
            EXPECT_EQ(mouse.seen, Acted());
        } else {
            twice();
        }
        drain();
        seen[held ? 1 : 0] = mouse.seen;
        EXPECT_EQ(std::count(mouse.seen.begin(), mouse.seen.end(), "Field: double"), 1);
    }
    EXPECT_EQ(seen[1], seen[0]);
}

// Kept input whose delivery begins a step of its own (a click that fills
// a list): the input kept after it waits for that step too, and the input
// that comes during that step's passes follows it.
TEST_F(HoldTest, AStepBegunByKeptInputKeepsTheRestUntilItEnds)
{
    for (Way way : {Way::Typed, Way::Queued, Way::Sent}) {
        SCOPED_TRACE(way_name(way));
        Window window;
        QObject::connect(&window.button(), &QPushButton::clicked, &window, [&window, way] {
            WZWindowHoldQt inner(window);
            QTimer::singleShot(0, &window,
                               [&window, way] { key(window, way, window.field(), Qt::Key_9, Qt::NoModifier, "9"); });
            s_now += WZWindowHoldQt::C_PassMs;
            EXPECT_TRUE(inner.go_on());
            window.acted.push_back("inner step");
        });
        {
            WZWindowHoldQt hold(window);
            QTimer::singleShot(0, &window, [&window, way] {
                click(window, way, window.button());
                key(window, way, window.field(), Qt::Key_1, Qt::NoModifier, "1");
            });
            for (int pass = 0; pass < 2; ++pass) {
                s_now += WZWindowHoldQt::C_PassMs;
                EXPECT_TRUE(hold.go_on());
            }
            EXPECT_EQ(window.acted, Acted());
        }
        drain();
        EXPECT_EQ(window.acted, (Acted{"click", "inner step", "text 1", "text 19"}));
    }
}

namespace {

// The touch screen of the tests, as the window system registers it.
QTouchDevice& touch_screen()
{
    static QTouchDevice* device = QTest::createTouchDevice(QTouchDevice::TouchScreen);
    return *device;
}

// A tap on the control, as the window system hands a touch screen's over.
void tap(Window& window, QWidget& control)
{
    const QPoint at = control.mapTo(&window, control.rect().center());
    QTest::touchEvent(window.windowHandle(), &touch_screen()).press(0, at, window.windowHandle());
    QTest::touchEvent(window.windowHandle(), &touch_screen()).release(0, at, window.windowHandle());
}

// A pen's press and lift on the control, as the window system hands a
// tablet's over (queued, as it queues them).
void pen_press(Window& window, QWidget& control)
{
    const QPointF at = control.mapTo(&window, control.rect().center());
    const QPointF global = control.mapToGlobal(control.rect().center());
    // As on X11: the click is Qt's to make of a press no control takes.
    QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
    static ulong stamp = 2000000;
    for (Qt::MouseButtons buttons : {Qt::MouseButtons(Qt::LeftButton), Qt::MouseButtons(Qt::NoButton)})
        QWindowSystemInterface::handleTabletEvent(window.windowHandle(), stamp += 50, at, global, QTabletEvent::Stylus,
                                                  QTabletEvent::Pen, buttons, buttons ? 0.5 : 0, 0, 0, 0, 0, 0, 1);
}

} // namespace

// A tap on a touch screen and a pen's press made while a step let the
// events through were kept as they came and handed back as such, which no
// button takes: lost. Each is the click it makes without a step: once the
// step is over the button is clicked once, as it is without one.
TEST_F(HoldTest, ATapOrAPenPressDuringAStepClicksTheButtonOnceItIsOver)
{
    struct Row
    {
        const char* name;
        void (*touch)(Window&, QWidget&);
    };
    for (const Row& row : {Row{"a tap on a touch screen", &tap}, Row{"a pen's press", &pen_press}}) {
        SCOPED_TRACE(row.name);
        {
            Window plain;
            row.touch(plain, plain.button());
            drain();
            ASSERT_EQ(plain.clicks, 1) << "the button is clicked without a step";
        }
        Window window;
        {
            WZWindowHoldQt hold(window);
            QTimer::singleShot(0, &window, [&window, &row] { row.touch(window, window.button()); });
            for (int pass = 0; pass < 2; ++pass) {
                s_now += WZWindowHoldQt::C_PassMs;
                EXPECT_TRUE(hold.go_on());
            }
            EXPECT_EQ(window.clicks, 0) << "nothing acts during the step";
        }
        drain();
        EXPECT_EQ(window.clicks, 1);
    }
}

// A Close (as the window system asks) or a Quit under nested holds stops
// both; it acts once, from the event loop, after the outermost has ended;
// the first end kept is the one that acts. With no hold the window acts at
// once.
TEST_F(HoldTest, AnEndUnderTheStepActsOnceTheOutermostHoldHasEnded)
{
    for (bool closing : {true, false}) {
        SCOPED_TRACE(closing ? "Close" : "Quit");
        Window window;
        const auto end = [&window, closing] {
            if (closing)
                window.windowHandle()->close();
            else
                window.quit_action().trigger();
        };
        int acted = -1;
        {
            WZWindowHoldQt outer(window);
            {
                WZWindowHoldQt inner(window);
                QTimer::singleShot(0, &window, end);
                s_now += WZWindowHoldQt::C_PassMs;
                EXPECT_FALSE(inner.go_on());
                EXPECT_FALSE(outer.go_on());
                EXPECT_TRUE(WZWindowHoldQt::ending(window));
                EXPECT_TRUE(WZWindowHoldQt::keep_end(window, [&acted] { acted = 2; })) << "kept, not acted on";
            }
            drain();
            EXPECT_EQ(window.endsActed, 0) << "the outer step goes on until it returns";
        }
        EXPECT_EQ(window.endsActed, 0) << "from the event loop";
        drain();
        EXPECT_EQ(window.endsActed, 1);
        EXPECT_EQ(acted, -1) << "the second end kept does not act";
        EXPECT_FALSE(WZWindowHoldQt::ending(window));
        end();
        EXPECT_EQ(window.endsActed, 2) << "no hold: at once";
    }
}

// While the program ends (a signal told its loop to end) every hold stops,
// one made afterwards too, until the owner lets go.
TEST_F(HoldTest, TheProgramsEndStopsEveryHold)
{
    Window window;
    const int owner = 0;
    WZWindowHoldQt before(window);
    EXPECT_TRUE(before.go_on());
    WZWindowHoldQt::hold_for_program_end(&owner, true);
    EXPECT_FALSE(before.go_on());
    {
        WZWindowHoldQt after(window);
        EXPECT_FALSE(after.go_on());
    }
    WZWindowHoldQt::hold_for_program_end(&owner, false);
    EXPECT_TRUE(before.go_on());
    drain();
    EXPECT_EQ(window.endsActed, 0) << "nothing kept";
}

namespace {

// The ways an end reaches a box shown under a hold of the window.
enum class BoxEnd { Close, QuitInBox, Program };

const char* box_end_name(BoxEnd end)
{
    switch (end) {
    case BoxEnd::Close:
        return "the window system's Close of the window";
    case BoxEnd::QuitInBox:
        return "Ctrl+Q typed in the box";
    case BoxEnd::Program:
        return "the program's end";
    }
    return "";
}

// The record of a failure the error dialog shows.
WZErrDetails failure()
{
    WZErrDetails record;
    record.set_code(WZErrC_Error);
    record.set_severity(WZErrSeverityError);
    record.set_details("It failed.", WZErrAspectUser);
    return record;
}

// What was seen of the box in front while it was up.
struct SeenBox
{
    bool shown = false;
    bool parentless = false;
    Qt::WindowModality modality = Qt::NonModal;
};

// Looks at the box in front once the loop shows it, then ends it by `end`.
void end_when_shown(Window& window, BoxEnd end, SeenBox& seen, const int& owner)
{
    QTimer::singleShot(0, &window, [&window, end, &seen, &owner] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        seen.shown = true;
        seen.parentless = box->parentWidget() == nullptr;
        seen.modality = box->windowModality();
        switch (end) {
        case BoxEnd::Close:
            window.windowHandle()->close();
            break;
        case BoxEnd::QuitInBox:
            QApplication::setActiveWindow(box);
            QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, Qt::Key_Q, Qt::ControlModifier);
            break;
        case BoxEnd::Program:
            WZWindowHoldQt::hold_for_program_end(&owner, true);
            break;
        }
        // A box the end did not close is answered by the test.
        if (QWidget* still = QApplication::activeModalWidget())
            still->close();
    });
}

} // namespace

// A question and the error dialog shown under a hold (a child of the
// window their parent, for the question) are modal to themselves, and an
// end by any way closes them: the question gives no answer, not its
// preset; the kept end acts once the hold has ended.
TEST_F(HoldTest, ABoxUnderAHoldHearsEveryEndAndGivesNoAnswer)
{
    for (BoxEnd end : {BoxEnd::Close, BoxEnd::QuitInBox, BoxEnd::Program}) {
        for (bool question : {true, false}) {
            SCOPED_TRACE(std::string(box_end_name(end)) + (question ? ", a question" : ", the error dialog"));
            Window window;
            const int owner = 0;
            SeenBox seen;
            std::string answer = "unset";
            {
                WZWindowHoldQt hold(window);
                end_when_shown(window, end, seen, owner);
                if (question) {
                    answer = WZMessageBoxQt::question("Question", "Go on?", WZMessageBox::C_Yes, WZMessageBox::C_No,
                                                      &window.button());
                } else {
                    EXPECT_EQ(WZErrC_ok, WZErrorQt::start(failure(), WZErrSeverityError, nullptr));
                }
                EXPECT_FALSE(hold.go_on()) << "the end is known";
            }
            WZWindowHoldQt::hold_for_program_end(&owner, false);
            drain();
            EXPECT_TRUE(seen.shown);
            EXPECT_TRUE(seen.parentless) << "a parent would be held by it";
            EXPECT_EQ(seen.modality, Qt::WindowModal);
            if (question)
                EXPECT_EQ(answer, "") << "no answer, not the preset";
            EXPECT_EQ(window.endsActed, end == BoxEnd::Program ? 0 : 1);
        }
    }
}

// A box shown once an end is known does not show; a box over a dialog
// shown without waiting holds the whole program as ever, the window's
// Close dropped by Qt, and answers its preset when closed.
// A box that holds the whole program, shown over a dialog of the window
// (About, run modally as Preferences is): Qt's About Qt from About's link,
// a message box of Qt's own that none of ours runs, and the error dialog
// raised without a parent, as the error hook raises it. Either held the
// window too, and Qt dropped the window system's Close of the window: now
// each is modal to the dialog under it alone, that dialog refuses its
// input meanwhile, and the window's Close closes both without an answer,
// then the window.
TEST_F(HoldTest, TheWindowSystemsCloseUnderABoxOverADialogClosesBothThenTheWindow)
{
    const struct
    {
        const char* name;
        std::function<void(QWidget& dialog)> open;
    } rows[] = {
        {"About Qt, from About's link",
         [](QWidget& about) {
             QLabel* link = about.findChild<QLabel*>("qtLabel");
             ASSERT_NE(link, nullptr);
             emit link->linkActivated("https://www.qt.io/");
         }},
        {"the error dialog, without a parent",
         [](QWidget&) { EXPECT_EQ(WZErrC_ok, WZErrorQt::start(failure(), WZErrSeverityError, nullptr)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Window window;
        QPointer<QWidget> about;
        QPointer<QWidget> box;
        Qt::WindowModality modality = Qt::NonModal;
        bool dialogHeld = false;
        QTimer::singleShot(0, &window, [&] {
            about = QApplication::activeModalWidget();
            ASSERT_NE(about, nullptr);
            // The user acts in About: it has the keys.
            QApplication::setActiveWindow(about);
            QTimer::singleShot(0, &window, [&] {
                box = QApplication::activeModalWidget();
                ASSERT_NE(box, nullptr);
                ASSERT_NE(box, about);
                modality = box->windowModality();
                // Esc typed at the dialog under the box, as the window
                // system hands it over: the dialog waits for the box.
                qt_handleKeyEvent(about->windowHandle(), QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "");
                qt_handleKeyEvent(about->windowHandle(), QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, "");
                dialogHeld = about->isVisible() && box->isVisible();
                window.windowHandle()->close();
                // A box the Close did not close is closed by the test.
                for (QWidget* still = QApplication::activeModalWidget(); still != nullptr;
                     still = QApplication::activeModalWidget())
                    still->close();
            });
            row.open(*about);
        });
        EXPECT_EQ(WZErrC_ok, WZAboutBoxQt::start(&window));
        EXPECT_EQ(modality, Qt::WindowModal);
        EXPECT_TRUE(dialogHeld) << "the dialog under the box waits for it";
        EXPECT_EQ(window.closesAsked, 0) << "not beneath the steps that ran the boxes";
        drain();
        EXPECT_EQ(window.closesAsked, 1);
        EXPECT_EQ(window.endsActed, 1) << "the window's own Close";
        EXPECT_TRUE(box.isNull() || !box->isVisible());
        EXPECT_TRUE(about.isNull() || !about->isVisible());
    }
}

TEST_F(HoldTest, BoxesAfterAnEndDoNotShowAndOverADialogHoldTheProgram)
{
    Window window;
    {
        WZWindowHoldQt hold(window);
        window.windowHandle()->close();
        bool shown = false;
        QTimer::singleShot(0, &window, [&shown] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                shown = true;
                box->close();
            }
        });
        EXPECT_EQ(WZMessageBoxQt::question("Question", "Go on?", WZMessageBox::C_Yes, WZMessageBox::C_No, &window), "");
        EXPECT_FALSE(shown);
    }
    drain();
    EXPECT_EQ(window.endsActed, 1);
    QDialog shownWithoutWaiting(&window);
    shownWithoutWaiting.show();
    Qt::WindowModality modality = Qt::NonModal;
    QTimer::singleShot(0, &window, [&window, &modality] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        modality = box->windowModality();
        window.windowHandle()->close();
        box->close();
    });
    EXPECT_EQ(
        WZMessageBoxQt::question("Question", "Go on?", WZMessageBox::C_Yes, WZMessageBox::C_No, &shownWithoutWaiting),
        WZMessageBox::C_No);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    drain();
    EXPECT_EQ(window.closesAsked, 1) << "the Close the box held was dropped";
}

namespace {

// The boxes of the program, each shown over the window with no step
// running; what a box answers ("" for none, "-" for a box without one).
struct BoxRow
{
    const char* name;
    std::function<std::string(Window&)> run;
};

const std::vector<BoxRow>& box_rows()
{
    static const std::vector<BoxRow> rows = {
        {"a question, its parent a control of the window",
         [](Window& window) {
             return WZMessageBoxQt::question("Question", "Go on?", WZMessageBox::C_Yes, WZMessageBox::C_No,
                                             &window.button());
         }},
        {"a notice",
         [](Window& window) {
             WZMessageBoxQt::information("Notice", "It is done.", &window);
             return std::string("-");
         }},
        {"the error dialog, without a parent",
         [](Window&) {
             EXPECT_EQ(WZErrC_ok, WZErrorQt::start(failure(), WZErrSeverityError, nullptr));
             return std::string("-");
         }},
        {"About, a dialog run modally",
         [](Window& window) {
             EXPECT_EQ(WZErrC_ok, WZAboutBoxQt::start(&window));
             return std::string("-");
         }},
    };
    return rows;
}

} // namespace

// With no step running, a box over the window held the whole program, and
// Qt dropped the window system's Close of the window: the window could not
// be closed while a box was up. Each box is now modal to itself: the
// window refuses its input meanwhile (a key typed at it is refused, not
// kept), and its Close closes the box without an answer, then the window,
// through its own Close once the step that ran the box has returned.
TEST_F(HoldTest, TheWindowSystemsCloseUnderABoxClosesItThenTheWindow)
{
    for (const BoxRow& row : box_rows()) {
        SCOPED_TRACE(row.name);
        Window window;
        SeenBox seen;
        QTimer::singleShot(0, &window, [&window, &seen] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            seen.shown = true;
            seen.parentless = box->parentWidget() == nullptr;
            seen.modality = box->windowModality();
            qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
            qt_handleKeyEvent(window.windowHandle(), QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, "7");
            window.windowHandle()->close();
            // A box the Close did not close is closed by the test.
            if (QWidget* still = QApplication::activeModalWidget())
                still->close();
        });
        const std::string answer = row.run(window);
        EXPECT_TRUE(seen.shown);
        EXPECT_TRUE(seen.parentless) << "a parent would be held by it";
        EXPECT_EQ(seen.modality, Qt::WindowModal);
        EXPECT_EQ(answer, answer == "-" ? "-" : "") << "no answer, not the preset";
        EXPECT_EQ(window.closesAsked, 0) << "not beneath the step that ran the box";
        drain();
        EXPECT_EQ(window.closesAsked, 1);
        EXPECT_EQ(window.endsActed, 1) << "the window's own Close";
        EXPECT_EQ(window.field().text(), "") << "refused while the box waited";
        EXPECT_EQ(window.acted, Acted());
    }
}

// A box shown over a box of the window keeps its parent, modal to that box
// alone: the window's Close still comes through, and closes both without
// an answer.
TEST_F(HoldTest, TheWindowsCloseClosesABoxOverABox)
{
    Window window;
    Qt::WindowModality innerModality = Qt::NonModal;
    bool innerParented = false;
    std::string inner = "unset";
    QTimer::singleShot(0, &window, [&] {
        QWidget* outer = QApplication::activeModalWidget();
        ASSERT_NE(outer, nullptr);
        QTimer::singleShot(0, &window, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            innerModality = box->windowModality();
            innerParented = box->parentWidget() == outer;
            window.windowHandle()->close();
            for (QWidget* still = QApplication::activeModalWidget(); still != nullptr;
                 still = QApplication::activeModalWidget())
                still->close();
        });
        inner = WZMessageBoxQt::question("Inner", "Sure?", WZMessageBox::C_Yes, WZMessageBox::C_No, outer);
    });
    EXPECT_EQ(WZMessageBoxQt::question("Outer", "Go on?", WZMessageBox::C_Yes, WZMessageBox::C_No, &window), "");
    EXPECT_EQ(inner, "");
    EXPECT_TRUE(innerParented);
    EXPECT_EQ(innerModality, Qt::WindowModal);
    drain();
    EXPECT_EQ(window.endsActed, 1);
}
