// External copies end to end: two hosts, each its own process with its own
// home folder, host name and clock, sharing one folder or one web drive (a
// stand-in served by this process on 127.0.0.1). Each driver run is one
// short session of a host (see tests/copiesdriver).
#include "tests/LibComms/webstandin.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const long C_Day = 86400;

enum class Target { SharedFolder, WebDrive };

class TwoHosts : public ::testing::TestWithParam<Target>
{
protected:
    void SetUp() override { begin_round(); }

    // A fresh share or drive and fresh hosts (a row of a table starts one).
    void begin_round()
    {
        m_off.clear();
        m_started.clear();
        m_clockNews.clear();
        m_folderNews.clear();
        m_shareOff = 0;
        m_replaced.clear();
        m_root = wztest::temp_dir() + "/endtoend-" + std::to_string(++s_round);
        m_share = m_root + "/share";
        QDir().mkpath(QString::fromStdString(m_share));
        if (GetParam() == Target::WebDrive) {
            m_drive.reset(new wztest::WebStandIn());
            // The mirror folder's file times are the computer's: the hosts'
            // clocks start from now, so that what a host wrote is older than
            // its next session's listing and newer than its last one.
            m_now = QDateTime::currentSecsSinceEpoch();
        }
        m_at = m_now;
    }

    // Runs one session of the host at the clock; the notes it ends with.
    // What the session told the user is kept in m_told.
    std::set<std::string> session(const std::string& host, long clock, const std::string& step,
                                  const std::string& text = "", const QStringList& more = QStringList())
    {
        const std::unique_ptr<QProcess> driver = start_session(host, clock, step, text, more);
        return end_session(*driver, host + " " + step + " " + text);
    }

    // Starts one session of the host at the clock (see session).
    std::unique_ptr<QProcess> start_session(const std::string& host, long clock, const std::string& step,
                                            const std::string& text = "", const QStringList& more = QStringList())
    {
        const std::string home = m_root + "/" + host;
        QDir().mkpath(QString::fromStdString(home));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/config"));
        env.insert("XDG_CACHE_HOME", QString::fromStdString(home + "/cache"));
        env.insert("XDG_DATA_HOME", QString::fromStdString(home + "/data"));
        // The driver keeps its application objects to the end of the process.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        std::unique_ptr<QProcess> driver(new QProcess());
        driver->setProcessEnvironment(env);
        QStringList args;
        if (m_drive)
            args << "--web" << m_drive->base();
        if (m_shareClock)
            args << "--share-clock" << QString::number(m_at + m_shareOff);
        // The computer runs on by the true time between sessions: its days
        // are not made by a program that fakes the clock. A host whose
        // computer started again (m_started) counts from that start.
        const auto started = m_started.find(host);
        if (started == m_started.end())
            args << "--elapsed" << QString::number(m_at);
        else
            args << "--elapsed" << QString::number(m_at - started->second) << "--boot"
                 << QString::fromStdString(host + "-" + std::to_string(started->second));
        if (m_maths)
            args << "--maths";
        args << QStringList{QString::fromStdString(home), QString::fromStdString(host), QString::fromStdString(m_share),
                            QString::number(clock), QString::fromStdString(step)};
        if (!text.empty())
            args << QString::fromStdString(text) << more;
        driver->start(WZTEST_COPIES_DRIVER, args);
        EXPECT_TRUE(driver->waitForStarted(30000));
        return driver;
    }

    // Waits for the session's end; the notes it ends with (see session).
    std::set<std::string> end_session(QProcess& driver, const std::string& what, const std::string& before = "")
    {
        // The loop runs meanwhile: this process answers for the web drive.
        EXPECT_TRUE(wztest::wait_until([&] { return driver.state() == QProcess::NotRunning; }, 120000));
        const std::string out = before + driver.readAllStandardOutput().toStdString();
        EXPECT_EQ(driver.exitCode(), 0) << what << ": " << driver.readAllStandardError().toStdString();
        std::set<std::string> notes;
        m_told.clear();
        m_said.clear();
        m_details.clear();
        m_noteLines = 0;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("note: ", 0) == 0) {
                notes.insert(line.substr(6));
                ++m_noteLines;
            } else if (line.rfind("told: ", 0) == 0) {
                m_told.push_back(line.substr(6));
            } else if (line.rfind("details: ", 0) == 0) {
                m_details.push_back(line.substr(9));
            } else if (line.find(": ") != std::string::npos) {
                m_said[line.substr(0, line.find(": "))] = line.substr(line.find(": ") + 2);
            }
        }
        return notes;
    }

    // Opens a window of the host that stays open the periods given (the
    // driver's step "idle"), taken one by one by window_period.
    std::unique_ptr<QProcess> open_window(const std::string& host, long clock, long periods)
    {
        std::unique_ptr<QProcess> window = start_session(host, clock, "idle", std::to_string(periods));
        EXPECT_EQ(next_line(*window), "ready") << host;
        return window;
    }

    // The window's next update period: whether it wrote its copy or its
    // document. `ask` may ask for more (see the driver's step "idle").
    bool window_period(QProcess& window, const std::string& ask = "")
    {
        window.write(QByteArray::fromStdString(ask + "\n"));
        const std::string line = next_line(window);
        EXPECT_EQ(line.rfind("period ", 0), 0u) << line;
        return line.find("copy 1") != std::string::npos || line.find("save 1") != std::string::npos;
    }

    // Closes the window; the notes it ends with (see session).
    std::set<std::string> close_window(QProcess& window, const std::string& host)
    {
        window.closeWriteChannel();
        return end_session(window, host + " idle", m_windowTold);
    }

    // The next line a window prints (the loop runs meanwhile); what it told
    // the user is kept for its end.
    std::string next_line(QProcess& window)
    {
        for (;;) {
            EXPECT_TRUE(wztest::wait_until(
                [&] { return window.canReadLine() || window.state() == QProcess::NotRunning; }, 120000));
            if (!window.canReadLine())
                return std::string();
            const std::string line = window.readLine().trimmed().toStdString();
            if (line.rfind("told: ", 0) != 0)
                return line;
            m_windowTold += line + "\n";
        }
    }

    // The host's cloud log as its sessions wrote it.
    std::string cloud_log(const std::string& host) const
    {
        std::string text;
        QDirIterator files(QString::fromStdString(m_root + "/" + host), QStringList{"cloud.log"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                text += file.readAll().toStdString();
        }
        return text;
    }

    // The host's web-drive mirror folder.
    std::string mirror(const std::string& host) const
    {
        QDirIterator dirs(QString::fromStdString(m_root + "/" + host), QStringList{"GoogleDrive"}, QDir::Dirs,
                          QDirIterator::Subdirectories);
        return dirs.hasNext() ? dirs.next().toStdString() : std::string();
    }

    // The titles of the drive's files that a host's sessions sent content
    // to (each host signs in with its own token).
    std::set<std::string> uploaded_by(const std::string& host) const
    {
        std::set<std::string> titles;
        const QString prefix = "/upload/drive/v2/files/";
        for (const auto& request : m_drive->requests_to(prefix, "PUT")) {
            if (request.headers.value("authorization") != "Bearer access-" + QByteArray::fromStdString(host))
                continue;
            const QString id = request.path.mid(prefix.size());
            titles.insert(m_drive->files().contains(id) ? m_drive->files()[id].title.toStdString()
                                                        : "?" + id.toStdString());
        }
        return titles;
    }

    // A session of the host `seconds` after the one before by the true
    // clock, the host's clock off by m_off[host]; the web drive's answers
    // carry the true time. What it told of its clock ("The clock(s) of
    // this device ...") is kept in m_clockNews[host]; the exercise it ends
    // with is returned, and the changes it was told were replaced are
    // added to m_replaced[host].
    std::string on(const std::string& host, long seconds, const std::string& step, const std::string& text = "")
    {
        m_at += seconds;
        if (m_drive)
            m_drive->set_date(QDateTime::fromSecsSinceEpoch(m_at, Qt::UTC));
        session(host, m_at + m_off[host], step, text);
        EXPECT_TRUE(m_told.empty()) << host << ": " << m_told.front();
        m_replaced[host] += std::stoi(m_said["replaced"]);
        for (const std::string& line : m_details) {
            if (line.find("of this device") != std::string::npos)
                m_clockNews[host].push_back(line);
            if (line.find("The clock of the shared folder is") != std::string::npos)
                m_folderNews[host].push_back(line);
        }
        return m_said["exercise"];
    }
    // The host renames the exercise `seconds` after the session before
    // while away: the share is missing where it is mounted (the same
    // folder, whose verdict on the clock is kept for it), the web drive
    // answers nothing.
    void away_rename(const std::string& host, long seconds, const std::string& name)
    {
        if (m_drive)
            m_drive->fail_next("/", 503, 1000);
        // The host's own share, missing while it runs (not mounted, say):
        // what an earlier run found there still stands for it.
        const std::string aside = m_share + ".away";
        ASSERT_EQ(std::rename(m_share.c_str(), aside.c_str()), 0);
        m_at += seconds;
        if (m_drive)
            m_drive->set_date(QDateTime::fromSecsSinceEpoch(m_at, Qt::UTC));
        session(host, m_at + m_off[host], "away", name);
        const int back = std::rename(aside.c_str(), m_share.c_str());
        if (m_drive)
            m_drive->clear_failures();
        ASSERT_EQ(back, 0);
    }
    // The chain of TheLaterRenameByTheTrueClockStands... (see there), the
    // host `slow` running slow by each offset in turn.
    void later_rename_stands(const std::string& slow)
    {
        m_maths = true;
        for (const long by : {59 * 60L, 61 * 60L, 2 * 3600L, 5 * 3600L}) {
            SCOPED_TRACE(slow + " slow by " + std::to_string(by) + " s");
            begin_round();
            m_off[slow] = -by;
            on("alpha", 60, "exercise", "K1");
            on("beta", 60, "add", "beta's note");
            on("carol", 60, "add", "carol's note");
            // Alpha's window stays open, a period a minute, while beta
            // writes before each of its looks; carol renames while away,
            // and alpha renames in the window twenty seconds later.
            m_at += 60;
            const long opened = m_at;
            m_windowTold.clear();
            const std::unique_ptr<QProcess> window = open_window("alpha", opened + m_off["alpha"], 4);
            for (long period = 1; period <= 3; ++period) {
                on("beta", 20, "add", "beta " + std::to_string(period));
                m_at = opened + 60 * period;
                if (m_drive)
                    m_drive->set_date(QDateTime::fromSecsSinceEpoch(m_at, Qt::UTC));
                window_period(*window);
            }
            away_rename("carol", 40, "carol 88");
            m_at = opened + 240;
            if (m_drive)
                m_drive->set_date(QDateTime::fromSecsSinceEpoch(m_at, Qt::UTC));
            window_period(*window, "exercise alpha 77");
            close_window(*window, "alpha");
            EXPECT_EQ(m_said["exercise"], "alpha 77");
            for (const std::string& line : m_details)
                if (line.find("of this device") != std::string::npos)
                    m_clockNews["alpha"].push_back(line);
            for (const std::string host : {"carol", "beta", "alpha", "carol", "beta"})
                on(host, 60, "pull");
            for (const std::string host : {"alpha", "beta", "carol"})
                EXPECT_EQ(on(host, 60, "pull"), "alpha 77") << host;
            EXPECT_EQ(m_replaced["carol"], 1);
            EXPECT_EQ(m_replaced["alpha"] + m_replaced["beta"], 0);
            EXPECT_EQ(clock_news("alpha", " ahead of "), 0) << m_clockNews["alpha"].front();
        }
    }
    // Alpha renamed the exercise last; `later`, away, renames it ninety
    // minutes after by the true clock. Once the hosts have pulled in the
    // order given, the later rename stands on every host and only alpha is
    // told that its change was replaced.
    void later_rename_made_apart_stands(const std::string& later, const std::vector<std::string>& order,
                                        const std::vector<std::string>& hosts)
    {
        away_rename(later, 90 * 60, later + "'s rename");
        for (const std::string& host : order)
            on(host, 60, "pull");
        for (const std::string& host : hosts)
            EXPECT_EQ(on(host, 60, "pull"), later + "'s rename") << host;
        for (const std::string& host : hosts)
            EXPECT_EQ(m_replaced[host], host == "alpha" ? 1 : 0) << host;
    }
    // How many of the host's clock lines hold the part.
    long clock_news(const std::string& host, const std::string& part)
    {
        return std::count_if(m_clockNews[host].begin(), m_clockNews[host].end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    std::string m_root;
    std::string m_share;
    std::unique_ptr<wztest::WebStandIn> m_drive;
    // The true clock of the sessions run by on(), each host's clock's offset
    // from it, and what on() kept of each host's sessions.
    long m_at = 0;
    std::map<std::string, long> m_off;
    // The true time each host's computer last started, where it started
    // again during the test.
    std::map<std::string, long> m_started;
    std::map<std::string, std::vector<std::string>> m_clockNews;
    // What on() kept of each host's sessions told of the share's own clock.
    std::map<std::string, std::vector<std::string>> m_folderNews;
    std::map<std::string, int> m_replaced;
    std::vector<std::string> m_told;
    // The sync details the last session ended with (--maths), line by line.
    std::vector<std::string> m_details;
    // Any other "key: value" line of the last session.
    std::map<std::string, std::string> m_said;
    // The notes the last session ended with, a note twice counted twice.
    size_t m_noteLines = 0;
    // The hosts keep the practice document (the driver's --maths).
    bool m_maths = false;
    // The share is on a file server whose clock, the true one (m_at),
    // stamps every copy written there (the driver's --share-clock).
    bool m_shareClock = false;
    // How far that server's clock runs ahead of the true one (seconds).
    long m_shareOff = 0;
    std::string m_windowTold;
    long m_now = 1796000000; // December 2026
    static int s_round;
};

int TwoHosts::s_round = 0;

using Notes = std::set<std::string>;

} // namespace

TEST_P(TwoHosts, AnExerciseAddedOnOneHostAppearsOnTheOtherAfterAPull)
{
    session("alpha", m_now, "add", "exercise 1");
    EXPECT_EQ(session("beta", m_now + 60, "pull"), (Notes{"exercise 1"}));
}

TEST_P(TwoHosts, RunsAddedOnBothHostsMeanwhileAllSurviveOnBoth)
{
    session("alpha", m_now, "add", "exercise 1");
    session("beta", m_now + 60, "pull");
    // Each adds a run before it has seen the other's.
    session("beta", m_now + 100, "unsaved", "run beta");
    session("alpha", m_now + 120, "add", "run alpha");
    session("beta", m_now + 180, "pull"); // its unsaved run is merged with alpha's
    const Notes all{"exercise 1", "run alpha", "run beta"};
    EXPECT_EQ(session("alpha", m_now + 240, "pull"), all);
    EXPECT_EQ(session("beta", m_now + 300, "pull"), all);
    EXPECT_EQ(session("alpha", m_now + 360, "list"), all);
}

TEST_P(TwoHosts, ADeletionStaysDeletedAlsoForAHostBackAfterEightDaysWithAnUnsavedChange)
{
    session("alpha", m_now, "add", "exercise 1");
    session("alpha", m_now + 10, "add", "exercise 2");
    session("beta", m_now + 60, "pull");
    session("alpha", m_now + 120, "delete", "exercise 1");
    EXPECT_EQ(session("beta", m_now + 180, "pull"), (Notes{"exercise 2"}));
    EXPECT_EQ(session("beta", m_now + 240, "list"), (Notes{"exercise 2"})) << "after a restart";

    // Beta goes away with a change it never saved; alpha deletes meanwhile
    // and saves for more than a week.
    session("beta", m_now + 300, "unsaved", "run beta");
    session("alpha", m_now + 360, "delete", "exercise 2");
    for (long day = 1; day <= 8; ++day)
        session("alpha", m_now + day * C_Day, "add", "day " + std::to_string(day));
    const long back = m_now + 8 * C_Day + 3600;
    const Notes onBeta = session("beta", back, "pull");
    EXPECT_EQ(onBeta.count("exercise 2"), 0u);
    EXPECT_EQ(onBeta.count("exercise 1"), 0u);
    EXPECT_EQ(onBeta.count("run beta"), 1u);
    EXPECT_EQ(onBeta.count("day 8"), 1u);
    const Notes onAlpha = session("alpha", back + 60, "pull");
    EXPECT_EQ(onAlpha, onBeta) << "beta's write brought nothing back";
    EXPECT_EQ(session("alpha", back + 120, "list"), onBeta);
}

TEST_P(TwoHosts, ARunSavedByTheFinalAutosaveSurvivesTheOtherHostsLaterWrite)
{
    session("alpha", m_now, "add", "exercise 1");
    session("beta", m_now + 60, "pull");
    session("alpha", m_now + 120, "final", "run final");
    session("beta", m_now + 180, "add", "run beta");
    const Notes all{"exercise 1", "run final", "run beta"};
    EXPECT_EQ(session("alpha", m_now + 240, "pull"), all);
    session("alpha", m_now + 300, "add", "run later");
    EXPECT_EQ(session("beta", m_now + 360, "pull").count("run final"), 1u);
}

TEST_P(TwoHosts, RunsMadeOnBothHostsInTheSameSecondAreOnBothAfterTwoSyncsEach)
{
    session("alpha", m_now, "add", "exercise 1");
    session("beta", m_now + 60, "pull");
    // In step, so both hand out the same next id, and both write in the
    // same second: each one's write time is the other's last push time.
    session("alpha", m_now + 120, "run", "run alpha");
    session("beta", m_now + 120, "run", "run beta");
    const Notes all{"exercise 1", "run alpha", "run beta"};
    Notes onAlpha;
    Notes onBeta;
    for (long round = 1; round <= 2; ++round) {
        onAlpha = session("alpha", m_now + 120 + 120 * round, "pull");
        onBeta = session("beta", m_now + 180 + 120 * round, "pull");
    }
    EXPECT_EQ(onAlpha, all);
    EXPECT_EQ(onBeta, all);
    for (const std::string host : {"alpha", "beta"})
        EXPECT_EQ(cloud_log(host).find("Another device also syncs as"), std::string::npos) << host;
}

TEST_P(TwoHosts, AHostileWebDriveHoldsBackNoRun)
{
    if (!m_drive)
        GTEST_SKIP() << "the web drive's answers";
    session("alpha", m_now, "add", "exercise 1");
    // A listing that is no listing is not an empty drive: nothing is made
    // again.
    m_drive->fail_next("/drive/v2/files", 200, 1, "GET", "{\"items\": {\"id\": \"id1\"}}");
    session("alpha", m_now + 60, "add", "run 1");
    const int files = m_drive->files().size();
    EXPECT_EQ(files, 2) << "the index and alpha's copy, each once";
    // A title too long for the disk, and a first download past the size
    // bound (sent without its length): the name is skipped, the download
    // given up and taken whole later; the other host's and this host's
    // files are matched, never made twice.
    m_drive->seed("long", QString(300, 'a') + "@Practice.zavozar", "not a copy\n",
                  QDateTime::fromSecsSinceEpoch(m_now, Qt::UTC).toString(Qt::ISODateWithMs));
    m_drive->oversize_next("/drive/v2/files/id", -1, 64ll * 1024 * 1024 + 4096);
    EXPECT_EQ(session("beta", m_now + 120, "pull"), (Notes{"exercise 1", "run 1"}));
    EXPECT_EQ(session("alpha", m_now + 180, "pull"), (Notes{"exercise 1", "run 1"}));
    EXPECT_EQ(m_drive->files().size(), files + 2) << "the long name and beta's copy; nothing twice";
    EXPECT_NE(cloud_log("beta").find("Skipped the web drive file"), std::string::npos);
}

// Alpha writes again at a time that does not come after the write beta
// took by a replace: in the same second, then after its clock was set back.
TEST_P(TwoHosts, WritesInTheSameSecondAfterAReplaceOrAfterTheClockWasSetBackReachTheOtherHost)
{
    // Beta pushes first, so that alpha's write is known to hold beta's:
    // beta then takes alpha's copy by a replace.
    session("beta", m_now + 10, "list");
    session("alpha", m_now + 100, "add", "exercise 1");
    EXPECT_EQ(session("beta", m_now + 160, "pull"), (Notes{"exercise 1"}));
    EXPECT_NE(cloud_log("beta").find("Replacing..."), std::string::npos) << "beta took alpha's copy whole";
    session("alpha", m_now + 100, "add", "run same second");
    EXPECT_EQ(session("beta", m_now + 220, "pull"), (Notes{"exercise 1", "run same second"}));
    session("alpha", m_now + 50, "add", "run after the clock went back");
    const Notes all{"exercise 1", "run same second", "run after the clock went back"};
    EXPECT_EQ(session("beta", m_now + 280, "pull"), all);
    EXPECT_EQ(session("alpha", m_now + 340, "pull"), all);
}

// Alpha's copy cannot be written (a folder stands where it goes, as when the
// share is full): its run stays on alpha, alpha is told, and the run reaches
// beta with alpha's next push.
TEST_P(TwoHosts, AHostWhoseCopyCannotBeWrittenIsToldAndItsRunArrivesLater)
{
    if (GetParam() == Target::WebDrive)
        GTEST_SKIP() << "the web drive's own refusals are the drive's tests";
    session("alpha", m_now, "add", "exercise 1");
    session("beta", m_now + 60, "pull");
    const std::string copy = m_share + "/alpha@Practice.zavozar";
    ASSERT_TRUE(QFile::remove(QString::fromStdString(copy)));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(copy)));
    EXPECT_EQ(session("alpha", m_now + 120, "add", "run full"), (Notes{"exercise 1", "run full"}));
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].rfind("Could not write the copy Practice.zavozar", 0), 0u) << m_told[0];
    EXPECT_EQ(cloud_log("alpha").find("Writing Linked DB", cloud_log("alpha").rfind("Could not write Linked DB")),
              std::string::npos)
        << "the failed write is not logged as made";
    EXPECT_EQ(session("beta", m_now + 180, "pull"), (Notes{"exercise 1"}));

    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(copy)));
    session("alpha", m_now + 240, "add", "run later");
    EXPECT_TRUE(m_told.empty());
    EXPECT_EQ(session("beta", m_now + 300, "pull"), (Notes{"exercise 1", "run full", "run later"}));
}

// Alpha's push fails (its copy cannot be written) and the target heals
// while the window stays open: the update cycle makes the push with no
// change and no save, at its first cycle once the wait after the failure is
// over, and the run reaches beta.
TEST_P(TwoHosts, AnOpenWindowMakesAFailedPushWithoutASave)
{
    const long heal = 25;
    const long cycle = 10; // the driver's idle update cycle
    const long open = 60;  // seconds of the host's clock the window stays open
    session("alpha", m_now, "add", "exercise 1");
    session("alpha", m_now + 120, "open", "run open", {QString::number(heal), QString::number(open)});
    ASSERT_EQ(m_told.size(), 1u) << "the failure is told once";
    EXPECT_NE(m_told[0].find("sent with the next save"), std::string::npos) << m_told[0];
    const long retry = std::max(heal, WZDatabase::C_FirstPushRetrySecs);
    EXPECT_EQ(m_said["waited"], std::to_string((retry + cycle - 1) / cycle * cycle));
    EXPECT_EQ(session("beta", m_now + 120 + open + 60, "pull"), (Notes{"exercise 1", "run open"}));
}

// A host whose clock is off, ten minutes or five hours behind or five
// hours ahead, and then set right: every run reaches the other host at its
// next session, and no host sends the other's copy.
TEST_P(TwoHosts, AHostWhoseClockIsOffGetsAndGivesEveryRunAndSendsOnlyItsOwnCopy)
{
    const struct
    {
        const char* name;
        long off;
    } rows[] = {{"ten minutes behind", -600}, {"five hours behind", -5 * 3600}, {"five hours ahead", 5 * 3600}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        begin_round();
        const long start = m_now;
        session("alpha", start + row.off, "add", "exercise 1");
        EXPECT_EQ(session("beta", start + 60, "pull"), (Notes{"exercise 1"}));
        session("beta", start + 120, "add", "run beta");
        EXPECT_EQ(session("alpha", start + 180 + row.off, "pull"), (Notes{"exercise 1", "run beta"}));
        session("alpha", start + 240 + row.off, "add", "run alpha");
        EXPECT_EQ(session("beta", start + 300, "pull"), (Notes{"exercise 1", "run beta", "run alpha"}));
        session("beta", start + 360, "add", "run beta 2");
        // Alpha's clock is set right.
        const Notes all{"exercise 1", "run beta", "run alpha", "run beta 2", "run alpha right"};
        session("alpha", start + 420, "add", "run alpha right");
        EXPECT_EQ(session("beta", start + 480, "pull"), all);
        EXPECT_EQ(session("alpha", start + 540, "pull"), all);
        if (m_drive) {
            EXPECT_EQ(uploaded_by("alpha").count("beta@Practice.zavozar"), 0u) << "alpha sent beta's copy";
            EXPECT_EQ(uploaded_by("beta").count("alpha@Practice.zavozar"), 0u) << "beta sent alpha's copy";
            EXPECT_EQ(uploaded_by("alpha").count("alpha@Practice.zavozar"), 1u);
        }
    }
}

// Alpha's copy is deleted on the web drive while alpha runs (after the
// listing that gave alpha its id): the drive answers the upload with 404.
// Alpha looks the title up and makes the copy again, in the same session.
TEST_P(TwoHosts, ACopyDeletedOnTheWebDriveIsMadeAgainAndTheRunArrives)
{
    if (!m_drive)
        GTEST_SKIP() << "a deletion on the web drive";
    session("alpha", m_now, "add", "exercise 1");
    session("beta", m_now + 60, "pull");
    m_drive->afterListing = [this]() {
        for (const auto& file : m_drive->files())
            if (file.title == "alpha@Practice.zavozar") {
                m_drive->files().remove(file.id);
                return;
            }
    };
    EXPECT_EQ(session("alpha", m_now + 120, "add", "run after the deletion"),
              (Notes{"exercise 1", "run after the deletion"}));
    EXPECT_FALSE(m_drive->afterListing) << "the copy was deleted";
    EXPECT_EQ(session("beta", m_now + 180, "pull"), (Notes{"exercise 1", "run after the deletion"}));
    int copies = 0;
    for (const auto& file : m_drive->files())
        copies += file.title == "alpha@Practice.zavozar" ? 1 : 0;
    EXPECT_EQ(copies, 1);
    const std::string log = cloud_log("alpha");
    EXPECT_NE(log.find("no longer has alpha@Practice.zavozar"), std::string::npos) << log;
}

// A session killed between a download's write and its rename leaves the
// temporary file in the mirror folder (this build's own name, or an
// earlier build's random one): none reaches the drive, and the next start
// removes them.
TEST_P(TwoHosts, TemporaryFilesOfKilledDownloadsNeverReachTheDriveAndGoAtTheNextStart)
{
    if (!m_drive)
        GTEST_SKIP() << "the web drive's mirror folder";
    session("alpha", m_now, "add", "exercise 1");
    session("beta", m_now + 60, "add", "run beta");
    session("alpha", m_now + 120, "pull");
    const std::string folder = mirror("alpha");
    ASSERT_FALSE(folder.empty());
    const std::vector<std::string> left = {"beta@Practice.zavozar.3f2a9c1e.tmp", "beta@Practice.zavozar.Qx81Zt",
                                           "WazeloMaths-Google-index.txt.Ab3dE9"};
    for (const auto& name : left) {
        wztest::write_file(folder + "/" + name, "half a copy\n");
        // Written by the killed session, at its clock.
        QFile file(QString::fromStdString(folder + "/" + name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(m_now + 150), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(session("alpha", m_now + 180, "add", "run alpha"), (Notes{"exercise 1", "run beta", "run alpha"}));
    for (const auto& file : m_drive->files())
        for (const auto& name : left)
            EXPECT_NE(file.title.toStdString(), name) << "sent to the drive";
    for (const auto& name : left)
        EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "/" + name))) << name << " is left";
    EXPECT_EQ(session("beta", m_now + 240, "pull"), (Notes{"exercise 1", "run beta", "run alpha"}));
}

// Alpha's web-drive mirror folder is put back as a backup had it, times
// kept, its sync records beside it left as they are: alpha's next session
// sends nothing (not beta's older copy, not the older index, not its own
// older copy), takes the drive's versions again, and both hosts keep every
// run.
TEST_P(TwoHosts, AnOlderMirrorFolderPutBackSendsNothingOlderThanTheDriveHolds)
{
    if (!m_drive)
        GTEST_SKIP() << "the web drive's mirror folder";
    session("alpha", m_now, "add", "exercise 1");
    session("beta", m_now + 60, "add", "run beta 1");
    session("alpha", m_now + 120, "pull");
    const QString folder = QString::fromStdString(mirror("alpha"));
    ASSERT_FALSE(folder.isEmpty());
    const QString backup = QString::fromStdString(m_root + "/alpha-backup");
    // Copies the folder's files with their times.
    const auto copy_folder = [](const QString& from, const QString& to) {
        QDir().mkpath(to);
        for (const QString& name : QDir(to).entryList(QDir::Files))
            QFile::remove(to + "/" + name);
        for (const QFileInfo& info : QDir(from).entryInfoList(QDir::Files)) {
            const QString target = to + "/" + info.fileName();
            ASSERT_TRUE(QFile::copy(info.filePath(), target)) << info.filePath().toStdString();
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(info.lastModified(), QFileDevice::FileModificationTime));
        }
    };
    copy_folder(folder, backup);
    session("beta", m_now + 180, "add", "run beta 2");
    session("alpha", m_now + 240, "add", "run alpha");
    std::map<QString, QByteArray> onDrive;
    for (const auto& file : m_drive->files())
        onDrive[file.title] = file.content;

    copy_folder(backup, folder);
    m_drive->clear_requests();
    const Notes all{"exercise 1", "run beta 1", "run beta 2", "run alpha"};
    EXPECT_EQ(session("alpha", m_now + 300, "pull"), all);
    EXPECT_EQ(uploaded_by("alpha"), std::set<std::string>()) << "alpha sent what the backup held";
    for (const auto& file : m_drive->files())
        EXPECT_EQ(file.content, onDrive[file.title]) << file.title.toStdString();
    for (const auto& file : m_drive->files())
        EXPECT_EQ(wztest::read_file(folder.toStdString() + "/" + file.title.toStdString()), file.content.toStdString())
            << "the drive's version is taken again: " << file.title.toStdString();
    EXPECT_EQ(session("beta", m_now + 360, "pull"), all);
    EXPECT_EQ(session("alpha", m_now + 420, "list"), all);
}

// Two windows left open with nobody practising: once each has taken the
// session the other started (one period each), ten more update periods
// write neither copy nor document, and ask the web drive for nothing but
// its listings.
TEST_P(TwoHosts, TwoIdleWindowsWriteNothingForTenUpdatePeriods)
{
    m_maths = true;
    session("alpha", m_now, "exercise", "2 times table");
    session("beta", m_now + 60, "pull");
    const long quiet = 10;
    const std::unique_ptr<QProcess> alpha = open_window("alpha", m_now + 120, quiet + 1);
    const std::unique_ptr<QProcess> beta = open_window("beta", m_now + 120, quiet + 1);
    window_period(*alpha);
    window_period(*beta);
    if (m_drive)
        m_drive->clear_requests();
    int writes = 0;
    for (long period = 0; period < quiet; ++period)
        writes += static_cast<int>(window_period(*alpha)) + static_cast<int>(window_period(*beta));
    EXPECT_EQ(writes, 0);
    if (m_drive) {
        for (const wztest::WebStandIn::Request& request : m_drive->requests())
            EXPECT_TRUE(request.method == "GET" && request.path == "/drive/v2/files") << request.line.toStdString();
        EXPECT_GE(m_drive->requests().size(), 2 * quiet) << "each window lists the drive every period";
    }
    for (const auto& window : {std::make_pair("alpha", alpha.get()), std::make_pair("beta", beta.get())}) {
        close_window(*window.second, window.first);
        EXPECT_EQ(m_said["exercise"], "2 times table") << window.first;
        EXPECT_EQ(m_said["replaced"], "0") << window.first;
    }
    EXPECT_EQ(m_windowTold, "");
}

// One exercise edited in turn on two hosts, each edit made after the host
// took the other's, and a run added on each: whatever beta's clock says
// (off by the row's offset; in the first row set right halfway), the later
// edit wins on both hosts, nothing is told as replaced, and each run is on
// the other host after its next pull.
TEST_P(TwoHosts, AnEditMadeAfterAnotherWinsOnBothHostsWhateverTheirClocks)
{
    m_maths = true;
    struct Row
    {
        const char* name;
        long offset; // beta's clock against alpha's
        bool setRight;
    };
    const Row rows[] = {
        {"beta 5 h ahead, set right halfway", 5 * 3600, true},
        {"beta 10 min behind", -600, false},
        {"beta 5 h behind", -5 * 3600, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        begin_round();
        long at = m_now;
        long offset = row.offset;
        // Each session a minute after the one before, as the real clock goes.
        const auto on = [&](const std::string& host, const std::string& step, const std::string& text = "") {
            at += 60;
            return session(host, host == "beta" ? at + offset : at, step, text);
        };
        const auto exercise_on = [&](const std::string& host) {
            on(host, "pull");
            EXPECT_EQ(m_said["replaced"], "0") << host;
            EXPECT_TRUE(m_told.empty()) << host << ": " << m_told.front();
            return m_said["exercise"];
        };
        on("alpha", "exercise", "alpha 1");
        EXPECT_EQ(exercise_on("beta"), "alpha 1");
        on("beta", "exercise", "beta 1");
        EXPECT_EQ(exercise_on("alpha"), "beta 1");
        on("alpha", "exercise", "alpha 2");
        EXPECT_EQ(exercise_on("beta"), "alpha 2");
        if (row.setRight)
            offset = 0;
        on("beta", "exercise", "beta 2");
        on("beta", "add", "run beta");
        EXPECT_EQ(exercise_on("alpha"), "beta 2");
        on("alpha", "exercise", "alpha 3");
        on("alpha", "add", "run alpha");
        EXPECT_EQ(exercise_on("beta"), "alpha 3");
        const Notes runs{"run alpha", "run beta"};
        EXPECT_EQ(on("beta", "list"), runs);
        EXPECT_EQ(exercise_on("alpha"), "alpha 3");
        EXPECT_EQ(on("alpha", "list"), runs);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, TwoHosts, ::testing::Values(Target::SharedFolder, Target::WebDrive),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return info.param == Target::SharedFolder ? "SharedFolder" : "WebDrive";
                         });

// Beta and alpha both away rename the exercise, beta first and alpha twenty
// seconds later by their clocks, and come back one after the other. In a
// row one host's clock ran ahead for an edit both took before it was set
// right, so that every later stamp follows that edit's. The name given
// later by its maker's clock is the name on both hosts whoever comes back
// first; beta, whose rename was replaced, is told so once (alpha never),
// and no sync detail shows a later write at the year the clock ran ahead
// to.
TEST_P(TwoHosts, RenamesMadeApartAreOrderedByTheirMakersClocksAndTheReplacedOneIsTold)
{
    m_maths = true;
    struct Row
    {
        const char* name;
        const char* fast; // the host whose clock ran ahead for one edit
        long ahead;
        const char* first; // the host that comes back first
    };
    const Row rows[] = {
        {"right clocks, beta back first", "", 0, "beta"},
        {"alpha 5 years ahead, set right; alpha back first", "alpha", 5 * 365 * C_Day, "alpha"},
        {"beta 5 hours ahead, set right; beta back first", "beta", 5 * 3600, "beta"},
    };
    const std::string away = wztest::temp_dir() + "/no-share-here/share";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        begin_round();
        const std::string other = row.fast == std::string("alpha") ? "beta" : "alpha";
        const std::string fastYear = std::to_string(
            QDateTime::fromSecsSinceEpoch(m_now + 120 + row.ahead, Qt::UTC).date().year());
        std::map<std::string, int> replaced;
        std::vector<std::string> shown; // the sync details after the clock was set right
        const auto back = [&](const std::string& host, long at) {
            session(host, at, "pull");
            EXPECT_TRUE(m_told.empty()) << host << ": " << m_told.front();
            replaced[host] += std::stoi(m_said["replaced"]);
            shown.insert(shown.end(), m_details.begin(), m_details.end());
            return m_said["exercise"];
        };
        session("alpha", m_now, "exercise", "K1");
        session("beta", m_now + 60, "pull");
        if (row.ahead > 0) {
            session(row.fast, m_now + 120 + row.ahead, "exercise", "fast");
            EXPECT_EQ(back(other, m_now + 180), "fast");
        }
        // Both away; the share is missing, the web drive answers nothing.
        const long t = m_now + 300;
        const auto away_rename = [&](const std::string& host, long at, const std::string& name) {
            if (m_drive)
                m_drive->fail_next("/", 503, 1000);
            const std::string share = m_share;
            m_share = away;
            session(host, at, "away", name);
            m_share = share;
            if (m_drive)
                m_drive->clear_failures();
        };
        away_rename("beta", t, "beta 88");
        away_rename("alpha", t + 20, "alpha 77");
        replaced.clear();
        shown.clear();
        const std::string second = row.first == std::string("alpha") ? "beta" : "alpha";
        back(row.first, t + 60);
        back(second, t + 120);
        EXPECT_EQ(back(row.first, t + 180), "alpha 77");
        EXPECT_EQ(back(second, t + 240), "alpha 77");
        EXPECT_EQ(replaced["beta"], 1);
        EXPECT_EQ(replaced["alpha"], 0);
        const auto told = std::find_if(shown.begin(), shown.end(), [](const std::string& line) {
            return line.find("Changes made here replaced by later changes of another device: exercise \"beta 88\"")
                   != std::string::npos;
        });
        EXPECT_NE(told, shown.end());
        // A replace made while the clock ran ahead shows when that clock made
        // it; every write since was made by right clocks.
        if (row.ahead > 0)
            for (const std::string& line : shown)
                if (line.rfind("Complete reload", 0) != 0)
                    EXPECT_EQ(line.find(fastYear), std::string::npos) << line;
    }
}

// The exercise renamed along a chain of hosts, each after its session took
// the name before, while the last host is away throughout (no session);
// alpha's clock is ahead, by hours or by only ten minutes, so that by the
// makers' clocks alpha's first name looks the latest. Once the host away
// is back, the chain's last name stands on every host and no host is told
// of a replaced change. Then, with three hosts, the host that was away and
// beta rename apart, beta twenty seconds later: beta's name stands
// everywhere and only the other is told, once.
TEST_P(TwoHosts, AnEditMadeAfterSeeingAnotherStandsOnEveryHostHoweverManyLieBetween)
{
    m_maths = true;
    struct Row
    {
        const char* name;
        long ahead; // alpha's clock
        std::vector<std::string> hosts;
    };
    const Row rows[] = {
        {"three hosts, alpha 5 h ahead", 5 * 3600, {"alpha", "beta", "carol"}},
        {"three hosts, alpha 10 min ahead", 600, {"alpha", "beta", "carol"}},
        {"four hosts, dave away throughout, alpha 10 min ahead", 600, {"alpha", "beta", "carol", "dave"}},
    };
    const std::string gone = wztest::temp_dir() + "/no-share-here/share";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        begin_round();
        long at = m_now;
        std::map<std::string, int> replaced;
        std::vector<std::string> shown;
        // Each session a minute after the one before, as the real clock goes.
        const auto on = [&](const std::string& host, const std::string& step, const std::string& text = "") {
            at += 60;
            session(host, host == "alpha" ? at + row.ahead : at, step, text);
            EXPECT_TRUE(m_told.empty()) << host << ": " << m_told.front();
            replaced[host] += std::stoi(m_said["replaced"]);
            shown.insert(shown.end(), m_details.begin(), m_details.end());
            return m_said["exercise"];
        };
        on("alpha", "exercise", "100");
        for (size_t i = 1; i < row.hosts.size(); ++i)
            EXPECT_EQ(on(row.hosts[i], "pull"), "100") << row.hosts[i];
        on("alpha", "exercise", "111");
        for (size_t i = 1; i < row.hosts.size(); ++i)
            EXPECT_EQ(on(row.hosts[i], "pull"), "111") << row.hosts[i];

        // A cycle takes one other host's copy: a host takes all that is new
        // in a window open for as many update periods as there are others.
        const auto take = [&](const std::string& host) {
            at += 60;
            m_windowTold.clear();
            const long periods = static_cast<long>(row.hosts.size()) - 1;
            std::unique_ptr<QProcess> window = open_window(host, host == "alpha" ? at + row.ahead : at, periods);
            for (long k = 0; k < periods; ++k)
                window_period(*window);
            close_window(*window, host);
            at += 60 * periods;
            EXPECT_TRUE(m_told.empty()) << host << ": " << m_told.front();
            replaced[host] += std::stoi(m_said["replaced"]);
            shown.insert(shown.end(), m_details.begin(), m_details.end());
            return m_said["exercise"];
        };
        const std::string away = row.hosts.back();
        std::string last = "200";
        on("alpha", "exercise", last);
        for (size_t i = 1; i + 1 < row.hosts.size(); ++i) {
            EXPECT_EQ(take(row.hosts[i]), last) << row.hosts[i];
            last = std::to_string(200 + i);
            on(row.hosts[i], "exercise", last);
        }
        EXPECT_EQ(take("alpha"), last);
        EXPECT_EQ(take(away), last) << away << " back";
        for (const std::string& host : row.hosts)
            EXPECT_EQ(take(host), last) << host;
        for (const auto& host : replaced)
            EXPECT_EQ(host.second, 0) << host.first;
        if (row.hosts.size() > 3)
            continue;

        // A real conflict: both away, beta renames twenty seconds later.
        replaced.clear();
        shown.clear();
        const auto away_rename = [&](const std::string& host, long seconds, const std::string& name) {
            if (m_drive)
                m_drive->fail_next("/", 503, 1000);
            const std::string share = m_share;
            m_share = gone;
            at += seconds;
            session(host, at, "away", name);
            m_share = share;
            if (m_drive)
                m_drive->clear_failures();
        };
        away_rename(away, 60, away + " 300");
        away_rename("beta", 20, "beta 301");
        for (int round = 0; round < 2; ++round)
            for (const std::string& host : row.hosts)
                on(host, "pull");
        for (const std::string& host : row.hosts)
            EXPECT_EQ(on(host, "pull"), "beta 301") << host;
        for (const std::string& host : row.hosts)
            EXPECT_EQ(replaced[host], host == away ? 1 : 0) << host;
        const std::string told = "Changes made here replaced by later changes of another device: exercise \"" + away
                                 + " 300\"";
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [&](const std::string& line) { return line.find(told) != std::string::npos; }),
                  1);
    }
}

// Sessions killed while their push is on its way to the web drive (the
// drive has taken the upload, the host never hears so), on three hosts, the
// first one's clock five hours ahead: every run saved before a kill reaches
// every host, none of them twice, and the three end in step.
TEST_P(TwoHosts, RunsOfSessionsKilledMidPushReachEveryHostOfThreeOnce)
{
    if (!m_drive)
        GTEST_SKIP() << "a push held on its way to the web drive";
    const std::vector<std::string> hosts = {"alpha", "beta", "carol"};
    const auto clock_of = [&](size_t host, long at) { return m_now + at + (host == 0 ? 5 * 3600 : 0); };
    long at = 0;
    Notes all{"exercise 1"};
    session(hosts[0], clock_of(0, at), "add", "exercise 1");
    for (int round = 0; round < 6; ++round) {
        const size_t host = static_cast<size_t>(round) % hosts.size();
        const std::string text = "run " + hosts[host] + " " + std::to_string(round);
        SCOPED_TRACE(text);
        at += 60;
        // The drive takes the copy holding the run, and its answer waits:
        // the session is killed before it hears.
        m_drive->hold("/upload/");
        const std::unique_ptr<QProcess> driver = start_session(hosts[host], clock_of(host, at), "add", text);
        const auto uploaded = [&] {
            for (const auto& file : m_drive->files())
                if (file.content.contains(QByteArray::fromStdString(text)))
                    return true;
            return false;
        };
        ASSERT_TRUE(wztest::wait_until(uploaded, 120000)) << "the run was never sent";
        driver->kill();
        ASSERT_TRUE(driver->waitForFinished(30000));
        m_drive->release_held();
        all.insert(text);
        // The program started again.
        at += 60;
        session(hosts[host], clock_of(host, at), "pull");
    }
    // A cycle takes one other host's copy: a host takes all that is new in
    // a window open for as many update periods as there are others; twice
    // round, so that what each took reaches the others.
    for (int lap = 0; lap < 2; ++lap)
        for (size_t host = 0; host < hosts.size(); ++host) {
            at += 60;
            const long periods = static_cast<long>(hosts.size()) - 1;
            std::unique_ptr<QProcess> window = open_window(hosts[host], clock_of(host, at), periods);
            for (long k = 0; k < periods; ++k)
                window_period(*window);
            close_window(*window, hosts[host]);
            at += 60 * periods;
        }
    for (size_t host = 0; host < hosts.size(); ++host) {
        SCOPED_TRACE(hosts[host]);
        at += 60;
        EXPECT_EQ(session(hosts[host], clock_of(host, at), "list"), all);
        EXPECT_EQ(m_noteLines, all.size()) << "a run is there twice";
    }
    std::map<QString, int> copies;
    for (const auto& file : m_drive->files())
        ++copies[file.title];
    for (const auto& copy : copies)
        EXPECT_EQ(copy.second, 1) << copy.first.toStdString() << " is on the drive more than once";
}

// Alpha's clock runs a year ahead of the web drive's for one rename, then
// is set right; beta, away since before it, renames two hours later by
// every right clock and comes back. The drive's answers give its time:
// alpha is told that its clock runs ahead, its rename is placed no later
// than an hour past the drive's time, and beta's later rename stands on
// both hosts. Alpha, whose rename was replaced, is told so; beta never.
TEST_P(TwoHosts, AClockAYearAheadOfTheDrivesIsToldAndALaterEditMadeApartStands)
{
    if (!m_drive)
        GTEST_SKIP() << "the web drive's answers carry its time";
    m_maths = true;
    const long year = 365L * C_Day;
    long at = m_now;
    std::map<std::string, int> replaced;
    std::vector<std::string> shown;
    // A session of the host, its clock `ahead` of the drive's.
    const auto on = [&](const std::string& host, long seconds, const std::string& step, const std::string& text = "",
                        long ahead = 0) {
        at += seconds;
        m_drive->set_date(QDateTime::fromSecsSinceEpoch(at, Qt::UTC));
        session(host, at + ahead, step, text);
        EXPECT_TRUE(m_told.empty()) << host << ": " << m_told.front();
        replaced[host] += std::stoi(m_said["replaced"]);
        if (host == "alpha")
            shown.insert(shown.end(), m_details.begin(), m_details.end());
        return m_said["exercise"];
    };
    on("alpha", 60, "exercise", "one");
    EXPECT_EQ(on("beta", 60, "pull"), "one");
    EXPECT_EQ(on("alpha", 60, "exercise", "two", year), "two");
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& line) {
                                return line.find("ahead of the clock of the web drive") != std::string::npos;
                            }),
              1)
        << "alpha is told that its clock runs ahead";
    EXPECT_EQ(on("alpha", 60, "pull"), "two");
    // Beta, away (the drive answers it nothing), renames two hours later.
    m_drive->fail_next("/", 503, 1000);
    at += 2 * 3600;
    m_drive->set_date(QDateTime::fromSecsSinceEpoch(at, Qt::UTC));
    session("beta", at, "away", "three");
    m_drive->clear_failures();
    EXPECT_EQ(on("beta", 60, "pull"), "three");
    EXPECT_EQ(on("alpha", 60, "pull"), "three");
    EXPECT_EQ(on("beta", 60, "pull"), "three");
    EXPECT_EQ(replaced["alpha"], 1);
    EXPECT_EQ(replaced["beta"], 0);
}

// Beta's clock runs two hours slow, alpha's is right; they rename the
// exercise in turn, each after taking the other's, twenty rounds. Alpha is
// never told that its clock runs ahead (before, the other device's stamps
// alone judged it: the web drive's mirror of them in 19 rounds of 20). The
// drive judges both clocks: beta is told that its clock runs behind; on a
// shared folder of two devices both are told that their clocks differ.
// Every rename stands where it was made after the other; nothing is told
// as replaced.
TEST_P(TwoHosts, ARightClockIsNeverToldItRunsAheadWhileAnotherDeviceRunsSlow)
{
    m_maths = true;
    m_off["beta"] = -2 * 3600;
    on("alpha", 60, "exercise", "alpha 0");
    EXPECT_EQ(on("beta", 60, "pull"), "alpha 0");
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        const std::string n = std::to_string(round);
        EXPECT_EQ(on("beta", 60, "exercise", "beta " + n), "beta " + n);
        EXPECT_EQ(on("alpha", 60, "exercise", "alpha " + n), "alpha " + n);
    }
    EXPECT_EQ(on("beta", 60, "pull"), "alpha 20");
    EXPECT_EQ(clock_news("alpha", " ahead of "), 0) << m_clockNews["alpha"].front();
    if (m_drive) {
        EXPECT_TRUE(m_clockNews["alpha"].empty()) << m_clockNews["alpha"].front();
        EXPECT_GT(clock_news("beta", "2 hours behind the clock of the web drive"), 0);
    } else {
        EXPECT_GT(clock_news("alpha", "The clocks of this device and of the other device differ by"), 0);
        EXPECT_GT(clock_news("beta", "The clocks of this device and of the other device differ by"), 0);
        EXPECT_EQ(clock_news("beta", "behind"), 0);
    }
    EXPECT_EQ(m_replaced["alpha"] + m_replaced["beta"], 0);
}

// Carol, away, renames the exercise, and alpha renames it 20 s later by the
// true clock in a window left open, while one device's clock runs slow by
// the row's offset: beta, who writes before each of the window's looks, or
// carol, whose rename is the earlier. Alpha's later rename stands on every
// device and only carol is told hers was replaced; alpha is never told that
// its clock runs ahead. (Before, beta's writes alone, two looks in a row,
// made alpha's clock run ahead and held its rename back before carol's.)
TEST_P(TwoHosts, TheLaterRenameByTheTrueClockStandsWhileABystanderRunsSlow)
{
    later_rename_stands("beta");
}

TEST_P(TwoHosts, TheLaterRenameByTheTrueClockStandsWhileTheEarlierEditorRunsSlow)
{
    later_rename_stands("carol");
}

// Alpha's clock runs five years ahead. It took beta's exercise (carol had
// too) and wrote a note of its own, which beta and carol took before
// writing theirs: from the first look of its next session, a short one
// (start, rename, close), alpha knows it runs ahead of every other device.
// Its rename is placed no later than an hour past the nearest other clock
// and it is told so; carol, away, renames two hours later by the true
// clock, and carol's rename stands on every device. Alpha is told its
// rename was replaced; beta and carol are told nothing of clocks (each has
// a right clock beside it). (Before, alpha's rename took the place of its
// clock, five years on, and beat carol's.)
TEST_P(TwoHosts, ADeviceFarAheadIsBoundedFromItsFirstLookAndALaterRenameMadeApartStands)
{
    if (m_drive)
        GTEST_SKIP() << "the web drive's own clock judges (AClockAYearAheadOfTheDrivesIsTold...)";
    m_maths = true;
    m_off["alpha"] = 5 * 365 * 86400L;
    on("beta", 60, "exercise", "K1");
    on("carol", 60, "pull");
    on("alpha", 60, "add", "alpha's note");
    on("beta", 60, "add", "beta's note");
    on("carol", 60, "add", "carol's note");
    EXPECT_EQ(on("alpha", 60, "exercise", "alpha fast"), "alpha fast");
    EXPECT_EQ(clock_news("alpha", "ahead of every other device's clock"), 1);
    away_rename("carol", 2 * 3600, "carol later");
    for (const std::string host : {"carol", "beta", "alpha", "carol", "beta"})
        on(host, 60, "pull");
    for (const std::string host : {"alpha", "beta", "carol"})
        EXPECT_EQ(on(host, 60, "pull"), "carol later") << host;
    EXPECT_EQ(m_replaced["alpha"], 1);
    EXPECT_EQ(m_replaced["carol"], 0);
    EXPECT_EQ(m_replaced["beta"], 0);
    EXPECT_TRUE(m_clockNews["beta"].empty()) << m_clockNews["beta"].front();
    EXPECT_TRUE(m_clockNews["carol"].empty()) << m_clockNews["carol"].front();
}

// Alpha's clock runs ahead (five years, or two hours: a time zone set
// wrong). Beta and carol took a copy alpha wrote and wrote since, so alpha
// knows it runs ahead from its next look. Alpha then creates the exercise,
// carol takes it, and alpha renames it: in a session at the share, or in
// one that reaches nothing (offline, where only what an earlier run found
// holds alpha back). Two hours later by the true clock carol, away, renames
// it too. Carol's rename stands on every device and only alpha is told
// that its change was replaced. (Before, the exercise's creation took
// alpha's clock unbounded, every rename counted on from it to one place,
// and alpha's clock broke the tie.)
TEST_P(TwoHosts, AnExerciseCreatedByADeviceFarAheadIsDecidedByNoClockAheadOnlineOrOffline)
{
    const struct
    {
        const char* name;
        long ahead;
        bool offline; // alpha renames in a session that reaches neither the share nor the drive
    } rows[] = {
        {"five years ahead, the rename at the share", 5 * 365 * C_Day, false},
        {"five years ahead, the rename offline", 5 * 365 * C_Day, true},
        {"two hours ahead, the rename offline", 2 * 3600, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        begin_round();
        m_maths = true;
        m_off["alpha"] = row.ahead;
        on("beta", 60, "add", "beta's note");
        on("carol", 60, "add", "carol's note");
        on("alpha", 60, "add", "alpha's note");
        on("beta", 60, "add", "beta 2");
        on("carol", 60, "add", "carol 2");
        EXPECT_EQ(on("alpha", 60, "exercise", "KA"), "KA");
        EXPECT_GE(clock_news("alpha", " ahead of "), 1) << "alpha is told its clock runs ahead";
        EXPECT_EQ(on("carol", 60, "pull"), "KA");
        if (row.offline)
            away_rename("alpha", 60, "alpha's rename");
        else
            EXPECT_EQ(on("alpha", 60, "exercise", "alpha's rename"), "alpha's rename");
        away_rename("carol", 2 * 3600, "carol's rename");
        for (const std::string host : {"alpha", "carol", "beta", "alpha", "carol", "beta"})
            on(host, 60, "pull");
        for (const std::string host : {"alpha", "beta", "carol"})
            EXPECT_EQ(on(host, 60, "pull"), "carol's rename") << host;
        EXPECT_EQ(m_replaced["alpha"], 1);
        EXPECT_EQ(m_replaced["beta"] + m_replaced["carol"], 0);
    }
}

// Five devices share a folder; erin wrote once and was put away, four days
// before the others' work. Alpha's clock runs two hours ahead; beta, carol
// and dave took a copy alpha wrote and wrote since. Erin, who wrote nothing
// for days, is no witness: alpha is told that it runs ahead of every other
// device and held back, so that carol's rename made away ninety minutes
// after alpha's stands on every device. (Before, erin's old entry kept
// alpha's clock from being judged for good.) Carol and dave are told
// nothing of clocks; beta, whose look came when alpha was the one device
// beside it that wrote lately, is told that the two clocks differ, as one
// of two devices is, and nothing else.
TEST_P(TwoHosts, ADeviceLeftUnusedForDaysKeepsNoClockAheadUnjudged)
{
    if (m_drive)
        GTEST_SKIP() << "the web drive's own clock judges";
    m_maths = true;
    m_off["alpha"] = 2 * 3600;
    on("beta", 60, "exercise", "K1");
    on("erin", 60, "add", "erin's note");
    on("carol", 60, "pull");
    on("dave", 60, "pull");
    m_at += 4 * C_Day;
    on("alpha", 60, "add", "alpha's note");
    for (const std::string host : {"beta", "carol", "dave"})
        on(host, 60, "add", host + "'s note");
    EXPECT_EQ(on("alpha", 60, "exercise", "alpha's rename"), "alpha's rename");
    EXPECT_EQ(clock_news("alpha", "ahead of every other device's clock"), 1);
    later_rename_made_apart_stands("carol", {"carol", "beta", "alpha", "dave", "carol", "beta"},
                                   {"alpha", "beta", "carol", "dave"});
    for (const std::string host : {"carol", "dave"})
        EXPECT_TRUE(m_clockNews[host].empty()) << host << ": " << m_clockNews[host].front();
    EXPECT_LE(m_clockNews["beta"].size(), 1u);
    EXPECT_EQ(clock_news("beta", "The clocks of this device and of the other device differ"),
              static_cast<long>(m_clockNews["beta"].size()));
}

// Three devices share a folder; erin wrote once and was put away four days
// before the others' work. Alpha's clock runs two hours ahead; beta took a
// copy alpha wrote and wrote since. Beta, the one device that wrote
// lately, judges alpha's clock as the one other device of a folder does:
// alpha is told that the two clocks differ from the first look after it
// and is held back, so that beta's rename made away ninety minutes after
// alpha's stands on every device, and only alpha is told its change was
// replaced. (Before, one recent device beside a quiet one judged nothing.)
TEST_P(TwoHosts, ADeviceLeftInADrawerKeepsNoFastClockOfThreeUnjudged)
{
    if (m_drive)
        GTEST_SKIP() << "the web drive's own clock judges";
    m_maths = true;
    m_off["alpha"] = 2 * 3600;
    on("beta", 60, "exercise", "K1");
    on("erin", 60, "add", "erin's note");
    m_at += 4 * C_Day;
    on("alpha", 60, "add", "alpha's note");
    on("beta", 60, "add", "beta's note");
    EXPECT_EQ(on("alpha", 60, "exercise", "alpha's rename"), "alpha's rename");
    EXPECT_EQ(clock_news("alpha", "The clocks of this device and of the other device differ"), 1);
    later_rename_made_apart_stands("beta", {"beta", "alpha", "erin", "beta", "alpha"}, {"alpha", "beta", "erin"});
    EXPECT_TRUE(m_clockNews["erin"].empty()) << m_clockNews["erin"].front();
}

// Five devices share a folder. Erin takes part (it took a copy alpha wrote,
// and wrote) minutes before alpha's clock goes two hours ahead, and is not
// started again. Beta, carol and dave take a copy alpha wrote with the
// clock gone wrong and write since: from alpha's next look it is told that
// it runs ahead of every other device and is held back, so that carol's
// rename made away ninety minutes after alpha's stands on every device.
// Only alpha is told its change was replaced. (Before, erin, who wrote
// nothing since the clock went wrong, kept alpha unjudged for three days.)
TEST_P(TwoHosts, ADeviceNotStartedSinceAClockWentWrongKeepsItUnjudgedNoMore)
{
    if (m_drive)
        GTEST_SKIP() << "the web drive's own clock judges";
    m_maths = true;
    on("beta", 60, "exercise", "K1");
    for (const std::string host : {"carol", "dave"})
        on(host, 60, "pull");
    on("alpha", 60, "add", "alpha's note");
    on("erin", 60, "add", "erin's note");
    m_off["alpha"] = 2 * 3600;
    on("alpha", 300, "add", "alpha's second note");
    for (const std::string host : {"beta", "carol", "dave"})
        on(host, 60, "add", host + "'s note");
    EXPECT_EQ(on("alpha", 60, "exercise", "alpha's rename"), "alpha's rename");
    EXPECT_EQ(clock_news("alpha", "ahead of every other device's clock"), 1);
    later_rename_made_apart_stands("carol", {"carol", "beta", "alpha", "dave", "carol", "beta"},
                                   {"alpha", "beta", "carol", "dave"});
    for (const std::string host : {"beta", "carol", "dave"})
        EXPECT_TRUE(m_clockNews[host].empty()) << host << ": " << m_clockNews[host].front();
}

// Three devices share a folder. Alpha's clock runs two hours ahead: it is
// judged and held, or (the row's other way) unjudged in the one session it
// runs so. Then its clock is set right, a day later with a new start of its
// computer, or three hours later without one. The other devices' entries
// that name the writes it made with the fast clock are still in the index,
// but they tell nothing of the clock as it is now: at its first look it is
// neither told it is ahead nor held back, so that its rename made twenty
// seconds after carol's (carol away) stands on every device, and only
// carol is told hers was replaced.
TEST_P(TwoHosts, AClockSetRightIsNeitherToldNorHeldByItsEarlierWrites)
{
    if (m_drive)
        GTEST_SKIP() << "the web drive's own clock judges";
    const struct
    {
        const char* name;
        bool judged;    // alpha judged while ahead
        bool restarted; // set right with a new start of its computer
        long after;     // seconds until it is set right
    } rows[] = {
        {"judged, set right as its computer started again a day later", true, true, C_Day},
        {"ahead for one session, set right three hours later", false, false, 3 * 3600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        begin_round();
        m_maths = true;
        on("beta", 60, "exercise", "K1");
        for (const std::string host : {"carol", "alpha"})
            on(host, 60, "pull");
        m_off["alpha"] = 2 * 3600;
        on("alpha", 60, "add", "alpha's note");
        for (const std::string host : {"beta", "carol"})
            on(host, 60, "add", host + "'s note");
        if (row.judged) {
            on("alpha", 60, "add", "alpha's second note");
            ASSERT_EQ(clock_news("alpha", "ahead of every other device's clock"), 1);
            for (const std::string host : {"beta", "carol"})
                on(host, 60, "pull");
        }
        const long told = clock_news("alpha", " ahead");
        m_at += row.after;
        m_off["alpha"] = 0;
        if (row.restarted)
            m_started["alpha"] = m_at;
        away_rename("carol", 60, "carol's rename");
        EXPECT_EQ(on("alpha", 20, "exercise", "alpha's rename"), "alpha's rename");
        EXPECT_EQ(clock_news("alpha", " ahead"), told) << m_clockNews["alpha"].back();
        for (const std::string host : {"carol", "beta", "alpha", "carol"})
            on(host, 60, "pull");
        for (const std::string host : {"alpha", "beta", "carol"})
            EXPECT_EQ(on(host, 60, "pull"), "alpha's rename") << host;
        for (const std::string host : {"alpha", "beta", "carol"})
            EXPECT_EQ(m_replaced[host], host == "carol" ? 1 : 0) << host;
    }
}

// Alpha's clock is set 25 years ahead (a wrong year typed in) after it
// took part on a share of three. Every other device's write lies decades
// before its clock: it is this clock that is off. From its first look it
// is told so and held back, so that carol's rename made away ninety
// minutes after alpha's stands on every device, and only alpha is told its
// change was replaced.
TEST_P(TwoHosts, AClockAWrongYearAheadIsToldAndHeldAtItsFirstLook)
{
    if (m_drive)
        GTEST_SKIP() << "the web drive's own clock judges";
    m_maths = true;
    on("beta", 60, "exercise", "K1");
    for (const std::string host : {"carol", "alpha"})
        on(host, 60, "pull");
    m_off["alpha"] = 25 * 365 * C_Day;
    EXPECT_EQ(on("alpha", 60, "exercise", "alpha's rename"), "alpha's rename");
    EXPECT_EQ(clock_news("alpha", "ahead of every other device's clock"), 1);
    later_rename_made_apart_stands("carol", {"carol", "beta", "alpha", "carol", "beta"}, {"alpha", "beta", "carol"});
    for (const std::string host : {"beta", "carol"})
        EXPECT_TRUE(m_clockNews[host].empty()) << host << ": " << m_clockNews[host].front();
}

// Three devices whose clocks are right share a folder on a file server
// whose own clock runs two hours ahead or behind. No device is told its
// clock is off, none is held back, and alpha's rename made twenty seconds
// after carol's (carol away) stands on every device. (What a session
// tells of the folder's clock, it tells after the push that read the
// folder's stamp: a session that ends with that push tells nothing.)
TEST_P(TwoHosts, AFileServersWrongClockBlamesNoDevice)
{
    if (m_drive)
        GTEST_SKIP() << "the web drive has no folder of its own";
    for (const long off : {2 * 3600L, -2 * 3600L}) {
        SCOPED_TRACE(off);
        begin_round();
        m_maths = true;
        m_shareClock = true;
        m_shareOff = off;
        on("beta", 60, "exercise", "K1");
        for (const std::string host : {"carol", "alpha", "beta", "carol", "alpha"})
            on(host, 60, "add", host + "'s note");
        away_rename("carol", 60, "carol's rename");
        EXPECT_EQ(on("alpha", 20, "exercise", "alpha's rename"), "alpha's rename");
        for (const std::string host : {"carol", "beta", "alpha", "carol"})
            on(host, 60, "pull");
        for (const std::string host : {"alpha", "beta", "carol"}) {
            EXPECT_EQ(on(host, 60, "pull"), "alpha's rename") << host;
            EXPECT_EQ(m_replaced[host], host == "carol" ? 1 : 0) << host;
            EXPECT_TRUE(m_clockNews[host].empty()) << host << ": " << m_clockNews[host].front();
            for (const std::string& line : m_folderNews[host])
                EXPECT_NE(line.find(off > 0 ? "2 hours ahead of the clocks" : "2 hours behind the clocks"),
                          std::string::npos)
                    << line;
        }
    }
}

// A family whose devices meet days apart: each is used one day in turn, so
// that the share's only evidence of the clocks is a write made soon after
// taking a copy a day old, which tells nothing within an hour. Alpha's clock
// runs ahead. On a file server, whose clock stamps every copy, alpha's first
// write tells its clock: from its next session it is told that it runs
// ahead of the clock of the shared folder, and held back also in a session
// away from the share, so that a rename made away an hour and a half after
// alpha's stands on every device. On a share without a clock of its own,
// nothing judges alpha's clock (README, "Copies and clocks"): alpha is never
// told, and its rename wins. (The server's clock, the true one, starts in
// 2017, away from this computer's clock, which stamps the plain share.)
TEST_P(TwoHosts, AShareThatStampsTimesJudgesAFamilyThatMeetsDaysApart)
{
    if (m_drive)
        GTEST_SKIP() << "the web drive's own clock judges";
    const struct
    {
        const char* name;
        bool stamps;
        long ahead;
        std::vector<std::string> hosts; // in turn, a day each; the last renames later
    } rows[] = {
        {"three devices a day each, alpha 2 h ahead", true, 2 * 3600, {"alpha", "beta", "carol"}},
        {"two devices on alternate days, alpha 5 h ahead", true, 5 * 3600, {"alpha", "beta"}},
        {"three devices a day each, a share without a clock", false, 2 * 3600, {"alpha", "beta", "carol"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_now = 1500000000;
        begin_round();
        m_maths = true;
        m_shareClock = row.stamps;
        m_off["alpha"] = row.ahead;
        on(row.hosts.back(), 60, "exercise", "K1");
        for (int day = 1; day <= 6; ++day) {
            const std::string& host = row.hosts[day % row.hosts.size()];
            on(host, C_Day, "add", host + " " + std::to_string(day));
        }
        away_rename("alpha", C_Day, "alpha's rename");
        away_rename(row.hosts.back(), 90 * 60, "later rename");
        for (int day = 1; day <= 2 * static_cast<int>(row.hosts.size()); ++day)
            on(row.hosts[day % row.hosts.size()], C_Day, "pull");
        const std::string stands = row.stamps ? "later rename" : "alpha's rename";
        for (const std::string& host : row.hosts)
            EXPECT_EQ(on(host, C_Day, "pull"), stands) << host;
        // Told in each session that pulled once its first write was judged.
        const long told = clock_news("alpha", " ahead of the clock of the shared folder");
        EXPECT_EQ(told > 0, row.stamps);
        EXPECT_EQ(clock_news("alpha", " ahead of "), told);
        EXPECT_EQ(m_replaced["alpha"], row.stamps ? 1 : 0);
        EXPECT_EQ(m_replaced[row.hosts.back()], row.stamps ? 0 : 1);
        for (const std::string& host : row.hosts)
            if (host != "alpha")
                EXPECT_TRUE(m_clockNews[host].empty()) << host << ": " << m_clockNews[host].front();
    }
}
