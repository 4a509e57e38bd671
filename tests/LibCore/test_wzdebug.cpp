/*
 * Checks a call tracer by the text it leaves in a log file. A typical test opens named calls on a
 * WZDebug, prints messages, closes the calls and compares the file, with clock readings masked
 * where they vary. Frames and messages reach the file at once, but the profile of counts and times
 * is written by the destructor, so the profile tests keep the tracer in an inner block and read
 * the file after it. The last test merges WZStackFrame objects directly, without a tracer.
 */
#include "LibCore/diagnostics/wzdebug.h"
#include "LibCore/diagnostics/wzstackframe.h"
#include "LibCore/diagnostics/wzstackreference.h"

#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Trace output with the clock readings replaced, so it can be compared.
std::string normalised(const std::string& text)
{
    // Masks the whole numbers in parentheses first, then the seconds. The second pattern takes
    // exactly five decimals: 0.00012 becomes T, while a reading printed as 0.000123 would become
    // T3 and fail the comparison.
    std::string out = std::regex_replace(text, std::regex(R"(\((\d+)\))"), "(N)");
    return std::regex_replace(out, std::regex(R"(-?\d+\.\d{5})"), "T");
}

std::string trace_file()
{
    return wztest::temp_dir() + "/trace.log";
}

// A thread-id function that tells this test's threads apart: 0 for the
// thread that runs the tests, 1 for any other.
thread_local int t_threadId = 0;
int test_thread_id()
{
    return t_threadId;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(WZDebug, MessagesArePrefixedPerOpenCall)
{
    // Each open call puts one "| " in front of a line, and each newline in the message starts
    // another prefixed line. A newline is added at the end even if the message has one, so "x\n"
    // at depth 1 gives "| x" and then a bare "| ".
    const struct
    {
        int depth;
        const char* message;
        const char* expected;
    } cases[] = {
        {0, "a\nb", "a\nb\n"},         {0, "", "\n"},
        {1, "x\n", "| x\n| \n"},       {1, "", "| \n"},
        {2, "a\nb", "| | a\n| | b\n"}, {1, "100% done", "| 100% done\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string path = trace_file();
        WZDebug tracer(path, 0, default_thread_id);
        for (int i = 0; i < c.depth; ++i)
            tracer.enter_function("f" + std::to_string(i), false, false);
        const size_t before = wztest::read_file(path).size();
        tracer.jprintf("%s", c.message);
        EXPECT_EQ(wztest::read_file(path).substr(before), c.expected) << c.depth << " " << c.message;
    }
}

TEST(WZDebug, EnteringAndLeavingWriteTheirLines)
{
    const std::string path = trace_file();
    {
        WZDebug tracer(path, 0, default_thread_id);
        tracer.enter_function("outer", false, false);
        EXPECT_EQ(tracer.get_current(), "outer");
        tracer.leave_function();
        EXPECT_EQ(tracer.get_current(), "");
        tracer.leave_function(); // nothing open: nothing happens
        // The file is read while the tracer is still alive, so the text ends with the closing
        // frame of the call; the profile is not in it yet.
        EXPECT_EQ(normalised(wztest::read_file(path)),
                  "\n| ---- outer (N)\n| \n| \n| Duration: T\n| Self:     T\n| ---- outer (N)\n\n");
    }
}

// Only the middle call prints. It sits at depth 2, so its lines carry two bars although the outer
// frame is not in the file. A message is shown or hidden by the call that is innermost when it is
// printed.
TEST(WZDebug, SilentCallsHideTheirLinesButCountInThePrefix)
{
    const std::string path = trace_file();
    WZDebug tracer(path, 0, default_thread_id);
    tracer.enter_function("quiet", true, false);
    tracer.jprintf("hidden");
    tracer.enter_function("loud", false, false);
    tracer.jprintf("shown");
    tracer.leave_function();
    tracer.jprintf("hidden again");
    tracer.leave_function();
    EXPECT_EQ(normalised(wztest::read_file(path)),
              "| | ---- loud (N)\n| | \n| | shown\n| | \n| | Duration: T\n| | Self:     T\n| | ---- loud (N)\n");
}

TEST(WZDebug, OnlyNestedCallsNeedAnOpenCall)
{
    const std::string path = trace_file();
    WZDebug tracer(path, 0, default_thread_id);
    // The third argument makes the call conditional on another one being open. Here the stack is
    // empty, so nothing is pushed and the leave_function below has nothing to close.
    tracer.enter_function("lonely", false, true);
    EXPECT_EQ(tracer.get_current(), "");
    tracer.leave_function();
    EXPECT_EQ(wztest::read_file(path), "");

    tracer.enter_function("outer", true, false);
    tracer.enter_function("nested", true, true);
    EXPECT_EQ(tracer.get_current(), "nested");
}

TEST(WZDebug, ProfileCountsCallsCallersAndCallees)
{
    const std::string path = trace_file();
    {
        WZDebug tracer(path, 0, default_thread_id);
        for (int outer = 0; outer < 2; ++outer) {
            tracer.enter_function("outer", true, false);
            // Three calls in the first round and two in the second make 5, so dividing by the 2
            // calls of outer leaves a remainder and shows the truncation.
            for (int inner = 0; inner < (outer == 0 ? 3 : 2); ++inner) {
                tracer.enter_function("inner", true, false);
                tracer.leave_function();
            }
            tracer.leave_function();
        }
    } // the destructor writes the profile
    const std::vector<std::string> lines = lines_of(normalised(wztest::read_file(path)));
    const std::string rule(79, '=');
    const std::string pad49(49, ' ');
    const std::vector<std::string> expected = {
        rule,
        "| inner" + std::string(44, ' ') + " |   5 | T | T |",
        "| " + pad49 + " |   1 | T | T |",
        "| " + std::string(44, ' ') + "outer |   5 |         |         |",
        rule,
        "| outer" + std::string(44, ' ') + " |   2 | T | T |",
        "| " + pad49 + " |   1 | T | T |",
        // 5 calls of inner over 2 calls of outer: 2 per call, truncated.
        "| " + std::string(44, ' ') + "inner |   2 | T |         |",
    };
    EXPECT_EQ(lines, expected);
}

namespace {

// The cells of one profile row, trimmed: name, count, total, self.
std::vector<std::string> cells_of(const std::string& row)
{
    std::vector<std::string> cells;
    std::istringstream in(row);
    std::string cell;
    std::getline(in, cell, '|'); // before the first bar
    // A row ends with a bar, after which getline finds no characters and fails, so no extra cell
    // is added. Blank cells between bars are kept as "", which keeps the column numbers fixed.
    while (std::getline(in, cell, '|')) {
        const size_t first = cell.find_first_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
    }
    return cells;
}

// Spends about `ms` milliseconds of processor time.
void burn_cpu(int ms)
{
    const clock_t start = clock();
    // The loop has to keep the processor busy, since sleeping would hardly move this clock. With
    // CLOCKS_PER_SEC at 1000000, 5 ms are 5000 ticks.
    while (clock() - start < static_cast<clock_t>(ms) * (CLOCKS_PER_SEC / 1000)) {
    }
}

} // namespace

// Inner runs 6 times for 5 ms, and outer burns 5 ms of its own in each of 2 calls. That makes
// about 30 ms for inner, and for outer about 40 ms in total, of which 10 ms are its own.
TEST(WZDebug, ProfileRowsDivideTheTotalsByTheNumberOfCalls)
{
    const std::string path = trace_file();
    {
        WZDebug tracer(path, 0, default_thread_id);
        for (int outer = 0; outer < 2; ++outer) {
            tracer.enter_function("outer", true, false);
            burn_cpu(5);
            for (int inner = 0; inner < 3; ++inner) {
                tracer.enter_function("inner", true, false);
                burn_cpu(5);
                tracer.leave_function();
            }
            tracer.leave_function();
        }
    }
    const std::vector<std::string> lines = lines_of(wztest::read_file(path));
    // Two blocks of four rows: inner in rows 0 to 3, outer in rows 4 to 7. The fixed indexes below
    // depend on this, so the test stops here if the size differs.
    ASSERT_EQ(lines.size(), 8u);
    const double tolerance = 2e-5; // two values printed to 5 decimals
    const auto value = [&lines](int line, int cell) { return std::stod(cells_of(lines[line]).at(cell)); };

    // inner: 6 calls, no callees, so its self time is its total.
    EXPECT_EQ(cells_of(lines[1]).at(0), "inner");
    EXPECT_EQ(cells_of(lines[1]).at(1), "6");
    const double innerTotal = value(1, 2);
    EXPECT_GE(innerTotal, 0.029);
    EXPECT_NEAR(value(1, 3), innerTotal, tolerance);
    EXPECT_EQ(cells_of(lines[2]).at(1), "1");
    EXPECT_NEAR(value(2, 2), innerTotal / 6, tolerance);
    EXPECT_NEAR(value(2, 3), innerTotal / 6, tolerance);
    EXPECT_EQ(cells_of(lines[3]), (std::vector<std::string>{"outer", "6", "", ""}));

    // outer: 2 calls; its self time leaves out the time spent in inner.
    EXPECT_EQ(cells_of(lines[5]).at(1), "2");
    const double outerTotal = value(5, 2);
    const double outerSelf = value(5, 3);
    EXPECT_GE(outerTotal, innerTotal + 0.009);
    EXPECT_NEAR(outerSelf, outerTotal - innerTotal, 2 * tolerance);
    EXPECT_NEAR(value(6, 2), outerTotal / 2, tolerance);
    EXPECT_NEAR(value(6, 3), outerSelf / 2, tolerance);
    // The callee row: calls and time per call of outer.
    EXPECT_EQ(cells_of(lines[7]).at(0), "inner");
    EXPECT_EQ(cells_of(lines[7]).at(1), "3");
    // The time of inner is divided by the calls of outer: about 30 ms over 2 calls is 15 ms, not
    // the 5 ms that one call of inner takes.
    EXPECT_NEAR(value(7, 2), innerTotal / 2, tolerance);
}

TEST(WZDebug, ScopeEntersWhenEnabledAndAlwaysLeaves)
{
    const std::string path = trace_file();
    wzdebug()->set_logfile(path);
    {
        WZDebugScope outer("scoped", true, false, true);
        EXPECT_EQ(wzdebug()->get_current(), "scoped");
        {
            WZDebugScope disabled("ignored", true, false, false);
            EXPECT_EQ(wzdebug()->get_current(), "scoped");
        } // leaves "scoped" although it entered nothing
        EXPECT_EQ(wzdebug()->get_current(), "");
    }
    EXPECT_EQ(wzdebug()->get_current(), "");
}

TEST(WZDebug, EachThreadGetsItsOwnTracer)
{
    const std::string path = trace_file();
    WZDebug tracer(path, 0, test_thread_id);
    tracer.enter_function("main", true, false);
    tracer.jprintf("from main");

    std::string currentInThread = "unset";
    std::string currentBeforeAnyUse = "unset";
    std::thread worker([&]() {
        // Has to come before the first use of the tracer: with the id still 0 the worker would be
        // taken for the main thread and see its open call.
        t_threadId = 1;
        currentBeforeAnyUse = tracer.get_current(); // does not build a tracer
        tracer.jprintf("%s", "50% from the worker");
        tracer.enter_function("work", true, false);
        currentInThread = tracer.get_current();
        tracer.leave_function();
    });
    worker.join();
    EXPECT_EQ(currentBeforeAnyUse, "");
    EXPECT_EQ(currentInThread, "work");
    EXPECT_EQ(tracer.get_current(), "main");
    // The worker's tracer appends to the same file instead of truncating it.
    EXPECT_EQ(wztest::read_file(path), "50% from the worker\n");
    tracer.leave_function();
}

TEST(WZDebug, FormatsTextsOfAnyLength)
{
    const std::string longText(10000, 'x');
    EXPECT_EQ(WZDebug::strprintf("%s!", longText.c_str()), longText + "!");
    EXPECT_EQ(WZDebug::strprintf("%d-%s", 7, "a"), "7-a");
}

TEST(WZDebug, CopiesKeepTheirSettingsButNotTheStream)
{
    const std::string path = trace_file();
    WZDebug tracer(path, 1234, default_thread_id);
    tracer.set_logfile(""); // keeps the current stream
    tracer.jprintf("still in the file");
    EXPECT_EQ(wztest::read_file(path), "still in the file\n");

    tracer.enter_function("open", true, false);
    WZDebug copy(tracer);
    EXPECT_EQ(copy.get_current(), "open");
    EXPECT_EQ(copy.get_stream(), &std::cout);
    std::ostringstream os;
    copy.dump(os, 0);
    const std::vector<std::string> lines = lines_of(os.str());
    ASSERT_EQ(lines.size(), 10u);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"WZDebug", " startTime:    1234", " threadNumber: 0", " stack[0]",
                                              "    WZStackFrame", "     name:      open"}));
    EXPECT_EQ(lines[9], "     silent:    1");
    tracer.leave_function();
}

// Each frame starts with one call, also counted under its caller, so merging gives 1 + 1 = 2 for
// both. The calls of g add up to 2 + 1 = 3 under a single entry, because callees are keyed by
// name.
TEST(WZStackFrame, MergeAddsCountsCallersAndCallees)
{
    WZStackFrame caller("caller", false, nullptr);
    WZStackFrame a("f", false, &caller);
    WZStackFrame b("f", false, &caller);
    WZStackFrame callee("g", false, &a);
    callee.stop();
    a.add_call(callee);
    a.add_call(callee);
    b.add_call(callee);
    a.merge(b);
    EXPECT_EQ(a.get_count(), 2);
    EXPECT_EQ(a.get_callers().at("caller").get_calls(), 2);
    EXPECT_EQ(a.get_callees().at("g").get_calls(), 3);
    EXPECT_EQ(a.get_callees().size(), 1u);

    std::ostringstream os;
    os << a.get_callees().at("g");
    EXPECT_EQ(lines_of(os.str()).size(), 4u);
    // The first 46 characters reach to the end of " Spent: "; the time after that varies from run
    // to run.
    EXPECT_EQ(os.str().substr(0, 46), "WZStackReference:\n Name:  g\n Calls: 3\n Spent: ");
}
