#include "tests/fuzz/fuzzsupport.h"

#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibObject/object/wzobject.h"
#include "tests/common/wztest.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace wzfuzz {

namespace {

void remove_root()
{
    QDir(QString::fromStdString(root_dir())).removeRecursively();
}

} // namespace

const std::string& root_dir()
{
    return wztest::root_dir();
}

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    wztest::pin_environment();
    std::atexit(remove_root);

    // Kept to the end of the process: the standard folders are named after
    // the application object's names.
    static int argc = 1;
    static char name[] = "WazeloMathsFuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;

    wztest::pin_date_settings();
    WZDateUtils::set_test_now(WZDate(2024, 2, 14, 10, 30, 5, 0, WZDate::C_GMT));
    for (WZErrSeverity severity : {WZErrSeverityLog, WZErrSeverityWarnUser, WZErrSeverityWarning, WZErrSeverityError})
        get_wzerror()->set_stream(nullptr, severity);
}

void short_script_limits(int runMs, int expressionMs)
{
    // The worker is started first, once: a target whose worker cannot
    // start says so at once, not as a finding of the code it runs.
    static const bool started = WZScriptWorker::start();
    if (!started)
        fail("the script worker does not start", "");
    WZScriptWatch::set_limits(runMs, expressionMs);
}

std::string text_of(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> split_at_lines(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts(1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, separator) == 0)
            parts.emplace_back();
        else
            parts.back().append(text, start, next - start);
        start = next;
    }
    return parts;
}

void note(const std::string& text)
{
    static const bool verbose = std::getenv("WZFUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::cerr << text << std::endl;
}

void clear_errors()
{
    get_wzerror()->clear_all();
}

namespace {

std::string fields_of(const WZDate& date)
{
    return std::to_string(date.get_year()) + "/" + std::to_string(date.get_day_of_year()) + "/"
           + std::to_string(date.get_second_of_day()) + "/" + std::to_string(date.get_microsecond()) + "/"
           + std::to_string(date.get_timezone());
}

} // namespace

void check_stored_form(const WZDate& date, const std::string& input)
{
    const std::string stored = wzdate_stored_text(date);
    WZDate back(WZDate::C_Blank);
    wzdate_parse_stored(stored, back);
    if (fields_of(back) != fields_of(date))
        fail("the stored form of a date reads back as another date",
             "input: " + input + "\nstored: " + stored + "\nyear/day/second/micro/zone " + fields_of(date)
                 + " read back as " + fields_of(back));
}

void fail(const std::string& what, const std::string& detail)
{
    std::cerr << "FUZZ RULE BROKEN: " << what << "\n" << detail << std::endl;
    std::abort();
}

std::unique_ptr<WZObject> read_back(const WZObject& object, const std::string& what, const std::string& input,
                                    std::string& record)
{
    record.clear();
    (void)object.object_to_string(record, 0); // a writer that fails gives a text that differs
    std::istringstream in(record);
    // The object a read makes is owned here on every way out.
    WZObject* made = nullptr;
    std::unique_ptr<WZObject> owner;
    int result = WZErrC_ok;
    try {
        result = WZObject::read_class(in, made, 0);
        owner.reset(made);
    } catch (WZErrDetails& details) {
        owner.reset(made);
        fail("the record of " + what + " does not read back",
             details.get_details(WZErrAspectSystem) + "\ninput: " + input + "\nrecord: " + record);
    }
    if (result != WZErrC_ok || owner == nullptr)
        fail("the record of " + what + " does not read back", "input: " + input + "\nrecord: " + record);
    return owner;
}

} // namespace wzfuzz

// Called first by the fuzzer (and the replay main): a target started as the
// script worker serves as one and ends there.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const int worker = WZScriptWorker::serve_if_asked(*argc, *argv);
    if (worker >= 0)
        std::exit(worker);
    return 0;
}
