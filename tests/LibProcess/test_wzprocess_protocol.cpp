// The output line protocol of a child, fed without a child where the lines
// alone matter and through a real child where its input does.
//   Lines:     progress (a number past an int at its limit), errors and
//              log lines; protocol words need their colon at the very
//              start of the line.
//   Prompts:   a question arriving over several reads raises once with each
//              choice once; the answer reaches the child on its own line.
//   Matchers:  caller's keywords take their lines from the log.
//   Limits:    a chatty child is kept to the last MiB, lines to 64 KiB.
#include "LibCore/error/wzerror.h"
#include "LibProcess/process/wzprocess.h"
#include "tests/LibProcess/processfixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Records the questions raised and answers with a chosen option.
class PromptRecorder : public WZProcess
{
public:
    explicit PromptRecorder(int answer = -1)
        : WZProcess(nullptr)
        , m_answer(answer)
    {
    }
    std::vector<std::vector<std::string>> raised;

protected:
    std::string on_prompt() override
    {
        std::vector<std::string> options;
        for (int i = 0; i < get_nprompt_options(); ++i)
            options.push_back(get_prompt_option(i));
        raised.push_back(options);
        if (m_answer >= 0)
            prompt_result(get_prompt_option(m_answer));
        return std::string();
    }
    void on_progress_changed(double, const WZDuration&, const std::string&) override {}

private:
    int m_answer;
};

} // namespace

TEST(WZProcessProtocol, LinesSetProgressErrorsAndLogAsTheirFirstWordSays)
{
    const struct
    {
        const char* name;
        std::string output;
        double progress;
        std::string errors;
        std::string log;
    } cases[] = {
        {"a percentage sets the progress, unlogged", "Progress: 40%\n", 40, "", ""},
        {"the last percentage wins", "Progress: 40%\nProgress: 75\n", 75, "", ""},
        {"a value without a number gives 0", "Progress: 40\nProgress: abc\n", 0, "", ""},
        {"a blank before the word makes a log line", " Progress: 40\n", 0, "", " Progress: 40\n"},
        {"the word is matched in its case", "progress: 40\n", 0, "", "progress: 40\n"},
        {"an error value is trimmed of blanks and the return", "Error:  disk full \r\n", 0, "disk full", ""},
        {"blanks and tabs inside a value stay", "Error:\t a \t b\t\n", 0, "a \t b", ""},
        {"two errors are joined by one line feed", "Error: one\nlog\nError: two\n", 0, "one\ntwo", "log\n"},
        {"a word without its colon is log", "Error disk\nProgressive: 5\n", 0, "", "Error disk\nProgressive: 5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZProcess process(nullptr);
        process.parse_output(c.output);
        EXPECT_EQ(c.progress, process.get_progress());
        EXPECT_EQ(c.errors, process.get_error_lines());
        EXPECT_EQ(c.log, process.get_log());
    }
}

TEST(WZProcessProtocol, AProgressPastAnIntReadsAsTheLimitOnItsSide)
{
    // Past an int by one, by 2^32 + 40, and far past.
    const long long past[] = {1, (1LL << 32) + 40, 1000000000000000000LL};
    for (const long long beyond : past) {
        for (const bool negative : {false, true}) {
            const long long value = negative ? -2147483648LL - beyond : 2147483647LL + beyond;
            const std::string line = "Progress: " + std::to_string(value) + "%\n";
            SCOPED_TRACE(line);
            WZProcess process(nullptr);
            process.parse_output(line);
            EXPECT_EQ(negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max(),
                      process.get_progress());
        }
    }
}

TEST(WZProcessProtocol, LinesSplitAcrossReadsAreParsedOnceWhole)
{
    WZProcess process(nullptr);
    process.parse_output("Prog");
    process.parse_output("ress: 3");
    EXPECT_EQ(0, process.get_progress()) << "an open line waits for its line feed";
    process.parse_output("0\nplain ");
    process.parse_output("text\n");
    EXPECT_EQ(30, process.get_progress());
    EXPECT_EQ("plain text\n", process.get_log());
}

TEST(WZProcessProtocol, AQuestionOverSeveralReadsRaisesOnceWithEachChoiceOnce)
{
    PromptRecorder process;
    process.parse_output("Prompt: Q?\nOption: A\n");
    process.qt_timeout();
    process.parse_output("Option: B\n");
    process.qt_timeout();
    process.parse_output("DoPrompt:\n");
    process.qt_timeout();
    process.qt_timeout();

    ASSERT_EQ(1u, process.raised.size());
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), process.raised[0]);
    EXPECT_EQ("Q?", process.get_prompt());

    // While it is up, the child's further question lines are log.
    process.parse_output("Option: C\nPrompt: other\nDoPrompt:\n");
    process.qt_timeout();
    EXPECT_EQ(2, process.get_nprompt_options());
    EXPECT_EQ("Q?", process.get_prompt());
    EXPECT_EQ("Option: C\nPrompt: other\nDoPrompt:\n", process.get_log());
    EXPECT_EQ(1u, process.raised.size());

    process.prompt_result("B");
    EXPECT_EQ("", process.get_prompt());
    EXPECT_EQ(0, process.get_nprompt_options());
    process.qt_timeout();
    EXPECT_EQ(1u, process.raised.size()) << "an answered question is not asked again";
}

TEST(WZProcessProtocol, TheAnswerMarkerStartsALineOfItsOwn)
{
    // The recorded output: the raw text is only kept from a child's reads,
    // so a child supplies an open last line before the question.
    const std::string child = proctest::write_script(
        "ask.sh", "printf 'Prompt: Q?\\nOption: A\\nOption: B\\nDoPrompt:\\nno line feed'\n"
                  "read answer\n"
                  "echo \"got $answer\"\n");
    PromptRecorder process(1);
    ASSERT_EQ(WZErrC_ok, process.run(child, {}, WZProcess::BLOCKING, false));

    EXPECT_EQ(WZProcess::FINISHED, process.get_status());
    ASSERT_EQ(1u, process.raised.size());
    const std::string output = process.get_output();
    EXPECT_NE(std::string::npos, output.find("no line feed\nPromptDone: \n")) << output;
    // The answer went to the child as one line.
    EXPECT_EQ("no line feedgot B\n", process.get_log());
}

TEST(WZProcessProtocol, CallersKeywordsTakeTheirLinesFromTheLog)
{
    WZProcess process(nullptr);
    process.add_keyword("Result");
    process.add_keyword("Result");
    process.parse_output("Result:  7 \nOther: 8\n");

    EXPECT_EQ(1, process.get_nkeyword("Result"));
    EXPECT_EQ("7", process.get_keyword_result("Result", 0));
    EXPECT_EQ("", process.get_keyword_result("Result", 1));
    EXPECT_EQ("", process.get_keyword_result("Result", -1));
    EXPECT_EQ(0, process.get_nkeyword("Other"));
    EXPECT_EQ("Other: 8\n", process.get_log()) << "a keyword nobody registered is log";
}

TEST(WZProcessProtocol, AChattyChildIsKeptToItsLimits)
{
    WZProcess process(nullptr);

    // One line far past the line limit: cut, the rest dropped up to its
    // line feed, the next line whole.
    process.parse_output(std::string(WZProcess::C_LineLimit + 10, 'x'));
    process.parse_output(std::string(WZProcess::C_LineLimit, 'y') + "\nafter\n");
    EXPECT_EQ(std::string(WZProcess::C_LineLimit, 'x') + "\nafter\n", process.get_log());

    // Three MiB of log: the last MiB is kept, from a line's start.
    const std::string line(99, 'z');
    for (int i = 0; i < 30000; ++i)
        process.parse_output(line + "\n");
    const std::string& log = process.get_log();
    EXPECT_LE(log.size(), WZProcess::C_OutputLimit + WZProcess::C_OutputLimit / 4);
    EXPECT_GE(log.size(), WZProcess::C_OutputLimit - 100);
    EXPECT_EQ(0u, log.size() % 100) << "the log starts at a line";
    EXPECT_EQ(line + "\n", log.substr(log.size() - 100));

    // Error values beyond the limit are dropped.
    std::string errors;
    for (size_t i = 0; i < WZProcess::C_ValueLimit + 5; ++i)
        errors += "Error: e\n";
    process.parse_output(errors);
    EXPECT_EQ(WZProcess::C_ValueLimit * 2 - 1, process.get_error_lines().size());
}

TEST(WZProcessProtocol, TheLastLineWithoutALineFeedCountsWhenTheChildEnds)
{
    const std::string child = proctest::write_script("last.sh", "printf 'Error: no space'\nexit 1\n");
    WZProcess process(nullptr);
    ASSERT_EQ(WZErrC_ok, process.run(child, {}, WZProcess::BLOCKING, false));
    EXPECT_EQ(WZProcess::FAILED, process.get_status());
    EXPECT_EQ(1, process.get_return_code());
    EXPECT_EQ("no space", process.get_error_text());
}
