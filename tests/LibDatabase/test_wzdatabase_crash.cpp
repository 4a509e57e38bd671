// A process killed at any moment while it saves must leave a document that
// loads and holds either the state before or the state after that save.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <random>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

void add_linked_object(WZDatabase& db)
{
    dbtest::add_objects(db, 1);
    WZDBObject* object = db.get_object_by_index(db.get_nobjects() - 1);
    object->add_link(object->get_id(), "self");
}

// The child: opens the document and saves it again and again, one more
// object each time, until it is killed.
// It writes one byte to ready once the document is open.
[[noreturn]] void save_forever(const std::string& path, int ready)
{
    WZDatabase db("T");
    if (iswzwarn(db.load(path, false, "", true, false, true)))
        _exit(2);
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1)
        _exit(3);
    for (int round = 0;; ++round) {
        add_linked_object(db);
        db.save(false, false, round % 2 == 0);
    }
}

// The number of objects of a document that is a complete saved state: ids
// 1..n, each object linked to itself, and the next id stored in its header
// n + 1 (a text cut after a whole record would pass the other checks); -1
// when it is not.
int saved_state(WZDatabase& db)
{
    const int n = db.get_nobjects() - 1;
    if (db.get_unique_id() != n + 1)
        return -1;
    for (int i = 1; i <= n; ++i) {
        const WZDBObject* object = db.get_object_by_id(i);
        if (object == nullptr || object->get_all_links().size() != 1 || object->get_all_links()[0].get_id() != i)
            return -1;
    }
    return n;
}

} // namespace

TEST(WZDatabaseCrash, KilledSavesLeaveALoadableDocument)
{
    const std::string path = wztest::temp_dir() + "/crash.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        for (int i = 0; i < 200; ++i)
            add_linked_object(db);
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
    }
    std::mt19937 random(20261212);
    int lastCount = 200;
    int interrupted = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(0, ::pipe(ready));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            save_forever(path, ready[1]);
        // Kill only once the child saves: after it opened the document.
        pollfd wait{ready[0], POLLIN, 0};
        char byte = 0;
        const bool opened = ::poll(&wait, 1, 20000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::close(ready[1]);
        if (!opened)
            kill(child, SIGKILL);
        ASSERT_TRUE(opened) << "the child did not open the document";
        // Up to 200 ms: a save syncs several files, which on a busy machine
        // takes tens of milliseconds; the kill must be able to meet one.
        const long delayMicros = static_cast<long>(random() % 200000);
        const timespec pause{0, delayMicros * 1000};
        nanosleep(&pause, nullptr);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);

        if (::access((path + ".new").c_str(), F_OK) == 0 || ::access((path + ".old").c_str(), F_OK) == 0) {
            ++interrupted;
            // Opening in check mode is not stopped by the left-over files
            // beside a document that loads: they are set aside with a
            // warning.
            WZDatabase checked("T");
            EXPECT_EQ(WZErrC_ok, checked.load(path, false, "", true, false, false));
            EXPECT_EQ(WZDatabase::WZErrC_Intermediate, get_wzerror()->get_code());
            EXPECT_NE(0, ::access((path + ".new").c_str(), F_OK));
            EXPECT_NE(0, ::access((path + ".old").c_str(), F_OK));
            EXPECT_GE(saved_state(checked), lastCount);
            get_wzerror()->clear_all();
        }
        // The user's choice to delete the left-over files, then the check.
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, false, true));
        const int count = saved_state(db);
        EXPECT_GE(count, lastCount);
        lastCount = count;
    }
    // The kills must have met saves: finished ones or ones left half-way.
    EXPECT_GT(lastCount - 200 + interrupted, 0);
    std::cout << "killed saves: " << interrupted << " of 12 left intermediate files; " << lastCount - 200
              << " saves completed\n";
}
