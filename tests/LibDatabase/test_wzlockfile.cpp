// The lock file that keeps a second writer away from a database file.
//   Taking:   named from the cache name, its folder made, taken again by
//             the same object, released by unlock.
//   Held:     a second holder gets the bare code, or with force a warning
//             naming the document.
//   Cannot:   a lock that cannot be made at all is a warning naming the
//             folder, never the code of a lock held elsewhere.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzlockfile.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include <sys/prctl.h>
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

    // With force while the first holder still runs: the warning.
    const int forced = second.lock(doc, true);
    EXPECT_TRUE(iswzwarn(forced));
    EXPECT_EQ(forced % 100000, WZErrC_FileOpen);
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
    // name, not by its permissions.
    const struct
    {
        const char* name;
        std::string document;
        bool folderIsFile;
    } cases[] = {
        {"the lock's folder is a regular file", wztest::temp_dir() + "/a/doc.zavozar", true},
        {"the lock's folder does not exist and cannot be made", deep_document(), false},
        {"the folder exists but refuses the name", wztest::temp_dir() + "/c/" + std::string(250, 'd'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = folder_of(WZDatabase::get_cache_name(c.document, true) + ".dblock");
        if (c.folderIsFile) {
            ASSERT_EQ(wz_create_dir(folder_of(folder), true), WZErrC_ok);
            wztest::write_file(folder, "not a folder");
        }
        for (const bool force : {false, true}) {
            WZLockFile lock;
            int result = WZErrC_ok;
            EXPECT_NO_THROW(result = lock.lock(c.document, force));
            EXPECT_TRUE(iswzwarn(result));
            EXPECT_EQ(result % 100000, WZErrC_FileCreate);
            EXPECT_EQ(dbtest::take_error_text(),
                      "Could not create the lock file of " + c.document + " in the folder " + folder + ".");
            EXPECT_EQ(lock.unlock(), WZErrC_ok);
        }
        get_wzerror()->clear_all();
    }
}

namespace {

// Processes that keep every core busy for the life of the guard, so that a
// process taking the lock is preempted at any step of it.
class BusyCores
{
public:
    BusyCores()
    {
        const long cores = std::max(2L, ::sysconf(_SC_NPROCESSORS_ONLN));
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
