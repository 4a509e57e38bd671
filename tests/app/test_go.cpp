/*
 * Checks the life of a Go run: adding questions, restart, update with or without a time stamp,
 * completion and clear, and also copying, comparing, writing and reading back. restart makes a run
 * active; update then looks at the questions, completes the run once they are all right, and with
 * true also stamps the time slot. Tests that look at times set a TestClock first, so the stamps
 * can be compared exactly. Changes are detected by taking change_mark() and later asking
 * has_changed_since.
 */
#include "app/maths/go.h"
#include "app/maths/session.h"

#include "LibCore/error/wzerror.h"
#include "tests/app/mathstest.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using mathstest::at;
using mathstest::change_mark;
using wztest::TestClock;

namespace {

// A run with one question per solution; the first `answered` are answered right.
void add_questions(Go& go, int count, int answered)
{
    // Question i is "2 x (i + 1)" with solution 2 * (i + 1), so a count of 3 with 2 answered gives
    // solutions 2, 4 and 6 and leaves only the last one open.
    for (int i = 0; i < count; ++i) {
        Question* q = new Question();
        q->set_text("2 x " + std::to_string(i + 1));
        q->set_solution(2 * (i + 1));
        if (i < answered)
            q->set_answer(2.0 * (i + 1));
        // A failed ASSERT returns from this helper only, so the calling test goes on with fewer
        // questions.
        ASSERT_EQ(WZErrC_ok, go.add_question(q));
    }
}

} // namespace

// A new run has exercise -1 until one is set, and asking for question 0 of an empty run gives
// null.
TEST(Go, NewRunIsEmptyAndInactive)
{
    Go go;
    EXPECT_EQ(-1, go.get_exercise());
    EXPECT_FALSE(go.is_complete());
    EXPECT_FALSE(go.is_active());
    EXPECT_FALSE(go.is_started());
    EXPECT_FALSE(go.get_time().get_start().is_ok());
    // Blank, as a reset leaves it, not invalid: a load reads over these.
    EXPECT_TRUE(go.get_time().get_start().is_blank());
    EXPECT_TRUE(go.get_time().get_end().is_blank());
    EXPECT_EQ(0, go.get_nquestions());
    EXPECT_EQ(nullptr, go.get_question_no(0));
    EXPECT_EQ("Go", go.get_class_name());
}

// With no questions update neither stamps the slot nor records a change. The run also stays
// active: having no open question does not count as having finished.
TEST(Go, UpdateWithoutQuestionsDoesNothing)
{
    TestClock clock(at(2026, 12, 12, 10, 0, 0));
    Go go;
    go.restart();
    // Taken after restart, so that only what update does can count as a change.
    const long mark = change_mark();
    EXPECT_EQ(WZErrC_ok, go.update(true));
    EXPECT_FALSE(go.is_started());
    EXPECT_FALSE(go.has_changed_since(mark));
    EXPECT_TRUE(go.is_active());
}

// The first update(true) sets the start and later ones move the end, while the start stays put as
// long as the clock runs forward.
TEST(Go, StampsItsTimeSlotFromFirstToLatest)
{
    TestClock clock(at(2026, 12, 12, 10, 0, 0, 250));
    Go go;
    add_questions(go, 2, 0);
    go.restart();
    const long mark = change_mark();
    ASSERT_EQ(WZErrC_ok, go.update(true));
    EXPECT_TRUE(go.is_started());
    EXPECT_TRUE(go.has_changed_since(mark));
    EXPECT_TRUE(go.get_time().get_start() == at(2026, 12, 12, 10, 0, 0, 250));
    EXPECT_FALSE(go.get_time().get_end() < go.get_time().get_start());

    clock.advance(12, 500000);
    go.update(true);
    EXPECT_TRUE(go.get_time().get_start() == at(2026, 12, 12, 10, 0, 0, 250));
    // The start has 250 microseconds and the clock moved on by 12 seconds and 500000 microseconds,
    // which gives 12.500250 seconds past the minute and a length of 12.5 seconds.
    EXPECT_TRUE(go.get_time().get_end() == at(2026, 12, 12, 10, 0, 12, 500250));
    EXPECT_DOUBLE_EQ(12.5, (go.get_time().get_end() - go.get_time().get_start()).get_as_dseconds());

    // update(false) never moves the slot.
    clock.advance(30);
    go.update(false);
    EXPECT_TRUE(go.get_time().get_end() == at(2026, 12, 12, 10, 0, 12, 500250));

    // A clock that went back moves the start: the slot runs from the earlier reading.
    clock.set(at(2026, 12, 12, 9, 59, 0));
    // The slot is made from the old start and the new reading, put in order. The old start,
    // 10:00:00.000250, therefore becomes the end, and the earlier end of 10:00:12.500250 is gone.
    go.update(true);
    EXPECT_TRUE(go.get_time().get_start() == at(2026, 12, 12, 9, 59, 0));
    EXPECT_TRUE(go.get_time().get_end() == at(2026, 12, 12, 10, 0, 0, 250));
}

// Answers alone do not change the run's state; update has to be called to notice them. Since
// update(false) leaves the slot blank, a run can be complete and yet not started.
TEST(Go, CompletesWhenEveryQuestionIsRight)
{
    TestClock clock(at(2026, 12, 12, 10, 0, 0));
    Go go;
    add_questions(go, 3, 2);
    go.restart();
    go.update(false);
    EXPECT_FALSE(go.is_complete());
    EXPECT_TRUE(go.is_active());
    EXPECT_FALSE(go.is_started());

    // The third question is "2 x 3", so 6 is the last missing answer.
    go.get_question_no(2)->set_answer(6.0);
    go.update(false);
    EXPECT_TRUE(go.is_complete());
    EXPECT_FALSE(go.is_active());
    EXPECT_FALSE(go.is_started());

    // Complete stays complete even when a question reads incomplete later.
    go.get_question_no(0)->set_answer(3.0);
    // The first question now holds 3 where 2 is right. A completed run is not reopened by this,
    // but update(true) still stamps the slot, so the run now counts as started.
    go.update(true);
    EXPECT_TRUE(go.is_complete());
    EXPECT_TRUE(go.is_started());

    // Restart keeps the questions with their answers.
    go.restart();
    // restart resets the complete flag and the time slot but not the answers, so the wrong 3 from
    // above keeps the next update from completing the run.
    EXPECT_FALSE(go.is_complete());
    EXPECT_TRUE(go.is_active());
    EXPECT_FALSE(go.is_started());
    EXPECT_EQ(3, go.get_nquestions());
    EXPECT_DOUBLE_EQ(3.0, go.get_question_no(0)->get_answer());
    go.update(false);
    EXPECT_FALSE(go.is_complete());
    go.get_question_no(0)->set_answer(2.0);
    go.update(true);
    EXPECT_TRUE(go.is_complete());
    EXPECT_FALSE(go.is_active());
}

// After clear the run is neither complete, active nor started, as in a new one. Indexes below zero
// or at the count give null, so callers can test the pointer without checking the range first.
TEST(Go, ClearDeletesQuestionsAndIndexesOutsideGiveNull)
{
    TestClock clock(at(2026, 12, 12, 10, 0, 0));
    Go go;
    add_questions(go, 3, 3);
    go.restart();
    go.update(true);
    ASSERT_TRUE(go.is_complete());
    EXPECT_EQ(nullptr, go.get_question_no(-1));
    EXPECT_EQ(nullptr, go.get_question_no(3));
    EXPECT_NE(nullptr, go.get_question_no(2));

    const long mark = change_mark();
    go.clear();
    EXPECT_EQ(0, go.get_nquestions());
    EXPECT_EQ(nullptr, go.get_question_no(0));
    EXPECT_FALSE(go.is_complete());
    EXPECT_FALSE(go.is_active());
    EXPECT_FALSE(go.is_started());
    // Clearing is not recorded as a change, even though it drops the questions and resets the
    // flags.
    EXPECT_FALSE(go.has_changed_since(mark));
}

// A null question is refused with an exception, unlike the error codes returned elsewhere, and the
// run stays empty.
TEST(Go, RefusesANullQuestion)
{
    Go go;
    EXPECT_THROW(go.add_question(nullptr), WZErrDetails);
    EXPECT_EQ(0, go.get_nquestions());
    // Empties the error object that get_wzerror() hands out, so the expected failure does not
    // carry over into later tests.
    get_wzerror()->clear_all();
}

// Setting a value that is already held must not mark the run as changed.
TEST(Go, SettersMarkOnlyRealChanges)
{
    Go go;
    go.set_exercise(5);
    long mark = change_mark();
    go.set_exercise(5);
    EXPECT_FALSE(go.has_changed_since(mark));
    go.set_exercise(6);
    EXPECT_TRUE(go.has_changed_since(mark));

    const WZDateSlot slot(at(2026, 1, 2, 3, 4, 5), at(2026, 1, 2, 3, 5, 0), true);
    go.set_time(slot);
    // A new mark is needed because the first set_time is a real change; only the repeated call is
    // under test.
    mark = change_mark();
    go.set_time(slot);
    EXPECT_FALSE(go.has_changed_since(mark));
    go.set_time(WZDateSlot(at(2026, 1, 2, 3, 4, 5), at(2026, 1, 2, 3, 6, 0), true));
    EXPECT_TRUE(go.has_changed_since(mark));
    EXPECT_TRUE(go.get_time().get_end() == at(2026, 1, 2, 3, 6, 0));
}

TEST(Go, CopiesOwnTheirQuestions)
{
    auto source = std::make_unique<Go>();
    source->set_exercise(4);
    add_questions(*source, 2, 1);
    source->restart();
    Go copy(*source);
    EXPECT_TRUE(copy == *source);
    ASSERT_EQ(2, copy.get_nquestions());
    EXPECT_NE(source->get_question_no(0), copy.get_question_no(0));
    // Destroying the source first means that the reads below would use freed questions if the copy
    // had shared them.
    source.reset();
    EXPECT_EQ("2 x 2", copy.get_question_no(1)->get_text());
    EXPECT_TRUE(copy.is_active());

    // Has the same exercise as the copy but no questions and was not restarted, so an equal
    // exercise alone is not enough for equality.
    Go other;
    other.set_exercise(4);
    EXPECT_FALSE(other == copy);
}

// A run takes another's questions as copies of its own whatever each held
// before (none ever, some, some then cleared), and runs that differ only in
// their questions are unequal; a run whose questions were cleared equals one
// that never had any.
TEST(Go, AssignmentAndEqualityFollowTheQuestionsAtEveryCount)
{
    // Each state is assigned onto each of the four, itself included, making 16 pairs. The cleared
    // state holds no questions but did have some before.
    const struct
    {
        int count;  // questions added
        bool clear; // then cleared
    } states[] = {{0, false}, {1, false}, {3, false}, {2, true}};
    const auto make = [](int count, bool clear, int answered) {
        auto go = std::make_unique<Go>();
        go->set_exercise(4);
        add_questions(*go, count, answered);
        if (clear)
            go->clear();
        return go;
    };
    for (const auto& from : states) {
        for (const auto& to : states) {
            SCOPED_TRACE(std::to_string(from.count) + (from.clear ? " cleared" : "") + " onto "
                         + std::to_string(to.count) + (to.clear ? " cleared" : ""));
            auto source = make(from.count, from.clear, 1);
            auto target = make(to.count, to.clear, 0);
            // Number of questions really present after a possible clear: the last state adds 2 but
            // holds 0.
            const int held = from.clear ? 0 : from.count;
            const int had = to.clear ? 0 : to.count;
            // The source's first question is answered, the target's is not.
            EXPECT_EQ(held == 0 && had == 0, *target == *source);
            *target = *source;
            EXPECT_TRUE(*target == *source);
            ASSERT_EQ(held, target->get_nquestions());
            for (int i = 0; i < held; ++i)
                EXPECT_NE(source->get_question_no(i), target->get_question_no(i));
            source.reset();
            for (int i = 0; i < held; ++i)
                EXPECT_EQ("2 x " + std::to_string(i + 1), target->get_question_no(i)->get_text());
            // Nothing of the target's earlier questions may remain: with 1 assigned onto 3, index
            // 1 must give null.
            EXPECT_EQ(nullptr, target->get_question_no(held));
            // The source is gone by now, so the target is compared with a newly built run in the
            // same state.
            EXPECT_TRUE(*target == *make(from.count, from.clear, 1));
        }
    }
}

// Exercise, time and the complete flag are written as text. The questions are not, so a run that
// is read back can be complete while holding none.
TEST(Go, WritesThreeFieldsAndReadsBackWithoutQuestions)
{
    Go go;
    go.set_exercise(5);
    go.set_time(WZDateSlot(at(2026, 3, 4, 5, 6, 7, 120000), at(2026, 3, 4, 5, 7, 0, 330000), true));
    add_questions(go, 2, 2);
    go.restart();
    go.update(false);
    ASSERT_TRUE(go.is_complete());

    std::string text;
    ASSERT_EQ(WZErrC_ok, go.object_to_string(text, 0));
    EXPECT_NE(std::string::npos, text.find("!exercise!5")) << text;
    EXPECT_NE(std::string::npos, text.find("!time!")) << text;
    EXPECT_NE(std::string::npos, text.find("!complete!1")) << text;

    WZObject* created = nullptr;
    ASSERT_EQ(WZErrC_ok, WZObject::object_from_string(text, created, 0));
    // Takes ownership before the next ASSERT, which could otherwise leave the test without freeing
    // the object.
    std::unique_ptr<WZObject> owner(created);
    Go* read = dynamic_cast<Go*>(created);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(5, read->get_exercise());
    EXPECT_TRUE(read->get_time() == go.get_time());
    EXPECT_TRUE(read->is_complete());
    EXPECT_FALSE(read->is_active());
    EXPECT_EQ(0, read->get_nquestions());
}

// The exercise changes only when it equals the old id: 5 becomes 9, and mapping 5 to 11 afterwards
// finds no match and leaves 9.
TEST(Go, RemapsItsExercise)
{
    Go go;
    go.set_exercise(5);
    go.remap_id(5, 9);
    EXPECT_EQ(9, go.get_exercise());
    go.remap_id(5, 11);
    EXPECT_EQ(9, go.get_exercise());
}

// create_wzobject takes a general object and makes a new Go from it, which the caller has to free.
// An object of another class, here a Session, is refused with the error text given below.
TEST(Go, CreateFunctionCopiesRunsAndRefusesOtherClasses)
{
    Go go;
    go.set_exercise(3);
    WZObject* out = nullptr;
    ASSERT_EQ(WZErrC_ok, Go::create_wzobject(out, &go));
    std::unique_ptr<WZObject> owner(out);
    ASSERT_NE(nullptr, dynamic_cast<Go*>(out));
    EXPECT_EQ(3, dynamic_cast<Go*>(out)->get_exercise());

    Session session;
    mathstest::expect_create_refuses(Go::create_wzobject, session, "Dynamic cast to Go failed.");
}
