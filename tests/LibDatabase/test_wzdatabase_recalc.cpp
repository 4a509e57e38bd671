// The database's background recalculation and its search for scripts with
// errors.
//   WZDatabaseErrorScripts - walking from one script with an error to the
//                            next: specs, objects, the database's own, then
//                            the end; a stale previous script starts again
//   WZDatabaseRecalc       - the completion flag, stopping a thread that
//                            never ran, and a running thread: woken passes,
//                            pause, prompt stop, failing passes reported
//                            while the loop goes on
// The thread tests wait only on conditions with a time-out; a wake-up sent
// before the thread waits is lost, so they send it until the pass is seen.
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzerrhandler.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <ostream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gives the owner a script that has just failed.
WZDBScript* failed_script(WZDBObject& owner, const std::string& name)
{
    auto* script = new WZDBScript(name, "throw 'broken';");
    EXPECT_EQ(owner.add_script(script), WZErrC_ok);
    script->run(owner, false);
    EXPECT_FALSE(script->get_error_text().empty()) << name;
    return script;
}

WZDBScript* good_script(WZDBObject& owner, const std::string& name)
{
    auto* script = new WZDBScript(name, "var fine = 1;");
    EXPECT_EQ(owner.add_script(script), WZErrC_ok);
    return script;
}

WZObjectSpec* add_spec(WZDatabase& db, const std::string& name)
{
    auto* spec = new WZObjectSpec(name);
    EXPECT_EQ(db.add_objectspec(spec), WZErrC_ok);
    return spec;
}

WZDBNote* add_note(WZDatabase& db, const std::string& text)
{
    return dynamic_cast<WZDBNote*>(db.get_object_by_id(dbtest::add_note(db, text, "Add note")));
}

// One step of a walk: the script found and its owners.
struct Found
{
    const WZDBScript* script;
    int objectId;
    int specId;
    bool operator==(const Found& other) const
    {
        return script == other.script && objectId == other.objectId && specId == other.specId;
    }
};

std::ostream& operator<<(std::ostream& os, const Found& found)
{
    return os << (found.script ? found.script->get_name() : std::string("null")) << " object " << found.objectId
              << " spec " << found.specId;
}

} // namespace

TEST(WZDatabaseErrorScripts, TheWalkVisitsSpecsObjectsAndTheDatabaseOnceEachThenEnds)
{
    dbtest::Doc doc;
    WZDatabase& db = doc.db;
    WZObjectSpec* first = add_spec(db, "First");
    WZObjectSpec* second = add_spec(db, "Second");
    WZDBScript* firstBroken = failed_script(*first, "first broken");
    good_script(*first, "first fine");
    WZDBScript* secondBroken = failed_script(*second, "second broken");
    WZDBNote* kept = add_note(db, "kept");
    WZDBNote* gone = add_note(db, "gone");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(gone, nullptr);
    good_script(*kept, "kept fine");
    WZDBScript* keptBroken = failed_script(*kept, "kept broken");
    WZDBScript* goneBroken = failed_script(*gone, "gone broken");
    ASSERT_EQ(db.delete_object(gone->get_id(), "Delete note"), WZErrC_ok);
    WZDBScript* ownBroken = failed_script(db, "own broken");

    const std::vector<Found> expected = {
        {firstBroken, -1, first->get_id()},
        {secondBroken, -1, second->get_id()},
        {keptBroken, kept->get_id(), -1},
        {ownBroken, 0, -1},
        {nullptr, -1, -1},
    };
    std::vector<Found> walk;
    WZDBScript* previous = nullptr;
    // Bounded: a spec's script found again among the objects would loop.
    for (size_t step = 0; step < expected.size() + 3; ++step) {
        int objectId = 7;
        int specId = 7;
        previous = db.get_error_script(previous, objectId, specId);
        walk.push_back({previous, objectId, specId});
        if (previous == nullptr)
            break;
    }
    EXPECT_EQ(walk, expected) << "a deleted object's error is not reported";

    WZDBScript outside("outside", "");
    const struct
    {
        const char* name;
        WZDBScript* previous;
    } stale[] = {
        {"a script that was never in the database", &outside},
        {"the script of a deleted object", goneBroken},
    };
    for (const auto& c : stale) {
        SCOPED_TRACE(c.name);
        int objectId = 7;
        int specId = 7;
        EXPECT_EQ(db.get_error_script(c.previous, objectId, specId), firstBroken) << "starts from the first";
        EXPECT_EQ(objectId, -1);
        EXPECT_EQ(specId, first->get_id());
    }
}

TEST(WZDatabaseErrorScripts, WithoutErrorsTheSearchFindsNothing)
{
    dbtest::Doc doc;
    WZObjectSpec* spec = add_spec(doc.db, "Clean");
    good_script(*spec, "fine");
    int objectId = 7;
    int specId = 7;
    EXPECT_EQ(doc.db.get_error_script(nullptr, objectId, specId), nullptr);
    EXPECT_EQ(objectId, -1);
    EXPECT_EQ(specId, -1);
}

TEST(WZDatabaseRecalc, TheCompletionFlagIsReadOnceAfterEachSignal)
{
    WZDatabase db("T");
    EXPECT_FALSE(db.recalc_complete()) << "a new database";
    db.signal_recalc_complete();
    db.signal_recalc_complete();
    EXPECT_TRUE(db.recalc_complete());
    EXPECT_FALSE(db.recalc_complete()) << "reading cleared it";
}

TEST(WZDatabaseRecalc, StoppingAThreadThatNeverRanReturnsAtOnce)
{
    WZDatabase db("T");
    db.pause_background(true);
    EXPECT_TRUE(db.get_pause_background()) << "only the flag is set";
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(db.stop_recalc_thread(), WZErrC_ok);
    EXPECT_EQ(db.signal_recalc_thread(), WZErrC_ok);
    // At once, not after the thread's 10 s wait: a bound far from both, in
    // the real time a loaded machine stretches.
    EXPECT_LT(timer.elapsed(), 5000);
}

namespace {

// A database whose background passes are counted; the passes listed in
// m_fail fail, by the value or by the thrown record given there.
class PassCountingDB : public WZDatabase
{
public:
    enum Failure { None, Warn, Throw };

    PassCountingDB()
        : WZDatabase("T")
    {
    }
    // The pass overrides this class: the thread must end before this part
    // of the database dies.
    ~PassCountingDB() override { stop_recalc_thread(); }

    int background_recalculate() override
    {
        Failure failure = None;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_passes < static_cast<int>(m_fail.size()))
                failure = m_fail[static_cast<size_t>(m_passes)];
        }
        const auto counted = [this] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_passes;
            }
            m_passed.notify_all();
        };
        counted();
        if (failure == Warn)
            return wzwarning(WZErrC_Error, WZ_HERE, "pass failed");
        if (failure == Throw)
            wzerror(WZErrC_Error, WZ_HERE, "pass threw");
        return WZErrC_ok;
    }

    int passes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_passes;
    }
    // Waits (at most ms) for the count to reach `count`.
    bool wait_passes(int count, int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_passed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_passes >= count; });
    }
    // Wakes the thread until the count reaches `count`, for at most ms.
    bool nudge_until(int count, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            signal_recalc_thread();
            if (wait_passes(count, 20))
                return true;
        }
        return false;
    }

    std::vector<Failure> m_fail;

private:
    std::mutex m_mutex;
    std::condition_variable m_passed;
    int m_passes = 0;
};

// Records the errors that reach the handlers, on whatever thread: each
// raise, and each location passing it on.
class RecordingHandler : public WZErrHandler
{
public:
    RecordingHandler()
        : WZErrHandler(/*immediate=*/false, /*intermediate=*/true, /*delayed=*/false, /*manageDeletion=*/false)
    {
        get_wzerror()->add_handler(this);
    }
    ~RecordingHandler() override { get_wzerror()->remove_handler(this); }
    int handle(WZErrDetails& record) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.emplace_back(record.get_value(), record.get_location());
        return record.get_value();
    }
    std::vector<std::pair<int, std::string>> seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<int, std::string>> m_seen;
};

const int C_Patience = 5000;

} // namespace

TEST(WZDatabaseRecalc, AWakeUpRunsAPassAPauseHoldsItAndAStopEndsTheThreadPromptly)
{
    PassCountingDB db;
    ASSERT_EQ(db.start_recalc_thread(WZThread::PriorityInherit), WZErrC_ok);
    ASSERT_TRUE(db.nudge_until(1, C_Patience)) << "woken long before the wait's time-out";

    db.pause_background(true);
    const int before = db.passes();
    for (int i = 0; i < 10; ++i) {
        db.signal_recalc_thread();
        EXPECT_FALSE(db.wait_passes(before + 1, 20)) << "a paused thread makes no pass";
    }
    db.pause_background(false);
    EXPECT_TRUE(db.nudge_until(before + 1, C_Patience)) << "resumed";

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(db.stop_recalc_thread(), WZErrC_ok);
    EXPECT_LT(timer.elapsed(), 5000) << "the stop does not sit out the 10 s wait";
    const int stopped = db.passes();
    db.signal_recalc_thread();
    EXPECT_FALSE(db.wait_passes(stopped + 1, 50)) << "no pass after the stop";

    // Started again, and this time ended by the destructor.
    ASSERT_EQ(db.start_recalc_thread(WZThread::PriorityLowest), WZErrC_ok);
    EXPECT_TRUE(db.nudge_until(stopped + 1, C_Patience));
}

TEST(WZDatabaseRecalc, FailingPassesReachTheHandlersAndTheLoopGoesOn)
{
    get_wzerror()->clear_all(); // what earlier tests left pending
    RecordingHandler handler;
    PassCountingDB db;
    db.m_fail = {PassCountingDB::Warn, PassCountingDB::Throw, PassCountingDB::None};
    ASSERT_EQ(db.start_recalc_thread(WZThread::PriorityInherit), WZErrC_ok);
    ASSERT_TRUE(db.nudge_until(3, 3 * C_Patience)) << "the thread outlives its failures";
    EXPECT_EQ(db.stop_recalc_thread(), WZErrC_ok);

    // The severities of the records that reached the handlers with the
    // loop's location.
    std::vector<int> passedOn;
    for (const auto& record : handler.seen())
        if (record.second.find("wzdatabaserecalc.cpp") != std::string::npos)
            passedOn.push_back(WZErrDetails::compute_severity(record.first));
    EXPECT_EQ(passedOn, std::vector<int>({WZErrSeverityWarning, WZErrSeverityError}));
    EXPECT_EQ(get_wzerror()->get_num_pending(), 0) << "nothing is left for the GUI thread to take as its own";
    get_wzerror()->clear_all();
}
