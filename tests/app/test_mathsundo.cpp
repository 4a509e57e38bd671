// Undo and redo of the maths document checked against what the test itself
// expects each step to give: never against a rebuild, which shares the undo
// code's faults.
#include "app/maths/mathsdb.h"

#include "tests/app/mathstest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
