// A window's long step under a hold, offscreen, on a clock the test moves.
//   Passes:  the events waiting go through every pass time of the step, and
//            only then; the window's own input is dropped meanwhile, but
//            for its Quit's shortcut.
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
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzwindowholdqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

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

// Runs what the event loop has waiting: queued calls, the kept ends.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A window as the document window meets a hold: a control, a Save and the
// application's Quit in its menu, and Close and Quit kept while a hold of
// it lives (acted on at once otherwise).
class Window : public QMainWindow
{
public:
    Window()
    {
        m_button = new QPushButton("Press", this);
        setCentralWidget(m_button);
        QObject::connect(m_button, &QPushButton::clicked, [this] { ++clicks; });
        QMenu* file = menuBar()->addMenu("&File");
        QAction* save = file->addAction("&Save");
        save->setShortcut(QKeySequence("Ctrl+S"));
        QObject::connect(save, &QAction::triggered, [this] { ++saves; });
        QAction* quit = file->addAction("&Quit");
        quit->setShortcut(QKeySequence("Ctrl+Q"));
        quit->setMenuRole(QAction::QuitRole);
        QObject::connect(quit, &QAction::triggered, [this] {
            ++quitsAsked;
            if (!WZWindowHoldQt::keep_end(*this, [this] { ++endsActed; }))
                ++endsActed;
        });
        resize(400, 300);
        show();
        QApplication::setActiveWindow(this);
        m_button->setFocus();
    }
    QPushButton& button() const { return *m_button; }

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
    QPushButton* m_button;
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

// Input that comes while a step runs is dropped, not held over: a click on
// the window and its Save's shortcut do nothing then; its Quit's shortcut
// acts, as a kept end. The same input after the step acts, as ever.
TEST_F(HoldTest, TheWindowsInputWaitsForTheStepButItsQuitActs)
{
    Window window;
    const auto type = [&window] {
        QTest::mouseClick(&window.button(), Qt::LeftButton);
        QTest::keyClick(&window.button(), Qt::Key_S, Qt::ControlModifier);
    };
    {
        WZWindowHoldQt hold(window);
        QTimer::singleShot(0, &window, type);
        s_now += WZWindowHoldQt::C_PassMs;
        EXPECT_TRUE(hold.go_on()) << "no end was asked";
        EXPECT_EQ(window.clicks, 0);
        EXPECT_EQ(window.saves, 0);
        QTimer::singleShot(0, &window,
                           [&window] { QTest::keyClick(&window.button(), Qt::Key_Q, Qt::ControlModifier); });
        s_now += WZWindowHoldQt::C_PassMs;
        EXPECT_FALSE(hold.go_on()) << "the Quit ends the step";
        EXPECT_EQ(window.quitsAsked, 1);
        EXPECT_EQ(window.endsActed, 0) << "not beneath the step";
    }
    drain();
    EXPECT_EQ(window.endsActed, 1);
    EXPECT_EQ(window.clicks, 0) << "dropped, not held over";
    EXPECT_EQ(window.saves, 0);
    type();
    EXPECT_EQ(window.clicks, 1);
    EXPECT_EQ(window.saves, 1);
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
                window.findChildren<QAction*>().back()->trigger();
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
                    WZErrDetails record;
                    record.set_code(WZErrC_Error);
                    record.set_severity(WZErrSeverityError);
                    record.set_details("It failed.", WZErrAspectUser);
                    EXPECT_EQ(WZErrC_ok, WZErrorQt::start(record, WZErrSeverityError, nullptr));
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

// A box shown once an end is known does not show; without a hold a box
// holds the whole program as ever, the window's Close dropped by Qt, and
// answers its preset when closed.
TEST_F(HoldTest, BoxesAfterAnEndDoNotShowAndWithoutAHoldHoldTheProgram)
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
    Qt::WindowModality modality = Qt::NonModal;
    QTimer::singleShot(0, &window, [&window, &modality] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        modality = box->windowModality();
        window.windowHandle()->close();
        box->close();
    });
    EXPECT_EQ(WZMessageBoxQt::question("Question", "Go on?", WZMessageBox::C_Yes, WZMessageBox::C_No, &window),
              WZMessageBox::C_No);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_EQ(window.closesAsked, 1) << "the Close the box held was dropped";
}
