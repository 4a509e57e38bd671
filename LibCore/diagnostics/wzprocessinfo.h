#pragma once

#include <string>

// How a process uses the processors and the memory, all its threads
// together, as WZProcessInfo::usage reads it at one moment.
struct WZProcessUsage
{
    // The processor time it used since it started, in milliseconds (as
    // WZProcessInfo::cpu_ms); -1 when it cannot be read.
    long long ranMs = -1;
    // The time its threads were ready to run and waited for a processor
    // that other work held, in milliseconds since it started; -1 when the
    // system does not tell.
    long long queuedMs = -1;
    // What its threads do now, the most telling of them: 'T' stopped (by a
    // signal or a debugger), 'D' waiting for the disk (its own pages read
    // back, in a process that reads no file), 'R' running or ready to run,
    // 'S' asleep (waiting for input); 0 when it cannot be read.
    char state = 0;
    // The memory it holds (WZProcessInfo::held_bytes).
    long long heldBytes = 0;
};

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
    // The memory the process holds, in bytes: its resident pages and those
    // the system moved to swap (VmRSS and VmSwap of its status file), which
    // it still holds and reads back as it touches them.
    static long long held_bytes(long long pid);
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
    // The same in microseconds: a time charged in many short parts is the
    // sum of their lengths only when each is read finer than it lasts.
    static long long cpu_us(long long pid);
    // The processor time the asking thread used so far, in milliseconds, and
    // in microseconds; -1 when it cannot be read.
    static long long thread_cpu_ms();
    static long long thread_cpu_us();
    // The process's use of the processors and the memory now: read from
    // the folders of its threads in /proc (schedstat, stat) and its status
    // file. Its waits for a processor are what tells a process that shares
    // a busy machine from one that is kept from running.
    static WZProcessUsage usage(long long pid);
    // The process's out-of-memory score adjustment (-1000 to 1000): the
    // higher, the sooner the system ends it when memory runs short.
    static int oom_score_adj(long long pid);
    // Sets the asking process's own; false when the system refused it (an
    // unprivileged process may raise its own, not lower it).
    static bool set_own_oom_score_adj(int adjustment);
};
