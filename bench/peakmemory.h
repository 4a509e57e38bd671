// The resident-memory figures the database benchmarks print, and the child
// process a measured phase runs in.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace benchmem {

// Resident memory figures of this process in kB: VmRSS or VmHWM.
inline long proc_kb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    return 0;
}

// Resident memory of this process in kB by what backs it. Anonymous pages
// are the heap and the other private memory; file-backed pages are the
// code and read-only data of the program and its libraries, mapped in as
// they are first run or read, 64 kB around each first touch. A phase run
// in a fresh child process maps in again every code page it runs, even
// those its parent had: a child starts without them. They stay resident,
// so their growth over a phase is at least their share of its peak.
struct Resident
{
    long anon = 0, file = 0;
};

inline Resident resident()
{
    return Resident{proc_kb("RssAnon"), proc_kb("RssFile")};
}

// Starts a new peak: the kernel resets VmHWM to the current RSS.
inline void reset_peak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// Runs a phase in a child process, so that its peak memory is measured from
// a fresh heap rather than one that earlier phases and rounds left grown;
// the phase's figures (a plain struct) come back through a pipe.
template <class Figures, class Phase>
Figures in_child(Phase phase)
{
    Figures f{};
    int fds[2];
    if (::pipe(fds) != 0)
        return phase();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const Figures made = phase();
        const ssize_t written = ::write(fds[1], &made, sizeof made);
        ::_exit(written == static_cast<ssize_t>(sizeof made) ? 0 : 1);
    }
    ::close(fds[1]);
    size_t got = 0;
    while (child > 0 && got < sizeof f) {
        const ssize_t n = ::read(fds[0], reinterpret_cast<char*>(&f) + got, sizeof f - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fds[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    if (got != sizeof f)
        std::fprintf(stderr, "the measuring child process failed\n");
    return f;
}

} // namespace benchmem
