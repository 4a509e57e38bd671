// What /proc tells of a process: its start time (also for a program name
// that holds brackets and spaces), its executable and its resident memory;
// the status an ending process will be reaped with; the processor time it
// used, and how it shares the processors (its waits for one, stopped or
// running) and what memory it holds; its out-of-memory score; a process
// that is gone reads as nothing.
#include "LibCore/diagnostics/wzprocessinfo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child that runs until its pipe closes, so that the test reads it while
// it lives.
struct Child
{
    Child()
    {
        int ready[2];
        if (::pipe(m_stop) != 0 || ::pipe(ready) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(m_stop[1]);
            char byte = 1;
            if (::write(ready[1], &byte, 1) == 1)
                (void)::read(m_stop[0], &byte, 1);
            ::_exit(0);
        }
        ::close(m_stop[0]);
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1)
            pid = -1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~Child() { end(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    void end()
    {
        if (m_stop[1] >= 0) {
            ::close(m_stop[1]);
            m_stop[1] = -1;
        }
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
    int m_stop[2] = {-1, -1};
};

} // namespace

TEST(WZProcessInfo, AStartTimeIsReadWhateverTheProgramIsCalled)
{
    const std::string own = WZProcessInfo::start_time(::getpid());
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own, WZProcessInfo::start_time(WZProcessInfo::C_Self));
    EXPECT_EQ(std::string::npos, own.find_first_not_of("0123456789"));

    // A child forked now started after this process; one that renames its
    // program to a name of brackets and spaces (field 2 of the stat file)
    // reads the same start time after as before.
    const Child plain;
    ASSERT_GT(plain.pid, 0);
    const std::string childStart = WZProcessInfo::start_time(plain.pid);
    ASSERT_FALSE(childStart.empty());
    EXPECT_GE(std::stoull(childStart), std::stoull(own));
    for (const char* name : {"a) 1 2 (b", ") )", "x y z", "(("}) {
        SCOPED_TRACE(name);
        const pid_t renamed = ::fork();
        if (renamed == 0) {
            const std::string before = WZProcessInfo::start_time(WZProcessInfo::C_Self);
            ::prctl(PR_SET_NAME, name);
            const std::string after = WZProcessInfo::start_time(::getpid());
            ::_exit(!before.empty() && before == after && std::stoull(after) >= std::stoull(childStart) ? 0 : 1);
        }
        ASSERT_GT(renamed, 0);
        int status = -1;
        ASSERT_EQ(renamed, ::waitpid(renamed, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(WZProcessInfo, TheExecutableAndTheResidentMemory)
{
    const std::string exe = WZProcessInfo::executable(WZProcessInfo::C_Self);
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ('/', exe[0]);
    EXPECT_EQ(exe, WZProcessInfo::executable(::getpid()));
    EXPECT_EQ(0, ::access(exe.c_str(), X_OK));

    // 64 MB written are resident: the reading grows by at least half of it.
    const long long before = WZProcessInfo::resident_bytes(::getpid());
    ASSERT_GT(before, 0);
    std::vector<char> held(64 << 20);
    std::memset(held.data(), 1, held.size());
    const long long after = WZProcessInfo::resident_bytes(WZProcessInfo::C_Self);
    EXPECT_GE(after - before, static_cast<long long>(held.size() / 2));
    EXPECT_EQ(1, held[held.size() - 1]);
}

TEST(WZProcessInfo, AProcessThatIsGoneReadsAsNothing)
{
    Child gone;
    ASSERT_GT(gone.pid, 0);
    const pid_t pid = gone.pid;
    gone.end();
    EXPECT_EQ("", WZProcessInfo::start_time(pid));
    EXPECT_EQ("", WZProcessInfo::executable(pid));
    EXPECT_EQ(0, WZProcessInfo::resident_bytes(pid));
    EXPECT_EQ(-1, WZProcessInfo::cpu_ms(pid));
}

// The script worker charges its code the processor time it used: a process
// stopped (as a machine busy or short of memory keeps it from running)
// uses none, whatever time passes.
TEST(WZProcessInfo, AStoppedProcessUsesNoProcessorTime)
{
    const pid_t spinning = ::fork();
    if (spinning == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (volatile unsigned long i = 0;; i = i + 1) {
        }
    }
    ASSERT_GT(spinning, 0);
    // It works: its time grows (counted, not waited for).
    while (WZProcessInfo::cpu_ms(spinning) < 20)
        ASSERT_GE(WZProcessInfo::cpu_ms(spinning), 0);
    ASSERT_EQ(0, ::kill(spinning, SIGSTOP));
    int status = 0;
    ASSERT_EQ(spinning, ::waitpid(spinning, &status, WUNTRACED));
    ASSERT_TRUE(WIFSTOPPED(status));
    const long long stopped = WZProcessInfo::cpu_ms(spinning);
    ::usleep(100000); // the stall
    EXPECT_EQ(stopped, WZProcessInfo::cpu_ms(spinning));
    ::kill(spinning, SIGKILL);
    ::waitpid(spinning, &status, 0);
    EXPECT_GE(WZProcessInfo::cpu_ms(WZProcessInfo::C_Self), 0);
}

// The script worker charges its code what it used: it tells a process that
// shares a busy processor (it waits for one, and runs its share) from one
// kept from running (stopped), and counts the memory a process holds.
TEST(WZProcessInfo, AProcessSharingAProcessorWaitsForItAndAStoppedOneReadsSo)
{
    // Two spinning children on one processor: each waits while the other
    // runs.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(::sched_getcpu(), &one);
    pid_t spinners[2] = {-1, -1};
    for (pid_t& spinner : spinners) {
        spinner = ::fork();
        if (spinner == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::sched_setaffinity(0, sizeof one, &one);
            for (volatile unsigned long i = 0;; i = i + 1) {
            }
        }
        ASSERT_GT(spinner, 0);
    }
    // Both ran 50 ms (counted, not waited for).
    for (const pid_t spinner : spinners)
        while (WZProcessInfo::usage(spinner).ranMs < 50)
            ASSERT_GE(WZProcessInfo::usage(spinner).ranMs, 0);
    const WZProcessUsage first = WZProcessInfo::usage(spinners[0]);
    const WZProcessUsage second = WZProcessInfo::usage(spinners[1]);
    EXPECT_EQ('R', first.state);
    EXPECT_GT(first.heldBytes, 0);
    // The system tells the waits where it keeps scheduler statistics.
    if (first.queuedMs >= 0 && second.queuedMs >= 0)
        EXPECT_GT(first.queuedMs + second.queuedMs, 0);
    ASSERT_EQ(0, ::kill(spinners[0], SIGSTOP));
    int status = 0;
    ASSERT_EQ(spinners[0], ::waitpid(spinners[0], &status, WUNTRACED));
    EXPECT_EQ('T', WZProcessInfo::usage(spinners[0]).state);
    // What a process holds is its resident memory and more (its pages in
    // swap): read of one that is stopped, whose memory stays as it is.
    EXPECT_GE(WZProcessInfo::held_bytes(spinners[0]), WZProcessInfo::resident_bytes(spinners[0]));
    EXPECT_GT(WZProcessInfo::resident_bytes(spinners[0]), 0);
    for (const pid_t spinner : spinners) {
        ::kill(spinner, SIGKILL);
        ::waitpid(spinner, &status, 0);
    }
    // Gone: nothing to read.
    const WZProcessUsage gone = WZProcessInfo::usage(spinners[0]);
    EXPECT_EQ(-1, gone.ranMs);
    EXPECT_EQ(0, gone.state);
    EXPECT_EQ(0, gone.heldBytes);
    EXPECT_EQ(0, WZProcessInfo::held_bytes(spinners[0]));
    // The asking thread's own processor time is a part of its process's.
    const long long thread = WZProcessInfo::thread_cpu_ms();
    EXPECT_GE(thread, 0);
    EXPECT_LE(thread, WZProcessInfo::cpu_ms(WZProcessInfo::C_Self));
}

// The script worker raises its own out-of-memory score: the system ends it
// first when memory runs short.
TEST(WZProcessInfo, AProcessRaisesItsOwnOutOfMemoryScore)
{
    const int own = WZProcessInfo::oom_score_adj(WZProcessInfo::C_Self);
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t raised = ::fork();
    if (raised == 0) {
        const char byte = WZProcessInfo::set_own_oom_score_adj(700) ? 1 : 0;
        (void)::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(raised, 0);
    char byte = 0;
    ASSERT_EQ(1, ::read(ready[0], &byte, 1));
    EXPECT_EQ(1, byte);
    EXPECT_EQ(700, WZProcessInfo::oom_score_adj(raised));
    EXPECT_EQ(own, WZProcessInfo::oom_score_adj(WZProcessInfo::C_Self)) << "its own only";
    ::kill(raised, SIGKILL);
    ::waitpid(raised, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

// The script worker tells a kill from outside from a crash by the status
// its worker ended with, read before the worker can be reaped (a worker of
// gigabytes takes seconds to be taken down): it is the status waitpid then
// gives, for each way a process ends.
TEST(WZProcessInfo, AnEndedProcessReadsTheStatusItIsReapedWith)
{
    const Child running;
    ASSERT_GT(running.pid, 0);
    EXPECT_EQ(0, WZProcessInfo::exit_status(running.pid)) << "a process that runs has none";
    const struct
    {
        const char* name;
        int signal; // 0: it exits with the code
        int code;
    } rows[] = {{"killed", SIGKILL, 0}, {"terminated", SIGTERM, 0}, {"exited with 3", 0, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Child child;
        ASSERT_GT(child.pid, 0);
        if (row.signal != 0) {
            ASSERT_EQ(0, ::kill(child.pid, row.signal));
        } else {
            const pid_t exiting = ::fork();
            if (exiting == 0)
                ::_exit(row.code);
            child.end();
            child.pid = exiting;
        }
        // Ended, and not reaped yet.
        siginfo_t info{};
        ASSERT_EQ(0, ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOWAIT));
        const int read = WZProcessInfo::exit_status(child.pid);
        int status = -1;
        ASSERT_EQ(child.pid, ::waitpid(child.pid, &status, 0));
        child.pid = -1;
        EXPECT_EQ(read, status);
        EXPECT_NE(0, status);
    }
}
