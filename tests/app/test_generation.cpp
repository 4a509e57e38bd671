/*
 * Checks which questions an Exercise puts into a Go run, in what order and with what solutions.
 * Exercises come from make_exercise, generate_questions fills a run, and questions_of flattens
 * that run into text and solution pairs to compare with written-out or computed sums. With
 * sequence 1 the tests expect an exact order; with sequence 0 they check membership, counts or
 * sorted lists, because the order is random. The question block and the shuffle are also tested
 * alone, through make_question_block and Exercise::shuffle.
 */
#include "app/maths/exercise.h"
#include "app/maths/go.h"

#include "LibCore/error/wzerror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Plain value copy of a question's text and solution, so that expected and generated questions
// compare by content and not by object.
struct Sum
{
    std::string text;
    double solution;
};

// The cases below show how the arguments act. Type 0 multiplies, 1 adds, 2 subtracts, 3 divides
// and 100 repeats a given list. The range limits the second factor of a table, the total of an
// addition, the number subtracted from, or the quotient of a division. Sequence 1 asks in block
// order and 0 at random.
Exercise make_exercise(int type, std::vector<int> values, int minimum, int maximum, int number, int sequence)
{
    Exercise e;
    e.set_type(type);
    for (int v : values)
        e.set_value(v, true);
    e.set_minimum(minimum);
    e.set_maximum(maximum);
    e.set_number(number);
    e.set_sequence(sequence);
    return e;
}

// Each question goes to the list as a raw pointer, and the tests delete none of them themselves.
void fill_list(WZPtrArray<Question>& list, const std::vector<Sum>& sums)
{
    for (const Sum& s : sums) {
        Question* q = new Question();
        q->set_text(s.text);
        q->set_solution(s.solution);
        list.push_back(q);
    }
}

std::vector<Sum> questions_of(const Go& go)
{
    std::vector<Sum> sums;
    for (int i = 0; i < go.get_nquestions(); ++i)
        sums.push_back({go.get_question_no(i)->get_text(), go.get_question_no(i)->get_solution()});
    return sums;
}

// Sum has no equality operator, so the tests compare lists of texts, which also print readably on
// failure, and check solutions separately.
std::vector<std::string> texts_of(const std::vector<Sum>& sums)
{
    std::vector<std::string> texts;
    for (const Sum& s : sums)
        texts.push_back(s.text);
    return texts;
}

// The sums of a times-tables style run: each table over the range, in order.
std::vector<Sum> table_sums(const char* format, std::vector<int> tables, int minimum, int maximum, bool division)
{
    std::vector<Sum> sums;
    char buffer[64];
    for (int v : tables)
        for (int i = minimum; i <= maximum; ++i) {
            // A division is built backwards from its quotient so that it has no remainder: table 4
            // with i = 3 gives "12 / 4" and solution 3, while a multiplication gives "4 x 3" and
            // 12.
            std::snprintf(buffer, sizeof buffer, format, division ? i * v : v, division ? v : i);
            sums.push_back({buffer, division ? double(i) : double(v * i)});
        }
    return sums;
}

} // namespace

// Every type, in order: the run's questions, their order and solutions.
TEST(QuestionGeneration, InOrderRunsAskTheBlockSequence)
{
    // Two tables of 12 make a block of 24, so a run of 30 starts the block again and ends with the
    // first 6 sums of table 2.
    std::vector<Sum> tables23 = table_sums("%d x %d", {2, 3}, 1, 12, false);
    const std::vector<Sum> tables23first6 = table_sums("%d x %d", {2}, 1, 6, false);
    tables23.insert(tables23.end(), tables23first6.begin(), tables23first6.end());

    struct Case
    {
        const char* label;
        Exercise exercise;
        // The whole run in asking order. An empty list means that generation still returns
        // WZErrC_ok but adds no question.
        std::vector<Sum> expected;
    };
    // Besides plain runs, the cases cover a block that is shorter than the run (subtracting from 3
    // has 4 sums, so questions 5 and 6 repeat the first two) and settings that give an empty
    // block: no tables, minimum above maximum, or an unknown type.
    const std::vector<Case> cases = {
        {"table 7", make_exercise(0, {7}, 1, 12, 12, 1), table_sums("%d x %d", {7}, 1, 12, false)},
        {"tables 2 and 3, 30 questions", make_exercise(0, {2, 3}, 1, 12, 30, 1), tables23},
        {"adding to 10",
         make_exercise(1, {}, 10, 10, 11, 1),
         {{"0 + 10", 10},
          {"1 + 9", 10},
          {"2 + 8", 10},
          {"3 + 7", 10},
          {"4 + 6", 10},
          {"5 + 5", 10},
          {"6 + 4", 10},
          {"7 + 3", 10},
          {"8 + 2", 10},
          {"9 + 1", 10},
          {"10 + 0", 10}}},
        {"adding to 1 and 2",
         make_exercise(1, {}, 1, 2, 5, 1),
         {{"0 + 1", 1}, {"1 + 0", 1}, {"0 + 2", 2}, {"1 + 1", 2}, {"2 + 0", 2}}},
        {"subtracting from 3",
         make_exercise(2, {}, 3, 3, 6, 1),
         {{"3 - 0", 3}, {"3 - 1", 2}, {"3 - 2", 1}, {"3 - 3", 0}, {"3 - 0", 3}, {"3 - 1", 2}}},
        {"subtracting from 0", make_exercise(2, {}, 0, 0, 1, 1), {{"0 - 0", 0}}},
        {"division by 4", make_exercise(3, {4}, 1, 12, 12, 1), table_sums("%d / %d", {4}, 1, 12, true)},
        {"division by 2 and 5, range 3 to 4",
         make_exercise(3, {2, 5}, 3, 4, 4, 1),
         {{"6 / 2", 3}, {"8 / 2", 4}, {"15 / 5", 3}, {"20 / 5", 4}}},
        {"no tables", make_exercise(0, {}, 1, 12, 12, 1), {}},
        {"no divisors", make_exercise(3, {}, 1, 12, 12, 1), {}},
        {"minimum above maximum", make_exercise(0, {5}, 12, 1, 12, 1), {}},
        {"number 0", make_exercise(0, {5}, 1, 12, 0, 1), {}},
        {"unknown type", make_exercise(42, {5}, 1, 12, 12, 1), {}},
    };
    const WZPtrArray<Question> noIncorrect(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Go go;
        ASSERT_EQ(WZErrC_ok, c.exercise.generate_questions(go, noIncorrect));
        const std::vector<Sum> got = questions_of(go);
        EXPECT_EQ(texts_of(c.expected), texts_of(got));
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(c.expected.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_DOUBLE_EQ(c.expected[i].solution, got[i].solution) << got[i].text;
        // Generated questions have to start unanswered and with no wrong attempts counted.
        for (int i = 0; i < go.get_nquestions(); ++i) {
            const Question* q = go.get_question_no(i);
            EXPECT_FALSE(q->get_complete());
            EXPECT_EQ(0, q->get_wrongcount());
        }
    }
}

// Type 100 takes its questions from the list passed in, starting again at the front when the list
// is shorter than the run.
TEST(QuestionGeneration, RepeatIncorrectRepeatsTheList)
{
    Exercise repeat = make_exercise(100, {}, 1, 12, 5, 1);
    WZPtrArray<Question> incorrect(true);
    fill_list(incorrect, {{"3 x 4", 12}, {"6 x 7", 42}});
    Go go;
    ASSERT_EQ(WZErrC_ok, repeat.generate_questions(go, incorrect));
    // Five questions from a list of two: question i is list entry i % 2, so index 3 is "6 x 7"
    // with solution 42.
    EXPECT_EQ((std::vector<std::string>{"3 x 4", "6 x 7", "3 x 4", "6 x 7", "3 x 4"}), texts_of(questions_of(go)));
    EXPECT_DOUBLE_EQ(42, go.get_question_no(3)->get_solution());
    // The list keeps its own questions.
    EXPECT_EQ(2, incorrect.size());
    // Different addresses show that the run holds copies, so answering a question in the run does
    // not alter the list.
    EXPECT_NE(incorrect[0], go.get_question_no(0));

    // With an empty list the run asks "1+1" every time.
    const WZPtrArray<Question> empty(true);
    Go fallback;
    ASSERT_EQ(WZErrC_ok, repeat.generate_questions(fallback, empty));
    EXPECT_EQ(std::vector<std::string>(5, "1+1"), texts_of(questions_of(fallback)));
    EXPECT_DOUBLE_EQ(2, fallback.get_question_no(4)->get_solution());
}

// The block holds the full set of possible questions and does not depend on the run length: the
// number is 15 in each case, yet the sizes range from 3 to 176.
TEST(QuestionGeneration, BlocksHoldEveryQuestionTheRangeAllows)
{
    struct Case
    {
        const char* name;
        Exercise exercise;
        int size;
    };
    // Subtracting from m has m + 1 sums, so 0 up to 3 gives 1 + 2 + 3 + 4 = 10. Three tables of 12
    // give 36, and quotients 0 to 2 for one divisor give 3.
    const Case cases[] = {
        {"adding to 10 up to 20", make_exercise(1, {}, 10, 20, 15, 0), 176}, // 11 + 12 + ... + 21
        {"subtracting from 0 up to 3", make_exercise(2, {}, 0, 3, 15, 0), 10},
        {"tables 2, 9 and 4", make_exercise(0, {2, 9, 4}, 1, 12, 15, 0), 36},
        {"dividing by 6", make_exercise(3, {6}, 0, 2, 15, 0), 3},
    };
    const WZPtrArray<Question> noIncorrect(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WZPtrArray<Question> pool(true);
        // A question already in the pool shows that the block is appended: the pool must end one
        // larger than the block, with this entry still first.
        fill_list(pool, {{"already there", 1}});
        ASSERT_EQ(WZErrC_ok, c.exercise.make_question_block(pool, noIncorrect));
        EXPECT_EQ(c.size + 1, pool.size());
        EXPECT_EQ("already there", pool[0]->get_text());
    }
}

// At random a run asks questions of the block, in a shuffled order.
TEST(QuestionGeneration, RandomRunsAskShuffledQuestionsOfTheBlock)
{
    const WZPtrArray<Question> noIncorrect(true);
    Exercise adding = make_exercise(1, {}, 10, 20, 15, 0);
    WZPtrArray<Question> block(true);
    adding.make_question_block(block, noIncorrect);
    std::vector<std::string> blockTexts;
    for (int i = 0; i < block.size(); ++i)
        blockTexts.push_back(block[i]->get_text());

    Go go;
    ASSERT_EQ(WZErrC_ok, adding.generate_questions(go, noIncorrect));
    ASSERT_EQ(15, go.get_nquestions());
    for (const Sum& s : questions_of(go)) {
        EXPECT_NE(blockTexts.end(), std::find(blockTexts.begin(), blockTexts.end(), s.text)) << s.text;
        // Recomputes the solution from the text. For "10 + 4" the separator is at index 2, so the
        // operands are the first 2 characters and what follows index 5.
        const size_t plus = s.text.find(" + ");
        EXPECT_DOUBLE_EQ(std::stoi(s.text.substr(0, plus)) + std::stoi(s.text.substr(plus + 3)), s.solution);
    }

    // Repeated blocks are shuffled together: a question may come up more than once.
    Exercise table7 = make_exercise(0, {7}, 1, 12, 30, 0);
    Go repeated;
    ASSERT_EQ(WZErrC_ok, table7.generate_questions(repeated, noIncorrect));
    ASSERT_EQ(30, repeated.get_nquestions());
    const std::vector<std::string> repeatedTexts = texts_of(questions_of(repeated));
    // Thirty questions need three blocks of 12, which is 36 questions with each sum in there three
    // times. Leaving out six of them can only lower a count, so no sum may come up more than 3
    // times.
    for (const Sum& s : table_sums("%d x %d", {7}, 1, 12, false))
        EXPECT_GE(3, std::count(repeatedTexts.begin(), repeatedTexts.end(), s.text)) << s.text;

    // A whole block at random is a permutation of it.
    Exercise tables = make_exercise(0, {7}, 1, 12, 12, 0);
    Go shuffled;
    tables.generate_questions(shuffled, noIncorrect);
    std::vector<std::string> got = texts_of(questions_of(shuffled));
    std::vector<std::string> expected = texts_of(table_sums("%d x %d", {7}, 1, 12, false));
    // Sorting both sides removes the random order. The sort is by text, so "7 x 10" comes before
    // "7 x 2", which does no harm as both lists are sorted alike.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, got);
}

// Covers the sizes 0 and 1, where there is nothing to reorder, and then 50, comparing pointers so
// that a copied, lost or doubled question would show.
TEST(QuestionGeneration, ShuffleKeepsTheElements)
{
    WZPtrArray<Question> none(true);
    EXPECT_EQ(WZErrC_ok, Exercise::shuffle(none));
    EXPECT_EQ(0, none.size());

    WZPtrArray<Question> one(true);
    fill_list(one, {{"only", 1}});
    Question* only = one[0];
    Exercise::shuffle(one);
    ASSERT_EQ(1, one.size());
    EXPECT_EQ(only, one[0]);

    WZPtrArray<Question> many(true);
    std::vector<Sum> sums;
    for (int i = 0; i < 50; ++i)
        sums.push_back({std::to_string(i), double(i)});
    fill_list(many, sums);
    std::vector<Question*> before;
    for (int i = 0; i < many.size(); ++i)
        before.push_back(many[i]);
    Exercise::shuffle(many);
    std::vector<Question*> after;
    for (int i = 0; i < many.size(); ++i)
        after.push_back(many[i]);
    EXPECT_NE(before, after); // 1 in 50! of failing by chance
    // The order has to be compared before this point, since sorting destroys it. Sorted by
    // address, equal lists prove that the same objects are still there, each once.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}

// The shuffle restarts the C generator from the clock's second and moves the
// element at rand() % (elements not yet moved) to the end, n times; two equal
// pools shuffled within one second come out in the same order.
TEST(QuestionGeneration, ShuffleFollowsTheClockSeededDraws)
{
    std::vector<Sum> sums;
    for (int i = 0; i < 20; ++i)
        sums.push_back({std::to_string(i), double(i)});
    auto order_of = [](const WZPtrArray<Question>& pool) {
        std::vector<std::string> texts;
        for (int i = 0; i < pool.size(); ++i)
            texts.push_back(pool[i]->get_text());
        return texts;
    };
    bool checked = false;
    // The check only works when both shuffles use the same clock second, so an attempt that
    // crosses into the next second is dropped and repeated, up to five times.
    for (int attempt = 0; attempt < 5 && !checked; ++attempt) {
        WZPtrArray<Question> first(true);
        WZPtrArray<Question> second(true);
        fill_list(first, sums);
        fill_list(second, sums);
        // Read before the shuffles and compared afterwards: if the second is unchanged, it is also
        // the seed that both shuffles used.
        const std::time_t before = std::time(nullptr);
        Exercise::shuffle(first);
        Exercise::shuffle(second);
        if (std::time(nullptr) != before)
            continue; // a second boundary fell in between: try again
        checked = true;
        EXPECT_EQ(order_of(first), order_of(second));

        std::vector<std::string> expected = texts_of(sums);
        // Seeding again with the same second replays the draws that the shuffle made. Another
        // rand() call between here and the end of the loop would put the replay out of step.
        std::srand(static_cast<unsigned>(before));
        const int n = static_cast<int>(expected.size());
        for (int i = 0; i < n; ++i) {
            // Elements already moved sit at the end, so only the first n - i can be drawn. From a,
            // b, c, d a draw of 1 gives a, c, d, b, and the next draw picks among a, c, d. The
            // last divisor is 1, so it does not reach zero.
            const int k = std::rand() % (n - i);
            const std::string picked = expected[static_cast<size_t>(k)];
            expected.erase(expected.begin() + k);
            expected.push_back(picked);
        }
        EXPECT_EQ(expected, order_of(first));
    }
    // Without this the test would pass having compared nothing if all five attempts crossed a
    // second.
    EXPECT_TRUE(checked);
}

// A second generation must add to the run and not replace it: totals of 2 give a block of three
// sums, and two calls leave six questions in two ordered groups.
TEST(QuestionGeneration, AppendsToARunThatHasQuestions)
{
    const WZPtrArray<Question> noIncorrect(true);
    Exercise subtraction = make_exercise(2, {}, 2, 2, 3, 1);
    Go go;
    subtraction.generate_questions(go, noIncorrect);
    subtraction.generate_questions(go, noIncorrect);
    EXPECT_EQ((std::vector<std::string>{"2 - 0", "2 - 1", "2 - 2", "2 - 0", "2 - 1", "2 - 2"}),
              texts_of(questions_of(go)));
}
