// Shared main of the test executables: every process gets its own HOME and
// XDG folders below a private temp folder, UTC and the C locale, and the
// offscreen Qt platform, so tests never touch the user's files or screen.
#include "tests/common/wztest.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzsanitizer.h"

#include <gtest/gtest.h>

#include "LibGui/qt/wzqtapp.h"

#include <QDir>
#include <QFontDatabase>
#include <QtGlobal>

#if WZ_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// A slot bound by name (on_<object>_<signal>) or a connect() with a signal
// or slot that does not exist only makes Qt print a warning at run time, so
// a renamed object would go unnoticed. These warnings fail the running test.
const char* const binding_warnings[] = {
    "No matching signal",
    "Cannot connect",
    "No such signal",
    "No such slot",
};

QtMessageHandler previous_handler = nullptr;

void fail_on_broken_bindings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg) {
        for (const char* warning : binding_warnings) {
            if (message.contains(QLatin1String(warning))) {
                if (!wztest::BrokenBindingsExpected::take_warning())
                    ADD_FAILURE() << "Qt could not bind a signal or slot: " << message.toStdString();
                break;
            }
        }
    }
    if (previous_handler)
        previous_handler(type, context, message);
}

} // namespace

// The script worker's entry (WZScriptWorker::serve_if_asked), in the test
// programs that link the database library: they are their own worker.
extern "C" int wz_serve_script_worker(int argc, char* argv[]) __attribute__((weak));

int main(int argc, char* argv[])
{
    if (wz_serve_script_worker != nullptr) {
        wztest::WorkerStartGate::wait_at_gate();
        const int worker = wz_serve_script_worker(argc, argv);
        if (worker >= 0)
            return worker;
    }
    wztest::pin_environment();

    // The program's own Qt application, so that widget tests meet what the
    // program runs on, kept alive to the end. What Qt keeps to the exit on
    // purpose is made here, while the leak checker looks away: the offscreen
    // platform's screens, which it frees only partly, and fontconfig's font
    // set, which the first widget shown would build. A test process that
    // leaks nothing of its own then reports nothing, and its exit does not
    // start the symbolizer to match suppressions (a second of CPU a process).
#if WZ_ADDRESS_SANITIZER
    __lsan_disable();
#endif
    static WZQtApp* app = new WZQtApp(argc, argv);
    (void)QFontDatabase().families(); // the font set is what this call makes
#if WZ_ADDRESS_SANITIZER
    __lsan_enable();
#endif
    (void)app;
    // As the program does right after its application object: Qt took the
    // whole locale from the environment, numbers go back to "C".
    WZApplication::use_c_numbers();
    previous_handler = qInstallMessageHandler(fail_on_broken_bindings);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(QString::fromStdString(wztest::root_dir())).removeRecursively();
    return result;
}
