/*
 * Reruns the current GoogleTest test in a child process with another QT_SCALE_FACTOR. The child
 * enters the same function, finds the factor set and returns true, which ends the recursion after
 * one level.
 */
#include "tests/common/wzscaletest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <iostream>
#include <string>

namespace wztest {

bool runs_at_scale(const char* factor)
{
    // Compared as text: a process started with "2.0" does not match "2" and starts a child.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String(factor))
        return true;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromStdString(std::string(test->test_suite_name()) + "." + test->name());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", QLatin1String(factor));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + name});
    // After 300000 ms, five minutes, the child counts as failed; QProcess kills it on destruction.
    const bool ended = child.waitForFinished(300000);
    const std::string output = child.readAll().toStdString();
    std::cout << output;
    // A filter that matched nothing passes too: the one test must have run.
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                && output.find("[  PASSED  ] 1 test.") != std::string::npos)
        << name.toStdString() << " at the scale " << factor << " did not pass";
    return false;
}

} // namespace wztest
