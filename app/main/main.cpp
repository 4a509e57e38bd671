// Program entry of Wazelo Maths.
//
// Until the widget application object takes over the start-up sequence, the
// entry runs its console steps itself: the program's identity on the
// application object, the error handlers, then the parameters (configuration
// file and command line). The built-in pages (help, man, version, tag,
// release) are printed and end the program with status 0 before anything
// else is opened.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerrhandlerlogfile.h"
#include "LibCore/error/wzerrhandlerstream.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"

#include <iostream>
#include <string>

namespace {

// The program's identity.
const char* const C_Application = "WazeloMaths";
const char* const C_Title = "Wazelo Maths";
const char* const C_Extension = ".zavozar";
const char* const C_Release = "2.0.0";
const char* const C_Tag = "WazeloMaths-2-0-0-8";
const char* const C_Date = "02-Nov-2022";
const char* const C_Description = "Maths Tutorials and Exercises";
const char* const C_Company = "Wazelo";
const char* const C_Domain = "wazelo.example";
const char* const C_Copyright = "Copyright (c) 2022 Wazelo";
const char* const C_Authors = "Developer:\n\n  The Wazelo developers\n";
const char* const C_Logo = ":///WazeloMathsImages/images/128/WazeloMaths.png";
const char* const C_Email = "support@wazelo.example";
const char* const C_Web = "https://www.wazelo.example/";
const char* const C_Website = "https://www.wazelo.example/maths/";

// Appends the location of the call to a warning and passes it on; a thrown
// error record becomes its pending value.
int pass_on(int value, int line)
{
    if (iswzwarn(value)) {
        wzsysinfo_append(wzlocation(__FILE__, line), "");
        return wzerrorvalue();
    }
    return value;
}

// The error log and the standard-error handler; warn-user records are not
// printed by the registry itself. The cache folder holding the log is made
// first, or the first run's records would find no folder to go to.
int setup_error(WZApplication& app)
{
    const int value = pass_on(wz_create_dir(app.get_cache_dir(), true), __LINE__);
    WZError* error = get_wzerror();
    error->add_handler(new WZErrHandlerLogfile(app.get_error_log(), true, true, true, true));
    error->add_handler(new WZErrHandlerStream(std::cerr, false, true, true, true));
    error->set_stream(nullptr, WZErrSeverityWarnUser);
    return value;
}

// The application's own form: an optional database file name, on the
// command line as in the configuration file.
void add_database_value(WZParamCmdLine& cmdline, WZParamFile& config, std::string& mathsDB)
{
    WZParamValueGroup form("", "Specify the maths DB to load", "");
    form.add_option_group(WZParamOptionGroup("DB", "Options for standard database mode."));
    form.add_value(WZParamValue("maths", "Name of the maths DB file.", mathsDB, false));
    cmdline.add_value_group(form);
    config.add_value_group(form);
}

// The parameter store: identity, built-in forms, the user configuration file
// and the database value; then the configuration file and the command line
// are read and a requested page is printed.
int setup_parameters(WZApplication& app, std::string& mathsDB)
{
    int value = pass_on(wz_create_dir(app.get_config_dir(), true), __LINE__);
    if (iswzwarn(value))
        return value;

    WZParam::release_instance();
    WZParam* param = new WZParam(app.get_argc(), app.get_argv(), app.get_application(), app.get_release(),
                                 app.get_description(), app.get_company(), app.get_authors(), app.get_date(),
                                 app.get_application() + "-" + app.get_release(), app.get_tag());
    WZParam::register_instance(param, true);

    WZParamCmdLine cmdline;
    cmdline.add_help_options();
    cmdline.add_version_options();
    WZParamFile config(param->default_user_config(), true);
    add_database_value(cmdline, config, mathsDB);
    param->set_cmdline(cmdline);
    param->add_config_file(config);
    return pass_on(param->parse(&std::cout), __LINE__);
}

} // namespace

int main(int argc, char* argv[])
{
    std::string mathsDB;
    int value = WZErrC_ok;
    {
        WZApplication app(argc, argv, C_Application, C_Title, C_Extension, C_Release, C_Tag, C_Date,
                          C_Description, C_Company, C_Domain, C_Copyright, C_Authors, C_Logo, C_Email, C_Web,
                          C_Website);
        // Right after every application object (the widget application's
        // too, once it is made here): stored numbers stay locale-free.
        WZApplication::use_c_numbers();
        try {
            value = setup_error(app);
            if (!iswzwarn(value))
                value = setup_parameters(app, mathsDB);
        } catch (WZErrDetails&) {
            wzsysinfo_append(wzlocation(__FILE__, __LINE__), "");
            value = wzerrorvalue();
        }
        if (iswzwarn(value)) {
            std::cout << wzuserinfo_get() << std::endl;
            get_wzerror()->clear_all();
        }
        WZParam::release_instance();
    }
    return 0;
}
