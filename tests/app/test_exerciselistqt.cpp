// The exercise list embedded in a plain main window:
//   Exercises: the active ones with their schedule boxes, the guide while
//              there are none, deleting after a question, the editor.
//   Reminders: kept sorted, a blank time adds nothing and removes the one
//              being changed; deleting after a question.
//   Safety:    every change is journalled at once; closing re-plans.
//   Undo:      each change made with the list's controls is one named
//              step, undone and redone exactly.
#include "LibGui/qt/wzguideformqt.h"
#include "app/qt/exerciselistqt.h"

#include "LibDate/date/wzdateutils.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztimeselectqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "app/qt/exerciseeditqt.h"
#include "tests/app/mathswindowfixture.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using mathswindow::settle;

namespace {

// Adds helpers that work the exercise list through its own widgets. Changes made straight in the
// database don't pass through the list, so tests that make them while it is open call
// update_display() before they look at the rows.
class ListWindow : public mathswindow::WindowFixture
{
protected:
    // Callers assert the result, which is null when the last dialog is not the list. The window is
    // made active so that focus and key presses reach the list's fields.
    ExerciseListQt* open_list()
    {
        EXPECT_EQ(WZErrC_ok, ExerciseListQt::start_edit(*db, window.get()));
        settle(*window->manager);
        QApplication::setActiveWindow(window.get());
        auto* list = dynamic_cast<ExerciseListQt*>(window->manager->get_last_dialog());
        EXPECT_NE(nullptr, list);
        return list;
    }

    // Reads column 0 of the rows in the order shown, so a comparison checks the sorting as well as
    // the contents.
    static std::vector<std::string> rows(QTreeWidget& tree)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            texts.push_back(tree.topLevelItem(i)->text(0).toStdString());
        return texts;
    }

    // The buttons are told apart by how their tooltips begin, so the text given must be long
    // enough to fit one button: "Add a" would match two. If none fits, the failure is recorded and
    // null returned.
    static WZButtonQt* strip_button(ExerciseListQt& list, const char* tooltipStart)
    {
        for (WZButtonQt* button : list.buttonBox->findChildren<WZButtonQt*>())
            if (button->toolTip().startsWith(tooltipStart))
                return button;
        ADD_FAILURE() << "no button " << tooltipStart;
        return nullptr;
    }

    // Opens the group with the add-reminder button, types the time (an
    // empty text leaves it blank) and presses the tick.
    static void add_reminder(ExerciseListQt& list, const char* hours, const char* minutes)
    {
        // The field must come up blank even after an earlier reminder, and type_time() would hide
        // a leftover by clearing it, so the blank is checked before typing.
        QTest::mouseClick(strip_button(list, "Add a reminder"), Qt::LeftButton);
        ASSERT_TRUE(list.reminderGroup->isVisibleTo(&list));
        EXPECT_EQ("", list.reminderField->form().hoursField->text().toStdString()) << "a new time starts blank";
        type_time(list, hours, minutes);
        QTest::mouseClick(list.addReminderButton, Qt::LeftButton);
    }

    static void type_time(ExerciseListQt& list, const char* hours, const char* minutes)
    {
        const WZTimeSelectQt::Form& f = list.reminderField->form();
        // Both fields are emptied before either is typed into, so an empty text given by the
        // caller really leaves that field blank, also when an existing reminder is being changed.
        for (auto* field : {f.hoursField, f.minutesField}) {
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
        }
        QTest::keyClicks(f.hoursField, hours);
        QTest::keyClicks(f.minutesField, minutes);
    }

    static void select_row(WZTreeWidgetQt& tree, int row)
    {
        const QRect rect = tree.visualItemRect(tree.topLevelItem(row));
        // A real click at the left of the row, in its name column and away from the schedule box
        // in column 1, so the list handles the selection as it would for a user.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, rect.center().y()));
    }

    std::vector<long> reminder_minutes(const MathsDB& from)
    {
        std::vector<long> minutes;
        // Turns each time into minutes since midnight, so that 07:15 compares as 7 * 60 + 15 =
        // 435.
        for (const WZDuration& d : from.get_reminders())
            minutes.push_back(d.get_as_seconds() / 60);
        return minutes;
    }
};

} // namespace

TEST_F(ListWindow, TheGuideShowsUntilThereIsAnExerciseAndRetiredOnesAreNotListed)
{
    ExerciseListQt* list = open_list();
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->guideForm->isVisibleTo(list));
    EXPECT_EQ("guide_exercise_list.html", list->guideForm->property("page").toString().toStdString());
    EXPECT_TRUE(rows(*list->exerciseList).empty());
    EXPECT_FALSE(list->reminderList->isVisibleTo(list)) << "no reminders, no list";

    // Added behind the open list's back, hence the update_display() that follows. The retired
    // exercise must stay out of the list, while the active one is enough to put the guide away.
    const int sevens = add_tables({7});
    const int threes = add_tables({3});
    db->get_exercise_id(threes)->set_active(false);
    ASSERT_EQ(WZErrC_ok, list->update_display());
    EXPECT_FALSE(list->guideForm->isVisibleTo(list));
    EXPECT_EQ(std::vector<std::string>{"7 times tables"}, rows(*list->exerciseList));
    // The schedule box is a widget set on column 1 of the row, and its "ID" property ties it to
    // the exercise.
    auto* box = qobject_cast<QComboBox*>(list->exerciseList->itemWidget(list->exerciseList->topLevelItem(0), 1));
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("Each Session", box->currentText().toStdString());
    EXPECT_EQ(sevens, box->property("ID").toInt());

    // A schedule takes effect, and reaches the disk, at once.
    box->setCurrentIndex(box->findData(Exercise::E_Weekly));
    EXPECT_EQ(Exercise::E_Weekly, db->get_exercise_id(sevens)->get_schedule());
    auto again = reopen_after_kill();
    EXPECT_EQ(Exercise::E_Weekly, again->get_exercise_id(sevens)->get_schedule());
}

TEST_F(ListWindow, RemindersAreKeptSortedAndABlankTimeAddsNothing)
{
    ExerciseListQt* list = open_list();
    ASSERT_NE(nullptr, list);
    // The later time goes in first, so finding 07:15 on top shows that the reminders are sorted
    // and not just kept in the order of adding.
    add_reminder(*list, "18", "30");
    add_reminder(*list, "07", "15");
    EXPECT_FALSE(list->reminderGroup->isVisibleTo(list));
    EXPECT_EQ((std::vector<long>{7 * 60 + 15, 18 * 60 + 30}), reminder_minutes(*db));
    const std::vector<std::string> shown = rows(*list->reminderList);
    ASSERT_EQ(2u, shown.size());
    // A position of 0 means the row begins with the time; what follows it in the row is left open.
    EXPECT_EQ(0u, shown[0].find("07:15")) << shown[0];
    EXPECT_EQ(0u, shown[1].find("18:30")) << shown[1];
    EXPECT_TRUE(list->reminderList->isVisibleTo(list));

    add_reminder(*list, "", "");
    EXPECT_EQ(2u, db->get_reminders().size()) << "a blank time adds nothing";
    {
        // The block closes the second database before the list is used further.
        auto again = reopen_after_kill();
        EXPECT_EQ(reminder_minutes(*db), reminder_minutes(*again)) << "journalled at once";
    }

    // Changing the 18:30 reminder: another time replaces it, a blank one removes it.
    const struct
    {
        const char* name;
        const char* hours;
        const char* minutes;
        std::vector<long> expect;
    } cases[] = {
        {"06:00 replaces it and sorts first", "06", "00", {6 * 60, 7 * 60 + 15}},
        {"blank removes it", "", "", {6 * 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up anew for each row, since the change before it has altered which reminder is
        // last.
        QTreeWidgetItem* last = list->reminderList->topLevelItem(list->reminderList->topLevelItemCount() - 1);
        // Activates the row by sending the signal itself, so the test doesn't depend on which
        // click or key activates an item on the platform.
        emit list->reminderList->itemActivated(last, 0);
        ASSERT_TRUE(list->reminderGroup->isVisibleTo(list));
        type_time(*list, c.hours, c.minutes);
        QTest::mouseClick(list->addReminderButton, Qt::LeftButton);
        EXPECT_EQ(c.expect, reminder_minutes(*db));
    }
}

TEST_F(ListWindow, DeleteAsksFirstAndRetiresAnExerciseWithRuns)
{
    const int sevens = add_tables({7});
    add_tables({3});
    // Starting the session plans a run for the exercise, and that makes it one to retire and not
    // to remove. The assertion below checks that this has happened.
    ASSERT_EQ(WZErrC_ok, db->start());
    ExerciseListQt* list = open_list();
    ASSERT_NE(nullptr, list);
    ASSERT_TRUE(db->exercise_referenced(sevens)) << "the session planned a run of it";

    const struct
    {
        const char* name;
        const char* answer;
        int row;
        std::vector<std::string> left;
        int stored;
    } cases[] = {
        {"No keeps it", "No", 0, {"7 times tables", "3 times tables"}, 2},
        {"Yes retires one with runs", "Yes", 0, {"3 times tables"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select_row(*list->exerciseList, c.row);
        // Set up before the click, as the question appears while the click is being handled and
        // needs its answer then.
        mathswindow::BoxAnswer answer(c.answer);
        QTest::mouseClick(strip_button(*list, "Delete the selected exercise."), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ("Delete Exercise", answer.title);
        EXPECT_NE(std::string::npos, answer.text.find("Are you sure you want to delete 7 times tables?"))
            << answer.text;
        EXPECT_EQ(c.left, rows(*list->exerciseList));
        EXPECT_EQ(c.stored, db->get_nexercises());
    }
    auto again = reopen_after_kill();
    EXPECT_FALSE(again->get_exercise_id(sevens)->get_active()) << "journalled at once";
}

TEST_F(ListWindow, SelectingAReminderTurnsEditAndDeleteToIt)
{
    add_tables({7});
    // Put in before the list opens, so it shows both reminders from the start: row 0 is 08:00 and
    // row 1 is 18:00.
    db->edit_reminders() = {WZDuration(8L * 3600), WZDuration(18L * 3600)};
    ExerciseListQt* list = open_list();
    ASSERT_NE(nullptr, list);
    select_row(*list->exerciseList, 0);
    // Selecting in one list clears the other, which is how the shared edit and delete buttons know
    // what they are meant for, although their tooltips speak of an exercise.
    select_row(*list->reminderList, 1);
    EXPECT_EQ(0, list->exerciseList->selectedItems().size()) << "one list holds the selection";

    QTest::mouseClick(strip_button(*list, "Edit the selected exercise."), Qt::LeftButton);
    EXPECT_TRUE(list->reminderGroup->isVisibleTo(list));
    // Holds the index of the reminder being changed, here 1 for 18:00, and is -1 when there is
    // none, as after the cancel below.
    EXPECT_EQ(1, list->editing_reminder());
    EXPECT_EQ("18", list->reminderField->form().hoursField->text().toStdString());
    QTest::mouseClick(list->cancelReminderButton, Qt::LeftButton);
    EXPECT_FALSE(list->reminderGroup->isVisibleTo(list));
    EXPECT_EQ(-1, list->editing_reminder());

    // Selected again after the cancel, so the deletion starts from a known selection.
    select_row(*list->reminderList, 1);
    mathswindow::BoxAnswer answer("Yes");
    QTest::mouseClick(strip_button(*list, "Delete the selected exercise."), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ("Delete Reminder", answer.title);
    EXPECT_NE(std::string::npos, answer.text.find("Are you sure you want to delete the ")) << answer.text;
    EXPECT_NE(std::string::npos, answer.text.find(" reminder?")) << answer.text;
    // 18:00 is gone and 08:00, 480 minutes, is left. The exercise must still be listed, since the
    // same button would have deleted it had it been selected.
    EXPECT_EQ(std::vector<long>{8 * 60}, reminder_minutes(*db));
    EXPECT_EQ(1u, rows(*list->exerciseList).size()) << "the exercise is untouched";
}

TEST_F(ListWindow, AddOpensTheEditorAndClosingReplansTheSession)
{
    // The session starts while there is no exercise, so the one run found at the end must have
    // been planned after the exercise was added.
    ASSERT_EQ(WZErrC_ok, db->start());
    ExerciseListQt* list = open_list();
    ASSERT_NE(nullptr, list);
    QTest::mouseClick(strip_button(*list, "Add a new exercise."), Qt::LeftButton);
    settle(*window->manager);
    auto* editor = dynamic_cast<ExerciseEditQt*>(window->manager->get_last_dialog());
    ASSERT_NE(nullptr, editor);
    editor->typeCombo->setCurrentIndex(editor->typeCombo->findData(Exercise::E_Addition));
    QTest::mouseClick(editor->buttonBox->find_button("Ok"), Qt::LeftButton);
    // Lets the editor close and the list come back on top before it is asked for.
    settle(*window->manager);
    // Objects given to deleteLater() go when their event is handled, and processEvents() by itself
    // may leave such events waiting. Sending them here gets rid of the closed editor now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(list, window->manager->get_last_dialog());
    ASSERT_EQ(WZErrC_ok, list->update_display());
    EXPECT_EQ(std::vector<std::string>{"Adding to 20"}, rows(*list->exerciseList));

    QTest::mouseClick(list->buttonBox->find_button("Close"), Qt::LeftButton);
    settle(*window->manager);
    const Session* session = db->current_session();
    ASSERT_NE(nullptr, session);
    ASSERT_EQ(1, session->get_ngos());
    // Follows the session's first run to its exercise, to show that the run belongs to the one
    // just made.
    EXPECT_EQ(db->get_exercise_no(0)->get_id(), db->get_go_id(session->get_go_no(0))->get_exercise());
    EXPECT_EQ(1, db->get_remaining_exercises());
}

// Every schedule box lies whole inside the list, with its whole text, at
// the widths the window takes at 100 % and at 200 % on a small screen, and
// after the window changes size with the list open.
TEST_F(ListWindow, EveryScheduleBoxLiesWholeInsideTheList)
{
    // Names of quite different lengths compete with the schedule boxes for the width; "4, 9, 11,
    // 12 times tables" is the longest.
    add_tables({7});
    add_tables({2, 5});
    add_tables({4, 9, 11, 12});
    ExerciseListQt* list = open_list();
    ASSERT_NE(nullptr, list);
    // The widths go down and then up again, so the columns have to follow a shrinking window as
    // well as a growing one.
    for (const int width : {895, 800, 640, 1200}) {
        SCOPED_TRACE(width);
        window->resize(width, 700);
        settle(*window->manager);
        ASSERT_EQ(WZErrC_ok, list->update_display());
        QCoreApplication::processEvents();
        WZTreeWidgetQt& tree = *list->exerciseList;
        const QRect viewport = tree.viewport()->rect();
        // Start plus size is the right edge of the Schedule column; past the viewport's width it
        // would need scrolling to be seen.
        EXPECT_LE(tree.header()->sectionViewportPosition(1) + tree.header()->sectionSize(1), viewport.width())
            << "the Schedule column ends inside the list";
        for (int row = 0; row < tree.topLevelItemCount(); ++row) {
            auto* box = qobject_cast<QComboBox*>(tree.itemWidget(tree.topLevelItem(row), 1));
            ASSERT_NE(nullptr, box);
            EXPECT_TRUE(viewport.contains(box->geometry())) << "row " << row << " box inside the list";
            // A box can lie inside the list and still cut off its text, so its width is also
            // compared with the width it asks for.
            EXPECT_GE(box->width(), box->sizeHint().width()) << "row " << row << " box wide enough for its text";
        }
    }
}

// A reminder from the keyboard alone: after the minutes, Return adds the
// time and closes the group; the list stays open.
TEST_F(ListWindow, ReturnAfterTheTimeAddsTheReminder)
{
    // Return in a dialog can press its default button and close it. The guarded pointer turns null
    // in that case, and the test stops before touching a deleted list.
    QPointer<ExerciseListQt> list = open_list();
    ASSERT_NE(nullptr, list);
    QTest::mouseClick(strip_button(*list, "Add a reminder"), Qt::LeftButton);
    type_time(*list, "07", "15");
    QTest::keyClick(list->reminderField->form().minutesField, Qt::Key_Return);
    QCoreApplication::processEvents();
    settle(*window->manager);
    ASSERT_FALSE(list.isNull()) << "the list stays open";
    EXPECT_EQ(std::vector<long>{7 * 60 + 15}, reminder_minutes(*db));
    EXPECT_FALSE(list->reminderGroup->isVisibleTo(list));
}

// Each button that Space would press shows when it has the keyboard's focus:
// it is drawn otherwise with the focus than without it.
TEST_F(ListWindow, EveryButtonShowsTheKeyboardFocus)
{
    ExerciseListQt* list = open_list();
    ASSERT_NE(nullptr, list);
    // Opens the reminder group, because its tick and cancel buttons can't take the focus while
    // they are hidden.
    QTest::mouseClick(strip_button(*list, "Add a reminder"), Qt::LeftButton);
    const struct
    {
        const char* name;
        QPushButton* button;
    } cases[] = {
        {"tick", list->addReminderButton},
        {"cancel", list->cancelReminderButton},
        {"clock", strip_button(*list, "Add a reminder")},
        {"add", strip_button(*list, "Add a new exercise")},
        {"pencil", strip_button(*list, "Edit the selected")},
        {"delete", strip_button(*list, "Delete the selected")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(nullptr, c.button);
        // Moves the focus to the exercise list first, so the picture without focus is taken of a
        // button that really has none, whichever button came before.
        list->exerciseList->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_FALSE(c.button->hasFocus());
        const QImage without = c.button->grab().toImage();
        // Uses the reason that Tab would give, since styles may draw the mark for focus from the
        // keyboard and leave it out for other reasons.
        c.button->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.button->hasFocus());
        EXPECT_NE(without, c.button->grab().toImage()) << "a focus mark";
    }
}

// Each change a user makes with the list's controls is one undo step named
// for it: a schedule box moved with an arrow key, a reminder added from the
// keyboard. Random changes, with the update cycle's planning, refreshes of
// the list and time passing in between; the list closes, then every step is
// undone and redone in turn, each restoring exactly the state the test kept.
TEST_F(ListWindow, EachChangeWithTheListsControlsIsOneNamedUndoStep)
{
    // The index in this list is also the index into State::schedules, so a box and its expected
    // schedule are found by the same number.
    const std::vector<int> exercises = {add_tables({7}), add_tables({3}), add_tables({9})};
    ASSERT_EQ(WZErrC_ok, db->start());
    ExerciseListQt* list = open_list();
    ASSERT_NE(nullptr, list);
    struct State
    {
        std::vector<int> schedules;
        std::vector<long> reminders;
        bool operator==(const State& other) const
        {
            return schedules == other.schedules && reminders == other.reminders;
        }
    };
    // Reads the state from the database and not from the widgets, so it shows what was stored and
    // what undo restored.
    const auto now = [&] {
        State state;
        for (int id : exercises)
            state.schedules.push_back(db->get_exercise_id(id)->get_schedule());
        state.reminders = reminder_minutes(*db);
        return state;
    };
    // The box is searched for by exercise id each time, so no pointer to a box is held across a
    // refresh of the list.
    const auto box_of = [&](int id) -> QComboBox* {
        for (int i = 0; i < list->exerciseList->topLevelItemCount(); ++i)
            if (auto* box = qobject_cast<QComboBox*>(
                    list->exerciseList->itemWidget(list->exerciseList->topLevelItem(i), 1));
                box != nullptr && box->property("ID").toInt() == id)
                return box;
        return nullptr;
    };
    // Starts with the state before any change and grows by one with each step, so steps[k] leads
    // from states[k] to states[k + 1].
    std::vector<State> states = {now()};
    std::vector<std::string> steps;
    // A fixed seed repeats the same run of changes every time, so a failure named by its change
    // number can be reproduced.
    std::mt19937 random(69);
    for (int change = 0; change < 16; ++change) {
        // What happens between two changes: nothing, a refresh of the list,
        // time passing with the window's update cycle planning the session.
        switch (random() % 3) {
        case 1:
            ASSERT_EQ(WZErrC_ok, list->update_display());
            break;
        case 2:
            // Moves on by 0 to 599 seconds, then runs the display update and the planning. Neither
            // may add an undo step of its own, or the step names checked below would no longer
            // match.
            clock.advance(static_cast<long>(random() % 600));
            ASSERT_EQ(WZErrC_ok, window->manager->update_all_display());
            ASSERT_EQ(WZErrC_ok, db->update());
            break;
        default:
            break;
        }
        State expected = states.back();
        // About one change in four adds a reminder, up to four of them; the others move a schedule
        // box.
        if (random() % 4 == 0 && expected.reminders.size() < 4) {
            const int hours = static_cast<int>(random() % 24);
            const int minutes = static_cast<int>(random() % 60);
            SCOPED_TRACE("change " + std::to_string(change) + ": a reminder at " + std::to_string(hours) + ":"
                         + std::to_string(minutes));
            // A time that is already there would not be a clear change, so the round is skipped
            // before anything is recorded, and steps and states stay in line.
            if (std::find(expected.reminders.begin(), expected.reminders.end(), hours * 60L + minutes)
                != expected.reminders.end())
                continue;
            QTest::mouseClick(strip_button(*list, "Add a reminder"), Qt::LeftButton);
            const std::string hh = (hours < 10 ? "0" : "") + std::to_string(hours);
            const std::string mm = (minutes < 10 ? "0" : "") + std::to_string(minutes);
            type_time(*list, hh.c_str(), mm.c_str());
            QTest::keyClick(list->reminderField->form().minutesField, Qt::Key_Return);
            expected.reminders.push_back(hours * 60L + minutes);
            // The new time is appended and then sorted in, because the database keeps the
            // reminders in order of time.
            std::sort(expected.reminders.begin(), expected.reminders.end());
            steps.push_back("Add reminder");
        } else {
            const size_t which = random() % exercises.size();
            QComboBox* box = box_of(exercises[which]);
            ASSERT_NE(nullptr, box);
            // Picks a direction in which the box can move: Down from the first entry, Up from the
            // last, and either from the middle. A key press that did nothing would make no undo
            // step.
            const bool down = box->currentIndex() + 1 < box->count() && (box->currentIndex() == 0 || random() % 2 == 0);
            SCOPED_TRACE("change " + std::to_string(change) + ": " + (down ? "Down" : "Up") + " on box "
                         + std::to_string(which));
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, down ? Qt::Key_Down : Qt::Key_Up);
            // Takes the expected schedule from the box after the key press. The comparison with
            // now() below then shows that the database followed the box, and the line after this
            // one that the box moved at all.
            expected.schedules[which] = box->itemData(box->currentIndex()).toInt();
            EXPECT_NE(states.back().schedules[which], expected.schedules[which]);
            steps.push_back("Change schedule");
        }
        QCoreApplication::processEvents();
        // Compares the whole state, so a change that also touched another schedule or a reminder
        // is noticed.
        EXPECT_TRUE(expected == now()) << "change " << change;
        EXPECT_EQ(steps.back(), db->get_undo_operation()) << "change " << change;
        states.push_back(expected);
    }
    // Closing plans the session again. The steps must survive that, with the state unchanged and
    // the last change still the first to be undone.
    list->close_pressed();
    settle(*window->manager);
    ASSERT_TRUE(states.back() == now());

    // Back through every step, then forward again: one step a change.
    for (size_t k = steps.size(); k > 0; --k) {
        SCOPED_TRACE("undo of change " + std::to_string(k - 1));
        EXPECT_EQ(steps[k - 1], db->get_undo_operation());
        ASSERT_EQ(WZErrC_ok, db->undo_step(false));
        // Undoing step k - 1 must give the state before it: with 3 steps, the first undo returns
        // from states[3] to states[2]. The step undone is then the next one offered for redo.
        EXPECT_TRUE(states[k - 1] == now());
        EXPECT_EQ(steps[k - 1], db->get_redo_operation());
    }
    for (size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE("redo of change " + std::to_string(k));
        EXPECT_EQ(steps[k], db->get_redo_operation());
        // The argument picks the direction, true for redo and false for undo.
        ASSERT_EQ(WZErrC_ok, db->undo_step(true));
        EXPECT_TRUE(states[k + 1] == now());
    }
    // After the last redo nothing may be left over, which shows that there was exactly one step
    // for each recorded change.
    EXPECT_FALSE(db->can_redo());
}
