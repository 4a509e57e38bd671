#include "tests/app/mathsdbfixture.h"

#include "LibDatabase/db/wzdbscript.h"
#include "LibDate/date/wzdateutils.h"

using mathstest::at;

using Planning = MathsDBFixture;

namespace {
const std::vector<int> none;

// Answers "<table> x <first>" to "<table> x <last>" wrongly and collects them
// into the database's incorrect-answer list.
void collect_wrong_answers(MathsDB& db, int table, int first, int last)
{
    Go wrong;
    for (int i = first; i <= last; ++i) {
        Question* q = new Question();
        q->set_text(std::to_string(table) + " x " + std::to_string(i));
        q->set_solution(table * i);
        q->set_answer("0", true);
        wrong.add_question(q);
    }
    ASSERT_EQ(WZErrC_ok, db.collate_incorrect(wrong));
}
} // namespace

TEST_F(Planning, WithoutSessionsOnlyRecalculateOpensOne)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    EXPECT_EQ(nullptr, db.current_session());
    EXPECT_EQ(WZErrC_ok, db.update());
    EXPECT_EQ(nullptr, db.current_session());
    EXPECT_EQ(0, db.get_remaining_exercises());

    ASSERT_EQ(WZErrC_ok, db.recalculate(WZDatabase::E_RecalcPartial));
    ASSERT_NE(nullptr, db.current_session());
    EXPECT_EQ(std::vector<int>{tables}, planned_exercises());
    EXPECT_TRUE(db.session_start(*db.current_session()) == at(2026, 12, 12, 9, 0, 0));
    EXPECT_EQ(1, db.get_remaining_exercises());
}

TEST_F(Planning, CurrentSessionIsTheFirstOpenOrElseTheLatest)
{
    Session* nine = add_session(at(2026, 12, 12, 9, 0, 0), true);
    Session* ten = add_session(at(2026, 12, 12, 10, 0, 0), true);
    Session* eight = add_session(at(2026, 12, 12, 8, 0, 0), false);
    EXPECT_EQ(eight, db.current_session());
    eight->set_complete(true);
    EXPECT_EQ(ten, db.current_session());
    add_session(at(2026, 12, 12, 10, 0, 0), true); // an equal start: the first one stays
    EXPECT_EQ(ten, db.current_session());
    (void)nine;
}

TEST_F(Planning, StartOnADatabaseNotLoadedChangesNothing)
{
    MathsDB unloaded;
    const int before = unloaded.get_nobjects();
    EXPECT_EQ(WZErrC_ok, unloaded.start());
    EXPECT_EQ(before, unloaded.get_nobjects());
    EXPECT_EQ(nullptr, unloaded.current_session());
}

TEST_F(Planning, StartClosesEarlierSessionsAndDropsEmptyOnes)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    Session* empty = add_session(at(2026, 12, 11, 9, 0, 0), false);
    const int emptyId = empty->get_id();
    ASSERT_EQ(WZErrC_ok, db.start());
    Session* first = db.current_session();
    ASSERT_NE(nullptr, first);
    for (Session* s : sessions())
        EXPECT_NE(emptyId, s->get_id());
    (void)empty;
    EXPECT_EQ(std::vector<int>{tables}, planned_exercises());

    clock.advance(3600);
    ASSERT_EQ(WZErrC_ok, db.start());
    Session* second = db.current_session();
    ASSERT_NE(first, second);
    EXPECT_TRUE(first->get_complete());
    EXPECT_FALSE(second->get_complete());
    // The first session keeps its planned, never started run.
    EXPECT_EQ(1, first->get_ngos());
    EXPECT_EQ(2u, sessions().size());
    EXPECT_TRUE(db.session_start(*second) == at(2026, 12, 12, 10, 0, 0));
    EXPECT_TRUE(first->get_start() == at(2026, 12, 12, 9, 0, 0)) << "as its last planning left it";
}

TEST_F(Planning, StartKeepsAnEmptySessionThatCarriesScriptsAndTheirErrors)
{
    // The document's own scripts, and the failure of a start-up script
    // that the window lists after the start.
    Session* scripted = add_session(at(2026, 12, 11, 9, 0, 0), false);
    const int scriptedId = scripted->get_id();
    auto* script = new WZDBScript("on_startup", "throw 'failed';");
    ASSERT_EQ(WZErrC_ok, scripted->add_script(script));
    script->run(*scripted, false);
    ASSERT_EQ(script->get_error_text(), "failed");

    ASSERT_EQ(WZErrC_ok, db.start());
    ASSERT_EQ(2u, sessions().size());
    EXPECT_EQ(scriptedId, sessions()[0]->get_id());
    EXPECT_TRUE(scripted->get_complete());
    EXPECT_NE(scripted, db.current_session());
    int objectId = -1;
    int specId = -1;
    EXPECT_EQ(script, db.get_error_script(nullptr, objectId, specId));
    EXPECT_EQ(scriptedId, objectId);
}

// A start-up script failed on a run left unfinished, and the clean-up at
// the start removed the run with the script: the error was never shown.
TEST_F(Planning, AFailedScriptOfADiscardedRunIsStillListed)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    ASSERT_EQ(WZErrC_ok, db.start());
    Go* leftOver = planned_go(tables);
    ASSERT_NE(nullptr, leftOver);
    const int leftOverId = leftOver->get_id();
    leftOver->set_time(WZDateSlot(at(2026, 12, 12, 8, 59, 0), at(2026, 12, 12, 9, 0, 0), true));
    auto* script = new WZDBScript("on_startup", "throw 'failed on the run';");
    ASSERT_EQ(WZErrC_ok, leftOver->add_script(script));
    script->run(*leftOver, false);
    ASSERT_EQ(script->get_error_text(), "failed on the run");

    clock.advance(3600);
    ASSERT_EQ(WZErrC_ok, db.start());
    ASSERT_EQ(nullptr, db.get_go_id(leftOverId));
    int objectId = 0;
    int specId = 0;
    const WZDBScript* listed = db.get_error_script(nullptr, objectId, specId);
    ASSERT_NE(nullptr, listed);
    EXPECT_EQ("on_startup", listed->get_name());
    EXPECT_EQ("failed on the run", listed->get_error_text());
    EXPECT_EQ(-1, objectId);
    EXPECT_EQ(-1, specId);
    EXPECT_EQ(nullptr, db.get_error_script(const_cast<WZDBScript*>(listed), objectId, specId));
}

TEST_F(Planning, AbandonedRunsDisappearAtTheNextStartOrRecalculation)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    const int adding = add_exercise(Exercise::E_Addition);
    ASSERT_EQ(WZErrC_ok, db.start());
    Go* abandoned = planned_go(tables);
    ASSERT_NE(nullptr, abandoned);
    const int abandonedId = abandoned->get_id();
    start_run(*abandoned);

    // Still open in the practice window: it stays.
    ASSERT_EQ(WZErrC_ok, db.recalculate(WZDatabase::E_RecalcFull));
    EXPECT_EQ(abandoned, db.get_go_id(abandonedId));

    // Left under way when the program ended: a run read back is inactive
    // but started. The next re-plan discards it and plans the exercise anew.
    Go* leftOver = planned_go(adding);
    const int leftOverId = leftOver->get_id();
    leftOver->set_time(WZDateSlot(at(2026, 12, 12, 8, 59, 0), at(2026, 12, 12, 9, 0, 0), true));
    ASSERT_TRUE(leftOver->is_started());
    ASSERT_FALSE(leftOver->is_active());
    abandoned->clear();
    ASSERT_EQ(WZErrC_ok, db.recalculate(WZDatabase::E_RecalcPartial));
    EXPECT_EQ(nullptr, db.get_go_id(leftOverId));
    for (Session* s : sessions())
        for (int i = 0; i < s->get_ngos(); ++i)
            EXPECT_NE(leftOverId, s->get_go_no(i));
    // The cleared run (closed unfinished) waits again; adding is planned anew.
    EXPECT_EQ(abandoned, db.get_go_id(abandonedId));
    EXPECT_EQ((std::vector<int>{tables, adding}), planned_exercises());
}

TEST_F(Planning, NewSessionPlansOneRunPerDueExerciseInExerciseOrder)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    const int adding = add_exercise(Exercise::E_Addition);
    const int repeat = add_exercise(Exercise::E_RepeatIncorrect);
    const int subtracting = add_exercise(Exercise::E_Subtraction);
    const int inactive = add_exercise(Exercise::E_Division, {3});
    db.get_exercise_id(inactive)->set_active(false);

    ASSERT_EQ(WZErrC_ok, db.start());
    EXPECT_EQ((std::vector<int>{tables, adding, subtracting}), planned_exercises());

    // Re-planning adds nothing twice.
    ASSERT_EQ(WZErrC_ok, db.update());
    EXPECT_EQ((std::vector<int>{tables, adding, subtracting}), planned_exercises());

    // A wrong answer feeds the repeat drill, which the next re-plan adds.
    Go* go = planned_go(tables);
    run_to_completion(*go, 5, true);
    ASSERT_EQ(WZErrC_ok, db.collate_incorrect(*go));
    ASSERT_EQ(1, db.get_incorrect().size());
    ASSERT_EQ(WZErrC_ok, db.update());
    EXPECT_EQ((std::vector<int>{tables, adding, subtracting, repeat}), planned_exercises());
    EXPECT_EQ(3, db.get_remaining_exercises());
}

TEST_F(Planning, FinishedOrInactiveExercisesGetNoNewRun)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    const int adding = add_exercise(Exercise::E_Addition);
    ASSERT_EQ(WZErrC_ok, db.start());
    run_to_completion(*planned_go(tables));
    clock.advance(60);
    ASSERT_EQ(WZErrC_ok, db.update());
    EXPECT_EQ((std::vector<int>{tables, adding}), planned_exercises());
    EXPECT_EQ(1, db.get_remaining_exercises());

    // Removing an exercise that has runs makes it inactive: its waiting run goes.
    ASSERT_EQ(WZErrC_ok, db.delete_exercise(adding));
    ASSERT_NE(nullptr, db.get_exercise_id(adding));
    EXPECT_FALSE(db.get_exercise_id(adding)->get_active());
    ASSERT_EQ(WZErrC_ok, db.update());
    EXPECT_EQ(std::vector<int>{tables}, planned_exercises());
    EXPECT_EQ(0, db.get_remaining_exercises());
}

TEST_F(Planning, RunsOfADeletedExerciseGoEvenWhenComplete)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    const int adding = add_exercise(Exercise::E_Addition);
    ASSERT_EQ(WZErrC_ok, db.start());
    Go* done = planned_go(tables);
    run_to_completion(*done);
    const int doneId = done->get_id();
    ASSERT_EQ(WZErrC_ok, db.delete_object(tables, ""));
    ASSERT_EQ(WZErrC_ok, db.update());
    EXPECT_EQ(nullptr, db.get_go_id(doneId));
    EXPECT_EQ(std::vector<int>{adding}, planned_exercises());
}

TEST_F(Planning, RunsPlannedAgainOnceAnotherRunOfTheExerciseFinished)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    ASSERT_EQ(WZErrC_ok, db.start());
    Go* first = planned_go(tables);
    run_to_completion(*first);
    // The user runs the exercise again: a fresh run in the same session.
    int againId = -1;
    db.current_session()->set_complete(true);
    ASSERT_EQ(WZErrC_ok, db.add_go(tables, againId));
    EXPECT_FALSE(db.current_session()->get_complete());
    EXPECT_EQ((std::vector<int>{tables, tables}), planned_exercises());
    EXPECT_EQ(1, db.get_remaining_exercises());
    // Closed again without an answer (the window clears it): the re-plan drops it.
    Go* again = db.get_go_id(againId);
    ASSERT_NE(nullptr, again);
    again->clear();
    ASSERT_EQ(WZErrC_ok, db.update());
    EXPECT_EQ(nullptr, db.get_go_id(againId));
    EXPECT_EQ(std::vector<int>{tables}, planned_exercises());
}

// The start as planning and the window take it follows the clock until a
// run of the session starts, then stays where the run started; a session
// whose started run was discarded follows the clock again.
TEST_F(Planning, SessionStartFollowsTheClockUntilARunStarts)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    ASSERT_EQ(WZErrC_ok, db.start());
    Session& session = *db.current_session();
    clock.set(at(2026, 12, 12, 9, 30, 0));
    db.update();
    EXPECT_TRUE(db.session_start(session) == at(2026, 12, 12, 9, 30, 0));
    start_run(*planned_go(tables));
    clock.set(at(2026, 12, 12, 9, 45, 0));
    db.update();
    EXPECT_TRUE(db.session_start(session) == at(2026, 12, 12, 9, 30, 0));
    EXPECT_TRUE(session.get_start() == at(2026, 12, 12, 9, 30, 0)) << "stored once the run started";

    // Closed unfinished (the window clears the run).
    planned_go(tables)->clear();
    clock.set(at(2026, 12, 12, 10, 0, 0));
    db.update();
    EXPECT_TRUE(db.session_start(session) == at(2026, 12, 12, 10, 0, 0));
    start_run(*planned_go(tables));
    clock.set(at(2026, 12, 12, 10, 5, 0));
    db.update();
    EXPECT_TRUE(db.session_start(session) == at(2026, 12, 12, 10, 0, 0));
}

// Planning a session that nobody practises changes nothing, however often
// and however long: its start following the clock is worked out when asked,
// so an idle window has nothing to save or to send to the other hosts. A
// start stored by an older program reads as the clock all the same.
TEST_F(Planning, AnIdleSessionIsNoChangeHoweverOftenItIsPlanned)
{
    add_exercise(Exercise::E_TimesTables);
    add_exercise(Exercise::E_Addition, {10}, Exercise::E_Daily);
    ASSERT_EQ(WZErrC_ok, db.start());
    const long planned = db.get_last_db_update();
    for (int cycle = 1; cycle <= 10; ++cycle) {
        clock.advance(60);
        ASSERT_EQ(WZErrC_ok, db.recalculate(WZDatabase::E_RecalcPartial));
    }
    EXPECT_EQ(planned, db.get_last_db_update());

    // As an older program left it, with its start stored: it reads as the
    // time of the last planning, and the next one forgets it.
    Session& current = *db.current_session();
    current.set_start(at(2026, 12, 12, 8, 0, 0));
    EXPECT_TRUE(db.session_start(current) == WZDateUtils::now());
    clock.advance(60);
    ASSERT_EQ(WZErrC_ok, db.recalculate(WZDatabase::E_RecalcPartial));
    const long forgotten = db.get_last_db_update();
    clock.advance(60);
    ASSERT_EQ(WZErrC_ok, db.recalculate(WZDatabase::E_RecalcPartial));
    EXPECT_EQ(forgotten, db.get_last_db_update());
    EXPECT_TRUE(db.session_start(current) == WZDateUtils::now());
}

// A complete repeat run keeps its questions and its time however long the
// incorrect-answer list grows, so the session can finish.
TEST_F(Planning, FinishedRepeatRunStaysFinishedWhenTheListGrows)
{
    const int tables = add_exercise(Exercise::E_TimesTables, {2, 3});
    const int repeat = add_exercise(Exercise::E_RepeatIncorrect);
    db.get_exercise_id(repeat)->set_number(4);
    ASSERT_EQ(WZErrC_ok, db.start());
    Go* tablesGo = planned_go(tables);
    ASSERT_EQ(WZErrC_ok, db.fill_questions(*tablesGo));
    tablesGo->restart();
    for (int i = 0; i < tablesGo->get_nquestions(); ++i)
        if (i < 5)
            tablesGo->get_question_no(i)->set_answer("999", true);
    ASSERT_EQ(WZErrC_ok, db.collate_incorrect(*tablesGo));
    ASSERT_EQ(WZErrC_ok, db.update());
    Go* repeatGo = planned_go(repeat);
    ASSERT_NE(nullptr, repeatGo);
    run_to_completion(*repeatGo, 20);
    ASSERT_EQ(4, repeatGo->get_nquestions());
    const WZDateSlot time = repeatGo->get_time();
    run_to_completion(*tablesGo);

    // The list grows past the run's size and past the exercise's number.
    collect_wrong_answers(db, 9, 1, 3);
    ASSERT_EQ(8, db.get_incorrect().size());
    ASSERT_EQ(WZErrC_ok, db.update());
    EXPECT_TRUE(repeatGo->is_complete());
    EXPECT_EQ(4, repeatGo->get_nquestions());
    EXPECT_TRUE(repeatGo->get_time() == time);
    EXPECT_EQ(0, db.get_remaining_exercises());
    EXPECT_EQ((std::vector<int>{tables, repeat}), planned_exercises());
}

// A waiting repeat run that holds fewer questions than it would now ask is
// emptied, to be filled again from the longer list; an open one is not.
TEST_F(Planning, WaitingRepeatRunIsRefilledFromALongerList)
{
    add_exercise(Exercise::E_TimesTables, {2});
    const int repeat = add_exercise(Exercise::E_RepeatIncorrect);
    Exercise* repeatExercise = db.get_exercise_id(repeat);
    repeatExercise->set_number(2);
    collect_wrong_answers(db, 4, 1, 2);
    ASSERT_EQ(WZErrC_ok, db.start());
    Go* waiting = planned_go(repeat);
    ASSERT_NE(nullptr, waiting);
    ASSERT_EQ(WZErrC_ok, db.fill_questions(*waiting));
    ASSERT_EQ(2, waiting->get_nquestions());
    repeatExercise->set_number(5);

    // List of 2 entries, number 5: min(2, 5) = 2 questions are enough.
    ASSERT_EQ(WZErrC_ok, db.update());
    EXPECT_EQ(2, waiting->get_nquestions());
    // A third entry: 2 < min(3, 5), the waiting run is emptied...
    collect_wrong_answers(db, 4, 3, 3);
    waiting->restart(); // ...but not while it is open in the practice window
    ASSERT_EQ(WZErrC_ok, db.update());
    EXPECT_EQ(2, waiting->get_nquestions());
    waiting->clear();
    ASSERT_EQ(WZErrC_ok, db.fill_questions(*waiting));
    ASSERT_EQ(5, waiting->get_nquestions());
    EXPECT_EQ("4 x 3", waiting->get_question_no(2)->get_text());
}

TEST_F(Planning, CollatesEachWronglyAnsweredTextOnce)
{
    Go go;
    const struct
    {
        const char* text;
        double solution;
        int wrong;
    } sums[] = {{"3 x 4", 12, 2}, {"6 x 7", 42, 0}, {"3 x 4", 12, 1}, {"8 x 8", 64, 1}};
    for (const auto& s : sums) {
        Question* q = new Question();
        q->set_text(s.text);
        q->set_solution(s.solution);
        for (int i = 0; i < s.wrong; ++i)
            q->set_answer("1", true);
        q->set_answer(s.solution);
        go.add_question(q);
    }
    const long mark = mathstest::change_mark();
    ASSERT_EQ(WZErrC_ok, db.collate_incorrect(go));
    ASSERT_EQ(2, db.get_incorrect().size());
    const Question* first = db.get_incorrect()[0];
    EXPECT_EQ("3 x 4", first->get_text());
    EXPECT_DOUBLE_EQ(12, first->get_solution());
    EXPECT_EQ(0, first->get_wrongcount());
    EXPECT_FALSE(first->get_complete());
    EXPECT_EQ("8 x 8", db.get_incorrect()[1]->get_text());
    ASSERT_EQ(WZErrC_ok, db.collate_incorrect(go));
    EXPECT_EQ(2, db.get_incorrect().size());
    EXPECT_FALSE(db.has_changed_since(mark));
}

// Daily and weekly exercises: a finished run of any earlier session within
// the period covers them; each-session exercises are planned in every session.
TEST_F(Planning, SchedulesAcrossMidnightAndWeekBoundaries)
{
    mathstest::FirstDayOfWeek firstDay(1); // weeks begin on Monday
    clock.set(at(2026, 12, 10, 9, 0, 0));  // Thursday
    const int each = add_exercise(Exercise::E_TimesTables, {2}, Exercise::E_EachSession);
    const int daily = add_exercise(Exercise::E_TimesTables, {3}, Exercise::E_Daily);
    const int weekly = add_exercise(Exercise::E_TimesTables, {4}, Exercise::E_Weekly);
    ASSERT_EQ(WZErrC_ok, db.start());
    ASSERT_EQ((std::vector<int>{each, daily, weekly}), planned_exercises());
    for (int id : {each, daily, weekly})
        run_to_completion(*planned_go(id));
    ASSERT_EQ(WZErrC_ok, db.update());
    EXPECT_EQ(0, db.get_remaining_exercises());

    struct Step
    {
        WZDate now;
        std::vector<int> planned;
    };
    const Step steps[] = {
        {at(2026, 12, 10, 14, 0, 0), {each}},               // same day, new program start
        {at(2026, 12, 10, 23, 59, 59), {each}},             // just before midnight
        {at(2026, 12, 11, 0, 0, 0), {each, daily}},         // Friday: daily again
        {at(2026, 12, 13, 23, 59, 0), {each, daily}},       // Sunday, same week
        {at(2026, 12, 14, 0, 0, 0), {each, daily, weekly}}, // Monday: a new week
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now.to_string("%Y-%m-%d %H:%M:%S"));
        clock.set(step.now);
        ASSERT_EQ(WZErrC_ok, db.start());
        EXPECT_EQ(step.planned, planned_exercises());
        // The re-plan of the update cycle agrees with the start.
        ASSERT_EQ(WZErrC_ok, db.recalculate(WZDatabase::E_RecalcPartial));
        EXPECT_EQ(step.planned, planned_exercises());
        // Nothing is run: the planned runs stay waiting in the closed session.
    }

    // Weeks beginning on Sunday: Sunday 13 December already starts a new week.
    firstDay.set(0);
    clock.set(at(2026, 12, 13, 8, 0, 0));
    ASSERT_EQ(WZErrC_ok, db.start());
    EXPECT_EQ((std::vector<int>{each, daily, weekly}), planned_exercises());
}

// A daily exercise finished in one session is not planned again in the next
// session of the same day, however the runs were spread over sessions.
TEST_F(Planning, DailyExerciseFinishedInAnEarlierSessionOfTheDay)
{
    const int daily = add_exercise(Exercise::E_Addition, {}, Exercise::E_Daily);
    ASSERT_EQ(WZErrC_ok, db.start());
    run_to_completion(*planned_go(daily));
    db.update();
    for (int session = 0; session < 3; ++session) {
        clock.advance(1800);
        ASSERT_EQ(WZErrC_ok, db.start());
        EXPECT_EQ(none, planned_exercises());
        EXPECT_EQ(0, db.get_remaining_exercises());
    }
    EXPECT_EQ(WZErrC_ok, db.update());
    EXPECT_EQ(none, planned_exercises());
}

// A daily exercise is done for the day by its latest finished run, wherever
// that run lies among the runs: not by the first finished, nor by the last
// one made.
TEST_F(Planning, DailyExerciseGoesByItsLatestFinishedRun)
{
    const int earlyFirst = add_exercise(Exercise::E_Addition, {}, Exercise::E_Daily);
    const int lateFirst = add_exercise(Exercise::E_Subtraction, {}, Exercise::E_Daily);
    struct Made
    {
        int exercise;
        WZDate finished;
    };
    const Made runs[] = {{earlyFirst, at(2026, 12, 8, 9, 0, 0)},
                         {earlyFirst, at(2026, 12, 10, 9, 0, 0)},
                         {lateFirst, at(2026, 12, 10, 9, 0, 0)},
                         {lateFirst, at(2026, 12, 8, 9, 0, 0)}};
    for (const Made& made : runs) {
        Go* go = new Go();
        go->set_exercise(made.exercise);
        ASSERT_EQ(WZErrC_ok, db.add_object(go, &db, MathsDB::C_GoTag, "", -1, "", -1));
        clock.set(made.finished);
        run_to_completion(*go);
    }
    clock.set(at(2026, 12, 10, 14, 0, 0));
    ASSERT_EQ(WZErrC_ok, db.start());
    EXPECT_EQ(none, planned_exercises());
    clock.set(at(2026, 12, 11, 9, 0, 0));
    ASSERT_EQ(WZErrC_ok, db.start());
    EXPECT_EQ((std::vector<int>{earlyFirst, lateFirst}), planned_exercises());
}

// Which repeat runs a re-plan empties when the incorrect-answer list has
// grown: only a waiting run (not open, not under way, not finished) that
// holds fewer questions than min(list size, the exercise's number).
TEST_F(Planning, RepeatRunIsEmptiedOnlyWhileWaitingAndShort)
{
    enum State { Waiting, Open, UnderWayLeft, Finished };
    struct Case
    {
        const char* label;
        State state;
        int held;     // questions the run holds
        int listSize; // entries of the incorrect-answer list
        int number;   // the exercise's number of questions
        bool emptied;
    };
    const Case cases[] = {
        {"waiting, list longer", Waiting, 2, 3, 5, true},
        {"waiting, list as long", Waiting, 2, 2, 5, false},
        {"waiting, full run, list beyond the number", Waiting, 5, 8, 5, false},
        {"waiting, short of the number", Waiting, 4, 8, 5, true},
        {"open in the practice window", Open, 2, 8, 5, false},
        {"under way, window gone", UnderWayLeft, 2, 8, 5, false},
        {"finished", Finished, 2, 8, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MathsDB local;
        ASSERT_EQ(WZErrC_ok, local.load("", false, false, "", false, false, false, false));
        Exercise* repeat = new Exercise();
        repeat->set_type(Exercise::E_RepeatIncorrect);
        repeat->set_name("Repeat");
        repeat->set_number(c.number);
        ASSERT_EQ(WZErrC_ok, local.add_exercise(repeat));
        collect_wrong_answers(local, 5, 1, c.listSize);
        ASSERT_EQ(WZErrC_ok, local.start());
        ASSERT_EQ(1, local.current_session()->get_ngos());
        Go* run = local.get_go_id(local.current_session()->get_go_no(0));
        ASSERT_NE(nullptr, run);
        for (int i = 0; i < c.held; ++i) {
            Question* q = new Question(*local.get_incorrect()[i % local.get_incorrect().size()]);
            if (c.state == Finished)
                q->set_answer(q->get_solution());
            run->add_question(q);
        }
        switch (c.state) {
        case Waiting:
            break;
        case Open:
            run->restart();
            break;
        case UnderWayLeft:
            run->set_time(WZDateSlot(at(2026, 12, 12, 8, 59, 0), at(2026, 12, 12, 9, 0, 0), true));
            break;
        case Finished:
            run->restart();
            run->update(true);
            ASSERT_TRUE(run->is_complete());
            break;
        }
        ASSERT_EQ(WZErrC_ok, local.update());
        ASSERT_EQ(run, local.get_go_id(run->get_id()));
        EXPECT_EQ(c.emptied ? 0 : c.held, run->get_nquestions());
        EXPECT_EQ(c.state == Finished, run->is_complete());
        EXPECT_EQ(c.state == Open, run->is_active());
        EXPECT_EQ(c.state == UnderWayLeft || c.state == Finished, run->is_started());
        get_wzerror()->clear_all();
    }
}
