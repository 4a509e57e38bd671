// What the window benchmarks share: a private home for the benchmark
// process, its graphical application object with a quiet desktop, and the
// environment of a child that starts the program on a home of its own.
#pragma once

#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamcmdline.h"
#include "LibCore/param/wzparamfile.h"
#include "LibCore/param/wzparamvalue.h"
#include "LibCore/param/wzparamvaluegroup.h"
#include "LibGui/base/wzdesktop.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzqtapp.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <string>

namespace benchapp {

class BenchAppQt : public WZApplicationQt
{
public:
    BenchAppQt(WZQtApp& app, const char* name)
        : WZApplicationQt(0, nullptr, app, name, "Bench", ".zavozar", "1.0", "", "", "", "Wazelo", "", "", "", "", "",
                          "", "")
    {
    }
    int load_file(const std::string&) override { return WZErrC_ok; }
};

// Points HOME and the XDG folders below the folder and selects the
// offscreen platform, before the Qt application object is made.
inline void use_home(const QTemporaryDir& home)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
}

// No tray, an inactive application and no error dialog: nothing waits on
// the desktop.
inline void quiet_desktop()
{
    WZDesktop::set_test_tray(false, false);
    WZDesktop::set_test_active(false);
    get_wzerror()->set_errorui(false);
}

// A settings store on an empty configuration file in the folder, in place
// of the application's own: windows keep their places there.
inline void use_config_file(const QTemporaryDir& home)
{
    static std::string name = "bench";
    static char* argv[2] = {&name[0], nullptr};
    const std::string config = home.path().toStdString() + "/bench.cfg";
    QFile file(QString::fromStdString(config));
    file.open(QIODevice::WriteOnly);
    file.close();
    WZParam::release_instance();
    auto* param = new WZParam(1, argv, name, "1.0", "", "", "", "", "", "");
    WZParam::register_instance(param, true);
    WZParamCmdLine cmdline;
    cmdline.add_help_options();
    WZParamFile store(config, true);
    // A plain run chooses the one form.
    static std::string unused;
    WZParamValueGroup form("", "Default form", "");
    form.add_value(WZParamValue("db", "A file.", unused, false));
    cmdline.add_value_group(form);
    store.add_value_group(form);
    param->set_cmdline(cmdline);
    param->add_config_file(store);
    param->parse(nullptr);
}

// A child's environment: its own home with the standard folders below it,
// offscreen. The program's data folder is then
// <home>/XDG_DATA_HOME/Wazelo/WazeloMaths.
inline QProcessEnvironment child_environment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(var, home + "/" + var);
    env.insert("HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

} // namespace benchapp
