// The input clock on its own, every time a count given by the test
// (microseconds on the program's clock, milliseconds on the window
// system's).
//   Placing: events handled as they are made lie where they were made;
//            events that waited lie where they were made once the clock
//            has met one that did not wait, whether it came before them
//            (kept input, learned as it came) or after them (a burst);
//            two moments placed together lie as far apart as their
//            stamps; nothing lies after its handling.
//   Without: an event without a timestamp lies at its handling and
//            teaches nothing.
//   Moved:   a stamp far older than the offset makes it starts the offset
//            again; moments from before keep their place.
#include "LibGui/base/wzinputclock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The program's clock at the window system's 0 ms.
const long long C_Offset = 1'800'000'000'000'000LL;

long long us(long long ms)
{
    return ms * 1000;
}

// An event made at `made` ms of the window system's clock and handled
// `waited` ms later.
struct Event
{
    unsigned long made;
    long long waited;
};

} // namespace

// Events that came as they were made, then events that waited: a burst
// kept during a step (its events learned as they came, with a wait of up
// to a pass), or a burst that waited for a busy program and came at once
// (learned only as handled). Placed together after the last, each lies
// where it was made, as the clock best knows it: exactly when an event
// that did not wait was met, and shifted by one wait shared by all when
// none was, so that their span is always the typed span.
TEST(InputClock, EventsThatWaitedLieAsFarApartAsTheyWereMade)
{
    struct Case
    {
        const char* name;
        std::vector<Event> events;
        long long shiftMs; // how much later than made the clock can place them
    };
    const std::vector<Case> cases = {
        {"handled as made", {{1000, 0}, {1100, 0}, {1250, 0}, {4000, 0}}, 0},
        {"one prompt, then kept and replayed late",
         {{1000, 0}, {1100, 4900}, {1200, 4801}, {1300, 4702}, {4000, 2003}},
         0},
        {"kept, each waiting up to a pass", {{1000, 80}, {1100, 20}, {1200, 95}, {4000, 60}}, 20},
        {"a burst after a busy wait", {{1000, 5000}, {1100, 4901}, {2500, 3502}, {4000, 2003}}, 2003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WZInputClock clock;
        std::vector<WZInputClock::Moment> moments;
        for (const Event& event : c.events) {
            const long long handled = C_Offset + us(event.made + event.waited);
            moments.push_back(clock.learn(event.made, handled));
            EXPECT_LE(clock.made(moments.back()), handled) << "never after its handling";
        }
        for (size_t i = 0; i < moments.size(); ++i) {
            SCOPED_TRACE("event " + std::to_string(i));
            EXPECT_EQ(C_Offset + us(c.events[i].made + c.shiftMs), clock.made(moments[i]));
        }
        const long long typed = us(c.events.back().made - c.events.front().made);
        EXPECT_EQ(typed, clock.made(moments.back()) - clock.made(moments.front()));
    }
}

// An event without a timestamp (0) lies at its handling, also among
// stamped events, and changes nothing of where they lie.
TEST(InputClock, AnEventWithoutAStampLiesAtItsHandlingAndTeachesNothing)
{
    WZInputClock clock;
    const WZInputClock::Moment first = clock.learn(2000, C_Offset + us(2000 + 300));
    const WZInputClock::Moment unstamped = clock.learn(0, C_Offset + us(1));
    EXPECT_EQ(C_Offset + us(1), clock.made(unstamped));
    EXPECT_EQ(0u, unstamped.stamp);
    const WZInputClock::Moment later = clock.learn(3000, C_Offset + us(3000 + 300));
    EXPECT_EQ(us(1000), clock.made(later) - clock.made(first));
    EXPECT_EQ(C_Offset + us(2000 + 300), clock.made(first));

    WZInputClock fresh;
    const WZInputClock::Moment alone = fresh.learn(0, 42);
    EXPECT_EQ(42, fresh.made(alone));
    // A stamp too large to count in microseconds is none.
    const WZInputClock::Moment huge = fresh.learn(~0UL, 43);
    EXPECT_EQ(43, fresh.made(huge));
}

// The window system's clock wraps at 32 bits, or the program's clock jumps
// ahead (a suspend): a stamp far older than the offset makes it starts the
// offset again at it. What was placed before keeps its place.
TEST(InputClock, AClockThatMovedStartsTheOffsetAgain)
{
    struct Case
    {
        const char* name;
        unsigned long stamp;
        long long handled;
    };
    const long long wait = WZInputClock::C_LongestWaitUs;
    const std::vector<Case> cases = {
        {"the window system's clock wrapped", 500, C_Offset + us(0xFFFFFFFFLL + 600)},
        {"the program's clock jumped ahead", 0xFFFFF000UL, C_Offset + us(0xFFFFF000LL) + 2 * wait},
        {"a wait just longer than the longest", 0xFFFFF000UL, C_Offset + us(0xFFFFF000LL) + wait + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WZInputClock clock;
        const WZInputClock::Moment before = clock.learn(0xFFFFE000UL, C_Offset + us(0xFFFFE000LL));
        const WZInputClock::Moment after = clock.learn(c.stamp, c.handled);
        EXPECT_EQ(c.handled, clock.made(after));
        EXPECT_EQ(C_Offset + us(0xFFFFE000LL), clock.made(before));
        const WZInputClock::Moment next = clock.learn(c.stamp + 100, c.handled + us(100));
        EXPECT_EQ(us(100), clock.made(next) - clock.made(after));
    }
    // The longest wait itself is a wait.
    WZInputClock clock;
    const WZInputClock::Moment prompt = clock.learn(1000, C_Offset + us(1000));
    const WZInputClock::Moment waited = clock.learn(2000, C_Offset + us(2000) + wait);
    EXPECT_EQ(C_Offset + us(2000), clock.made(waited));
    EXPECT_EQ(C_Offset + us(1000), clock.made(prompt));
}
