// The configuration file: the input is the program's user configuration
// file, read with the program's own grammar (the settings lines "System" and
// the database value "maths"). Rule: what was read, written back by a
// rewrite, reads back to the same values.
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparamfile.h"
#include "LibCore/param/wzparamset.h"
#include "LibCore/param/wzparamvaluegroup.h"
#include "tests/common/programstore.h"
#include "tests/common/wztest.h"
#include "tests/fuzz/fuzzsupport.h"

#include <QDir>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace {

using Values = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The user configuration file with the program's form, as its entry makes it.
WZParamFile make_file(const std::string& path)
{
    static std::string database;
    WZParamFile file(path, true);
    file.add_value_group(wztest::program_form(database));
    return file;
}

std::string show(const Values& values)
{
    std::string text;
    for (const auto& param : values) {
        text += param.first + ":";
        for (const std::string& value : param.second)
            text += " [" + value + "]";
        text += "\n";
    }
    return text;
}

// Reads the file into a fresh set of the file's parameters; false when the
// read threw.
bool read(const std::string& path, Values& values)
{
    WZParamFile file = make_file(path);
    WZParamSet target;
    file.get_all_options(target);
    try {
        file.read_file(target);
    } catch (WZErrDetails&) {
        wzfuzz::clear_errors();
        return false;
    }
    wzfuzz::clear_errors();
    for (int i = 0; i < target.get_nparameters(); ++i) {
        const WZParamBase* param = target.get_param_by_index(i);
        std::vector<std::string> list;
        for (int v = 0; v < param->get_nvalues(); ++v)
            list.push_back(param->get_value(v));
        values.emplace_back(param->get_name(), list);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    const std::string folder = wzfuzz::root_dir() + "/config";
    QDir(QString::fromStdString(folder)).removeRecursively();
    QDir().mkpath(QString::fromStdString(folder));
    const std::string path = folder + "/WazeloMaths.cfg";
    const std::string original = wzfuzz::text_of(data, size);
    wztest::write_file(path, original);

    Values first;
    if (!read(path, first))
        return 0;

    // What the program does when a setting changes: the file is rewritten
    // from the values it read.
    {
        WZParamFile file = make_file(path);
        WZParamSet target;
        file.get_all_options(target);
        try {
            file.read_file(target);
            if (iswzwarn(file.rewrite_file())) {
                wzfuzz::clear_errors();
                return 0;
            }
        } catch (WZErrDetails&) {
            wzfuzz::clear_errors();
            return 0;
        }
        wzfuzz::clear_errors();
    }

    Values second;
    if (!read(path, second))
        wzfuzz::fail("a rewritten configuration file cannot be read", original);
    if (first != second)
        wzfuzz::fail("a rewritten configuration file reads other values",
                     original + "\n--- read ---\n" + show(first) + "--- after the rewrite ---\n" + show(second));
    return 0;
}
