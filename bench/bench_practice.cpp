// The practice-run window on a document of 10 000 finished runs, offscreen:
// one key press judged, the rows refreshed and the window repainted (a
// wrong answer, and a right one that moves the focus on), each meant to
// stay under 16 ms; and apart from those the finishing key, which also
// looks up the record and draws the graph of every timed run of the
// exercise (a tenth of the runs, or all of them).
#include "LibCore/application/wzapplication.h"
#include "LibDate/date/wzdateutils.h"
#include "LibGui/qt/wzqtapp.h"
#include "app/maths/mathsdb.h"
#include "app/qt/goexerciseqt.h"
#include "bench/practicekeys.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include <memory>
#include <sstream>
#include <vector>

namespace {

using practicekeys::field;
using practicekeys::PaintCounter;
using practicekeys::prepare_row;
using practicekeys::reopen_questions;
using practicekeys::type_digit;

const int C_Runs = 10000;
const int C_Exercises = 10;

// A loaded document (no file) of ten sevens-to-sixteens exercises and
// 10 000 finished runs with their times, as read from a file; the runs of
// exercise 0 are every tenth one, or all of them with `allOnFirst`. A
// session holds one open run of exercise 0 with its twelve questions.
struct Document
{
    explicit Document(bool allOnFirst)
    {
        db.load("", false, false, "", false, false, false, false);
        for (int i = 0; i < C_Exercises; ++i) {
            auto* e = new Exercise();
            e->set_value(7 + i, true);
            e->set_number(e->standard_number());
            e->set_sequence(Exercise::E_InOrder);
            e->set_name(e->generate_name());
            db.add_exercise(e);
            exercises.push_back(e->get_id());
        }
        // One finished run read back from text: complete, without questions.
        Go made;
        auto* q = new Question();
        q->set_answer(0.0);
        made.add_question(q);
        made.update(false);
        std::stringstream text;
        made.write_class(text, 0);
        const WZDate base = WZDateUtils::now() - WZDuration(400, 0, 0);
        for (int r = 0; r < C_Runs; ++r) {
            text.clear();
            text.seekg(0);
            auto* go = new Go();
            go->read_class(text, 0);
            go->set_exercise(exercises[allOnFirst ? 0 : static_cast<size_t>(r % C_Exercises)]);
            const WZDate start = base + WZDuration(r * 60L);
            go->set_time(WZDateSlot(start, start + WZDuration(20L + r % 40), true));
            db.add_object(go, &db, MathsDB::C_GoTag, "", -1, "", -1);
        }
        db.start();
        db.add_go(exercises[0], goId);
        go = db.get_go_id(goId);
        db.fill_questions(*go);
        go->restart();
    }

    MathsDB db;
    std::vector<int> exercises;
    int goId = -1;
    Go* go = nullptr;
};

// Arg 0: a wrong answer (cleared, beep); arg 1: a right one (focus moves on).
void BM_KeyPressJudgedAndRepainted(benchmark::State& state)
{
    const bool right = state.range(0) == 1;
    Document doc(false);
    GoExerciseQt window(doc.db, *doc.go, nullptr);
    window.resize(733, 516);
    window.show();
    QApplication::processEvents();
    window.update_display();
    window.refresh_timer().stop();
    PaintCounter paints;
    window.questionList->viewport()->installEventFilter(&paints);
    const int row = 9; // 7 x 10: a two-digit answer
    for (auto _ : state) {
        state.PauseTiming();
        reopen_questions(*doc.go, 0);
        const std::string answer = prepare_row(window, *doc.go, row);
        const char last = right ? answer.back() : practicekeys::wrong_digit(answer);
        state.ResumeTiming();
        type_digit(*field(window, row), last);
        window.repaint();
    }
    if (paints.m_paints < state.iterations())
        state.SkipWithError("the list was not repainted at every key");
    state.SetLabel(right ? "right answer" : "wrong answer");
}
BENCHMARK(BM_KeyPressJudgedAndRepainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 0: the exercise has a tenth of the runs; arg 1: all 10 000.
void BM_FinishingKeyDrawsTheGraph(benchmark::State& state)
{
    Document doc(state.range(0) == 1);
    GoExerciseQt window(doc.db, *doc.go, nullptr);
    window.resize(733, 516);
    window.show();
    QApplication::processEvents();
    window.update_display();
    const int last = doc.go->get_nquestions() - 1;
    for (auto _ : state) {
        state.PauseTiming();
        doc.go->restart();
        reopen_questions(*doc.go, last);
        doc.go->update(true);
        const std::string answer = prepare_row(window, *doc.go, last);
        state.ResumeTiming();
        type_digit(*field(window, last), answer.back());
        window.repaint();
        if (!doc.go->is_complete())
            state.SkipWithError("the last key did not finish the run");
    }
    state.counters["graphed_runs"] = static_cast<double>(doc.db.get_times(*doc.go).size());
}
BENCHMARK(BM_FinishingKeyDrawsTheGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    WZQtApp app(argc, argv);
    WZApplication::use_c_numbers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
