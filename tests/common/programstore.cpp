/*
 * Builds a parameter store by hand and puts it in place of the registered one. One value group,
 * bound to a static string, is given to both the command line and the configuration file, and the
 * parse is finished before the swap.
 */
#include "tests/common/programstore.h"

#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamcmdline.h"
#include "LibCore/param/wzparamfile.h"
#include "LibCore/param/wzparamoptiongroup.h"
#include "LibCore/param/wzparamvalue.h"

namespace wztest {

WZParamValueGroup program_form(std::string& target)
{
    WZParamValueGroup form("", "Specify the maths DB to load", "");
    form.add_option_group(WZParamOptionGroup("DB", "Options for standard database mode."));
    form.add_value(WZParamValue("maths", "Name of the maths DB file.", target, false));
    return form;
}

WZParam* install_program_store(const std::string& config, int* parseResult)
{
    // The store keeps the argument vector and the bound value; both live as
    // long as the process.
    static char name[] = "WazeloMaths";
    // The count passed below is 1: the closing null is not an argument.
    static char* argv[] = {name, nullptr};
    static std::string database;
    auto* store = new WZParam(1, argv, "WazeloMaths", "2.0.0", "Maths", "Wazelo", "The authors", "02-Nov-2022",
                              "WazeloMaths-2.0.0", "WazeloMaths-2-0-0-8");
    WZParamCmdLine cmdline;
    WZParamFile file(config, true);
    const WZParamValueGroup form = program_form(database);
    cmdline.add_value_group(form);
    file.add_value_group(form);
    store->set_cmdline(cmdline);
    store->add_config_file(file);
    const int result = store->parse(nullptr);
    // The store is registered whatever the parse returned, so only parseResult tells a caller of a
    // failure.
    if (parseResult)
        *parseResult = result;
    // Released before the registration; the other way round, the call would meet the new store.
    WZParam::release_instance();
    WZParam::register_instance(store, true);
    return store;
}

} // namespace wztest
