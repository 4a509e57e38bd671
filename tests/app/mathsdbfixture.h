// A loaded, empty maths database (no file) with the clock fixed at
// Saturday 12 December 2026, 09:00 UTC, and helpers to fill it.
#pragma once

#include "app/maths/mathsdb.h"

#include "LibCore/error/wzerror.h"
#include "tests/app/mathstest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class MathsDBFixture : public ::testing::Test
{
protected:
    MathsDBFixture()
        : clock(mathstest::at(2026, 12, 12, 9, 0, 0))
    {
    }

    void SetUp() override { ASSERT_EQ(WZErrC_ok, db.load("", false, false, "", false, false, false, false)); }
    void TearDown() override { get_wzerror()->clear_all(); }

    // Adds an active exercise and gives its id.
    int add_exercise(int type, std::vector<int> values = {2}, int schedule = Exercise::E_EachSession,
                     const std::string& name = "")
    {
        Exercise* e = new Exercise();
        e->set_type(type);
        for (int v : values)
            e->set_value(v, true);
        e->set_number(type == Exercise::E_TimesTables ? e->standard_number() : 3);
        e->set_sequence(Exercise::E_InOrder);
        e->set_schedule(schedule);
        e->set_name(name.empty() ? e->generate_name() : name);
        EXPECT_EQ(WZErrC_ok, db.add_exercise(e));
        return e->get_id();
    }

    // Adds a session with the start and completion given, not planned.
    Session* add_session(const WZDate& start, bool complete, std::vector<int> goIds = {})
    {
        Session* s = new Session();
        s->set_start(start);
        s->set_complete(complete);
        for (int id : goIds)
            s->add_go(id);
        EXPECT_EQ(WZErrC_ok, db.add_object(s, &db, MathsDB::C_SessionTag, "", -1, "", -1));
        return s;
    }

    // Opens the run, answers every question right (the first one wrongly
    // first when asked), `seconds` after the first stamp.
    void run_to_completion(Go& go, double seconds = 10, bool oneWrong = false)
    {
        if (go.get_nquestions() == 0) {
            ASSERT_EQ(WZErrC_ok, db.fill_questions(go));
        }
        go.restart();
        go.update(true);
        clock.advance(static_cast<long>(seconds), static_cast<int>((seconds - long(seconds)) * 1e6 + 0.5));
        for (int i = 0; i < go.get_nquestions(); ++i) {
            Question* q = go.get_question_no(i);
            if (oneWrong && i == 0)
                q->set_answer(std::to_string(static_cast<int>(q->get_solution()) + 1), true);
            q->set_answer(q->get_solution());
            go.update(true);
        }
        ASSERT_TRUE(go.is_complete());
    }

    // Opens the run and answers one question: under way, left unfinished.
    void start_run(Go& go)
    {
        if (go.get_nquestions() == 0) {
            ASSERT_EQ(WZErrC_ok, db.fill_questions(go));
        }
        go.restart();
        go.get_question_no(0)->set_answer(go.get_question_no(0)->get_solution());
        go.update(true);
    }

    // The exercises of the current session's runs, in the session's order.
    std::vector<int> planned_exercises()
    {
        std::vector<int> ids;
        const Session* s = db.current_session();
        if (s == nullptr)
            return ids;
        for (int i = 0; i < s->get_ngos(); ++i) {
            const Go* go = db.get_go_id(s->get_go_no(i));
            ids.push_back(go ? go->get_exercise() : -1);
        }
        return ids;
    }

    // The living sessions, in container order.
    std::vector<Session*> sessions()
    {
        std::vector<Session*> list;
        for (int i = 0; i < db.get_nobjects(); ++i) {
            Session* s = dynamic_cast<Session*>(db.get_object_by_index(i));
            if (s != nullptr && s->get_obj_state() != WZDBObject::E_Deleted)
                list.push_back(s);
        }
        return list;
    }

    // The run of the current session for the exercise (the last one).
    Go* planned_go(int exerciseId)
    {
        Go* found = nullptr;
        const Session* s = db.current_session();
        for (int i = 0; s != nullptr && i < s->get_ngos(); ++i) {
            Go* go = db.get_go_id(s->get_go_no(i));
            if (go != nullptr && go->get_exercise() == exerciseId)
                found = go;
        }
        return found;
    }

    wztest::TestClock clock;
    MathsDB db;
};
