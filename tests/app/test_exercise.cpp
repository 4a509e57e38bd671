/*
 * Checks how an exercise's settings depend on one another, the names and records made from them,
 * and when a finished run still covers the exercise. Many tests walk a table of cases: a row sets
 * up an Exercise, applies setters and compares getters, with SCOPED_TRACE telling which row
 * failed. The order of setters matters, since set_type() can overwrite range, sequence and number,
 * so a type is set before the values that must survive it. Change tracking is tested by taking
 * change_mark() just before the call in question, and schedules by replacing the clock with a
 * TestClock.
 */
#include "app/maths/exercise.h"
#include "app/maths/go.h"
#include "app/maths/session.h"

#include "LibCore/error/wzerror.h"
#include "tests/app/mathstest.h"

#include <gtest/gtest.h>

#include <memory>

using mathstest::at;
using mathstest::change_mark;
using wztest::TestClock;

namespace {

// The type is set while no table is chosen, so a count worked out by the type change can't include
// the tables. A test that needs the matching count sets it itself with standard_number().
Exercise make_exercise(int type, std::initializer_list<int> values)
{
    Exercise e;
    e.set_type(type);
    for (int v : values)
        e.set_value(v, true);
    return e;
}

} // namespace

TEST(Exercise, NewExerciseHasTheDefaults)
{
    Exercise e;
    EXPECT_EQ("", e.get_name());
    EXPECT_EQ(Exercise::E_TimesTables, e.get_type());
    EXPECT_EQ(1, e.get_minimum());
    EXPECT_EQ(12, e.get_maximum());
    EXPECT_EQ("", e.get_values());
    // A new exercise has 12 questions although no table is chosen; a change of type back to times
    // tables with no table gives 0 instead.
    EXPECT_EQ(12, e.get_number());
    EXPECT_EQ(Exercise::E_InOrder, e.get_sequence());
    EXPECT_TRUE(e.get_timelimit() == WZDuration(0L));
    EXPECT_EQ(12, e.get_maxmistakes());
    EXPECT_TRUE(e.get_active());
    EXPECT_EQ(Exercise::E_EachSession, e.get_schedule());
    EXPECT_EQ("Exercise", e.get_class_name());
}

TEST(Exercise, TypeChangeAppliesTheTypeDefaults)
{
    struct Case
    {
        std::initializer_list<int> tables;
        int type;
        int minimum, maximum, sequence, number;
    };
    // The count for division is the chosen tables times the size of the range: 3 and 4 over 1 to
    // 12 give 2 * 12 = 24, and no table gives 0. Addition and subtraction have a fixed 15. The
    // last two rows show addition's settings left as they were.
    const Case cases[] = {
        {{}, Exercise::E_Addition, 10, 20, Exercise::E_Random, 15},
        {{}, Exercise::E_Subtraction, 10, 20, Exercise::E_Random, 15},
        {{}, Exercise::E_Division, 1, 12, Exercise::E_Random, 0},
        {{3, 4}, Exercise::E_Division, 1, 12, Exercise::E_Random, 24},
        // Repeat-incorrect (and unknown types) change only the type.
        {{}, Exercise::E_RepeatIncorrect, 10, 20, Exercise::E_Random, 15},
        {{}, 42, 10, 20, Exercise::E_Random, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Exercise e;
        for (int v : c.tables)
            e.set_value(v, true);
        // From addition, so that every type's own settings show.
        e.set_type(Exercise::E_Addition);
        e.set_minimum(10);
        // In the addition row this is the type the exercise already has, so the row shows what the
        // first set_type() did.
        e.set_type(c.type);
        EXPECT_EQ(c.type, e.get_type());
        EXPECT_EQ(c.minimum, e.get_minimum());
        EXPECT_EQ(c.maximum, e.get_maximum());
        EXPECT_EQ(c.sequence, e.get_sequence());
        EXPECT_EQ(c.number, e.get_number());
    }

    // Back to times tables: 1 to 12, in order, 12 questions per chosen table.
    Exercise e;
    // A new exercise is already of type times tables, and setting the type it has does nothing, so
    // the test must leave that type before it can come back to it.
    e.set_type(Exercise::E_Addition);
    e.set_type(Exercise::E_TimesTables);
    EXPECT_EQ(1, e.get_minimum());
    EXPECT_EQ(12, e.get_maximum());
    EXPECT_EQ(Exercise::E_InOrder, e.get_sequence());
    EXPECT_EQ(0, e.get_number());
    e.set_value(2, true);
    e.set_value(5, true);
    // The tables survive the trip through addition, which doesn't use them, and the count is
    // worked out on the way back: 2 tables * 12 = 24.
    e.set_type(Exercise::E_Addition);
    e.set_type(Exercise::E_TimesTables);
    EXPECT_EQ(24, e.get_number());
    EXPECT_EQ("2, 5", e.get_values());

    // The type it already has: nothing changes, nothing is marked.
    e.set_number(7);
    // Taken after set_number(7), so that call can't count as the change. The 7 differs from the
    // standard 24, so defaults applied again would show in the number as well as in the mark.
    const long mark = change_mark();
    e.set_type(Exercise::E_TimesTables);
    EXPECT_EQ(7, e.get_number());
    EXPECT_FALSE(e.has_changed_since(mark));
}

TEST(Exercise, StandardNumberFollowsTypeRangeAndTables)
{
    // Both ends of the range count: 3 to 7 is 5 questions a table, and 3 tables make 15.
    Exercise tables = make_exercise(Exercise::E_TimesTables, {2, 3, 4});
    tables.set_minimum(3);
    tables.set_maximum(7);
    EXPECT_EQ(15, tables.standard_number());
    Exercise adding = make_exercise(Exercise::E_Addition, {});
    // Addition keeps a count of its own as its standard; a count of 0 means none was chosen and
    // gives 15.
    adding.set_number(9);
    EXPECT_EQ(9, adding.standard_number());
    adding.set_number(0);
    EXPECT_EQ(15, adding.standard_number());
    // Repeat-incorrect and unknown types share a fixed 20, whatever the range.
    EXPECT_EQ(20, make_exercise(Exercise::E_RepeatIncorrect, {}).standard_number());
    EXPECT_EQ(20, make_exercise(99, {}).standard_number());
}

TEST(Exercise, GeneratesItsAutomaticName)
{
    struct Case
    {
        int type;
        std::initializer_list<int> values;
        int maximum;
        const char* name;
    };
    // The tables appear in the order they were chosen, not sorted: 7 before 3. With no table the
    // fixed part of the name stays, leading or trailing space included, and an unknown type has an
    // empty name.
    const Case cases[] = {
        {Exercise::E_TimesTables, {2, 5, 10}, 12, "2, 5, 10 times tables"},
        {Exercise::E_TimesTables, {7, 3}, 12, "7, 3 times tables"},
        {Exercise::E_TimesTables, {}, 12, " times tables"},
        {Exercise::E_Addition, {4}, 20, "Adding to 20"},
        {Exercise::E_Subtraction, {}, 15, "Subtracting from 15"},
        {Exercise::E_Division, {3, 4}, 12, "Division by 3, 4"},
        {Exercise::E_Division, {}, 12, "Division by "},
        {Exercise::E_RepeatIncorrect, {6}, 12, "Repeat incorrect answers"},
        {55, {6}, 12, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exercise e = make_exercise(c.type, c.values);
        // Has to follow make_exercise(), because a change of type brings its own maximum:
        // subtraction would otherwise be back at 20 and the row's 15 lost.
        e.set_maximum(c.maximum);
        EXPECT_EQ(c.name, e.generate_name());
    }
    Exercise e = make_exercise(Exercise::E_TimesTables, {7, 3});
    e.set_value(7, false);
    EXPECT_EQ("3 times tables", e.generate_name());
}

// Two ways of choosing tables differ in how they mark: set_value() marks even when the list stays
// the same, while set_values() compares the tables first and marks a real difference.
TEST(Exercise, ChosenTablesKeepChoosingOrderAndAlwaysMark)
{
    Exercise e;
    e.set_value(5, true);
    // Choosing a table twice lists it once, at its first place.
    e.set_value(5, true);
    e.set_value(3, true);
    EXPECT_EQ("5, 3", e.get_values());
    EXPECT_TRUE(e.value_used(3));
    EXPECT_FALSE(e.value_used(4));

    long mark = change_mark();
    // The 9 was never chosen, so the list stays "5, 3", yet the exercise counts as changed.
    e.set_value(9, false);
    EXPECT_TRUE(e.has_changed_since(mark));
    EXPECT_EQ("5, 3", e.get_values());

    struct Case
    {
        const char* text;
        const char* values;
    };
    // Text between commas that is no number reads as 0, and so does an empty item before a comma:
    // ",5" gives 0 and 5. A comma at the end adds nothing, and an empty text clears the list.
    const Case cases[] = {
        {"2,4,6", "2, 4, 6"}, {"7, 8", "7, 8"}, {"1,x,3", "1, 0, 3"}, {",5", "0, 5"}, {"9,", "9"}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.set_values(c.text);
        EXPECT_EQ(c.values, e.get_values()) << c.text;
    }
    // Spacing makes no difference, since the tables are compared and not the text; another order
    // of the same tables is a change.
    e.set_values("2,4");
    mark = change_mark();
    e.set_values("2, 4");
    EXPECT_FALSE(e.has_changed_since(mark));
    e.set_values("4,2");
    EXPECT_TRUE(e.has_changed_since(mark));
}

TEST(Exercise, SettersMarkOnlyRealChanges)
{
    Exercise e;
    e.set_name("Tables");
    // The name is set before the mark and then set again to the same text. The other setters get
    // the values a new exercise already has, where 1 is in order for the sequence and each session
    // for the schedule.
    long mark = change_mark();
    e.set_name("Tables");
    e.set_minimum(1);
    e.set_maximum(12);
    e.set_number(12);
    e.set_sequence(1);
    e.set_timelimit(WZDuration(0L));
    e.set_maxmistakes(12);
    e.set_active(true);
    e.set_schedule(1);
    EXPECT_FALSE(e.has_changed_since(mark));
    e.set_schedule(Exercise::E_Weekly);
    EXPECT_TRUE(e.has_changed_since(mark));
    EXPECT_EQ(Exercise::E_Weekly, e.get_schedule());
}

TEST(Exercise, SanityCheckReportsTheFirstProblem)
{
    struct Case
    {
        const char* name;
        int type;
        std::initializer_list<int> values;
        int minimum, maximum;
        const char* message;
    };
    // The rows fix the order of the checks: name, then range, then tables. The first row has all
    // three problems and reports the name; the second has a name and reports the range. Equal
    // ends, 5 to 5, are a valid range, and addition and repeat-incorrect need no table.
    const Case cases[] = {
        {"", Exercise::E_TimesTables, {}, 12, 1, "You need to give the exercise a name."},
        {"x", Exercise::E_TimesTables, {}, 12, 1, "The maximum is less than the minimum."},
        {"x", Exercise::E_TimesTables, {}, 1, 12, "You need to supply some times tables to test."},
        {"x", Exercise::E_Division, {}, 1, 12, "You need to supply some times tables to test."},
        {"x", Exercise::E_Addition, {}, 10, 20, ""},
        {"x", Exercise::E_TimesTables, {3}, 5, 5, ""},
        {"x", Exercise::E_RepeatIncorrect, {}, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Exercise e = make_exercise(c.type, c.values);
        e.set_name(c.name);
        e.set_minimum(c.minimum);
        e.set_maximum(c.maximum);
        // Starts with a text so that the good rows prove a passing check empties the message and
        // doesn't just leave it alone.
        std::string message = "stale";
        EXPECT_EQ(std::string(c.message).empty(), e.sanity_check(message));
        EXPECT_EQ(c.message, message);
    }
}

// Equivalence asks whether two exercises set the same questions. The five settings changed on b
// don't count, though operator== sees them; the tables with their order, the number and the
// maximum do.
TEST(Exercise, EquivalenceIgnoresNameOrderLimitsAndSchedule)
{
    Exercise a = make_exercise(Exercise::E_TimesTables, {3, 4});
    Exercise b = a;
    b.set_name("other");
    b.set_sequence(Exercise::E_Random);
    b.set_schedule(Exercise::E_Daily);
    b.set_active(false);
    b.set_maxmistakes(2);
    EXPECT_TRUE(a.equivalent(b));
    EXPECT_FALSE(a == b);

    Exercise swapped = make_exercise(Exercise::E_TimesTables, {4, 3});
    EXPECT_FALSE(a.equivalent(swapped));
    Exercise c = a;
    c.set_number(5);
    EXPECT_FALSE(a.equivalent(c));
    Exercise d = a;
    d.set_maximum(10);
    EXPECT_FALSE(a.equivalent(d));
}

TEST(Exercise, ChoiceListsInTheirOrder)
{
    const WZIdString types = Exercise::get_types();
    // The lists are compared row by row because their order is not that of the ids: Division, 3,
    // stands before Addition, 1.
    const std::pair<int, const char*> expectedTypes[] = {
        {0, "Times Tables"}, {3, "Division"}, {1, "Addition"}, {2, "Subtraction"}, {100, "Repeat Incorrect"}};
    ASSERT_EQ(5, types.size());
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(types.get_row_id(i) == WZId(expectedTypes[i].first, -1, -1));
        EXPECT_EQ(expectedTypes[i].second, types.get_row_name(i));
    }
    const WZIdString sequences = Exercise::get_sequences();
    ASSERT_EQ(2, sequences.size());
    EXPECT_TRUE(sequences.get_row_id(0) == WZId(1, -1, -1));
    EXPECT_EQ("In Order", sequences.get_row_name(0));
    EXPECT_EQ("Random", sequences.get_row_name(1));
    const WZIdString schedules = Exercise::get_schedules();
    ASSERT_EQ(3, schedules.size());
    EXPECT_EQ("Each Session", schedules.get_row_name(0));
    EXPECT_EQ("Daily", schedules.get_row_name(1));
    EXPECT_TRUE(schedules.get_row_id(2) == WZId(3, -1, -1));
    EXPECT_EQ("Weekly", schedules.get_row_name(2));
}

// Whether a run still covers its exercise, with the clock across midnight
// and across a week boundary.
TEST(Exercise, RunCoversItsExerciseWithinTheSchedulePeriod)
{
    mathstest::FirstDayOfWeek firstDay(1); // weeks begin on Monday
    // Thursday 2026-12-10 08:00 to 08:05.
    Go finished;
    // An answered question followed by update() is what makes this run complete. The assertion
    // below guards the table, which would prove nothing with an unfinished run.
    finished.restart();
    Question* q = new Question();
    q->set_answer(0.0);
    finished.add_question(q);
    finished.update(false);
    ASSERT_TRUE(finished.is_complete());
    finished.set_time(WZDateSlot(at(2026, 12, 10, 8, 0, 0), at(2026, 12, 10, 8, 5, 0), true));
    // Has the same times as the finished run, so a different result can come from completeness
    // alone.
    Go unfinished;
    unfinished.set_time(finished.get_time());

    struct Case
    {
        int schedule;
        WZDate now;
        WZDate sessionStart;
        bool covered;
    };
    const WZDate morning = at(2026, 12, 10, 7, 0, 0);
    // What counts is the run's start, 08:00:00, against the start of the period. A session begun
    // at 08:00:00 still has the run, one begun at 08:00:01 doesn't, although the run ended at
    // 08:05. Schedule 0 has no limit, and the unknown 9 isn't covered even an hour later.
    const Case cases[] = {
        {Exercise::E_EachSession, at(2026, 12, 10, 9, 0, 0), morning, true},
        {Exercise::E_EachSession, at(2026, 12, 10, 9, 0, 0), at(2026, 12, 10, 8, 0, 0), true},
        {Exercise::E_EachSession, at(2026, 12, 10, 9, 0, 0), at(2026, 12, 10, 8, 0, 1), false},
        {Exercise::E_Daily, at(2026, 12, 10, 23, 59, 59), morning, true},
        {Exercise::E_Daily, at(2026, 12, 11, 0, 0, 0), morning, false},
        {Exercise::E_Weekly, at(2026, 12, 13, 23, 59, 59), morning, true}, // Sunday
        {Exercise::E_Weekly, at(2026, 12, 14, 0, 0, 0), morning, false},   // next Monday
        {Exercise::E_Weekly, at(2026, 12, 7, 0, 0, 0), morning, true},     // Monday before
        {0, at(2030, 1, 1, 0, 0, 0), morning, true},
        {9, at(2026, 12, 10, 9, 0, 0), morning, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.to_string("%Y-%m-%d %H:%M:%S") + " schedule " + std::to_string(c.schedule));
        TestClock clock(c.now);
        Exercise e;
        e.set_schedule(c.schedule);
        // True means the run still covers the exercise, whatever the method's name suggests. An
        // unfinished run gives true in every row, so the schedule is applied to finished runs.
        EXPECT_EQ(c.covered, e.go_time_expired(finished, c.sessionStart));
        EXPECT_TRUE(e.go_time_expired(unfinished, c.sessionStart));
    }

    // Weeks that begin on Sunday: Sunday 13 December starts a new week.
    firstDay.set(0);
    {
        Exercise e;
        e.set_schedule(Exercise::E_Weekly);
        // Saturday 12 December still belongs to the week of Sunday the 6th, which holds the run of
        // the 10th; four hours later a new week begins and the run no longer counts.
        TestClock clock(at(2026, 12, 12, 20, 0, 0));
        EXPECT_TRUE(e.go_time_expired(finished, morning));
        clock.set(at(2026, 12, 13, 0, 0, 0));
        EXPECT_FALSE(e.go_time_expired(finished, morning));
    }
}

// With weeks beginning on Monday, the periods are exactly the instants the
// date parser gives for "12:00AM" (00:00 today) and "Mon 12:00AM".
TEST(Exercise, PeriodsStartAtTheParsersMidnightAndMonday)
{
    mathstest::FirstDayOfWeek firstDay(1);
    // On Sunday the 13th the week's start is still Monday the 7th, and on Friday 1 January 2027 it
    // is Monday 28 December 2026.
    const WZDate instants[] = {
        at(2026, 12, 7, 0, 0, 0),                                // Monday, the first second of the week
        at(2026, 12, 9, 13, 45, 10),                             // Wednesday
        at(2026, 12, 12, 23, 59, 59), at(2026, 12, 13, 0, 0, 0), // Sunday, the last day of the week
        at(2026, 12, 13, 18, 30, 0),  at(2027, 1, 1, 7, 0, 0),   // a week across the year's end
    };
    // Requires both dates to be valid, so two failed parses can't pass as equal.
    auto same_instant = [](const WZDate& a, const WZDate& b) { return a.is_ok() && b.is_ok() && !(a < b) && !(b < a); };
    for (const WZDate& now : instants) {
        SCOPED_TRACE(now.to_string("%Y-%m-%d %H:%M:%S"));
        TestClock clock(now);
        Exercise daily;
        daily.set_schedule(Exercise::E_Daily);
        Exercise weekly;
        weekly.set_schedule(Exercise::E_Weekly);
        // The parser works from the TestClock too, so both sides are worked out from the same
        // moment. The session start handed to period_start() is blank, because daily and weekly
        // periods follow from the clock.
        const WZDate midnight = WZDateUtils::read_date("12:00AM", nullptr, nullptr);
        const WZDate monday = WZDateUtils::read_date("Mon 12:00AM", nullptr, nullptr);
        EXPECT_TRUE(same_instant(midnight, daily.period_start(WZDate())))
            << midnight.to_string("%Y-%m-%d %H:%M:%S") << " / "
            << daily.period_start(WZDate()).to_string("%Y-%m-%d %H:%M:%S");
        EXPECT_TRUE(same_instant(monday, weekly.period_start(WZDate())))
            << monday.to_string("%Y-%m-%d %H:%M:%S") << " / "
            << weekly.period_start(WZDate()).to_string("%Y-%m-%d %H:%M:%S");
    }
}

TEST(Exercise, WritesEveryTagAndReadsMissingOnesAsDefaults)
{
    // An empty name is written too.
    std::string blank;
    ASSERT_EQ(WZErrC_ok, Exercise().object_to_string(blank, 0));
    // The line break right after the tag shows that the tag is there with an empty value.
    EXPECT_NE(std::string::npos, blank.find("!name!\n")) << blank;

    Exercise e = make_exercise(Exercise::E_Division, {3, 7});
    e.set_name("Divide");
    // make_exercise() chose the tables after the type, so the count is brought up to date here: 2
    // tables * 12 = 24, the number looked for below.
    e.set_number(e.standard_number());
    std::string text;
    ASSERT_EQ(WZErrC_ok, e.object_to_string(text, 0));
    for (const char* tag : {"!name!Divide", "!type!3", "!minimum!1", "!maximum!12", "!value!3", "!value!7",
                            "!number!24", "!sequencing!0", "!maxTime!", "!maxMistakes!12", "!active!1", "!schedule!1"})
        EXPECT_NE(std::string::npos, text.find(tag)) << tag << "\n" << text;
    EXPECT_LT(text.find("!value!3"), text.find("!value!7"));

    WZObject* created = nullptr;
    ASSERT_EQ(WZErrC_ok, WZObject::object_from_string(text, created, 0));
    // Takes ownership at once, so the object is freed even if a later ASSERT leaves the test.
    std::unique_ptr<WZObject> owner(created);
    Exercise* read = dynamic_cast<Exercise*>(created);
    ASSERT_NE(nullptr, read);
    EXPECT_TRUE(read->equivalent(e));
    // Name and sequence are compared on their own, since equivalent() ignores them.
    EXPECT_EQ("Divide", read->get_name());
    EXPECT_EQ(Exercise::E_Random, read->get_sequence());

    // A record without "schedule" reads as each session.
    Exercise weekly = e;
    // Weekly differs from the default, so reading each session can come from the missing tag and
    // from nothing else.
    weekly.set_schedule(Exercise::E_Weekly);
    std::string weeklyText;
    ASSERT_EQ(WZErrC_ok, weekly.object_to_string(weeklyText, 0));
    const size_t at = weeklyText.find("!schedule!3");
    ASSERT_NE(std::string::npos, at);
    // Removes the whole line with its line break, hence the + 1, and leaves the rest of the record
    // as written.
    weeklyText.erase(at, weeklyText.find('\n', at) - at + 1);
    WZObject* created2 = nullptr;
    ASSERT_EQ(WZErrC_ok, WZObject::object_from_string(weeklyText, created2, 0));
    std::unique_ptr<WZObject> owner2(created2);
    EXPECT_EQ(Exercise::E_EachSession, dynamic_cast<Exercise*>(created2)->get_schedule());
}

TEST(Exercise, CreateFunctionRefusesOtherClasses)
{
    Exercise e;
    e.set_name("copy me");
    WZObject* out = nullptr;
    // Given an exercise, the function makes a copy equal in every setting operator== compares;
    // given a Go, it must refuse with the message below.
    ASSERT_EQ(WZErrC_ok, Exercise::create_wzobject(out, &e));
    std::unique_ptr<WZObject> owner(out);
    EXPECT_TRUE(*dynamic_cast<Exercise*>(out) == e);

    Go go;
    mathstest::expect_create_refuses(Exercise::create_wzobject, go, "Dynamic cast to Exercise failed.");
}
