// A maths document merged into another: the ids the practice model keeps
// of its own (a run's exercise, a session's runs) follow the fresh ids.
#include "tests/app/mathsdbfixture.h"

#include "tests/common/wztest.h"

using MathsDatabaseImport = MathsDBFixture;

TEST_F(MathsDatabaseImport, RunsAndSessionsFollowTheirExercisesToTheFreshIds)
{
    const int exerciseId = add_exercise(Exercise::E_TimesTables, {3}, Exercise::E_EachSession, "Threes");
    Go* go = new Go();
    go->set_exercise(exerciseId);
    ASSERT_EQ(WZErrC_ok, db.add_object(go, &db, MathsDB::C_GoTag, "", -1, "", -1));
    add_session(mathstest::at(2026, 12, 12, 8, 0, 0), false, {go->get_id()});
    std::string text;
    ASSERT_EQ(WZErrC_ok, db.export_db("", &text, false, ""));

    MathsDB target;
    ASSERT_EQ(WZErrC_ok, target.load("", false, false, "", false, false, false, false));
    // One object here first: the fresh ids then overlap the incoming ones,
    // so that renumbering one id after another would move an id twice.
    Exercise* filler = new Exercise();
    filler->set_name("Filler");
    ASSERT_EQ(WZErrC_ok, target.add_exercise(filler));
    ASSERT_EQ(WZErrC_ok, target.import_db("", &text));

    const Exercise* threes = nullptr;
    for (int i = 0; i < target.get_nexercises(); ++i)
        if (target.get_exercise_no(i)->get_name() == "Threes")
            threes = target.get_exercise_no(i);
    ASSERT_NE(nullptr, threes);
    EXPECT_NE(exerciseId, threes->get_id());
    const Session* session = nullptr;
    for (int i = 1; i < target.get_nobjects(); ++i)
        if (const auto* s = dynamic_cast<const Session*>(target.get_object_by_index(i)))
            session = s;
    ASSERT_NE(nullptr, session);
    ASSERT_EQ(1, session->get_ngos());
    const Go* arrived = target.get_go_id(session->get_go_no(0));
    ASSERT_NE(nullptr, arrived);
    EXPECT_NE(go->get_id(), arrived->get_id());
    EXPECT_EQ(threes->get_id(), arrived->get_exercise());
}
