// A process killed at any moment while it saves must leave a document that
// loads and holds either the state before or the state after that save; one
// killed while it runs steps (opened by the path as made or by another path
// to it) loses no completed step, also when the first open after the kill
// meets a read that fails, and no second program takes its lock
// (WZDatabaseCrash, its rounds in six suites by the way the document is
// opened and the half of the rounds: AsMade1 to ByAnotherPath2); one killed
// before any file-system call of a Save As loses no step at either name
// (WZDatabaseCrashSaveAs).
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzlockfile.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/stepmodel.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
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
        if (db.save(false, false, round % 2 == 0) != WZErrC_ok)
            _exit(4);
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

namespace {

using dbtest::Notes;
using dbtest::notes_of;
using dbtest::show;
using dbtest::Step;
using Model = dbtest::StepModel;

int open_standard(WZDatabase& db, const std::string& path)
{
    return db.load(path, false, "", true, db.has_partial(path), false);
}

void say(int fd, const std::string& line)
{
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        _exit(3);
}

// The child: takes the document's lock and opens it (by the path it is
// given, as the document window does), and runs random steps until it is killed,
// each only once the parent lets it (a byte on `go`; the end of `go` ends
// the child), telling the parent each step before it starts ("B") and once
// it completed ("E"). So the work done before a kill is bounded by the
// parent, whatever the machine's load. An edit or delete names a living
// note; undo and redo run only when the document offers them.
[[noreturn]] void run_steps_forever(const std::string& path, int out, int go, unsigned seed)
{
    WZLockFile lock;
    if (lock.lock(path, false) != WZErrC_ok)
        _exit(5);
    WZDatabase db("T");
    if (iswzwarn(open_standard(db, path)))
        _exit(2);
    say(out, "R\n");
    // Each file call of a step waits a little first, so that the parent's
    // kill, a random moment after the step began, meets it under way however
    // fast the machine runs a step (an idle one ends most steps before the
    // kill comes); the calls themselves are as they were.
    const syscallfaults::Fault paced(syscallfaults::Call::Any, 0, [](const std::string&, bool) {
        const timespec pause{0, 300 * 1000};
        nanosleep(&pause, nullptr);
        return false;
    });
    std::mt19937 random(seed);
    for (int n = 0;; ++n) {
        char byte = 0;
        if (::read(go, &byte, 1) != 1)
            _exit(0);
        const Notes notes = notes_of(db);
        const int roll = static_cast<int>(random() % 100);
        Step step;
        if (roll < 35 || notes.size() < 3) {
            step = {'a', db.next_id(), "n" + std::to_string(seed) + "." + std::to_string(n)};
        } else if (roll < 55 || notes.size() > 40) {
            auto it = notes.begin();
            std::advance(it, random() % notes.size());
            step = {roll < 55 ? 'e' : 'd', it->first, "e" + std::to_string(seed) + "." + std::to_string(n)};
        } else if (roll < 65) {
            auto it = notes.begin();
            std::advance(it, random() % notes.size());
            step = {'d', it->first, ""};
        } else if (roll < 80 && db.can_undo()) {
            step = {'u', 0, ""};
        } else if (roll < 88 && db.can_redo()) {
            step = {'r', 0, ""};
        } else {
            step = {'s', 0, ""};
        }
        say(out, std::string("B ") + step.kind + " " + std::to_string(step.id) + " " + step.text + "\n");
        const int ret = dbtest::run_step(db, step);
        if (iswzwarn(ret))
            _exit(4);
        say(out, "E\n");
    }
}

} // namespace

namespace {

// Reads from the child's report until a line that `wanted` accepts; false
// when the report ends first.
bool read_until(int fd, std::string& told, size_t& seen, const std::function<bool(const std::string&)>& wanted)
{
    for (;;) {
        size_t end;
        while ((end = told.find('\n', seen)) != std::string::npos) {
            const std::string line = told.substr(seen, end - seen);
            seen = end + 1;
            if (wanted(line))
                return true;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        told.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace

namespace {

// One document of a round of kills: its path (as made, and as the child
// opens it) and model, and the child that runs steps on it with the pipes it
// reports on (`out`) and waits on (`go`).
struct KilledRun
{
    std::string path;
    std::string opened_as;
    Model model;
    pid_t child = -1;
    int out = -1;
    int go = -1;
    std::string told;
    size_t seen = 0;
    bool opened = false;
    bool reported = false;
    int status = 0;
};

// Starts the child of the run, which opens the document and reports "R".
void start_run(KilledRun& run, unsigned seed)
{
    int pipeFds[2];
    int goFds[2];
    ASSERT_EQ(0, ::pipe(pipeFds));
    ASSERT_EQ(0, ::pipe(goFds));
    run.child = fork();
    ASSERT_GE(run.child, 0);
    if (run.child == 0) {
        ::close(pipeFds[0]);
        ::close(goFds[1]);
        run_steps_forever(run.opened_as, pipeFds[1], goFds[0], seed);
    }
    ::close(pipeFds[1]);
    ::close(goFds[0]);
    run.out = pipeFds[0];
    run.go = goFds[1];
    run.told.clear();
    run.seen = 0;
    run.opened = read_until(run.out, run.told, run.seen, [](const std::string& line) { return line == "R"; });
    run.reported = run.opened;
}

// Lets the child complete `steps` steps and begin the next one.
void drive_run(KilledRun& run, int steps)
{
    const char go = 1;
    for (int n = 0; n < steps && run.reported; ++n)
        run.reported = ::write(run.go, &go, 1) == 1
                       && read_until(run.out, run.told, run.seen, [](const std::string& line) { return line == "E"; });
    if (run.reported)
        run.reported = ::write(run.go, &go, 1) == 1
                       && read_until(run.out, run.told, run.seen,
                                     [](const std::string& line) { return line[0] == 'B'; });
}

// Kills the child and takes what it still reported.
void kill_run(KilledRun& run)
{
    kill(run.child, SIGKILL);
    waitpid(run.child, &run.status, 0);
    ::close(run.go);
    char buffer[4096];
    for (ssize_t n; (n = ::read(run.out, buffer, sizeof buffer)) > 0;)
        run.told.append(buffer, static_cast<size_t>(n));
    ::close(run.out);
}

// The ways a program may reach a document of the folder `folder` (such as
// "/ann") of `dir`: as made, through a linked folder, with "..", with "//",
// relative to `dir` (the working folder of the test), and through a link to
// the file itself (in "docs" + folder, see link_to_file).
constexpr int C_Spellings = 5;
constexpr int C_LinkToFile = C_Spellings;
std::string spelt(const std::string& dir, const std::string& folder, const std::string& file, int way)
{
    switch (way) {
    case C_LinkToFile:
        return dir + "/docs" + folder + "/" + file;
    case 1:
        return dir + "/link" + folder.substr(1) + "/" + file;
    case 2:
        return dir + folder + "/.." + folder + "/" + file;
    case 3:
        return dir + "/" + folder + "/" + file;
    case 4:
        return folder.substr(1) + "/" + file;
    default:
        return dir + folder + "/" + file;
    }
}

} // namespace

namespace {

// The file set of a document: the document, its journal, undo index and
// undo base.
std::vector<std::string> file_set(const std::string& path)
{
    WZDatabase names("T");
    names.set_filename(path);
    return {names.get_file(), names.get_partial_file(), names.get_index_file(),
            WZDatabase::get_cache_name(names.get_file(), true) + ".wzdbbase"};
}

// The bytes of each file of the set; "<none>" for one that is not there.
std::vector<std::string> bytes_of(const std::vector<std::string>& files)
{
    std::vector<std::string> bytes;
    for (const std::string& file : files)
        bytes.push_back(::access(file.c_str(), F_OK) == 0 ? wztest::read_file(file) : std::string("<none>"));
    return bytes;
}

// Opens the document (its lock held) with one read of one file of its set
// failing, chosen at random: the n-th read, or the n-th open with too many
// files open. The open reads what it needs, or stops and says which file
// could not be read; the document and the undo base are as they were, and
// the journal keeps every completed chunk (a replay that read it whole
// before a later read failed may have cut off an end a kill left
// unfinished, and the rebuild's flush added a chunk): nothing was set
// aside, and the open that follows holds every step. The document is then
// left as a killed program leaves it.
void open_with_a_read_failed(const std::string& path, std::mt19937& random, int& opens, int& stopped)
{
    const std::vector<std::string> files = file_set(path);
    const std::string& file = files[random() % files.size()];
    const bool reads = random() % 2 == 0;
    const int n = static_cast<int>(random() % 4);
    SCOPED_TRACE(std::string(reads ? "read " : "open ") + std::to_string(n) + " of " + file);
    const std::vector<std::string> before = bytes_of(files);
    get_wzerror()->clear_all();
    WZDatabase db("T");
    int opened = WZErrC_ok;
    {
        const syscallfaults::Fault fails(reads ? syscallfaults::Call::Read : syscallfaults::Call::OpenRead,
                                         reads ? EIO : EMFILE,
                                         syscallfaults::nth_call(n, syscallfaults::ends_with(file)));
        opened = dbtest::value_of([&] { return open_standard(db, path); });
        if (fails.failed() == 0)
            return; // no such read: the open was a plain one
    }
    ++opens;
    EXPECT_TRUE(db.journals_told_aside().empty()) << db.journals_told_aside().front();
    if (opened == WZErrC_ok) {
        get_wzerror()->clear_all();
        return;
    }
    ++stopped;
    const std::string told = get_wzerror()->is_error() ? wz_told_text(*get_wzerror()->error_details()) : "";
    get_wzerror()->clear_all();
    EXPECT_NE(std::string::npos, told.find(" could not be read: ")) << told;
    EXPECT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.unload_failed_open(); })) << dbtest::take_error_text();
    const std::vector<std::string> after = bytes_of(files);
    EXPECT_EQ(before[0], after[0]) << "the document changed on a failed read";
    EXPECT_EQ(before[3], after[3]) << "the undo base changed on a failed read";
    // Its completed chunks are all still there, first: a replay before the
    // failure cut at most an end a kill left unfinished, and a flush may
    // have added a chunk after them.
    const size_t completed = before[1].rfind("\n!End!\n");
    const std::string whole = completed == std::string::npos ? std::string() : before[1].substr(0, completed + 7);
    EXPECT_EQ(0u, after[1].rfind(whole, 0)) << "the journal lost a completed chunk on a failed read";
}

} // namespace

// Kills at random moments of operations (journal appends), undo, redo and
// saves: after each, the document opens without a question, holds every
// completed operation (and the one under way either whole or not at all),
// its ids are unique, and undo and redo give back exact earlier states.
// Each round runs two documents of one file name in two folders of the same
// initials at once (so that they share the cache key folder), each in a
// process of its own, and kills both, in either order. A third of the
// rounds the programs open their documents through a link to the file, a
// third by another path (a linked folder, "..", "//", a relative path);
// while they run, a second program trying each document by another path
// than its program's is refused, and so is a Save As of another document
// onto it (which keeps its own name and lock); a save never replaces the
// link, and after the kills the document is opened by the path as made.
// Each kill comes after a number of completed steps the parent chose (up to
// C_StepsPerKill), during the next step, on a document of at most
// C_KillsPerDocument kills: the work per kill is bounded, and the kills that
// met a step under way are counted, not timed.
//
// The 200 rounds run as six suites, each a process of its own with its own
// time-out: the rounds of one way of opening (round % 3: as made, by a link,
// by another path), in one half of the rounds. Together they are the same
// rounds, documents and ways of opening as one process's; their random
// draws differ.
struct KillRounds
{
    int way;  // round % 3 of the rounds taken
    int half; // 0: rounds 0 to 99, 1: rounds 100 to 199
    bool takes(int round) const { return round % 3 == way && round / 100 == half; }
};

class WZDatabaseCrash : public ::testing::TestWithParam<KillRounds>
{};

INSTANTIATE_TEST_SUITE_P(AsMade1, WZDatabaseCrash, ::testing::Values(KillRounds{0, 0}));
INSTANTIATE_TEST_SUITE_P(AsMade2, WZDatabaseCrash, ::testing::Values(KillRounds{0, 1}));
INSTANTIATE_TEST_SUITE_P(ByALink1, WZDatabaseCrash, ::testing::Values(KillRounds{1, 0}));
INSTANTIATE_TEST_SUITE_P(ByALink2, WZDatabaseCrash, ::testing::Values(KillRounds{1, 1}));
INSTANTIATE_TEST_SUITE_P(ByAnotherPath1, WZDatabaseCrash, ::testing::Values(KillRounds{2, 0}));
INSTANTIATE_TEST_SUITE_P(ByAnotherPath2, WZDatabaseCrash, ::testing::Values(KillRounds{2, 1}));

TEST_P(WZDatabaseCrash, KilledRunsLoseNoCompletedOperation)
{
    const int C_StepsPerKill = 6;
    // A new document every C_KillsPerDocument kills: the history each
    // reopen replays, and so the work per kill, stays bounded.
    const int C_KillsPerDocument = 25;
    const std::string dir = wztest::temp_dir();
    const char* const folders[] = {"/ann", "/amy"};
    ASSERT_EQ(0, ::mkdir((dir + "/docs").c_str(), 0700));
    for (const char* folder : folders) {
        ASSERT_EQ(0, ::mkdir((dir + folder).c_str(), 0700));
        ASSERT_EQ(0, ::symlink((dir + folder).c_str(), (dir + "/link" + (folder + 1)).c_str()));
        ASSERT_EQ(0, ::mkdir((dir + "/docs" + folder).c_str(), 0700));
    }
    const dbtest::WorkingFolder here(dir);
    ASSERT_TRUE(here.ok());
    // A document of another program, which tries a Save As onto each held
    // document every round: refused, it keeps its own name and lock.
    const std::string saverPath = dir + "/saver.zavozar";
    WZLockFile saverLock;
    ASSERT_EQ(WZErrC_ok, saverLock.lock(saverPath, false));
    WZDatabase saver("T");
    ASSERT_EQ(WZErrC_ok, saver.create(saverPath, false));
    int saveAsRefused = 0;
    int linkKills = 0;
    KilledRun runs[2];
    std::mt19937 random(20261213);
    int completed = 0;
    int underWay = 0;
    int leftOvers = 0;
    int killedMidStep = 0;
    int otherPathKills = 0;
    int refused = 0;
    int faultedOpens = 0;
    int faultedStopped = 0;
    int kills = 0;
    for (int round = 0; round < 200; ++round) {
        if (!GetParam().takes(round))
            continue;
        kills += 2;
        SCOPED_TRACE("round " + std::to_string(round));
        // The path the programs open by, and another one a second program
        // tries.
        // A third of the rounds by a link to the file.
        const int other = 1 + (round / 3) % (C_Spellings - 1);
        const int way = round % 3 == 0 ? 0 : round % 3 == 1 ? C_LinkToFile : other;
        const int secondWay = way != 0 ? 0 : (round / 3) % 2 == 0 ? C_LinkToFile : other;
        const std::string file = "steps" + std::to_string(round / C_KillsPerDocument) + ".zavozar";
        for (int which = 0; which < 2; ++which) {
            KilledRun& run = runs[which];
            if (run.path != dir + folders[which] + "/" + file) {
                run.path = dir + folders[which] + "/" + file;
                WZDatabase db("T");
                ASSERT_EQ(WZErrC_ok, db.create(run.path, false));
                run.model = Model();
                ASSERT_EQ(0, ::symlink(("../.." + std::string(folders[which]) + "/" + file).c_str(),
                                       spelt(dir, folders[which], file, C_LinkToFile).c_str()));
            }
            run.opened_as = spelt(dir, folders[which], file, way);
            start_run(run, static_cast<unsigned>(random()));
        }
        // Some whole steps of each, then the kills during the next ones: at
        // once, or after up to a few milliseconds of their work. A second
        // program is refused meanwhile.
        for (int which = 0; which < 2; ++which) {
            KilledRun& run = runs[which];
            drive_run(run, static_cast<int>(random() % (C_StepsPerKill + 1)));
            WZLockFile second;
            const std::string secondPath = spelt(dir, folders[which], file, secondWay);
            if (second.lock(secondPath, false) == WZErrC_FileOpen)
                ++refused;
            else
                ADD_FAILURE() << "a second program got the lock of " << secondPath << " opened as " << run.opened_as;
            const int savedAs = dbtest::value_of([&] { return saver.save_as(secondPath, false, saverLock); });
            if (iswzwarn(savedAs) && saver.get_filename() == saverPath)
                ++saveAsRefused;
            else
                ADD_FAILURE() << "a Save As onto " << secondPath << " opened as " << run.opened_as << " went through";
            get_wzerror()->clear_all();
        }
        if (way != 0)
            otherPathKills += 2;
        if (way == C_LinkToFile)
            linkKills += 2;
        const long delayMicros = static_cast<long>(random() % 4000);
        if (delayMicros > 0) {
            const timespec pause{0, delayMicros * 1000};
            nanosleep(&pause, nullptr);
        }
        const int firstKilled = static_cast<int>(random() % 2);
        kill_run(runs[firstKilled]);
        kill_run(runs[1 - firstKilled]);
        for (KilledRun& run : runs) {
            SCOPED_TRACE(run.path);
            ASSERT_TRUE(run.opened) << "the child did not open the document";
            ASSERT_TRUE(run.reported) << "the child ended before its steps\n" << run.told;
            ASSERT_TRUE(WIFSIGNALED(run.status)) << "the child ended by itself with " << WEXITSTATUS(run.status) << "\n"
                                                 << run.told;
            const std::string& told = run.told;
            const std::string& path = run.path;
            Model& model = run.model;
            if (told.size() < 2 || told.compare(told.size() - 2, 2, "E\n") != 0)
                ++killedMidStep;

            // The steps the child completed, and the one it had begun.
            std::istringstream lines(told);
            std::string line;
            bool pending = false;
            Step begun;
            while (std::getline(lines, line)) {
                if (line.rfind("B ", 0) == 0) {
                    std::istringstream fields(line.substr(2));
                    begun = Step();
                    fields >> begun.kind >> begun.id >> begun.text;
                    pending = true;
                } else if (line == "E" && pending) {
                    model.apply(begun);
                    pending = false;
                    ++completed;
                }
            }

            // A save cut short leaves its new and previous texts beside a
            // sound document: the open sets them aside with a warning and
            // asks nothing.
            bool leftOver = false;
            for (const char* extension : {".new", ".old"})
                leftOver = leftOver || ::access((path + extension).c_str(), F_OK) == 0;
            if (leftOver)
                ++leftOvers;

            struct stat linkInfo
            {};
            ASSERT_EQ(0, ::lstat(spelt(dir, folders[&run - runs], file, C_LinkToFile).c_str(), &linkInfo));
            ASSERT_TRUE(S_ISLNK(linkInfo.st_mode)) << "a save replaced the link to the file";

            get_wzerror()->clear_all();
            WZLockFile lock;
            ASSERT_EQ(WZErrC_ok, lock.lock(path, false)) << dbtest::take_error_text();
            // Every fourth kill the first open after it meets a read that
            // fails (of the document, journal, undo index or base, a read
            // or an open, chosen at random): it stops and says so with
            // every file as it was, or reads what it needs; nothing ends
            // the program, and the open below holds every step all the same.
            if (!leftOver && round % 4 == static_cast<int>(&run - runs) * 2)
                open_with_a_read_failed(path, random, faultedOpens, faultedStopped);
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, open_standard(db, path));
            if (leftOver) {
                EXPECT_EQ(WZDatabase::WZErrC_Intermediate, get_wzerror()->get_code());
                for (const char* extension : {".new", ".old"})
                    EXPECT_NE(0, ::access((path + extension).c_str(), F_OK))
                        << extension << " still beside the document";
                get_wzerror()->clear_all();
            }
            ASSERT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
            const Notes reopened = notes_of(db);
            if (reopened != model.now) {
                ASSERT_TRUE(pending) << "a completed operation is missing";
                const Model withPending = model.after(begun);
                ASSERT_TRUE(reopened == withPending.now) << "neither the state before nor after step " << begun.kind;
                model = withPending;
                ++underWay;
            }
            std::set<int> ids;
            for (int i = 1; i < db.get_nobjects(); ++i) {
                const WZDBObject* object = db.get_object_by_index(i);
                ASSERT_TRUE(ids.insert(object->get_id()).second) << "id " << object->get_id() << " twice";
                ASSERT_EQ(object, db.get_object_by_id(object->get_id()));
            }
            if (!model.undos.empty()) {
                ASSERT_TRUE(db.can_undo())
                    << told << "\nbase " << db.get_base_file() << " floor " << db.get_dbindex().get_undo_floor()
                    << " size " << db.get_dbindex().size() << " last save " << db.get_dbindex().get_last_save()
                    << " undos " << model.undos.size() << "\n"
                    << wztest::read_file(db.get_partial_file());
                ASSERT_EQ(WZErrC_ok, db.undo());
                ASSERT_TRUE(notes_of(db) == model.undos.back())
                    << "undo\n"
                    << told << "\nbase " << db.get_base_file() << " floor " << db.get_dbindex().get_undo_floor()
                    << " got " << show(notes_of(db)) << " want " << show(model.undos.back()) << " now "
                    << show(model.now) << "\n"
                    << wztest::read_file(db.get_partial_file());
                ASSERT_EQ(WZErrC_ok, db.redo());
                ASSERT_TRUE(notes_of(db) == model.now) << "redo";
            }
            if (!model.redos.empty()) {
                ASSERT_TRUE(db.can_redo());
                ASSERT_EQ(WZErrC_ok, db.redo());
                ASSERT_TRUE(notes_of(db) == model.redos.back()) << "redo of an undone step";
                ASSERT_EQ(WZErrC_ok, db.undo());
                ASSERT_TRUE(notes_of(db) == model.now) << "undo of a redone step";
            }
        }
    }
    // Most kills meet a step under way (a step takes far longer than the
    // read of its "B"): the count shows the test kills where it should.
    EXPECT_GT(killedMidStep, 0);
    EXPECT_EQ(kills, refused);
    EXPECT_EQ(kills, saveAsRefused);
    WZLockFile probe;
    EXPECT_EQ(WZErrC_FileOpen, probe.lock(saverPath, false)) << "the refused Save As let go of its own lock";
    EXPECT_EQ(WZErrC_ok, saver.unload());
    std::cout << kills << " kills (2 documents of one name, " << kills / 2 << " rounds): " << killedMidStep
              << " during a step, " << completed << " steps completed, " << underWay << " steps under way found done, "
              << leftOvers << " save left-overs; " << otherPathKills
              << " kills of programs that opened by another path; " << refused << " of " << kills
              << " second programs by another path refused; " << linkKills
              << " kills of programs that opened by a link to the file; " << saveAsRefused << " of " << kills
              << " Save As onto a held document refused; " << faultedOpens << " opens with a read failed, "
              << faultedStopped << " of them stopped and told\n";
    EXPECT_GT(faultedStopped, 0);
}

namespace {

// The child of a killed Save As: takes the lock of `from`, makes the
// document there with steps saved and steps only journalled (one undone,
// so that redo has a step too), telling each as run_steps_forever does,
// then "R"; then saves it as `to`, killed by the fault layer before its
// call-th file-system call (counting from 0). Ends with 0 once the Save As
// went through without being killed, with 1 when it did not go through.
[[noreturn]] void save_as_until_killed(const std::string& from, const std::string& to, int call, int out)
{
    WZLockFile lock;
    if (lock.lock(from, false) != WZErrC_ok)
        _exit(5);
    WZDatabase db("T");
    if (db.create(from, false) != WZErrC_ok)
        _exit(2);
    int first = 0;
    for (const char kind : std::string("asaeu")) {
        Step step{kind, 0, ""};
        if (kind == 'a')
            step = {kind, db.next_id(), "n" + std::to_string(db.next_id())};
        else if (kind == 'e')
            step = {kind, first, "edited"};
        say(out, std::string("B ") + step.kind + " " + std::to_string(step.id) + " " + step.text + "\n");
        if (iswzwarn(dbtest::run_step(db, step)))
            _exit(4);
        if (first == 0)
            first = step.id;
        say(out, "E\n");
    }
    say(out, "R\n");
    int seen = 0;
    const syscallfaults::Fault killer(syscallfaults::Call::Any, 0, [&seen, call](const std::string&, bool) {
        if (seen++ == call)
            ::kill(::getpid(), SIGKILL);
        return false;
    });
    const int saved = dbtest::value_of([&] { return db.save_as(to, false, lock); });
    _exit(!iswzwarn(saved) && db.get_filename() == to ? 0 : 1);
}

// A folder on another file system than the temporary folder's, for a Save
// As across file systems; empty when the machine has none that can be
// written (the shared memory's is one on Linux).
std::string folder_on_another_file_system()
{
    struct stat here
    {
    }, there{};
    const std::string shared = "/dev/shm";
    if (::stat(wztest::temp_dir().c_str(), &here) != 0 || ::stat(shared.c_str(), &there) != 0
        || here.st_dev == there.st_dev || ::access(shared.c_str(), W_OK) != 0)
        return std::string();
    char name[] = "/dev/shm/wzsaveasXXXXXX";
    return ::mkdtemp(name) != nullptr ? std::string(name) : std::string();
}

} // namespace

// Kills a program before each file-system call of a Save As in turn, onto
// another file system where the machine has one (the previous text then
// goes to the backups by a copy): after every kill the old name opens with
// every step (the Save As never takes them from it), and the new name, once
// its text is there, opens with every step too; undo and redo, where the
// history has followed, lead to the exact earlier states, and no message
// tells a step as missing (a journal kept aside) that the document holds.
// Then the user goes on at the new name and is killed again: that step is
// kept too.
TEST(WZDatabaseCrashSaveAs, KilledBeforeEveryCallLosesNoStep)
{
    // A killed process loses nothing the system's cache holds: the syncs
    // are counted among the calls, and do not wait for the disk.
    const syscallfaults::NoSync noSync;
    const std::string elsewhere = folder_on_another_file_system();
    const std::string onto = elsewhere.empty() ? "the same file system" : "another file system";
    const std::string folder = elsewhere.empty() ? wztest::temp_dir() : elsewhere;
    // The shared memory's folder is no temporary folder of the test's: it
    // goes when the test ends, also after a failed assertion.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> removed(
        elsewhere.empty() ? nullptr : &elsewhere,
        [](const std::string* made) { QDir(QString::fromStdString(*made)).removeRecursively(); });
    SCOPED_TRACE("onto " + onto);
    int kills = 0;
    int newTexts = 0;
    for (int call = 0;; ++call) {
        SCOPED_TRACE("killed before call " + std::to_string(call));
        ASSERT_LT(call, 400) << "a Save As of a few files makes no such number of calls";
        const std::string from = wztest::temp_dir() + "/doc.zavozar";
        const std::string to = folder + "/" + std::to_string(call) + "/copy.zavozar";
        int pipeFds[2];
        ASSERT_EQ(0, ::pipe(pipeFds));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            save_as_until_killed(from, to, call, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        std::string told;
        size_t seen = 0;
        Model model;
        Step begun;
        const bool ready = read_until(pipeFds[0], told, seen, [&](const std::string& line) {
            if (line.rfind("B ", 0) == 0) {
                std::istringstream fields(line.substr(2));
                begun = Step();
                fields >> begun.kind >> begun.id >> begun.text;
            } else if (line == "E") {
                model.apply(begun);
            }
            return line == "R";
        });
        ::close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(ready) << "the child did not make its document\n" << told;
        const bool whole = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ASSERT_TRUE(whole || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
            << "the child ended by itself with " << WEXITSTATUS(status);
        if (!whole)
            ++kills;
        dbtest::expect_opens_with_every_step(from, model);
        if (dbtest::exists(to)) {
            ++newTexts;
            // The new name opens with every step; its history follows
            // last, so until its journal is there it may offer no undo.
            // The user goes on there and is killed again: the step made
            // is kept, and undo takes back that step.
            Step more;
            {
                get_wzerror()->clear_all();
                WZLockFile lock;
                ASSERT_EQ(WZErrC_ok, lock.lock(to, false));
                WZDatabase db("T");
                ASSERT_EQ(WZErrC_ok, open_standard(db, to)) << dbtest::take_error_text();
                EXPECT_TRUE(db.journals_told_aside().empty()) << db.journals_told_aside().front();
                EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
                ASSERT_EQ(show(model.now), show(notes_of(db)));
                ASSERT_TRUE(db.can_undo() || !whole) << "the history did not follow";
                if (db.can_undo()) {
                    ASSERT_EQ(WZErrC_ok, db.undo()) << dbtest::take_error_text();
                    EXPECT_EQ(show(model.undos.back()), show(notes_of(db)));
                    ASSERT_EQ(WZErrC_ok, db.redo()) << dbtest::take_error_text();
                    EXPECT_EQ(show(model.now), show(notes_of(db)));
                }
                more = {'a', db.next_id(), "after"};
                ASSERT_EQ(WZErrC_ok, dbtest::run_step(db, more)) << dbtest::take_error_text();
            }
            dbtest::expect_opens_with_every_step(to, model.after(more));
        }
        if (whole)
            break;
    }
    EXPECT_GT(kills, 0);
    EXPECT_GT(newTexts, 0);
    std::cout << "onto " << onto << ": " << kills << " Save As killed, one before each of its "
              << "calls; the new name held the text after " << newTexts << "\n";
}
