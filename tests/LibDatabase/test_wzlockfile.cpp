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
