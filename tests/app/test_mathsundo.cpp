// Undo and redo of the maths document checked against what the test itself
// expects each step to give: never against a rebuild, which shares the undo
// code's faults.
#include "app/maths/mathsdb.h"

#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibGui/qt/wzpageintroqt.h"
#include "app/qt/goexerciseqt.h"
#include "tests/app/mathstest.h"
#include "tests/app/mathswindowfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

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

// Starts an undo or redo in one of the ways the user can: the main
// window's Edit menu (which calls undo_step), the same with a practice run
// open, and the Undo or Redo button of the quick tour that F1 opens in the
// run window. Without a window (in a process that is killed) only the menu.
class Undoer
{
public:
    enum Way { E_Menu, E_MenuWithRun, E_Tour, E_Ways };

    Undoer(MathsDB& database, mathswindow::PlainWindow* window, unsigned seed)
        : db(database)
        , m_window(window)
        , m_random(seed)
    {
        if (m_window != nullptr)
            WZPageIntroQt::set_database(&db);
    }
    ~Undoer()
    {
        if (m_window != nullptr)
            WZPageIntroQt::set_database(nullptr);
    }
    Undoer(const Undoer&) = delete;
    Undoer& operator=(const Undoer&) = delete;

    // Undoes (redo false) or redoes the step the document should offer
    // under that name; false, with the failure's text, when it offers
    // another or the step does not run.
    bool run(bool redo, const std::string& name, std::string& failure)
    {
        Way way = m_window == nullptr ? E_Menu : static_cast<Way>(m_random() % E_Ways);
        if (way != E_Menu && !open_run())
            way = E_Menu;
        ++s_used[way];
        bool fine = false;
        if (way == E_Tour) {
            fine = tour(redo, name, failure);
        } else {
            const std::string offered = redo ? db.get_redo_operation() : db.get_undo_operation();
            if (offered != name)
                failure = "the document offers \"" + offered + "\"";
            else
                fine = ok(WZ_CATCH_VALUE(db.undo_step(redo)), "the step", failure);
        }
        if (way != E_Menu)
            close_run();
        m_last = way == E_Tour          ? "the tour's button, a run open"
                 : way == E_MenuWithRun ? "the menu, a run open"
                                        : "the menu";
        if (!fine)
            failure += " (" + m_last + ")";
        return fine;
    }
    // How the last step was started.
    const std::string& last_way() const { return m_last; }

    MathsDB& db;
    // How often each way was taken, in this process.
    static int s_used[E_Ways];

private:
    // Opens the practice run window on a run of the session still to do;
    // false when the session has none.
    bool open_run()
    {
        const Session* session = db.current_session();
        for (int i = 0; session != nullptr && i < session->get_ngos(); ++i) {
            const Go* go = db.get_go_id(session->get_go_no(i));
            if (go == nullptr || go->is_complete())
                continue;
            if (iswzwarn(WZ_CATCH_VALUE(GoExerciseQt::start_exercise(db, go->get_id(), m_window)))) {
                get_wzerror()->clear_all();
                return false;
            }
            mathswindow::settle(*m_window->manager);
            QApplication::setActiveWindow(m_window);
            auto* run = dynamic_cast<GoExerciseQt*>(m_window->manager->get_last_dialog());
            if (run == nullptr)
                return false;
            // Mostly under way: the first question answered right (its
            // changes, and the run's, not journalled until the run ends).
            const Go* opened = db.get_go_id(go->get_id());
            const Question* first = opened != nullptr ? opened->get_question_no(0) : nullptr;
            QTreeWidgetItem* row = run->questionList->topLevelItem(0);
            auto* field = row != nullptr ? qobject_cast<QLineEdit*>(run->questionList->itemWidget(row, 2)) : nullptr;
            if (m_random() % 3 != 0 && first != nullptr && field != nullptr) {
                field->setFocus();
                QTest::keyClicks(field, QString::number(first->get_solution()));
            }
            return true;
        }
        return false;
    }

    void close_run()
    {
        m_window->manager->close_all();
        mathswindow::settle(*m_window->manager);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // F1 in the run window, then the tour's button, whose text names the
    // step; the tour ends with a step that ran.
    bool tour(bool redo, const std::string& name, std::string& failure)
    {
        auto* run = dynamic_cast<GoExerciseQt*>(m_window->manager->get_last_dialog());
        QTest::keyClick(run, Qt::Key_F1);
        QCoreApplication::processEvents();
        QPointer<WZPageIntroQt> intro = m_window->findChild<WZPageIntroQt*>();
        if (intro.isNull()) {
            failure = "F1 in the run opened no tour";
            return false;
        }
        QPushButton* button = redo ? intro->form().redoButton : intro->form().undoButton;
        const std::string want = (redo ? "Redo " : "Undo ") + name;
        const std::string offered = button->isHidden() ? std::string() : button->text().toStdString();
        bool fine = offered == want;
        if (!fine) {
            failure = "the tour offers \"" + offered + "\"";
        } else {
            get_wzerror()->clear_all();
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            fine = intro.isNull() && !get_wzerror()->is_error();
            if (!fine)
                failure = "the tour's step did not run: " + get_wzerror()->get_details(WZErrAspectSystem);
        }
        if (!intro.isNull()) {
            intro->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return fine;
    }

    mathswindow::PlainWindow* m_window;
    std::mt19937 m_random;
    std::string m_last;
};

int Undoer::s_used[Undoer::E_Ways] = {};

// Undoes (redo false) or redoes the newest step the model names and checks
// the name and the state it leads to.
int s_undosChecked = 0;

bool undo_checked(Undoer& undoer, Model& model, bool redo, std::string& failure)
{
    ++s_undosChecked;
    const auto& list = redo ? model.redos : model.undos;
    if (list.empty()) {
        failure = std::string("the model holds no step to ") + (redo ? "redo" : "undo");
        return false;
    }
    const std::string what = std::string(redo ? "redo of " : "undo of ") + list.back().first;
    std::string why;
    if (!undoer.run(redo, list.back().first, why)) {
        failure = what + ": " + why;
        return false;
    }
    redo ? model.redone() : model.undone();
    return agrees(undoer.db, model.now, what + " (" + undoer.last_way() + ")", failure);
}

// Adds an exercise as one step, as the exercise list does; next takes it.
int add_exercise_step(MathsDB& db, State& next, int n)
{
    const std::string tag = std::to_string(n);
    Exercise* x = new_exercise("x" + tag, 5 + n % 20);
    int ret = WZ_CATCH_VALUE(db.add_exercise(x));
    if (!iswzwarn(ret)) {
        next.exercises[x->get_id()] = {"x" + tag, 5 + n % 20, true, Exercise::E_EachSession, ""};
        ret = WZ_CATCH_VALUE(db.complete_operation("Add exercise"));
    }
    return ret;
}

// One random step through one of the ways the program and the framework
// change a document, checked, then undone and redone (or left undone) and
// checked again.
bool random_step(Undoer& undoer, Model& model, std::mt19937& random, int n, std::string& failure)
{
    MathsDB& db = undoer.db;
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
        ret = add_exercise_step(db, next, n);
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
        if (!undo_checked(undoer, model, false, failure))
            return false;
        if (after < 15 && !model.undos.empty() && !undo_checked(undoer, model, false, failure))
            return false;
        if (after < 40)
            while (!model.redos.empty())
                if (!undo_checked(undoer, model, true, failure))
                    return false;
    }
    return true;
}

// Undoes the newest steps the model holds (at most C_WalkBack; a rebuild
// of each replays the whole journal) and redoes them again, checking each
// state; with the whole history walked, the document offers no undo beyond
// it.
const size_t C_WalkBack = 8;

bool walk_history(Undoer& undoer, Model& model, std::string& failure)
{
    MathsDB& db = undoer.db;
    if (!agrees(db, model.now, "reopened", failure))
        return false;
    const size_t redos = model.redos.size();
    const size_t stop = model.undos.size() > C_WalkBack ? model.undos.size() - C_WalkBack : 0;
    while (model.undos.size() > stop)
        if (!undo_checked(undoer, model, false, failure))
            return false;
    if (stop == 0 && db.can_undo()) {
        failure = "undo past the first step: " + db.get_undo_operation();
        return false;
    }
    while (model.redos.size() > redos)
        if (!undo_checked(undoer, model, true, failure))
            return false;
    return true;
}

// How a session ends: saved and left as it is (a program that stops
// without closing), closed (saved, and its journal and undo history
// cleaned away), or killed.
enum class End { Saved, Closed, Killed };

// A run of sessions on one document, each opened with its history walked
// against the model, then worked in, then ended. A session's work is a list
// of steps: 'r' a random step, 'A' an exercise added, 'U' and 'R' an undo
// and a redo of the step the model names; each checked. A killed session
// runs in a child process; with no work it dies right after its open, the
// planning of which the open journals.
class ModelRun
{
public:
    ModelRun(const std::string& name, unsigned seed)
        : m_appMade((mathswindow::app(), true))
        , m_clock(at(2026, 12, 12, 9, 0, 0))
        , m_path(wztest::temp_dir() + "/" + name + MathsDB::C_FileExtension)
        , m_modelFile(wztest::temp_dir() + "/" + name + ".model")
        , m_random(seed)
    {
        EXPECT_EQ(WZErrC_ok, m_window.show_dialog());
    }

    void session(const std::string& work, End end)
    {
        const unsigned seed = static_cast<unsigned>(m_random());
        m_shape += (m_shape.empty() ? "" : " ") + std::string(1, "SCK"[static_cast<int>(end)])
                   + std::to_string(work.size());
        ++m_sessions;
        if (end == End::Killed) {
            ++m_kills;
            killed_after([&] {
                MathsDB db;
                std::string failure;
                bool fine = !iswzwarn(WZ_CATCH_VALUE(open_document(db, m_path)));
                Undoer undoer(db, nullptr, seed);
                fine = fine && do_work(undoer, work, seed, failure);
                if (!fine)
                    std::cerr << "child: " << failure << "\n";
                wztest::write_file(m_modelFile, m_model.to_text());
                return fine;
            });
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            m_model = Model::from_text(wztest::read_file(m_modelFile));
            m_clock.advance(60L * static_cast<long>(work.size()));
            m_n += static_cast<int>(work.size());
            m_steps += static_cast<int>(work.size());
            return;
        }
        MathsDB db;
        std::string failure;
        ASSERT_EQ(WZErrC_ok, open_document(db, m_path));
        {
            Undoer undoer(db, &m_window, seed);
            ASSERT_TRUE(walk_history(undoer, m_model, failure)) << "opened: " << failure;
            ASSERT_TRUE(do_work(undoer, work, seed, failure)) << failure;
        }
        ASSERT_EQ(WZErrC_ok, db.save(false, true, true));
        if (end == End::Closed) {
            ASSERT_EQ(WZErrC_ok, db.unload());
            m_model.undos.clear();
            m_model.redos.clear();
        }
    }

    // The document opened once more, its history walked.
    void last_open()
    {
        MathsDB db;
        std::string failure;
        ASSERT_EQ(WZErrC_ok, open_document(db, m_path));
        Undoer undoer(db, &m_window, static_cast<unsigned>(m_random()));
        ASSERT_TRUE(walk_history(undoer, m_model, failure)) << "opened at last: " << failure;
    }

    std::mt19937& random() { return m_random; }
    // The sessions as run, each its end (S, C or K) and the count of its
    // steps.
    const std::string& shape() const { return m_shape; }
    int steps() const { return m_steps; }
    int sessions() const { return m_sessions; }
    int kills() const { return m_kills; }

private:
    bool do_work(Undoer& undoer, const std::string& work, unsigned seed, std::string& failure)
    {
        std::mt19937 random(seed);
        int n = m_n;
        for (const char step : work) {
            m_clock.advance(60);
            bool fine = true;
            if (step == 'r') {
                fine = random_step(undoer, m_model, random, n, failure);
            } else if (step == 'A') {
                State next = m_model.now;
                fine = ok(add_exercise_step(undoer.db, next, n), "Add exercise", failure);
                if (fine) {
                    m_model.done("Add exercise", next);
                    fine = agrees(undoer.db, m_model.now, "Add exercise", failure);
                }
            } else {
                fine = undo_checked(undoer, m_model, step == 'R', failure);
            }
            if (!fine) {
                failure = "step " + std::to_string(n) + " (" + step + "): " + failure;
                return false;
            }
            ++n;
        }
        m_n = n;
        m_steps += static_cast<int>(work.size());
        return true;
    }

    // The application the window needs, made before it.
    const bool m_appMade;
    wztest::TestClock m_clock;
    const std::string m_path;
    const std::string m_modelFile;
    std::mt19937 m_random;
    mathswindow::PlainWindow m_window;
    Model m_model;
    int m_n = 0;
    int m_steps = 0;
    int m_sessions = 0;
    int m_kills = 0;
    std::string m_shape;
};

} // namespace

// Random steps through every way the program and the framework change a
// maths document, each checked with its undo and redo (from the menu, with
// a practice run open, and from the run's quick tour) against the states
// the test computes: in one session, and after a reopen of a session that
// was saved and left, closed, or killed (also right after its open, before
// any step).
TEST(MathsUndo, RandomStepsUndoAndRedoToTheStatesTheTestExpects)
{
    ModelRun run("model", 20261214);
    std::mt19937& random = run.random();
    End last = End::Saved;
    for (int s = 0; s < 12; ++s) {
        const int roll = static_cast<int>(random() % 100);
        End end = roll < 35 ? End::Saved : roll < 60 ? End::Closed : End::Killed;
        // A start killed before any step comes often after a clean close,
        // whose history a new one follows.
        const bool atOpen = (end == End::Killed && roll < 80) || (last == End::Closed && roll % 2 == 0);
        if (atOpen)
            end = End::Killed;
        const int steps = atOpen               ? 0
                          : s == 0             ? 8
                          : end == End::Killed ? 4 + static_cast<int>(random() % 6)
                                               : 6 + static_cast<int>(random() % 9);
        SCOPED_TRACE("session " + std::to_string(s) + " of " + run.shape());
        run.session(std::string(static_cast<size_t>(steps), 'r'), end);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        last = end;
    }
    run.last_open();
    std::cout << run.steps() << " random steps in " << run.sessions() << " sessions (" << run.kills()
              << " killed: " << run.shape() << "), " << s_undosChecked << " undos and redos checked here; by the menu "
              << Undoer::s_used[Undoer::E_Menu] << ", the menu with a run open "
              << Undoer::s_used[Undoer::E_MenuWithRun] << ", the run's tour " << Undoer::s_used[Undoer::E_Tour] << "\n";
    get_wzerror()->clear_all();
}

// Steps before a clean close, a start killed right after its open (the
// planning journalled, no step named), then new steps: each of them is
// undone and redone in that session and after its end, whether the closed
// session had fewer steps than the new one or more.
TEST(MathsUndo, AStartKilledAfterACleanCloseLeavesTheNextHistoryWhole)
{
    for (const int before : {3, 10}) {
        SCOPED_TRACE(std::to_string(before) + " steps before the close");
        ModelRun run("restart" + std::to_string(before), 20261214);
        run.session(std::string(static_cast<size_t>(before), 'A'), End::Closed);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        run.session("", End::Killed);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        run.session("AAAAUUUURRRR", End::Saved);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        run.session("", End::Killed);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        run.last_open();
    }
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

// The session lists its runs in the order of their exercises. A run planned
// again for an exercise an undo or redo brings back (the undo of its
// delete) takes its exercise's place among the runs, where it was, not the
// end; the runs that stayed keep their ids and places.
TEST(MathsUndo, ARunPlannedAgainTakesItsExercisesPlaceInTheSession)
{
    wztest::TestClock clock(at(2026, 12, 12, 9, 0, 0));
    const struct
    {
        const char* name;
        int deleted;   // the index of the exercise deleted
        bool finished; // the first exercise's run was finished
    } cases[] = {
        {"the first", 0, false},
        {"one in the middle", 1, false},
        {"the last", 4, false},
        {"one in the middle, the first run finished", 2, true},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wztest::temp_dir() + "/order" + std::to_string(++made) + MathsDB::C_FileExtension;
        MathsDB db;
        ASSERT_EQ(WZErrC_ok, open_document(db, path));
        std::vector<int> exercises;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            Exercise* exercise = new_exercise(name, 3);
            ASSERT_EQ(WZErrC_ok, db.add_exercise(exercise));
            exercises.push_back(exercise->get_id());
        }
        ASSERT_EQ(WZErrC_ok, db.complete_operation("Add exercise"));
        ASSERT_EQ(WZErrC_ok, db.update());
        // The exercise of each run of the session, in order, and the runs.
        const auto listed = [&db] {
            std::vector<std::pair<int, int>> runs;
            const Session* session = db.current_session();
            for (int i = 0; session != nullptr && i < session->get_ngos(); ++i) {
                const Go* go = db.get_go_id(session->get_go_no(i));
                runs.emplace_back(go != nullptr ? go->get_exercise() : -1, session->get_go_no(i));
            }
            return runs;
        };
        const auto exercises_of = [](const std::vector<std::pair<int, int>>& runs) {
            std::vector<int> order;
            for (const auto& run : runs)
                order.push_back(run.first);
            return order;
        };
        std::vector<int> expected = exercises;
        if (c.finished) {
            Go* first = db.get_go_id(listed().front().second);
            ASSERT_NE(nullptr, first);
            ASSERT_EQ(WZErrC_ok, db.fill_questions(*first));
            first->restart();
            first->update(true);
            clock.advance(5);
            for (int i = 0; i < first->get_nquestions(); ++i)
                first->get_question_no(i)->set_answer(first->get_question_no(i)->get_solution());
            first->update(true);
            ASSERT_TRUE(first->is_complete());
            ASSERT_EQ(WZErrC_ok, db.update());
        }
        const std::vector<std::pair<int, int>> before = listed();
        ASSERT_EQ(expected, exercises_of(before));

        const int gone = exercises[static_cast<size_t>(c.deleted)];
        ASSERT_EQ(WZErrC_ok, db.delete_exercise(gone));
        ASSERT_EQ(WZErrC_ok, db.update());
        std::vector<int> without = expected;
        without.erase(without.begin() + c.deleted);
        EXPECT_EQ(without, exercises_of(listed()));

        for (const bool redo : {false, true}) {
            SCOPED_TRACE(redo ? "redo of the delete, then undo" : "undo of the delete");
            if (redo) {
                ASSERT_EQ(WZErrC_ok, db.undo_step(true));
                EXPECT_EQ(without, exercises_of(listed()));
            }
            ASSERT_EQ(WZErrC_ok, db.undo_step(false));
            const std::vector<std::pair<int, int>> after = listed();
            ASSERT_EQ(expected, exercises_of(after));
            for (size_t i = 0; i < after.size(); ++i)
                if (after[i].first != gone)
                    EXPECT_EQ(before[i].second, after[i].second) << "the run at " << i << " stayed";
        }
        EXPECT_EQ(WZErrC_ok, db.unload());
        get_wzerror()->clear_all();
    }
}
