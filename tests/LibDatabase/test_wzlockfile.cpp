// The lock file that keeps a second writer away from a database file.
//   Taking:   named from the cache name, its folder made, taken again by
//             the same object, released by unlock.
//   Held:     a second holder gets the bare code, or with force a warning
//             naming the document.
//   Cannot:   a lock that cannot be made at all is a warning naming the
//             folder, never the code of a lock held elsewhere.
//   Ended:    a lock file whose holder has ended (its process id maybe
//             used again by another process) is taken over on file
//             systems with and without flock; where it cannot be checked
//             the user is told so and which file to remove.
//   Guard:    a lock folder another process keeps is waited for a bounded
//             time, then named; letting go never waits for it.
//   Flock:    a lock file whose flock is held is held, whatever process it
//             names (a holder in another pid namespace).
//   Earlier:  a lock file of an earlier build's name held by a running
//             program refuses the lock; one left by a crash is taken away.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzlockfile.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QtCore/QLockFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string document()
{
    return wztest::temp_dir() + "/sub/doc.zavozar";
}

// A document whose cache key (one character per folder of its path) is too
// long a name for a folder.
std::string deep_document()
{
    std::string path = wztest::temp_dir();
    for (int i = 0; i < 300; ++i)
        path += "/f";
    return path + "/doc.zavozar";
}

// The folder holding a path, without a trailing separator.
std::string folder_of(const std::string& path)
{
    std::string folder = wz_dirname(path);
    folder.pop_back();
    return folder;
}

} // namespace

TEST(WZLockFile, NamedFromTheCacheNameWithItsFolderCreated)
{
    const std::string doc = document();
    const std::string expected = WZDatabase::get_cache_name(doc, true) + ".dblock";
    ASSERT_NE(::access(wz_dirname(expected).c_str(), F_OK), 0);
    WZLockFile lock;
    ASSERT_EQ(lock.lock(doc, false), WZErrC_ok);
    EXPECT_EQ(lock.get_filename(), doc);
    EXPECT_EQ(lock.get_lock_filename(), expected);
    EXPECT_EQ(::access(expected.c_str(), F_OK), 0);
    EXPECT_EQ(lock.unlock(), WZErrC_ok);
    EXPECT_TRUE(lock.get_lock_filename().empty());
    EXPECT_NE(::access(expected.c_str(), F_OK), 0);
}

TEST(WZLockFile, SameObjectRelocksAndUnlockWithoutLockIsOk)
{
    const std::string doc = document();
    WZLockFile lock;
    EXPECT_EQ(lock.unlock(), WZErrC_ok);
    EXPECT_EQ(lock.lock(doc, false), WZErrC_ok);
    EXPECT_EQ(lock.lock(doc, false), WZErrC_ok);
}

TEST(WZLockFile, SecondHolderIsRefused)
{
    const std::string doc = document();
    WZLockFile first;
    ASSERT_EQ(first.lock(doc, false), WZErrC_ok);

    WZLockFile second;
    // Without force: the bare code, nothing raised.
    EXPECT_EQ(second.lock(doc, false), WZErrC_FileOpen);
    EXPECT_FALSE(get_wzerror()->is_error());
    EXPECT_EQ(second.get_filename(), doc);

    // With force while the first holder still runs: the warning, which
    // tells the user in words.
    const int forced = second.lock(doc, true);
    EXPECT_TRUE(iswzwarn(forced));
    EXPECT_EQ(forced % 100000, WZErrC_FileOpen);
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectUser), "Could not lock " + doc
                                                               + ": it is held by another program (its lock file "
                                                               + second.get_lock_filename() + ").");
    EXPECT_EQ(dbtest::take_error_text(), "Could not lock " + doc + ": its lock file " + second.get_lock_filename()
                                             + " is held by another process.");

    // Once the first lets go the second gets it.
    first.unlock();
    EXPECT_EQ(second.lock(doc, false), WZErrC_ok);
    WZLockFile copy(second);
    EXPECT_TRUE(copy == second);
}

TEST(WZLockFile, SecondProcessCannotTakeTheLock)
{
    const std::string doc = document();
    WZLockFile lock;
    ASSERT_EQ(lock.lock(doc, false), WZErrC_ok);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WZLockFile other;
        const int plain = other.lock(doc, false);
        int forced = 0;
        try {
            forced = other.lock(doc, true);
        } catch (...) {
            forced = -1;
        }
        ::_exit(plain == WZErrC_FileOpen && iswzwarn(forced) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    get_wzerror()->clear_all();
}

TEST(WZLockFile, ALockThatCannotBeMadeIsAWarningNamingTheFolder)
{
    // Tests run as root, so the folder is made unusable by its kind or its
    // name, not by its permissions. The user reads why in words.
    enum class Block { None, FolderIsFile, FolderAtTheName };
    const struct
    {
        const char* name;
        std::string document;
        Block block;
        const char* words;
    } cases[] = {
        {"the lock's folder is a regular file", wztest::temp_dir() + "/a/doc.zavozar", Block::FolderIsFile,
         "a file or folder has that name"},
        {"the lock's folder does not exist and cannot be made", deep_document(), Block::None, "the name is too long"},
        {"the folder exists but refuses the name", wztest::temp_dir() + "/c/" + std::string(250, 'd'), Block::None,
         "the name is too long"},
        {"a folder has the lock file's name", wztest::temp_dir() + "/e/doc.zavozar", Block::FolderAtTheName,
         "a folder has that name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lockFile = WZDatabase::get_cache_name(c.document, true) + ".dblock";
        const std::string folder = folder_of(lockFile);
        if (c.block == Block::FolderIsFile) {
            ASSERT_EQ(wz_create_dir(folder_of(folder), true), WZErrC_ok);
            wztest::write_file(folder, "not a folder");
        }
        if (c.block == Block::FolderAtTheName)
            ASSERT_EQ(wz_create_dir(lockFile, true), WZErrC_ok);
        for (const bool force : {false, true}) {
            WZLockFile lock;
            int result = WZErrC_ok;
            EXPECT_NO_THROW(result = lock.lock(c.document, force));
            EXPECT_TRUE(iswzwarn(result));
            EXPECT_EQ(result % 100000, WZErrC_FileCreate);
            const std::string told = get_wzerror()->get_details(WZErrAspectUser);
            EXPECT_EQ(dbtest::take_error_text(),
                      "Could not create the lock file of " + c.document + " in the folder " + folder + ".");
            EXPECT_EQ(
                told.rfind("Could not create the lock file of " + c.document + " in the folder " + folder + ":", 0), 0u)
                << told;
            EXPECT_NE(told.find(c.words), std::string::npos) << told;
            EXPECT_EQ(lock.unlock(), WZErrC_ok);
        }
        if (c.block == Block::FolderAtTheName)
            EXPECT_TRUE(wz_dir_exists(lockFile)) << "the folder in the way was taken away";
        get_wzerror()->clear_all();
    }
}

namespace {

// The cores this process may run on: those of its affinity (a run pinned to
// two cores of a larger machine has two), else every core online.
long usable_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return ::sysconf(_SC_NPROCESSORS_ONLN);
}

// Processes that keep every core busy for the life of the guard, so that a
// process taking the lock is preempted at any step of it. The cores are
// those the test may run on: a spinner more only takes turns from the
// contenders on the same cores.
class BusyCores
{
public:
    BusyCores()
    {
        const long cores = std::max(2L, usable_cores());
        for (long i = 0; i < cores; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                // Ends with the test, however the test ends.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (volatile unsigned long spin = 0;; spin = spin + 1) {
                }
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~BusyCores()
    {
        for (const pid_t child : m_children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<pid_t> m_children;
};

// The pipes shared by the test and its two contenders: the test writes a
// byte per contender into `start` to let both go at once, and into `end` to
// let both release the lock; each contender writes its outcome into
// `result` and a byte into `released` once it let go.
struct Pipes
{
    int start[2];
    int result[2];
    int end[2];
    int released[2];
};

// The document of one round: its lock file is not there before the round.
std::string round_document(const std::string& folder, int round)
{
    return folder + "/doc" + std::to_string(round) + ".zavozar";
}

// One contender, for every round: waits for the start, tries the lock,
// reports whether it got it (1) or not (0), holds it until the end and
// lets go.
pid_t contender(const std::string& folder, int rounds, const Pipes& pipes)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int round = 0; round < rounds; ++round) {
        char byte = 0;
        if (::read(pipes.start[0], &byte, 1) != 1)
            break;
        WZLockFile lock;
        int locked = -1;
        try {
            locked = lock.lock(round_document(folder, round), false);
        } catch (...) {
        }
        byte = locked == WZErrC_ok ? 1 : 0;
        if (::write(pipes.result[1], &byte, 1) != 1 || ::read(pipes.end[0], &byte, 1) != 1)
            break;
        lock.unlock();
        if (::write(pipes.released[1], &byte, 1) != 1)
            break;
    }
    ::_exit(0);
}

} // namespace

// Two programs started at the same moment (a double-click that opens two
// windows, a session restored) must never both hold the document's lock:
// both would write the document and one's work would be lost. Each round
// releases two processes together on a document whose lock file is not
// there yet, with every core kept busy so that either is preempted at any
// step of taking the lock.
TEST(WZLockFile, TwoProcessesStartedTogetherNeverBothHoldTheLock)
{
    const std::string folder = wztest::temp_dir();
    const int rounds = 300;
    int both = 0;
    int neither = 0;
    {
        const BusyCores busy;
        Pipes pipes;
        for (int* pipe : {pipes.start, pipes.result, pipes.end, pipes.released})
            ASSERT_EQ(0, ::pipe(pipe));
        const pid_t first = contender(folder, rounds, pipes);
        const pid_t second = contender(folder, rounds, pipes);
        // The contenders' ends: a contender that ended early ends the reads.
        for (const int fd : {pipes.start[0], pipes.result[1], pipes.end[0], pipes.released[1]})
            ::close(fd);
        const auto both_read = [](int fd, int& sum) {
            char got = 0;
            for (int i = 0; i < 2; ++i) {
                if (::read(fd, &got, 1) != 1)
                    return false;
                sum += got;
            }
            return true;
        };
        for (int round = 0; round < rounds; ++round) {
            const char two[2] = {0, 0};
            ASSERT_EQ(2, ::write(pipes.start[1], two, 2)); // both go
            int holders = 0;
            ASSERT_TRUE(both_read(pipes.result[0], holders));
            ASSERT_EQ(2, ::write(pipes.end[1], two, 2)); // both let go
            int ignored = 0;
            ASSERT_TRUE(both_read(pipes.released[0], ignored));
            both += holders == 2 ? 1 : 0;
            neither += holders == 0 ? 1 : 0;
        }
        for (const int fd : {pipes.start[1], pipes.result[0], pipes.end[1], pipes.released[0]})
            ::close(fd);
        ::waitpid(first, nullptr, 0);
        ::waitpid(second, nullptr, 0);
    }
    EXPECT_EQ(0, both) << "rounds in which both processes held the lock, of " << rounds;
    EXPECT_EQ(0, neither) << "rounds in which neither process got the lock, of " << rounds;
}

namespace {

// The lock file of a document.
std::string lock_file_of(const std::string& doc)
{
    return WZDatabase::get_cache_name(doc, true) + ".dblock";
}

// A file system that refuses flock (ENOLCK, as one without a lock service
// does) on the lock folder, on the files in it, or on both.
enum class Refuses { Nothing, Files, Folders, Both };

std::unique_ptr<syscallfaults::Fault> refuse_flock(Refuses what, const std::string& folder)
{
    if (what == Refuses::Nothing)
        return nullptr;
    return std::make_unique<syscallfaults::Fault>(
        syscallfaults::Call::Flock, ENOLCK, [what, folder](const std::string& path, bool isFolder) {
            if (path.compare(0, folder.size(), folder) != 0)
                return false;
            return what == Refuses::Both || (isFolder ? what == Refuses::Folders : what == Refuses::Files);
        });
}

// The ways a lock file is left behind.
enum class Left { ByAnEndedProcess, Unnamed, ByALivingProcess };

// A child process that does `take` and, when it succeeded, waits for a
// byte on `stop` when it stays, then ends without letting go of anything (as
// a crash would). Gives its pid once `take` is done, -1 when it failed.
pid_t child_that(const std::function<bool()>& take, bool stays, int stop)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        char byte = take() ? 1 : 0;
        if (::write(ready[1], &byte, 1) == 1 && byte == 1 && stays)
            (void)::read(stop, &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    const bool taken = child > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
    ::close(ready[0]);
    ::close(ready[1]);
    if (child > 0 && !(taken && stays))
        ::waitpid(child, nullptr, 0);
    return taken ? child : -1;
}

// A process of this machine that takes the lock and runs on until `stop`
// is given a byte (a living holder), or ends at once without letting go (a
// crash).
pid_t holder_process(const std::string& doc, bool stays, int stop)
{
    return child_that(
        [&doc] {
            // Never destroyed: the child ends without letting go.
            WZLockFile* lock = new WZLockFile();
            return lock->lock(doc, false) == WZErrC_ok;
        },
        stays, stop);
}

} // namespace

TEST(WZLockFile, ALockWhoseHolderEndedIsTakenOverWhereverItCanBeChecked)
{
    const struct
    {
        const char* name;
        Refuses refuses;
    } systems[] = {
        {"flock everywhere", Refuses::Nothing},
        {"flock refused on files", Refuses::Files},
        {"flock refused on folders", Refuses::Folders},
        {"flock refused on files and folders", Refuses::Both},
    };
    for (const auto& system : systems) {
        for (const Left left : {Left::ByAnEndedProcess, Left::Unnamed, Left::ByALivingProcess}) {
            SCOPED_TRACE(system.name);
            SCOPED_TRACE(left == Left::ByAnEndedProcess ? "left by a process that ended without letting go"
                         : left == Left::Unnamed        ? "left naming no holder (killed while making it)"
                                                        : "held by a process that runs on");
            const std::string doc = document();
            const std::string lockFile = lock_file_of(doc);
            ASSERT_EQ(WZErrC_ok, wz_create_dir(wz_dirname(lockFile), true));
            const auto fault = refuse_flock(system.refuses, folder_of(lockFile));
            int stop[2];
            ASSERT_EQ(0, ::pipe(stop));
            pid_t living = -1;
            if (left == Left::Unnamed) {
                wztest::write_file(lockFile, "");
            } else {
                living = holder_process(doc, left == Left::ByALivingProcess, stop[0]);
                ASSERT_GT(living, 0);
            }
            ASSERT_EQ(0, ::access(lockFile.c_str(), F_OK)) << "the lock file was left";

            // Whether its holder can be known to be gone: a process id of
            // this machine can be looked up anywhere; a file that names no
            // holder only under the folder's guard, with a flock on the file.
            const bool ended = left != Left::ByALivingProcess;
            const bool checkable = left != Left::Unnamed || system.refuses == Refuses::Nothing
                                   || system.refuses == Refuses::Folders;
            WZLockFile lock;
            const int plain = lock.lock(doc, false);
            if (ended && checkable) {
                EXPECT_EQ(WZErrC_ok, plain) << dbtest::take_error_text();
            } else {
                EXPECT_EQ(WZErrC_FileOpen, plain) << dbtest::take_error_text();
                const int forced = lock.lock(doc, true);
                EXPECT_EQ(WZErrC_FileOpen, forced % 100000);
                EXPECT_EQ(checkable
                              ? "Could not lock " + doc + ": its lock file " + lockFile + " is held by another process."
                              : "Could not lock " + doc + ": whether its lock file " + lockFile
                                    + " is still held cannot be checked here. If no program has " + doc
                                    + " open, remove " + lockFile + " and open it again.",
                          dbtest::take_error_text());
            }
            EXPECT_EQ(WZErrC_ok, lock.unlock());
            if (living > 0 && left == Left::ByALivingProcess) {
                const char byte = 0;
                EXPECT_EQ(1, ::write(stop[1], &byte, 1));
                ::waitpid(living, nullptr, 0);
            }
            ::close(stop[0]);
            ::close(stop[1]);
            ::unlink(lockFile.c_str());
            get_wzerror()->clear_all();
        }
    }
}

namespace {

// When this process started, in clock ticks since the boot: the 22nd field
// of /proc/self/stat, counted after the bracketed program name.
std::string own_start_time()
{
    const std::string stat = wztest::read_file("/proc/self/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int n = 3; n <= 22; ++n)
        fields >> field;
    return field;
}

std::vector<std::string> lines_in(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

// A process id is used again once its process ends: a lock file left by a
// crash can name a process of the same program that runs now (here the test
// itself, which does not hold it). The start time the lock file records
// tells the two apart, also where files refuse flock; a lock file without
// it (an older build's) is judged by the process id and the program.
TEST(WZLockFile, ALockNamingAProcessIdNowUsedByAnotherProcessIsTakenOver)
{
    const struct
    {
        const char* name;
        Refuses refuses;
    } systems[] = {
        {"flock everywhere", Refuses::Nothing},
        {"flock refused on files and folders", Refuses::Both},
    };
    const struct
    {
        const char* name;
        std::function<void(std::vector<std::string>&)> recorded;
        bool held;
    } rows[] = {
        {"a process of this id and program started at another time",
         [](std::vector<std::string>& lines) { lines.back() = std::to_string(std::stoull(lines.back()) + 1); }, false},
        {"the process of this id that runs now", [](std::vector<std::string>&) {}, true},
        {"no start time recorded (an older lock file)", [](std::vector<std::string>& lines) { lines.pop_back(); },
         true},
    };
    for (const auto& system : systems) {
        for (const auto& row : rows) {
            SCOPED_TRACE(system.name);
            SCOPED_TRACE(row.name);
            const std::string doc = document();
            const std::string lockFile = lock_file_of(doc);
            ASSERT_EQ(WZErrC_ok, wz_create_dir(wz_dirname(lockFile), true));
            const auto fault = refuse_flock(system.refuses, folder_of(lockFile));
            std::vector<std::string> lines;
            {
                WZLockFile made;
                ASSERT_EQ(WZErrC_ok, made.lock(doc, false));
                lines = lines_in(wztest::read_file(lockFile));
            }
            // The lock facility's five lines, then when the holder started.
            ASSERT_EQ(6u, lines.size());
            EXPECT_EQ(std::to_string(::getpid()), lines[0]);
            EXPECT_EQ(own_start_time(), lines[5]);
            row.recorded(lines);
            wztest::write_file(lockFile, joined(lines));

            WZLockFile lock;
            const int plain = lock.lock(doc, false);
            if (row.held) {
                EXPECT_EQ(WZErrC_FileOpen, plain) << dbtest::take_error_text();
            } else {
                EXPECT_EQ(WZErrC_ok, plain) << dbtest::take_error_text();
                EXPECT_EQ(lines_in(wztest::read_file(lockFile)).back(), own_start_time()) << "the lock is this one's";
            }
            EXPECT_EQ(WZErrC_ok, lock.unlock());
            ::unlink(lockFile.c_str());
            get_wzerror()->clear_all();
        }
    }
}

namespace {

// The pause of the lock folder's guard, counted instead of waited.
int s_paused = 0;
void counted_pause(int milliseconds)
{
    s_paused += milliseconds;
}

class CountedPause
{
public:
    CountedPause()
        : m_previous(WZLockFile::set_pause(&counted_pause))
    {
        s_paused = 0;
    }
    ~CountedPause() { WZLockFile::set_pause(m_previous); }
    CountedPause(const CountedPause&) = delete;
    CountedPause& operator=(const CountedPause&) = delete;

    // The milliseconds paused since the last look.
    int take()
    {
        const int paused = s_paused;
        s_paused = 0;
        return paused;
    }

private:
    WZLockFile::Pause m_previous;
};

// A process that keeps a flock on the path (a folder or a file) until it is
// given a byte, as one stuck between making and writing its lock file on a
// slow disk, or a tool that locks folders.
pid_t keeper_of(const std::string& path, int stop)
{
    return child_that(
        [&path] {
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        },
        true, stop);
}

} // namespace

TEST(WZLockFile, AFolderKeptByAnotherProcessIsWaitedForABoundedTimeAndNamed)
{
    ASSERT_LT(WZLockFile::C_GuardWait, 5000) << "a start waits a few seconds at most";
    const struct
    {
        const char* name;
        bool folderRefuses;
    } rows[] = {
        {"the folder's own flock is kept", false},
        {"the flock of its guard file is kept (the folder refuses one)", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string doc = document();
        const std::string lockFile = lock_file_of(doc);
        const std::string folder = folder_of(lockFile);
        ASSERT_EQ(WZErrC_ok, wz_create_dir(folder, true));
        const auto fault = refuse_flock(row.folderRefuses ? Refuses::Folders : Refuses::Nothing, folder);
        CountedPause pause;
        WZLockFile held;
        ASSERT_EQ(WZErrC_ok, held.lock(doc, false));
        EXPECT_EQ(0, pause.take()) << "nobody kept the folder";

        int stop[2];
        ASSERT_EQ(0, ::pipe(stop));
        const pid_t keeper = keeper_of(row.folderRefuses ? folder + "/.dblock-guard" : folder, stop[0]);
        ASSERT_GT(keeper, 0);
        // Letting go does not wait for the folder beyond the bound, and the
        // lock file goes.
        EXPECT_EQ(WZErrC_ok, held.unlock());
        int paused = pause.take();
        EXPECT_GE(paused, WZLockFile::C_GuardWait);
        EXPECT_LT(paused, WZLockFile::C_GuardWait + 1000);
        EXPECT_NE(0, ::access(lockFile.c_str(), F_OK));

        // A start, with and without force, is told which folder is kept.
        for (const bool force : {false, true}) {
            WZLockFile lock;
            const int locked = lock.lock(doc, force);
            EXPECT_EQ(WZErrC_FileOpen, locked % 100000);
            EXPECT_TRUE(iswzwarn(locked));
            EXPECT_EQ("Could not lock " + doc + ": the folder " + folder
                          + " is held by another process, which did not let go of it within "
                          + std::to_string(WZLockFile::C_GuardWait / 1000) + " seconds.",
                      dbtest::take_error_text());
            paused = pause.take();
            EXPECT_GE(paused, WZLockFile::C_GuardWait);
            EXPECT_LT(paused, WZLockFile::C_GuardWait + 1000);
        }

        // Let go: the lock is taken at once.
        const char byte = 0;
        ASSERT_EQ(1, ::write(stop[1], &byte, 1));
        ::waitpid(keeper, nullptr, 0);
        ::close(stop[0]);
        ::close(stop[1]);
        WZLockFile lock;
        EXPECT_EQ(WZErrC_ok, lock.lock(doc, false)) << dbtest::take_error_text();
        EXPECT_EQ(0, pause.take());
        get_wzerror()->clear_all();
    }
}

// Where files take flock, a lock file whose flock is held is held, whatever
// process its lines name: a holder in another pid namespace (a sandbox or a
// container given the same cache folder) names a process id that here is
// gone or another process. Once the flock is free, the lines decide again.
TEST(WZLockFile, ALockWhoseFlockIsHeldIsHeldWhateverProcessItNames)
{
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(gone, ::waitpid(gone, nullptr, 0));
    const struct
    {
        const char* name;
        std::function<void(std::vector<std::string>&)> named;
    } rows[] = {
        {"a process id that is gone here",
         [gone](std::vector<std::string>& lines) { lines[0] = std::to_string(gone); }},
        {"a process id used here by a later start of the program",
         [](std::vector<std::string>& lines) { lines[5] = std::to_string(std::stoull(lines[5]) + 1); }},
        {"a process id used here by another program",
         [](std::vector<std::string>& lines) { lines[1] = "another-program"; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string doc = document();
        const std::string lockFile = lock_file_of(doc);
        std::vector<std::string> lines;
        {
            WZLockFile made;
            ASSERT_EQ(WZErrC_ok, made.lock(doc, false));
            lines = lines_in(wztest::read_file(lockFile));
        }
        ASSERT_EQ(6u, lines.size());
        row.named(lines);
        const std::string written = joined(lines);
        wztest::write_file(lockFile, written);

        int stop[2];
        ASSERT_EQ(0, ::pipe(stop));
        const pid_t holder = keeper_of(lockFile, stop[0]);
        ASSERT_GT(holder, 0);
        WZLockFile lock;
        EXPECT_EQ(WZErrC_FileOpen, lock.lock(doc, false)) << dbtest::take_error_text();
        const int forced = lock.lock(doc, true);
        EXPECT_EQ(WZErrC_FileOpen, forced % 100000);
        EXPECT_TRUE(iswzwarn(forced));
        EXPECT_EQ("Could not lock " + doc + ": its lock file " + lockFile + " is held by another process.",
                  dbtest::take_error_text());
        EXPECT_EQ(written, wztest::read_file(lockFile)) << "the holder's lock file is as it was";

        const char byte = 0;
        ASSERT_EQ(1, ::write(stop[1], &byte, 1));
        ::waitpid(holder, nullptr, 0);
        ::close(stop[0]);
        ::close(stop[1]);
        EXPECT_EQ(WZErrC_ok, lock.lock(doc, false)) << dbtest::take_error_text();
        EXPECT_EQ(WZErrC_ok, lock.unlock());
        get_wzerror()->clear_all();
    }
}

// A program of an earlier build that has the document open holds it under
// the lock name that build gave it: the build before this one named it after
// the initials of the path as spelt, the build before that after the file
// name alone. Held by a running program, such a lock refuses the lock as
// the own one does, and the own lock is not kept; left by a program that
// ended, it is taken away and the lock taken.
TEST(WZLockFile, ALockOfAnEarlierBuildsNameHeldByARunningProgramRefusesTheLock)
{
    const std::string dir = wztest::temp_dir();
    ASSERT_EQ(0, ::mkdir((dir + "/real").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((dir + "/real/sub").c_str(), 0700));
    ASSERT_EQ(0, ::symlink((dir + "/real").c_str(), (dir + "/link").c_str()));
    const std::string spelt = dir + "/link/sub/doc.zavozar";
    const std::string resolved = dbtest::resolved(dir) + "/real/sub/doc.zavozar";
    const std::string cache = wzapplication()->get_cache_dir() + "/";
    const std::string key = WZDBFileSet::document_key(resolved);
    const std::string own = cache + dbtest::folder_initials(resolved) + "/doc.zavozar." + key + ".dblock";
    const struct
    {
        const char* name;
        std::string lockFile;
    } rows[] = {
        {"the build before's name, of the path as spelt",
         cache + dbtest::folder_initials(spelt) + "/doc.zavozar." + key + ".dblock"},
        {"the former name, of the path as spelt", cache + dbtest::folder_initials(spelt) + "/doc.zavozar.dblock"},
        {"the former name, of the path resolved", cache + dbtest::folder_initials(resolved) + "/doc.zavozar.dblock"},
    };
    for (const auto& row : rows) {
        for (const bool runs : {true, false}) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(runs ? "its program runs" : "its program ended without letting go");
            ASSERT_EQ(WZErrC_ok, wz_create_dir(wz_dirname(row.lockFile), true));
            int stop[2];
            ASSERT_EQ(0, ::pipe(stop));
            // As the earlier build locked: the lock facility alone.
            const pid_t earlier = child_that(
                [&row] {
                    QLockFile* lock = new QLockFile(QString::fromStdString(row.lockFile));
                    lock->setStaleLockTime(0);
                    return lock->tryLock(0);
                },
                runs, stop[0]);
            ASSERT_GT(earlier, 0);
            ASSERT_EQ(0, ::access(row.lockFile.c_str(), F_OK));

            WZLockFile lock;
            const int plain = lock.lock(spelt, false);
            if (runs) {
                EXPECT_EQ(WZErrC_FileOpen, plain) << dbtest::take_error_text();
                EXPECT_NE(0, ::access(own.c_str(), F_OK)) << "the own lock is not kept";
                const int forced = lock.lock(spelt, true);
                EXPECT_EQ(WZErrC_FileOpen, forced % 100000);
                EXPECT_TRUE(iswzwarn(forced));
                EXPECT_EQ("Could not lock " + spelt + ": its lock file " + row.lockFile
                              + " is held by another process.",
                          dbtest::take_error_text());
                EXPECT_NE(0, ::access(own.c_str(), F_OK)) << "the own lock is not kept";
                const char byte = 0;
                ASSERT_EQ(1, ::write(stop[1], &byte, 1));
                ::waitpid(earlier, nullptr, 0);
            } else {
                EXPECT_EQ(WZErrC_ok, plain) << dbtest::take_error_text();
                EXPECT_EQ(own, lock.get_lock_filename());
                EXPECT_NE(0, ::access(row.lockFile.c_str(), F_OK)) << "the ended program's lock file is taken away";
            }
            ::close(stop[0]);
            ::close(stop[1]);
            EXPECT_EQ(WZErrC_ok, lock.unlock());
            ::unlink(row.lockFile.c_str());
            get_wzerror()->clear_all();
        }
    }
}
