// The runner's progress line while a child writes nothing: once for each
// second of the settable clock, however often the poll runs.
#include "LibProcess/process/wzprocess.h"
#include "tests/LibProcess/processfixture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

// Standard output into a string for the life of the guard.
class CaptureOut
{
public:
    CaptureOut()
        : m_saved(std::cout.rdbuf(m_text.rdbuf()))
    {
    }
    ~CaptureOut() { std::cout.rdbuf(m_saved); }
    // The progress lines written so far ("[percent%] " and what the log
    // gained).
    int lines() const
    {
        const std::string text = m_text.str();
        int count = 0;
        for (size_t at = text.find("[0%] "); at != std::string::npos; at = text.find("[0%] ", at + 1))
            ++count;
        return count;
    }

private:
    std::ostringstream m_text;
    std::streambuf* m_saved;
};

} // namespace

TEST(WZProcessProgress, ASilentChildGetsOneProgressLineASecond)
{
    wztest::TestClock clock;
    const std::string child = proctest::write_script("quiet.sh", "exec sleep 60\n");
    WZProcess process(nullptr);
    CaptureOut out;
    ASSERT_EQ(WZErrC_ok, process.run(child, {}, WZProcess::NON_BLOCKING, false));
    ASSERT_EQ(WZProcess::RUNNING, process.get_status());
    // Within one second of the clock, polls add at most the first line.
    for (int i = 0; i < 5; ++i)
        process.qt_timeout();
    const int first = out.lines();
    EXPECT_LE(first, 1);
    for (int i = 0; i < 5; ++i)
        process.qt_timeout();
    EXPECT_EQ(out.lines(), first);
    // Each further second: one line at the next poll, none at the others.
    for (int second = 1; second <= 3; ++second) {
        SCOPED_TRACE(second);
        clock.advance(1);
        for (int i = 0; i < 10; ++i)
            process.qt_timeout();
        EXPECT_EQ(out.lines(), first + second);
    }
    ASSERT_EQ(WZErrC_ok, process.cancel());
}
