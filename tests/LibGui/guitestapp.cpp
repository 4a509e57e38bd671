#include "tests/LibGui/guitestapp.h"

#include "LibCore/param/wzparam.h"
#include "LibGui/qt/wzqtapp.h"
#include "tests/common/wztest.h"

#include <QCoreApplication>

namespace guitest {

TestAppQt::TestAppQt(WZQtApp& app)
    : WZApplicationQt(0, nullptr, app, "GuiTest", "Gui Test", ".zavozar", "1.0", /*tag=*/"GT-7", /*date=*/"12-Dec-2026",
                      /*description=*/"Windows under test", "Wazelo", "", /*copyright=*/"(c) 2026 Wazelo", "",
                      /*logo=*/":/LibGui/images/128/Wazelo.png", /*email=*/"help@gui.example",
                      /*web=*/"https://gui.example/", "")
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
        wztest::install_param("GuiTest", "1.0", config);
        return made;
    }();
    return *instance;
}

} // namespace guitest
