// Undo and redo of the maths document checked against what the test itself
// expects each step to give: never against a rebuild, which shares the undo
// code's faults.
#include "app/maths/mathsdb.h"

#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbscript.h"
#include "tests/app/mathstest.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using mathstest::at;

int open_document(MathsDB& db, const std::string& path)
{
    WZ_RETURN_ON_WARN(db.load(path, false, true, "", true, db.has_partial(path), false, false));
    WZ_RETURN_ON_WARN(db.start());
    return WZErrC_ok;
}

// Runs the work in a child process that then dies by SIGKILL, as a killed
// program does: nothing is saved or cleaned up after the work.
void killed_after(const std::function<bool()>& work)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (work())
            raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child's work failed (" << WEXITSTATUS(status) << ")";
}

Exercise* new_exercise(const std::string& name, int number)
{
    Exercise* exercise = new Exercise();
    exercise->set_type(Exercise::E_Addition);
    exercise->set_number(number);
    exercise->set_schedule(Exercise::E_EachSession);
    exercise->set_name(name);
    return exercise;
}

int number_of(MathsDB& db, int id)
{
    const Exercise* exercise = db.get_exercise_id(id);
    return exercise != nullptr ? exercise->get_number() : -1;
}

} // namespace

// An edit through the framework's edit cycle (edit_object, a setter,
// commit_object: the script, spec and schema-item editors' path) is one
// step under the commit's name, whatever the commit's recalculation plans;
// undo takes back that edit and nothing before it, in the session, after a
// clean close and after a kill.
TEST(MathsUndo, EditCycleIsOneStepUnderItsName)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const std::string dir = wztest::temp_dir();
    struct Case
    {
        const char* name;
        bool killed;
    };
    for (const Case& c : {Case{"closed", false}, Case{"killed", true}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name + MathsDB::C_FileExtension;
        int id = -1;
        const auto add_and_edit = [&](MathsDB& db) {
            if (iswzwarn(WZ_CATCH_VALUE(open_document(db, path))))
                return false;
            Exercise* x = new_exercise("x", 5);
            if (iswzwarn(WZ_CATCH_VALUE(db.add_exercise(x)))
                || iswzwarn(WZ_CATCH_VALUE(db.complete_operation("Add exercise"))))
                return false;
            id = x->get_id();
            if (iswzwarn(WZ_CATCH_VALUE(db.edit_object(id, false, -1))))
                return false;
            x->set_number(99);
            return !iswzwarn(WZ_CATCH_VALUE(db.commit_object(id, "Edit x")));
        };
        if (c.killed) {
            killed_after([&] {
                MathsDB db;
                return add_and_edit(db);
            });
        } else {
            MathsDB db;
            ASSERT_TRUE(add_and_edit(db));
            EXPECT_EQ("Edit x", db.get_undo_operation());
            ASSERT_EQ(WZErrC_ok, db.undo_step(false));
            EXPECT_EQ(5, number_of(db, id)) << "undo in the session";
            EXPECT_EQ("Add exercise", db.get_undo_operation());
            ASSERT_EQ(WZErrC_ok, db.undo_step(true));
            EXPECT_EQ(99, number_of(db, id)) << "redo in the session";
            ASSERT_EQ(WZErrC_ok, db.save(false, true, true));
        }
        MathsDB db;
        ASSERT_EQ(WZErrC_ok, open_document(db, path));
        ASSERT_EQ(1, db.get_nexercises());
        id = db.get_exercise_no(0)->get_id();
        EXPECT_EQ(99, number_of(db, id));
        EXPECT_EQ("Edit x", db.get_undo_operation());
        ASSERT_EQ(WZErrC_ok, db.undo_step(false));
        EXPECT_EQ(5, number_of(db, id)) << "undo after reopening";
        EXPECT_EQ("Add exercise", db.get_undo_operation());
        ASSERT_EQ(WZErrC_ok, db.undo_step(false));
        EXPECT_EQ(nullptr, db.get_exercise_id(id));
        ASSERT_EQ(WZErrC_ok, db.undo_step(true));
        ASSERT_EQ(WZErrC_ok, db.undo_step(true));
        EXPECT_EQ(99, number_of(db, id)) << "redo after reopening";
        get_wzerror()->clear_all();
    }
}

namespace {

// What the user sees of a document, as the test expects it: the living
// exercises, the notes and the reminder times. The planning (sessions and
// runs) is the program's and is not part of it.
struct ExerciseState
{
    std::string name;
    int number = 0;
    bool active = true;
    int schedule = Exercise::E_EachSession;
    std::string script;
    bool operator==(const ExerciseState& o) const
    {
        return name == o.name && number == o.number && active == o.active && schedule == o.schedule
               && script == o.script;
    }
};

struct State
{
    std::map<int, ExerciseState> exercises;
    std::map<int, std::string> notes;
    std::vector<long> reminders;
    bool operator==(const State& o) const
    {
        return exercises == o.exercises && notes == o.notes && reminders == o.reminders;
    }
    bool operator!=(const State& o) const { return !(*this == o); }
};

const std::string C_ScriptName = "tool";

State state_of(MathsDB& db)
{
    State state;
    for (int i = 0; i < db.get_nexercises(); ++i) {
        const Exercise* e = db.get_exercise_no(i);
        const WZDBScript* script = e->get_script(C_ScriptName);
        state.exercises[e->get_id()] = {e->get_name(), e->get_number(), e->get_active(), e->get_schedule(),
                                        script != nullptr ? script->get_script() : std::string()};
    }
    for (int i = 0; i < db.get_nnotes(); ++i)
        state.notes[db.get_note_no(i)->get_id()] = db.get_note_no(i)->get_text();
    for (const WZDuration& time : db.get_reminders())
        state.reminders.push_back(time.get_as_seconds());
    return state;
}

// One line; names, texts and scripts hold no blanks or colons.
std::string show(const State& state)
{
    std::ostringstream out;
    for (const auto& e : state.exercises)
        out << "E:" << e.first << ":" << e.second.active << ":" << e.second.schedule << ":" << e.second.number << ":"
            << e.second.name << ":" << e.second.script << ": ";
    for (const auto& note : state.notes)
        out << "N:" << note.first << ":" << note.second << ": ";
    for (long time : state.reminders)
        out << "R:" << time << ": ";
    return out.str();
}

State parse(const std::string& line)
{
    State state;
    std::istringstream in(line);
    std::string item;
    while (in >> item) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t colon; (colon = item.find(':', start)) != std::string::npos; start = colon + 1)
            fields.push_back(item.substr(start, colon - start));
        if (fields[0] == "E")
            state.exercises[std::stoi(fields[1])] = {fields[5], std::stoi(fields[4]), fields[2] == "1",
                                                     std::stoi(fields[3]), fields[6]};
        else if (fields[0] == "N")
            state.notes[std::stoi(fields[1])] = fields[2];
        else
            state.reminders.push_back(std::stol(fields[1]));
    }
    return state;
}

// The states undo and redo must lead to, with the names of the steps.
struct Model
{
    State now;
    std::vector<std::pair<std::string, State>> undos;
    std::vector<std::pair<std::string, State>> redos;

    void done(const std::string& name, const State& next)
    {
        undos.emplace_back(name, now);
        redos.clear();
        now = next;
    }
    void undone()
    {
        redos.emplace_back(undos.back().first, now);
        now = undos.back().second;
        undos.pop_back();
    }
    void redone()
    {
        undos.emplace_back(redos.back().first, now);
        now = redos.back().second;
        redos.pop_back();
    }

    std::string to_text() const
    {
        std::string text = show(now) + "\n";
        for (const auto* list : {&undos, &redos}) {
            text += std::to_string(list->size()) + "\n";
            for (const auto& step : *list)
                text += step.first + "\n" + show(step.second) + "\n";
        }
        return text;
    }
    static Model from_text(const std::string& text)
    {
        Model model;
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);
        model.now = parse(line);
        for (auto* list : {&model.undos, &model.redos}) {
            std::getline(in, line);
            const int n = std::stoi(line);
            for (int i = 0; i < n; ++i) {
                std::string name;
                std::getline(in, name);
                std::getline(in, line);
                list->emplace_back(name, parse(line));
            }
        }
        return model;
    }
};

// Checks the document against the model; the failure's text when it differs.
bool agrees(MathsDB& db, const State& want, const std::string& what, std::string& failure)
{
    const State got = state_of(db);
    if (got == want)
        return true;
    failure = what + "\n got  " + show(got) + "\n want " + show(want);
    return false;
}

bool ok(int ret, const std::string& what, std::string& failure)
{
    if (!iswzwarn(ret))
        return true;
    failure = what + " failed: " + get_wzerror()->get_details(WZErrAspectSystem);
    return false;
}

template <class Map>
int pick(const Map& map, std::mt19937& random)
{
    auto it = map.begin();
    std::advance(it, random() % map.size());
    return it->first;
}

// Undoes (redo false) or redoes the newest step the model names and checks
// the name and the state it leads to.
int s_undosChecked = 0;

bool undo_checked(MathsDB& db, Model& model, bool redo, std::string& failure)
{
    ++s_undosChecked;
    const auto& list = redo ? model.redos : model.undos;
    const std::string what = std::string(redo ? "redo of " : "undo of ") + list.back().first;
    const std::string offered = redo ? db.get_redo_operation() : db.get_undo_operation();
    if (offered != list.back().first) {
        failure = what + ": the document offers \"" + offered + "\"";
        return false;
    }
    if (!ok(WZ_CATCH_VALUE(db.undo_step(redo)), what, failure))
        return false;
    redo ? model.redone() : model.undone();
    return agrees(db, model.now, what, failure);
}

// One random step through one of the ways the program and the framework
// change a document, checked, then undone and redone (or left undone) and
// checked again.
bool random_step(MathsDB& db, Model& model, std::mt19937& random, int n, std::string& failure)
{
    State next = model.now;
    std::string name;
    const std::string tag = std::to_string(n);
    int ret = WZErrC_ok;
    std::vector<int> active;
    for (const auto& e : model.now.exercises)
        if (e.second.active)
            active.push_back(e.first);
    const int roll = static_cast<int>(random() % 100);
    if (roll < 18 || active.empty()) {
        name = "Add exercise";
        Exercise* x = new_exercise("x" + tag, 5 + n % 20);
        ret = WZ_CATCH_VALUE(db.add_exercise(x));
        if (!iswzwarn(ret)) {
            next.exercises[x->get_id()] = {"x" + tag, 5 + n % 20, true, Exercise::E_EachSession, ""};
            ret = WZ_CATCH_VALUE(db.complete_operation(name));
        }
    } else if (roll < 60) {
        const int id = active[random() % active.size()];
        Exercise* x = db.get_exercise_id(id);
        ExerciseState& e = next.exercises[id];
        if (x == nullptr) {
            failure = "exercise " + std::to_string(id) + " is missing";
            return false;
        }
        if (roll < 26) {
            name = "Remove Exercise";
            if (db.exercise_referenced(id))
                e.active = false;
            else
                next.exercises.erase(id);
            ret = WZ_CATCH_VALUE(db.delete_exercise(id));
        } else if (roll < 38) {
            // The framework's edit cycle.
            name = "Edit exercise";
            e.number = e.number % 50 + 1;
            e.name = "e" + tag;
            ret = WZ_CATCH_VALUE(db.edit_object(id, false, -1));
            x->set_number(e.number);
            x->set_name(e.name);
            if (!iswzwarn(ret))
                ret = WZ_CATCH_VALUE(db.commit_object(id, name));
        } else if (roll < 46) {
            // The exercise editor's: the edited copy assigned and marked.
            name = "Edit exercise";
            e.number = e.number % 50 + 2;
            Exercise edited(*x);
            edited.set_number(e.number);
            *x = edited;
            x->mark_changed(WZ_HERE, true);
            ret = WZ_CATCH_VALUE(db.complete_operation(name));
        } else if (roll < 53) {
            name = "Change schedule";
            e.schedule = e.schedule % 3 + 1;
            x->set_schedule(e.schedule);
            ret = WZ_CATCH_VALUE(db.complete_operation(name));
        } else {
            // The script editor's: a script added or changed in an edit.
            name = "Edit script";
            e.script = "s" + tag;
            ret = WZ_CATCH_VALUE(db.edit_object(id, false, -1));
            if (WZDBScript* script = x->get_script(C_ScriptName))
                script->set_script(e.script);
            else
                x->add_script(new WZDBScript(C_ScriptName, e.script));
            x->mark_changed(WZ_HERE, true);
            if (!iswzwarn(ret))
                ret = WZ_CATCH_VALUE(db.commit_object(id, name));
        }
    } else if (roll < 72) {
        name = "Change reminders";
        std::vector<WZDuration>& reminders = db.edit_reminders();
        if (next.reminders.size() < 3 || random() % 2 == 0) {
            const long time = 3600L * (6 + n % 14) + 60L * (n % 60);
            next.reminders.push_back(time);
            reminders.push_back(WZDuration(time));
        } else {
            next.reminders.erase(next.reminders.begin());
            reminders.erase(reminders.begin());
        }
        ret = WZ_CATCH_VALUE(db.complete_operation(name));
    } else if (roll < 82 || next.notes.empty()) {
        name = "Add note";
        const int id = db.next_id();
        next.notes[id] = "n" + tag;
        ret = WZ_CATCH_VALUE(db.add_note("n" + tag));
    } else if (roll < 92) {
        name = "Edit note";
        const int id = pick(next.notes, random);
        next.notes[id] = "m" + tag;
        db.get_note_id(id)->set_text("m" + tag);
        ret = WZ_CATCH_VALUE(db.complete_operation(name));
    } else {
        name = "Delete note";
        const int id = pick(next.notes, random);
        next.notes.erase(id);
        ret = WZ_CATCH_VALUE(db.delete_note(id));
    }
    if (!ok(ret, name, failure))
        return false;
    model.done(name, next);
    if (!agrees(db, model.now, name, failure))
        return false;
    // Undone and redone at once, undone twice, or left undone for the next
    // step to discard.
    const int after = static_cast<int>(random() % 100);
    if (after < 50) {
        if (!undo_checked(db, model, false, failure))
            return false;
        if (after < 15 && !model.undos.empty() && !undo_checked(db, model, false, failure))
            return false;
        if (after < 40)
            while (!model.redos.empty())
                if (!undo_checked(db, model, true, failure))
                    return false;
    }
    return true;
}

// Undoes the newest steps the model holds (at most C_WalkBack; a rebuild
// of each replays the whole journal) and redoes them again, checking each
// state; with the whole history walked, the document offers no undo beyond
// it.
const size_t C_WalkBack = 8;

bool walk_history(MathsDB& db, Model& model, std::string& failure)
{
    if (!agrees(db, model.now, "reopened", failure))
        return false;
    const size_t redos = model.redos.size();
    const size_t stop = model.undos.size() > C_WalkBack ? model.undos.size() - C_WalkBack : 0;
    while (model.undos.size() > stop)
        if (!undo_checked(db, model, false, failure))
            return false;
    if (stop == 0 && db.can_undo()) {
        failure = "undo past the first step: " + db.get_undo_operation();
        return false;
    }
    while (model.redos.size() > redos)
        if (!undo_checked(db, model, true, failure))
            return false;
    return true;
}

} // namespace

namespace {

void run_random_steps()
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const std::string path = wztest::temp_dir() + "/model" + MathsDB::C_FileExtension;
    std::mt19937 random(20261214);
    Model model;
    std::string failure;
    int n = 0;
    int checked = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("closed round " + std::to_string(round));
        MathsDB db;
        ASSERT_EQ(WZErrC_ok, open_document(db, path));
        if (round > 0)
            ASSERT_TRUE(walk_history(db, model, failure)) << failure;
        for (int i = 0; i < (round == 0 ? 8 : 14); ++i, ++n, ++checked) {
            clock.advance(60);
            ASSERT_TRUE(random_step(db, model, random, n, failure)) << "step " << n << ": " << failure;
        }
        ASSERT_EQ(WZErrC_ok, db.save(false, true, true));
    }
    const std::string modelFile = wztest::temp_dir() + "/model.txt";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("killed round " + std::to_string(round));
        const unsigned seed = static_cast<unsigned>(random());
        const int steps = 4 + static_cast<int>(random() % 6);
        killed_after([&] {
            MathsDB db;
            std::mt19937 childRandom(seed);
            std::string childFailure;
            bool fine = !iswzwarn(WZ_CATCH_VALUE(open_document(db, path)));
            for (int i = 0; i < steps && fine; ++i) {
                clock.advance(60);
                fine = random_step(db, model, childRandom, n + i, childFailure);
            }
            if (!fine)
                std::cerr << "child: " << childFailure << "\n";
            wztest::write_file(modelFile, model.to_text());
            return fine;
        });
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        n += steps;
        checked += steps;
        clock.advance(60L * steps);
        model = Model::from_text(wztest::read_file(modelFile));
        MathsDB db;
        ASSERT_EQ(WZErrC_ok, open_document(db, path));
        ASSERT_TRUE(walk_history(db, model, failure)) << failure;
    }
    std::cout << checked << " random steps checked, " << s_undosChecked << " undos and redos checked here\n";
    get_wzerror()->clear_all();
}

} // namespace

// Random steps through every way the program and the framework change a
// maths document, each checked with its undo and redo against the states the
// test computes: in one session, after a clean close and reopen, and after a
// kill and reopen.
TEST(MathsUndo, RandomStepsUndoAndRedoToTheStatesTheTestExpects)
{
    run_random_steps();
}

// The planning that an undo starts (here a run for the exercise added
// before) writes the database record, which holds the reminder times; a redo
// of the undone step brings its change back all the same: from memory in the
// session, and rebuilt from the journal after a kill. The undo's planning is
// kept by the kill too.
TEST(MathsUndo, RedoAfterTheUndosPlanningKeepsTheStepsReminderChange)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const std::vector<WZDuration> changed{WZDuration(8 * 3600L)};
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "redo after a kill" : "redo in the session");
        const std::string path = wztest::temp_dir() + "/reminders" + std::to_string(killed) + MathsDB::C_FileExtension;
        const auto undone = [&](MathsDB& db) {
            if (db.add_exercise(new_exercise("x", 5)) != WZErrC_ok
                || db.complete_operation("Add exercise") != WZErrC_ok)
                return false;
            db.edit_reminders().push_back(WZDuration(8 * 3600L));
            if (db.complete_operation("Change reminders") != WZErrC_ok || db.undo_step(false) != WZErrC_ok)
                return false;
            const Session* session = db.current_session();
            return db.get_reminders().empty() && session != nullptr && session->get_ngos() > 0;
        };
        MathsDB db;
        if (killed) {
            killed_after([&] {
                MathsDB child;
                return open_document(child, path) == WZErrC_ok && undone(child);
            });
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            ASSERT_EQ(WZErrC_ok, open_document(db, path));
            EXPECT_TRUE(db.get_reminders().empty());
            ASSERT_NE(nullptr, db.current_session());
            EXPECT_GT(db.current_session()->get_ngos(), 0) << "the undo's planning is kept";
        } else {
            ASSERT_EQ(WZErrC_ok, open_document(db, path));
            ASSERT_TRUE(undone(db));
        }
        EXPECT_EQ("Change reminders", db.get_redo_operation());
        ASSERT_EQ(WZErrC_ok, db.undo_step(true));
        EXPECT_EQ(changed, db.get_reminders());
        ASSERT_EQ(WZErrC_ok, db.undo_step(false));
        EXPECT_TRUE(db.get_reminders().empty());
        ASSERT_EQ(WZErrC_ok, db.undo_step(true));
        EXPECT_EQ(changed, db.get_reminders());
    }
}
