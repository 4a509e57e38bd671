#pragma once

// The program's end asked for by a signal (SIGTERM, a logout's SIGHUP),
// known the moment it arrives: the signal's handler asks (ask() is safe
// there), and long work that runs in the GUI thread without turning its
// events (a save writing a large document, its verification and copies)
// reads asked() between its pieces and stops, leaving what it would have
// replaced as it was. The event loop hears the same signal at its next turn
// and ends the program. Until an end is asked, asked() is false and nothing
// stops; whoever installed the signal's handler withdraws the request as
// the program is over (a test starts the program again in one process).
class WZEndRequest
{
public:
    // Async-signal-safe: a store into a lock-free flag.
    static void ask() noexcept;
    static bool asked() noexcept;
    static void withdraw() noexcept;
};
