// The swipe rule of the multi-line text widgets: the first direction that
// holds, tried left, right, up, down, emits its signal when something is
// connected to it; otherwise the nearest enclosing gesture handler decides.
#include "LibGui/qt/wzgesturehandlerqt.h"
#include "LibGui/qt/wzswipegesture.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// An enclosing handler that notes the swipes passed to it and gives a set
// answer.
class Enclosing : public QWidget, public WZGestureHandlerQt
{
public:
    // QWidget is listed first among the bases and so is already constructed when `this` is passed
    // to the handler.
    Enclosing()
        : WZGestureHandlerQt(false, this)
    {
    }
    // The swipe itself is ignored. What counts is how often the handler was asked and that its
    // answer comes back unchanged.
    bool handle_swipe(const WZSwipeGesture&) override
    {
        ++asked;
        return answer;
    }
    int asked = 0;
    bool answer = false;
};

// An empty fixture that carries the widget type: each TYPED_TEST below runs once for every type in
// the list, so both widgets are held to the same rule.
template <typename Widget>
class TextSwipe : public ::testing::Test
{
};

using TextWidgets = ::testing::Types<WZTextEditQt, WZTextBrowserQt>;
TYPED_TEST_SUITE(TextSwipe, TextWidgets);

} // namespace

TYPED_TEST(TextSwipe, TheFirstDirectionThatHoldsEmitsOrIsPassedOn)
{
    guitest::app();
    // Short names that keep the rows of the table on one line each.
    enum {
        L = WZSwipeGesture::E_Left,
        R = WZSwipeGesture::E_Right,
        U = WZSwipeGesture::E_Up,
        D = WZSwipeGesture::E_Down,
        None = WZSwipeGesture::E_None
    };
    // In the row with right and up, right is found first. It has no connection, so the enclosing
    // handler is asked once and refuses. Up is not tried after that, although it is connected, and
    // nothing is emitted. In the last row no direction holds, and the swipe counts as handled
    // without the handler being asked.
    const struct
    {
        const char* name;
        int horizontal, vertical;
        std::vector<std::string> connected;
        bool enclosingAnswer;
        bool expectHandled;
        const char* expectEmitted; // "" for none
        int expectAsked;
    } cases[] = {
        {"a connected left swipe is emitted", L, None, {"left"}, false, true, "left", 0},
        {"a connected down swipe is emitted", None, D, {"down", "up"}, false, true, "down", 0},
        {"an unconnected right swipe goes to the enclosing handler", R, None, {"left"}, true, true, "", 1},
        {"the enclosing handler's refusal is the answer", None, U, {}, false, false, "", 1},
        {"across comes before up and down", R, U, {"up"}, false, false, "", 1},
        {"across first also when both are connected", L, D, {"left", "down"}, false, true, "left", 0},
        {"no direction is handled and emits nothing", None, None, {"left", "right", "up", "down"}, false, true, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new handler for each row starts its count at 0. It owns the widget as its child and is
        // also the nearest gesture handler that the widget can find.
        Enclosing enclosing;
        enclosing.answer = c.enclosingAnswer;
        auto* widget = new TypeParam(&enclosing);
        std::vector<std::string> emitted;
        // The connections have to exist before the swipe, because whether a signal has a receiver
        // decides between emitting it and passing the swipe on.
        for (const std::string& direction : c.connected) {
            auto note = [&emitted, direction] { emitted.push_back(direction); };
            if (direction == "left")
                QObject::connect(widget, &TypeParam::swipe_left, note);
            else if (direction == "right")
                QObject::connect(widget, &TypeParam::swipe_right, note);
            else if (direction == "up")
                QObject::connect(widget, &TypeParam::swipe_up, note);
            else
                QObject::connect(widget, &TypeParam::swipe_down, note);
        }
        WZSwipeGesture swipe;
        swipe.m_horizontal = c.horizontal;
        swipe.m_vertical = c.vertical;
        EXPECT_EQ(widget->handle_swipe(swipe), c.expectHandled);
        // An empty name becomes an empty list, not a list with one empty name. Comparing lists
        // also catches a second signal emitted for the same swipe.
        const std::vector<std::string> expectEmitted = *c.expectEmitted ? std::vector<std::string>{c.expectEmitted}
                                                                        : std::vector<std::string>{};
        EXPECT_EQ(emitted, expectEmitted);
        EXPECT_EQ(enclosing.asked, c.expectAsked);
    }
}

// The parent is a plain widget and no gesture handler, so nobody is left to decide and the answer
// is false. This differs from a swipe without direction, which is answered with true.
TYPED_TEST(TextSwipe, AnUnconnectedSwipeWithNoEnclosingHandlerIsNotHandled)
{
    guitest::app();
    QWidget plain;
    auto* widget = new TypeParam(&plain);
    WZSwipeGesture swipe;
    swipe.m_horizontal = WZSwipeGesture::E_Left;
    EXPECT_FALSE(widget->handle_swipe(swipe));
}
