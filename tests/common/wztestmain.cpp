// Shared main of the test executables: every process gets its own HOME and
// XDG folders below a private temp folder, UTC and the C locale, and the
// offscreen Qt platform, so tests never touch the user's files or screen.
#include "tests/common/wztest.h"

#include "LibCore/application/wzapplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <clocale>
#include <cstdlib>
#include <ctime>

int main(int argc, char* argv[])
{
    const std::string& root = wztest::root_dir();
    const struct { const char* name; std::string value; } env[] = {
        {"HOME", root + "/home"},
        {"XDG_CONFIG_HOME", root + "/config"},
        {"XDG_CACHE_HOME", root + "/cache"},
        {"XDG_DATA_HOME", root + "/data"},
        {"XDG_RUNTIME_DIR", root + "/runtime"},
        {"TZ", "UTC"},
        {"LC_ALL", "C"},
        {"LANG", "C"},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
    for (const auto& var : env) {
        setenv(var.name, var.value.c_str(), 1);
        if (var.value.front() == '/')
            QDir().mkpath(QString::fromStdString(var.value));
    }
    QFile::setPermissions(QString::fromStdString(root + "/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tzset();
    setlocale(LC_ALL, "C");

    // Kept alive to the end on purpose: the offscreen platform frees its
    // screens only partly when the application object is destroyed, which
    // the leak checker would report at every exit.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    // As the program does right after its application object: Qt took the
    // whole locale from the environment, numbers go back to "C".
    WZApplication::use_c_numbers();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(QString::fromStdString(root)).removeRecursively();
    return result;
}
