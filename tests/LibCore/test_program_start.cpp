// The program's console start-up, run as a real process.
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

TEST(ProgramStart, MakesTheCacheFolderForTheErrorLogOnAFirstRun)
{
    const std::string home = wztest::temp_dir();
    const QString cache = QString::fromStdString(home + "/fresh-cache");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", cache);
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/fresh-config"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(WZTEST_PROGRAM), {"--version"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QDir(cache).exists()) << "the error log would have no folder to go to";
}

} // namespace
