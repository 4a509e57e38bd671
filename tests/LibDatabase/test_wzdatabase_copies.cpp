// External copies of a database: push, pull, merge and replace, with two
// hosts ("alpha" and "beta") taking turns in one process over one share.
//   Stored:   the copies round-trip through the file, an unknown type too.
//   Push:     the copy and its log lines; a save without a push leaves one due;
//             a push that fails is told once and made again; a push left due
//             goes from the update cycle, a refused one after a growing wait.
//   Pull:     an empty copy; unavailable, unreadable and refused copies (a
//             copy that does not read told once a host until one reads); a
//             merge of runs added on both sides; a replace only when nothing
//             is lost; a write the times do not order; a newer object matched
//             by creation identity keeps the local id; replaced changes told
//             by what they are, and only when they differ; a newer object
//             of another class whose record cannot be written stops the
//             merge with its writer's warning.
//   Deletes:  with copies a full write keeps the deletions.
//   Stamps:   a change is stamped after the newest stamp the document holds,
//             also once the clock was set back and the document read again,
//             and after the newest of a replayed journal or a taken copy; a
//             clock held back creates, places and dates at its bound.
//   Apart:    two edits made apart are ordered by their makers' clocks on
//             every host, whatever stamps a clock that ran ahead left, and
//             the host whose edit lost is told; the dates shown are the
//             clocks' (EditsApart); an older program's copy is ordered by
//             its stamps.
//   ShortSessions: hosts that each start one short session a round bring every
//             run to every host, and a session with nothing new sends no copy.
//   OneOrder: one order of versions: a history of one note on three or four
//             hosts (a clock ahead or slow, a host away, a real conflict) met
//             in every order ends in one version everywhere, only the loser
//             told once, also when a copy that merely holds the loser's own
//             version is met after the winner; a chain of forty hosts with
//             the first clock ahead ends on its last edit; a copy claiming a
//             change never made converges; a place read from a copy is
//             bounded, and every edit made after seeing one at or past its
//             bounds stands (also one forged to win every tie); a place
//             moved ahead of its maker's clock decides nothing; a deletion
//             is ordered as an edit, and a host that only moved the note to
//             another id of its document is never told nor wins; a creator
//             whose clock runs ahead is held back in its creation and its
//             edits, at the share, offline and beside a device left unused.
#include "LibComms/cloud/wzcloudservice.h"
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/log/wzlog.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzdbversion.h"
#include "LibDate/date/wzdateutils.h"

#include "tests/LibComms/cloudtest.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"
#include "tests/common/wztestsum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

namespace {

const std::string C_File = "Practice.zavozar";

class Copies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        get_wzerror()->set_errorui(false);
        // The host name and the share are settings: a store that can keep them.
        if (iswzwarn(dbtest::value_of([] { return wzparam()->set_system_value("CopiesProbe", "1"); }))) {
            get_wzerror()->clear_all();
            const std::string config = wztest::temp_dir() + "/copies.cfg";
            wztest::write_file(config, "");
            WZParam::release_instance();
            wztest::install_param("WazeloMaths", "1.0", config);
        }
        new_round();
    }
    // Fresh homes for the hosts and a fresh share.
    void new_round()
    {
        m_root = wztest::temp_dir() + "/copies-" + std::to_string(++s_round);
        m_share = m_root + "/share";
        ASSERT_EQ(wz_create_dir(m_share, /*existing_ok=*/true), WZErrC_ok);
        ASSERT_EQ(WZLocalService::set_syncdir(m_share), WZErrC_ok);
        get_wzerror()->clear_all();
    }
    void TearDown() override
    {
        wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, "");
        WZLocalService::instance()->override_host("");
        get_wzerror()->clear_all();
        get_wzerror()->set_errorui(true);
    }

    // The process now plays the host: its saves and copies carry the name,
    // and the share service reads every copy afresh.
    void as_host(const std::string& host)
    {
        wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, host);
        WZLocalService::instance()->override_host(host);
        WZLocalService::instance()->reset_files();
    }
    // A new document of the host with a shared-folder copy (added without
    // any sync) and some plain objects.
    std::unique_ptr<WZDatabase> document(const std::string& host, int objects, bool withCopy = true)
    {
        as_host(host);
        std::unique_ptr<WZDatabase> db(new WZDatabase("T"));
        const std::string path = m_root + "/" + host + "/" + C_File;
        EXPECT_EQ(db->load(path, /*create=*/true, "", false, false, false), WZErrC_ok);
        dbtest::add_objects(*db, objects);
        if (withCopy) {
            WZExternalDB* added = nullptr;
            EXPECT_EQ(db->add_external('l', C_File, /*mode=*/0, added), WZErrC_ok);
        }
        EXPECT_EQ(db->save(/*push=*/true, false, false), WZErrC_ok);
        return db;
    }
    // Asks twice, as the update cycle does: the first ask marks the copies wanted.
    static bool has_news(WZDatabase& db)
    {
        db.has_ext_data();
        return db.has_ext_data();
    }
    static std::set<int> live_ids(const WZDatabase& db)
    {
        std::set<int> ids;
        for (int i = 1; i < db.get_nobjects(); ++i) { // 0 is the database itself
            const WZDBObject* object = db.get_object_by_index(i);
            if (object->get_obj_state() != WZDBObject::E_Deleted)
                ids.insert(object->get_id());
        }
        return ids;
    }
    static std::string log_text() { return wzlog()->read(WZCloudService::C_CloudLog); }
    static int count_of(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    // The host writes the text as its copy, listed in the share's index.
    void list_copy(const std::string& host, const std::string& text)
    {
        as_host(host);
        ASSERT_EQ(WZLocalService::instance()->send(C_File, text), WZErrC_ok);
    }
    // Update cycles of the host: ask, pull as the cycle does; what they told
    // the user.
    // Alpha and beta, in step (the same next id), each make a run in the
    // same second (beta changes its run the given seconds later, unless 0)
    // and push; then each syncs twice. Every run is on both.
    void same_second_runs(long betaChanges)
    {
        std::unique_ptr<WZDatabase> alpha = document("alpha", 1);
        m_clock.advance(10);
        std::unique_ptr<WZDatabase> beta = document("beta", 0);
        ASSERT_TRUE(has_news(*beta));
        ASSERT_EQ(beta->pull_all(/*allowReplace=*/true), WZErrC_ok);
        ASSERT_EQ(beta->get_unique_id(), alpha->get_unique_id());

        m_clock.advance(10);
        as_host("alpha");
        dbtest::add_objects(*alpha, 1);
        ASSERT_EQ(alpha->save(true, false, false), WZErrC_ok);
        as_host("beta");
        dbtest::add_objects(*beta, 1);
        if (betaChanges > 0) {
            const int run = beta->get_unique_id() - 1;
            m_clock.advance(betaChanges);
            ASSERT_EQ(beta->edit_object(run, false, -1), WZErrC_ok);
            ASSERT_EQ(beta->commit_object(run, "Complete"), WZErrC_ok);
        }
        ASSERT_EQ(beta->save(true, false, false), WZErrC_ok);

        const std::pair<const char*, WZDatabase*> hosts[] = {{"alpha", alpha.get()}, {"beta", beta.get()}};
        for (int round = 0; round < 2; ++round) {
            for (const auto& host : hosts) {
                m_clock.advance(10);
                as_host(host.first);
                has_news(*host.second);
                ASSERT_EQ(host.second->pull_all(/*allowReplace=*/!host.second->needs_save()), WZErrC_ok);
                if (host.second->needs_push())
                    ASSERT_EQ(host.second->save(true, false, false), WZErrC_ok);
            }
        }
        for (const auto& host : hosts) {
            EXPECT_EQ(live_ids(*host.second).size(), 3u) << "on " << host.first;
            EXPECT_EQ(host.second->save(false, false, /*validate=*/true), WZErrC_ok) << "no id held twice";
        }
    }
    // The window shows what a cycle returns; a warning a cycle left pending
    // but did not return is never shown.
    std::string cycles(WZDatabase& db, int count)
    {
        get_wzerror()->clear_all(); // what the loads before left
        std::string told;
        for (int i = 0; i < count; ++i) {
            has_news(db);
            const int ret = WZDBManager(db).pull_step();
            EXPECT_FALSE(iswzerr(ret));
            if (iswzwarn(ret))
                told += dbtest::take_error_text() + "\n";
            EXPECT_FALSE(get_wzerror()->is_error()) << "left pending, never shown: " << dbtest::take_error_text();
        }
        return told;
    }

    wztest::TestClock m_clock;
    std::string m_root;
    std::string m_share;
    static int s_round;
};

int Copies::s_round = 0;

// A database object whose writer fails, as a member writer does on a failed
// write, once it is told to refuse; it reads as a plain database object.
class RefusingRecord : public WZDBObject
{
public:
    RefusingRecord() { register_wzobject(); }
    static int create_wzobject(WZObject*& out, const WZObject*)
    {
        out = new RefusingRecord();
        return WZErrC_ok;
    }
    void register_wzobject() override { register_objectname(C_Name, &RefusingRecord::create_wzobject); }
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override
    {
        if (out != nullptr && refuse)
            return wzwarning(WZErrC_FileWrite, WZ_HERE, "Failed write of the record of object %d", get_id());
        return WZ_PASS_ON(WZDBObject::serialise(in, out, prefix, flags));
    }

    static constexpr const char* C_Name = "CopiesRefusingRecord";
    bool refuse = false;
};
WZObjectPreReg s_refusingRecord(RefusingRecord::C_Name, &RefusingRecord::create_wzobject);

// Opens the merge of a pull to a test.
class MergingDatabase : public WZDatabase
{
public:
    MergingDatabase()
        : WZDatabase("T")
    {
    }
    using WZDatabase::merge_copy;
    using WZDatabase::read_copy;
    using WZDatabase::tell_lost_changes;
};

} // namespace

TEST_F(Copies, AWriterWarningOfTheNewerObjectReachesTheMergesCaller)
{
    // Here the object is a plain database object; the copy holds the same
    // object (its creation identity), changed later, as another class whose
    // record cannot be written, so the merge must go through its text.
    as_host("alpha");
    MergingDatabase ours;
    ASSERT_EQ(ours.load(m_root + "/alpha/" + C_File, /*create=*/true, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(ours, 1);
    const WZDBObject& local = *ours.get_object_by_id(1);
    WZDatabase copy("T");
    // A name of its own, so that its scratch files are not ours.
    ASSERT_EQ(copy.load(m_root + "/copy/Copy.zavozar", /*create=*/true, "", false, false, false), WZErrC_ok);
    RefusingRecord* remote = new RefusingRecord();
    ASSERT_EQ(copy.add_object(remote, nullptr, "", "", -1, "", local.get_id()), WZErrC_ok);
    std::string localText;
    ASSERT_EQ(local.object_to_string(localText, 0), WZErrC_ok);
    ASSERT_EQ(remote->object_from_string(localText, 0), WZErrC_ok);
    m_clock.advance(10);
    remote->mark_changed("test", /*useNow=*/true);
    ASSERT_TRUE(local.get_modify_time() < remote->get_modify_time());
    ASSERT_EQ(remote->get_create_time(), local.get_create_time());
    const std::string before = dbtest::text_of(ours);
    get_wzerror()->clear_all();

    remote->refuse = true;
    std::string details;
    const std::pair<int, std::string> merged = dbtest::outcome(
        [&] { return ours.merge_copy(copy, WZDate(WZDate::E_Blank), WZDate(WZDate::E_Blank), details); });
    EXPECT_TRUE(iswzwarn(merged.first)) << "a record that could not be written read as merged";
    EXPECT_NE(merged.second.find("Failed write of the record of object " + std::to_string(local.get_id())),
              std::string::npos)
        << merged.second;
    EXPECT_EQ(dbtest::text_of(ours), before) << "the object here is left as it was";
}

TEST_F(Copies, TheCopiesRoundTripThroughTheFileAnUnknownTypeIncluded)
{
    std::unique_ptr<WZDatabase> db = document("alpha", 1);
    db->get_external_no(0)->set_pulltime(WZDateUtils::now(), "beta");
    db->get_external_no(0)->set_manual(true);
    db->mark_changed("test", true);
    ASSERT_EQ(db->save(false, false, false), WZErrC_ok);
    const std::string path = db->get_filename();
    std::string text = wztest::read_file(path);
    ASSERT_NE(text.find("@External\n{WZExternalDB\n!dbType!108\n"), std::string::npos) << text;
    // A copy of a kind a newer program knows stays as it was read.
    const size_t at = text.find("@External");
    text.insert(at, "@External\n{WZExternalDB\n!dbType!120\n!manual!0\n!fileName!" + C_File + "\n!lastSyncTime!"
                        + "\n!repTime!\n}\n");
    ASSERT_EQ(db->unload(), WZErrC_ok);
    // As the newer program writes it: summed.
    wztest::write_file(path, wztest::resummed(text));

    WZDatabase back("T");
    ASSERT_EQ(back.load(path, false, "", false, false, false), WZErrC_ok);
    ASSERT_EQ(back.get_nexternals(), 2);
    EXPECT_EQ(back.get_external_no(0)->get_dbtype(), 120);
    EXPECT_EQ(back.get_external_no(0)->get_state(), WZExternalDB::E_Unavailable);
    const WZExternalDB* shared = back.get_external_type('l');
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->get_name(), C_File);
    EXPECT_TRUE(shared->get_manual());
    EXPECT_EQ(shared->get_pulltime("beta"), WZDateUtils::now());
    EXPECT_EQ(shared->get_state(), WZExternalDB::E_Ready);
    back.mark_changed("test", true);
    ASSERT_EQ(back.save(false, false, false), WZErrC_ok);
    EXPECT_NE(wztest::read_file(path).find("!dbType!120\n"), std::string::npos);
}

TEST_F(Copies, ASavePushesTheCopyAndLogsTheWrite)
{
    std::unique_ptr<WZDatabase> db = document("alpha", 2);
    const std::string log = log_text();
    EXPECT_NE(log.find(": Writing Linked DB: " + C_File + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": ---\n"), std::string::npos) << log;
    const std::string copy = wztest::read_file(m_share + "/alpha@" + C_File);
    EXPECT_NE(copy.find("!WriteHost!alpha\n"), std::string::npos);
    EXPECT_EQ(db->get_external_no(0)->get_lastpushtime(), db->get_last_write());
    EXPECT_FALSE(db->needs_push());
    EXPECT_EQ(db->get_cloud_state(), WZExternalDB::E_Ready);
}

// The host's copy cannot be written (a folder stands where it goes, as
// when the share is full): the save is kept here, the user is told once
// until a push gets through again, and the log names no write.
TEST_F(Copies, APushThatFailsIsToldOnceLoggedAsFailedAndMadeAgainLater)
{
    std::unique_ptr<WZDatabase> db = document("alpha", 1);
    const std::string copy = m_share + "/alpha@" + C_File;
    const std::string written = ": Writing Linked DB: " + C_File + "\n";
    const std::string notWritten = ": Could not write Linked DB: " + C_File + ": ";
    const auto save_change = [&]() {
        m_clock.advance(10);
        dbtest::add_objects(*db, 1);
        return dbtest::outcome([&] { return db->save(/*push=*/true, false, false); });
    };
    for (int streak = 0; streak < 2; ++streak) {
        SCOPED_TRACE("failure streak " + std::to_string(streak + 1));
        ASSERT_EQ(wz_delete_file(copy, false), WZErrC_ok);
        ASSERT_EQ(::mkdir(copy.c_str(), 0700), 0);
        const std::string before = log_text();
        const auto first = save_change();
        EXPECT_EQ(WZErrDetails::compute_severity(first.first), WZErrSeverityWarnUser) << first.second;
        EXPECT_EQ(first.second.rfind("Could not write the copy " + C_File + " (", 0), 0u) << first.second;
        EXPECT_FALSE(db->needs_save()) << "saved here all the same";
        EXPECT_TRUE(db->needs_push());
        const auto second = save_change();
        EXPECT_EQ(second.first, WZErrC_ok) << "told once: " << second.second;
        EXPECT_EQ(second.second, "");
        const std::string log = log_text();
        EXPECT_EQ(count_of(log, written), count_of(before, written)) << log;
        EXPECT_EQ(count_of(log, notWritten) - count_of(before, notWritten), 2) << log;

        ASSERT_EQ(::rmdir(copy.c_str()), 0);
        const auto freed = save_change();
        EXPECT_EQ(freed.first, WZErrC_ok) << freed.second;
        EXPECT_FALSE(db->needs_push());
        EXPECT_EQ(count_of(log_text(), written), count_of(before, written) + 1);
        // Every object but the first, made before the document had copies,
        // names its creating host.
        EXPECT_EQ(count_of(wztest::read_file(copy), "CH!alpha\n"), static_cast<int>(live_ids(*db).size()) - 1)
            << "every object is in the copy";
    }
}

TEST_F(Copies, MergeDetailsWithoutCopiesAreTheDashLineAndTheLog)
{
    WZDatabase db("T");
    EXPECT_EQ(db.get_merge_details(), "--------------\n" + log_text());
    EXPECT_EQ(db.get_cloud_state(), WZExternalDB::E_Ready);
}

TEST_F(Copies, AFinalSaveWithoutAPushLeavesThePushDue)
{
    std::unique_ptr<WZDatabase> db = document("alpha", 1);
    dbtest::add_objects(*db, 1);
    ASSERT_EQ(db->save(/*push=*/false, false, /*validate=*/true), WZErrC_ok);
    EXPECT_FALSE(db->needs_save());
    EXPECT_TRUE(db->needs_push());
    m_clock.advance(60);
    ASSERT_EQ(db->save(/*push=*/true, false, false), WZErrC_ok);
    EXPECT_FALSE(db->needs_push());
}

TEST_F(Copies, APushTheCopyCouldNotTakeIsMadeAtTheNextSave)
{
    std::unique_ptr<WZDatabase> db = document("alpha", 1);
    const std::string copyPath = m_share + "/alpha@" + C_File;
    const std::string pushed = wztest::read_file(copyPath);
    WZExternalDB& copy = *db->get_external_no(0);
    copy.set_dbwarning(true); // the copy takes no push for now
    dbtest::add_objects(*db, 1);
    m_clock.advance(60);
    ASSERT_EQ(db->save(/*push=*/true, false, false), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(copyPath), pushed);
    copy.set_dbwarning(false);
    EXPECT_TRUE(db->needs_push()) << "the push skipped is remembered";
    m_clock.advance(60);
    ASSERT_EQ(db->save(/*push=*/true, false, false), WZErrC_ok);
    EXPECT_NE(wztest::read_file(copyPath), pushed);
    EXPECT_FALSE(db->needs_push());
}

// A push left due goes from the update cycle (an idle autosave with nothing
// to save) as soon as it can, with no change and no save of the user's: a
// failed one after a wait that doubles with each try made once the wait was
// over (saves meanwhile, each a push that fails too, do not lengthen it), a
// skipped one at the first cycle the copy takes it. The cycle runs every
// 10 s; the copy is blocked until healAfter seconds after the save that left
// the push due; with saves, the user saves again at each of the first
// cycles.
TEST_F(Copies, APushLeftDueGoesFromTheUpdateCycleAsSoonAsTheCopyTakesIt)
{
    enum class Cause { Failed, Skipped, FinalSave };
    const struct
    {
        const char* name;
        Cause cause;
        long healAfter;
        int saves = 0;
    } rows[] = {
        {"a share that refused the copy, healed 25 s later", Cause::Failed, 25},
        {"a share that refused the copy, healed 100 s later", Cause::Failed, 100},
        {"a share refusing for half an hour", Cause::Failed, 1800},
        {"a copy that could take no push for 25 s", Cause::Skipped, 25},
        {"a final save without a push", Cause::FinalSave, 0},
        {"four more saves while the share refuses, healed 50 s later", Cause::Failed, 50, 4},
        {"eight more saves while the share refuses, healed 85 s later", Cause::Failed, 85, 8},
    };
    const long cycle = 10;
    const std::string notWritten = ": Could not write Linked DB: " + C_File + ": ";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        new_round();
        std::unique_ptr<WZDatabase> db = document("alpha", 1);
        const std::string copyPath = m_share + "/alpha@" + C_File;
        WZExternalDB& copy = *db->get_external_no(0);
        // The times of the tries as the waits make them: the first try is
        // the save; each failure waits twice as long as the one before.
        long pushedAt = -1;
        int tries = row.cause == Cause::Failed ? 1 : 0;
        long retryAt = row.cause == Cause::Failed ? WZDatabase::C_FirstPushRetrySecs : 0;
        long wait = WZDatabase::C_FirstPushRetrySecs;
        for (long at = cycle; pushedAt < 0; at += cycle) {
            const bool saves = at <= row.saves * cycle;
            if (saves && at < row.healAfter && at < retryAt) {
                ++tries; // fails, and the wait runs on as it was
                continue;
            }
            if (!saves && (at < retryAt || (row.cause == Cause::Skipped && at < row.healAfter)))
                continue;
            if (row.cause == Cause::Failed && at < row.healAfter) {
                ++tries;
                wait = std::min(wait * 2, WZDatabase::C_MaxPushRetrySecs);
                retryAt = at + wait;
                continue;
            }
            pushedAt = at;
        }

        dbtest::add_objects(*db, 1);
        m_clock.advance(60);
        if (row.cause == Cause::Failed) {
            ASSERT_EQ(wz_delete_file(copyPath, false), WZErrC_ok);
            ASSERT_EQ(::mkdir(copyPath.c_str(), 0700), 0);
        }
        if (row.cause == Cause::Skipped)
            copy.set_dbwarning(true);
        const std::string before = log_text();
        const auto saved = dbtest::outcome([&] { return db->save(row.cause != Cause::FinalSave, false, false); });
        EXPECT_EQ(saved.second.rfind("Could not write the copy", 0),
                  row.cause == Cause::Failed ? 0u : std::string::npos)
            << saved.second;
        ASSERT_TRUE(db->needs_push());
        const std::string savedText = wztest::read_file(db->get_filename());

        WZDBManager window(*db);
        long at = 0;
        while (db->needs_push() && at < 3600) {
            m_clock.advance(cycle);
            at += cycle;
            if (at <= row.saves * cycle)
                dbtest::add_objects(*db, 1);
            if (at == row.healAfter || (at > row.healAfter && at - cycle < row.healAfter)) {
                if (row.cause == Cause::Failed)
                    ASSERT_EQ(::rmdir(copyPath.c_str()), 0);
                copy.set_dbwarning(false);
            }
            const auto cycled = dbtest::outcome([&] { return window.do_autosave(/*final=*/false); });
            EXPECT_EQ(cycled.first, WZErrC_ok) << "told once, at the save: " << cycled.second;
        }
        EXPECT_EQ(at, pushedAt) << "the push went up at the first cycle it could";
        EXPECT_EQ(count_of(log_text(), notWritten) - count_of(before, notWritten), tries)
            << "a refusing copy is tried only when its wait is over";
        EXPECT_FALSE(db->needs_save()) << "nothing of the user's was saved meanwhile";
        if (row.saves == 0)
            EXPECT_EQ(count_of(wztest::read_file(copyPath), "CH!alpha\n"), count_of(savedText, "CH!alpha\n"))
                << "the copy holds what was saved";
        // A push that got through ends the wait: the next failure waits the
        // first wait again.
        if (row.cause == Cause::Failed) {
            dbtest::add_objects(*db, 1);
            ASSERT_EQ(wz_delete_file(copyPath, false), WZErrC_ok);
            ASSERT_EQ(::mkdir(copyPath.c_str(), 0700), 0);
            (void)dbtest::outcome([&] { return db->save(true, false, false); });
            ASSERT_EQ(::rmdir(copyPath.c_str()), 0);
            m_clock.advance(WZDatabase::C_FirstPushRetrySecs - 1);
            EXPECT_TRUE(db->needs_push());
            EXPECT_FALSE(db->push_retry_due(false, /*afterWait=*/true));
            EXPECT_TRUE(db->push_retry_due(false, /*afterWait=*/false)) << "the close does not wait";
            m_clock.advance(1);
            EXPECT_TRUE(db->push_retry_due(false, /*afterWait=*/true));
        }
    }
}

TEST_F(Copies, PullOutcomesOfCopiesThatBringNothing)
{
    std::unique_ptr<WZDatabase> beta = document("beta", 1);
    WZExternalDB& copy = *beta->get_external_no(0);
    std::string details;
    EXPECT_EQ(beta->pull(copy, true, details), WZErrC_okFileNotChanged) << "no other host wrote";
    EXPECT_EQ(details, "");

    // A copy that is no database: logged, told in the details, skipped.
    list_copy("alpha", "not a database\n");
    as_host("beta");
    ASSERT_TRUE(has_news(*beta));
    get_wzerror()->clear_all(); // what the loads above left
    const int before = beta->get_nobjects();
    EXPECT_EQ(beta->pull(copy, true, details), WZErrC_okFileNotChanged);
    EXPECT_NE(details.find("Could not read the copy of host alpha: "), std::string::npos) << details;
    EXPECT_NE(log_text().find("Could not read the copy of host alpha: "), std::string::npos);
    EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
    EXPECT_EQ(beta->get_nobjects(), before);
}

// A clock found running ahead is told after what the copies' details say
// of the same pull, on a line of its own: beside a copy that did not read,
// and after "No new data to merge." when nothing came. Neither hides the
// other, and the copy's name heads the details once.
TEST_F(Copies, AClockAheadIsToldOnALineOfItsOwnAfterWhatThePullSaid)
{
    const struct
    {
        const char* name;
        const char* other; // the text of another host's copy; none: no copy
        const char* said;  // a line the details hold besides the clock's
    } rows[] = {
        {"beside a copy that did not read", "not a database\n", "Could not read the copy of host alpha: "},
        {"after nothing new", nullptr, "No new data to merge."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        new_round();
        std::unique_ptr<WZDatabase> beta = document("beta", 1);
        if (row.other != nullptr) {
            list_copy("alpha", row.other);
            as_host("beta");
            ASSERT_TRUE(has_news(*beta));
        }
        as_host("beta");
        get_wzerror()->clear_all(); // what the loads above left
        const cloudtest::ReferenceReset reset;
        const WZDate now = WZDateUtils::now();
        beta->get_external_no(0)->get_instance().reference_clock()->observe(
            now - WZDuration(2 * WZReferenceClock::C_AheadLimitSecs), now, "the web drive");
        (void)beta->pull_all(true); // a copy that does not read is told as a warning
        get_wzerror()->clear_all();
        const std::string details = beta->get_external_no(0)->get_details();
        const std::vector<std::string> lines = wztest::lines_of(details);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(count_of(details, lines[0]), 1) << details;
        const auto begins = [&](const std::string& start) {
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) { return line.rfind(start, 0) == 0; });
        };
        EXPECT_EQ(begins(row.said), 1) << details;
        EXPECT_EQ(begins("The clock of this device is "), 1) << details;
    }
}

TEST_F(Copies, ADamagedCopyIsToldOnceAndEveryOtherHostIsStillPulled)
{
    std::unique_ptr<WZDatabase> zed = document("zed", 2);
    const std::string good = wztest::read_file(m_share + "/zed@" + C_File);
    // The host that sorts first left a cut copy.
    list_copy("aaa", good.substr(0, good.size() / 2));
    m_clock.advance(10);
    std::unique_ptr<WZDatabase> beta = document("beta", 0);
    const std::string before = log_text();
    const std::string shown = cycles(*beta, 3);
    EXPECT_EQ(count_of(shown, "Could not read the copy of " + C_File + " from aaa: "), 1) << shown;
    EXPECT_EQ(live_ids(*beta).size(), 2u) << "zed's objects arrived";
    const std::string told = "Could not read the copy of host aaa: ";
    EXPECT_EQ(count_of(log_text(), told) - count_of(before, told), 1);
}

// A copy that does not read (its sum no longer matches: changed on its
// way; or cut short) is told once, naming its host, why, and that what was
// done there is not here yet, however many cycles meet it; the host's next
// copy that reads brings that work in and tells nothing, and damage after
// it is told again.
TEST_F(Copies, ACopyThatDoesNotReadIsToldOnceAndTheHostsNextGoodCopyBringsItsWork)
{
    const struct
    {
        const char* name;
        std::function<std::string(std::string text, const std::string& run)> damage;
        const char* why;
    } rows[] = {
        {"its sum no longer matches",
         [](std::string text, const std::string& run) {
             const size_t at = text.find(run);
             if (at != std::string::npos)
                 text[at] = 'Z';
             return text;
         },
         "no longer matches the sum"},
        {"cut short",
         [](std::string text, const std::string&) { return text.substr(0, text.find('\n', text.size() / 2) + 1); },
         "cut short"},
    };
    const auto holds = [](const WZDatabase& db, const std::string& note) {
        for (int i = 0; i < db.get_nnotes(); ++i)
            if (db.get_note_no(i) != nullptr && db.get_note_no(i)->get_text() == note)
                return true;
        return false;
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        new_round();
        std::unique_ptr<WZDatabase> zed = document("zed", 1);
        m_clock.advance(10);
        std::unique_ptr<WZDatabase> beta = document("beta", 0);
        ASSERT_EQ(cycles(*beta, 2), "");
        ASSERT_EQ(live_ids(*beta).size(), 1u);
        for (int episode = 1; episode <= 2; ++episode) {
            SCOPED_TRACE("episode " + std::to_string(episode));
            // zed makes a run; its copy reaches the share damaged.
            const std::string run = "zed's run " + std::to_string(episode);
            m_clock.advance(10);
            as_host("zed");
            ASSERT_EQ(zed->add_note(run), WZErrC_ok);
            ASSERT_EQ(zed->save(/*push=*/true, false, false), WZErrC_ok);
            list_copy("zed", r.damage(wztest::read_file(m_share + "/zed@" + C_File), run));
            as_host("beta");
            const std::string told = cycles(*beta, 4);
            EXPECT_EQ(count_of(told, "not here yet"), 1) << told;
            EXPECT_NE(told.find("zed"), std::string::npos) << told;
            EXPECT_NE(told.find(r.why), std::string::npos) << told;
            EXPECT_FALSE(holds(*beta, run));

            // zed's next copy reads: its work comes in, nothing is told.
            m_clock.advance(10);
            as_host("zed");
            ASSERT_EQ(zed->add_note(run + " again"), WZErrC_ok);
            ASSERT_EQ(zed->save(/*push=*/true, false, false), WZErrC_ok);
            as_host("beta");
            EXPECT_EQ(cycles(*beta, 2), "");
            EXPECT_TRUE(holds(*beta, run));
            EXPECT_TRUE(holds(*beta, run + " again"));
        }
    }
}

// Makes a document's text that of another application's document: the
// file names its type twice (the header and the database record), both
// are changed, and the text summed as that application writes it. False
// when the text names no type.
bool make_other_type(std::string& text)
{
    const std::string ours = "!AppType!T\n";
    bool changed = false;
    for (size_t at = text.find(ours); at != std::string::npos; at = text.find(ours)) {
        text.replace(at, ours.size(), "!AppType!Other\n");
        changed = true;
    }
    text = wztest::resummed(text);
    return changed;
}

TEST_F(Copies, ACopyOfAnotherApplicationOrOutsideTheShareIsRefusedWithAWarning)
{
    std::unique_ptr<WZDatabase> zed = document("zed", 2);
    std::string other = wztest::read_file(m_share + "/zed@" + C_File);
    ASSERT_TRUE(make_other_type(other)) << other;
    list_copy("app", other);
    // A link to a document of this application outside the share.
    std::unique_ptr<WZDatabase> elsewhere = document("elsewhere", 5, /*withCopy=*/false);
    list_copy("link", "x\n");
    ASSERT_EQ(::unlink((m_share + "/link@" + C_File).c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere->get_filename().c_str(), (m_share + "/link@" + C_File).c_str()), 0);
    m_clock.advance(10);
    std::unique_ptr<WZDatabase> beta = document("beta", 0);
    const std::string before = log_text();
    // The cycle that refuses the copy returns the warning, which the window
    // shows; the details of that sync say why, and the report keeps it.
    std::string told;
    std::string detailsWhenTold;
    const std::string otherType = "The copy of host app of " + C_File
                                  + " is not a T data file (it is a Other data file).";
    for (int i = 0; i < 4; ++i) {
        const std::string once = cycles(*beta, 1);
        if (once.find(otherType) != std::string::npos)
            detailsWhenTold = beta->get_merge_details();
        told += once;
    }
    EXPECT_EQ(count_of(told, otherType), 1) << told;
    // The link is told as a copy that does not read, once; the other
    // application's copy not a second time.
    EXPECT_EQ(count_of(told, "Could not read the copy of " + C_File + " from link: "), 1) << told;
    EXPECT_EQ(count_of(told, " from app: "), 0) << told;
    EXPECT_EQ(live_ids(*beta).size(), 2u) << "only zed's objects";
    const std::string why = "it is a Other data file, not a T data file";
    EXPECT_NE(detailsWhenTold.find("Refused the copy of host app: " + why + ".\n"), std::string::npos)
        << detailsWhenTold;
    const std::string details = beta->get_merge_details();
    EXPECT_NE(details.find("File " + C_File + " from app was refused: " + why + ".\n"), std::string::npos) << details;
    EXPECT_EQ(details.find(" from app has not been read yet"), std::string::npos) << details;
    for (const char* host : {"app", "link"}) {
        const std::string line = std::string("Could not read the copy of host ") + host + ": ";
        EXPECT_EQ(count_of(log_text(), line) - count_of(before, line), 1) << host;
    }
}

TEST_F(Copies, AHostileShareFolderNeverBlocksAndTheHealthyHostsChangesStillArrive)
{
    std::unique_ptr<WZDatabase> zed = document("zed", 2);
    const std::string good = wztest::read_file(m_share + "/zed@" + C_File);
    std::string other = good;
    ASSERT_TRUE(make_other_type(other)) << other;
    std::unique_ptr<WZDatabase> elsewhere = document("elsewhere", 5, /*withCopy=*/false);
    list_copy("app", other);
    list_copy("cut", good.substr(0, good.size() / 2));
    list_copy("fifo", "x\n");
    list_copy("link", "x\n");
    const std::string fifo = m_share + "/fifo@" + C_File;
    const std::string link = m_share + "/link@" + C_File;
    ASSERT_EQ(::unlink(fifo.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::unlink(link.c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere->get_filename().c_str(), link.c_str()), 0);
    m_clock.advance(10);
    std::unique_ptr<WZDatabase> beta = document("beta", 0);
    const std::string before = log_text();
    cycles(*beta, 4);
    EXPECT_EQ(live_ids(*beta).size(), 2u) << "zed's objects, nothing else";
    for (const char* host : {"app", "cut", "fifo", "link"}) {
        const std::string line = std::string("Could not read the copy of host ") + host + ": ";
        EXPECT_EQ(count_of(log_text(), line) - count_of(before, line), 1) << host;
    }

    // zed's next change still arrives.
    m_clock.advance(10);
    as_host("zed");
    dbtest::add_objects(*zed, 1);
    ASSERT_EQ(zed->save(true, false, false), WZErrC_ok);
    as_host("beta");
    cycles(*beta, 2);
    EXPECT_EQ(live_ids(*beta).size(), 3u);
}

TEST_F(Copies, RunsAddedOnBothSidesAllSurviveAMerge)
{
    std::unique_ptr<WZDatabase> alpha = document("alpha", 3);
    m_clock.advance(10);
    std::unique_ptr<WZDatabase> beta = document("beta", 2); // its ids 1 and 2 are other objects
    ASSERT_TRUE(has_news(*beta));
    ASSERT_EQ(beta->pull_all(/*allowReplace=*/true), WZErrC_ok);
    EXPECT_EQ(beta->sync_state(), 3) << "beta wrote later: merged, not replaced";
    const std::string log = log_text();
    EXPECT_NE(log.find(": New Entries: 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": Collisions: 2\n"), std::string::npos) << log;
    EXPECT_EQ(live_ids(*beta).size(), 5u);
    EXPECT_EQ(beta->get_external_no(0)->get_pulltime("alpha"), alpha->get_last_write());

    // Beta's merged state goes back to alpha with beta's next write.
    m_clock.advance(10);
    beta->mark_changed("test", true);
    ASSERT_EQ(beta->save(true, false, false), WZErrC_ok);
    as_host("alpha");
    ASSERT_TRUE(has_news(*alpha));
    ASSERT_EQ(alpha->pull_all(/*allowReplace=*/false), WZErrC_ok);
    EXPECT_EQ(live_ids(*alpha).size(), 5u);
    EXPECT_EQ(dbtest::text_of(*alpha).find("Two objects"), std::string::npos);
    EXPECT_EQ(alpha->save(false, false, /*validate=*/true), WZErrC_ok);
}

TEST_F(Copies, AnEmptyDocumentIsReplacedByTheCopy)
{
    // Beta has never pushed (its copy came after its last save).
    std::unique_ptr<WZDatabase> beta = document("beta", 0, /*withCopy=*/false);
    WZExternalDB* added = nullptr;
    ASSERT_EQ(beta->add_external('l', C_File, /*mode=*/0, added), WZErrC_ok);
    ASSERT_EQ(beta->save(/*push=*/false, false, false), WZErrC_ok);
    m_clock.advance(10);
    std::unique_ptr<WZDatabase> alpha = document("alpha", 3);
    as_host("beta");
    ASSERT_TRUE(has_news(*beta));
    ASSERT_EQ(beta->pull_all(/*allowReplace=*/true), WZErrC_ok);
    EXPECT_EQ(beta->sync_state(), 2);
    EXPECT_NE(log_text().find("Replacing... We have not written yet."), std::string::npos);
    EXPECT_EQ(live_ids(*beta), live_ids(*alpha));
    EXPECT_EQ(beta->get_last_write(), alpha->get_last_write());
    ASSERT_EQ(beta->get_nexternals(), 1);
    EXPECT_TRUE(beta->get_external_no(0)->get_lastreptime().is_ok());
    EXPECT_FALSE(beta->needs_push()) << "what was replaced is no change to push";
}

// After beta took alpha's copy (by a replace, or by a merge), alpha writes
// again at a time that does not come after the write beta took: in the same
// second, or after its clock was set back. Beta still pulls the new write.
TEST_F(Copies, AWriteTheTimesDoNotOrderIsPulledAfterAReplaceOrAMerge)
{
    const struct
    {
        const char* name;
        bool betaHasData; // beta merges rather than replaces
        long alphaClock;  // alpha's clock moves by this before its write
    } cases[] = {
        {"same second after a replace", false, 0},
        {"clock set back after a replace", false, -50},
        {"same second after a merge", true, 0},
        {"clock set back after a merge", true, -50},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        new_round();
        std::unique_ptr<WZDatabase> beta = document("beta", row.betaHasData ? 1 : 0, /*withCopy=*/false);
        WZExternalDB* added = nullptr;
        ASSERT_EQ(beta->add_external('l', C_File, /*mode=*/0, added), WZErrC_ok);
        ASSERT_EQ(beta->save(/*push=*/false, false, false), WZErrC_ok);
        m_clock.advance(100);
        std::unique_ptr<WZDatabase> alpha = document("alpha", 2);
        as_host("beta");
        ASSERT_TRUE(has_news(*beta));
        ASSERT_EQ(beta->pull_all(/*allowReplace=*/true), WZErrC_ok);
        ASSERT_EQ(beta->sync_state(), row.betaHasData ? 3 : 2);

        m_clock.advance(row.alphaClock);
        as_host("alpha");
        dbtest::add_objects(*alpha, 1);
        ASSERT_EQ(alpha->save(/*push=*/true, false, false), WZErrC_ok);
        m_clock.advance(10);
        as_host("beta");
        has_news(*beta);
        ASSERT_EQ(beta->pull_all(/*allowReplace=*/!beta->needs_save()), WZErrC_ok);
        const std::set<int> onAlpha = live_ids(*alpha);
        for (int id : onAlpha)
            EXPECT_EQ(live_ids(*beta).count(id), 1u) << "alpha's object " << id;
        EXPECT_EQ(live_ids(*beta).size(), onAlpha.size() + (row.betaHasData ? 1u : 0u));
        m_clock.advance(1000);
    }
}

TEST_F(Copies, UnavailableCopiesDoNotStopThePullOfLaterOnes)
{
    std::unique_ptr<WZDatabase> alpha = document("alpha", 2);
    m_clock.advance(10);
    std::unique_ptr<WZDatabase> beta = document("beta", 1, /*withCopy=*/false);
    WZExternalDB* added = nullptr;
    ASSERT_EQ(beta->add_external('i', C_File, 0, added), WZErrC_ok); // never available here
    ASSERT_EQ(beta->add_external('l', C_File, 0, added), WZErrC_ok);
    EXPECT_EQ(beta->get_cloud_state(), WZExternalDB::E_Unavailable);
    ASSERT_TRUE(has_news(*beta));
    ASSERT_EQ(beta->pull_all(false), WZErrC_ok);
    EXPECT_EQ(beta->sync_state(), 3);
    EXPECT_EQ(live_ids(*beta).size(), 3u);
}

TEST_F(Copies, NoPullWhileAnObjectIsEdited)
{
    std::unique_ptr<WZDatabase> alpha = document("alpha", 2);
    m_clock.advance(10);
    std::unique_ptr<WZDatabase> beta = document("beta", 1);
    ASSERT_EQ(beta->edit_object(1, false, -1), WZErrC_ok);
    ASSERT_EQ(beta->pull_all(false), WZErrC_ok);
    EXPECT_EQ(beta->sync_state(), 1);
    EXPECT_EQ(live_ids(*beta).size(), 1u);
    ASSERT_EQ(beta->commit_object(1, "Edit"), WZErrC_ok);
    ASSERT_TRUE(has_news(*beta));
    ASSERT_EQ(beta->pull_all(false), WZErrC_ok);
    EXPECT_EQ(live_ids(*beta).size(), 3u);
}

TEST_F(Copies, ANewerObjectMatchedByCreationIdentityKeepsTheLocalId)
{
    // Alpha's object 1 reaches beta, which renumbers it (to 3) and edits it;
    // alpha meanwhile gives the id 3 to a new object of its own.
    std::unique_ptr<WZDatabase> alpha = document("alpha", 2);
    m_clock.advance(10);
    std::unique_ptr<WZDatabase> beta = document("beta", 0);
    ASSERT_TRUE(has_news(*beta));
    ASSERT_EQ(beta->pull_all(true), WZErrC_ok);
    ASSERT_EQ(live_ids(*beta), (std::set<int>{1, 2}));
    m_clock.advance(10);
    WZDBObject* moved = beta->get_object_by_id(1);
    ASSERT_EQ(beta->change_id(*moved, 3), WZErrC_ok);
    ASSERT_EQ(beta->edit_object(3, false, -1), WZErrC_ok);
    ASSERT_EQ(beta->commit_object(3, "Edit"), WZErrC_ok);
    ASSERT_EQ(beta->save(true, false, false), WZErrC_ok);

    as_host("alpha");
    dbtest::add_objects(*alpha, 1);
    ASSERT_NE(alpha->get_object_by_id(3), nullptr);
    const WZDate alphasOwn = alpha->get_object_by_id(3)->get_create_time();
    ASSERT_TRUE(has_news(*alpha));
    ASSERT_EQ(alpha->pull_all(false), WZErrC_ok);
    EXPECT_EQ(live_ids(*alpha), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(alpha->get_object_by_id(1)->get_modify_time(), beta->get_object_by_id(3)->get_modify_time());
    EXPECT_EQ(alpha->get_object_by_id(3)->get_create_time(), alphasOwn);
    EXPECT_EQ(alpha->save(false, false, /*validate=*/true), WZErrC_ok) << "no id is held twice";
}

TEST_F(Copies, RunsMadeOnTwoHostsInTheSameSecondWithTheSameNextIdAllSurviveOnBoth)
{
    same_second_runs(/*betaChanges=*/0);
}

TEST_F(Copies, ARunCompletedOnOneHostDoesNotReplaceTheOtherHostsRunOfTheSameIdAndSecond)
{
    same_second_runs(/*betaChanges=*/1);
}

// Alpha's note reaches beta by a replace; each then changes it before
// seeing the other's change.
class ConcurrentChanges : public Copies
{
protected:
    void SetUp() override
    {
        Copies::SetUp();
        alpha = document("alpha", 0);
        ASSERT_EQ(alpha->add_note("first"), WZErrC_ok);
        ASSERT_EQ(alpha->save(true, false, false), WZErrC_ok);
        note = alpha->get_note_no(0)->get_id();
        m_clock.advance(10);
        beta = document("beta", 0);
        ASSERT_TRUE(has_news(*beta));
        ASSERT_EQ(beta->pull_all(/*allowReplace=*/true), WZErrC_ok);
        ASSERT_NE(beta->get_note_id(note), nullptr);
    }
    void change(WZDatabase& db, const std::string& host, const std::function<int(WZDatabase&)>& step)
    {
        m_clock.advance(10);
        as_host(host);
        ASSERT_EQ(step(db), WZErrC_ok);
        ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
    }
    std::function<int(WZDatabase&)> set_text(const std::string& text) const
    {
        const int id = note;
        return [id, text](WZDatabase& db) {
            WZ_RETURN_ON_WARN(db.edit_object(id, false, -1));
            db.get_note_id(id)->set_text(text);
            return db.commit_object(id, "Edit");
        };
    }
    void sync(WZDatabase& db, const std::string& host)
    {
        m_clock.advance(10);
        as_host(host);
        ASSERT_TRUE(has_news(db));
        ASSERT_EQ(db.pull_all(/*allowReplace=*/false), WZErrC_ok);
    }

    std::unique_ptr<WZDatabase> alpha;
    std::unique_ptr<WZDatabase> beta;
    int note = -1;
};

TEST_F(ConcurrentChanges, TheLaterChangeIsKeptAndTheReplacedOneIsToldByWhatItIs)
{
    change(*beta, "beta", set_text("beta's text"));
    change(*alpha, "alpha", set_text("alpha's text")); // the later one
    sync(*beta, "beta");
    EXPECT_EQ(beta->get_note_id(note)->get_text(), "alpha's text");
    EXPECT_EQ(beta->replaced_changes(), 1);
    const std::string told = "Changes made here replaced by later changes of another device: note \"beta's text\".";
    EXPECT_NE(beta->get_merge_details().find(told), std::string::npos) << beta->get_merge_details();
    sync(*alpha, "alpha");
    EXPECT_EQ(alpha->replaced_changes(), 0) << "alpha's own change is the later one";

    // Alpha's next change replaces a version beta had from alpha: no change
    // of beta's is lost.
    beta->clear_replaced_changes();
    change(*alpha, "alpha", set_text("alpha's second text"));
    sync(*beta, "beta");
    EXPECT_EQ(beta->replaced_changes(), 0);
}

// Both hosts made the same change (as each host's planning deletes the same
// runs that were never run): nothing of beta's is lost, nothing is told.
TEST_F(ConcurrentChanges, TheSameChangeOnBothHostsIsNotToldAsReplaced)
{
    const int id = note;
    const struct
    {
        const char* name;
        std::function<int(WZDatabase&)> step;
    } cases[] = {
        {"both set the same text", set_text("the same text")},
        {"both deleted it", [id](WZDatabase& db) { return db.delete_object(id, "Delete"); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        change(*beta, "beta", row.step);
        change(*alpha, "alpha", row.step);
        sync(*beta, "beta");
        EXPECT_EQ(beta->replaced_changes(), 0);
        const std::string details = beta->get_external_no(0)->get_details();
        EXPECT_EQ(details.find("Changes made here replaced"), std::string::npos) << details;
        sync(*alpha, "alpha");
        EXPECT_EQ(alpha->replaced_changes(), 0);
    }
}

TEST_F(Copies, ObjectsOfOlderDocumentsKeepTheirIdentityWithoutACreatingHost)
{
    // Made before the document had copies: no creating host is stored, and
    // the text reads and writes as an older program's.
    std::unique_ptr<WZDatabase> alpha = document("alpha", 1, /*withCopy=*/false);
    EXPECT_EQ(alpha->get_object_by_id(1)->get_create_host(), "");
    EXPECT_EQ(dbtest::text_of(*alpha).find("CH!"), std::string::npos);
    WZExternalDB* added = nullptr;
    ASSERT_EQ(alpha->add_external('l', C_File, /*mode=*/0, added), WZErrC_ok);
    dbtest::add_objects(*alpha, 1);
    EXPECT_EQ(alpha->get_object_by_id(2)->get_create_host(), "alpha");
    ASSERT_EQ(alpha->save(true, false, false), WZErrC_ok);
    const std::string text = wztest::read_file(alpha->get_filename());
    EXPECT_EQ(count_of(text, "CH!alpha\n"), 1) << "only the new object names its host";
}

TEST_F(Copies, WithCopiesAFullWriteKeepsDeletionsOlderThanAWeek)
{
    std::unique_ptr<WZDatabase> db = document("alpha", 2);
    ASSERT_EQ(db->delete_object(1, "Delete"), WZErrC_ok);
    ASSERT_EQ(db->save(true, false, false), WZErrC_ok);
    m_clock.advance(8 * 86400);
    db->mark_changed("test", true);
    ASSERT_EQ(db->save(true, false, false), WZErrC_ok);
    const std::string text = wztest::read_file(db->get_filename());
    EXPECT_NE(text.find("!S!D\n"), std::string::npos) << text;
    ASSERT_EQ(db->remove_external('l'), WZErrC_ok);
    ASSERT_EQ(db->save(true, false, false), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(db->get_filename()).find("!S!D\n"), std::string::npos);
}

// A host whose clock ran 5 h ahead stamps its changes by it; set right and
// the document read again, its next change is still stamped after them (a
// tick later, a date near the newest), so that it is the later change on
// every host; once the clock passes the newest stamp, the clock stamps.
TEST_F(Copies, AChangeIsStampedAfterTheNewestStampTheDocumentHoldsAlsoAfterTheClockWasSetBack)
{
    const WZDate right = WZDateUtils::now();
    std::unique_ptr<WZDatabase> db = document("alpha", 2);
    const std::string path = db->get_filename();
    m_clock.set(right + WZDuration(5 * 3600));
    db->get_object_by_id(1)->mark_changed("test", /*useNow=*/true);
    const WZDate ahead = db->get_object_by_id(1)->get_modify_time();
    ASSERT_EQ(ahead, WZDateUtils::now());
    ASSERT_EQ(db->save(/*push=*/true, false, false), WZErrC_ok);
    ASSERT_EQ(db->unload(), WZErrC_ok);

    m_clock.set(right + WZDuration(60));
    WZDatabase again("T");
    ASSERT_EQ(again.load(path, /*create=*/false, "", false, false, false), WZErrC_ok);
    again.get_object_by_id(2)->mark_changed("test", /*useNow=*/true);
    const WZDate set_right = again.get_object_by_id(2)->get_modify_time();
    EXPECT_TRUE(ahead < set_right) << set_right;
    EXPECT_TRUE(set_right < ahead + WZDuration(1)) << set_right;
    again.get_object_by_id(1)->mark_changed("test", /*useNow=*/true);
    EXPECT_TRUE(set_right < again.get_object_by_id(1)->get_modify_time());

    m_clock.set(right + WZDuration(6 * 3600));
    again.get_object_by_id(2)->mark_changed("test", /*useNow=*/true);
    EXPECT_EQ(again.get_object_by_id(2)->get_modify_time(), WZDateUtils::now());
}

// Alpha has two documents: one with a copy on the shared folder, where the
// one other device's clock is two hours slow (the two clocks differ: alpha,
// ahead, is held an hour), one with a copy on the web drive, which has not
// answered in this run. The folder's verdict places the first document's
// changes only: the second's are placed at the clock, in this run and in
// the next, offline, which restores each source's verdict with it (and
// says once, at its push, why the first's are held); and what each keeps
// stays as it is however often the documents take turns.
TEST_F(Copies, TheVerdictOfOneSourceNeverPlacesADocumentOfAnother)
{
    const cloudtest::ReferenceReset reset;
    std::unique_ptr<WZDatabase> onShare = document("alpha", 1);
    as_host("alpha");
    std::unique_ptr<WZDatabase> onDrive(new WZDatabase("T"));
    ASSERT_EQ(onDrive->load(m_root + "/alpha/Drive.zavozar", /*create=*/true, "", false, false, false), WZErrC_ok);
    WZExternalDB* added = nullptr;
    ASSERT_EQ(onDrive->add_external(WZExternalDB::C_WebDrive, "Drive.zavozar", /*mode=*/0, added), WZErrC_ok);
    get_wzerror()->clear_all();
    m_clock.advance(60);
    const long hour = WZReferenceClock::C_AheadLimitSecs;
    const long long micros = 1000000;
    cloudtest::share_judge().observe_devices(
        "the test folder", {WZReferenceClock::Device{"beta", true, 2 * hour * micros, (2 * hour + 60) * micros}});
    const std::string shareKey = WZReferenceClock::kept_key(WZLocalService::instance()->index_file_name());
    const std::string driveKey = WZReferenceClock::kept_key(WZGCloudService::instance()->index_file_name());
    ASSERT_NE(shareKey, driveKey);
    ASSERT_EQ(wzparam()->set_system_value(shareKey, ""), WZErrC_ok);
    ASSERT_EQ(wzparam()->set_system_value(driveKey, ""), WZErrC_ok);

    const auto expect_placed = [&](const char* when) {
        SCOPED_TRACE(when);
        const WZDate now = WZDateUtils::now();
        EXPECT_EQ(onShare->bound_clock(now), now - WZDuration(hour));
        EXPECT_EQ(onDrive->bound_clock(now), now);
        ASSERT_EQ(onDrive->add_note(when), WZErrC_ok);
        EXPECT_EQ(onDrive->get_note_no(onDrive->get_nnotes() - 1)->get_create_time(), now);
    };
    expect_placed("at the share");
    std::string kept;
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        (void)onShare->pull_all(/*allowReplace=*/false);
        (void)onDrive->pull_all(/*allowReplace=*/false);
        get_wzerror()->clear_all();
        if (turn == 0)
            kept = wzparam()->get_system_value(shareKey);
        EXPECT_NE(wzparam()->get_system_value(shareKey), "");
        EXPECT_EQ(wzparam()->get_system_value(shareKey), kept);
        EXPECT_EQ(wzparam()->get_system_value(driveKey), "");
        EXPECT_EQ(wzparam()->get_system_value(WZReferenceClock::C_KeptKey), "");
    }
    EXPECT_EQ(onDrive->get_external_no(0)->get_details().find("The clock"), std::string::npos)
        << onDrive->get_external_no(0)->get_details();

    // The next run, offline, an hour on.
    m_clock.advance(hour);
    cloudtest::set_elapsed(hour);
    cloudtest::reset_references();
    WZLocalService::instance()->restore_clock();
    WZGCloudService::instance()->restore_clock();
    expect_placed("offline");
    // A session held by the verdict kept says so, and why, once, also
    // where it pulls nothing: at its push.
    const std::string why = "The clocks of this device and of the other device differ by 2 hours.";
    const int told = count_of(log_text(), why);
    for (const char* note : {"held", "held again"}) {
        ASSERT_EQ(onShare->add_note(note), WZErrC_ok);
        (void)onShare->save(/*push=*/true, false, false);
        get_wzerror()->clear_all();
        EXPECT_EQ(count_of(log_text(), why), told + 1) << note;
    }
    EXPECT_NE(onShare->get_external_no(0)->get_details().find(why), std::string::npos);
    EXPECT_EQ(wzparam()->set_system_value(shareKey, ""), WZErrC_ok);
}

// A device found five years ahead of the web drive's clock decides nothing
// at its own clock: a note it creates is created, placed and made (its
// maker's clock, "MW") at the bounded clock, an hour past the drive's time;
// its write still shows the clock's own reading, as every write does.
// (Before, the creation and the maker's clock were the raw clock, which
// broke every tie at its place.)
TEST_F(Copies, EveryTimeADeviceHeldBackStampsIsItsBoundedClock)
{
    const cloudtest::ReferenceReset reset;
    std::unique_ptr<WZDatabase> db = document("alpha", 1);
    m_clock.advance(60);
    const WZDate now = WZDateUtils::now();
    const long year = 365L * 86400;
    db->get_external_no(0)->get_instance().reference_clock()->observe(now - WZDuration(5 * year), now, "the web drive");
    const WZDate bounded = now - WZDuration(5 * year) + WZDuration(WZReferenceClock::C_AheadLimitSecs);
    ASSERT_EQ(db->add_note("held"), WZErrC_ok);
    const WZDBNote& note = *db->get_note_no(0);
    EXPECT_EQ(note.get_create_time(), bounded);
    ASSERT_EQ(db->save(/*push=*/true, false, false), WZErrC_ok);
    EXPECT_EQ(db->get_external_no(0)->get_lastpushclock(), now);
    std::string text;
    ASSERT_EQ(db->export_db("", &text, false, db->get_app_type()), WZErrC_ok);
    std::vector<std::string> record;
    bool found = false;
    for (const std::string& line : wztest::lines_of(text)) {
        record.push_back(line);
        if (line != "}")
            continue;
        if (std::find(record.begin(), record.end(), "!WZDBObject+I!" + std::to_string(note.get_id())) != record.end()) {
            found = true;
            // The maker's clock: "MW", or the stamp where it holds none.
            const auto mw = std::find_if(record.begin(), record.end(), [](const std::string& field) {
                return field.rfind("!WZDBObject+MW!", 0) == 0;
            });
            if (mw != record.end())
                EXPECT_EQ(*mw, "!WZDBObject+MW!" + wzdb_date_text(bounded));
            else
                EXPECT_EQ(note.get_modify_time(), bounded);
            const auto mv = std::find_if(record.begin(), record.end(), [](const std::string& field) {
                return field.rfind("!WZDBObject+MV!", 0) == 0;
            });
            ASSERT_NE(mv, record.end());
            EXPECT_NE(mv->find(";0."), std::string::npos) << *mv << ": placed at its creation";
        }
        record.clear();
    }
    EXPECT_TRUE(found) << text;
}

// Every text the document takes objects from is read for the newest stamp
// it carries, so that the next change here is stamped after it: the
// journal a restart replays, a copy merged, a copy that replaced the
// document. The stamp comes from a clock 5 h ahead, set right since.
TEST_F(Copies, AChangeIsStampedAfterTheNewestStampOfEveryTextTheDocumentTook)
{
    const WZDate right = WZDateUtils::now();
    const auto next_stamp = [](WZDatabase& db) {
        db.get_object_by_id(1)->mark_changed("test", /*useNow=*/true);
        return db.get_object_by_id(1)->get_modify_time();
    };
    const auto change_ahead = [&](WZDatabase& db, const std::string& host) {
        m_clock.set(right + WZDuration(5 * 3600));
        as_host(host);
        EXPECT_EQ(db.edit_object(1, false, -1), WZErrC_ok);
        EXPECT_EQ(db.commit_object(1, "Edit"), WZErrC_ok); // journalled
        return db.get_object_by_id(1)->get_modify_time();
    };
    {
        SCOPED_TRACE("the journal replayed");
        new_round();
        std::unique_ptr<WZDatabase> db = document("alpha", 1);
        const WZDate ahead = change_ahead(*db, "alpha");
        m_clock.set(right + WZDuration(60));
        WZDatabase restarted("T");
        ASSERT_EQ(restarted.read(db->get_filename(), /*keepPartial=*/true, /*replayPartial=*/true), WZErrC_ok);
        EXPECT_TRUE(ahead < next_stamp(restarted));
    }
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "a copy that replaced the document" : "a copy merged");
        new_round();
        std::unique_ptr<WZDatabase> alpha = document("alpha", 1);
        m_clock.advance(10);
        std::unique_ptr<WZDatabase> beta = document("beta", 0);
        ASSERT_TRUE(has_news(*beta));
        ASSERT_EQ(beta->pull_all(/*allowReplace=*/true), WZErrC_ok);
        const WZDate ahead = change_ahead(*beta, "beta");
        ASSERT_EQ(beta->save(/*push=*/true, false, false), WZErrC_ok);
        m_clock.set(right + WZDuration(60));
        as_host("alpha");
        ASSERT_TRUE(has_news(*alpha));
        ASSERT_EQ(alpha->pull_all(replace), WZErrC_ok);
        ASSERT_EQ(alpha->sync_state(), replace ? 2 : 3);
        EXPECT_TRUE(ahead < next_stamp(*alpha));
    }
}

// One note edited on two hosts while both are away (their share missing),
// each edit made without seeing the other's, and the hosts back in turn as
// the update cycle syncs (pull, replace allowed without unsaved changes,
// then the push). Before, a host's clock may have run ahead for one edit
// that every host took, and was then set right (every stamp since follows
// that edit's), or a host's clock is behind all along; a third host may
// take both edits from the others' copies.
class EditsApart : public Copies
{
protected:
    struct Row
    {
        const char* name;
        std::string fast; // the host whose clock ran ahead for one edit
        long ahead;
        std::string behind; // the host whose clock is behind all along
        long behindBy;
        std::string first;     // edits first; the other 20 s later (real time)
        std::string firstBack; // comes back first
        bool third;            // gamma takes part
    };

    // The host's next step, `seconds` of real time on, at its clock then.
    void at(const std::string& host, long seconds)
    {
        m_real += seconds;
        const WZDate clock = m_start + WZDuration(m_real + m_offset[host]);
        m_clock.set(clock);
        if (m_offset[host] <= 0)
            m_clocks.insert(clock.to_string("%C"));
        as_host(host);
        if (m_ownRuns) {
            // The computer's time since its start, which no setting of a
            // clock moves: the true time.
            cloudtest::set_elapsed(m_real);
            own_run(host);
        }
    }
    // With m_ownRuns each host is a device of its own, and each of its
    // steps a new run of the program: what its clock was found to be comes
    // back from its own settings (swapped in here), not from the host that
    // went before it in this process.
    void own_run(const std::string& host)
    {
        const std::string key = WZReferenceClock::kept_key(WZLocalService::instance()->index_file_name());
        if (!m_runHost.empty())
            m_kept[m_runHost] = wzparam()->get_system_value(key);
        ASSERT_EQ(wzparam()->set_system_value(key, m_kept[host]), WZErrC_ok);
        m_runHost = host;
        cloudtest::share_judge().reset();
        WZLocalService::instance()->restore_clock();
    }
    void join(const std::string& host)
    {
        at(host, 10);
        m_hosts[host] = document(host, 0);
        sync(host);
    }
    // The update cycles that take the other hosts' copies (one each, as
    // the service hands them out), pulling as the window does; then the
    // push left due.
    void sync(const std::string& host)
    {
        at(host, 10);
        WZDatabase& db = *m_hosts[host];
        for (size_t i = 1; i < m_hosts.size(); ++i) {
            has_news(db);
            ASSERT_EQ(db.pull_all(/*allowReplace=*/!db.needs_save()), WZErrC_ok) << host;
        }
        if (db.needs_push())
            ASSERT_EQ(db.save(/*push=*/true, false, false), WZErrC_ok) << host;
    }
    // Away, the share is not reached: it is not there while the host
    // edits (the same share, as a run that is offline has it).
    void edit(const std::string& host, long seconds, const std::string& text, bool away)
    {
        at(host, seconds);
        WZDatabase& db = *m_hosts[host];
        if (away)
            ASSERT_EQ(std::rename(m_share.c_str(), (m_share + ".away").c_str()), 0);
        ASSERT_EQ(db.edit_object(m_note, false, -1), WZErrC_ok);
        db.get_note_id(m_note)->set_text(text);
        ASSERT_EQ(db.commit_object(m_note, "Edit"), WZErrC_ok);
        const int saved = db.save(/*push=*/true, false, false);
        if (away)
            ASSERT_EQ(std::rename((m_share + ".away").c_str(), m_share.c_str()), 0);
        ASSERT_EQ(saved, WZErrC_ok);
        ASSERT_EQ(WZLocalService::set_syncdir(m_share), WZErrC_ok);
    }

    void run(const Row& row)
    {
        SCOPED_TRACE(row.name);
        new_round();
        m_hosts.clear();
        m_offset.clear();
        m_clocks.clear();
        m_real = 0;
        m_start = WZDateUtils::now();
        m_offset[row.behind] = -row.behindBy;
        std::vector<std::string> hosts{"alpha", "beta"};
        if (row.third)
            hosts.push_back("gamma");

        at("alpha", 0);
        m_hosts["alpha"] = document("alpha", 0);
        ASSERT_EQ(m_hosts["alpha"]->add_note("first"), WZErrC_ok);
        ASSERT_EQ(m_hosts["alpha"]->save(true, false, false), WZErrC_ok);
        m_note = m_hosts["alpha"]->get_note_no(0)->get_id();
        for (size_t i = 1; i < hosts.size(); ++i)
            join(hosts[i]);
        if (!row.fast.empty()) {
            m_offset[row.fast] += row.ahead;
            sync(row.fast);
            edit(row.fast, 10, "fast", /*away=*/false);
            // Set right, it writes once more (so that what it wrote last
            // was written by a right clock).
            m_offset[row.fast] -= row.ahead;
            at(row.fast, 10);
            ASSERT_EQ(m_hosts[row.fast]->add_note("set right"), WZErrC_ok);
            ASSERT_EQ(m_hosts[row.fast]->save(/*push=*/true, false, false), WZErrC_ok);
            for (int round = 0; round < 2; ++round)
                for (const std::string& host : hosts)
                    sync(host);
        }
        for (const std::string& host : hosts)
            ASSERT_EQ(m_hosts[host]->get_note_id(m_note)->get_text(), row.fast.empty() ? "first" : "fast") << host;

        // Apart: each edit made by its host's clock then.
        const std::string second = row.first == "alpha" ? "beta" : "alpha";
        edit(row.first, 60, row.first + "'s edit", /*away=*/true);
        const WZDate firstMade = WZDateUtils::now();
        edit(second, 20, second + "'s edit", /*away=*/true);
        const std::string winner = firstMade < WZDateUtils::now() ? second : row.first;
        const std::string loser = winner == "alpha" ? "beta" : "alpha";
        const std::string otherBack = row.firstBack == "alpha" ? "beta" : "alpha";
        for (int round = 0; round < 2; ++round) {
            sync(row.firstBack);
            sync(otherBack);
            if (row.third)
                sync("gamma");
        }

        for (const std::string& host : hosts) {
            SCOPED_TRACE("on " + host);
            WZDatabase& db = *m_hosts[host];
            EXPECT_EQ(db.get_note_id(m_note)->get_text(), winner + "'s edit");
            EXPECT_EQ(db.replaced_changes(), host == loser ? 1 : 0);
            const WZExternalDB& copy = *db.get_external_no(0);
            const std::string details = copy.get_details();
            EXPECT_EQ(details.find("replaced by later changes of another device: note \"" + loser + "'s edit\"")
                          != std::string::npos,
                      host == loser)
                << details;
            // Every write and merge the details date is shown at the clock
            // of the host that made it, read while no clock was ahead (a
            // stamp a clock that ran ahead carried on would be hours or
            // years off; a replace made while it ran ahead shows that clock).
            for (const std::string& line : wztest::lines_of(details + "\n" + copy.debug_info())) {
                const size_t written = line.find(" written at ");
                const bool dated = line.rfind("Last merge from ", 0) == 0 || line.rfind("Last write to ", 0) == 0
                                   || line.rfind("Complete reload from ", 0) == 0 || written != std::string::npos;
                if (!dated)
                    continue;
                const size_t from = written != std::string::npos ? written + 12 : line.rfind(": ") + 2;
                const std::string date = line.substr(from, line.size() - from - 1);
                if (line.rfind("Complete reload from ", 0) != 0)
                    EXPECT_EQ(m_clocks.count(date), 1u) << line;
            }
        }
    }

    std::map<std::string, std::unique_ptr<WZDatabase>> m_hosts;
    std::map<std::string, long> m_offset;
    // Each host its own device and each step a new run (see own_run): the
    // host whose run is on, and each host's kept clock verdict.
    bool m_ownRuns = false;
    std::string m_runHost;
    std::map<std::string, std::string> m_kept;
    // The hosts' clock readings while none was ahead, as the details show them.
    std::set<std::string> m_clocks;
    WZDate m_start;
    long m_real = 0;
    int m_note = -1;
};

TEST_F(EditsApart, TheEditMadeLaterByItsHostsClockWinsEverywhereAndItsLoserIsTold)
{
    const long hours = 5 * 3600;
    const long years = 5 * 365 * 86400L;
    const Row rows[] = {
        {"right clocks, beta first, beta back first", "", 0, "", 0, "beta", "beta", false},
        {"right clocks, beta first, alpha back first", "", 0, "", 0, "beta", "alpha", false},
        {"right clocks, alpha first, beta back first", "", 0, "", 0, "alpha", "beta", false},
        {"alpha 5 h ahead before, beta first, beta back first", "alpha", hours, "", 0, "beta", "beta", false},
        {"alpha 5 h ahead before, alpha first, alpha back first", "alpha", hours, "", 0, "alpha", "alpha", false},
        {"beta 5 years ahead before, beta first, alpha back first", "beta", years, "", 0, "beta", "alpha", false},
        {"beta 5 years ahead before, alpha first, beta back first", "beta", years, "", 0, "alpha", "beta", false},
        {"beta 5 h behind, alpha first", "", 0, "beta", hours, "alpha", "beta", false},
        {"beta 10 min behind, beta first", "", 0, "beta", 600, "beta", "alpha", false},
        {"gamma 5 years ahead before, beta first, gamma takes both", "gamma", years, "", 0, "beta", "beta", true},
        {"gamma 5 h ahead before, alpha first, gamma takes both", "gamma", hours, "", 0, "alpha", "alpha", true},
    };
    for (const Row& row : rows)
        run(row);
}

// One note edited along a chain of hosts, each edit made after its host
// took the one before, while the last host is away throughout; alpha's
// clock is ahead (hours, or only minutes more than lie between the edits),
// so that by the makers' clocks alpha's first edit looks the latest. Once
// the host away is back, the last edit of the chain stands everywhere and
// nothing is told as replaced. Then two hosts edit apart: the later by its
// maker's clock stands, and only the host whose edit it replaced is told.
class MadeAfterSeeing : public EditsApart
{
protected:
    void chain(const std::string& name, long alphaAhead, const std::vector<std::string>& hosts)
    {
        SCOPED_TRACE(name);
        new_round();
        m_hosts.clear();
        m_offset.clear();
        m_real = 0;
        m_start = WZDateUtils::now();
        m_offset["alpha"] = alphaAhead;
        at("alpha", 0);
        m_hosts["alpha"] = document("alpha", 0);
        ASSERT_EQ(m_hosts["alpha"]->add_note("100"), WZErrC_ok);
        ASSERT_EQ(m_hosts["alpha"]->save(true, false, false), WZErrC_ok);
        m_note = m_hosts["alpha"]->get_note_no(0)->get_id();
        for (size_t i = 1; i < hosts.size(); ++i)
            join(hosts[i]);
        edit("alpha", 10, "111", /*away=*/false);
        for (const std::string& host : hosts)
            sync(host);
        for (const std::string& host : hosts)
            ASSERT_EQ(m_hosts[host]->get_note_id(m_note)->get_text(), "111") << host;

        // The chain: alpha, then each host but the one away, then alpha takes it.
        const std::string away = hosts.back();
        std::string last = "200";
        edit("alpha", 10, last, /*away=*/false);
        for (size_t i = 1; i + 1 < hosts.size(); ++i) {
            sync(hosts[i]);
            ASSERT_EQ(m_hosts[hosts[i]]->get_note_id(m_note)->get_text(), last) << hosts[i];
            last = std::to_string(200 + i);
            edit(hosts[i], 10, last, /*away=*/false);
        }
        sync("alpha");
        ASSERT_EQ(m_hosts["alpha"]->get_note_id(m_note)->get_text(), last);
        // Alpha's next save sends its copy, which now holds the chain's end.
        at("alpha", 10);
        ASSERT_EQ(m_hosts["alpha"]->add_note("made by alpha"), WZErrC_ok);
        ASSERT_EQ(m_hosts["alpha"]->save(/*push=*/true, false, false), WZErrC_ok);
        // Meanwhile the host away made a note of its own, which waits to be
        // sent: back, it merges the others' copies.
        at(away, 10);
        ASSERT_EQ(WZLocalService::set_syncdir(m_root + "/gone/share"), WZErrC_ok);
        ASSERT_EQ(m_hosts[away]->add_note("made away"), WZErrC_ok);
        ASSERT_EQ(m_hosts[away]->save(/*push=*/true, false, false), WZErrC_ok);
        ASSERT_EQ(WZLocalService::set_syncdir(m_share), WZErrC_ok);
        sync(away);
        for (int round = 0; round < 2; ++round)
            for (const std::string& host : hosts)
                sync(host);
        for (const std::string& host : hosts) {
            EXPECT_EQ(m_hosts[host]->get_note_id(m_note)->get_text(), last) << "on " << host;
            EXPECT_EQ(m_hosts[host]->get_nnotes(), 3) << "on " << host;
            EXPECT_EQ(m_hosts[host]->replaced_changes(), 0) << "on " << host;
        }

        // A real conflict: the away host and beta edit apart, beta 20 s later.
        edit(away, 10, away + "'s edit", /*away=*/true);
        edit("beta", 20, "beta's edit", /*away=*/true);
        for (int round = 0; round < 2; ++round)
            for (const std::string& host : hosts)
                sync(host);
        for (const std::string& host : hosts) {
            SCOPED_TRACE("on " + host);
            EXPECT_EQ(m_hosts[host]->get_note_id(m_note)->get_text(), "beta's edit");
            EXPECT_EQ(m_hosts[host]->replaced_changes(), host == away ? 1 : 0);
        }
    }
};

TEST_F(MadeAfterSeeing, TheLastEditOfAChainStandsEverywhereHoweverManyHostsLieBetween)
{
    chain("three hosts, alpha 5 h ahead", 5 * 3600, {"alpha", "beta", "carol"});
    chain("three hosts, alpha 10 min ahead", 600, {"alpha", "beta", "carol"});
    chain("four hosts, dave away throughout, alpha 5 h ahead", 5 * 3600, {"alpha", "beta", "carol", "dave"});
}

// Alpha and beta took alpha's edit; then each edits apart, beta 20 s later
// (right clocks), and beta's copy reaches alpha with its marks forged,
// unreadable, or as a program of another build writes them. Whatever its
// marks, beta's later edit stands on alpha and alpha is told that its edit
// was replaced.
TEST_F(Copies, ACopysMarksNeverHideThatItReplacesAnEditMadeHere)
{
    // A field line "!TAG!value", its tag under a record's prefix or none:
    // the tag without the prefix, and where the value starts.
    const auto field_of = [](const std::string& line, std::string& tag) -> size_t {
        tag.clear();
        const size_t end = line.empty() || line[0] != '!' ? std::string::npos : line.find('!', 1);
        if (end == std::string::npos)
            return std::string::npos;
        const size_t plus = line.rfind('+', end);
        tag = line.substr(plus != std::string::npos ? plus + 1 : 1, end - (plus != std::string::npos ? plus + 1 : 1));
        return end + 1;
    };
    // Each line of the tag (in every record beta changed) takes the value
    // the function makes of it, or goes when that is empty; given "", the
    // function makes the value of a line put after beta's maker line when
    // the record has none.
    using Forge = std::function<std::string(const std::string&)>;
    const auto forge = [&](const std::string& text, const std::string& tag, const Forge& value) {
        std::string out;
        const std::vector<std::string> lines = wztest::lines_of(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            std::string key;
            const size_t at = field_of(line, key);
            if (key != tag) {
                out += line + "\n";
            } else {
                const std::string made = value(line.substr(at));
                if (!made.empty())
                    out += line.substr(0, at) + made + "\n";
            }
            if (key != "MH" || line.substr(at) != "beta")
                continue;
            // The marks follow the maker's line in a fixed order.
            bool held = false;
            for (size_t j = i + 1; j < lines.size() && j <= i + 3; ++j) {
                std::string next;
                field_of(lines[j], next);
                held = held || next == tag;
            }
            const std::string added = value("");
            if (!held && !added.empty())
                out += line.substr(0, at - 3) + tag + "!" + added + "\n";
        }
        // Summed, as the program that wrote the marks sums its text.
        return wztest::resummed(out);
    };
    const auto unreadable = [](const std::string&) { return std::string("not-a-date"); };
    const auto none = [](const std::string&) { return std::string(); };
    const struct
    {
        const char* name;
        std::function<std::string(const std::string&)> forged;
    } cases[] = {
        {"as written", [](const std::string& text) { return text; }},
        {"its maker named alpha, as an older program keeps the mark",
         [&](const std::string& text) {
             return forge(forge(text, "MV", none), "MH",
                          [](const std::string& was) { return was == "beta" ? "alpha" : was; });
         }},
        {"a clock that cannot be read", [&](const std::string& text) { return forge(text, "MW", unreadable); }},
        {"a base that cannot be read",
         [&](const std::string& text) {
             return forge(text, "MB", [](const std::string& was) { return was.empty() ? was : "not-a-date"; });
         }},
        {"included changes that cannot be read",
         [&](const std::string& text) {
             return forge(text, "MV", [](const std::string& was) { return was.empty() ? was : "alpha:x,beta"; });
         }},
        {"included changes naming a later change of alpha's",
         [&](const std::string& text) {
             return forge(text, "MV", [](const std::string& was) {
                 const size_t at = was.find("alpha:");
                 if (at == std::string::npos)
                     return was;
                 const size_t end = was.find(',', at);
                 return was.substr(0, at) + "alpha:999999999999" + (end == std::string::npos ? "" : was.substr(end));
             });
         }},
        // The previous build writes no sum.
        {"as the previous build writes it: no included changes",
         [&](const std::string& text) { return wztest::unsummed(forge(text, "MV", none)); }},
        {"as the previous build writes it: the included changes it took, kept",
         [&](const std::string& text) {
             return wztest::unsummed(forge(text, "MV", [](const std::string& was) {
                 std::string kept;
                 std::istringstream changes(was);
                 for (std::string change; std::getline(changes, change, ',');)
                     if (change.rfind("beta:", 0) != 0)
                         kept += (kept.empty() ? "" : ",") + change;
                 return kept;
             }));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        new_round();
        std::unique_ptr<WZDatabase> alpha = document("alpha", 0);
        ASSERT_EQ(alpha->add_note("first"), WZErrC_ok);
        ASSERT_EQ(alpha->save(true, false, false), WZErrC_ok);
        const int note = alpha->get_note_no(0)->get_id();
        const auto edit = [&](WZDatabase& db, const std::string& host, const std::string& text) {
            m_clock.advance(20);
            as_host(host);
            ASSERT_EQ(db.edit_object(note, false, -1), WZErrC_ok);
            db.get_note_id(note)->set_text(text);
            ASSERT_EQ(db.commit_object(note, "Edit"), WZErrC_ok);
            ASSERT_EQ(db.save(/*push=*/true, false, false), WZErrC_ok);
        };
        edit(*alpha, "alpha", "alpha 1");
        m_clock.advance(10);
        std::unique_ptr<WZDatabase> beta = document("beta", 0);
        ASSERT_TRUE(has_news(*beta));
        ASSERT_EQ(beta->pull_all(/*allowReplace=*/true), WZErrC_ok);
        ASSERT_EQ(beta->get_note_id(note)->get_text(), "alpha 1");

        // Apart: alpha's edit stays on alpha (its share is away).
        ASSERT_EQ(WZLocalService::set_syncdir(m_root + "/gone/share"), WZErrC_ok);
        edit(*alpha, "alpha", "alpha's edit");
        ASSERT_EQ(WZLocalService::set_syncdir(m_share), WZErrC_ok);
        edit(*beta, "beta", "beta's edit");
        std::string text;
        ASSERT_EQ(beta->export_db("", &text, false, beta->get_app_type()), WZErrC_ok);
        list_copy("beta", c.forged(text));

        m_clock.advance(10);
        as_host("alpha");
        ASSERT_TRUE(has_news(*alpha));
        ASSERT_EQ(alpha->pull_all(/*allowReplace=*/!alpha->needs_save()), WZErrC_ok);
        EXPECT_EQ(alpha->get_note_id(note)->get_text(), "beta's edit");
        EXPECT_EQ(alpha->replaced_changes(), 1);
        const std::string details = alpha->get_external_no(0)->get_details();
        EXPECT_NE(details.find("replaced by later changes of another device: note \"alpha's edit\""), std::string::npos)
            << details;
    }
}

// One order of versions. A small history of one note on three or four
// hosts (one clock ahead, one host away, a real conflict), then every order
// in which the hosts come back and meet the others' copies: the same
// version stands on every host, the host whose edit lost the conflict is
// told once and nobody else. The expectations come from the test's own
// model of the order: an edit's place is the later of its maker's clock
// and the place of the version its host held, counting on from that place
// when the clock is not past it (at the bounds of a place it stays there);
// then the edit made after seeing the other, the maker's clock, then its
// name.
class OneOrder : public EditsApart
{
protected:
    // The bounds of a place, its time in whole seconds after the creation.
    static constexpr long C_MaxAt = static_cast<long>(WZDBVersion::C_MaxPlaceAt / 1000000);
    static constexpr int C_MaxCount = WZDBVersion::C_MaxCount;
    struct Place
    {
        long at = 0;
        int count = 0;
        long made = 0;
        std::string host;
        std::string value;
        // The values of the edits it was made after seeing.
        std::set<std::string> after;
        bool operator<(const Place& other) const
        {
            if (std::tie(at, count) != std::tie(other.at, other.count))
                return std::tie(at, count) < std::tie(other.at, other.count);
            const bool seen = after.count(other.value) != 0;
            if (seen != (other.after.count(value) != 0))
                return !seen;
            return std::tie(made, host) < std::tie(other.made, other.host);
        }
    };

    // A new history: alpha makes the note, every host takes it.
    void start(const std::vector<std::string>& hosts, const std::map<std::string, long>& ahead)
    {
        new_round();
        m_hosts.clear();
        m_offset = ahead;
        m_real = 0;
        m_start = WZDateUtils::now();
        m_held.clear();
        m_copy.clear();
        m_made.clear();
        m_order = hosts;
        at(hosts[0], 0);
        m_hosts[hosts[0]] = document(hosts[0], 0);
        ASSERT_EQ(m_hosts[hosts[0]]->add_note("500"), WZErrC_ok);
        ASSERT_EQ(m_hosts[hosts[0]]->save(true, false, false), WZErrC_ok);
        m_note = m_hosts[hosts[0]]->get_note_no(0)->get_id();
        m_noteMade = m_hosts[hosts[0]]->get_note_no(0)->get_create_time();
        Place made;
        made.at = m_real + m_offset[hosts[0]];
        made.value = "500";
        m_copy[hosts[0]] = made;
        m_made["500"] = made;
        for (size_t i = 1; i < hosts.size(); ++i)
            join(hosts[i]);
        for (const std::string& host : hosts)
            m_held[host] = made;
    }
    // The host edits, seeing what it holds; away, its copy waits. The value
    // C_Deleted deletes the note: a version like any other.
    void set(const std::string& host, long seconds, const std::string& value, bool away = false)
    {
        if (value == C_Deleted)
            remove(host, seconds, away);
        else
            edit(host, seconds, value, away);
        // The clock as the host places and dates its changes: held back
        // by m_hold where its verdict holds it.
        const long clock = m_real + m_offset[host] - m_hold[host];
        Place& held = m_held[host];
        Place made;
        made.at = held.at >= clock ? held.at : clock;
        made.count = held.at >= clock ? held.count + 1 : 0;
        // (A count carries into the time a microsecond on, which this
        // model of whole seconds does not reach: only both bounds at once.)
        if (made.count > C_MaxCount) {
            EXPECT_EQ(made.at, C_MaxAt);
            made.count = C_MaxCount;
        }
        made.made = clock;
        made.host = host;
        made.value = value;
        made.after = held.after;
        made.after.insert(held.value);
        held = made;
        m_made[value] = made;
        if (!away)
            m_copy[host] = made;
    }
    void remove(const std::string& host, long seconds, bool away)
    {
        at(host, seconds);
        WZDatabase& db = *m_hosts[host];
        if (away)
            ASSERT_EQ(WZLocalService::set_syncdir(m_root + "/gone/share"), WZErrC_ok);
        ASSERT_EQ(db.delete_note(held_note(db)->get_id()), WZErrC_ok);
        ASSERT_EQ(db.save(/*push=*/true, false, false), WZErrC_ok);
        ASSERT_EQ(WZLocalService::set_syncdir(m_share), WZErrC_ok);
    }
    // The host moves the note to another id of its document, as a merge
    // does when a copy brings another object under the note's id: its own
    // bookkeeping, no version of anyone's. Away, its copy waits.
    void renumber(const std::string& host, long seconds, bool away = false)
    {
        at(host, seconds);
        WZDatabase& db = *m_hosts[host];
        if (away)
            ASSERT_EQ(WZLocalService::set_syncdir(m_root + "/gone/share"), WZErrC_ok);
        ASSERT_EQ(db.change_id(*held_note(db), db.allocate_id()), WZErrC_ok);
        ASSERT_EQ(db.save(/*push=*/true, false, false), WZErrC_ok);
        ASSERT_EQ(WZLocalService::set_syncdir(m_share), WZErrC_ok);
    }
    // The note as the document holds it, under whichever id: found by its
    // creation.
    WZDBObject* held_note(WZDatabase& db) const { return db.get_object_by_createid(m_note, m_noteMade); }
    // Its text, or C_Deleted.
    std::string value_on(WZDatabase& db) const
    {
        WZDBObject* note = held_note(db);
        if (note == nullptr)
            return "(none)";
        if (note->get_obj_state() == WZDBObject::E_Deleted)
            return C_Deleted;
        const WZDBNote* text = dynamic_cast<const WZDBNote*>(note);
        return text != nullptr ? text->get_text() : "(not a note)";
    }
    // The host's copy on the share with the marks of the note's record
    // changed: its place (time in microseconds and count, as `place` makes
    // them of the ones written) and, unless empty, its installation, its
    // maker's clock ("MW") and a claim: every other host of the history
    // named as included at that key, beside the host's own change; summed
    // again, as the program that forged it sums its text.
    void forge_copy(const std::string& host,
                    const std::function<std::pair<long long, long long>(long long, long long)>& place,
                    const std::string& device, const std::string& madeAt, const std::string& claim = "")
    {
        const std::string path = m_share + "/" + host + "@" + C_File;
        std::string forged;
        std::vector<std::string> record;
        int changed = 0;
        for (const std::string& line : wztest::lines_of(wztest::read_file(path))) {
            record.push_back(line);
            if (line != "}")
                continue;
            const bool note = std::find(record.begin(), record.end(), "!WZDBObject+I!" + std::to_string(m_note))
                              != record.end();
            const auto mv = std::find_if(record.begin(), record.end(), [](const std::string& field) {
                return field.rfind("!WZDBObject+MV!", 0) == 0 && field.find(';') != std::string::npos;
            });
            if (note && mv != record.end()) {
                const size_t semi = mv->find(';');
                const size_t dot = mv->find('.', semi);
                const size_t dot2 = mv->find('.', dot + 1);
                const auto made = place(std::stoll(mv->substr(semi + 1, dot - semi - 1)),
                                        std::stoll(mv->substr(dot + 1, dot2 - dot - 1)));
                std::string list = mv->substr(0, semi);
                if (!claim.empty()) {
                    const std::string prefix = "!WZDBObject+MV!";
                    const size_t own = list.find(host + ":", prefix.size());
                    ASSERT_NE(own, std::string::npos) << *mv;
                    list = prefix + list.substr(own, list.find(',', own) - own);
                    for (const std::string& other : m_order)
                        if (other != host)
                            list += "," + other + ":" + claim;
                }
                *mv = list + ";" + std::to_string(made.first) + "." + std::to_string(made.second) + "."
                      + (device.empty() ? mv->substr(dot2 + 1) : device);
                if (!madeAt.empty()) {
                    const auto mw = std::find_if(record.begin(), record.end(), [](const std::string& field) {
                        return field.rfind("!WZDBObject+MW!", 0) == 0;
                    });
                    if (mw != record.end())
                        *mw = "!WZDBObject+MW!" + madeAt;
                    else
                        record.insert(std::find_if(record.begin(), record.end(),
                                                   [](const std::string& field) {
                                                       return field.rfind("!WZDBObject+MV!", 0) == 0;
                                                   }),
                                      "!WZDBObject+MW!" + madeAt);
                }
                ++changed;
            }
            for (const std::string& field : record)
                forged += field + "\n";
            record.clear();
        }
        ASSERT_EQ(changed, 1) << "the note's record";
        list_copy(host, wztest::resummed(forged));
    }
    // The host takes every copy there is, and sends its own.
    void take(const std::string& host)
    {
        sync(host);
        for (const auto& copy : m_copy)
            if (m_held[host] < copy.second)
                m_held[host] = copy.second;
        m_copy[host] = m_held[host];
    }
    // From the history's end, every order in which the hosts run a cycle,
    // each meeting the others' copies in every order (with four hosts, the
    // others in their order or the reverse, the same for every host; the
    // fifth permutation of three is the reverse): a cycle merges each copy
    // in turn as a pull does, tells when all are met and sends its copy.
    // Then every host once more. Expected: the model's last version
    // everywhere; told, the host whose edit has the lower place of the two
    // in conflict, once (none without a conflict: otherSide empty).
    void meet_in_every_order(const std::string& oneSide, const std::string& otherSide)
    {
        Place top;
        for (const auto& made : m_made)
            if (top < made.second)
                top = made.second;
        std::string loser;
        if (!otherSide.empty()) {
            const Place a = m_made[oneSide];
            const Place b = m_made[otherSide];
            loser = a < b ? a.host : b.host;
        }

        std::map<std::string, std::string> docs;
        std::map<std::string, std::string> copies;
        std::map<std::string, int> toldBefore;
        for (const std::string& host : m_order) {
            as_host(host);
            WZDatabase& db = *m_hosts[host];
            ASSERT_EQ(db.export_db("", &docs[host], false, db.get_app_type()), WZErrC_ok);
            copies[host] = wztest::read_file(m_share + "/" + host + "@" + C_File);
            ASSERT_FALSE(copies[host].empty()) << host;
            toldBefore[host] = db.replaced_changes();
        }
        std::vector<std::string> hosts = m_order;
        std::sort(hosts.begin(), hosts.end());
        // The orders of the others a host meets: index p of the
        // permutations of the others (in their sorted order).
        const auto others_of = [&](const std::string& host, int p) {
            std::vector<std::string> others;
            for (const std::string& other : m_order)
                if (other != host)
                    others.push_back(other);
            std::sort(others.begin(), others.end());
            for (int i = 0; i < p; ++i)
                std::next_permutation(others.begin(), others.end());
            return others;
        };
        int orders = 0;
        do {
            const int combos = hosts.size() == 3 ? 8 : 2;
            for (int combo = 0; combo < combos; ++combo) {
                std::string name = "copy orders " + std::to_string(combo) + ", hosts";
                for (const std::string& host : hosts)
                    name += " " + host;
                SCOPED_TRACE(name);
                ++orders;
                std::map<std::string, std::unique_ptr<MergingDatabase>> dbs;
                std::map<std::string, std::string> now = copies;
                // Each host's document as the history left it, in memory.
                for (const std::string& host : hosts) {
                    as_host(host);
                    dbs[host].reset(new MergingDatabase);
                    ASSERT_EQ(dbs[host]->load("", false, "", false, false, false), WZErrC_ok) << host;
                    std::istringstream is(docs[host]);
                    ASSERT_EQ(dbs[host]->read(is, false, false), WZErrC_ok) << host;
                }
                const auto cycle = [&](size_t h, int p) {
                    const std::string& host = hosts[h];
                    as_host(host);
                    MergingDatabase& db = *dbs[host];
                    std::string details;
                    for (const std::string& other : others_of(host, p)) {
                        std::string why;
                        std::unique_ptr<WZDatabase> copy = db.read_copy(now[other], why);
                        ASSERT_TRUE(copy) << why;
                        ASSERT_EQ(db.merge_copy(*copy, WZDateUtils::blank_date(), WZDateUtils::blank_date(), details),
                                  WZErrC_ok);
                    }
                    db.tell_lost_changes(details);
                    ASSERT_EQ(db.export_db("", &now[host], false, db.get_app_type()), WZErrC_ok);
                };
                for (size_t h = 0; h < hosts.size(); ++h)
                    cycle(h, hosts.size() == 3 ? (combo >> h) & 1 : combo * 5);
                for (size_t h = 0; h < hosts.size(); ++h)
                    cycle(h, 0);
                for (const std::string& host : hosts) {
                    SCOPED_TRACE("on " + host);
                    MergingDatabase& db = *dbs[host];
                    EXPECT_EQ(value_on(db), top.value);
                    EXPECT_EQ(toldBefore[host] + db.replaced_changes(), host == loser ? 1 : 0);
                }
            }
        } while (std::next_permutation(hosts.begin(), hosts.end()) && !HasFatalFailure());
        EXPECT_EQ(orders, hosts.size() == 3 ? 6 * 8 : 24 * 2);
    }

    // The value of a deletion in the model.
    const std::string C_Deleted = "(deleted)";
    WZDate m_noteMade;
    std::map<std::string, Place> m_held;
    std::map<std::string, Place> m_copy;
    // Every edit made, by its value.
    std::map<std::string, Place> m_made;
    std::vector<std::string> m_order;
    // How far a host known to run ahead is held back (seconds).
    std::map<std::string, long> m_hold;
};

TEST_F(OneOrder, EveryOrderOfMeetingTheCopiesEndsInOneVersionAndTellsOnlyTheLoser)
{
    const long hour = 3600;
    // Beta's edit, built upon by alpha; carol's made apart; alpha takes it
    // (a real conflict) and edits again; beta is away from then on. Beta's
    // clock may be ahead or slow: a reference never holds back a clock that
    // is not ahead of every other.
    const struct
    {
        const char* name;
        long betaAhead;
        bool dave; // takes beta's edit, then is away: the old edit comes back through it
    } rows[] = {
        {"right clocks", 0, false},
        {"beta 1 h ahead", hour, false},
        {"beta 10 min ahead, dave held only beta's edit", 600, true},
        {"beta 2 h slow", -2 * hour, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> hosts{"alpha", "beta", "carol"};
        if (row.dave)
            hosts.push_back("dave");
        start(hosts, {{"beta", row.betaAhead}});
        set("beta", 10, "501");
        take("alpha");
        if (row.dave)
            take("dave");
        set("alpha", 10, "502");
        set("carol", 10, "503");
        take("alpha");
        set("alpha", 10, "504");
        meet_in_every_order("502", "503");
    }
    // d01's clock 10 min ahead: d02 takes its edit and edits; zz, apart
    // and right, edits 25 s after d02. d02's edit comes after d01's, which
    // comes after zz's by the clocks: d02's stands and zz is told.
    start({"d02", "d01", "zz"}, {{"d01", 600}});
    set("d01", 10, "1001");
    take("d02");
    set("d02", 10, "1002");
    set("zz", 25, "5000");
    meet_in_every_order("1002", "5000");
}

// The loser's own version comes back in another host's copy: bob's edit,
// taken by cid, who edits it; ann, away since before bob's edit, edits 25 s
// after cid, so that ann's edit stands. A host that took cid's edit (bob
// himself, or dee, who took bob's edit and was away until the others
// edited) sends a copy that merely holds cid's version, which cid may meet
// after ann's: it includes nothing cid lost, and cid is still told.
TEST_F(OneOrder, ACopyHoldingTheLosersOwnVersionMetAfterTheWinnerStillTellsTheLoser)
{
    const struct
    {
        const char* name;
        long bobBehind;
        bool dee;
    } rows[] = {
        {"three hosts, bob holds cid's edit", 0, false},
        {"four hosts, dee away after bob's edit", 0, true},
        {"four hosts, bob's clock 10 min behind", 600, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> hosts{"bob", "ann", "cid"};
        if (row.dee)
            hosts.push_back("dee");
        start(hosts, {{"bob", -row.bobBehind}});
        set("bob", 10, "1001");
        if (row.dee)
            take("dee");
        take("cid");
        set("cid", 10, "1002");
        if (!row.dee)
            take("bob");
        set("ann", 25, "5000", /*away=*/true);
        meet_in_every_order("1002", "5000");
    }
}

// A deletion is a version like any edit: of a deletion and an edit made
// apart, the later stands on every host and only the host whose change it
// replaced is told. A host that merely moved the note to another id of its
// document (a merge does so when a copy brings another object under the
// note's id) changed nothing of it: moved before or after a deletion made
// apart, it is never told and never brings the note back.
TEST_F(OneOrder, ADeletionIsOrderedAsAnEditAndOnlyAChangeMadeHereThatItReplacedIsTold)
{
    const struct
    {
        const char* name;
        std::function<void()> history;
        std::string oneSide;
        std::string otherSide; // empty: no conflict, nobody told
    } rows[] = {
        {"beta deletes, carol edits apart 20 s later",
         [this] {
             set("beta", 10, C_Deleted);
             set("carol", 20, "carol's edit", /*away=*/true);
         },
         "(deleted)", "carol's edit"},
        {"carol edits, beta deletes apart 20 s later",
         [this] {
             set("carol", 10, "carol's edit", /*away=*/true);
             set("beta", 20, C_Deleted);
         },
         "(deleted)", "carol's edit"},
        {"carol moves the note, beta deletes it apart 20 s later",
         [this] {
             renumber("carol", 10, /*away=*/true);
             set("beta", 20, C_Deleted);
         },
         "(deleted)", ""},
        {"beta deletes the note, carol moves it apart 20 s later",
         [this] {
             set("beta", 10, C_Deleted);
             renumber("carol", 20, /*away=*/true);
         },
         "(deleted)", ""},
        {"carol moves the note, alpha edits it apart 20 s later",
         [this] {
             renumber("carol", 10, /*away=*/true);
             set("alpha", 20, "alpha's edit");
         },
         "alpha's edit", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start({"alpha", "beta", "carol"}, {});
        row.history();
        meet_in_every_order(row.oneSide, row.otherSide);
    }
}

// A chain of forty hosts, the first one's clock ahead: each host takes the
// copy of the one before (in a share of its own) and edits. Then the first
// host, one in the middle and the last meet every copy (the last listed
// first, so that an older program would meet the chain's end before the
// hosts between): the chain's end stands on each and nobody is told.
TEST_F(OneOrder, TheEndOfAChainOfFortyHostsStandsWhereverTheFirstOnesClockIs)
{
    for (const long ahead : {5 * 3600L}) {
        SCOPED_TRACE("the first clock " + std::to_string(ahead) + " s ahead");
        new_round();
        m_hosts.clear();
        m_offset.clear();
        m_real = 0;
        m_start = WZDateUtils::now();
        std::vector<std::string> hosts;
        for (int i = 0; i < 40; ++i)
            hosts.push_back((i < 10 ? "c0" : "c") + std::to_string(i));
        m_offset[hosts[0]] = ahead;
        std::vector<std::string> copies;
        const auto edit_and_send = [&](const std::string& host, const std::string& share) {
            at(host, 5);
            WZDatabase& db = *m_hosts[host];
            ASSERT_EQ(db.edit_object(m_note, false, -1), WZErrC_ok);
            db.get_note_id(m_note)->set_text(host);
            ASSERT_EQ(db.commit_object(m_note, "Edit"), WZErrC_ok);
            ASSERT_EQ(db.save(/*push=*/true, false, false), WZErrC_ok);
            copies.push_back(wztest::read_file(share + "/" + host + "@" + C_File));
            ASSERT_FALSE(copies.back().empty()) << host;
        };
        for (size_t i = 0; i < hosts.size(); ++i) {
            const std::string share = m_root + "/link-" + std::to_string(i);
            ASSERT_EQ(wz_create_dir(share, true), WZErrC_ok);
            ASSERT_EQ(WZLocalService::set_syncdir(share), WZErrC_ok);
            if (i > 0)
                list_copy(hosts[i - 1], copies.back());
            at(hosts[i], 10);
            m_hosts[hosts[i]] = document(hosts[i], 0);
            WZDatabase& db = *m_hosts[hosts[i]];
            if (i == 0) {
                ASSERT_EQ(db.add_note("100"), WZErrC_ok);
                ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
                m_note = db.get_note_no(0)->get_id();
            } else {
                ASSERT_TRUE(has_news(db));
                ASSERT_EQ(db.pull_all(/*allowReplace=*/true), WZErrC_ok);
                ASSERT_EQ(db.get_note_id(m_note)->get_text(), hosts[i - 1]) << hosts[i];
            }
            edit_and_send(hosts[i], share);
            if (HasFatalFailure())
                return;
        }
        const std::string share = m_root + "/all";
        ASSERT_EQ(wz_create_dir(share, true), WZErrC_ok);
        ASSERT_EQ(WZLocalService::set_syncdir(share), WZErrC_ok);
        for (size_t i = hosts.size(); i-- > 0;)
            list_copy(hosts[i], copies[i]);
        for (const std::string& host : {hosts[0], hosts[20], hosts[39]}) {
            SCOPED_TRACE("on " + host);
            at(host, 10);
            WZDatabase& db = *m_hosts[host];
            ASSERT_TRUE(has_news(db));
            ASSERT_EQ(db.pull_all(/*allowReplace=*/!db.needs_save()), WZErrC_ok);
            EXPECT_EQ(db.get_note_id(m_note)->get_text(), hosts[39]);
            EXPECT_EQ(db.replaced_changes(), 0) << db.get_external_no(0)->get_details();
        }
        ASSERT_EQ(WZLocalService::set_syncdir(m_share), WZErrC_ok);
    }
}

// Beta and carol edit apart, carol 20 s later; alpha takes carol's edit;
// then beta's copy reaches the others claiming a change of carol's that
// carol never made. Whatever it claims, every host ends on carol's later
// edit, and beta, whose edit it replaced, is told once.
TEST_F(OneOrder, ACopyClaimingAChangeNeverMadeLeavesEveryHostOnOneVersion)
{
    start({"alpha", "beta", "carol"}, {});
    set("beta", 10, "41", /*away=*/true);
    set("carol", 20, "42");
    take("alpha");
    ASSERT_EQ(m_hosts["alpha"]->get_note_id(m_note)->get_text(), "42");
    std::string text;
    as_host("beta");
    ASSERT_EQ(m_hosts["beta"]->export_db("", &text, false, m_hosts["beta"]->get_app_type()), WZErrC_ok);
    std::string forged;
    int claims = 0;
    for (const std::string& line : wztest::lines_of(text)) {
        const size_t tag = line.find("MV!");
        if (line.empty() || line[0] != '!' || tag == std::string::npos
            || line.find("beta:", tag) == std::string::npos) {
            forged += line + "\n";
            continue;
        }
        const size_t order = line.find(';', tag);
        const size_t end = order == std::string::npos ? line.size() : order;
        forged += line.substr(0, end) + ",carol:999999999999" + line.substr(end) + "\n";
        ++claims;
    }
    ASSERT_GT(claims, 0);
    // Summed, as the program that wrote the claim sums its text.
    list_copy("beta", wztest::resummed(forged));
    for (const std::string& host : {"alpha", "carol", "beta", "alpha", "carol", "beta", "alpha", "carol"})
        sync(host);
    for (const std::string& host : {"alpha", "beta", "carol"}) {
        SCOPED_TRACE("on " + host);
        EXPECT_EQ(m_hosts[host]->get_note_id(m_note)->get_text(), "42");
        EXPECT_EQ(m_hosts[host]->replaced_changes(), host == std::string("beta") ? 1 : 0);
    }
}

// Alpha's copy reaches the others with the place of its last edit moved:
// an hour on (where beta's next edit, made after seeing it, counts on from
// it), with its count at the largest a place holds or past it, or its time
// past any the program makes. Beta takes it and edits; carol, back late,
// meets both. Beta's edit stands on every host and nobody is told: a count
// never overflows, and a place no program makes is no place.
TEST_F(OneOrder, APlaceReadFromACopyIsBoundedAndTheNextEditStands)
{
    const struct
    {
        const char* name;
        std::string at; // "": an hour after the place written
        std::string count;
    } rows[] = {
        {"the largest count a place holds", "", "1000000000"},
        {"a count past it", "", "1000000001"},
        {"the largest int", "", "2147483647"},
        {"the largest int of 64 bits", "", "9223372036854775807"},
        {"a time past any the program makes", "9223372036854775807", "0"},
        {"a time before the creation", "-5", "0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start({"alpha", "beta", "carol"}, {});
        set("carol", 10, "1", /*away=*/true);
        set("alpha", 10, "2");
        std::string text;
        as_host("alpha");
        ASSERT_EQ(m_hosts["alpha"]->export_db("", &text, false, m_hosts["alpha"]->get_app_type()), WZErrC_ok);
        std::string forged;
        int places = 0;
        for (const std::string& line : wztest::lines_of(text)) {
            const size_t mv = line.find("MV!");
            const size_t semi = mv == std::string::npos ? mv : line.find(';', mv);
            if (line.empty() || line[0] != '!' || semi == std::string::npos) {
                forged += line + "\n";
                continue;
            }
            const size_t dot = line.find('.', semi);
            const size_t device = line.find('.', dot + 1);
            ASSERT_NE(device, std::string::npos) << line;
            const long long at = std::stoll(line.substr(semi + 1, dot - semi - 1));
            const std::string newAt = row.at.empty() ? std::to_string(at + 3600LL * 1000000) : row.at;
            forged += line.substr(0, semi + 1) + newAt + "." + row.count + line.substr(device) + "\n";
            ++places;
        }
        ASSERT_GT(places, 0);
        list_copy("alpha", wztest::resummed(forged));
        sync("beta");
        ASSERT_EQ(m_hosts["beta"]->get_note_id(m_note)->get_text(), "2");
        edit("beta", 10, "3", /*away=*/false);
        for (const std::string& host : {"alpha", "carol", "beta", "alpha", "carol"})
            sync(host);
        for (const std::string& host : {"alpha", "beta", "carol"}) {
            SCOPED_TRACE("on " + host);
            EXPECT_EQ(m_hosts[host]->get_note_id(m_note)->get_text(), "3");
            EXPECT_EQ(m_hosts[host]->replaced_changes(), host == std::string("carol") ? 1 : 0);
        }
    }
}

// Alpha's copy reaches the others with its note's place forged at both
// bounds a place is read within, naming the device and the clock that win
// every tie ("~~~~~~~~", the last year a date holds), and with its included
// list also naming every other host at a change none made
// (9000000000000000000); carol edited apart before. Beta and dave then each
// edit three times, each after taking the other's edit, while alpha's
// forged copy stays on the share: every one of their edits comes later, as
// on the control row (the copy as written), and the last stands on every
// host whatever the order they meet in; only carol, whose edit lost, is
// told. A place past its maker's stamp is read at the stamp (in the model
// too), and a claim decides no edit made after it.
TEST_F(OneOrder, APlaceForgedAtTheBoundsDecidesNoEditMadeAfterSeeingIt)
{
    const WZDate lastDay(WZDate::C_MaxStoredYear, 365, 0, 0, WZDate::C_GMT);
    const struct
    {
        const char* name;
        bool forged;
        std::string claim;
    } rows[] = {
        {"as written", false, ""},
        {"forged at the bounds", true, ""},
        {"forged at the bounds, every other host claimed", true, "9000000000000000000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start({"alpha", "beta", "carol", "dave"}, {});
        set("carol", 10, "c", /*away=*/true);
        set("alpha", 10, "a");
        if (row.forged) {
            forge_copy(
                "alpha",
                [](long long, long long) { return std::make_pair(WZDBVersion::C_MaxPlaceAt, 1LL * C_MaxCount); },
                "~~~~~~~~", wzdb_date_text(lastDay + WZDuration(86399)), row.claim);
            // Read at alpha's stamp: its clock when it edited.
            Place& copy = m_copy["alpha"];
            copy.count = C_MaxCount;
            copy.made = std::numeric_limits<long>::max();
            m_made["a"] = copy;
        }
        for (int edit = 1; edit <= 3; ++edit)
            for (const std::string host : {"beta", "dave"}) {
                take(host);
                set(host, 10, host + " " + std::to_string(edit));
            }
        meet_in_every_order("c", "a");
    }
}

// Alpha edits and carol, away, edits 20 s later; alpha's copy reaches the
// others with its note's place taken from alpha's clock (count 0) moved a
// year on, or counted on (count 1) from a place 3170 years on. No place
// lies past its maker's stamp: it is read at alpha's stamp, so carol's
// later edit stands on every host whatever the order they meet in, and
// alpha is told.
TEST_F(OneOrder, APlaceAheadOfItsMakersClockDecidesNoEditMadeApartLater)
{
    const long long year = 365LL * 86400 * 1000000;
    const struct
    {
        const char* name;
        long long ahead;
        int count;
    } rows[] = {
        {"count 0, a year on", year, 0},
        {"count 1, 3170 years on", 3170 * year, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start({"alpha", "beta", "carol"}, {});
        set("alpha", 10, "a");
        forge_copy(
            "alpha", [&](long long at, long long) { return std::make_pair(at + row.ahead, 1LL * row.count); }, "", "");
        m_copy["alpha"].count = row.count;
        m_made["a"] = m_copy["alpha"];
        set("carol", 20, "c", /*away=*/true);
        meet_in_every_order("a", "c");
    }
}

// A fast creator: alpha's clock runs ahead, each host is a device of its
// own and each step a new run. Beta makes the document; erin (in the last
// row) joins and is put away for four days; carol and alpha join; alpha
// writes, beta and carol take it and write, so that alpha's next look finds
// it ahead of every device that wrote lately and holds it back (to an hour
// past the true time, and the minutes between alpha's write and theirs,
// which the row's margin leaves out of the model). Alpha makes the note,
// beta and carol take it, alpha edits it (at the share, or in a run that
// reaches nothing, held as its last run was), and carol, away, edits it
// later by the true clock. Carol's edit stands on every host whatever the
// order they meet in, and only alpha is told.
// (A suite of its own: the model's orders take long.)
class OneOrderHeldClock : public OneOrder
{};

TEST_F(OneOrderHeldClock, AFastCreatorIsHeldBackAtTheShareOfflineAndBesideAnUnusedDevice)
{
    const long hour = WZReferenceClock::C_AheadLimitSecs;
    const cloudtest::ReferenceReset reset;
    const struct
    {
        const char* name;
        long ahead;
        bool offline;
        bool unused;
        long carolLater; // carol's edit after alpha's, by the true clock
        // Alpha's clock set right the next day, and alpha's edit (offline)
        // this far after carol's instead.
        bool setRight;
        long alphaLater;
    } rows[] = {
        {"five years ahead, alpha edits at the share", 5 * 365 * 86400L, false, false, 2 * hour, false, 0},
        {"five years ahead, alpha edits offline", 5 * 365 * 86400L, true, false, 2 * hour, false, 0},
        {"two hours ahead, erin unused for four days", 2 * hour, false, true, 90 * 60, false, 0},
        {"two hours ahead, set right the next day, alpha edits offline 20 s after carol", 2 * hour, true, false, 0,
         true, 20},
        {"five hours ahead, set right the next day, alpha edits offline 3 h after carol", 5 * hour, true, false, 0,
         true, 3 * hour},
        {"five hours ahead, set right the next day, alpha edits at the share 20 s after carol", 5 * hour, false, false,
         0, true, 20},
    };
    m_ownRuns = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> hosts{"beta", "carol", "alpha"};
        if (row.unused)
            hosts.insert(hosts.begin() + 1, "erin");
        new_round();
        m_hosts.clear();
        m_kept.clear();
        m_runHost.clear();
        m_offset = {{"alpha", row.ahead}};
        m_hold.clear();
        m_real = 0;
        m_start = WZDateUtils::now();
        m_held.clear();
        m_copy.clear();
        m_made.clear();
        m_order = hosts;
        at("beta", 0);
        m_hosts["beta"] = document("beta", 0);
        for (size_t i = 1; i < hosts.size(); ++i) {
            join(hosts[i]);
            if (hosts[i] == "erin")
                m_real += 4 * 86400;
        }
        for (const std::string host : {"alpha", "beta", "carol"}) {
            sync(host);
            dbtest::add_objects(*m_hosts[host], 1);
            ASSERT_EQ(m_hosts[host]->save(/*push=*/true, false, false), WZErrC_ok) << host;
        }
        sync("alpha");
        ASSERT_EQ(m_hosts["alpha"]->add_note("500"), WZErrC_ok);
        ASSERT_EQ(m_hosts["alpha"]->save(true, false, false), WZErrC_ok);
        m_note = m_hosts["alpha"]->get_note_no(0)->get_id();
        m_noteMade = m_hosts["alpha"]->get_note_no(0)->get_create_time();
        EXPECT_LT(m_noteMade, m_start + WZDuration(m_real + hour + 600)) << "made no later than the hold allows";
        m_hold["alpha"] = row.ahead - hour;
        Place made;
        made.at = m_real + hour;
        made.value = "500";
        m_copy["alpha"] = made;
        m_made["500"] = made;
        m_held["alpha"] = made;
        take("beta");
        take("carol");
        if (!row.setRight) {
            set("alpha", 10, "alpha's edit", row.offline);
            set("carol", row.carolLater, "carol's edit", /*away=*/true);
            meet_in_every_order("alpha's edit", "carol's edit");
            ASSERT_EQ(m_made["alpha's edit"] < m_made["carol's edit"], true) << "the model: carol's edit is later";
            continue;
        }
        // The next day alpha's clock is right: neither held nor told it is
        // wrong, offline or at the share, where the others' entries still
        // show its writes of the day before by its clock then.
        m_real += 86400;
        m_offset["alpha"] = 0;
        m_hold["alpha"] = 0;
        set("carol", 10, "carol's edit", /*away=*/true);
        // What is told of a clock is logged too.
        const int told = count_of(log_text(), "clock of this device");
        set("alpha", row.alphaLater, "alpha's edit", row.offline);
        EXPECT_FALSE(cloudtest::share_judge().ahead()) << "held after the edit";
        sync("alpha");
        EXPECT_FALSE(cloudtest::share_judge().ahead()) << "held at the share";
        EXPECT_EQ(count_of(log_text(), "clock of this device"), told) << "told of its clock";
        meet_in_every_order("carol's edit", "alpha's edit");
        ASSERT_EQ(m_made["carol's edit"] < m_made["alpha's edit"], true) << "the model: alpha's edit is later";
    }
    m_ownRuns = false;
    EXPECT_EQ(
        wzparam()->set_system_value(WZReferenceClock::kept_key(WZLocalService::instance()->index_file_name()), ""),
        WZErrC_ok);
}

// Three or five hosts each start one short session a round: open the
// document, one update cycle (the pull, then the push it leaves due), a
// run, close. Every run reaches every host: each session meets every run
// made before it. Then sessions without a run: once every host has met
// every copy, a session sends no copy.
class ShortSessions : public Copies
{};

TEST_F(ShortSessions, OfThreeOrFiveHostsBringEveryRunToEveryHost)
{
    const std::vector<std::string> names{"alpha", "beta", "carol", "dave", "erin"};
    for (const size_t count : {size_t(3), size_t(5)}) {
        SCOPED_TRACE(std::to_string(count) + " hosts");
        new_round();
        const std::vector<std::string> hosts(names.begin(), names.begin() + static_cast<long>(count));
        for (const std::string& host : hosts) {
            m_clock.advance(10);
            EXPECT_EQ(document(host, 0)->unload(), WZErrC_ok);
        }
        const auto session = [&](const std::string& host, const std::string& run) {
            m_clock.advance(10);
            as_host(host);
            WZDatabase db("T");
            EXPECT_EQ(db.load(m_root + "/" + host + "/" + C_File, false, "", false, false, false), WZErrC_ok);
            has_news(db);
            EXPECT_EQ(db.pull_all(/*allowReplace=*/!db.needs_save()), WZErrC_ok) << host;
            if (db.needs_push())
                EXPECT_EQ(db.save(/*push=*/true, false, false), WZErrC_ok) << host;
            m_clock.advance(30);
            if (!run.empty())
                EXPECT_EQ(db.add_note(run), WZErrC_ok);
            EXPECT_EQ(db.save(/*push=*/true, false, false), WZErrC_ok) << host;
            std::set<std::string> runs;
            for (int i = 0; i < db.get_nnotes(); ++i)
                runs.insert(db.get_note_no(i)->get_text());
            EXPECT_EQ(db.unload(), WZErrC_ok);
            return runs;
        };
        const int rounds = 30;
        std::vector<std::string> made;
        std::map<std::string, std::set<std::string>> held;
        for (int round = 0; round < rounds; ++round)
            for (const std::string& host : hosts) {
                const std::string run = host + " " + std::to_string(round);
                held[host] = session(host, run);
                made.push_back(run);
            }
        // Each host's last session met every run made before it.
        for (size_t h = 0; h < hosts.size(); ++h) {
            const size_t last = made.size() - hosts.size() + h;
            int missing = 0;
            for (size_t i = 0; i <= last; ++i)
                missing += held[hosts[h]].count(made[i]) == 0 ? 1 : 0;
            EXPECT_EQ(missing, 0) << hosts[h];
        }
        for (int round = 0; round < 2; ++round)
            for (const std::string& host : hosts)
                held[host] = session(host, "");
        std::map<std::string, std::string> copies;
        for (const std::string& host : hosts)
            copies[host] = wztest::read_file(m_share + "/" + host + "@" + C_File);
        for (const std::string& host : hosts) {
            EXPECT_EQ(session(host, "").size(), made.size()) << host;
            EXPECT_TRUE(wztest::read_file(m_share + "/" + host + "@" + C_File) == copies[host])
                << host << " sent its copy again with nothing new";
        }
    }
}
