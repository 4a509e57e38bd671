// Program entry of Wazelo Maths: the Qt application, then the maths
// application object, whose start runs the start-up sequence and the event
// loop. The exit status is 0 for a normal end (Quit, a printed help or
// version page, a cancelled first run) and 1 when the program ended on a
// failure.
#include "LibCore/diagnostics/wzdebug.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibGui/qt/wzqtapp.h"
#include "app/main/appmaths.h"

int main(int argc, char* argv[])
{
    // Started as the worker that runs documents' scripts: nothing else.
    const int worker = WZScriptWorker::serve_if_asked(argc, argv);
    if (worker >= 0)
        return worker;
    int severity = 0;
    bool failed = false;
    {
        WZQtApp qtApp(argc, argv);
        // Right after every application object: stored numbers stay
        // locale-free.
        WZApplication::use_c_numbers();
        AppMaths app(argc, argv, qtApp);
        const int value = WZ_CATCH_VALUE(app.start());
        failed = iswzwarn(value);
        severity = wzhandle_error(value, 3);
    }
    if (severity <= 1 && WZDebug::is_managed())
        WZDebug::release_instance();
    return failed ? 1 : 0;
}
