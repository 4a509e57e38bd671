// A document that is there but cannot be read is never taken for a missing
// one: opening it with "create when missing" must not put a new, empty
// document in its place.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const uid_t C_Nobody = 65534;

int open_up(const char* path, const struct stat*, int, struct FTW*)
{
    ::chmod(path, 0777);
    return 0;
}

// Runs a step in a child process as an unprivileged user (root reads every
// file); the child's exit code is the step's: 0 ok, 1 a failure reported,
// 2 the step could not run.
template <class F>
int as_nobody(F step)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(C_Nobody) != 0 || ::setuid(C_Nobody) != 0)
            ::_exit(2);
        int ret = 0;
        try {
            ret = step();
        } catch (WZErrDetails&) {
            ret = wzerrorvalue();
        }
        ::_exit(iswzwarn(ret) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

} // namespace

TEST(WZDatabaseUnreadable, AnUnreadableDocumentIsNotReplacedByANewOne)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a step as another user";
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/rev7unreadable.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        dbtest::add_objects(db, 3);
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    }
    const std::string before = wztest::read_file(path);
    // Every folder of the test open to the other user; the document alone
    // readable by its owner only.
    ASSERT_EQ(0, ::nftw(wztest::root_dir().c_str(), open_up, 16, FTW_PHYS));
    ASSERT_EQ(0, ::chmod(path.c_str(), 0600));

    struct Case
    {
        const char* name;
        bool create;
    };
    for (const Case c : {Case{"open, create when missing", true}, Case{"create without overwrite", false}}) {
        SCOPED_TRACE(c.name);
        const int exit = as_nobody([&] {
            WZDatabase db("T");
            return c.create ? db.load(path, true, "", false, false, false) : db.create(path, false);
        });
        EXPECT_EQ(1, exit);
        EXPECT_EQ(before, wztest::read_file(path));
    }
}
