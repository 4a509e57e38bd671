/*
 * Checks the error registry from its smallest value type up to the calls that end the process. A
 * raise fills a WZErrDetails record, the registry offers it to handlers, prints it to the stream
 * of its severity, keeps it on a stack of pending records and then returns, throws or aborts
 * according to the action set for that severity. The registry tests mostly build a local WZError,
 * while the free functions work on the shared get_wzerror(), so state changed there has to be put
 * back before the next test. Own stacks redirect one thread's raises away from the shared stack.
 */
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzerrhandler.h"
#include "LibCore/error/wzerrhandlerptr.h"
#include "LibCore/error/wzerrorbase.h"
#include "LibCore/error/wzerrownstack.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzdateutils.h"
#include "tests/LibCore/test_wzerror_support.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using wztest::lines_of;

// Pins the clock so that record times are known.
const WZDate C_PinnedNow(2026, 11, 11, 13, 45, 7, 123, 0);

// A handler that records what it saw and answers a preset value.
class Recorder : public WZErrHandler
{
public:
    // The log is borrowed and must outlive the handler. The three flags choose the stage at which
    // the registry offers a record: at the raise, at propagation steps, or when the error is
    // finally handled. Pass managed as true only for an object made with new, because the registry
    // then deletes it.
    Recorder(std::vector<std::string>* log, const std::string& name, bool immediate, bool intermediate, bool delayed,
             int answer = -1, bool managed = false)
        : WZErrHandler(immediate, intermediate, delayed, managed)
        , m_log(log)
        , m_name(name)
        , m_answer(answer)
    {
    }
    int handle(WZErrDetails& record) override
    {
        m_log->push_back(m_name + ":" + record.get_details(WZErrAspectSystem) + "@" + record.get_location());
        // A negative answer means "give back the record's own value", which leaves the record with
        // the registry. An answer of WZErrC_okHandled is positive, is returned as it is and tells
        // the registry that the record is taken.
        return m_answer >= 0 ? m_answer : record.get_value();
    }
    // Log messages arrive here and not in handle(). The " log:" in the entry keeps the two routes
    // apart, and the location is left out.
    int log(WZErrDetails& record) override
    {
        m_log->push_back(m_name + " log:" + record.get_details(WZErrAspectSystem));
        return WZErrC_ok;
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    int m_answer;
};

// Counts its living instances, so that a test can see whether the registry deleted a handler,
// deleted it twice or left it alone.
class Counted : public WZErrHandler
{
public:
    // Shared by all tests in the process, which is why each test that uses it sets it to 0 first.
    static int alive;
    explicit Counted(bool managed)
        : WZErrHandler(false, false, true, managed)
    {
        ++alive;
    }
    ~Counted() override { --alive; }
};
int Counted::alive = 0;

// Builds a record without reporting it. The text goes into the system aspect alone, so the user
// aspect holds the registry's default message, and the blank date leaves the choice of time to
// populate_error.
WZErrDetails make_record(WZError& registry, int code, WZErrSeverity severity, const std::string& text,
                         const std::string& location)
{
    WZErrDetails record;
    registry.populate_error(record, code, severity, text, WZErrAspectSystem, WZDate::C_Blank, location);
    return record;
}

bool ends_with(const std::string& text, const std::string& tail)
{
    // The length test has to come first: with a tail longer than the text the unsigned subtraction
    // would wrap around and compare would throw std::out_of_range.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// ------------------------------------------------------------ values

TEST(WZErrDetails, ValueArithmetic)
{
    struct Case
    {
        int value;
        int severity;
        int code;
    };
    // A value is severity * 100000 + code, so 300012 splits into 3 and 12, and 499999 is the
    // largest that fits severity 4. Values from 500000 up and negative ones are no valid
    // combination and give severity 0 with code -1.
    const Case cases[] = {
        {0, 0, 0}, {300012, 3, 12}, {499999, 4, 99999}, {100000, 1, 0}, {500000, 0, -1}, {-1, 0, -1}, {-300012, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(WZErrDetails::compute_severity(c.value), c.severity) << c.value;
        EXPECT_EQ(WZErrDetails::compute_code(c.value), c.code) << c.value;
    }
    // The code comes first in the argument list: 2 * 100000 + 17 = 200017.
    EXPECT_EQ(WZErrDetails::compute_combination(17, 2), 200017);
    WZErrDetails record;
    // Code and severity are set separately and joined on reading: 2 * 100000 + 42.
    record.set_code(42);
    record.set_severity(WZErrSeverityWarning);
    EXPECT_EQ(record.get_value(), 200042);
}

TEST(WZErrDetails, TextsLocationsAndExtras)
{
    WZErrDetails record;
    record.set_details("sys", WZErrAspectSystem);
    record.set_details("usr", WZErrAspectUser);
    // WZErrAspectBoth is a target for writing. It changes the system and the user text, but
    // reading it gives an empty string because it names no single text.
    record.append_details("+", WZErrAspectBoth);
    EXPECT_EQ(record.get_details(WZErrAspectSystem), "sys+");
    EXPECT_EQ(record.get_details(WZErrAspectUser), "usr+");
    EXPECT_EQ(record.get_details(WZErrAspectBoth), "");
    record.set_details("both", WZErrAspectBoth);
    EXPECT_EQ(record.get_details(WZErrAspectSystem), "both");
    EXPECT_EQ(record.get_details(WZErrAspectUser), "both");
    // Aspect numbers outside the known ones are ignored on writing and read as empty, so a bad
    // cast does not reach past the stored texts.
    record.set_details("ignored", static_cast<WZErrAspect>(7));
    record.append_details("ignored", static_cast<WZErrAspect>(-1));
    EXPECT_EQ(record.get_details(WZErrAspectSystem), "both");
    EXPECT_EQ(record.get_details(static_cast<WZErrAspect>(9)), "");

    // The separator is put in front of each appended location, even the first. Code that starts a
    // trail should therefore use set_location, or the trail begins with a comma.
    record.append_location("a.cpp:1");
    EXPECT_EQ(record.get_location(), ", a.cpp:1");
    record.set_location("b.cpp:2");
    record.append_location("c.cpp:3");
    EXPECT_EQ(record.get_location(), "b.cpp:2, c.cpp:3");

    // Unlike locations, the first extra gets no separator in front.
    record.append_extra("A", "1");
    record.append_extra("B", "2");
    EXPECT_EQ(record.get_extra(), "A: 1, B: 2");

    WZErrDetails other;
    other.set_details("S", WZErrAspectSystem);
    other.set_details("U", WZErrAspectUser);
    // Adding a record joins the texts aspect by aspect: "both" + "S" and "both" + "U".
    record += other;
    EXPECT_EQ(record.get_details(WZErrAspectSystem), "bothS");
    EXPECT_EQ(record.get_details(WZErrAspectUser), "bothU");
}

TEST(WZErrDetails, CopiesAreEqualAndTimesDiffer)
{
    // With the clock held still, the time of a record depends on nothing but the advance below.
    wztest::TestClock clock(C_PinnedNow);
    WZErrDetails first;
    first.set_details("x", WZErrAspectSystem);
    const WZErrDetails copy(first);
    EXPECT_TRUE(copy == first);
    clock.advance(1);
    const WZErrDetails later;
    // This record differs from the later one in its time alone, so the two comparisons that follow
    // show that equality includes the time.
    WZErrDetails earlier;
    earlier.set_time(first.get_time());
    EXPECT_FALSE(later == earlier);
    earlier.set_time(later.get_time());
    EXPECT_TRUE(later == earlier);
}

TEST(WZErrDetails, TextFormOfAnError)
{
    wztest::TestClock clock(C_PinnedNow);
    WZErrDetails record;
    record.set_code(WZErrC_FileOpen);
    record.set_severity(WZErrSeverityError);
    // The line break inside the text is written out as it is, without indentation, so this one
    // aspect fills two of the seven lines counted below.
    record.set_details("Could not open x\nwhile loading", WZErrAspectSystem);
    record.set_details("Please check", WZErrAspectUser);
    record.set_location("a.cpp:10, b.cpp:20");
    record.append_extra("Active Window", "main");
    std::ostringstream os;
    os << record;
    const std::vector<std::string> lines = lines_of(os.str());
    ASSERT_EQ(lines.size(), 7u) << os.str();
    // rfind with start position 0 can match at the very beginning only, which makes it a test for
    // a prefix.
    EXPECT_EQ(lines[0].rfind(" WZError Code (WZErrC_FileOpen) at ", 0), 0u) << lines[0];
    // The 123 in C_PinnedNow appears as the six-digit fraction 000123.
    EXPECT_TRUE(ends_with(lines[0], " 13:45:07.000123")) << lines[0];
    EXPECT_EQ(lines[1], "  \"Could not open the requested file.\"");
    EXPECT_EQ(lines[2], "  Aspect 0: Could not open x");
    EXPECT_EQ(lines[3], "while loading");
    EXPECT_EQ(lines[4], "  Aspect 1: Please check");
    EXPECT_EQ(lines[5], "  Location: a.cpp:10, b.cpp:20");
    EXPECT_EQ(lines[6], "  Extra: Active Window: main");
}

TEST(WZErrDetails, TextFormSkipsEmptyAspectsAndNamesMissingCodes)
{
    WZErrDetails record;
    // No code is registered under this number, so the header falls back to the name and
    // description of the missing code. The record still prints in full.
    record.set_code(99998);
    record.set_severity(WZErrSeverityWarning);
    record.set_details("only the user", WZErrAspectUser);
    std::ostringstream os;
    os << record;
    const std::vector<std::string> lines = lines_of(os.str());
    // Header, description, one aspect, location and extra make five lines. An aspect without text
    // gets no line, whereas location and extra are printed even when empty.
    ASSERT_EQ(lines.size(), 5u) << os.str();
    EXPECT_EQ(lines[0].rfind(" WZError Code (MissingCode) at ", 0), 0u);
    EXPECT_EQ(lines[1], "  \"Missing error code.\"");
    EXPECT_EQ(lines[2], "  Aspect 1: only the user");
    EXPECT_EQ(lines[3], "  Location: ");
    EXPECT_EQ(lines[4], "  Extra: ");

    WZErrDetails empty;
    empty.set_severity(WZErrSeverityWarning);
    std::ostringstream none;
    none << empty;
    EXPECT_EQ(none.str().find("Aspect"), std::string::npos);
}

TEST(WZErrDetails, TextFormOfALogRecord)
{
    wztest::TestClock clock(C_PinnedNow);
    WZErrDetails record;
    // Neither code nor severity is set, and the default severity of 0 selects the one-line log
    // form. That form has no room for the user text.
    record.set_details("the text", WZErrAspectSystem);
    record.set_details("not shown", WZErrAspectUser);
    record.set_location("f.cpp:3");
    std::ostringstream os;
    os << record;
    const std::string text = os.str();
    EXPECT_EQ(text.rfind("Log: ", 0), 0u);
    EXPECT_TRUE(ends_with(text, " 13:45:07.000123:f.cpp:3:the text\n")) << text;
    EXPECT_EQ(text.find("not shown"), std::string::npos);
    EXPECT_EQ(lines_of(text).size(), 1u);
}

TEST(WZErrDetails, Dump)
{
    WZErrDetails record;
    record.set_code(3);
    record.set_severity(WZErrSeverityWarning);
    record.set_details("s", WZErrAspectSystem);
    record.set_location("l");
    std::ostringstream os;
    // The dump shows each field whether filled or not, unlike the stream form, which drops empty
    // aspects.
    record.dump(os, 0);
    EXPECT_EQ(os.str(), "WZErrDetails\n"
                        " code:       3\n"
                        " severity:   2\n"
                        " details[0]: s\n"
                        " details[1]: \n"
                        " location:   l\n"
                        " extra:      \n");
}

TEST(WZErrCode, PrintWritesFourIndentedLines)
{
    const WZErrCode code(5, "WZErrC_X", "An x.");
    // print() needs a FILE*, so the output goes to a temporary file and is read back after the
    // rewind.
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    code.print(file, 1);
    rewind(file);
    char buffer[512] = {0};
    // Reads one byte less than the buffer holds, and the string below is built from the count n,
    // so a longer output would show up as a mismatch.
    const size_t n = fread(buffer, 1, sizeof buffer - 1, file);
    fclose(file);
    EXPECT_EQ(std::string(buffer, n), "    WZErrCode Object:\n"
                                      "     code = 5\n"
                                      "     name = WZErrC_X\n"
                                      "     description = An x.\n");
    // A default code object carries -1, the same number the registry gives for a missing code.
    EXPECT_EQ(WZErrCode().get_code(), -1);
}

// ------------------------------------------------------------ registry

TEST(WZError, FreshRegistryCodeTableAndEmptyStack)
{
    // A local registry starts with WZErrC_ok as its one code. The core codes are registered with
    // the shared registry, so numbers such as WZErrC_FileOpen have no name here.
    WZError registry;
    EXPECT_EQ(registry.get_num_codes(), 1);
    EXPECT_EQ(registry.get_code(0).get_name(), "WZErrC_ok");
    EXPECT_EQ(registry.get_code(0).get_description(), "Success.");
    // Numbers are handed out in sequence, starting right after code 0.
    EXPECT_EQ(registry.allocate_code("A", "a"), 1);
    EXPECT_EQ(registry.allocate_code("B", "b"), 2);
    EXPECT_EQ(registry.allocate_code("C", "c"), 3);
    EXPECT_EQ(registry.get_code(2).get_name(), "B");
    // Codes 0 to 3 exist now, so these are one below the range, the first one above it and one far
    // away.
    for (int bad : {-1, 4, 100000}) {
        EXPECT_EQ(registry.get_code(bad).get_name(), "MissingCode");
        EXPECT_EQ(registry.get_code(bad).get_description(), "Missing error code.");
        EXPECT_EQ(registry.get_code(bad).get_code(), -1);
    }
    // With nothing pending, each query answers with a neutral value: null for the record, 0 for
    // the numbers, and the default messages for the texts.
    EXPECT_FALSE(registry.is_error());
    EXPECT_EQ(registry.error_details(), nullptr);
    EXPECT_EQ(registry.get_value(), 0);
    EXPECT_EQ(registry.get_severity(), 0);
    EXPECT_EQ(registry.get_code(), WZErrC_ok);
    EXPECT_EQ(registry.get_details(WZErrAspectUser), "Internal program error.");
    EXPECT_EQ(registry.get_details(WZErrAspectSystem), "Error: No details supplied.");
    EXPECT_EQ(registry.get_location(), "");
    EXPECT_EQ(registry.handle_error(true, true), WZErrC_ok);
    EXPECT_EQ(registry.activate(), 0);
    EXPECT_EQ(registry.perform_action(), 0);
    // A propagation step with nothing pending touches no record.
    EXPECT_EQ(registry.append_details("x", WZErrAspectSystem, "l.cpp:1"), WZErrC_ok);
    // Clearing an empty stack is allowed and changes nothing.
    registry.clear_last_error();
    EXPECT_FALSE(registry.is_error());
}

TEST(WZError, CoreCodesAreRegisteredByName)
{
    const WZError* registry = get_wzerror();
    struct Case
    {
        int code;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {WZErrC_okEndOfFile, "WZErrC_okEndOfFile", "Reached the end of the file."},
        {WZErrC_okCancel, "WZErrC_okCancel", "The used pressed the Cancel button."},
        {WZErrC_okHandled, "WZErrC_okHandled", "The error was handled by one of the error handlers."},
        {WZErrC_ArrayBounds, "WZErrC_ArrayBounds", "The supplied array index is out of bounds."},
        {WZErrC_FileNotExist, "WZErrC_FileNotExist", "The requested files does not exist."},
        {WZErrC_EnvVar, "WZErrC_EnvVar", "An environment variable has not been set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero is WZErrC_ok, so a variable holding it would make an error look like success.
        EXPECT_GT(c.code, 0) << c.name;
        EXPECT_EQ(registry->get_code(c.code).get_name(), c.name);
        EXPECT_EQ(registry->get_code(c.code).get_description(), c.description);
    }
    EXPECT_EQ(WZErrC_ok, 0);
    // The core block is registered in one run of consecutive numbers.
    EXPECT_EQ(WZErrC_EnvVar - WZErrC_okEndOfFile, 57);
}

TEST(WZError, EveryCoreCodeIsRegisteredUnderItsOwnNameInOrder)
{
    // Each variable must hold the code registered under the variable's own
    // name, and the block must keep its order (logs and reports show names).
#define WZ_CODE(c)                                                                                                     \
    {                                                                                                                  \
        c, #c                                                                                                          \
    }
    struct Case
    {
        int code;
        const char* name;
    };
    // WZ_CODE takes the expected name from the spelling of the variable itself, so an entry cannot
    // pair a variable with the wrong text. A new core code has to be added here at its place in
    // the registration order.
    const Case cases[] = {
        WZ_CODE(WZErrC_okEndOfFile),
        WZ_CODE(WZErrC_okEndOfRecord),
        WZ_CODE(WZErrC_okFileChanged),
        WZ_CODE(WZErrC_okFileNotChanged),
        WZ_CODE(WZErrC_okOK),
        WZ_CODE(WZErrC_okCancel),
        WZ_CODE(WZErrC_okCreate),
        WZ_CODE(WZErrC_okEdit),
        WZ_CODE(WZErrC_okShutdown),
        WZ_CODE(WZErrC_okRestart),
        WZ_CODE(WZErrC_okNext),
        WZ_CODE(WZErrC_okPrevious),
        WZ_CODE(WZErrC_okDelete),
        WZ_CODE(WZErrC_okFinished),
        WZ_CODE(WZErrC_okNotFinished),
        WZ_CODE(WZErrC_okSucceeded),
        WZ_CODE(WZErrC_okFailed),
        WZ_CODE(WZErrC_okHandled),
        WZ_CODE(WZErrC_Error),
        WZ_CODE(WZErrC_Assert),
        WZ_CODE(WZErrC_StringNull),
        WZ_CODE(WZErrC_StringBounds),
        WZ_CODE(WZErrC_StringFormat),
        WZ_CODE(WZErrC_ArrayBounds),
        WZ_CODE(WZErrC_ArrayFull),
        WZ_CODE(WZErrC_ArrayEmpty),
        WZ_CODE(WZErrC_ArrayWrongLength),
        WZ_CODE(WZErrC_MapCorrupt),
        WZ_CODE(WZErrC_NullPointer),
        WZ_CODE(WZErrC_NullSingleton),
        WZ_CODE(WZErrC_DynamicCast),
        WZ_CODE(WZErrC_CaseMissing),
        WZ_CODE(WZErrC_UnknownReturnCode),
        WZ_CODE(WZErrC_VirtualOverride),
        WZ_CODE(WZErrC_InvalidState),
        WZ_CODE(WZErrC_InvalidValue),
        WZ_CODE(WZErrC_RecordEdited),
        WZ_CODE(WZErrC_RecordNotEdited),
        WZ_CODE(WZErrC_FileName),
        WZ_CODE(WZErrC_FileOpen),
        WZ_CODE(WZErrC_FileCreate),
        WZ_CODE(WZErrC_FileRename),
        WZ_CODE(WZErrC_FileDelete),
        WZ_CODE(WZErrC_FileExists),
        WZ_CODE(WZErrC_FileNotExist),
        WZ_CODE(WZErrC_FileAlreadyOpen),
        WZ_CODE(WZErrC_FileNotOpen),
        WZ_CODE(WZErrC_FileRead),
        WZ_CODE(WZErrC_FileWrite),
        WZ_CODE(WZErrC_FileClose),
        WZ_CODE(WZErrC_FileLineInvalid),
        WZ_CODE(WZErrC_FileLineTooShort),
        WZ_CODE(WZErrC_FileTooShort),
        WZ_CODE(WZErrC_FileInvalid),
        WZ_CODE(WZErrC_FileMissingRecord),
        WZ_CODE(WZErrC_OutOfMemory),
        WZ_CODE(WZErrC_ProcessStart),
        WZ_CODE(WZErrC_EnvVar),
    };
#undef WZ_CODE
    // Goes with the distance of 57 checked in the test above; a code added to the block changes
    // both numbers.
    ASSERT_EQ(sizeof cases / sizeof cases[0], 58u);
    const WZError* registry = get_wzerror();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        EXPECT_EQ(registry->get_code(cases[i].code).get_name(), cases[i].name);
        EXPECT_EQ(registry->get_code(cases[i].code).get_code(), cases[i].code) << cases[i].name;
        EXPECT_FALSE(registry->get_code(cases[i].code).get_description().empty()) << cases[i].name;
        // The first entry has no predecessor to compare with.
        if (i > 0) {
            EXPECT_EQ(cases[i].code, cases[i - 1].code + 1) << cases[i].name;
        }
    }
}

TEST(WZError, ReportedWarningIsPrintedReturnedAndKeptPending)
{
    std::ostringstream out;
    WZError registry("P", "2", "V");
    registry.set_stream(&out, WZErrSeverityAll);
    const WZErrDetails first = make_record(registry, 7, WZErrSeverityWarning, "first", "x.cpp:1");
    // Severity 2 and code 7 combine to 200007. With the default action for a warning, report()
    // comes back with this value instead of throwing.
    EXPECT_EQ(registry.report(first), 200007);
    EXPECT_TRUE(registry.is_error());
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_GE(lines.size(), 2u);
    // The identity of the program is written ahead of the record itself.
    EXPECT_EQ(lines[0], "P (2) - V");
    EXPECT_EQ(lines[1].rfind(" WZError Code (", 0), 0u);
    EXPECT_EQ(registry.get_details(WZErrAspectUser), "Internal program error.");
    EXPECT_EQ(registry.get_details(WZErrAspectSystem), "first");

    const WZErrDetails second = make_record(registry, 8, WZErrSeverityWarnUser, "second", "x.cpp:2");
    // WZErrSeverityWarnUser is 1, so the same arithmetic gives 100008.
    EXPECT_EQ(registry.report(second), 100008);
    EXPECT_EQ(registry.get_num_pending(), 2);
    EXPECT_EQ(registry.error_details()->get_details(WZErrAspectSystem), "second");
    // Removes the top record only, which uncovers the first one and its value.
    registry.clear_last_error();
    EXPECT_EQ(registry.get_value(), 200007);
}

TEST(WZError, ClearSinceDropsOnlyWhatWasRaisedAfterTheCount)
{
    std::ostringstream out;
    WZError registry;
    registry.set_stream(&out, WZErrSeverityAll);
    registry.report(make_record(registry, 1, WZErrSeverityWarning, "before", ""));
    // The count works as a mark: one record is pending now, so clear_since(1) later drops the two
    // that follow.
    const int count = registry.get_num_pending();
    registry.report(make_record(registry, 2, WZErrSeverityWarning, "after 1", ""));
    registry.report(make_record(registry, 3, WZErrSeverityWarnUser, "after 2", ""));
    ASSERT_EQ(registry.get_num_pending(), 3);

    registry.clear_since(count);
    EXPECT_EQ(registry.get_num_pending(), 1);
    EXPECT_EQ(registry.get_details(WZErrAspectSystem), "before");
    // Nothing raised since: nothing dropped; a count above or below the
    // pending ones never touches what was there before.
    registry.clear_since(count);
    // A mark of 6 with one record pending lies above the stack and drops nothing.
    registry.clear_since(count + 5);
    EXPECT_EQ(registry.get_num_pending(), 1);
    // A negative mark counts as lying below the whole stack, so the last record goes too.
    registry.clear_since(-1);
    EXPECT_FALSE(registry.is_error());
}

TEST(WZError, ReportedErrorThrowsACopyThatStaysPending)
{
    std::ostringstream out;
    WZError registry;
    registry.set_stream(&out, WZErrSeverityAll);
    const WZErrDetails record = make_record(registry, 9, WZErrSeverityError, "boom", "y.cpp:5");
    try {
        registry.report(record);
        // Reached only if report() returns, which it must not do for this severity.
        FAIL() << "no exception";
    } catch (WZErrDetails& caught) {
        EXPECT_TRUE(registry.is_error());
        // The caught object and the pending one are equal but distinct. Details added to the
        // pending record afterwards therefore do not show up in the exception already in flight.
        EXPECT_NE(registry.error_details(), &caught);
        EXPECT_TRUE(*registry.error_details() == caught);
        EXPECT_EQ(caught.get_value(), 300009);
    }
}

TEST(WZError, LogSeverityIsSilentByDefault)
{
    WZError registry;
    std::ostringstream out;
    // Only the error severity gets this stream, so a log record has nowhere to print to.
    registry.set_stream(&out, WZErrSeverityError);
    const WZErrDetails record = make_record(registry, 0, WZErrSeverityLog, "note", "");
    EXPECT_EQ(registry.report(record), 0);
    // is_error() looks at whether a record is pending, not at its value: this record has the value
    // 0 and still counts.
    EXPECT_TRUE(registry.is_error());
    EXPECT_EQ(out.str(), "");
}

TEST(WZError, StreamsPerSeverity)
{
    WZError registry;
    // Without this the loop would throw at severity 3 and end the process at severity 4.
    registry.set_action(WZErrActionReturn, WZErrSeverityAll);
    std::ostringstream all, other;
    registry.set_stream(&all, WZErrSeverityAll);
    registry.set_stream(&other, static_cast<WZErrSeverity>(7)); // changes nothing
    for (int severity = 0; severity <= 4; ++severity) {
        // Emptied on each round, so that the check sees the output of this severity alone.
        all.str("");
        registry.report(make_record(registry, 1, static_cast<WZErrSeverity>(severity), "t", ""));
        EXPECT_NE(all.str(), "") << severity;
    }
    EXPECT_EQ(other.str(), "");
    // A null stream switches printing off for the given severity.
    registry.set_stream(nullptr, WZErrSeverityWarning);
    all.str("");
    registry.report(make_record(registry, 1, WZErrSeverityWarning, "t", ""));
    EXPECT_EQ(all.str(), "");

    // A severity outside 0..4 never indexes the per-severity tables: nothing
    // is printed and the value is returned.
    registry.set_stream(&all, WZErrSeverityAll);
    // Abort is set for all the valid severities, so that coming back from the next report proves
    // that severity 7 finds no action. Its value is still plain arithmetic: 7 * 100000 + 1.
    registry.set_action(WZErrActionAbort, WZErrSeverityAll);
    EXPECT_EQ(registry.report(make_record(registry, 1, static_cast<WZErrSeverity>(7), "odd", "")), 700001);
    EXPECT_EQ(all.str(), "");
}

TEST(WZError, IdentityLine)
{
    struct Case
    {
        const char* program;
        const char* release;
        const char* vendor;
        const char* line;
    };
    // The release goes in parentheses and the vendor after a dash, each left out when empty.
    // Without a program name there is no line at all, whatever the other two hold.
    const Case cases[] = {
        {"P", "", "V", "P - V\n"},
        {"P", "2", "", "P (2)\n"},
        {"", "2", "V", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WZError registry(c.program, c.release, c.vendor);
        std::ostringstream os;
        os << registry;
        EXPECT_EQ(os.str(), c.line);
    }
}

TEST(WZError, HandlersAreOfferedFromTheLastAddedAndTheFirstTakerStops)
{
    std::vector<std::string> seen;
    std::ostringstream out;
    WZError registry;
    registry.set_stream(&out, WZErrSeverityAll);
    // Leaves one record on the stack before any handler exists. Its value 200004 is what report()
    // falls back to once the record above it has been taken.
    registry.report(make_record(registry, 4, WZErrSeverityWarning, "below", ""));
    out.str("");
    // All four handlers are managed, so the registry deletes them. Their logs go to a vector
    // declared before the registry, which therefore lives longer.
    registry.add_handler(new Recorder(&seen, "first", true, false, false, -1, true));
    registry.add_handler(new Recorder(&seen, "taker", true, false, false, WZErrC_okHandled, true));
    registry.add_handler(new Recorder(&seen, "last", true, false, false, -1, true));
    registry.add_handler(new Recorder(&seen, "delayed", false, false, true, -1, true));

    // Taken by an immediate handler: nothing printed, no action, the value
    // of the record below is returned.
    EXPECT_EQ(registry.report(make_record(registry, 5, WZErrSeverityError, "taken", "")), 200004);
    // "first" is missing because the taker, added after it, ended the round, and "delayed" is
    // missing because report() does not offer to delayed handlers.
    EXPECT_EQ(seen, (std::vector<std::string>{"last:taken@", "taker:taken@"}));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(registry.get_num_pending(), 1);
    // With nothing below, the answer is 0.
    registry.clear_all();
    EXPECT_EQ(registry.report(make_record(registry, 6, WZErrSeverityError, "alone", "")), 0);
}

TEST(WZError, PropagationStepGrowsTheTrailAndReachesIntermediateHandlers)
{
    std::vector<std::string> seen;
    std::ostringstream out;
    WZError registry;
    registry.set_stream(&out, WZErrSeverityAll);
    // Intermediate handlers see a record at its raise and again at each propagation step, hence
    // two entries for "mid" below and none for "late".
    registry.add_handler(new Recorder(&seen, "mid", false, true, false, -1, true));
    registry.add_handler(new Recorder(&seen, "late", false, false, true, -1, true));
    registry.report(make_record(registry, 4, WZErrSeverityWarning, "w", "a.cpp:1"));
    out.str("");
    // The text is joined on exactly as given, so the caller supplies the line break here.
    // wzsysinfo_append, in contrast, puts one in itself.
    registry.append_details("\nmore", WZErrAspectSystem, "b.cpp:2");
    EXPECT_EQ(registry.get_location(), "a.cpp:1, b.cpp:2");
    EXPECT_EQ(registry.get_details(WZErrAspectSystem), "w\nmore");
    EXPECT_EQ(seen, (std::vector<std::string>{"mid:w@a.cpp:1", "mid:w\nmore@a.cpp:1, b.cpp:2"}));
    // The record is printed again after the step, this time with the longer trail.
    EXPECT_NE(out.str().find("Location: a.cpp:1, b.cpp:2"), std::string::npos);
}

TEST(WZError, HandlerThatTakesARecordDuringAPropagationStep)
{
    std::vector<std::string> seen;
    std::ostringstream out;
    WZError registry;
    registry.set_stream(&out, WZErrSeverityAll);
    registry.report(make_record(registry, 4, WZErrSeverityWarning, "w", "a.cpp:1"));
    // Added after the report on purpose of order: an intermediate handler is also asked at the
    // raise and would have taken the record before the propagation step.
    registry.add_handler(new Recorder(&seen, "taker", false, true, false, WZErrC_okHandled, true));
    out.str("");
    // Once the record is taken, there is no value left to return, so the answer is WZErrC_ok.
    EXPECT_EQ(registry.append_details("", WZErrAspectSystem, "b.cpp:2"), WZErrC_ok);
    EXPECT_FALSE(registry.is_error());
    EXPECT_EQ(out.str(), ""); // nothing left to print
}

TEST(WZError, HandleLastWarningAndErrorOfferAndClearTheNewest)
{
    struct Case
    {
        const char* what;
        bool errorForm; // handle_last_error instead of handle_last_warning
        int value;      // the value passed in
        bool takes;     // the delayed handler takes the record
        bool expected;
        std::vector<std::string> seen;
        int pendingAfter; // of the two records reported
    };
    // The warning form accepts severities 1 and 2, the error form 3 and 4. For instance, 100002 is
    // severity 1 and is handled by the warning form, while plain 2 is severity 0 and is refused
    // with both records left pending.
    const Case cases[] = {
        {"warning value", false, 200002, false, true, {"d:top@"}, 1},
        {"warn-user value", false, 100002, false, true, {"d:top@"}, 1},
        {"log value", false, 2, false, false, {}, 2},
        {"zero", false, 0, false, false, {}, 2},
        {"warning as error", true, 200002, false, false, {}, 2},
        {"error value", true, 300002, false, true, {"d:top@"}, 1},
        {"fatal value", true, 400002, false, true, {"d:top@"}, 1},
        // A handler that takes the record removes it; the one below stays.
        {"taken", false, 200002, true, true, {"d:top@"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> seen;
        std::ostringstream out;
        WZError registry;
        registry.set_stream(&out, WZErrSeverityAll);
        registry.add_handler(new Recorder(&seen, "d", false, false, true, c.takes ? WZErrC_okHandled : -1, true));
        // An immediate handler is registered as well, to show that these calls pass it over.
        registry.add_handler(new Recorder(&seen, "i", true, false, false, -1, true));
        registry.report(make_record(registry, 1, WZErrSeverityWarning, "below", ""));
        registry.report(make_record(registry, 2, WZErrSeverityWarning, "top", ""));
        // Drops what the immediate handler logged during the two reports, so that only the offers
        // of the call under test remain.
        seen.clear();
        // The severity of the value passed in decides, not that of the pending record: 300002 is
        // accepted by the error form although the record on top is a warning.
        const bool result = c.errorForm ? registry.handle_last_error(c.value) : registry.handle_last_warning(c.value);
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(seen, c.seen) << c.what;
        EXPECT_EQ(registry.get_num_pending(), c.pendingAfter) << c.what;
        if (c.pendingAfter == 1) {
            EXPECT_EQ(registry.get_details(WZErrAspectSystem), "below") << c.what;
        }
    }

    // A fitting value is not enough; without a pending record both forms answer false.
    WZError empty;
    EXPECT_FALSE(empty.handle_last_warning(200002));
    EXPECT_FALSE(empty.handle_last_error(300002));
}

TEST(WZError, CopiesTakePendingRecordsButKeepTheirOwnHandlersAndCodes)
{
    Counted::alive = 0;
    {
        std::ostringstream out;
        WZError source("P", "1", "V");
        source.set_stream(&out, WZErrSeverityAll);
        // Gives the source a second code, so that the copy's count of 1 below shows that codes do
        // not travel with a copy.
        source.allocate_code("WZErrC_Extra", "Extra.");
        source.add_handler(new Counted(true));
        source.report(make_record(source, 1, WZErrSeverityWarning, "w", "a.cpp:1"));

        WZError copy(source);
        // Equality holds although handlers and codes differ, so it does not depend on them.
        EXPECT_TRUE(copy == source);
        ASSERT_NE(copy.error_details(), nullptr);
        EXPECT_NE(copy.error_details(), source.error_details()); // a record of its own
        EXPECT_EQ(copy.get_num_handlers(), 0);
        EXPECT_EQ(copy.get_num_codes(), 1);
        std::ostringstream identity;
        copy.set_stream(&identity, WZErrSeverityWarning);
        // The identity set on the source appears here, which shows that it is copied together with
        // the records.
        copy.write_stream(*copy.error_details());
        EXPECT_EQ(identity.str().rfind("P (1) - V\n", 0), 0u);

        source.clear_all();
        EXPECT_FALSE(copy == source);
        EXPECT_EQ(copy.get_details(WZErrAspectSystem), "w"); // unaffected by the source

        WZError assigned;
        // The target's own handler stays registered through the assignment, and the source's
        // handlers are not brought in.
        assigned.add_handler(new Counted(true));
        assigned = copy;
        EXPECT_TRUE(assigned == copy);
        EXPECT_EQ(assigned.get_num_handlers(), 1);
        const WZError& same = assigned;
        // The reference names the same object. Clearing the target before reading from the source
        // would lose the record here.
        assigned = same; // self-assignment changes nothing
        EXPECT_EQ(assigned.get_num_pending(), 1);
    }
    EXPECT_EQ(Counted::alive, 0); // each registry deleted its own handlers once
}

TEST(WZError, RemovingHandlersDeletesOnlyManagedOnes)
{
    Counted::alive = 0;
    WZError registry;
    Counted* managed = new Counted(true);
    // Handlers living on the stack have to be unmanaged, or the registry would call delete on
    // them.
    Counted unmanaged(false);
    Counted stranger(false);
    registry.add_handler(managed);
    registry.add_handler(&unmanaged);
    // Removing a handler that was not added is no error and leaves the list as it is.
    EXPECT_EQ(registry.remove_handler(&stranger), WZErrC_ok);
    EXPECT_EQ(registry.get_num_handlers(), 2);
    EXPECT_EQ(registry.remove_handler(&unmanaged), WZErrC_ok);
    // All three objects still exist: removal only took the unmanaged one off the list.
    EXPECT_EQ(Counted::alive, 3);
    EXPECT_EQ(registry.remove_handler(managed), WZErrC_ok);
    // The managed one was deleted by its removal, so the pointer must not be used from here on.
    EXPECT_EQ(Counted::alive, 2);
    EXPECT_EQ(registry.get_num_handlers(), 0);
}

TEST(WZError, DestructorRemovesRemainingHandlers)
{
    Counted::alive = 0;
    {
        // Leaves the scope with both handlers still registered, so their deletion has to come from
        // the registry's destructor.
        WZError registry;
        registry.add_handler(new Counted(true));
        registry.add_handler(new Counted(true));
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(WZError, NullHandlerIsRefused)
{
    CapturedErrors errors;
    WZError registry;
    // The refusal arrives as an exception with the assert code, and the list of handlers stays
    // empty.
    const Raised raised = raised_by([&] { registry.add_handler(nullptr); });
    EXPECT_EQ(raised.code, WZErrC_Assert);
    EXPECT_EQ(registry.get_num_handlers(), 0);
}

TEST(WZError, HandlerPtrScopesTheRegistration)
{
    CapturedErrors errors;
    Counted::alive = 0;
    // The shared registry may hold handlers already, so the test compares with this count rather
    // than with 0.
    const int before = get_wzerror()->get_num_handlers();
    Counted unmanaged(false);
    {
        WZErrHandlerPtr managed(new Counted(true));
        WZErrHandlerPtr kept(&unmanaged);
        EXPECT_EQ(get_wzerror()->get_num_handlers(), before + 2);
        EXPECT_EQ(Counted::alive, 2);
    }
    // Both registrations ended with the scope, but only the managed handler was deleted; the
    // unmanaged one accounts for the count of 1.
    EXPECT_EQ(get_wzerror()->get_num_handlers(), before);
    EXPECT_EQ(Counted::alive, 1);
}

TEST(WZError, DefaultTimeAndGivenTimeReplaceTheRecordTime)
{
    wztest::TestClock clock(C_PinnedNow);
    WZError registry;
    const WZDate given(2020, 0, 0, 1, 2, 3, 0, 0);
    const WZDate deftime(2021, 0, 0, 1, 2, 3, 0, 0);
    WZErrDetails record;
    // An explicit date wins over the clock. The text is given for the user aspect, so the system
    // aspect falls back to its default message.
    registry.populate_error(record, 1, WZErrSeverityWarning, "t", WZErrAspectUser, given, "l");
    EXPECT_TRUE(record.get_time() == given);
    EXPECT_EQ(record.get_details(WZErrAspectUser), "t");
    EXPECT_EQ(record.get_details(WZErrAspectSystem), "Error: No details supplied.");
    // A blank date makes populate_error use this default time in place of the pinned clock.
    registry.set_deftime(deftime);
    WZErrDetails second;
    registry.populate_error(second, 1, WZErrSeverityWarning, "t", WZErrAspectSystem, WZDate::C_Blank, "l");
    EXPECT_TRUE(second.get_time() == deftime);
}

TEST(WZError, DumpListsPendingRecordsAndSettings)
{
    WZError registry("Prog", "1", "Ven");
    std::ostringstream os;
    registry.dump(os, 0);
    const std::string text = os.str();
    EXPECT_EQ(text.rfind("WZError\n", 0), 0u);
    // Each fragment starts with the indentation of its line and ends with the line break, so a
    // value with anything after it would not match.
    for (const char* part :
         {" program:           Prog\n", " defaultMessage[1]: Internal program error.\n", " action[4]:         0\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST(WZError, ConcurrentRaisesKeepEveryRecord)
{
    CapturedErrors errors;
    // Printing is turned off for this run, which raises 1600 records.
    get_wzerror()->set_stream(nullptr, WZErrSeverityAll);
    std::vector<std::string> seen;
    const int kThreads = 8;
    const int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it while the threads
        // run.
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                wzwarning(WZErrC_Error, wzlocation(__FILE__, __LINE__), "thread %d item %d", t, i);
                // These threads have no own stack, so between the two calls another thread may
                // raise and the appended step can land on that thread's record. For this reason
                // the test checks the number of records and not their texts.
                wzsysinfo_append(wzlocation(__FILE__, __LINE__), "step");
            }
        });
    }
    // All threads must have ended before the count is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(get_wzerror()->get_num_pending(), kThreads * kEach);
}

// ------------------------------------------------------------ own stacks

namespace {

// The system texts of records, in their order.
std::vector<std::string> texts_of(const std::vector<WZErrDetails>& records)
{
    // Keeps the order it is given. Records from take() come oldest first, whereas
    // wztest::pending_error_texts() lists the newest first, so expected lists from the two sources
    // run in opposite directions.
    std::vector<std::string> texts;
    for (const WZErrDetails& record : records)
        texts.push_back(record.get_details(WZErrAspectSystem));
    return texts;
}

using Texts = std::vector<std::string>;

} // namespace

// A worker with its own stack counts, clears and sees only its own records
// while another thread raises on the shared one between its count and its
// clear; what it takes at its end goes on top of the other thread's, in
// the order raised, and no handler is offered it twice.
TEST(WZErrOwnStack, AWorkersRecordsAreItsOwnUntilHandedOver)
{
    CapturedErrors errors;
    std::vector<std::string> log;
    auto* recorder = new Recorder(&log, "log", /*immediate=*/true, false, false, -1, /*managed=*/true);
    get_wzerror()->add_handler(recorder);
    (void)wzwarning(WZErrC_Error, WZ_HERE, "main before"); // pending: checked below

    // The two promises fix the interleaving: the worker counts and raises, then the main thread
    // raises, then the worker clears. Without them the clear might run before the main thread's
    // record exists and the test would prove nothing.
    std::promise<void> counted;
    std::promise<void> mainRaised;
    int leftOnWorker = -1;
    std::vector<WZErrDetails> taken;
    std::thread worker([&] {
        // From here to the end of the lambda, get_wzerror() on this thread counts, clears and
        // raises on the own stack.
        WZErrOwnStack own;
        const int pending = get_wzerror()->get_num_pending();
        (void)wzwarning(WZErrC_Error, WZ_HERE, "worker try"); // dropped below
        counted.set_value();
        mainRaised.get_future().wait();
        // Drops "worker try" alone. On a common stack the same call would also have hit the record
        // the main thread raised in between.
        get_wzerror()->clear_since(pending);
        (void)wzwarning(WZErrC_Error, WZ_HERE, "worker first"); // handed over
        (void)wzwarning(WZErrC_Error, WZ_HERE, "worker last");  // handed over
        // Moves the records out, so that the destructor of the own stack has nothing left to pass
        // down.
        taken = own.take();
        leftOnWorker = get_wzerror()->get_num_pending();
    });
    counted.get_future().wait();
    // "worker try" is pending on the worker at this moment and must not be visible here.
    EXPECT_EQ((Texts{"main before"}), wztest::pending_error_texts());
    (void)wzwarning(WZErrC_Error, WZ_HERE, "main meanwhile"); // pending: checked below
    mainRaised.set_value();
    worker.join();

    EXPECT_EQ((Texts{"worker first", "worker last"}), texts_of(taken)) << "its own only, oldest first";
    EXPECT_EQ(0, leftOnWorker) << "taken, nothing is left on it";
    EXPECT_EQ((Texts{"main meanwhile", "main before"}), wztest::pending_error_texts())
        << "the worker's clear kept them";
    const size_t offered = log.size();
    // The five are "main before", "worker try", "main meanwhile", "worker first" and "worker
    // last". Handlers are shared between the stacks even though the records are not.
    EXPECT_EQ(5u, offered) << "each raise offered once, where it was raised";
    get_wzerror()->take_over(taken);
    EXPECT_EQ((Texts{"worker last", "worker first", "main meanwhile", "main before"}), wztest::pending_error_texts());
    EXPECT_EQ(offered, log.size()) << "a record handed over is not offered again";
    // The recorder is managed, so this also deletes it. It has to happen before the log it writes
    // to goes out of scope.
    get_wzerror()->remove_handler(recorder);
}

// A throw on a thread with its own stack throws its newest record, which
// stays pending there; records not taken go, at an own stack's end, to the
// stack below it (an enclosing own stack, then the shared one), oldest
// first, so that nothing raised is lost.
TEST(WZErrOwnStack, ThrowsReadItAndWhatIsNotTakenGoesBelow)
{
    CapturedErrors errors;
    get_wzerror()->set_action(WZErrActionThrow, WZErrSeverityError);
    (void)wzwarning(WZErrC_Error, WZ_HERE, "main"); // pending: checked below
    Raised thrown;
    struct Seen
    {
        int pending = -1;
        std::string newest;
    };
    Seen inInner;
    Seen inOuter;
    // Reads the stack of whichever thread and scope calls it, so the same lambda serves for the
    // inner and the outer stack.
    const auto seen = [] {
        return Seen{get_wzerror()->get_num_pending(), get_wzerror()->get_details(WZErrAspectSystem)};
    };
    std::thread worker([&] {
        WZErrOwnStack outer;
        (void)wzwarning(WZErrC_Error, WZ_HERE, "outer"); // left for the shared stack
        {
            WZErrOwnStack inner;
            // The exception is caught within the worker, since one that escapes a thread function
            // ends the process.
            thrown = raised_by([] { (void)wzerror(WZErrC_Error, WZ_HERE, "inner thrown"); });
            (void)wzwarning(WZErrC_Error, WZ_HERE, "inner last"); // left for the outer stack
            // Has to be read before the scope closes, because the inner stack then hands its two
            // records down.
            inInner = seen();
        }
        inOuter = seen();
    });
    // The worker writes thrown, inInner and inOuter without a lock; joining first makes reading
    // them valid.
    worker.join();

    EXPECT_TRUE(thrown.thrown);
    EXPECT_EQ("inner thrown", thrown.text);
    EXPECT_EQ(2, inInner.pending);
    EXPECT_EQ("inner last", inInner.newest);
    // One record of its own plus the two from the inner stack.
    EXPECT_EQ(3, inOuter.pending) << "the inner's records went to the outer";
    EXPECT_EQ("inner last", inOuter.newest);
    EXPECT_EQ((Texts{"inner last", "inner thrown", "outer", "main"}), wztest::pending_error_texts());
}

// ------------------------------------------------------------ free functions

TEST(WZErrFunc, Location)
{
    struct Case
    {
        const char* file;
        const char* expected;
    };
    // Both kinds of slash end a directory part, whatever the platform. A path that ends in a slash
    // leaves an empty file name, but the line number is still given.
    const Case cases[] = {
        {"LibCore/error/deep/wzthing.cpp", "wzthing.cpp:120"},
        {"LibCore\\error\\wzthing.cpp", "wzthing.cpp:120"},
        {"bare.cpp", "bare.cpp:120"},
        {"/abs/dir/", ":120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(wzlocation(c.file, 120), c.expected);
    }
}

TEST(WZErrFunc, WarningsStayPendingAndErrorsThrow)
{
    CapturedErrors errors;
    // The argument -1 asks about the newest pending record, so the answer is false now and true
    // after the warning below.
    EXPECT_FALSE(iswzwarn(-1));
    EXPECT_EQ(wzerrorvalue(), 0);
    const int value = wzwarning(WZErrC_FileRead, "w.cpp:1", "%s %d", "read", 3);
    EXPECT_EQ(WZErrDetails::compute_severity(value), WZErrSeverityWarning);
    EXPECT_EQ(WZErrDetails::compute_code(value), WZErrC_FileRead);
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_FALSE(iswzerr(value));
    EXPECT_TRUE(iswzwarn(-1));
    EXPECT_FALSE(iswzerr(-1));
    EXPECT_EQ(wzsysinfo_get(), "read 3");
    EXPECT_EQ(wzerrorvalue(), value);
    EXPECT_NE(errors.text().find("WZErrC_FileRead"), std::string::npos);

    const Raised raised = raised_by([] { wzerror(WZErrC_FileOpen, "e.cpp:2", "open %s", "f"); });
    EXPECT_TRUE(raised.thrown);
    EXPECT_EQ(raised.code, WZErrC_FileOpen);
    EXPECT_EQ(raised.text, "open f");
    // wzerror fills the system text alone, and the user text stays at the default message.
    EXPECT_EQ(wzuserinfo_get(), "Internal program error.");
    EXPECT_TRUE(iswzerr(-1));
    // The code is a positive number below 100000, so its severity is 0. Testing a return value for
    // "not zero" would mistake it for a warning.
    EXPECT_FALSE(iswzwarn(WZErrC_okCancel)); // ok codes are outcomes, not warnings
}

TEST(WZErrFunc, WarnUserSetsBothTexts)
{
    CapturedErrors errors;
    wzwarnuser(WZErrC_InvalidValue, "u.cpp:1", "Value %s is not allowed", "x");
    EXPECT_EQ(wzsysinfo_get(), "Value x is not allowed");
    EXPECT_EQ(wzuserinfo_get(), "Value x is not allowed");
    EXPECT_EQ(get_wzerror()->get_severity(), WZErrSeverityWarnUser);
    // Replaces the user text of the record on top and returns that record's value, so it can stand
    // in a return statement.
    EXPECT_EQ(wzuserinfo_set("Try %d", 2), get_wzerror()->get_value());
    EXPECT_EQ(wzuserinfo_get(), "Try 2");
    EXPECT_EQ(wzerrorlocation_get(), "u.cpp:1");
}

namespace {
// The bottom of the chain, where the record is created; the callers above it only extend that
// record.
int level0()
{
    return wzwarning(WZErrC_Error, wzlocation("raise.cpp", 10), "inner");
}
int level1()
{
    const int ret = level0();
    if (iswzwarn(ret)) {
        // An empty text adds this location to the trail without adding a line to the message.
        wzsysinfo_append(wzlocation("mid.cpp", 20), "");
        // Asks the registry again because a handler may have taken the record during the
        // propagation step, in which case ret would be out of date.
        return wzerrorvalue();
    }
    return ret;
}
int level2()
{
    const int ret = level1();
    if (iswzwarn(ret)) {
        // With a text given, both the location and a new line of the message are added.
        wzsysinfo_append(wzlocation("top.cpp", 30), "while %s", "loading");
        return wzerrorvalue();
    }
    return ret;
}
void throwing1()
{
    try {
        wzerror(WZErrC_Error, wzlocation("raise.cpp", 11), "thrown");
    } catch (WZErrDetails&) {
        wzsysinfo_append(wzlocation("mid.cpp", 21), "");
        // Throws a fresh copy of the pending record. The exception that was caught is a copy made
        // before the append, so a bare rethrow would lose "mid.cpp:21".
        throw WZErrDetails(*get_wzerror()->error_details());
    }
}
} // namespace

TEST(WZErrFunc, ChainsCollectEveryLocation)
{
    CapturedErrors errors;
    const int value = level2();
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_EQ(wzerrorlocation_get(), "raise.cpp:10, mid.cpp:20, top.cpp:30");
    EXPECT_EQ(wzsysinfo_get(), "inner\nwhile loading");
    // Empties the stack so that the count at the end covers the throwing chain alone.
    get_wzerror()->clear_all();

    const Raised raised = raised_by([] {
        try {
            throwing1();
        } catch (WZErrDetails&) {
            wzsysinfo_append(wzlocation("top.cpp", 31), "");
            throw WZErrDetails(*get_wzerror()->error_details());
        }
    });
    EXPECT_EQ(raised.location, "raise.cpp:11, mid.cpp:21, top.cpp:31");
    // Throwing copies by hand adds nothing to the stack: three throws still leave the one record.
    EXPECT_EQ(get_wzerror()->get_num_pending(), 1);
}

TEST(WZErrFunc, SysinfoAppendWithNothingPending)
{
    CapturedErrors errors;
    // Unlike wzuserinfo_set, which ends the process when nothing is pending, this call just
    // answers 0 and creates no record.
    EXPECT_EQ(wzsysinfo_append("x.cpp:1", "ignored"), 0);
    EXPECT_FALSE(get_wzerror()->is_error());
}

TEST(WZErrFunc, HandleErrorEndsTheChain)
{
    CapturedErrors errors;
    // Keeps the handling from opening a dialog. The setting belongs to the shared registry, so it
    // is turned on again at the end.
    get_wzerror()->set_errorui(false);
    const int value = wzwarning(WZErrC_Error, "h.cpp:1", "w");
    EXPECT_EQ(wzhandle_error(0, WZErrSeverityError), 0);
    // An ok code has severity 0 and is an outcome, not an error, so the pending warning is not
    // touched.
    EXPECT_EQ(wzhandle_error(WZErrC_okCancel, WZErrSeverityError), 0);
    EXPECT_TRUE(get_wzerror()->is_error()); // left in place
    wzwarning(WZErrC_Error, "h.cpp:2", "second");
    // Returns the severity, 2 here, and not the combined value. It clears the second record too,
    // even though the value passed belongs to the first.
    EXPECT_EQ(wzhandle_error(value, WZErrSeverityError), WZErrSeverityWarning);
    EXPECT_FALSE(get_wzerror()->is_error());                 // all records cleared
    EXPECT_EQ(wzhandle_error(value, WZErrSeverityError), 0); // nothing pending
    // Window code passes the threshold as a plain number.
    wzwarning(WZErrC_Error, "h.cpp:3", "third");
    // The plain 2 equals WZErrSeverityWarning, so the threshold now matches the severity of the
    // record.
    EXPECT_EQ(wzhandle_error(value, 2), WZErrSeverityWarning);
    EXPECT_FALSE(get_wzerror()->is_error());
    get_wzerror()->set_errorui(true);
}

TEST(WZErrFunc, HandleErrorShowsNoDialogForATakenRecord)
{
    CapturedErrors errors;
    std::vector<std::string> seen;
    WZErrHandlerPtr taker(new Recorder(&seen, "taker", false, false, true, WZErrC_okHandled, true));
    // Static, so that the lambda below can set it without capturing anything. It is reset
    // separately because a static keeps its value when the test is repeated.
    static bool dialogShown;
    dialogShown = false;
    // A modal dialog runs its own event loop, in which this timer would fire and close it, so a
    // failure is reported instead of hanging the test. Without a dialog the timer fires in
    // processEvents() below.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogShown = true;
            modal->close();
        }
    });
    const int value = wzwarning(WZErrC_Error, "d.cpp:1", "w");
    EXPECT_EQ(wzhandle_error(value, WZErrSeverityError), WZErrSeverityWarning);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(seen, (std::vector<std::string>{"taker:w@d.cpp:1"}));
    EXPECT_FALSE(get_wzerror()->is_error());
}

TEST(WZErrFunc, UserErrorHandleRefusesNesting)
{
    CapturedErrors errors;
    // A delayed handler that calls back into the error handling while it is being asked. It is
    // unmanaged because it lives on the stack.
    struct Nested : public WZErrHandler
    {
        int inner = -1;
        Nested()
            : WZErrHandler(false, false, true, false)
        {
        }
        int handle(WZErrDetails& record) override
        {
            inner = wzusererror_handle(true);
            // Giving back the record's value declines it, so the outer call still finds the record
            // and returns its value.
            return record.get_value();
        }
    } nested;
    // Declared after the handler and so destroyed before it, which takes the handler off the
    // registry while it is still alive.
    WZErrHandlerPtr registration(&nested);
    EXPECT_EQ(wzusererror_handle(true), WZErrC_ok); // nothing pending
    const int value = wzwarning(WZErrC_Error, "n.cpp:1", "w");
    EXPECT_EQ(wzusererror_handle(true), value);
    // The inner call is turned away with WZErrC_okHandled instead of offering the record again,
    // which would recurse without end.
    EXPECT_EQ(nested.inner, WZErrC_okHandled);
    EXPECT_TRUE(get_wzerror()->is_error()); // not cleared
    // Back to a value that the nested call does not return, to show below that the handler was not
    // asked.
    nested.inner = -1;
    EXPECT_EQ(wzusererror_handle(false), value); // immediate pass: not a delayed handler
    EXPECT_EQ(nested.inner, -1);
}

TEST(WZErrFunc, ErrorAndHandleWithReturnAction)
{
    CapturedErrors errors;
    std::vector<std::string> seen;
    WZErrHandlerPtr recorder(new Recorder(&seen, "r", false, false, true, -1, true));
    // With this action the raise returns instead of throwing, so the value of the call can be
    // checked. The throw action is put back for the tests that follow.
    get_wzerror()->set_action(WZErrActionReturn, WZErrSeverityError);
    const int value = wzerror_and_handle(WZErrC_Error, "eh.cpp:1", "x");
    get_wzerror()->set_action(WZErrActionThrow, WZErrSeverityError);
    EXPECT_EQ(WZErrDetails::compute_severity(value), WZErrSeverityError);
    EXPECT_EQ(seen, (std::vector<std::string>{"r:x@eh.cpp:1"}));
}

TEST(WZErrFunc, LogReachesEveryHandlerWithoutPushing)
{
    CapturedErrors errors;
    std::vector<std::string> seen;
    WZErrHandlerPtr a(new Recorder(&seen, "a", false, false, true, -1, true));
    WZErrHandlerPtr b(new Recorder(&seen, "b", false, false, true, -1, true));
    // A log message goes to log() of the handlers from the last added to the first. No answer
    // stops the round, and nothing is left pending.
    wzlog("l.cpp:1", "note %d", 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"b log:note 5", "a log:note 5"}));
    EXPECT_FALSE(get_wzerror()->is_error());
}

// A name of a document (a spec's or a query's) reached the warnings shown
// to the user and the lines written to standard error as it was: an
// escape drove the terminal, a right-to-left override turned the text
// around. Each character that acts rather than shows (the line break
// aside: the program's own lists keep their lines), and a text too long to
// show, is put into the text of each way a record is raised; what the
// record holds and what reaches the stream is the text with that character
// shown as a shown text shows it, cut when it is too long.
TEST(WZErrFunc, EveryRaisedTextIsCleanedAsAShownText)
{
    // Each name with the name as shown: a gap as a space, bidirectional
    // formatting and a C1 control not at all, any other control as its
    // caret mark (null below: "^" and the character 64 away).
    std::vector<std::pair<std::string, std::string>> names;
    // A null shown stands for the caret mark, made by flipping bit 0x40: 0x01 becomes 'A' and
    // gives "a^Ab", 0x7F becomes '?' and gives "a^?b". The line break lies inside the second range
    // and is skipped when the names are built.
    const struct
    {
        char32_t first;
        char32_t last;
        const char* shown;
    } ranges[] = {{0x01, 0x08, nullptr},  {0x09, 0x0D, "a b"},     {0x0E, 0x1F, nullptr},  {0x7F, 0x7F, nullptr},
                  {0x80, 0x84, "ab"},     {0x85, 0x85, "a b"},     {0x86, 0x9F, "ab"},     {0x061C, 0x061C, "ab"},
                  {0x200E, 0x200F, "ab"}, {0x2028, 0x2029, "a b"}, {0x202A, 0x202E, "ab"}, {0x2066, 0x2069, "ab"}};
    for (const auto& range : ranges)
        for (char32_t point = range.first; point <= range.last; ++point)
            if (point != '\n')
                names.emplace_back("a" + QString::fromUcs4(&point, 1).toStdString() + "b",
                                   range.shown != nullptr
                                       ? std::string(range.shown)
                                       : std::string{'a', '^', static_cast<char>(point ^ 0x40), 'b'});
    // A record names whole paths: it is cut after 16 000 characters.
    const std::string longName(20000, 'n');
    // The five characters of "Spec " and 15995 letters make up the 16000 that are kept. The
    // ellipsis follows as one character of three bytes in UTF-8.
    const std::string cutName = std::string(15995, 'n') + "\xE2\x80\xA6"; // with "Spec ": 16 000 characters
    // Each way raises the name by one route and returns the text as the record, or for logs the
    // handler, holds it. One loop can then check all routes against the same expectations.
    struct Way
    {
        const char* name;
        std::function<std::string(const std::string&)> raise; // the record's text
    };
    std::vector<std::string> logged;
    const Way ways[] = {
        {"warning",
         [](const std::string& n) {
             wzwarning(WZErrC_Error, "w.cpp:1", "Spec %s", n.c_str());
             return wzsysinfo_get();
         }},
        {"error",
         [](const std::string& n) {
             return raised_by([&] { wzerror(WZErrC_Error, "e.cpp:1", "Spec %s", n.c_str()); }).text;
         }},
        {"user warning",
         [](const std::string& n) {
             wzwarnuser(WZErrC_Error, "u.cpp:1", "Spec %s", n.c_str());
             // One call fills both texts, and both must have been cleaned alike.
             EXPECT_EQ(wzuserinfo_get(), wzsysinfo_get());
             return wzuserinfo_get();
         }},
        {"user text",
         [](const std::string& n) {
             // wzuserinfo_set changes an existing record, so one has to be raised first.
             wzwarning(WZErrC_Error, "w.cpp:1", "plain");
             wzuserinfo_set("Spec %s", n.c_str());
             return wzuserinfo_get();
         }},
        {"appended",
         [](const std::string& n) {
             wzwarning(WZErrC_Error, "w.cpp:1", "plain");
             wzsysinfo_append("a.cpp:2", "Spec %s", n.c_str());
             const std::string text = wzsysinfo_get();
             EXPECT_EQ(text.substr(0, 6), "plain\n"); // the program's own line break stays
             // Skips the six characters of "plain" and its line break, leaving the appended part
             // for the comparison.
             return text.substr(6);
         }},
        {"log",
         [&](const std::string& n) {
             // Emptied so that the last entry can only come from this call.
             logged.clear();
             wzlog("l.cpp:1", "Spec %s", n.c_str());
             // Removes the prefix that Recorder::log puts in front. An empty log gives an empty
             // text, which fails the comparison instead of reading from an empty vector.
             return logged.empty() ? std::string() : logged.back().substr(std::string("r log:").size());
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        CapturedErrors errors;
        // Set for none of the three stages, so it stays out of the raises, yet it still receives
        // log messages.
        WZErrHandlerPtr recorder(new Recorder(&logged, "r", false, false, false, -1, true));
        for (const auto& [name, shown] : names) {
            // The character under test stands between 'a' and 'b', so index 1 names its code point
            // in a failure message.
            SCOPED_TRACE(QString::fromStdString(name).toUcs4().at(1));
            errors.reset();
            EXPECT_EQ(way.raise(name), "Spec " + shown);
            // Checks the printed output as well as the record: the raw form must not get through
            // to the stream either.
            EXPECT_EQ(errors.text().find(name), std::string::npos) << errors.text();
            get_wzerror()->clear_all();
        }
        EXPECT_EQ(way.raise(longName), "Spec " + cutName);
        get_wzerror()->clear_all();
        // Each line is cleaned on its own, and there are not endless lines.
        EXPECT_EQ(way.raise(names[0].first + "\n" + names[1].first),
                  "Spec " + names[0].second + "\n" + names[1].second);
        get_wzerror()->clear_all();
        std::string manyLines;
        // Comes to 500000 characters in short lines, so a limit on the length of each line would
        // not be enough to pass the check below.
        for (int i = 0; i < 100000; ++i)
            manyLines += "line\n";
        EXPECT_LT(way.raise(manyLines).size(), 100000u);
        get_wzerror()->clear_all();
    }
}

TEST(WZErrFunc, NullFormatGivesEmptyText)
{
    CapturedErrors errors;
    // A null format is accepted and raises a warning with an empty text.
    wzwarning(WZErrC_Error, "z.cpp:1", nullptr);
    EXPECT_EQ(wzsysinfo_get(), "");
}

TEST(WZErrorBase, OnErrorEndsTheEventLoopWithTheValue)
{
    CapturedErrors errors;
    WZErrorBase base;
    int returned = 0;
    // A timer of 0 fires once exec() is running. The call has to come from inside the loop, since
    // asking a Qt event loop to exit before it has started has no effect.
    QTimer::singleShot(0, [&] { returned = base.on_error(5); });
    EXPECT_EQ(QApplication::exec(), 5);
    EXPECT_EQ(returned, 5);

    const int value = wzwarning(WZErrC_Error, "b.cpp:1", "w");
    // Here -1 stands for the value of the newest pending record, which becomes both the exit code
    // of the loop and the return value.
    QTimer::singleShot(0, [&] { returned = base.on_error(-1); });
    EXPECT_EQ(QApplication::exec(), value);
    EXPECT_EQ(returned, value);

    std::ostringstream os;
    os << base;
    EXPECT_EQ(os.str(), "WZErrorBase\n");
}

// ------------------------------------------------------------ fatal paths

namespace {
// An immediate handler that says on stderr what it was offered.
class Announcer : public WZErrHandler
{
public:
    // Immediate, so it is asked during the raise and before the process ends, and managed, because
    // it is added with new.
    Announcer()
        : WZErrHandler(true, false, false, true)
    {
    }
    int handle(WZErrDetails& record) override
    {
        // Written to standard error because that is the output a death test compares with its
        // pattern.
        std::cerr << "handler saw " << record.get_details(WZErrAspectSystem) << std::endl;
        return record.get_value();
    }
};
} // namespace

// The statements run in a child process, so the handler, streams and actions they change do not
// affect later tests. The pattern also fixes the order: handler, printed record, then the failed
// assertion.
TEST(WZErrorDeath, FatalErrorEndsTheProcessAfterTheHandlers)
{
    // The handlers run and the record is printed, then the process ends.
    EXPECT_DEATH(
        {
            get_wzerror()->add_handler(new Announcer);
            get_wzerror()->set_stream(&std::cerr, WZErrSeverityFatal);
            wzfatal(WZErrC_Error, "f.cpp:1", "fatal %d", 4);
        },
        "handler saw fatal 4.*WZError Code \\(WZErrC_Error\\).*Assertion `0' failed");
    // The abort action is no exception: a catch-all around the raise does
    // not stop it.
    EXPECT_DEATH(
        {
            get_wzerror()->set_stream(nullptr, WZErrSeverityAll);
            get_wzerror()->set_action(WZErrActionAbort, WZErrSeverityAll);
            try {
                // A warning normally comes back to its caller; with the abort action even this one
                // ends the process.
                wzwarning(WZErrC_Error, "f.cpp:2", "warning");
            } catch (...) {
            }
        },
        "Assertion `0' failed");
}

// Setting a text requires a pending record. The check is an assertion, not an exception, so a
// caller cannot recover from it and has to know that a record exists.
TEST(WZErrorDeath, SettingTextsWithNothingPendingEndsTheProcess)
{
    get_wzerror()->clear_all();
    EXPECT_DEATH(wzuserinfo_set("x"), "impl->m_error.size\\(\\) > 0");
    // A fresh local registry shows that the rule belongs to the registry itself and not just to
    // the free function.
    WZError registry;
    EXPECT_DEATH(registry.set_details("x", WZErrAspectUser), "impl->m_error.size\\(\\) > 0");
}
