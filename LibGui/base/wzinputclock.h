#pragma once

// When the user's input was made, on the program's clock, from the input
// events' own timestamps: the moment a key was typed or a click made,
// however long the event waited before the program handled it (a window's
// long step keeping it, a busy loop, a burst of kept input replayed).
//
// The rule. A timestamp counts milliseconds on the window system's own
// clock (the X server's under xcb), not on the program's. An event is
// handled some time after it was made, never before; so of the events
// handled so far, the one handled soonest after it was made tells the two
// clocks' offset best. The clock keeps the least (handling moment -
// timestamp) seen, and places an event at its timestamp plus that least
// offset, as the clock knows it when asked, not as it knew it when the
// event came: two moments placed together lie exactly as far apart as
// their timestamps, so a span of input measures the typing, never the
// queue, even when all of it waited and came in one burst (the burst's
// last event then tells the offset best, and the first lies the typed
// span before it). Events teach the clock as they reach the program,
// before anything keeps them. A moment is never placed after the moment
// it was handled.
//   - A timestamp of 0 (an event made by the program without one), or one
//     too large to be a count of milliseconds, is placed at its handling,
//     and teaches nothing.
//   - An event more than C_LongestWaitUs older than the least offset makes
//     it is taken to be of a clock that moved (the window system's clock
//     wrapped at 32 bits, or the program's clock jumped ahead, as after a
//     suspend): the offset starts again from it. Moments from before such
//     a start keep the place they had then.
// Pure arithmetic on counts: the caller reads the clocks.
class WZInputClock
{
public:
    // The longest an event is taken to wait before it is handled.
    static const long long C_LongestWaitUs = 10LL * 60 * 1000 * 1000;

    // An event as the clock learned it.
    struct Moment
    {
        unsigned long stamp = 0; // the window system's milliseconds; 0 for none
        long long handled = 0;   // when it was handled, on the program's clock
        long long placed = 0;    // where the clock placed it then
        int era = 0;             // the offset's start it belongs to
    };

    // Learns from an event with the window system's timestamp `stamp`
    // (milliseconds; 0 for none) handled at `now` (microseconds on the
    // program's clock); its moment, to place now or later.
    Moment learn(unsigned long stamp, long long now);
    // When the moment was made, in microseconds on the program's clock, by
    // the offset as now known: never after its handling.
    long long made(const Moment& moment) const;

private:
    bool m_known = false;
    long long m_leastUs = 0;
    int m_era = 0;
};
