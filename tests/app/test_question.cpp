#include "app/maths/question.h"

#include "LibCore/error/wzerror.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

Question make_question(const std::string& text, double solution)
{
    Question q;
    q.set_text(text);
    q.set_solution(solution);
    return q;
}

enum Status { NotFinished, Finished, Failed };

int status_value(Status s)
{
    return s == NotFinished ? WZErrC_okNotFinished : s == Finished ? WZErrC_okFinished : WZErrC_okFailed;
}

} // namespace

// One answer handed over whole to a fresh question.
TEST(Question, JudgesOneTypedText)
{
    struct Case
    {
        double solution;
        std::string text;
        bool force;
        Status status;
        bool complete;
        int wrong;
        double answer;
        std::string feedback;
    };
    const Case cases[] = {
        {56, "5", false, NotFinished, false, 0, 0, ""},
        {56, "56", false, Finished, true, 0, 56, ""},
        {56, "57", false, Failed, false, 1, 57, "Not 57"},
        {7, "8", false, Failed, false, 1, 8, "Not 8"},
        {56, "5", true, Failed, false, 1, 5, "Not 5"},
        {56, "", true, Failed, false, 1, 0, "Not 0"},
        // Another form of the right number: complete and correct, yet failed.
        {56, " 56", false, Failed, true, 1, 56, "1 wrong"},
        {56, "056", false, Failed, true, 1, 56, "1 wrong"},
        {100, "1e2", false, Failed, true, 1, 100, "1 wrong"},
        // Typed one character at a time these are already judged.
        {56, " 5", false, Failed, false, 1, 5, "Not 5"},
        {56, "05", false, Failed, false, 1, 5, "Not 05"},
        {56, "ab", false, Failed, false, 1, 0, "Not ab"},
        {56, "567", false, Failed, false, 1, 567, "Not 567"},
        {-21, "-2", false, NotFinished, false, 0, 0, ""},
        {-21, "-21", false, Finished, true, 0, -21, ""},
        {0, "0", false, Finished, true, 0, 0, ""},
        {84, "84", false, Finished, true, 0, 84, ""},
        {999999, "999999", false, Finished, true, 0, 999999, ""},
        // "%g" writes a million in exponent form: only that form finishes.
        {1000000, "1000000", false, Failed, true, 1, 1000000, "1 wrong"},
        {1000000, "1e+06", false, Finished, true, 0, 1000000, ""},
        {1000000, "1e+0", false, NotFinished, false, 0, 0, ""},
        // A wrong answer is shown as typed, cut when very long: the number
        // of 400 nines is infinite ("inf" with "%g").
        {56, std::string(400, '9'), false, Failed, false, 1, HUGE_VAL,
         "Not " + std::string(Question::C_MaxShownAnswer, '9') + "\xE2\x80\xA6"},
        {56, "5.50", false, Failed, false, 1, 5.5, "Not 5.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("solution ") + std::to_string(c.solution) + " text '" + c.text + "'");
        Question q = make_question("sum", c.solution);
        EXPECT_EQ(status_value(c.status), q.set_answer(c.text, c.force));
        EXPECT_EQ(c.complete, q.get_complete());
        EXPECT_EQ(c.complete, q.get_correct());
        EXPECT_EQ(c.wrong, q.get_wrongcount());
        EXPECT_DOUBLE_EQ(c.answer, q.get_answer());
        EXPECT_EQ(c.feedback, q.wrong_text());
    }
}

// What the practice window sees while the user types character by character.
TEST(Question, JudgesWhileTyping)
{
    Question q = make_question("7 x 8", 56);
    EXPECT_EQ(WZErrC_okNotFinished, q.set_answer("5", false));
    EXPECT_EQ(WZErrC_okFailed, q.set_answer("57", false));
    EXPECT_EQ("Not 57", q.wrong_text());
    // The field is cleared after a wrong answer and typing starts again.
    EXPECT_EQ(WZErrC_okNotFinished, q.set_answer("", false));
    EXPECT_EQ(WZErrC_okNotFinished, q.set_answer("5", false));
    EXPECT_EQ(WZErrC_okFinished, q.set_answer("56", false));
    EXPECT_TRUE(q.get_complete());
    EXPECT_EQ(1, q.get_wrongcount());
    EXPECT_EQ("1 wrong", q.wrong_text());

    // A later wrong answer makes it incomplete again; the count only grows.
    EXPECT_EQ(WZErrC_okFailed, q.set_answer("54", false));
    EXPECT_FALSE(q.get_complete());
    EXPECT_FALSE(q.get_correct());
    EXPECT_EQ(2, q.get_wrongcount());
    EXPECT_EQ("Not 54", q.wrong_text());
    EXPECT_EQ(WZErrC_okFinished, q.set_answer("56", false));
    EXPECT_EQ("2 wrong", q.wrong_text());
}

TEST(Question, JudgesNumbersWithinTolerance)
{
    Question q = make_question("7 x 8", 56);
    q.set_answer(56.00000005);
    EXPECT_TRUE(q.get_complete());
    EXPECT_TRUE(q.get_correct());
    q.set_answer(56.0000002);
    EXPECT_FALSE(q.get_complete());
    EXPECT_FALSE(q.get_correct());
    EXPECT_EQ(0, q.get_wrongcount());
    // Without wrong tries there is no feedback, answered or not.
    EXPECT_EQ("", q.wrong_text());
}

TEST(Question, CopiesAndComparesTheAnswerState)
{
    Question a = make_question("6 x 7", 42);
    EXPECT_EQ(WZErrC_okFailed, a.set_answer("41", false));
    Question b(a);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(1, b.get_wrongcount());
    EXPECT_EQ("Not 41", b.wrong_text());

    Question c;
    c = a;
    EXPECT_TRUE(c == a);
    c.set_answer(42.0);
    EXPECT_FALSE(c == a);

    a.set_defaults(true);
    EXPECT_TRUE(a == Question());
}

TEST(Question, DumpsEveryMember)
{
    Question q = make_question("6 x 7", 42);
    q.set_answer("41", false);
    std::ostringstream out;
    out << q;
    const std::string text = out.str();
    EXPECT_EQ(0u, text.find("Question"));
    for (const char* part : {"text", "6 x 7", "solution", "42", "answer", "41", "complete", "correct", "wrongCount",
                             "Base Class", "WZObject"})
        EXPECT_NE(std::string::npos, text.find(part)) << part;
}
