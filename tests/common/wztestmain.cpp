// Shared main of the test executables: every process gets its own HOME and
// XDG folders below a private temp folder, UTC and the C locale, and the
// offscreen Qt platform, so tests never touch the user's files or screen.
#include "tests/common/wztest.h"

#include "LibCore/application/wzapplication.h"

#include <gtest/gtest.h>

#include "LibGui/qt/wzqtapp.h"

#include <QDir>

int main(int argc, char* argv[])
{
    wztest::pin_environment();

    // The program's own Qt application, so that widget tests meet what the
    // program runs on. Kept alive to the end on purpose: the offscreen
    // platform frees its screens only partly when the application object
    // is destroyed, which the leak checker would report at every exit.
    static WZQtApp* app = new WZQtApp(argc, argv);
    (void)app;
    // As the program does right after its application object: Qt took the
    // whole locale from the environment, numbers go back to "C".
    WZApplication::use_c_numbers();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(QString::fromStdString(wztest::root_dir())).removeRecursively();
    return result;
}
