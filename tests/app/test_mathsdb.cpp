#include "tests/app/mathsdbfixture.h"

#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdbsalvage.h"
#include "tests/common/wztest.h"
#include "tests/common/wztestsum.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using mathstest::at;

using MathsDatabase = MathsDBFixture;

namespace {

// A finished run of the exercise whose time slot lasts `seconds`.
Go* timed_go(MathsDB& db, int exerciseId, double seconds)
{
    Go* go = new Go();
    go->set_exercise(exerciseId);
    const WZDate start = at(2026, 12, 1, 10, 0, 0);
    go->set_time(
        WZDateSlot(start, start + WZDuration(0, long(seconds), int((seconds - long(seconds)) * 1e6 + 0.5)), true));
    EXPECT_EQ(WZErrC_ok, db.add_object(go, &db, MathsDB::C_GoTag, "", -1, "", -1));
    return go;
}

// Runs the go with every answer right in 42.25 seconds.
void finish_run(MathsDB& db, Go& go, wztest::TestClock& clock)
{
    db.fill_questions(go);
    go.restart();
    go.update(true);
    clock.advance(42, 250000);
    for (int i = 0; i < go.get_nquestions(); ++i)
        go.get_question_no(i)->set_answer(go.get_question_no(i)->get_solution());
    go.update(true);
}

} // namespace

TEST_F(MathsDatabase, NewDatabaseIsEmpty)
{
    MathsDB fresh;
    EXPECT_FALSE(fresh.has_user_data());
    EXPECT_EQ(0, fresh.get_nexercises());
    EXPECT_EQ(0, fresh.get_remaining_exercises());
    EXPECT_TRUE(fresh.get_best_time(1, -1) == WZDuration(0L));
    EXPECT_TRUE(fresh.uses_spec());
    EXPECT_FALSE(fresh.allow_children());
    EXPECT_EQ("MathsDB", fresh.get_class_name());
    EXPECT_EQ(MathsDB::C_DataType, fresh.get_app_type());
    EXPECT_EQ(".zavozar", MathsDB::C_FileExtension);
    EXPECT_EQ(800, MathsDB::C_NotifySession);
    std::unique_ptr<WZDatabase> verifier(fresh.create_verification_db("anything"));
    EXPECT_NE(nullptr, dynamic_cast<MathsDB*>(verifier.get()));

    // The program's instance comes from the factory, which keeps it to the end.
    MathsDB* instance = WZDBFactory<MathsDB>::create_instance();
    ASSERT_NE(nullptr, instance);
    const WZPtrArray<MathsDB>& kept = WZDBFactory<MathsDB>::m_database;
    EXPECT_EQ(instance, kept[kept.size() - 1]);
    EXPECT_EQ(0, instance->get_nexercises());
    EXPECT_EQ(MathsDB::C_DataType, instance->get_app_type());
}

TEST_F(MathsDatabase, UserDataMeansExercisesOrRunsInTheFirstSession)
{
    add_session(at(2026, 12, 1, 9, 0, 0), true);
    Session* later = add_session(at(2026, 12, 2, 9, 0, 0), true);
    later->add_go(77);
    EXPECT_FALSE(db.has_user_data());
    sessions().front()->add_go(76);
    EXPECT_TRUE(db.has_user_data());

    MathsDBFixture::TearDown();
    MathsDB other;
    ASSERT_EQ(WZErrC_ok, other.load("", false, false, "", false, false, false, false));
    Exercise* e = nullptr;
    ASSERT_EQ(WZErrC_ok, other.create_exercise(e));
    ASSERT_NE(nullptr, e);
    EXPECT_TRUE(other.has_user_data());
    EXPECT_EQ(e, other.get_exercise_no(0));
}

TEST_F(MathsDatabase, LookupsGiveNullForWrongIndexesIdsAndClasses)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    ASSERT_EQ(WZErrC_ok, db.start());
    const int goId = db.current_session()->get_go_no(0);
    EXPECT_EQ(nullptr, db.get_exercise_no(-1));
    EXPECT_EQ(nullptr, db.get_exercise_no(1));
    EXPECT_NE(nullptr, db.get_exercise_no(0));
    EXPECT_EQ(nullptr, db.get_exercise_id(goId));
    EXPECT_EQ(nullptr, db.get_exercise_id(db.get_id()));
    EXPECT_EQ(nullptr, db.get_go_id(tables));
    EXPECT_EQ(nullptr, db.get_go_id(12345));
    EXPECT_NE(nullptr, db.get_go_id(goId));
    const MathsDB& constDb = db;
    EXPECT_EQ(db.get_exercise_id(tables), constDb.get_exercise_id(tables));
}

// Best times, the run history, and the record decision of a finished run.
TEST_F(MathsDatabase, BestTimeIsTheShortestPositiveRun)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    const int other = add_exercise(Exercise::E_Addition);
    timed_go(db, tables, 12.5);
    timed_go(db, tables, 0);
    Go* fast = timed_go(db, tables, 9.8);
    timed_go(db, other, 3);
    Go* unstamped = new Go();
    unstamped->set_exercise(tables);
    db.add_object(unstamped, &db, MathsDB::C_GoTag, "", -1, "", -1);

    EXPECT_DOUBLE_EQ(9.8, db.get_best_time(tables, -1).get_as_dseconds());
    EXPECT_DOUBLE_EQ(12.5, db.get_best_time(tables, fast->get_id()).get_as_dseconds());
    EXPECT_DOUBLE_EQ(3, db.get_best_time(other, -1).get_as_dseconds());
    EXPECT_TRUE(db.get_best_time(999, -1) == WZDuration(0L));
    const std::vector<double> times = db.get_times(*fast);
    ASSERT_EQ(2u, times.size());
    EXPECT_DOUBLE_EQ(12.5, times[0]);
    EXPECT_DOUBLE_EQ(9.8, times[1]);

    // "Record Time!!": the finished run beats the best of the other runs.
    struct Case
    {
        double seconds;
        bool record;
    };
    for (const Case& c : {Case{9.7, true}, Case{10, false}, Case{9.8, false}}) {
        Go* finished = timed_go(db, tables, c.seconds);
        const WZDuration own = finished->get_time().get_end() - finished->get_time().get_start();
        const WZDuration best = db.get_best_time(tables, finished->get_id());
        EXPECT_EQ(c.record, best == WZDuration(0L) || own < best) << c.seconds;
        ASSERT_EQ(WZErrC_ok, db.delete_object(finished->get_id(), ""));
    }
    // The first run of an exercise is always a record.
    const int fresh = add_exercise(Exercise::E_Subtraction);
    Go* first = timed_go(db, fresh, 30);
    EXPECT_TRUE(db.get_best_time(fresh, first->get_id()) == WZDuration(0L));
}

// The one-pass best of every exercise gives what the per-exercise scan
// gives: over runs of several exercises, ties, zero and backward slots,
// runs never stamped, one under way and one across the year's end; and
// again once a run's end holds a day far outside its year.
TEST_F(MathsDatabase, BestTimesOfAllExercisesMatchEachExercisesBest)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    const int adding = add_exercise(Exercise::E_Addition);
    const int taking = add_exercise(Exercise::E_Subtraction);
    const int unrun = add_exercise(Exercise::E_Division);
    const int newYear = add_exercise(Exercise::E_Addition);
    struct Run
    {
        int exercise;
        double seconds; // negative: the end stamped before the start
    };
    const Run runs[] = {{tables, 12.5}, {adding, 0},    {tables, 9.8},  {adding, 7},    {taking, -4},
                        {tables, 9.8},  {adding, 7},    {taking, 0},    {tables, 30},   {adding, 6.9},
                        {999, 2},       {tables, 0.25}, {taking, 0.01}, {tables, 0.25}, {newYear, 4}};
    for (const Run& run : runs) {
        if (run.seconds >= 0) {
            timed_go(db, run.exercise, run.seconds);
            continue;
        }
        Go* backward = timed_go(db, run.exercise, 0);
        const WZDate end = backward->get_time().get_start();
        backward->set_time(WZDateSlot(end - WZDuration(long(-run.seconds)), end, true));
    }
    Go* acrossYears = timed_go(db, newYear, 0);
    acrossYears->set_time(WZDateSlot(at(2026, 12, 31, 23, 59, 58), at(2027, 1, 1, 0, 0, 1, 500000), true));
    for (const int exercise : {tables, adding, taking}) {
        Go* unstamped = new Go();
        unstamped->set_exercise(exercise);
        ASSERT_EQ(WZErrC_ok, db.add_object(unstamped, &db, MathsDB::C_GoTag, "", -1, "", -1));
    }
    Go* underWay = new Go();
    underWay->set_exercise(unrun);
    ASSERT_EQ(WZErrC_ok, db.add_object(underWay, &db, MathsDB::C_GoTag, "", -1, "", -1));
    start_run(*underWay);
    ASSERT_FALSE(underWay->is_complete());

    struct Expected
    {
        int exercise;
        double seconds; // 0: no best
    };
    const std::vector<Expected> expected = {{tables, 0.25}, {adding, 6.9},  {taking, 0.01}, {unrun, 0},
                                            {999, 2},       {newYear, 3.5}, {12345, 0}};
    const auto check = [&](const char* when) {
        const std::map<int, WZDuration> best = db.get_best_times();
        for (const Expected& e : expected) {
            const WZDuration single = db.get_best_time(e.exercise, -1);
            EXPECT_NEAR(e.seconds, single.get_as_dseconds(), 1e-9) << when << " " << e.exercise;
            const auto found = best.find(e.exercise);
            EXPECT_EQ(e.seconds > 0, found != best.end()) << when << " " << e.exercise;
            if (found != best.end()) {
                EXPECT_TRUE(found->second == single) << when << " " << e.exercise;
                EXPECT_EQ(single.get_days(), found->second.get_days()) << when << " " << e.exercise;
                EXPECT_EQ(single.get_seconds(), found->second.get_seconds()) << when << " " << e.exercise;
                EXPECT_EQ(single.get_micro(), found->second.get_micro()) << when << " " << e.exercise;
            }
        }
        EXPECT_EQ(5u, best.size()) << when;
    };
    check("plain dates");
    // A day of the year no calendar has: the length, some 5 million years,
    // is measured all the same and is no one's best.
    Go* farDay = timed_go(db, tables, 0);
    farDay->set_time(WZDateSlot(at(2026, 12, 1), WZDate(2026, 2000000000, 0, 0, WZDate::C_GMT), false));
    check("a day out of its year");
}

TEST_F(MathsDatabase, DeletingAnExerciseWithRunsOnlyDeactivatesIt)
{
    const int used = add_exercise(Exercise::E_TimesTables);
    const int unused = add_exercise(Exercise::E_Addition);
    timed_go(db, used, 5);
    EXPECT_TRUE(db.exercise_referenced(used));
    EXPECT_FALSE(db.exercise_referenced(unused));

    ASSERT_EQ(WZErrC_ok, db.delete_exercise(used));
    ASSERT_NE(nullptr, db.get_exercise_id(used));
    EXPECT_FALSE(db.get_exercise_id(used)->get_active());
    ASSERT_EQ(WZErrC_ok, db.delete_exercise(unused));
    EXPECT_EQ(nullptr, db.get_exercise_id(unused));
    EXPECT_EQ(1, db.get_nexercises());
}

// A used exercise is only marked inactive, and that change is an operation
// of its own: a journal that cannot take it (a full disk) is said, never
// swallowed as though the change were kept.
TEST(MathsDatabaseFile, DeletingAUsedExerciseSaysWhenTheJournalFails)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/delete" + MathsDB::C_FileExtension;
    auto db = std::make_unique<MathsDB>();
    ASSERT_EQ(WZErrC_ok, db->load(path, false, true, "", false, false, false, false));
    Exercise* exercise = nullptr;
    ASSERT_EQ(WZErrC_ok, db->create_exercise(exercise));
    exercise->set_type(Exercise::E_TimesTables);
    const int id = exercise->get_id();
    timed_go(*db, id, 5);
    ASSERT_EQ(WZErrC_ok, db->complete_operation("Add exercise"));

    int deleted = WZErrC_ok;
    {
        wztest::FileSizeLimit full(1);
        deleted = WZ_CATCH_VALUE(db->delete_exercise(id));
    }
    EXPECT_TRUE(iswzwarn(deleted));
    get_wzerror()->clear_all();
    ASSERT_NE(nullptr, db->get_exercise_id(id));
    EXPECT_FALSE(db->get_exercise_id(id)->get_active());
    EXPECT_EQ(WZErrC_ok, db->unload());
}

TEST_F(MathsDatabase, RemainingCountsMissingRunsAsRemaining)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    const int adding = add_exercise(Exercise::E_Addition);
    ASSERT_EQ(WZErrC_ok, db.start());
    EXPECT_EQ(2, db.get_remaining_exercises());
    run_to_completion(*planned_go(tables));
    EXPECT_EQ(1, db.get_remaining_exercises());
    const int addingGo = planned_go(adding)->get_id();
    ASSERT_EQ(WZErrC_ok, db.delete_object(addingGo, ""));
    db.current_session()->add_go(addingGo); // an id whose run is gone
    EXPECT_EQ(2, db.get_remaining_exercises());
}

TEST_F(MathsDatabase, FillsQuestionsFromTheRunsExercise)
{
    const int tables = add_exercise(Exercise::E_TimesTables, {6});
    Go orphan;
    orphan.set_exercise(4242);
    ASSERT_EQ(WZErrC_ok, db.fill_questions(orphan));
    EXPECT_EQ(0, orphan.get_nquestions());

    Go go;
    go.set_exercise(tables);
    ASSERT_EQ(WZErrC_ok, db.fill_questions(go));
    ASSERT_EQ(12, go.get_nquestions());
    EXPECT_EQ("6 x 12", go.get_question_no(11)->get_text());

    // The repeat drill takes the collected wrong answers.
    go.get_question_no(4)->set_answer("31", false);
    db.collate_incorrect(go);
    const int repeat = add_exercise(Exercise::E_RepeatIncorrect);
    Go drill;
    drill.set_exercise(repeat);
    ASSERT_EQ(WZErrC_ok, db.fill_questions(drill));
    ASSERT_EQ(3, drill.get_nquestions());
    EXPECT_EQ("6 x 5", drill.get_question_no(2)->get_text());
}

TEST_F(MathsDatabase, AddingARunNeedsACurrentSession)
{
    const int tables = add_exercise(Exercise::E_TimesTables);
    int goId = -1;
    EXPECT_TRUE(iswzwarn(db.add_go(tables, goId)));
    EXPECT_EQ(-1, goId);
    get_wzerror()->clear_all();
}

TEST_F(MathsDatabase, CopiesOwnTheirIncorrectAnswers)
{
    auto source = std::make_unique<MathsDB>();
    Go go;
    Question* q = new Question();
    q->set_text("7 x 7");
    q->set_solution(49);
    q->set_answer("48", false);
    go.add_question(q);
    source->collate_incorrect(go);
    source->edit_reminders().push_back(WZDuration(3600L));
    source->set_imagedir("/nowhere");

    MathsDB target;
    target = *source;
    EXPECT_TRUE(target == *source);
    source.reset();
    ASSERT_EQ(1, target.get_incorrect().size());
    EXPECT_EQ("7 x 7", target.get_incorrect()[0]->get_text());
    EXPECT_EQ("/nowhere", target.get_imagedir());
    EXPECT_EQ(1u, target.get_reminders().size());

    WZObject* out = nullptr;
    ASSERT_EQ(WZErrC_ok, MathsDB::create_wzobject(out, &target));
    std::unique_ptr<WZObject> owner(out);
    ASSERT_NE(nullptr, dynamic_cast<MathsDB*>(out));
    EXPECT_EQ(1, dynamic_cast<MathsDB*>(out)->get_incorrect().size());
    mathstest::expect_create_refuses(MathsDB::create_wzobject, go, "Dynamic cast to MathsDB failed.");
}

TEST_F(MathsDatabase, RecordWritesEveryOwnField)
{
    std::string text;
    ASSERT_EQ(WZErrC_ok, db.object_to_string(text, 0));
    EXPECT_NE(std::string::npos, text.find("!imageDir!\n")) << text;
    EXPECT_NE(std::string::npos, text.find("!recentImage!\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("!reminder!"));
    EXPECT_NE(std::string::npos, text.find("!D+")) << text;

    db.edit_reminders().push_back(WZDuration(8L * 3600));
    db.edit_reminders().push_back(WZDuration(20L * 3600));
    std::string picture;
    db.get_current_image(picture);
    db.next_image(picture);
    ASSERT_EQ(WZErrC_ok, db.object_to_string(text, 0));
    EXPECT_LT(text.find("!reminder!"), text.find("!imageDir!"));
    EXPECT_NE(std::string::npos, text.find("!viewed!giraffe.jpg")) << text;
    EXPECT_NE(std::string::npos, text.find("!recentImage!:/WazeloMathsImages/images/original/meerkat.jpg"));
}

// The whole document: created, filled, saved, closed and loaded back equal.
TEST(MathsDatabaseFile, SavesAndLoadsBackEqual)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const std::string path = wztest::temp_dir() + "/maths" + MathsDB::C_FileExtension;
    const std::string pictures = wztest::temp_dir();
    wztest::write_file(pictures + "/one.jpg", "x");
    wztest::write_file(pictures + "/two.png", "x");

    auto db = std::make_unique<MathsDB>();
    ASSERT_EQ(WZErrC_ok, db->load(path, false, true, "", false, false, false, false));
    ASSERT_TRUE(db->is_loaded());
    for (int type :
         {Exercise::E_TimesTables, Exercise::E_Division, Exercise::E_Addition, Exercise::E_RepeatIncorrect}) {
        Exercise* e = nullptr;
        ASSERT_EQ(WZErrC_ok, db->create_exercise(e));
        e->set_type(type);
        e->set_value(7, true);
        e->set_value(3, true);
        e->set_number(e->standard_number());
        e->set_schedule(type == Exercise::E_Division ? Exercise::E_Weekly : Exercise::E_EachSession);
        e->set_timelimit(WZDuration(90L));
        e->set_name(e->generate_name());
    }
    ASSERT_EQ(WZErrC_ok, db->start());
    const Session* session = db->current_session();
    ASSERT_EQ(3, session->get_ngos());
    Go* done = db->get_go_id(session->get_go_no(0));
    finish_run(*db, *done, clock);
    ASSERT_TRUE(done->is_complete());
    // A run under way when the program ends.
    Go* underway = db->get_go_id(session->get_go_no(1));
    db->fill_questions(*underway);
    ASSERT_EQ(24, underway->get_nquestions());
    underway->restart();
    underway->update(true);
    const int underwayId = underway->get_id();
    db->edit_reminders().push_back(WZDuration(7L * 3600 + 15 * 60));
    db->edit_reminders().push_back(WZDuration(19L * 3600));
    db->set_imagedir(pictures);
    std::string picture;
    db->get_current_image(picture);
    db->next_image(picture);
    ASSERT_EQ(WZErrC_ok, db->save(false, true, true));

    const std::string text = wztest::read_file(path);
    EXPECT_EQ(0u, text.find("WZDatabase:7685\n")) << text.substr(0, 200);
    EXPECT_NE(std::string::npos, text.find("{MathsDB")) << text;
    EXPECT_NE(std::string::npos, text.find("{Exercise"));
    EXPECT_NE(std::string::npos, text.find("{Go"));
    EXPECT_NE(std::string::npos, text.find("{Session"));

    auto loaded = std::make_unique<MathsDB>();
    ASSERT_EQ(WZErrC_ok, loaded->load(path, false, false, "", true, false, false, false));
    ASSERT_EQ(db->get_nexercises(), loaded->get_nexercises());
    for (int i = 0; i < db->get_nexercises(); ++i) {
        SCOPED_TRACE(i);
        const Exercise* a = db->get_exercise_no(i);
        const Exercise* b = loaded->get_exercise_no(i);
        EXPECT_EQ(a->get_id(), b->get_id());
        EXPECT_TRUE(a->equivalent(*b));
        EXPECT_EQ(a->get_name(), b->get_name());
        EXPECT_EQ(a->get_sequence(), b->get_sequence());
        EXPECT_EQ(a->get_schedule(), b->get_schedule());
        EXPECT_TRUE(a->get_timelimit() == b->get_timelimit());
        EXPECT_EQ(a->get_active(), b->get_active());
        EXPECT_TRUE(*a == *b);
    }
    const Session* readSession = loaded->current_session();
    ASSERT_NE(nullptr, readSession);
    EXPECT_EQ(session->get_id(), readSession->get_id());
    EXPECT_TRUE(session->get_start() == readSession->get_start());
    EXPECT_TRUE(*session == *readSession);
    ASSERT_EQ(session->get_ngos(), readSession->get_ngos());
    for (int i = 0; i < session->get_ngos(); ++i) {
        const Go* a = db->get_go_id(session->get_go_no(i));
        const Go* b = loaded->get_go_id(readSession->get_go_no(i));
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(a->get_exercise(), b->get_exercise());
        EXPECT_TRUE(a->get_time() == b->get_time());
        EXPECT_EQ(a->is_complete(), b->is_complete());
        EXPECT_FALSE(b->is_active());
        EXPECT_EQ(0, b->get_nquestions());
    }
    EXPECT_DOUBLE_EQ(42.25, loaded->get_best_time(done->get_exercise(), -1).get_as_dseconds());
    EXPECT_TRUE(db->get_reminders() == loaded->get_reminders());
    EXPECT_EQ(pictures, loaded->get_imagedir());
    EXPECT_EQ(db->get_viewed(), loaded->get_viewed());
    std::string shown;
    loaded->get_current_image(shown);
    EXPECT_EQ(pictures + "/two.png", shown);
    EXPECT_EQ(0, loaded->get_incorrect().size());

    // The next start discards the run left under way and plans its exercise again.
    ASSERT_EQ(WZErrC_ok, loaded->start());
    EXPECT_EQ(nullptr, loaded->get_go_id(underwayId));
    EXPECT_TRUE(loaded->get_go_id(done->get_id())->is_complete());
    // Each-session exercises come again, the unfinished weekly one too; the repeat drill has no list.
    const Session* next = loaded->current_session();
    ASSERT_EQ(3, next->get_ngos());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loaded->get_exercise_no(i)->get_id(), loaded->get_go_id(next->get_go_no(i))->get_exercise());
    // The rotation goes on where it stopped.
    loaded->next_image(shown);
    EXPECT_EQ(pictures + "/one.jpg", shown);
    EXPECT_TRUE(loaded->get_viewed().empty());

    EXPECT_EQ(WZErrC_ok, loaded->unload());
    EXPECT_EQ(WZErrC_ok, db->unload());
}

// A document reads and writes the same on every machine, whatever the
// process's C locale: here a run time with microseconds, reminders, and a
// start date stored as free text with a fraction of a second (a stored date
// may hold free text).
TEST(MathsDatabaseFile, ReadsAndWritesTheSameBytesUnderADecimalCommaLocale)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const std::string dir = wztest::temp_dir();
    const std::string made = dir + "/made" + MathsDB::C_FileExtension;
    {
        auto db = std::make_unique<MathsDB>();
        ASSERT_EQ(WZErrC_ok, db->load(made, false, true, "", false, false, false, false));
        Exercise* e = nullptr;
        ASSERT_EQ(WZErrC_ok, db->create_exercise(e));
        e->set_type(Exercise::E_Addition);
        e->set_value(7, true);
        e->set_number(e->standard_number());
        e->set_timelimit(WZDuration(0, 90, 500000));
        e->set_name(e->generate_name());
        ASSERT_EQ(WZErrC_ok, db->start());
        Go* done = db->get_go_id(db->current_session()->get_go_no(0));
        finish_run(*db, *done, clock);
        ASSERT_TRUE(done->is_complete());
        db->edit_reminders().push_back(WZDuration(7L * 3600 + 15 * 60));
        ASSERT_EQ(WZErrC_ok, db->save(false, true, true));
        EXPECT_EQ(WZErrC_ok, db->unload());
    }
    std::string text = wztest::read_file(made);
    const std::string tag = "\n!start!";
    const size_t start = text.find(tag);
    ASSERT_NE(std::string::npos, start) << text;
    const size_t end = text.find('\n', start + 1);
    text.replace(start + tag.size(), end - start - tag.size(), "\"12 Dec 2026 09:00:15.25\"");
    // A date in the earlier form, as an earlier build writes it: no sum.
    text = wztest::unsummed(text);

    auto read_and_write = [&](const std::string& name) {
        const std::string path = dir + "/" + name + MathsDB::C_FileExtension;
        wztest::write_file(path, text);
        auto db = std::make_unique<MathsDB>();
        EXPECT_EQ(WZErrC_ok, db->load(path, false, false, "", true, false, false, false));
        std::ostringstream written;
        EXPECT_EQ(WZErrC_ok, db->write(written, 0, true, "", -1));
        EXPECT_EQ(WZErrC_ok, db->unload());
        return written.str();
    };
    const std::string underC = read_and_write("c");
    EXPECT_NE(std::string::npos, underC.find("!start!250000150009111102026")) << underC;
    wztest::DecimalCommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << wztest::DecimalCommaLocale::skip_reason();
    EXPECT_EQ(read_and_write("comma"), underC);
}

TEST_F(MathsDatabase, DumpsNameEveryRecordAndItsBase)
{
    const int tables = add_exercise(Exercise::E_TimesTables, {4});
    ASSERT_EQ(WZErrC_ok, db.start());
    Go* go = planned_go(tables);
    db.fill_questions(*go);
    db.edit_reminders().push_back(WZDuration(3600L));
    struct Case
    {
        std::string text;
        std::vector<const char*> parts;
    };
    auto dumped = [](const auto& object) {
        std::ostringstream out;
        out << object;
        return out.str();
    };
    const Case cases[] = {
        {dumped(*db.get_exercise_id(tables)), {"Exercise", "name", "4 times tables", "value[0]", "schedule"}},
        {dumped(*go), {"Go", "exercise", "complete", "question[11]", "Question", "4 x 12"}},
        {dumped(*db.current_session()), {"Session", "go[0]", "start", "complete"}},
        {dumped(db), {"MathsDB", "reminder[0]", "imageDir", "currentImage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts.front());
        EXPECT_EQ(0u, c.text.find(c.parts.front())) << c.text.substr(0, 80);
        EXPECT_NE(std::string::npos, c.text.find("Base Class"));
        for (const char* part : c.parts)
            EXPECT_NE(std::string::npos, c.text.find(part)) << part;
    }
}

// A small damaged document (a second database record with an object's id, an
// exercise repeating that id with a stray database id line, a run without an
// id) is refused at load instead of crashing the planning that follows.
TEST(MathsDatabaseFile, DamagedDocumentIsRefusedAtLoad)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const std::string path = wztest::temp_dir() + "/damaged" + MathsDB::C_FileExtension;
    wztest::write_file(path, "WZDatabase:7685\n!Version!0\n@O:\n{MathsDB\n!D+I!0\n}\n@O:\n{MathsDB\n!D+I!4\n}\n"
                             "@O:\n{Exercise\n!WZDBObject+I!4\n!D+I!\n}\n@O:\n{Go\n!WZDBObject+P!0\n}\n");
    auto db = std::make_unique<MathsDB>();
    int ret = WZErrC_ok;
    try {
        ret = db->load(path, false, false, "", true, false, false, false);
    } catch (WZErrDetails&) {
        ret = wzerrorvalue();
    }
    if (!iswzwarn(ret))
        db->start(); // the planning that met the damage
    ASSERT_TRUE(iswzwarn(ret));
    EXPECT_EQ(path + " contains invalid data.", get_wzerror()->get_details(WZErrAspectUser));
    EXPECT_NE(std::string::npos, get_wzerror()->get_details(WZErrAspectSystem).find("Record 2 (MathsDB, id 4)"))
        << get_wzerror()->get_details(WZErrAspectSystem);
    get_wzerror()->clear_all();
}

// Texts the earlier builds left (olderbuilds/<build>/zed-12: one without a
// sum, one with its sum and without the count of its records) still read
// whole where the damage left them whole, and are told by the records
// found in them, never as all the records they were written with, also cut
// where their last record begins; their records are named as the user
// knows them.
TEST(MathsDatabaseFile, AnEarlierBuildsTextStillReadsAndIsToldWithoutACount)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const MathsDB like;
    for (const char* build : {"364350e", "4494657"}) {
        SCOPED_TRACE(build);
        const std::string text = wztest::read_file(std::string(WZTEST_SOURCE_DIR) + "/tests/app/olderbuilds/" + build
                                                   + "/zed-12.zavozar");
        const size_t last = text.rfind("\n@O:\n") + 1;
        ASSERT_LT(0u, last);
        int records = 0;
        for (size_t at = text.find("\n@O:\n"); at != std::string::npos; at = text.find("\n@O:\n", at + 1))
            ++records;
        const size_t exercise = text.find("\n!name!zed 12\n");
        const size_t id = text.find("\n!WZDBObject+I!", exercise) + 15;
        ASSERT_NE(std::string::npos, exercise);
        const std::string named = "exercise \"zed 12\" (number " + std::to_string(std::stoi(text.substr(id))) + ")";
        for (const int cut : {0, 1}) {
            SCOPED_TRACE(cut ? "cut where its last record begins" : "as written");
            const int found = records - cut;
            const WZDBSalvage salvage = WZDBSalvage::of_text(like, cut ? text.substr(0, last) : text);
            ASSERT_TRUE(salvage.reads());
            EXPECT_EQ(found, salvage.records_read());
            EXPECT_EQ(-1, salvage.records_written());
            EXPECT_EQ(std::to_string(found) + " of the " + std::to_string(found)
                          + " records found in it were read; it does not say how many it was written with (a text "
                            "of an earlier build does not)",
                      salvage.told());
            EXPECT_NE(std::string::npos, WZDBSalvage::named(salvage.read_records()).find(named))
                << WZDBSalvage::named(salvage.read_records());
        }
    }
}

// Every record of the texts the earlier builds left (olderbuilds/<build>/
// zed-01 .. zed-12) is whole on its own as this build judges a record: each
// text's salvage reads every record found in it; a letter written over the
// value of its first exercise makes that record alone damaged.
TEST(MathsDatabaseFile, EveryRecordOfTheEarlierBuildsTextsIsWhole)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const MathsDB like;
    for (const char* build : {"364350e", "4494657"}) {
        for (int n = 1; n <= 12; ++n) {
            const std::string name = std::string(n < 10 ? "zed-0" : "zed-") + std::to_string(n) + ".zavozar";
            SCOPED_TRACE(std::string(build) + "/" + name);
            const std::string text = wztest::read_file(std::string(WZTEST_SOURCE_DIR) + "/tests/app/olderbuilds/"
                                                       + build + "/" + name);
            int records = 0;
            for (size_t at = text.find("\n@O:\n"); at != std::string::npos; at = text.find("\n@O:\n", at + 1))
                ++records;
            ASSERT_GT(records, 1);
            EXPECT_EQ(records, WZDBSalvage::of_text(like, text).records_read());
            const size_t value = text.find("\n!value!");
            ASSERT_NE(std::string::npos, value);
            const WZDBSalvage damaged = WZDBSalvage::of_text(like, std::string(text).replace(value + 8, 1, "q"));
            EXPECT_EQ(records - 1, damaged.records_read());
            get_wzerror()->clear_all();
        }
    }
}

namespace {

// The exercise names a document or journal text holds, each once, in order.
std::vector<std::string> exercise_names(const std::string& text)
{
    std::vector<std::string> names;
    const std::string tag = "\n!name!";
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        const size_t from = at + tag.size();
        const std::string name = text.substr(from, text.find('\n', from) - from);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> exercise_names(const MathsDB& db)
{
    std::vector<std::string> names;
    for (int i = 0; i < db.get_nexercises(); ++i)
        names.push_back(db.get_exercise_no(i)->get_name());
    return names;
}

// Opens the document as the program does, its journal replayed; the error
// text pending after it goes into `told`.
int open_with_journal(MathsDB& db, const std::string& path, std::string& told)
{
    int ret = WZErrC_ok;
    try {
        ret = db.load(path, false, false, "", true, true, false, false);
    } catch (WZErrDetails&) {
        ret = wzerrorvalue();
    }
    told = get_wzerror()->is_error() ? get_wzerror()->get_details(WZErrAspectSystem) : std::string();
    get_wzerror()->clear_all();
    return ret;
}

} // namespace

// 20 exercises saved and checked (the auto-saved copy), 40 more saved by
// autosaves, then each 4 KB block of the document in turn zeroed (the
// first, its own record with it, and the last partial one, its sum and mark
// with it, too): the damaged text as far as it reads, joined with its copy,
// holds every exercise either text holds. What each damage left whole is
// worked out from the text.
TEST(MathsDatabaseFile, ADamagedTextJoinedWithItsCopyHoldsEveryExerciseEitherHolds)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const std::string path = wztest::temp_dir() + "/joined" + MathsDB::C_FileExtension;
    {
        MathsDB db;
        ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
        for (int i = 0; i < 60; ++i) {
            Exercise* exercise = nullptr;
            ASSERT_EQ(WZErrC_ok, db.create_exercise(exercise));
            exercise->set_type(Exercise::E_Addition);
            exercise->set_value(3 + i % 7, true);
            exercise->set_number(exercise->standard_number());
            exercise->set_name((i < 20 ? "checked " : "autosaved ") + std::to_string(i));
            if (i == 19) {
                ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
                clock.advance(600);
            } else if (i % 10 == 9) {
                ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
            }
        }
        ASSERT_EQ(WZErrC_ok, db.unload());
    }
    const std::string written = wztest::read_file(path);
    const std::string copy = wztest::read_file(MathsDB::get_scratch_name(path) + ".lkg");
    ASSERT_EQ(20u, exercise_names(copy).size());
    ASSERT_GT(written.size(), 3u * 4096) << "a text of a few blocks";
    const MathsDB like;
    for (size_t block = 0; block * 4096 < written.size(); ++block) {
        SCOPED_TRACE("the 4 KB block " + std::to_string(block) + " zeroed");
        std::string damaged = written;
        const size_t length = std::min<size_t>(4096, written.size() - block * 4096);
        damaged.replace(block * 4096, length, length, '\0');
        // The exercises whose records the damage left whole, and the copy's.
        std::vector<std::string> expected = exercise_names(copy);
        std::vector<size_t> starts;
        for (size_t at = written.find("\n@O:\n{"); at != std::string::npos; at = written.find("\n@O:\n{", at + 1))
            starts.push_back(at + 1);
        starts.push_back(written.rfind("\n!TextSum!") + 1);
        int lost = 0;
        for (size_t k = 0; k + 1 < starts.size(); ++k) {
            const std::string record = written.substr(starts[k], starts[k + 1] - starts[k]);
            if (record.compare(0, 13, "@O:\n{Exercise") != 0)
                continue;
            const std::string name = exercise_names("\n" + record).front();
            if (damaged.compare(starts[k], record.size(), record) != 0)
                ++lost;
            else if (std::find(expected.begin(), expected.end(), name) == expected.end())
                expected.push_back(name);
        }
        if (block * 4096 < starts.back())
            ASSERT_GT(lost, 0) << "the damage took exercises";
        std::sort(expected.begin(), expected.end());

        const WZDBSalvage ofCopy = WZDBSalvage::of_text(like, copy);
        const WZDBSalvage::Join join = WZDBSalvage::join(like, WZDBSalvage::of_text(like, damaged, &ofCopy), ofCopy);
        EXPECT_TRUE(join.sameDocument);
        EXPECT_TRUE(join.leftOutOfBase.empty()) << WZDBSalvage::named(join.leftOutOfBase);
        EXPECT_TRUE(join.leftOutOfOther.empty()) << WZDBSalvage::named(join.leftOutOfOther);
        MathsDB reread;
        std::istringstream is(join.text);
        ASSERT_EQ(WZErrC_ok, reread.read(is, false, false));
        std::vector<std::string> opened = exercise_names(reread);
        std::sort(opened.begin(), opened.end());
        EXPECT_EQ(expected, opened);
        get_wzerror()->clear_all();
    }
}

namespace {

// Makes a maths document of `exercises` exercises: the first `checked`
// saved and checked (the auto-saved copy), then, when more follow, the
// document closed and the rest made by a later session, saved by an
// autosave; with `planned`, the session is planned once all are made, its
// runs saved with them.
void make_exercises(wztest::TestClock& clock, const std::string& path, int exercises, int checked, bool planned)
{
    MathsDB db;
    ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", false, false, false, false));
    for (int i = 0; i < exercises; ++i) {
        Exercise* exercise = nullptr;
        ASSERT_EQ(WZErrC_ok, db.create_exercise(exercise));
        exercise->set_type(Exercise::E_Addition);
        exercise->set_value(3 + i % 7, true);
        exercise->set_number(exercise->standard_number());
        exercise->set_name("exercise " + std::to_string(i + 1));
        if (i + 1 == checked) {
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
            clock.advance(600);
            if (checked < exercises) {
                ASSERT_EQ(WZErrC_ok, db.unload());
                ASSERT_EQ(WZErrC_ok, db.load(path, false, false, "", true, true, false, false));
            }
        }
    }
    if (planned)
        ASSERT_EQ(WZErrC_ok, db.start());
    ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/checked == exercises));
    ASSERT_EQ(WZErrC_ok, db.unload());
}

// The bytes [begin, end) of the record whose lines hold `line`, from its
// "@O:" line to its closing line with its line feed.
std::pair<size_t, size_t> record_holding(const std::string& text, const std::string& line)
{
    const size_t at = text.find("\n" + line + "\n");
    if (at == std::string::npos)
        return {std::string::npos, std::string::npos};
    return {text.rfind("\n@O:\n", at) + 1, text.find("\n}\n", at) + 3};
}

} // namespace

// The exercise 49 of a checked document of 60 and its planned runs, damaged
// where it reads on: letters from inside its container line to inside the
// last line of the record 3.4 KB on glue the two into one record numbered
// 49 without a container line, a line of letters in it; letters inside
// its value make a value that does not read. Each is that record's damage:
// the salvage does not take it, and the join with the copy holds exercise
// 49 as the copy has it (listed among the exercises), no letter of the
// damage with it, and no change of the text's told over it.
TEST(MathsDatabaseFile, AnExerciseGluedToALaterRecordOrDamagedInPlaceComesBackAsTheCopyHasIt)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const std::string path = wztest::temp_dir() + "/glued" + MathsDB::C_FileExtension;
    ASSERT_NO_FATAL_FAILURE(make_exercises(clock, path, 60, 60, /*planned=*/true));
    const std::string written = wztest::read_file(path);
    const std::string copy = wztest::read_file(MathsDB::get_scratch_name(path) + ".lkg");
    ASSERT_EQ(60u, exercise_names(copy).size());
    const std::pair<size_t, size_t> exercise = record_holding(written, "!name!exercise 49");
    ASSERT_NE(std::string::npos, exercise.first);
    const size_t container = written.find("\n!WZDBObject+C!", exercise.first) + 1;
    ASSERT_LT(container, exercise.second);
    // The record whose last line lies 3.4 KB on, a planned run's.
    const size_t far = written.find("\n}\n", container + 3400);
    ASSERT_NE(std::string::npos, far);
    const size_t lastLine = written.rfind('\n', far - 1) + 1;
    const std::pair<size_t, size_t> run = {written.rfind("\n@O:\n", far) + 1, far + 3};
    ASSERT_EQ(0, written.compare(run.first, 8, "@O:\n{Go\n")) << written.substr(run.first, 40);
    const size_t value = written.find("\n!value!", exercise.first) + 1;
    ASSERT_LT(value, exercise.second);

    struct Row
    {
        const char* name;
        size_t from;
        size_t to;
    };
    const Row rows[] = {
        {"letters from inside its container line to inside a planned run's last line", container + 5, lastLine + 5},
        {"letters inside its value", value + 7, value + 8},
    };
    const MathsDB like;
    const WZDBSalvage ofCopy = WZDBSalvage::of_text(like, copy);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string damaged = std::string(written).replace(row.from, row.to - row.from, row.to - row.from, 'q');
        const WZDBSalvage salvage = WZDBSalvage::of_text(like, damaged, &ofCopy);
        ASSERT_TRUE(salvage.reads());
        EXPECT_EQ(std::string::npos, salvage.text().find("qq")) << "nothing of the damaged record is taken";
        MathsDB read;
        std::istringstream readIs(salvage.text());
        ASSERT_EQ(WZErrC_ok, read.read(readIs, false, false));
        const std::vector<std::string> readNames = exercise_names(read);
        EXPECT_EQ(readNames.end(), std::find(readNames.begin(), readNames.end(), "exercise 49"));

        const WZDBSalvage::Join join = WZDBSalvage::join(like, salvage, ofCopy);
        EXPECT_TRUE(join.sameDocument);
        EXPECT_FALSE(join.unmatched);
        EXPECT_EQ(std::string::npos, join.text.find("qq"));
        EXPECT_TRUE(join.laterInBase.empty()) << WZDBSalvage::named(join.laterInBase);
        EXPECT_TRUE(join.deletedAfter.empty()) << WZDBSalvage::named(join.deletedAfter);
        EXPECT_TRUE(join.leftOutOfOther.empty()) << WZDBSalvage::named(join.leftOutOfOther);
        MathsDB joined;
        std::istringstream is(join.text);
        ASSERT_EQ(WZErrC_ok, joined.read(is, false, false));
        std::vector<std::string> names = exercise_names(joined);
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = exercise_names(copy);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, names);
        // Exercise 49 as the copy has it, record for record.
        const std::pair<size_t, size_t> inCopy = record_holding(copy, "!name!exercise 49");
        const std::pair<size_t, size_t> inJoin = record_holding(join.text, "!name!exercise 49");
        ASSERT_NE(std::string::npos, inJoin.first);
        EXPECT_EQ(copy.substr(inCopy.first, inCopy.second - inCopy.first),
                  join.text.substr(inJoin.first, inJoin.second - inJoin.first));
        get_wzerror()->clear_all();
    }
}

// A first session saved two exercises and was checked (the auto-saved
// copy) and closed, a later one added 48 and autosaved; the text's first 4 KB,
// which hold the document's own record and every record the copy holds,
// zeroed. Nothing in what is left says it is another document's: it reads
// with the copy's record, unmatched, and its join holds every exercise the
// zeros left whole beside the copy's two.
TEST(MathsDatabaseFile, AFirstBlockZeroedOverEveryRecordOfTheCopyStillJoinsWithTheCopy)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const std::string path = wztest::temp_dir() + "/two then more" + MathsDB::C_FileExtension;
    ASSERT_NO_FATAL_FAILURE(make_exercises(clock, path, 50, 2, /*planned=*/false));
    const std::string written = wztest::read_file(path);
    const std::string copy = wztest::read_file(MathsDB::get_scratch_name(path) + ".lkg");
    ASSERT_EQ((std::vector<std::string>{"exercise 1", "exercise 2"}), exercise_names(copy));
    ASSERT_LT(record_holding(written, "!name!exercise 2").second, 4096u) << "the copy's records lie in the first 4 KB";
    const std::string damaged = std::string(written).replace(0, 4096, 4096, '\0');
    // The exercises whose records the zeros left whole, and the copy's.
    std::vector<std::string> expected = exercise_names(copy);
    for (int i = 1; i <= 50; ++i) {
        const std::pair<size_t, size_t> record = record_holding(written, "!name!exercise " + std::to_string(i));
        if (record.first >= 4096)
            expected.push_back("exercise " + std::to_string(i));
    }
    ASSERT_GT(expected.size(), 30u);
    std::sort(expected.begin(), expected.end());

    const MathsDB like;
    const WZDBSalvage ofCopy = WZDBSalvage::of_text(like, copy);
    const WZDBSalvage salvage = WZDBSalvage::of_text(like, damaged, &ofCopy);
    ASSERT_TRUE(salvage.reads());
    EXPECT_FALSE(salvage.own_record());
    const WZDBSalvage::Join join = WZDBSalvage::join(like, salvage, ofCopy);
    EXPECT_TRUE(join.sameDocument);
    EXPECT_TRUE(join.unmatched);
    EXPECT_TRUE(join.differ());
    MathsDB joined;
    std::istringstream is(join.text);
    ASSERT_EQ(WZErrC_ok, joined.read(is, false, false));
    std::vector<std::string> names = exercise_names(joined);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(expected, names);
    get_wzerror()->clear_all();
}

// A journal that cannot be replayed is set aside, and nothing its lines said
// reaches the document: not the version of its header (the fuzz finding: a
// journal reading "!Version!1" made the next save write a document that no
// open reads), nor the layout its database record named before a damaged
// record. The save after the open is verified, and the document opens again
// with what was read.
TEST(MathsDatabaseFile, NothingOfAJournalSetAsideReachesTheSavedDocument)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const std::string input = wztest::read_file(
        std::string(WZTEST_SOURCE_DIR) + "/tests/fuzz/reproducers/document/journal-header-of-another-version.txt");
    const size_t split = input.find("\n#journal\n");
    ASSERT_NE(std::string::npos, split);
    const std::string document = input.substr(0, split + 1);
    std::string journal = input.substr(split + std::string("\n#journal\n").size());
    // The fuzz input's journal as it was before its header was damaged.
    const std::string damagedLine = "\n!Version!1\n";
    const std::string versionLine = "\n!Version!0\n";
    ASSERT_NE(std::string::npos, journal.find(damagedLine));
    journal.replace(journal.find(damagedLine), damagedLine.size(), versionLine);

    struct Case
    {
        std::string name;
        std::string journal;
        std::vector<std::string> exercises; // what the open can read
    };
    std::vector<Case> cases;
    // Every version this build does not read, in the journal's header: the
    // journal gives nothing.
    for (const int version : {1, 2, -1, 7685}) {
        std::string damaged = journal;
        damaged.replace(damaged.find(versionLine), versionLine.size(), "\n!Version!" + std::to_string(version) + "\n");
        cases.push_back({"a journal of version " + std::to_string(version), damaged, exercise_names(document)});
    }
    // The last chunk's database record names a layout the build reads, and a
    // record after it is damaged: what came before the damage is kept.
    {
        std::string damaged = journal;
        const size_t last = damaged.rfind("!D+UnID!");
        ASSERT_NE(std::string::npos, last);
        damaged.insert(damaged.find('\n', last) + 1, "!D+AFV!-1\n");
        damaged += "@O:\n{NoSuchClass\n!x!1\n}\n";
        cases.push_back({"a database record of its own layout before a damaged record", damaged,
                         exercise_names(document + journal)});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wztest::temp_dir() + "/aside" + MathsDB::C_FileExtension;
        wztest::write_file(path, document);
        const std::string journalPath = WZDatabase::partial_name(path);
        ASSERT_EQ(WZErrC_ok, wz_create_dir(wz_dirname(journalPath), true));
        wztest::write_file(journalPath, c.journal);

        std::string told;
        auto db = std::make_unique<MathsDB>();
        ASSERT_EQ(WZErrC_ok, open_with_journal(*db, path, told)) << told;
        EXPECT_NE(std::string::npos, told.find(journalPath + ".unreplayed")) << told;
        EXPECT_EQ(c.exercises, exercise_names(*db));
        int saved = WZErrC_ok;
        try {
            saved = db->save(/*push=*/false, /*includeManual=*/false, /*validate=*/true);
        } catch (WZErrDetails&) {
            saved = wzerrorvalue();
        }
        EXPECT_EQ(WZErrC_ok, saved) << get_wzerror()->get_details(WZErrAspectSystem);
        get_wzerror()->clear_all();
        ASSERT_EQ(WZErrC_ok, db->unload());

        const std::string written = wztest::read_file(path);
        EXPECT_EQ(0u, written.rfind("WZDatabase:7685" + versionLine, 0)) << written.substr(0, 40);
        EXPECT_EQ(std::string::npos, written.find("AFV")) << "no layout of the journal's";
        auto reopened = std::make_unique<MathsDB>();
        ASSERT_EQ(WZErrC_ok, open_with_journal(*reopened, path, told)) << told;
        EXPECT_EQ(c.exercises, exercise_names(*reopened));
        EXPECT_EQ(0, reopened->get_appfileversion());
        ASSERT_EQ(WZErrC_ok, reopened->unload());
        QDir(QString::fromStdString(wz_dirname(journalPath))).removeRecursively();
    }
}

// The model's setters used outside an edit (a tick in the list, a stamp of a
// run, a picture folder chosen) keep each object's earlier text as the change
// starts: the step undoes and redoes from memory, with the document and its
// undo base out of reach, to the objects' texts before and after it.
TEST(MathsDatabaseFile, ChangesThroughTheModelsSettersUndoFromMemory)
{
    struct Case
    {
        const char* name;
        std::function<void(MathsDB&)> change;
    };
    const auto exercise = [](MathsDB& db) { return db.get_exercise_no(0); };
    const auto go = [](MathsDB& db) { return db.get_go_id(db.current_session()->get_go_no(0)); };
    const Case cases[] = {
        {"exercise active", [&](MathsDB& db) { exercise(db)->set_active(false); }},
        {"exercise schedule", [&](MathsDB& db) { exercise(db)->set_schedule(Exercise::E_Weekly); }},
        {"exercise type", [&](MathsDB& db) { exercise(db)->set_type(Exercise::E_Addition); }},
        {"exercise value", [&](MathsDB& db) { exercise(db)->set_value(9, true); }},
        {"exercise values", [&](MathsDB& db) { exercise(db)->set_values("4,6"); }},
        {"session complete", [](MathsDB& db) { db.current_session()->set_complete(true); }},
        {"session start", [](MathsDB& db) { db.current_session()->set_start(at(2026, 12, 12, 10, 0, 0)); }},
        {"go time",
         [&](MathsDB& db) {
             const WZDate start = at(2026, 12, 12, 9, 30, 0);
             go(db)->set_time(WZDateSlot(start, start + WZDuration(20L), true));
         }},
        {"go restarted and stamped",
         [&](MathsDB& db) {
             ASSERT_EQ(WZErrC_ok, db.fill_questions(*go(db)));
             go(db)->restart();
             go(db)->update(true);
         }},
        {"go exercise", [&](MathsDB& db) { go(db)->set_exercise(exercise(db)->get_id() + 100); }},
        {"picture folder", [](MathsDB& db) { db.set_imagedir(wztest::temp_dir()); }},
    };
    // What undo and redo must give: every record, the database's own one
    // by its fields (undo marks the database itself changed).
    const auto state_of = [](const MathsDB& db) {
        std::string all = db.get_imagedir() + "\n";
        for (int i = 1; i < db.get_nobjects(); ++i) {
            std::string text;
            EXPECT_FALSE(iswzwarn(db.get_object_by_index(i)->object_to_string(text, 0)));
            all += text;
        }
        return all;
    };
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wztest::temp_dir() + "/setters" + std::to_string(n++) + MathsDB::C_FileExtension;
        {
            MathsDB made;
            ASSERT_EQ(WZErrC_ok, made.load(path, false, true, "", false, false, false, false));
            Exercise* e = nullptr;
            ASSERT_EQ(WZErrC_ok, made.create_exercise(e));
            e->set_type(Exercise::E_TimesTables);
            e->set_value(7, true);
            e->set_number(e->standard_number());
            e->set_schedule(Exercise::E_EachSession);
            e->set_name(e->generate_name());
            ASSERT_EQ(WZErrC_ok, made.start());
            ASSERT_EQ(WZErrC_ok, made.save(false, true, true));
        }
        // A new session: memory knows no text of any object yet.
        MathsDB db;
        ASSERT_EQ(WZErrC_ok, db.load(path, false, false, "", true, db.has_partial(path), false, false));
        ASSERT_NE(nullptr, db.current_session());
        ASSERT_GT(db.current_session()->get_ngos(), 0);
        clock.advance(5);
        const std::string before = state_of(db);
        c.change(db);
        ASSERT_EQ(WZErrC_ok, db.complete_operation("Change"));
        const std::string after = state_of(db);
        ASSERT_NE(before, after);
        const std::string base = db.get_base_file().empty() ? path : db.get_base_file();
        ASSERT_EQ(0, std::rename(base.c_str(), (base + ".hidden").c_str()));
        if (base != path)
            ASSERT_EQ(0, std::rename(path.c_str(), (path + ".hidden").c_str()));
        // The engine's own undo and redo: the maths database's plan the
        // session again after the step (its start follows the clock).
        EXPECT_EQ(WZErrC_ok, db.WZDatabase::undo()) << "a step served from memory reads no file";
        EXPECT_EQ(before, state_of(db));
        EXPECT_EQ(WZErrC_ok, db.WZDatabase::redo());
        EXPECT_EQ(after, state_of(db));
        get_wzerror()->clear_all();
    }
}

// What a merge tells of a replaced change names the object as the user
// knows it, never by its id.
TEST_F(MathsDatabase, ExercisesAndRunsAreSummedUpByWhatTheUserKnows)
{
    const int id = add_exercise(Exercise::E_TimesTables, {2, 3}, Exercise::E_EachSession, "Tables");
    EXPECT_EQ(db.get_exercise_id(id)->get_summary(), "exercise \"Tables\"");
    Go* planned = new Go();
    planned->set_exercise(id);
    ASSERT_EQ(WZErrC_ok, db.add_object(planned, &db, MathsDB::C_GoTag, "", -1, "", -1));
    EXPECT_EQ(planned->get_summary(), "planned run of exercise \"Tables\"");
    const Go* run = timed_go(db, id, 30);
    EXPECT_EQ(run->get_summary(), "run of exercise \"Tables\" at " + at(2026, 12, 1, 10, 0, 0).to_string("%C"));
}
