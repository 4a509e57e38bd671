#include "app/main/appmaths.h"

#include "LibComms/cloud/wzcloudservice.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "app/maths/mathsdb.h"
#include "app/qt/mathsmainqt.h"
#include "app/qt/mathsquitsignalsqt.h"

const char* const AppMaths::C_Application = "WazeloMaths";
const char* const AppMaths::C_Title = "Wazelo Maths";
const char* const AppMaths::C_Release = "2.0.0";
const char* const AppMaths::C_Tag = "WazeloMaths-2-0-0-8";
// The date of the sources' commit (cmake/releasedate.cmake).
const char* const AppMaths::C_Date = WZ_RELEASE_DATE;
const char* const AppMaths::C_Description = "Maths Tutorials and Exercises";
const char* const AppMaths::C_Company = "Wazelo";
const char* const AppMaths::C_Domain = "wazelo.example";
const char* const AppMaths::C_Copyright = "Copyright (c) " WZ_RELEASE_YEAR " Wazelo";
const char* const AppMaths::C_Authors = "Developer:\n\n  The Wazelo developers\n";
const char* const AppMaths::C_Logo = ":///WazeloMathsImages/images/128/WazeloMaths.png";
const char* const AppMaths::C_Email = "support@wazelo.example";
const char* const AppMaths::C_Web = "https://www.wazelo.example/";
const char* const AppMaths::C_Website = "https://www.wazelo.example/maths/";

AppMaths::AppMaths(int argc, char** argv, WZQtApp& app)
    : WZApplicationQt(argc, argv, app, C_Application, C_Title, MathsDB::C_FileExtension, C_Release, C_Tag, C_Date,
                      C_Description, C_Company, C_Domain, C_Copyright, C_Authors, C_Logo, C_Email, C_Web, C_Website)
    , m_mainWindow(nullptr)
{
    set_defaults(false);
    // The start-up step waits 100 ms for the running event loop; the fonts,
    // image plugins and widget kinds of the main window are loaded in that
    // wait instead of on the way to the window.
    QTimer::singleShot(0, this, [] {
        MathsMainQt::load_fonts();
        MathsMainQt::load_image_plugins();
        MathsMainQt::load_widgets();
    });
}

AppMaths::~AppMaths()
{
    // The cloud services' polling thread ends with the program, whichever
    // way it ended, while the application it reads is still whole: none is
    // left running into the process's exit.
    WZCloudService::stop_services();
    m_mathsDB.clear();
}

void AppMaths::set_defaults(bool all)
{
    if (all)
        WZApplicationQt::set_defaults(true);
    m_mathsDB.clear();
    // The built-in pictures are compiled into the app library, whose
    // resources register themselves at program load.
}

void AppMaths::dump(std::ostream& os, int indent) const
{
    WZDump d("AppMaths", os, indent);
    d.add_entry("m_mathsDB", m_mathsDB);
    d.write_heading("Base Class");
    WZApplicationQt::dump(os, indent + 1);
}

int AppMaths::load_file(const std::string& file)
{
    m_mathsDB = file;
    return WZErrC_ok;
}

int AppMaths::parameters(WZParam&, WZParamCmdLine& cmdline, WZParamFile& config)
{
    WZParamValueGroup form("", "Specify the maths DB to load", "");
    form.add_option_group(WZParamOptionGroup("DB", "Options for standard database mode."));
    form.add_value(WZParamValue("maths", "Name of the maths DB file.", m_mathsDB, false));
    cmdline.add_value_group(form);
    config.add_value_group(form);
    return WZErrC_ok;
}

int AppMaths::run()
{
    // No client is built in: the configuration's "GoogleClientId" and
    // "GoogleClientSecret" name one, or there is no web drive. The values
    // go to the service only, never to a log.
    WZParam* param = wzparam();
    WZCloudService::start_services(param->get_system_value(WZGoogleService::C_ClientIdTag),
                                   param->get_system_value(WZGoogleService::C_ClientSecretTag));
    // SIGTERM and SIGHUP end the loop like Quit, so that the file is put
    // away first.
    new MathsQuitSignalsQt(this);
    MathsDB* db = MathsDB::create_instance();
    m_mainWindow = new MathsMainQt(*db, nullptr);
    m_mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    return WZ_PASS_ON(m_mainWindow->start(m_mathsDB, false, 60000, 300000, "maths", 0));
}
