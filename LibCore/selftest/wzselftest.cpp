/*
 * Runs registered test functions, records what they write and compares it with stored expected
 * files. run() opens two output files, calls the functions in order of registration, adds a
 * summary of the recorded passes and failures, closes the files and then compares them. Test
 * functions report back through the same object: record_result() fills the pass and fail lists,
 * and start_fn_check() and end_fn_check() write marker lines under the current section name.
 * check_function() reads such markers back to tell whether a function was reached.
 */
#include "LibCore/selftest/wzselftest.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzguihooks.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wznumber.h"

#include <QLocale>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <fstream>
#include <iostream>

const std::string WZSelftest::C_ParamCheckFn = "-checkfn";
const std::string WZSelftest::C_ParamCheckFnName = "FunctionName";
const std::string WZSelftest::C_ParamCheckFnSect = "FunctionSect";
const std::string WZSelftest::C_ParamDiff = "-diff";

struct WZSelftest::Impl
{
    bool m_runDiff = true;
    std::string m_ftestStream;
    std::string m_ftestFile;
    FILE* m_fhandle = nullptr;
    std::ofstream* m_stream = nullptr;
    std::string m_fSect;
    std::vector<std::pair<std::string, TestFunction>> m_selftestFunc;
    std::string m_directory;
    // Each pair is a result path followed by the path of its expected file; compare() and diff()
    // depend on that order.
    std::vector<std::pair<std::string, std::string>> m_compareFiles;
    std::vector<std::string> m_pass;
    std::vector<std::string> m_fail;
    bool m_silent = false;
};

namespace {

// Asks whether a missing expected file should be created from the result;
// without a user interface to ask, it is not.
bool ask_copy_missing(const std::string& expected)
{
    return wz_ask_question("Missing File", expected + " is missing.   Copy?");
}

} // namespace

WZSelftest::WZSelftest(const std::string& directory, bool silent)
    : impl(new Impl)
{
    // The directory has to be set before set_defaults(), which builds the default file paths from
    // it.
    impl->m_directory = directory;
    set_defaults(false);
    impl->m_silent = silent;
}

WZSelftest::WZSelftest(const WZSelftest& other)
    : impl(new Impl)
{
    set_defaults(false);
    *this = other;
}

WZSelftest::~WZSelftest()
{
    closefiles();
}

WZSelftest& WZSelftest::operator=(const WZSelftest& other)
{
    if (this == &other)
        return *this;
    // The open handle and stream are not taken over: each object closes its own, and a shared
    // pointer would be closed twice.
    impl->m_ftestStream = other.impl->m_ftestStream;
    impl->m_ftestFile = other.impl->m_ftestFile;
    impl->m_fSect = other.impl->m_fSect;
    impl->m_directory = other.impl->m_directory;
    impl->m_selftestFunc = other.impl->m_selftestFunc;
    impl->m_compareFiles = other.impl->m_compareFiles;
    return *this;
}

bool WZSelftest::operator==(const WZSelftest& other) const
{
    return impl->m_selftestFunc == other.impl->m_selftestFunc && impl->m_compareFiles == other.impl->m_compareFiles
           && impl->m_ftestStream == other.impl->m_ftestStream && impl->m_ftestFile == other.impl->m_ftestFile
           && impl->m_directory == other.impl->m_directory;
}

void WZSelftest::set_defaults(bool)
{
    // The variable's presence is what counts: any value, even an empty one, turns the differ off.
    impl->m_runDiff = getenv("WZENV_SILENT_TEST") == nullptr;
    impl->m_ftestStream.clear();
    impl->m_ftestFile.clear();
    impl->m_fSect.clear();
    impl->m_fhandle = nullptr;
    impl->m_stream = nullptr;
    impl->m_selftestFunc.clear();
    impl->m_compareFiles.clear();
    impl->m_pass.clear();
    impl->m_fail.clear();
    set_resfiles("test", "gold", "str", "fhn");
}

// Clears the compare list before adding its two pairs, so further pairs from add_compare_file()
// must be added after this call. With directory t and the default names, t/test.str is compared
// with t/gold.str and t/test.fhn with t/gold.fhn.
void WZSelftest::set_resfiles(const std::string& result, const std::string& expected, const std::string& stream_ext,
                              const std::string& check_ext)
{
    impl->m_compareFiles.clear();
    impl->m_ftestStream = get_localfile(result + "." + stream_ext);
    impl->m_ftestFile = get_localfile(result + "." + check_ext);
    add_compare_file(impl->m_ftestStream, get_localfile(expected + "." + stream_ext));
    add_compare_file(impl->m_ftestFile, get_localfile(expected + "." + check_ext));
}

void WZSelftest::add_compare_file(const std::string& result, const std::string& expected)
{
    impl->m_compareFiles.emplace_back(result, expected);
}

std::string WZSelftest::get_localfile(const std::string& name) const
{
    return impl->m_directory + "/" + name;
}

// Closing first lets this be called again while files are open, and opening truncates earlier
// results. When the second open fails, the first file stays open until closefiles() runs.
int WZSelftest::openfiles()
{
    closefiles();
    impl->m_fhandle = fopen(impl->m_ftestFile.c_str(), "w");
    if (!impl->m_fhandle)
        return wzwarning(WZErrC_FileCreate, wzlocation(__FILE__, __LINE__), "Could not open %s for writing.",
                         impl->m_ftestFile.c_str());
    impl->m_stream = new std::ofstream(impl->m_ftestStream, std::ios::out | std::ios::trunc);
    if (!impl->m_stream->is_open())
        return wzwarning(WZErrC_FileCreate, wzlocation(__FILE__, __LINE__), "Could not open %s for writing.",
                         impl->m_ftestStream.c_str());
    return 0;
}

int WZSelftest::closefiles()
{
    if (impl->m_fhandle)
        fclose(impl->m_fhandle);
    impl->m_fhandle = nullptr;
    // Deleting the stream flushes and closes its file; the pointers are cleared so that a second
    // call does nothing.
    delete impl->m_stream;
    impl->m_stream = nullptr;
    return 0;
}

std::ostream* WZSelftest::get_stream() const
{
    return impl->m_stream;
}

FILE* WZSelftest::get_fhandle() const
{
    return impl->m_fhandle;
}

bool WZSelftest::is_silent() const
{
    return impl->m_silent;
}

void WZSelftest::register_function(const std::string& name, TestFunction fn)
{
    impl->m_selftestFunc.emplace_back(name, fn);
}

void WZSelftest::record_result(const std::string& name, bool passed)
{
    (passed ? impl->m_pass : impl->m_fail).push_back(name);
}

int WZSelftest::run(bool no_compare)
{
    int result = 0;
    // Runs one step: a warning or a thrown error record becomes the result,
    // with the harness's location appended.
    auto guarded = [&result](auto step) {
        result = WZ_CATCH_VALUE(step());
        return result == 0;
    };

    bool ok = guarded([this]() { return openfiles(); });
    // The first non-zero result ends the loop: if the second of three functions fails, the third
    // is not called and no summary is written.
    for (size_t i = 0; ok && i < impl->m_selftestFunc.size(); ++i) {
        // The function's registered name becomes the section that prefixes its marker lines.
        impl->m_fSect = impl->m_selftestFunc[i].first;
        TestFunction fn = impl->m_selftestFunc[i].second;
        ok = guarded([this, fn]() { return fn(*this); });
    }
    if (ok) {
        impl->m_fSect.clear();
        // Written before the files are closed, so the summary is part of the stream file and of
        // what is compared.
        display_results(*impl->m_stream, true, true, true);
        // Buffered text has to reach the files before diff() and compare() read them.
        closefiles();
        // Runs before the comparison below because it may copy results over the expected files,
        // and the comparison then sees the updated ones.
        if (impl->m_runDiff && !no_compare)
            diff();
        if (!impl->m_fail.empty()) {
            result = 1;
        } else {
            if (no_compare)
                return 0;
            for (const auto& pair : impl->m_compareFiles) {
                if (compare(pair.first, pair.second) != 0) {
                    result = 1;
                    break;
                }
            }
            if (result == 0)
                return 0;
        }
    }
    if (!impl->m_silent)
        std::cout << *get_wzerror();
    return result;
}

// The flags choose what is printed and do not affect the return value, which is true when no
// failure was recorded, even if nothing was. Three passes and one failure print as Passed 3 tests
// out of 4.
bool WZSelftest::display_results(std::ostream& os, bool summary, bool failed, bool passed) const
{
    if (summary) {
        os << "Passed " << impl->m_pass.size() << " tests out of " << impl->m_pass.size() + impl->m_fail.size()
           << std::endl;
        os << std::endl;
    }
    const struct
    {
        bool wanted;
        const std::vector<std::string>& names;
        const char* heading;
    } lists[] = {
        {passed, impl->m_pass, "Passed the following tests:"},
        {failed, impl->m_fail, "Failed the following tests:"},
    };
    for (const auto& list : lists) {
        if (!list.wanted || list.names.empty())
            continue;
        os << list.heading << std::endl;
        for (const std::string& name : list.names)
            os << "  " << name << std::endl;
        os << std::endl;
    }
    return impl->m_fail.empty();
}

int WZSelftest::compare(const std::string& result, const std::string& expected) const
{
    if (wz_file_compare(result, expected) == 0)
        return 0;
    if (!impl->m_silent)
        std::cerr << result << " and " << expected << " differ." << std::endl;
    return WZErrC_FileInvalid;
}

int WZSelftest::diff() const
{
    const char* differ = getenv("DIFFER");
    if (!differ)
        return wzerror(WZErrC_StringNull, wzlocation(__FILE__, __LINE__),
                       "The DIFFER environment variable is not set.");
    for (const auto& pair : impl->m_compareFiles) {
        if (compare(pair.first, pair.second) == 0)
            continue;
        if (wz_file_exists(pair.second)) {
            // Run as a program with its argument list: no shell, so paths
            // with blanks or shell characters are passed as they are.
            const int status = QProcess::execute(QString::fromLocal8Bit(differ),
                                                 QStringList() << QString::fromStdString(pair.first)
                                                               << QString::fromStdString(pair.second));
            // Qt returns -2 when the program cannot be started and -1 when it crashes. Those and
            // the differ's own non-zero exit codes stop here; exit code 0 lets the copy below
            // replace the expected file with the result.
            if (status != 0)
                return wzwarning(WZErrC_EnvVar, wzlocation(__FILE__, __LINE__), "Could not run the differ");
        } else if (!ask_copy_missing(pair.second)) {
            return 0;
        }
        WZ_RETURN_ON_WARN(wz_copy_file(pair.first, pair.second, true, false));
    }
    return 0;
}

// Section File and name open give >File::open at the start and <File::open at the end; without a
// section the name follows the marker directly.
void WZSelftest::make_check_string(std::string& out, const std::string& section, const std::string& name,
                                   bool start) const
{
    out = start ? ">" : "<";
    if (!section.empty())
        out += section + "::";
    out += name;
}

// Splits names at commas and writes one marker line for each: with section File, open,close gives
// >File::open and >File::close. The body runs before the test, so an empty names still writes one
// line.
int WZSelftest::write_checks(const std::string& names, bool start) const
{
    int pos = 0;
    const int size = static_cast<int>(names.size());
    do {
        std::string name;
        const int end = wz_read_to(names, name, ',', pos);
        std::string line;
        make_check_string(line, impl->m_fSect, name, start);
        if (impl->m_fhandle)
            fprintf(impl->m_fhandle, "%s\n", line.c_str());
        // A failed openfiles() can leave a stream object that is not open, so the pointer test
        // alone is not enough.
        if (impl->m_stream && impl->m_stream->is_open())
            *impl->m_stream << line << std::endl;
        pos = end + 1;
    } while (pos <= size);
    return 0;
}

int WZSelftest::start_fn_check(const std::string& names) const
{
    return write_checks(names, true);
}

int WZSelftest::end_fn_check(const std::string& names) const
{
    return write_checks(names, false);
}

// Returns 0 when a start marker for the function has been written and 1 when not. The whole line
// must match, so section has to be the one in force when the marker was written.
int WZSelftest::check_function(const std::string& section, const std::string& name) const
{
    // The markers are read back through a second stream, so text still buffered in the handle must
    // be flushed first.
    if (impl->m_fhandle)
        fflush(impl->m_fhandle);
    std::ifstream in(impl->m_ftestFile);
    if (!in.is_open())
        return wzerror(WZErrC_FileOpen, wzlocation(__FILE__, __LINE__), "Could not open %s for reading.",
                       impl->m_ftestFile.c_str());
    std::string wanted;
    make_check_string(wanted, section, name, true);
    std::string line;
    while (std::getline(in, line)) {
        if (line == wanted)
            return 0;
    }
    return 1;
}

// Returns a pointer into path, just after the last slash or backslash: a/b\c.cpp gives c.cpp. A
// path without either comes back whole, and one ending in a separator gives an empty string. path
// must not be null.
const char* WZSelftest::strip_path(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

std::ostream& WZSelftest::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZSelftest", os, indent);
    dumper.add_entry("impl->m_runDiff", wz_bool_to_string(impl->m_runDiff));
    dumper.add_entry("impl->m_ftestStream", impl->m_ftestStream);
    dumper.add_entry("impl->m_ftestFile", impl->m_ftestFile);
    dumper.add_entry("impl->m_fSect", impl->m_fSect);
    for (size_t i = 0; i < impl->m_selftestFunc.size(); ++i)
        dumper.add_entry("impl->m_selftestFunc", impl->m_selftestFunc[i].first, static_cast<int>(i));
    dumper.add_entry("impl->m_directory", impl->m_directory);
    for (size_t i = 0; i < impl->m_compareFiles.size(); ++i)
        dumper.add_entry("impl->m_compareFiles", impl->m_compareFiles[i].first + "," + impl->m_compareFiles[i].second,
                         static_cast<int>(i));
    for (size_t i = 0; i < impl->m_pass.size(); ++i)
        dumper.add_entry("impl->m_pass", impl->m_pass[i], static_cast<int>(i));
    for (size_t i = 0; i < impl->m_fail.size(); ++i)
        dumper.add_entry("impl->m_fail", impl->m_fail[i], static_cast<int>(i));
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZSelftest& selftest)
{
    return selftest.dump(os, 0);
}

// Qt tells the US and UK imperial systems apart; both give false here.
bool locale_metric()
{
    return QLocale::system().measurementSystem() == QLocale::MetricSystem;
}
