// The maths history the benchmarks build: 10 exercises, and closed sessions
// of ten finished runs each (one a minute apart), every run complete with
// its times and without questions, as a document read from a file holds it.
#pragma once

#include "LibDate/date/wzdateutils.h"
#include "app/maths/mathsdb.h"

#include <sstream>
#include <vector>

namespace benchdoc {

// Adds the 10 exercises; their ids.
inline std::vector<int> add_exercises(MathsDB& db)
{
    std::vector<int> exercises;
    for (int i = 0; i < 10; ++i) {
        Exercise* e = new Exercise();
        e->set_type(i % 3 == 2 ? Exercise::E_Addition : Exercise::E_TimesTables);
        e->set_value(i + 2, true);
        e->set_schedule(1 + i % 3);
        e->set_name(e->generate_name());
        db.add_exercise(e);
        exercises.push_back(e->get_id());
    }
    return exercises;
}

// A finished run of the exercise, started at `start` and taking 25 s, as
// read back from a file: complete, with its times, without questions.
inline Go* finished_run(int exerciseId, const WZDate& start)
{
    Go made;
    made.set_exercise(exerciseId);
    made.set_time(WZDateSlot(start, start + WZDuration(25L), true));
    Question* q = new Question();
    q->set_answer(0.0);
    made.add_question(q);
    made.update(false);
    std::stringstream text;
    made.write_class(text, 0);
    Go* go = new Go();
    go->read_class(text, 0);
    return go;
}

// Adds `sessions` closed sessions of ten runs of the exercises, starting
// 400 days ago; false when a run read back is not complete with its times.
inline bool add_sessions(MathsDB& db, const std::vector<int>& exercises, int sessions)
{
    bool complete = true;
    const WZDate base = WZDateUtils::now() - WZDuration(400, 0, 0);
    for (int s = 0; s < sessions; ++s) {
        Session* session = new Session();
        session->set_start(base + WZDuration(s * 600L));
        session->set_complete(true);
        db.add_object(session, &db, MathsDB::C_SessionTag, "", -1, "", -1);
        for (int r = 0; r < 10; ++r) {
            Go* go = finished_run(exercises[static_cast<size_t>(r)], session->get_start() + WZDuration(r * 30L));
            complete = complete && go->is_complete() && go->is_started();
            db.add_object(go, &db, MathsDB::C_GoTag, "", -1, "", -1);
            session->add_go(go->get_id());
        }
    }
    return complete;
}

} // namespace benchdoc
