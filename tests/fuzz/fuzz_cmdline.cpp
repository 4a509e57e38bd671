// The command line: each line of the input is one argument after the
// program name, parsed by the parameter store with the program's grammar
// (help and version pages, the optional database file), pages printed to a
// string. Bad arguments give warnings, never a crash.
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamcmdline.h"
#include "LibCore/param/wzparamvaluegroup.h"
#include "tests/common/programstore.h"
#include "tests/fuzz/fuzzsupport.h"

#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    std::vector<std::string> arguments{"WazeloMaths"};
    std::istringstream lines(wzfuzz::text_of(data, size));
    for (std::string line; std::getline(lines, line);)
        arguments.push_back(line);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    std::string mathsDB;
    WZParam param(static_cast<int>(arguments.size()), argv.data(), "WazeloMaths", "2.0.0",
                  "Maths Tutorials and Exercises", "Wazelo", "The Wazelo developers", "02-Nov-2022",
                  "WazeloMaths-2.0.0", "WazeloMaths-2-0-0-8");
    WZParamCmdLine cmdline;
    cmdline.add_help_options();
    cmdline.add_version_options();
    cmdline.add_value_group(wztest::program_form(mathsDB));
    param.set_cmdline(cmdline);

    std::ostringstream out;
    try {
        param.parse(&out);
        param.get_commandline();
    } catch (WZErrDetails&) {
    }
    wzfuzz::clear_errors();
    return 0;
}
