// Small helpers of the runner tests: stand-in programs written by the test,
// waiting for a child through the event loop, and looking at processes.
#pragma once

#include "LibCore/param/wzparam.h"
#include "tests/common/wztest.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace proctest {

// A parameter store with a configuration file of its own, made once: the
// terminal template and the dialogs' saved geometry are system values.
inline WZParam* param()
{
    static WZParam* installed = [] {
        const std::string config = wztest::temp_dir() + "/process.cfg";
        wztest::write_file(config, "");
        WZParam::release_instance();
        return wztest::install_param("ProcessTest", "1.0", config);
    }();
    return installed;
}

// A shell script in a fresh folder, made executable; returns its path.
inline std::string write_script(const std::string& name, const std::string& body)
{
    const std::string path = wztest::temp_dir() + "/" + name;
    wztest::write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

// Runs the event loop until the condition holds or the time is up (the
// children are real processes: their ends arrive as events).
inline bool wait_until(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The state letter of a process and its parent, from /proc; false when the
// process is gone.
inline bool process_state(long pid, char& state, long& parent)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    // The name in parentheses may hold blanks: read after its closing one.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    rest >> state >> parent;
    return true;
}

// Running, or a zombie this process has not reaped. A zombie left to the
// system's first process is not this program's to reap.
inline bool left_behind(long pid)
{
    char state = 0;
    long parent = 0;
    if (!process_state(pid, state, parent))
        return false;
    return state != 'Z' || parent == static_cast<long>(::getpid());
}

} // namespace proctest
