#pragma once

#include "LibDate/date/wzdate.h"

#include <string>

// How far this computer's clock runs ahead of a clock outside it, where one
// is at hand: the web drive's answers carry the drive's time (their HTTP
// "Date"), and on a shared folder the other devices' new writes carry
// theirs. A change made with copies takes a place in the one order of
// versions from the clock (WZDBVersion), and a place decides every later
// conflict of the object: a device whose clock runs more than
// C_AheadLimitSecs ahead of the reference places its changes no further
// than that past the reference, and says so once.
//
//   WZReferenceClock::observe(date, WZDateUtils::now(), "the web drive"); // a reply came
//   const WZDate placeAt = WZReferenceClock::bound(clock);                 // a change is placed
//
// The latest observation stands until the next (a clock set right shows at
// the next answer). With none, nothing is bounded. Thread-safe: the shared
// folder's polling thread and the GUI thread observe; any thread asks.
class WZReferenceClock
{
public:
    // How far ahead of the reference a clock may run before its places are
    // bounded: the drift of a clock nobody set, and a time zone set wrong,
    // stay well within it.
    static constexpr long C_AheadLimitSecs = 3600;

    // The reference read `reference` while this clock read `local`; `of`
    // names the reference as the user knows it ("the web drive").
    static void observe(const WZDate& reference, const WZDate& local, const std::string& of);
    // The latest reading a place may take when this clock reads `clock`:
    // the clock itself, or the reference then plus C_AheadLimitSecs when
    // the clock runs further ahead.
    static WZDate bound(const WZDate& clock);
    // Whether the latest observation found this clock more than
    // C_AheadLimitSecs ahead.
    static bool ahead();
    // The text that says so, once each time the clock is found ahead after
    // it was not (empty otherwise): how far ahead and what it does to the
    // changes made here.
    static std::string take_news();
    // Forgets every observation (a test's start).
    static void reset();
};
