#include "tests/LibGui/guitestapp.h"

#include "LibCore/param/wzparam.h"
#include "LibGui/qt/wzqtapp.h"
#include "tests/common/wztest.h"

#include <QCoreApplication>

namespace guitest {

namespace {
// The store needs a program name to parse.
char s_name[] = "guitest";
char* s_argv[] = {s_name, nullptr};
} // namespace

TestAppQt::TestAppQt(WZQtApp& app)
    : WZApplicationQt(0, nullptr, app, "GuiTest", "Gui Test", ".zavozar", "1.0", "", "", "", "Wazelo", "", "", "", "",
                      "", "", "")
{
}

TestAppQt& app()
{
    static TestAppQt* instance = [] {
        // A plain application made by an earlier test gives way; it was
        // not owned by its slot.
        if (WZApplication* old = WZApplication::get_instance()) {
            WZApplication::release_instance();
            delete old;
        }
        auto* made = new TestAppQt(*static_cast<WZQtApp*>(QCoreApplication::instance()));
        const std::string config = wztest::temp_dir() + "/gui.cfg";
        wztest::write_file(config, "");
        WZParam::release_instance();
        auto* param = new WZParam(1, s_argv, "GuiTest", "1.0", "", "", "", "", "", "");
        WZParam::register_instance(param, true);
        WZParamCmdLine cmdline;
        cmdline.add_help_options();
        WZParamFile file(config, true);
        // A plain run chooses the default form.
        static std::string s_db;
        WZParamValueGroup form("", "Default form", "");
        form.add_value(WZParamValue("db", "A file.", s_db, false));
        cmdline.add_value_group(form);
        file.add_value_group(form);
        param->set_cmdline(cmdline);
        param->add_config_file(file);
        param->parse(nullptr);
        return made;
    }();
    return *instance;
}

} // namespace guitest
