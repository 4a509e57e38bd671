// Start-up: from process start to the empty main window shown, offscreen,
// less the 100 ms the start-up step waits for the event loop. Each
// iteration starts this program again as a child that runs the program's
// own start-up (WZQtApp and AppMaths on a clean home) and reports when the
// main window is shown.
#include "LibGui/qt/wzqtapp.h"
#include "app/main/appmaths.h"
#include "bench/benchapp.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

const char* const C_ChildSwitch = "--startup-child";
const double C_StartupTimerSeconds = 0.100;

// Ends the child once a main window is shown.
class ShownWatch : public QObject
{
protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && object->inherits("WZMainWindowQt")) {
            std::printf("shown\n");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        return false;
    }
};

int run_child(int argc, char** argv)
{
    int childArgc = 1;
    WZQtApp qtApp(childArgc, argv);
    ShownWatch watch;
    qtApp.installEventFilter(&watch);
    AppMaths app(1, argv, qtApp);
    (void)argc;
    return app.start() == WZErrC_ok ? 0 : 1;
}

std::string g_self;

void BM_StartToMainWindowShown(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess child;
        child.setProcessEnvironment(benchapp::child_environment(home.path()));
        QElapsedTimer timer;
        timer.start();
        child.start(QString::fromStdString(g_self), {C_ChildSwitch});
        bool shown = false;
        while (!shown && child.waitForReadyRead(10000))
            shown = child.readAllStandardOutput().contains("shown");
        const double seconds = timer.nsecsElapsed() / 1e9 - C_StartupTimerSeconds;
        child.waitForFinished(10000);
        if (!shown) {
            state.SkipWithError("the child showed no main window");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartToMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], C_ChildSwitch) == 0)
        return run_child(argc, argv);
    g_self = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[0])).toStdString();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
