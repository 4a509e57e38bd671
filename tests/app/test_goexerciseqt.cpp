// The practice-run window embedded in a plain main window, typed into with
// key clicks:
//   Judging: a short answer waits, a right one ticks the row, starts the
//            clock and moves on to the next open row (wrapping); a wrong
//            one clears the field, beeps once and says what was typed.
//   Finish:  the time, the record mark and the graph; nothing typed or
//            ticked afterwards changes the recorded time.
//   Closing: Esc discards an unfinished run, Close records a finished
//            one; both are journalled at once, so a kill loses neither.
//   Keys:    a click anywhere in the panel leaves them with their one
//            holder: the answer being typed, or Close once it is done.
//   Pace:    the runner row and the graph's grid steps.
//   Layout:  answers in the questions' type size; the graph's labels in
//            view and clear of each other at every window size.
#include "app/qt/goexerciseqt.h"

#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "tests/app/mathswindowfixture.h"
#include "tests/common/wzscaletest.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsItem>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QAbstractButton>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using mathstest::at;
using mathswindow::settle;

namespace {

class PracticeRun : public mathswindow::WindowFixture
{
protected:
    // Plans a session and opens the window on the run of the exercise;
    // `solutions`, when given, replace those of the run's questions.
    GoExerciseQt* open_run(int exerciseId, const std::vector<double>& solutions = {})
    {
        EXPECT_EQ(WZErrC_ok, db->start());
        const Session* session = db->current_session();
        for (int i = 0; session != nullptr && i < session->get_ngos(); ++i) {
            Go* candidate = db->get_go_id(session->get_go_no(i));
            if (candidate != nullptr && candidate->get_exercise() == exerciseId)
                go = candidate;
        }
        EXPECT_NE(nullptr, go);
        if (go == nullptr)
            return nullptr;
        if (!solutions.empty()) {
            EXPECT_EQ(WZErrC_ok, db->fill_questions(*go));
            EXPECT_EQ(static_cast<int>(solutions.size()), go->get_nquestions());
            for (int i = 0; i < go->get_nquestions() && i < static_cast<int>(solutions.size()); ++i)
                go->get_question_no(i)->set_solution(solutions[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(WZErrC_ok, GoExerciseQt::start_exercise(*db, go->get_id(), window.get()));
        settle(*window->manager);
        QApplication::setActiveWindow(window.get());
        auto* run = dynamic_cast<GoExerciseQt*>(window->manager->get_last_dialog());
        EXPECT_NE(nullptr, run);
        return run;
    }

    // A finished run of the exercise of the given whole seconds, made on
    // 1 December; the clock goes back to today after it.
    void add_timed_run(int exerciseId, long seconds)
    {
        if (db->current_session() == nullptr) {
            ASSERT_EQ(WZErrC_ok, db->start());
        }
        int id = -1;
        ASSERT_EQ(WZErrC_ok, db->add_go(exerciseId, id));
        Go* done = db->get_go_id(id);
        ASSERT_EQ(WZErrC_ok, db->fill_questions(*done));
        done->restart();
        clock.set(at(2026, 12, 1, 9, 0, 0));
        done->update(true);
        clock.advance(seconds);
        for (int i = 0; i < done->get_nquestions(); ++i)
            done->get_question_no(i)->set_answer(done->get_question_no(i)->get_solution());
        done->update(true);
        ASSERT_TRUE(done->is_complete());
        clock.set(at(2026, 12, 12, 9, 0, 0));
    }

    // A run of 7 x 8 and 7 x 9 finished in 15 seconds after runs of 20 and
    // 30 seconds: a record, its graph drawn.
    GoExerciseQt* finish_record_run()
    {
        const int sevens = add_tables({7}, 8, 9);
        for (long seconds : {20L, 30L})
            add_timed_run(sevens, seconds);
        GoExerciseQt* run = open_run(sevens);
        if (run == nullptr)
            return nullptr;
        type(*run, 0, "56");
        clock.advance(15);
        type(*run, 1, "63");
        EXPECT_TRUE(go->is_complete());
        QCoreApplication::processEvents();
        EXPECT_FALSE(run->graph_scene().items().isEmpty()) << "the graph is drawn";
        return run;
    }

    static WZLineEditQt* field(GoExerciseQt& run, int row)
    {
        return qobject_cast<WZLineEditQt*>(run.questionList->itemWidget(run.questionList->topLevelItem(row), 2));
    }
    static QColor colour(GoExerciseQt& run, int row)
    {
        return run.questionList->topLevelItem(row)->background(1).color();
    }
    static std::string status(GoExerciseQt& run) { return run.statusField->toPlainText().toStdString(); }

    // Types into the row's field as the user does: the field has the focus.
    static void type(GoExerciseQt& run, int row, const char* keys)
    {
        field(run, row)->setFocus();
        QTest::keyClicks(field(run, row), keys);
    }

    Go* go = nullptr;
};

// Whether any part of the segment lies inside the rectangle.
bool crosses(const QLineF& segment, const QRectF& rect)
{
    if (rect.contains(segment.p1()) || rect.contains(segment.p2()))
        return true;
    const QLineF edges[] = {{rect.topLeft(), rect.topRight()},
                            {rect.topRight(), rect.bottomRight()},
                            {rect.bottomRight(), rect.bottomLeft()},
                            {rect.bottomLeft(), rect.topLeft()}};
    for (const QLineF& edge : edges)
        if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection)
            return true;
    return false;
}

const QColor C_White(255, 255, 255);
const QColor C_Green(200, 255, 200);

// A click as the user makes it, at a point of the panel: the widget under
// the point gets it, as the window system delivers it (the graph lets it
// through to the list beneath).
void click_in(GoExerciseQt& run, const QPoint& at)
{
    QWidget* target = run.childAt(at);
    if (target == nullptr)
        target = &run;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&run, at));
    QCoreApplication::processEvents();
}

// A point of the widget's rectangle `inside` (its own coordinates) that the
// panel shows, in the panel's coordinates; false when none is shown.
bool point_in(GoExerciseQt& run, const QWidget& widget, const QRect& inside, std::mt19937& random, QPoint& at)
{
    const QRect shown = inside.intersected(widget.rect()).adjusted(1, 1, -1, -1);
    if (shown.width() < 1 || shown.height() < 1 || !widget.isVisible())
        return false;
    const QPoint local(shown.left() + static_cast<int>(random() % static_cast<unsigned>(shown.width())),
                       shown.top() + static_cast<int>(random() % static_cast<unsigned>(shown.height())));
    at = widget.mapTo(&run, local);
    return true;
}

// A place of the panel a click can fall on. `current` is the row whose
// answer is being typed, -1 once the run is done.
struct Place
{
    const char* name;
    std::function<bool(GoExerciseQt& run, int current, std::mt19937& random, QPoint& at)> at;
};

// A random row of the list that `pick` accepts; -1 for none.
int some_row(GoExerciseQt& run, std::mt19937& random, const std::function<bool(int row)>& pick)
{
    std::vector<int> rows;
    for (int row = 0; row < run.questionList->topLevelItemCount(); ++row)
        if (pick(row))
            rows.push_back(row);
    return rows.empty() ? -1 : rows[random() % rows.size()];
}

QWidget* answer_field(GoExerciseQt& run, int row)
{
    return run.questionList->itemWidget(run.questionList->topLevelItem(row), 2);
}

// A cell of the list: the row's rectangle under the column's section.
Place cell_place(const char* name, int column)
{
    return {name, [column](GoExerciseQt& run, int, std::mt19937& random, QPoint& at) {
                QTreeWidget& list = *run.questionList;
                const int row = some_row(run, random, [](int) { return true; });
                if (row < 0)
                    return false;
                const QRect line = list.visualItemRect(list.topLevelItem(row));
                const QRect cell(list.header()->sectionViewportPosition(column), line.top(),
                                 list.header()->sectionSize(column), line.height());
                return point_in(run, *list.viewport(), cell, random, at);
            }};
}

std::vector<Place> panel_places()
{
    return {
        {"an answered field",
         [](GoExerciseQt& run, int current, std::mt19937& random, QPoint& at) {
             const int row = some_row(
                 run, random, [&](int r) { return r != current && run.get_go()->get_question_no(r)->get_complete(); });
             return row >= 0 && point_in(run, *answer_field(run, row), answer_field(run, row)->rect(), random, at);
         }},
        {"a later field",
         [](GoExerciseQt& run, int current, std::mt19937& random, QPoint& at) {
             const int row = some_row(run, random, [&](int r) { return current >= 0 && r > current; });
             return row >= 0 && point_in(run, *answer_field(run, row), answer_field(run, row)->rect(), random, at);
         }},
        cell_place("a row's number", 0),
        cell_place("a question's text", 1),
        cell_place("the tick column", 3),
        cell_place("the runner column", 4),
        cell_place("the feedback column", 5),
        {"the header",
         [](GoExerciseQt& run, int, std::mt19937& random, QPoint& at) {
             return point_in(run, *run.questionList->header(), run.questionList->header()->rect(), random, at);
         }},
        {"the status", [](GoExerciseQt& run, int, std::mt19937& random,
                          QPoint& at) { return point_in(run, *run.statusField, run.statusField->rect(), random, at); }},
        {"the graph", [](GoExerciseQt& run, int, std::mt19937& random,
                         QPoint& at) { return point_in(run, run.graph_view(), run.graph_view().rect(), random, at); }},
    };
}

std::string describe(const QWidget* widget)
{
    if (widget == nullptr)
        return "nothing";
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return widget->metaObject()->className() + (" " + widget->objectName().toStdString())
           + (button != nullptr ? " " + button->text().toStdString() : std::string());
}

} // namespace

TEST_F(PracticeRun, EachKeyIsJudgedAndARightAnswerMovesToTheNextOpenRow)
{
    const int sevens = add_tables({7}, 8, 10);
    GoExerciseQt* run = open_run(sevens);
    ASSERT_NE(nullptr, run);
    ASSERT_EQ(3, run->questionList->topLevelItemCount());
    EXPECT_EQ("7 x 8", run->questionList->topLevelItem(0)->text(1).toStdString());
    EXPECT_EQ("\n    Start typing your answers to begin...", status(*run));
    EXPECT_EQ(100, run->refresh_timer().interval());
    EXPECT_TRUE(run->refresh_timer().isActive());

    // "5" is shorter than 56: nothing happens, the clock does not start.
    type(*run, 0, "5");
    EXPECT_FALSE(go->is_started());
    EXPECT_EQ(C_White, colour(*run, 0));
    EXPECT_EQ("5", field(*run, 0)->text().toStdString());

    // "57" is judged wrong: cleared, one beep, the clock starts.
    const int beeps = GoExerciseQt::beep_count();
    type(*run, 0, "7");
    EXPECT_EQ(beeps + 1, GoExerciseQt::beep_count());
    EXPECT_EQ("", field(*run, 0)->text().toStdString());
    EXPECT_EQ("Not 57", run->questionList->topLevelItem(0)->text(5).toStdString());
    EXPECT_EQ(C_White, colour(*run, 0));
    EXPECT_TRUE(go->is_started());

    clock.advance(2, 340000);
    run->do_refresh();
    EXPECT_EQ("\n    2.3", status(*run));

    type(*run, 0, "56");
    EXPECT_EQ(C_Green, colour(*run, 0));
    EXPECT_FALSE(run->questionList->topLevelItem(0)->icon(3).isNull());
    EXPECT_EQ("1 wrong", run->questionList->topLevelItem(0)->text(5).toStdString());
    EXPECT_EQ(field(*run, 1), QApplication::focusWidget());

    // More digits in a settled answer change nothing.
    type(*run, 0, "1");
    EXPECT_EQ("56", field(*run, 0)->text().toStdString());
    EXPECT_TRUE(go->get_question_no(0)->get_correct());

    // "0" is a shortcut of the main window, yet it reaches the field; the
    // last row answered wraps the focus to the open row 1.
    QAction zoomOutAll(window.get());
    zoomOutAll.setShortcut(QKeySequence("0"));
    window->addAction(&zoomOutAll);
    QSignalSpy zoomed(&zoomOutAll, &QAction::triggered);
    type(*run, 2, "70");
    EXPECT_EQ(0, zoomed.count());
    EXPECT_EQ(C_Green, colour(*run, 2));
    EXPECT_EQ(field(*run, 1), QApplication::focusWidget());
    EXPECT_FALSE(go->is_complete());
}

// A field takes what the run's answers are written with: digits, and a
// minus sign or a point only where an answer holds one. Any other
// character (a second Space on Go, a letter) is no answer: the field stays
// empty, nothing is judged, nothing beeps. Then each answer typed whole is
// right.
TEST_F(PracticeRun, AFieldTakesOnlyWhatTheRunsAnswersAreWrittenWith)
{
    const int sevens = add_tables({7}, 1, 3);
    const std::vector<double> whole = {7, 14, 21};
    for (const std::vector<double>& solutions : {whole, std::vector<double>{7, -14, 2.5}}) {
        std::vector<std::string> written;
        std::string taken = "0123456789";
        for (double solution : solutions) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", solution);
            written.push_back(text);
            taken += text;
        }
        SCOPED_TRACE("answers " + testing::PrintToString(written));
        GoExerciseQt* run = open_run(sevens, solutions == whole ? std::vector<double>() : solutions);
        ASSERT_NE(nullptr, run);
        ASSERT_EQ(3, go->get_nquestions());
        const int beeps = GoExerciseQt::beep_count();
        std::vector<std::string> refused = {"\xc3\xa9", "\xe2\x88\x92"}; // e acute, the minus sign of print
        for (char c = ' '; c <= '~'; ++c)
            if (taken.find(c) == std::string::npos)
                refused.push_back(std::string(1, c));
        for (const std::string& key : refused) {
            SCOPED_TRACE("typed " + key);
            field(*run, 0)->setFocus();
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromStdString(key));
            QCoreApplication::sendEvent(field(*run, 0), &press);
            EXPECT_EQ("", field(*run, 0)->text().toStdString());
            EXPECT_EQ(0, go->get_question_no(0)->get_wrongcount());
        }
        EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "nothing was judged";
        EXPECT_FALSE(go->is_started());

        for (int row = 0; row < 3; ++row)
            type(*run, row, written[static_cast<size_t>(row)].c_str());
        EXPECT_TRUE(go->is_complete());
        EXPECT_EQ(beeps, GoExerciseQt::beep_count());
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(0, go->get_question_no(row)->get_wrongcount()) << "row " << row + 1;
        run->close_pressed();
        settle(*window->manager);
        go = nullptr;
    }
}

TEST_F(PracticeRun, AWholeWindowRefreshKeepsTheTypedAnswersAndTheFocus)
{
    const int sevens = add_tables({7}, 8, 10);
    GoExerciseQt* run = open_run(sevens);
    ASSERT_NE(nullptr, run);
    type(*run, 0, "56");
    type(*run, 1, "6"); // half of 63
    ASSERT_EQ(field(*run, 1), QApplication::focusWidget());

    // The update cycle refreshes every open panel of the window.
    ASSERT_EQ(WZErrC_ok, window->manager->update_all_display());
    QCoreApplication::processEvents();

    EXPECT_EQ("56", field(*run, 0)->text().toStdString()) << "a settled answer stays";
    EXPECT_TRUE(field(*run, 0)->isReadOnly());
    EXPECT_EQ("6", field(*run, 1)->text().toStdString()) << "a half-typed answer stays";
    EXPECT_FALSE(field(*run, 1)->isReadOnly());
    EXPECT_EQ(field(*run, 1), QApplication::focusWidget()) << "the focus stays on the row being typed";
    EXPECT_EQ(C_Green, colour(*run, 0));

    // Typing goes on where it was: the rest of the answer completes it.
    QTest::keyClicks(QApplication::focusWidget(), "3");
    EXPECT_TRUE(go->get_question_no(1)->get_complete());
    EXPECT_TRUE(go->get_question_no(1)->get_correct());
    EXPECT_EQ(field(*run, 2), QApplication::focusWidget());
}

TEST_F(PracticeRun, TheFinishShowsTheTimeAndNothingAfterItChangesTheRecordedTime)
{
    const int sevens = add_tables({7}, 8, 9);
    GoExerciseQt* run = open_run(sevens);
    ASSERT_NE(nullptr, run);
    type(*run, 0, "56");
    clock.advance(12, 340000);
    type(*run, 1, "63");
    ASSERT_TRUE(go->is_complete());
    EXPECT_EQ("\n    Finished in 12.3 seconds.", status(*run)) << "no earlier run: no record";
    EXPECT_FALSE(run->refresh_timer().isActive());
    EXPECT_TRUE(run->close_button()->isDefault());
    EXPECT_EQ(run->close_button(), QApplication::focusWidget());
    EXPECT_EQ(-1, run->get_runner_row()) << "no best time, no runner";
    EXPECT_TRUE(run->graph_scene().items().isEmpty()) << "one timed run draws no graph";
    for (int row = 0; row < 2; ++row) {
        EXPECT_FALSE(run->questionList->topLevelItem(row)->icon(3).isNull()) << "row " << row << " ticked";
        EXPECT_EQ(C_Green, colour(*run, row));
    }
    std::ostringstream dumped;
    dumped << *run;
    EXPECT_NE(std::string::npos, dumped.str().find("closing: false")) << dumped.str();

    const WZDateSlot recorded = go->get_time();
    clock.advance(30);
    run->do_refresh();
    ASSERT_EQ(WZErrC_ok, run->refresh(true));
    type(*run, 1, "5");
    ASSERT_EQ(WZErrC_ok, run->handle_input(*field(*run, 1), true));
    EXPECT_TRUE(go->get_time() == recorded);
    EXPECT_TRUE(go->get_question_no(1)->get_correct());
}

TEST_F(PracticeRun, AFasterRunThanEveryEarlierOneIsARecordAndDrawsTheGraph)
{
    const struct
    {
        const char* name;
        long seconds;
        const char* expect;
        bool record;
    } cases[] = {
        {"faster than the best", 15, "\n    Finished in 15.0 seconds.\n    Record Time!!", true},
        {"slower than the best", 25, "\n    Finished in 25.0 seconds.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        go = nullptr;
        const int sevens = add_tables({7}, 8, 9);
        add_timed_run(sevens, 20);
        add_timed_run(sevens, 30);
        GoExerciseQt* run = open_run(sevens);
        ASSERT_NE(nullptr, run);
        EXPECT_EQ(0, run->get_runner_row()) << "the runner waits on row 0";
        type(*run, 0, "56");
        clock.advance(c.seconds);
        run->do_refresh();
        if (c.seconds > 20) {
            EXPECT_EQ(1, run->get_runner_row()) << "past the best time the runner waits on the last row";
        }
        type(*run, 1, "63");
        EXPECT_EQ(c.expect, status(*run));
        EXPECT_EQ(c.record, run->statusField->styleSheet().contains("yellow"));
        // The whole text shows: no line is cut off below the field.
        EXPECT_GE(run->statusField->maximumHeight(), static_cast<int>(run->statusField->document()->size().height()));
        // ... measured with the field's own font and margins, whatever
        // width the document was last laid out at.
        QCoreApplication::processEvents();
        const QFontMetrics metrics(run->statusField->document()->defaultFont());
        const int textLines = static_cast<int>(run->statusField->toPlainText().count('\n')) + 1;
        EXPECT_GE(run->statusField->viewport()->height(),
                  textLines * metrics.lineSpacing()
                      + 2 * static_cast<int>(run->statusField->document()->documentMargin()));
        EXPECT_FALSE(run->statusField->verticalScrollBar()->isVisible());
        int lines = 0;
        for (QGraphicsItem* item : run->graph_scene().items())
            if (qgraphicsitem_cast<QGraphicsLineItem*>(item) != nullptr)
                ++lines;
        // Grid lines 0, 5, ..., 30 (or 25) plus the two segments of three runs.
        EXPECT_GE(lines, 7);
        EXPECT_EQ(run->questionList->geometry(), run->graph_view().geometry());
        run->close_pressed();
        settle(*window->manager);
    }
}

TEST_F(PracticeRun, EscapeDiscardsAnUnfinishedRunAndCloseRecordsAFinishedOneAtOnce)
{
    const int sevens = add_tables({7}, 8, 9);
    GoExerciseQt* run = open_run(sevens);
    ASSERT_NE(nullptr, run);
    const int goId = go->get_id();
    type(*run, 0, "56");
    QPointer<GoExerciseQt> watched(run);
    // Esc is the Close button's shortcut: Qt clicks it a moment later.
    QTest::keyClick(field(*run, 1), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return go->get_nquestions() == 0; }, 2000));
    settle(*window->manager);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_FALSE(go->is_started());
    EXPECT_EQ(0, go->get_nquestions());
    {
        auto again = reopen_after_kill();
        ASSERT_NE(nullptr, again->get_go_id(goId));
        EXPECT_FALSE(again->get_go_id(goId)->is_started()) << "the discarded run's time is journalled away";
    }

    // Again, finished this time, with one wrong answer.
    go = nullptr;
    ASSERT_EQ(WZErrC_ok, GoExerciseQt::start_exercise(*db, goId, window.get()));
    settle(*window->manager);
    go = db->get_go_id(goId);
    run = dynamic_cast<GoExerciseQt*>(window->manager->get_last_dialog());
    ASSERT_NE(nullptr, run);
    type(*run, 0, "57");
    type(*run, 0, "56");
    clock.advance(4);
    type(*run, 1, "63");
    ASSERT_TRUE(go->is_complete());
    QTest::mouseClick(run->close_button(), Qt::LeftButton);
    settle(*window->manager);
    ASSERT_EQ(1, db->get_incorrect().size());
    EXPECT_EQ("7 x 8", db->get_incorrect()[0]->get_text());
    auto again = reopen_after_kill();
    const Go* kept = again->get_go_id(goId);
    ASSERT_NE(nullptr, kept);
    EXPECT_TRUE(kept->is_complete());
    EXPECT_DOUBLE_EQ(4.0, again->get_best_time(sevens, -1).get_as_dseconds());
}

TEST_F(PracticeRun, AMissingRunIsAnAssertionAndOpensNothing)
{
    EXPECT_TRUE(iswzwarn(WZ_CATCH_VALUE(GoExerciseQt::start_exercise(*db, 4242, window.get()))));
    EXPECT_EQ(WZErrC_Assert, get_wzerror()->get_code());
    EXPECT_EQ(nullptr, window->manager->get_last_dialog());
    get_wzerror()->clear_all();
}

TEST(PracticePaceRunner, StandsOnTheRowThatReachesTheShareOfTheBestTime)
{
    const std::vector<double> answers = {56, 9, 12}; // weights 3, 2, 3
    const struct
    {
        const char* name;
        double elapsed, best;
        int row;
    } cases[] = {
        {"at the start", 0, 60, 0},   {"half-way: target 4", 30, 60, 1}, {"just before the best", 59, 60, 2},
        {"past the best", 61, 60, 2}, {"no best time", 10, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.row, GoExerciseQt::runner_row(answers, c.elapsed, c.best));
    }
    EXPECT_EQ(-1, GoExerciseQt::runner_row({}, 10, 60)) << "no questions, no runner";
}

TEST(PracticeGraphGrid, StepsGoOnPastTheListAndAreNeverZero)
{
    const struct
    {
        const char* name;
        double max, step;
    } cases[] = {
        {"under 8 s", 7, 1},        {"16 s", 16, 5},          {"80 s", 80, 20},
        {"3999 s", 3999, 500},      {"4000 s", 4000, 1000},   {"an hour and a half", 5400, 1000},
        {"8000 s", 8000, 2000},     {"20000 s", 20000, 5000}, {"40000 s", 40000, 10000},
        {"a week", 604800, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.step, GoExerciseQt::grid_step(c.max));
    }
    for (double max : {1e12, 1e300, 0.0, -5.0}) {
        SCOPED_TRACE(max);
        EXPECT_GT(GoExerciseQt::grid_step(max), 0);
        EXPECT_LE(max / GoExerciseQt::grid_step(max), 8);
    }
}

TEST_F(PracticeRun, ARunLeftOpenForHoursStillDrawsItsGraph)
{
    const int sevens = add_tables({7}, 8, 9);
    add_timed_run(sevens, 20);
    GoExerciseQt* run = open_run(sevens);
    ASSERT_NE(nullptr, run);
    type(*run, 0, "56");
    clock.advance(5 * 3600);
    type(*run, 1, "63");
    ASSERT_TRUE(go->is_complete());
    EXPECT_EQ("\n    Finished in 18000.0 seconds.", status(*run));
    EXPECT_FALSE(run->graph_scene().items().isEmpty());
}

// The answers are typed in the same size of type as the questions, in
// fields as tall as their rows.
TEST_F(PracticeRun, TheAnswersAreAsLargeAsTheQuestions)
{
    const int sevens = add_tables({7}, 1, 3);
    GoExerciseQt* run = open_run(sevens);
    ASSERT_NE(nullptr, run);
    type(*run, 0, "7");
    QCoreApplication::processEvents();
    const QFontInfo questions(run->questionList->font());
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        WZLineEditQt* answer = field(*run, row);
        ASSERT_NE(nullptr, answer);
        EXPECT_EQ(questions.pixelSize(), answer->fontInfo().pixelSize());
        EXPECT_GE(answer->height(), QFontMetrics(answer->font()).height()) << "the typed digits are not cut";
    }
}

// On an 800 x 600 screen the window takes 800 x 560, at 100 % and at 200 %
// by Qt's scaling alike; at 200 % by the desktop's font resolution the
// same window shows its 16 point type twice as large. Every column is
// whole in view without a sideways scroll bar: the numbers, the questions,
// the answer fields, both icons and the feedback ("Not 145", "1 wrong").
TEST_F(PracticeRun, EveryColumnIsInViewOnASmallScreen)
{
    const struct
    {
        const char* name;
        QSize window;
        int fontScale;
    } cases[] = {
        {"800 x 600 at 100 %, or at 200 % scaled by Qt", {800, 560}, 1},
        {"800 x 600 with type at 200 %", {800, 560}, 2},
        {"1600 x 1200 with type at 200 %", {1600, 1160}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->resize(c.window);
        go = nullptr;
        const int twelves = add_tables({12}, 11, 12);
        GoExerciseQt* run = open_run(twelves);
        ASSERT_NE(nullptr, run);
        QFont font = run->questionList->font();
        font.setPointSize(font.pointSize() * c.fontScale);
        run->questionList->setFont(font);
        for (int row = 0; row < 2; ++row)
            field(*run, row)->setFont(font);
        type(*run, 0, "132");
        type(*run, 1, "145");
        ASSERT_EQ(WZErrC_ok, run->update_display());
        QCoreApplication::processEvents();

        QTreeWidget& list = *run->questionList;
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible()) << "no sideways scroll bar";
        EXPECT_LE(list.header()->length(), list.viewport()->width()) << "the columns fit the list";
        const QFontMetrics metrics(font);
        // A text column is as wide as its longest text and the item's margins.
        const int margin = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
        for (int column : {0, 1, 5}) { // number, question, feedback
            int widest = 0;
            for (int row = 0; row < list.topLevelItemCount(); ++row)
                widest = std::max(widest, metrics.horizontalAdvance(list.topLevelItem(row)->text(column)));
            EXPECT_GE(list.columnWidth(column), widest + margin) << "column " << column;
        }
        EXPECT_EQ("Not 145", list.topLevelItem(1)->text(5).toStdString());
        EXPECT_GE(list.columnWidth(2), metrics.horizontalAdvance("144")
                                           + 2 * field(*run, 0)->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4)
            << "three digits are typed whole";
        for (int column : {3, 4}) // mark, runner
            EXPECT_GE(list.columnWidth(column), list.iconSize().isValid() ? list.iconSize().width() : 16)
                << "column " << column;
        run->close_pressed();
        settle(*window->manager);
    }
}

// The graph of a finished run at the sizes the window takes at 100 % and at
// 200 % on a small screen: every label lies whole in the view, clear of
// every other label; the times' labels lie between the frame's sides and
// off its top and bottom edges; and the longest and the shortest time are
// both named (once when they are equal).
TEST_F(PracticeRun, TheGraphsLabelsStayInViewAndClearOfEachOther)
{
    const struct
    {
        const char* name;
        QSize window;
        std::vector<long> earlier;
        long seconds;
        std::vector<std::string> named;
    } cases[] = {
        {"a record, large window", {1000, 700}, {20, 30}, 15, {"30.0 seconds", "15.0 seconds"}},
        {"a record, 200 % on 1600 x 1200", {800, 560}, {20, 30}, 15, {"30.0 seconds", "15.0 seconds"}},
        {"the slowest run last", {800, 560}, {20, 10}, 30, {"30.0 seconds", "10.0 seconds"}},
        {"the smallest window", {640, 480}, {30, 20}, 25, {"30.0 seconds", "20.0 seconds"}},
        {"all times equal", {800, 560}, {20, 20}, 20, {"20.0 seconds"}},
        {"the fastest run last, 1280 x 1024", {1280, 980}, {20, 30}, 15, {"30.0 seconds", "15.0 seconds"}},
        {"the fastest run last, 800 x 600", {800, 560}, {30, 25, 20}, 10, {"30.0 seconds", "10.0 seconds"}},
        {"the fastest run first", {1280, 980}, {10, 30}, 20, {"30.0 seconds", "10.0 seconds"}},
        {"the slowest run first", {1280, 980}, {30, 10}, 20, {"30.0 seconds", "10.0 seconds"}},
        {"a record near the bottom, 1280 x 1024", {1280, 980}, {60, 30}, 1, {"60.0 seconds", "1.0 seconds"}},
        {"a record near the bottom, 800 x 600", {800, 560}, {60, 30}, 1, {"60.0 seconds", "1.0 seconds"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->resize(c.window);
        go = nullptr;
        const int sevens = add_tables({7}, 8, 9);
        for (long seconds : c.earlier)
            add_timed_run(sevens, seconds);
        GoExerciseQt* run = open_run(sevens);
        ASSERT_NE(nullptr, run);
        type(*run, 0, "56");
        clock.advance(c.seconds);
        type(*run, 1, "63");
        ASSERT_TRUE(go->is_complete());
        QCoreApplication::processEvents();

        const QGraphicsScene& scene = run->graph_scene();
        QRectF frame;
        std::vector<QGraphicsSimpleTextItem*> labels;
        std::vector<QLineF> curve;
        for (QGraphicsItem* item : scene.items()) {
            if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item);
                line != nullptr && line->pen().color() == QColor(255, 0, 0))
                curve.push_back(line->line());
            if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item);
                rect != nullptr && rect->brush().style() == Qt::NoBrush)
                frame = rect->rect();
            if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item))
                labels.push_back(text);
        }
        ASSERT_FALSE(frame.isNull());
        std::vector<std::string> named;
        for (size_t i = 0; i < labels.size(); ++i) {
            const QRectF box = labels[i]->sceneBoundingRect();
            const std::string text = labels[i]->text().toStdString();
            EXPECT_TRUE(scene.sceneRect().contains(box)) << text << " lies whole in the view";
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(box.intersects(labels[j]->sceneBoundingRect()))
                    << text << " and " << labels[j]->text().toStdString();
            if (text.find("seconds") == std::string::npos)
                continue;
            named.push_back(text);
            // The curve drawn 2 pixels wide: no part of it under the text.
            const QRectF inked = box.adjusted(-1, -1, 1, 1);
            for (const QLineF& segment : curve)
                EXPECT_FALSE(crosses(segment, inked)) << text << " across the curve";
            EXPECT_TRUE(box.left() >= frame.left() && box.right() <= frame.right()) << text << " between the sides";
            for (double edge : {frame.top(), frame.bottom()})
                EXPECT_FALSE(box.top() <= edge && box.bottom() >= edge) << text << " across the frame at " << edge;
        }
        std::sort(named.begin(), named.end());
        std::vector<std::string> expected = c.named;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, named);
        run->close_pressed();
        settle(*window->manager);
    }
}

// At 200 % on an 800 x 600 screen, the window as large as the screen lets
// it be, the finished run's graph keeps the shape of a graph: at least a
// third as tall as it is wide, not a strip under the time.
// On a small screen at twice the scale the run scrolls in its column. At
// the finish the keys go to Close, and the scroll that showed Close left
// the "Finished in" line half out of view: the line is shown whole, and
// Close too while both fit.
TEST_F(PracticeRun, OnASmallScreenAtTwiceTheScaleTheFinishedLineIsInView)
{
    if (!wztest::runs_at_scale("2"))
        return;
    window->resize(window->screen()->availableGeometry().size());
    window->show();
    QCoreApplication::processEvents();
    const int sevens = add_tables({7}, 1, 12);
    GoExerciseQt* run = open_run(sevens);
    ASSERT_NE(nullptr, run);
    for (int row = 0; row < 12; ++row)
        type(*run, row, std::to_string(7 * (row + 1)).c_str());
    ASSERT_TRUE(go->is_complete());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    auto* area = qobject_cast<QScrollArea*>(run->findChild<QScrollArea*>("wzScrolledContent"));
    ASSERT_NE(nullptr, area) << "the run scrolls on this screen";
    const QRect port = area->viewport()->rect();
    const QRect status(run->statusField->mapTo(area->viewport(), QPoint(0, 0)), run->statusField->size());
    EXPECT_TRUE(port.contains(status)) << "the status at " << status.y() << ".." << status.bottom() << ", the view "
                                       << port.y() << ".." << port.bottom();
    EXPECT_NE(std::string::npos, run->statusField->toPlainText().toStdString().find("Finished in"));
}

TEST_F(PracticeRun, OnASmallScreenAtTwiceTheScaleTheGraphKeepsItsShape)
{
    if (!wztest::runs_at_scale("2"))
        return;
    window->resize(window->screen()->availableGeometry().size());
    window->show();
    QCoreApplication::processEvents();
    GoExerciseQt* run = finish_record_run();
    ASSERT_NE(nullptr, run);
    ASSERT_FALSE(run->graph_scene().items().isEmpty());
    const QGraphicsView& graph = run->graph_view();
    EXPECT_GE(3 * graph.height(), graph.width()) << graph.width() << " x " << graph.height();
    EXPECT_EQ(run->questionList->geometry(), graph.geometry()) << "over the list";
}

// While a run goes its keys are with the answer being typed: a click
// anywhere else in the panel (an answered field, a later one, a question,
// the header, the status, the graph's place) leaves them there, so each
// answer typed after a click goes to its own question. Random places, with
// the keys typed to whatever holds them; every answer must be right the
// first time and nothing may beep.
TEST_F(PracticeRun, AClickAnywhereInTheRunLeavesTheKeysWithTheAnswerBeingTyped)
{
    const std::vector<Place> places = panel_places();
    std::set<std::string> clicked;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        go = nullptr;
        const int sevens = add_tables({7}, 1, 8);
        GoExerciseQt* run = open_run(sevens);
        ASSERT_NE(nullptr, run);
        std::mt19937 random(seed);
        const int beeps = GoExerciseQt::beep_count();
        const int n = go->get_nquestions();
        ASSERT_EQ(8, n);
        for (int row = 0; row < n; ++row) {
            const Place* place = nullptr;
            QPoint at;
            while (place == nullptr) {
                const Place& candidate = places[random() % places.size()];
                if (candidate.at(*run, row, random, at))
                    place = &candidate;
            }
            SCOPED_TRACE(std::string("row ") + std::to_string(row + 1) + " after a click on " + place->name);
            clicked.insert(place->name);
            click_in(*run, at);
            for (const char digit : go->get_question_no(row)->written_solution()) {
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(nullptr, focus) << "the keys went nowhere";
                QTest::keyClick(focus, digit);
            }
            EXPECT_TRUE(go->get_question_no(row)->get_correct())
                << "the keys were on " << describe(QApplication::focusWidget());
        }
        EXPECT_TRUE(go->is_complete());
        for (int row = 0; row < n; ++row)
            EXPECT_EQ(0, go->get_question_no(row)->get_wrongcount()) << "row " << row + 1;
        EXPECT_EQ(beeps, GoExerciseQt::beep_count()) << "no bell";
        run->close_pressed();
        settle(*window->manager);
    }
    EXPECT_EQ(places.size(), clicked.size()) << "every place was clicked";
}

// Once a run is done its keys are on Close, framed: after a click on any
// part of the panel (the graph, a question, an answer, the header, the tick
// column, the status) Return, keypad Enter and Space close it.
TEST_F(PracticeRun, AFinishedRunClosesOnReturnEnterOrSpaceAfterAClickOnAnyPartOfIt)
{
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
    };
    std::mt19937 random(7);
    for (const auto& key : keys) {
        for (const Place& place : panel_places()) {
            if (std::string(place.name) == "a later field")
                continue; // none once every answer is in
            SCOPED_TRACE(std::string(key.name) + " after a click on " + place.name);
            go = nullptr;
            GoExerciseQt* run = finish_record_run();
            ASSERT_NE(nullptr, run);
            ASSERT_TRUE(go->is_complete());
            QPoint at;
            ASSERT_TRUE(place.at(*run, -1, random, at));
            click_in(*run, at);
            QWidget* focus = QApplication::focusWidget();
            EXPECT_EQ(run->close_button(), focus) << "the keys are on " << describe(focus);
            EXPECT_TRUE(run->close_button()->isDefault());
            QPointer<GoExerciseQt> watched(run);
            QTest::keyClick(focus != nullptr ? focus : static_cast<QWidget*>(run), key.key, key.modifiers);
            settle(*window->manager);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(nullptr, window->manager->get_last_dialog()) << "the run closed";
            if (!watched.isNull()) {
                watched->close_pressed();
                settle(*window->manager);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
}
