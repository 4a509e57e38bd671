// Practice on several hosts that share one document through a shared
// folder, each host its own document in one process taking turns: the
// planning each host redoes for itself (its session and the runs it plans)
// is no change of the user's, so a merge of it is never told as a change
// made here that was replaced, nor is an exercise another host deleted; a
// change the user made still is. This build beside an earlier one
// (EarlierBuild*: the earlier build's sessions taken from a recorded
// exchange in olderbuilds/, made by its record.sh) loses nothing and tells
// nobody falsely.
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDate/date/wzduration.h"
#include "app/maths/mathsdb.h"
#include "tests/app/mathstest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

const std::string C_File = "Practice.zavozar";

// For the guard's life the registered application is named as the program
// is, so that the shared folder's index has the program's name and the
// program's copies driver reads and writes the same one; the Qt
// application keeps its names, and so the folders it finds.
class NamedAsTheProgram
{
public:
    NamedAsTheProgram()
        : m_before(WZApplication::get_instance())
        , m_managed(WZApplication::is_managed())
        , m_qtNames{QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                    QCoreApplication::organizationName(), QCoreApplication::organizationDomain()}
    {
        static char name[] = "WazeloMaths";
        static char* argv[] = {name, nullptr};
        WZApplication::release_instance();
        m_app.reset(new WZApplication(1, argv, "WazeloMaths", "Wazelo Maths", ".zavozar", "2.0.0",
                                      "WazeloMaths-2-0-0-8", "02-Nov-2022", "Maths", "Wazelo", "wazelo.example", "", "",
                                      "", "", "", ""));
        // The folders stay where they were (the logs among them).
        restore_qt_names();
    }
    ~NamedAsTheProgram()
    {
        WZApplication::release_instance(); // the guard's own, not the slot's
        if (m_before != nullptr)
            WZApplication::register_instance(m_before, m_managed);
        m_app.reset();
    }
    NamedAsTheProgram(const NamedAsTheProgram&) = delete;
    NamedAsTheProgram& operator=(const NamedAsTheProgram&) = delete;

private:
    // The application names the Qt application as it is made.
    void restore_qt_names() const
    {
        QCoreApplication::setApplicationName(m_qtNames[0]);
        QCoreApplication::setApplicationVersion(m_qtNames[1]);
        QCoreApplication::setOrganizationName(m_qtNames[2]);
        QCoreApplication::setOrganizationDomain(m_qtNames[3]);
    }

    WZApplication* m_before;
    bool m_managed;
    QString m_qtNames[4]; // the Qt application's names, which it sets
    std::unique_ptr<WZApplication> m_app;
};

class SharedPractice : public ::testing::Test
{
protected:
    SharedPractice()
        : clock(mathstest::at(2026, 12, 12, 9, 0, 0))
    {
    }
    void SetUp() override
    {
        get_wzerror()->set_errorui(false);
        // The host name and the share are settings: a store that can keep them.
        get_wzerror()->clear_all();
        const std::string config = wztest::temp_dir() + "/practice-copies.cfg";
        wztest::write_file(config, "");
        WZParam::release_instance();
        wztest::install_param("WazeloMaths", "1.0", config);
        m_root = wztest::temp_dir() + "/practice-copies";
        ASSERT_EQ(wz_create_dir(m_root + "/share", /*existing_ok=*/true), WZErrC_ok);
        ASSERT_EQ(WZLocalService::set_syncdir(m_root + "/share"), WZErrC_ok);
    }
    void TearDown() override
    {
        wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, "");
        WZLocalService::instance()->override_host("");
        (void)WZLocalService::set_syncdir("");
        get_wzerror()->clear_all();
        get_wzerror()->set_errorui(true);
    }

    // The process now plays the host.
    MathsDB& as_host(const std::string& host)
    {
        wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, host);
        WZLocalService::instance()->override_host(host);
        WZLocalService::instance()->reset_files();
        std::unique_ptr<MathsDB>& db = m_hosts[host];
        if (!db) {
            db.reset(new MathsDB());
            EXPECT_EQ(db->load(m_root + "/" + host + "/" + C_File, /*create=*/true, "", false, false, false),
                      WZErrC_ok);
            WZExternalDB* added = nullptr;
            // The first host's copy starts the share; the others take it in.
            EXPECT_EQ(db->add_external('l', C_File, /*mode=*/m_hosts.size() == 1 ? 0 : 1, added), WZErrC_ok);
        }
        return *db;
    }
    // One idle update cycle of the host's window a minute on: pull, plan,
    // autosave, as the window's cycle does: every other cycle recalculates
    // fully and saves as the final save (no push).
    void cycle(const std::string& host)
    {
        clock.advance(60);
        MathsDB& db = as_host(host);
        db.has_ext_data();
        db.has_ext_data();
        WZDBManager window(db);
        ASSERT_EQ(window.pull_step(), WZErrC_ok);
        const bool full = m_cycles[host]++ % 2 == 0;
        ASSERT_EQ(db.recalculate(full ? WZDatabase::E_RecalcFull : WZDatabase::E_RecalcPartial), WZErrC_ok);
        ASSERT_EQ(window.do_autosave(/*final=*/full), WZErrC_ok);
    }
    // The host practises: the runs planned for its session, each answered
    // right to the end, then saved with a push.
    void practise(const std::string& host)
    {
        cycle(host);
        MathsDB& db = *m_hosts[host];
        const Session* session = db.current_session();
        ASSERT_NE(session, nullptr);
        for (int i = 0; i < session->get_ngos(); ++i) {
            Go* go = db.get_go_id(session->get_go_no(i));
            if (go == nullptr || go->is_complete())
                continue;
            ASSERT_EQ(db.fill_questions(*go), WZErrC_ok);
            go->restart();
            go->update(true);
            clock.advance(10);
            for (int q = 0; q < go->get_nquestions(); ++q) {
                go->get_question_no(q)->set_answer(go->get_question_no(q)->get_solution());
                go->update(true);
            }
            ASSERT_TRUE(go->is_complete());
            ASSERT_EQ(db.journal_run(), WZErrC_ok);
        }
        ASSERT_EQ(db.save(/*push=*/true, false, false), WZErrC_ok);
    }
    // The host's living exercise (the one there is).
    static Exercise* exercise_of(MathsDB& db)
    {
        for (int i = 0; i < db.get_nobjects(); ++i) {
            Exercise* exercise = dynamic_cast<Exercise*>(db.get_object_by_index(i));
            if (exercise != nullptr && exercise->get_obj_state() != WZDBObject::E_Deleted)
                return exercise;
        }
        return nullptr;
    }
    // The host renames its exercise and saves with a push.
    void rename(const std::string& host, const std::string& name)
    {
        clock.advance(60);
        MathsDB& db = as_host(host);
        Exercise* exercise = exercise_of(db);
        ASSERT_NE(exercise, nullptr);
        const int id = exercise->get_id();
        ASSERT_EQ(db.edit_object(id, false, -1), WZErrC_ok);
        exercise->set_name(name);
        ASSERT_EQ(db.commit_object(id, "Edit"), WZErrC_ok);
        ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
    }
    std::string details(const std::string& host) const { return m_hosts.at(host)->get_merge_details(); }
    // The host gives its exercise the name, making it the first time, and
    // saves with a push.
    void name_exercise(const std::string& host, const std::string& name)
    {
        MathsDB& db = as_host(host);
        if (exercise_of(db) != nullptr) {
            rename(host, name);
            return;
        }
        clock.advance(60);
        auto* exercise = new Exercise();
        exercise->set_type(Exercise::E_TimesTables);
        exercise->set_value(2, true);
        exercise->set_number(exercise->standard_number());
        exercise->set_name(name);
        ASSERT_EQ(db.add_exercise(exercise), WZErrC_ok);
        ASSERT_EQ(db.save(true, false, false), WZErrC_ok);
    }
    // This build (bob and ann, windows that stay open) beside an earlier
    // one (zed, a short session each turn) on one share, renaming the
    // exercise in turn, each after it has met the copies: bob, then ann,
    // then zed. An earlier build may read one copy a session, the first
    // the share's index lists (ann's, which holds every rename before).
    // Zed's sessions are the earlier build's, taken from the copies they
    // left as recorded in olderbuilds/<build> (zed-NN.zavozar); with
    // WZTEST_EARLIER_BUILD naming the build and WZTEST_EARLIER_DRIVER its
    // copies driver, they are run and recorded there instead (see
    // olderbuilds/record.sh). Every turn of this build starts from the name
    // the rename before gave, and nobody of this build is told that a
    // change made here was replaced: each rename was made after the one
    // before it.
    void beside_an_earlier_build(const std::string& build)
    {
        const NamedAsTheProgram named;
        const std::string folder = std::string(WZTEST_SOURCE_DIR) + "/tests/app/olderbuilds/" + build;
        const char* recordFor = std::getenv("WZTEST_EARLIER_BUILD");
        const char* earlierDriver = std::getenv("WZTEST_EARLIER_DRIVER");
        const bool record = recordFor != nullptr && build == recordFor && earlierDriver != nullptr;
        if (record) {
            QDir(QString::fromStdString(folder)).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        }
        const int rounds = 12;
        std::string latest;
        for (int round = 1; round <= rounds; ++round) {
            const std::string number = (round < 10 ? "0" : "") + std::to_string(round);
            for (const std::string host : {"bob", "ann"}) {
                SCOPED_TRACE(host + " " + number);
                if (m_hosts.count(host) != 0) {
                    cycle(host);
                    EXPECT_EQ(exercise_of(*m_hosts[host])->get_name(), latest) << details(host);
                }
                name_exercise(host, host + " " + number);
                latest = host + " " + number;
            }
            SCOPED_TRACE("zed " + number);
            clock.advance(60);
            const std::string copy = folder + "/zed-" + number + ".zavozar";
            if (record) {
                earlier_session(earlierDriver, "zed", "exercise", "zed " + number);
                wztest::write_file(copy, wztest::read_file(m_root + "/share/zed@" + C_File));
            }
            // The copy zed's session left, sent as that host sends it (also
            // when it was just made: this process then sees it at once, as
            // it does in a replay, whatever second the share's index was
            // written in).
            const std::string text = wztest::read_file(copy);
            ASSERT_FALSE(text.empty()) << copy;
            wzparam()->set_system_value(WZApplication::C_CloudHostNameTag, "zed");
            WZLocalService::instance()->override_host("zed");
            WZLocalService::instance()->reset_files();
            ASSERT_EQ(WZLocalService::instance()->send(C_File, text), WZErrC_ok);
            latest = "zed " + number;
        }
        for (int round = 0; round < 2; ++round)
            for (const char* host : {"bob", "ann"}) {
                cycle(host);
                EXPECT_EQ(exercise_of(*m_hosts[host])->get_name(), latest) << host;
            }
        for (const char* host : {"bob", "ann"})
            EXPECT_EQ(m_hosts[host]->replaced_changes(), 0) << host << ": " << details(host);
    }
    // One session of the earlier build's copies driver as the host, at the
    // test's clock, in a home of its own: its pull, then the step
    // ("exercise": the exercise renamed, saved and sent).
    void earlier_session(const std::string& driver, const std::string& host, const std::string& step,
                         const std::string& name)
    {
        const std::string home = m_root + "/" + host + "-home";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home)));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/config"));
        env.insert("XDG_CACHE_HOME", QString::fromStdString(home + "/cache"));
        env.insert("XDG_DATA_HOME", QString::fromStdString(home + "/data"));
        QProcess session;
        session.setProcessEnvironment(env);
        QStringList args{"--maths",
                         QString::fromStdString(home),
                         QString::fromStdString(host),
                         QString::fromStdString(m_root + "/share"),
                         QString::number(WZDateUtils::now().get_time_t()),
                         QString::fromStdString(step)};
        if (!name.empty())
            args << QString::fromStdString(name);
        session.start(QString::fromStdString(driver), args);
        ASSERT_TRUE(session.waitForFinished(120000));
        ASSERT_EQ(session.exitCode(), 0) << session.readAllStandardError().toStdString();
    }
    // The first host's document with one exercise named T1.
    void first_host_with_an_exercise()
    {
        MathsDB& first = as_host("A");
        auto* exercise = new Exercise();
        exercise->set_type(Exercise::E_TimesTables);
        exercise->set_value(2, true);
        exercise->set_number(exercise->standard_number());
        exercise->set_sequence(Exercise::E_InOrder);
        exercise->set_schedule(Exercise::E_EachSession);
        exercise->set_name("T1");
        ASSERT_EQ(first.add_exercise(exercise), WZErrC_ok);
        cycle("A");
    }

    wztest::TestClock clock;
    std::string m_root;
    std::map<std::string, std::unique_ptr<MathsDB>> m_hosts;
    std::map<std::string, int> m_cycles;
};

} // namespace

TEST_F(SharedPractice, HostsThatOnlyPractiseReplaceNoChangeOfAnotherHost)
{
    first_host_with_an_exercise();
    const char* const others[] = {"B", "C", "D", "E"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        for (const char* host : others)
            practise(host);
        // A's window stays open, idle: a cycle for each host's copy and one more.
        for (int i = 0; i <= 4; ++i)
            cycle("A");
        for (const char* host : others)
            cycle(host);
    }
    for (const auto& host : m_hosts) {
        EXPECT_EQ(host.second->replaced_changes(), 0) << host.first << ": " << details(host.first);
        EXPECT_EQ(details(host.first).find("Changes made here replaced"), std::string::npos) << host.first;
    }

    // A change the user made is still told, by its name: A renames the
    // exercise, B renames it later, A takes B's name.
    rename("A", "A's name");
    const std::string renamed = exercise_of(*m_hosts["A"])->get_summary();
    rename("B", "B's name");
    MathsDB& a = *m_hosts["A"];
    for (int i = 0; i <= 4 && a.replaced_changes() == 0; ++i)
        cycle("A");
    EXPECT_EQ(a.replaced_changes(), 1) << details("A");
    EXPECT_NE(details("A").find("replaced by later changes of another device: " + renamed + "."), std::string::npos)
        << details("A");
}

// Two hosts whose clocks are apart: A's right, B's 5 h ahead, then set
// right, then 5 h behind. The exercise is renamed in turn, each host taking
// the other's copy first: the name given last is the name on both hosts,
// and no rename is told as replaced. Two renames made unseen of each other
// end as one of them on both hosts, and the host whose rename was merged
// over is told.
TEST_F(SharedPractice, TheNameGivenLastWinsOnBothHostsWhateverTheirClocks)
{
    const WZDate base = mathstest::at(2026, 12, 12, 9, 0, 0);
    std::map<std::string, long> offset{{"A", 0}, {"B", 5 * 3600}};
    long real = 0;
    // The host's next step, a few minutes on in real time, on its own clock
    // (cycle and rename move it on a minute each).
    const auto on_clock = [&](const std::string& host) {
        real += 300;
        clock.set(base + WZDuration(real + offset[host]));
    };
    on_clock("A");
    first_host_with_an_exercise();
    on_clock("B");
    cycle("B");
    const auto everyone_has = [&](const std::string& name) {
        for (const char* host : {"A", "B"}) {
            on_clock(host);
            cycle(host);
            EXPECT_EQ(exercise_of(*m_hosts[host])->get_name(), name) << host << ": " << details(host);
        }
    };
    const auto rename_after_sync = [&](const std::string& host, const std::string& name) {
        on_clock(host);
        cycle(host);
        rename(host, name);
        everyone_has(name);
    };
    rename_after_sync("A", "A1");
    rename_after_sync("B", "B1");
    rename_after_sync("A", "A2");
    offset["B"] = 0; // B's clock set right
    rename_after_sync("B", "B2");
    rename_after_sync("A", "A3");
    offset["B"] = -5 * 3600; // and set wrong the other way
    rename_after_sync("B", "B3");
    rename_after_sync("A", "A4");
    for (const char* host : {"A", "B"})
        EXPECT_EQ(m_hosts[host]->replaced_changes(), 0) << host << ": " << details(host);

    on_clock("B");
    rename("B", "B unseen");
    on_clock("A");
    rename("A", "A unseen");
    for (int round = 0; round < 2; ++round)
        for (const char* host : {"A", "B"}) {
            on_clock(host);
            cycle(host);
        }
    const std::string kept = exercise_of(*m_hosts["A"])->get_name();
    ASSERT_TRUE(kept == "A unseen" || kept == "B unseen") << kept;
    EXPECT_EQ(exercise_of(*m_hosts["B"])->get_name(), kept);
    const std::string lost = kept == "A unseen" ? "B" : "A";
    EXPECT_EQ(m_hosts[lost]->replaced_changes(), 1) << lost << ": " << details(lost);
    EXPECT_EQ(m_hosts[lost == "A" ? "B" : "A"]->replaced_changes(), 0);
}

// A deletion from another host is no change made here. B and C join A's
// share; a fresh document gives its first session the id A's exercise has,
// so C, taking B's copy in, keeps the exercise under another id. A's window
// starts a new session, sent before the window pulls again, and A, not
// having met the others' latest copies, deletes the exercise (runs refer to
// it: it becomes inactive). B and C had only planned runs of it: every host
// ends with the exercise inactive, and nobody is told that a change made
// there was replaced.
TEST_F(SharedPractice, AnExerciseDeletedOnOneHostIsNoChangeReplacedOnTheOthers)
{
    first_host_with_an_exercise();
    for (const char* host : {"B", "C", "B"})
        cycle(host);
    clock.advance(60);
    MathsDB& a = as_host("A");
    ASSERT_EQ(a.start(), WZErrC_ok);
    ASSERT_EQ(a.save(/*push=*/true, false, false), WZErrC_ok);
    cycle("B");
    cycle("C");
    const int id = exercise_of(a)->get_id();
    ASSERT_NE(exercise_of(*m_hosts["C"])->get_id(), id) << "C holds the exercise under an id of its own";

    clock.advance(60);
    as_host("A");
    ASSERT_EQ(a.delete_exercise(id), WZErrC_ok);
    ASSERT_EQ(a.save(/*push=*/true, false, false), WZErrC_ok);
    for (int round = 0; round < 2; ++round)
        for (const char* host : {"C", "B", "A"})
            cycle(host);
    for (const auto& host : m_hosts) {
        SCOPED_TRACE(host.first);
        const Exercise* exercise = exercise_of(*host.second);
        ASSERT_NE(exercise, nullptr);
        EXPECT_FALSE(exercise->get_active());
        EXPECT_EQ(host.second->replaced_changes(), 0) << details(host.first);
    }
}

// Windows left open with nobody practising, one alone and then two: once
// each has taken what the other's start sent, no update cycle writes the
// document or the copy.
TEST_F(SharedPractice, IdleWindowsWriteNothing)
{
    first_host_with_an_exercise();
    cycle("A"); // the push the first cycle's final save left due
    const std::string copyA = m_root + "/share/A@" + C_File;
    const std::string documentA = m_root + "/A/" + C_File;
    const std::string copy = wztest::read_file(copyA);
    const std::string document = wztest::read_file(documentA);
    for (int i = 0; i < 10; ++i)
        cycle("A");
    EXPECT_EQ(wztest::read_file(copyA), copy) << "one window alone";
    EXPECT_EQ(wztest::read_file(documentA), document) << "one window alone";

    for (int i = 0; i < 2; ++i) {
        cycle("B");
        cycle("A");
    }
    std::map<std::string, std::string> written;
    for (const char* file : {"A/", "B/", "share/A@", "share/B@"})
        written[file] = wztest::read_file(m_root + "/" + file + C_File);
    for (int i = 0; i < 10; ++i) {
        cycle("A");
        cycle("B");
    }
    for (const auto& file : written)
        EXPECT_EQ(wztest::read_file(m_root + "/" + file.first + C_File), file.second) << file.first;
}

TEST_F(SharedPractice, EarlierBuild364350eBesideThisOneLosesNothingAndTellsNobodyFalsely)
{
    beside_an_earlier_build("364350e");
}

TEST_F(SharedPractice, EarlierBuild4494657BesideThisOneLosesNothingAndTellsNobodyFalsely)
{
    beside_an_earlier_build("4494657");
}
