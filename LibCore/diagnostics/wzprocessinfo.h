#pragma once

#include <string>

// What the system tells of a running process, read from its folder in
// /proc: the one reader of it, for the lock file's judge of a holder and
// the script worker's start, memory bound and end.
// Every reading is of a moment: a process may end, and its id be used by
// another, right after. A value that cannot be read (no such process, no
// /proc, a field of another form) is the empty text or 0, never an error.
// Usage:
//   const std::string started = WZProcessInfo::start_time(pid);
//   if (!started.empty() && started != recorded) ... // another process now
class WZProcessInfo
{
public:
    // The process asking: /proc/self, which names it also where /proc
    // belongs to another pid namespace than the process's own.
    static const long long C_Self = 0;

    // When the process started, in clock ticks since the boot (the 22nd
    // field of its stat file): with the process id, it tells a process from
    // a later one given the same id.
    static std::string start_time(long long pid);
    // The executable the process runs, as the link "exe" names it (a file
    // replaced or removed since it started ends in " (deleted)").
    static std::string executable(long long pid);
    // The memory the process holds in RAM, in bytes (its resident pages).
    static long long resident_bytes(long long pid);
    // How a process that is ending ended, as waitpid will give it (the 52nd
    // field of its stat file): each of its threads sets it as it begins to
    // exit, before the system has taken the process down and it can be
    // reaped (a process of gigabytes takes a second and more). 0 while it
    // runs, and for an exit with status 0.
    static int exit_status(long long pid);
    // The processor time the process used so far, all its threads, in
    // milliseconds; -1 when it cannot be read (0 is a reading). A process
    // that is stopped, waits for a processor or for its pages from the disk
    // uses none: its wall time is no measure of its own work.
    static long long cpu_ms(long long pid);
    // The process's out-of-memory score adjustment (-1000 to 1000): the
    // higher, the sooner the system ends it when memory runs short.
    static int oom_score_adj(long long pid);
    // Sets the asking process's own; false when the system refused it (an
    // unprivileged process may raise its own, not lower it).
    static bool set_own_oom_score_adj(int adjustment);
};
