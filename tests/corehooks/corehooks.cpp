// The core's hooks to the user in a process with only a QCoreApplication,
// as a program that runs scripts without windows has: the window library is
// linked whole, so its hooks are installed, but there is no widget
// application to show a box with. A question is answered no, as one the
// user dismissed, and a handled error is in the error log and shows no
// dialog. Its own main: the shared test main makes a widget application.
#include "LibCore/error/wzerrhandlerlogfile.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzguihooks.h"
#include "LibCore/error/wzpasson.h"

#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <string>

TEST(CoreHooksWithoutWidgets, AQuestionIsAnsweredNo)
{
    EXPECT_FALSE(wz_ask_question("Open Address", "The script asks to open another address.   Open it?"));
}

// An error handled as the program handles one: the registry's handlers log
// it, then the dialog is asked for, which shows nothing.
TEST(CoreHooksWithoutWidgets, AHandledErrorIsLoggedAndShowsNothing)
{
    const std::string log = wztest::temp_dir() + "/errors.log";
    WZError* registry = get_wzerror();
    WZErrHandlerLogfile handler(log, true, true, true, /*manageDeletion=*/false);
    registry->add_handler(&handler);
    const int value = wzwarning(WZErrC_Error, WZ_HERE, "The address cannot be reached.");
    wzhandle_error(value, WZErrSeverityWarning);
    registry->remove_handler(&handler);
    EXPECT_FALSE(registry->is_error()) << "the record was handled";

    QFile written(QString::fromStdString(log));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "nothing was logged";
    EXPECT_TRUE(written.readAll().contains("The address cannot be reached."));
}

int main(int argc, char* argv[])
{
    wztest::pin_environment();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(QString::fromStdString(wztest::root_dir())).removeRecursively();
    return result;
}
