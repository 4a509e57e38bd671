// The main of a benchmark of the headless engine: a core application with
// the C numbers, no error text on the terminal (the figures are the
// output), and the data and cache folders in a private folder, so that
// the documents' scratch files never reach the user's own.
#pragma once

#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

namespace benchheadless {

inline int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    WZApplication::use_c_numbers();
    get_wzerror()->set_stream(nullptr, WZErrSeverityAll);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchheadless
