#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/log/wzlog.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"

#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

std::vector<std::string> file_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(wztest::read_file(path));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

void write_numbered_lines(const std::string& path, int count)
{
    std::ofstream out(path, std::ios::trunc);
    for (int i = 1; i <= count; ++i)
        out << "old " << i << "\n";
}

// A log name not used before in this process.
std::string fresh_name(const std::string& base)
{
    static int count = 0;
    return base + std::to_string(++count);
}

// Runs each test on the settable clock; every test starts a day later than
// the one before so that it begins a fresh 30-minute period.
class WZLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int day = 0;
        WZDateUtils::clear_test_now();
        m_clock.emplace(WZDateUtils::now() + WZDuration(86400L * ++day));
        wzlog();
        // The registry makes its folder once; other tests may since have
        // changed the application (and so the cache folder).
        QDir().mkpath(QString::fromStdString(wzapplication()->get_cache_dir() + "/" + WZLog::C_LogDir));
    }
    void TearDown() override
    {
        m_clock.reset();
        get_wzerror()->clear_all();
    }

    std::optional<wztest::TestClock> m_clock;
};

} // namespace

TEST_F(WZLogTest, PathIsTheNameInTheLogsFolderOfTheCache)
{
    EXPECT_EQ(WZLog::get_log_path("cloud"), wzapplication()->get_cache_dir() + "/logs/cloud.log");

    // Construction makes the logs folder.
    const QString folder = QString::fromStdString(wzapplication()->get_cache_dir() + "/logs");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    WZLog registry;
    EXPECT_TRUE(QDir(folder).exists());

    // A file in the place of the folder: construction raises the failure.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    wztest::write_file(folder.toStdString(), "not a folder");
    EXPECT_THROW(WZLog blocked, WZErrDetails);
    EXPECT_EQ(WZErrDetails::compute_code(get_wzerror()->get_value()), WZErrC_FileCreate);
    get_wzerror()->clear_all();
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
}

TEST_F(WZLogTest, WritesStampedEntriesAndReadsThemBackNewestFirst)
{
    const std::string name = fresh_name("order");
    EXPECT_EQ(wzlog()->read(name), "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(WZLog::get_log_path(name))));

    const std::string stamp = WZDateUtils::now().to_string("%D %T");
    ASSERT_FALSE(stamp.empty());
    for (const char* text : {"A", "B", "C"})
        EXPECT_EQ(wzlog()->log(name, text), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(WZLog::get_log_path(name)), stamp + ": A\n" + stamp + ": B\n" + stamp + ": C\n");
    EXPECT_EQ(wzlog()->read(name), stamp + ": C\n" + stamp + ": B\n" + stamp + ": A\n");

    // A text with a newline spreads over two lines; only the first is stamped.
    wzlog()->log(name, "first\nsecond");
    const std::string newest = "second\n" + stamp + ": first\n" + stamp + ": C\n";
    EXPECT_EQ(wzlog()->read(name).substr(0, newest.size()), newest);
}

TEST_F(WZLogTest, TrimsToTheLast1000LinesOncePerPeriod)
{
    const std::string name = fresh_name("trim");
    const std::string path = WZLog::get_log_path(name);
    write_numbered_lines(path, 1500);

    ASSERT_EQ(wzlog()->log(name, "new 1"), WZErrC_ok);
    std::vector<std::string> lines = file_lines(path);
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines.front(), "old 501");
    EXPECT_NE(lines.back().find(": new 1"), std::string::npos);

    // Within the period the log is not trimmed again.
    {
        std::ofstream out(path, std::ios::app);
        for (int i = 0; i < 200; ++i)
            out << "more\n";
    }
    m_clock->advance(1790);
    wzlog()->log(name, "new 2");
    EXPECT_EQ(file_lines(path).size(), 1202u);

    // The first write after 30 minutes from the start of the period trims.
    m_clock->advance(11);
    wzlog()->log(name, "new 3");
    lines = file_lines(path);
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_NE(lines.back().find(": new 3"), std::string::npos);
    EXPECT_NE(lines[999].find(": new 2"), std::string::npos);
}

TEST_F(WZLogTest, RotateKeepsAShortLogAndCreatesAMissingOne)
{
    const std::string name = fresh_name("short");
    const std::string path = WZLog::get_log_path(name);
    wztest::write_file(path, "one\ntwo"); // a last line without a newline counts
    EXPECT_EQ(wzlog()->rotate(name), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(path), "one\ntwo\n");
    // Already as a trim leaves it: not written again (a rewrite waits for
    // the disk, and every start rotates its logs).
    struct stat trimmed
    {};
    ASSERT_EQ(::stat(path.c_str(), &trimmed), 0);
    EXPECT_EQ(wzlog()->rotate(name), WZErrC_ok);
    struct stat again
    {};
    ASSERT_EQ(::stat(path.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, trimmed.st_ino) << "an unchanged log is left alone";
    EXPECT_EQ(wztest::read_file(path), "one\ntwo\n");

    const std::string missing = fresh_name("created");
    const std::string created = WZLog::get_log_path(missing);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(created)));
    EXPECT_EQ(wzlog()->rotate(missing), WZErrC_ok);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(created)));
    EXPECT_EQ(wztest::read_file(created), "");
}

TEST_F(WZLogTest, ALogThatCannotBeOpenedReturnsAWarnUserErrorAndIsRotatedLater)
{
    const std::string name = fresh_name("blocked");
    const std::string path = WZLog::get_log_path(name);
    // A folder in the place of the log file: it cannot be opened for writing.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));

    const int value = wzlog()->log(name, "lost");
    EXPECT_EQ(WZErrDetails::compute_severity(value), 1);
    EXPECT_EQ(WZErrDetails::compute_code(value), WZErrC_FileCreate);
    ASSERT_NE(get_wzerror()->error_details(), nullptr);
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectUser), "Could not open the log file " + path);
    get_wzerror()->clear_all();

    // The failed rotation was not recorded: the next write trims the log.
    ASSERT_TRUE(QDir(QString::fromStdString(path)).removeRecursively());
    write_numbered_lines(path, 1200);
    EXPECT_EQ(wzlog()->log(name, "kept"), WZErrC_ok);
    EXPECT_EQ(file_lines(path).size(), 1001u);
}

TEST_F(WZLogTest, ATrimThatCannotBeWrittenLeavesTheLogWholeAndLoggingGoesOn)
{
    const std::string name = fresh_name("full");
    const std::string path = WZLog::get_log_path(name);
    write_numbered_lines(path, 1500);
    const std::string before = wztest::read_file(path);
    const QDir folder(QString::fromStdString(wzapplication()->get_cache_dir() + "/" + WZLog::C_LogDir));
    const QStringList namesBefore = folder.entryList(QDir::Files);

    // A full disk: the trimmed copy cannot be written, nor the entry.
    {
        wztest::FileSizeLimit limit(4096);
        // The lost entry is reported to the caller; the trim raises nothing.
        int logged = WZErrC_ok;
        EXPECT_NO_THROW(logged = wzlog()->log(name, "lost"));
        EXPECT_EQ(WZErrDetails::compute_severity(logged), WZErrSeverityWarnUser);
        get_wzerror()->clear_all();
        EXPECT_EQ(wzlog()->rotate(name), WZErrC_FileWrite);
    }
    EXPECT_EQ(get_wzerror()->error_details(), nullptr);
    EXPECT_EQ(wztest::read_file(path), before);
    EXPECT_EQ(folder.entryList(QDir::Files), namesBefore); // no temporary file left

    // With room again the next entry is written and the trim is done then.
    EXPECT_EQ(wzlog()->log(name, "kept"), WZErrC_ok);
    const std::vector<std::string> lines = file_lines(path);
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines.front(), "old 501");
    EXPECT_NE(lines.back().find(": kept"), std::string::npos);
}

TEST_F(WZLogTest, AnEntryThatDoesNotReachTheFileIsReportedCutBackAndLoggingGoesOn)
{
    const std::string name = fresh_name("full");
    const std::string path = WZLog::get_log_path(name);
    // Made for the owner alone, whatever the umask lets others have.
    const mode_t umask = ::umask(0);
    EXPECT_EQ(wzlog()->log(name, "first"), WZErrC_ok);
    ::umask(umask);
    struct stat info
    {};
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);

    const std::string before = wztest::read_file(path);
    {
        // A disk that is full part-way through the entry.
        wztest::FileSizeLimit limit(before.size() + 10);
        const int result = wzlog()->log(name, std::string(200, 'x'));
        EXPECT_EQ(WZErrSeverityWarnUser, WZErrDetails::compute_severity(result));
        EXPECT_EQ(WZErrC_FileWrite, get_wzerror()->get_code());
    }
    EXPECT_EQ(before, wztest::read_file(path)) << "no part of the entry stays";
    get_wzerror()->clear_all();
    EXPECT_EQ(wzlog()->log(name, "after"), WZErrC_ok);
    EXPECT_EQ(2u, file_lines(path).size());
}
