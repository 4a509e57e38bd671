// The exercise editor embedded in a plain main window, driven by clicks and
// keys:
//   Naming:  the generated name follows the tables, the maximum and the
//            type until a name of one's own is typed; reset brings it back.
//   Counts:  the number of questions follows the tables and the range.
//   Types:   each type's range, list and name; division never offers 0.
//   Storing: validation keeps the dialog open; an edit of an exercise with
//            runs that changes its questions is a new exercise.
//   Drawing: the focused table row has no frame between tick and number.
#include "app/qt/exerciseeditqt.h"

#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzselectlistqt.h"
#include "tests/app/mathswindowfixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTest>

#include <string>
#include <vector>

using mathswindow::settle;

namespace {

// Adds helpers that work the editor as a user would, with clicks and keys, to the fixture that
// supplies the database, the window and the reopening after a kill. Most of them are static and
// take the editor, so they can also be called from the lambdas in the tables of cases.
class EditorWindow : public mathswindow::WindowFixture
{
protected:
    // An id of -1 opens the editor on a new exercise. The editor is found as the window manager's
    // last dialog once the opening has settled, and the window is made active so that key presses
    // have a focus to go to. The result is null if something else is on top, so callers assert it
    // before use.
    ExerciseEditQt* open_editor(int exerciseId)
    {
        EXPECT_EQ(WZErrC_ok, ExerciseEditQt::start_edit(*db, exerciseId, window.get()));
        settle(*window->manager);
        QApplication::setActiveWindow(window.get());
        auto* editor = dynamic_cast<ExerciseEditQt*>(window->manager->get_last_dialog());
        EXPECT_NE(nullptr, editor);
        return editor;
    }

    // Clicks the tick of the row showing `number`; the editor hears of it
    // once the event loop runs.
    static void tick(ExerciseEditQt& editor, int number)
    {
        WZSelectListQt& list = *editor.timesTablesList;
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            // Rows are found by the number they show, not by their index, because the two differ
            // once division drops the 0 row.
            if (list.topLevelItem(row)->text(1).toInt() != number)
                continue;
            const QRect rect = list.visualItemRect(list.topLevelItem(row));
            // The click lands in the middle of column 0, where the tick is, at the height of the
            // row found. It toggles, so a second call for the same number takes the tick away
            // again.
            QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(list.columnWidth(0) / 2, rect.center().y()));
            QCoreApplication::processEvents();
            return;
        }
        ADD_FAILURE() << "no row " << number;
    }

    static void choose_type(ExerciseEditQt& editor, int type)
    {
        // The types' ids are the items' data and not their positions, so the index has to be
        // looked up.
        editor.typeCombo->setCurrentIndex(editor.typeCombo->findData(type));
    }

    static void set_spin(QSpinBox* box, int value)
    {
        box->setFocus();
        // Selecting the old value first makes the typed digits replace it; otherwise they would be
        // added to it.
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
    }

    static std::string name(ExerciseEditQt& editor) { return editor.nameField->text().toStdString(); }

    static void press(ExerciseEditQt& editor, const char* text)
    {
        // The failed ASSERT leaves just this helper, not the test that called it. The click is not
        // followed by settle(), so callers do that themselves before they look at the result.
        WZButtonQt* button = editor.buttonBox->find_button(text);
        ASSERT_NE(nullptr, button) << text;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // An exercise of sevens 1 to 12 with one finished run.
    int add_sevens_with_run()
    {
        // The run is what makes the exercise referenced, and with that an edit of its questions
        // can't be made in place. The expectation at the end proves this starting point for the
        // tests that rely on it.
        const int id = add_tables({7});
        EXPECT_EQ(WZErrC_ok, db->start());
        int goId = -1;
        EXPECT_EQ(WZErrC_ok, db->add_go(id, goId));
        EXPECT_TRUE(db->exercise_referenced(id));
        return id;
    }

    // The active exercises' names, in the database's order.
    std::vector<std::string> active_names(MathsDB& from)
    {
        // Retired exercises stay in the database, so they are counted by get_nexercises() but left
        // out here.
        std::vector<std::string> names;
        for (int i = 0; i < from.get_nexercises(); ++i)
            if (from.get_exercise_no(i)->get_active())
                names.push_back(from.get_exercise_no(i)->get_name());
        return names;
    }
};

} // namespace

TEST_F(EditorWindow, ANewExerciseStartsAsTimesTablesAndTicksNameAndCountIt)
{
    ExerciseEditQt* editor = open_editor(-1);
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ("Times Tables", editor->typeCombo->currentText().toStdString());
    EXPECT_EQ(1, editor->minimumField->value());
    EXPECT_EQ(12, editor->maximumField->value());
    EXPECT_EQ(12, editor->numberField->value());
    EXPECT_EQ("In Order", editor->sequenceCombo->currentText().toStdString());
    EXPECT_EQ("", name(*editor));
    EXPECT_EQ(20, editor->timesTablesList->topLevelItemCount()) << "0 to 19";
    EXPECT_EQ("Multiply between", editor->rangeLabel->text().toStdString());

    // The name lists tables in the order of ticking, and the count is 12 a table: 7 alone gives
    // 12, 7 and 3 give 24.
    tick(*editor, 7);
    EXPECT_EQ("7 times tables", name(*editor));
    EXPECT_EQ(12, editor->numberField->value());
    tick(*editor, 3);
    EXPECT_EQ("7, 3 times tables", name(*editor));
    EXPECT_EQ(24, editor->numberField->value());

    // A name of one's own stays while the count still follows the tables.
    editor->nameField->setFocus();
    editor->nameField->selectAll();
    QTest::keyClicks(editor->nameField, "Mine");
    // The 3 was ticked before, so this click removes it. The count falls from 24 to 12 while the
    // typed name stays, and the reset then builds the name from the one table left.
    tick(*editor, 3);
    EXPECT_EQ("Mine", name(*editor));
    EXPECT_EQ(12, editor->numberField->value());
    QTest::mouseClick(editor->resetButton, Qt::LeftButton);
    EXPECT_EQ("7 times tables", name(*editor));

    // 0 (or an emptied field) puts the standard count back.
    set_spin(editor->numberField, 30);
    EXPECT_EQ(30, editor->working_copy().get_number());
    // With 7 as the one table and the range 1 to 12, the standard count that comes back is 12, not
    // the 30 typed before.
    set_spin(editor->numberField, 0);
    EXPECT_EQ(12, editor->numberField->value());
}

TEST_F(EditorWindow, EachTypeShowsItsRangeListAndGeneratedName)
{
    const struct
    {
        const char* name;
        int type;
        const char* exerciseName;
        const char* rangeText;
        bool listShown, rangeShown;
        int minimum, maximum, number, sequence;
    } cases[] = {
        {"addition", Exercise::E_Addition, "Adding to 20", "Addition between", false, true, 10, 20, 15,
         Exercise::E_Random},
        {"subtraction", Exercise::E_Subtraction, "Subtracting from 20", "Subtracting from numbers between", false, true,
         10, 20, 15, Exercise::E_Random},
        {"division", Exercise::E_Division, "Division by 7", "Division by numbers between", true, true, 1, 12, 12,
         Exercise::E_Random},
        {"repeat incorrect keeps the range", Exercise::E_RepeatIncorrect, "Repeat incorrect answers", nullptr, false,
         false, 1, 12, 12, Exercise::E_InOrder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExerciseEditQt* editor = open_editor(-1);
        ASSERT_NE(nullptr, editor);
        // The tick gives the exercise a table and a generated name, and the typing after it makes
        // that name the user's own. The division row shows that the table outlives the change of
        // type: its name has the 7 and its count is 1 * 12.
        tick(*editor, 7);
        editor->nameField->setFocus();
        QTest::keyClicks(editor->nameField, " typed");
        choose_type(*editor, c.type);
        EXPECT_EQ(c.exerciseName, name(*editor)) << "a change of type names it whatever was typed";
        if (c.rangeText != nullptr) {
            EXPECT_EQ(c.rangeText, editor->rangeLabel->text().toStdString());
        }
        // isVisibleTo() asks whether the widget would show if the editor did, so the answer
        // doesn't depend on the state of the window itself.
        EXPECT_EQ(c.listShown, editor->timesTablesList->isVisibleTo(editor));
        for (QWidget* w : std::vector<QWidget*>{editor->minimumField, editor->maximumField, editor->rangeLabel,
                                                editor->maximumLabel})
            EXPECT_EQ(c.rangeShown, w->isVisibleTo(editor)) << w->objectName().toStdString();
        // The numbers are read from the working copy, because in the repeat-incorrect row the
        // range fields are hidden.
        const Exercise& e = editor->working_copy();
        EXPECT_EQ(c.minimum, e.get_minimum());
        EXPECT_EQ(c.maximum, e.get_maximum());
        EXPECT_EQ(c.number, e.get_number());
        EXPECT_EQ(c.sequence, e.get_sequence());
        // Closes this row's editor so that the next row opens a new one with nothing ticked or
        // typed.
        press(*editor, "Cancel");
        settle(*window->manager);
    }
    EXPECT_EQ(0, db->get_nexercises()) << "cancel stores nothing";
}

TEST_F(EditorWindow, DivisionNeverOffersOrKeepsZero)
{
    ExerciseEditQt* editor = open_editor(-1);
    ASSERT_NE(nullptr, editor);
    // 0 is a proper choice for times tables, and the assertion below makes sure it was really
    // chosen before the type changes. Otherwise its absence afterwards would prove nothing.
    tick(*editor, 0);
    tick(*editor, 4);
    ASSERT_TRUE(editor->working_copy().value_used(0));
    choose_type(*editor, Exercise::E_Division);
    // The 20 rows from 0 to 19 become 19 rows from 1 to 19.
    EXPECT_EQ(19, editor->timesTablesList->topLevelItemCount());
    EXPECT_EQ("1", editor->timesTablesList->topLevelItem(0)->text(1).toStdString());
    EXPECT_FALSE(editor->working_copy().value_used(0));
    EXPECT_EQ("Division by 4", name(*editor));
    // The dropped 0 no longer counts either: one table over 1 to 12 is 12 questions, where two
    // would have made 24.
    EXPECT_EQ(12, editor->numberField->value());
}

TEST_F(EditorWindow, OkChecksTheExerciseAndKeepsTheDialogOpenOnAProblem)
{
    const struct
    {
        const char* name;
        std::function<void(ExerciseEditQt&)> edit;
        const char* message;
    } cases[] = {
        {"maximum below minimum",
         [](ExerciseEditQt& e) {
             tick(e, 7);
             set_spin(e.minimumField, 15);
             set_spin(e.maximumField, 10);
         },
         "The maximum is less than the minimum."},
        {"no table", [](ExerciseEditQt& e) { e.nameField->setText("Nothing"); },
         "You need to supply some times tables to test."},
        {"no name", [](ExerciseEditQt&) {}, "You need to give the exercise a name."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExerciseEditQt* editor = open_editor(-1);
        ASSERT_NE(nullptr, editor);
        c.edit(*editor);
        // Becomes null if the editor is deleted, so the test can tell that it is still open before
        // it uses the plain pointer again.
        QPointer<ExerciseEditQt> watched(editor);
        // Has to exist before OK is pressed, since it answers the message box that the press
        // brings up, and keeps its title and text for the checks.
        mathswindow::BoxAnswer answer("Ok");
        press(*editor, "Ok");
        settle(*window->manager);
        EXPECT_TRUE(answer.seen);
        EXPECT_EQ("Exercise Problem", answer.title);
        EXPECT_NE(std::string::npos, answer.text.find(c.message)) << answer.text;
        ASSERT_FALSE(watched.isNull());
        EXPECT_EQ(editor, window->manager->get_last_dialog()) << "still open with its edits";
        EXPECT_EQ(0, db->get_nexercises());
        press(*editor, "Cancel");
        settle(*window->manager);
    }
}

TEST_F(EditorWindow, AnEditThatChangesTheQuestionsOfAnExerciseWithRunsMakesANewOne)
{
    const struct
    {
        const char* name;
        std::function<void(ExerciseEditQt&)> edit;
        bool newExercise;
        std::vector<std::string> active;
    } cases[] = {
        {"a new name is made in place", [](ExerciseEditQt& e) { e.nameField->setText("Sevens"); }, false, {"Sevens"}},
        {"another order is made in place",
         [](ExerciseEditQt& e) { e.sequenceCombo->setCurrentIndex(e.sequenceCombo->findData(Exercise::E_Random)); },
         false,
         {"7 times tables"}},
        {"another maximum retires the old one",
         [](ExerciseEditQt& e) { set_spin(e.maximumField, 10); },
         true,
         {"7 times tables"}},
        {"another table retires the old one", [](ExerciseEditQt& e) { tick(e, 8); }, true, {"7, 8 times tables"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row a new window and database, so the exercise counts below start from one
        // exercise with one run.
        TearDown();
        SetUp();
        const int id = add_sevens_with_run();
        ExerciseEditQt* editor = open_editor(id);
        ASSERT_NE(nullptr, editor);
        c.edit(*editor);
        press(*editor, "Ok");
        settle(*window->manager);
        // The retired exercise is still stored next to its replacement, which makes 2. With the
        // new maximum both have the same name, as the name of times tables doesn't mention the
        // range.
        EXPECT_EQ(c.newExercise ? 2 : 1, db->get_nexercises());
        EXPECT_EQ(!c.newExercise, db->get_exercise_id(id)->get_active()) << "a retired exercise keeps its runs";
        EXPECT_EQ(c.active, active_names(*db));
        // One step, named after what the parent did: a change.
        EXPECT_EQ("Edit exercise", db->get_undo_operation());
        // The database is opened again without a proper close, so what it holds must already have
        // been written when OK was handled.
        auto again = reopen_after_kill();
        EXPECT_EQ(c.active, active_names(*again)) << "journalled at once";
    }
}

TEST_F(EditorWindow, ANewExerciseIsStoredOnOkAndJournalledAtOnce)
{
    ExerciseEditQt* editor = open_editor(-1);
    ASSERT_NE(nullptr, editor);
    // Choosing the type is enough for a valid exercise: it brings the name, a range of 10 to 20
    // and 15 questions, and addition needs no table.
    choose_type(*editor, Exercise::E_Addition);
    press(*editor, "Ok");
    settle(*window->manager);
    ASSERT_EQ(1, db->get_nexercises());
    const Exercise* made = db->get_exercise_no(0);
    EXPECT_EQ("Adding to 20", made->get_name());
    EXPECT_EQ(Exercise::E_Addition, made->get_type());
    EXPECT_EQ(15, made->get_number());
    auto again = reopen_after_kill();
    EXPECT_EQ(std::vector<std::string>{"Adding to 20"}, active_names(*again));
}

// The focused row of the table list is drawn as one row: no focus frame
// of a single cell stands between the tick and the number. Where the tick
// column meets the number column, the focused row has the colour of the
// rest of its inside (its own frame runs along its edges, left out).
TEST_F(EditorWindow, TheFocusedTableRowHasNoFrameBetweenTickAndNumber)
{
    ExerciseEditQt* editor = open_editor(-1);
    ASSERT_NE(nullptr, editor);
    WZSelectListQt& list = *editor->timesTablesList;
    const struct
    {
        const char* name;
        int column; // clicked first, then two rows down by the arrows
    } cases[] = {{"from a click on a number", 1}, {"from a click on a tick", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list of a new exercise starts at 0, so the row index equals the number shown: from
        // 7, two presses of Down reach row 9.
        const QRect seven = list.visualItemRect(list.topLevelItem(7));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(list.header()->sectionViewportPosition(c.column) + list.columnWidth(c.column) / 2,
                                 seven.center().y()));
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Down);
        QCoreApplication::processEvents();
        ASSERT_TRUE(list.hasFocus());
        // Many Qt styles draw the focus frame just when the window carries this attribute. Without
        // it a frame might not be drawn at all, and the test would pass without having looked at
        // one.
        list.window()->setAttribute(Qt::WA_KeyboardFocusChange);
        ASSERT_EQ(list.topLevelItem(9), list.currentItem());

        const QRect row = list.visualItemRect(list.currentItem());
        const QImage shown = list.viewport()->grab().toImage();
        // The grabbed image is in device pixels while the rectangles are in logical ones, so each
        // coordinate is multiplied: at a ratio of 2, x 40 is read at pixel 80.
        const qreal scale = shown.devicePixelRatio();
        const int seam = list.header()->sectionViewportPosition(1);
        for (int y = row.top() + 3; y <= row.bottom() - 3; ++y) {
            // The colour to match is taken anew for every line, 10 pixels in from the right edge,
            // so a background shaded from top to bottom doesn't count as a frame.
            const QRgb inside = shown.pixel(static_cast<int>((row.right() - 10) * scale), static_cast<int>(y * scale));
            // Looks at five pixels, from 3 left of the meeting line to 1 right of it, where a
            // frame around either cell would run.
            for (int x = seam - 3; x < seam + 2; ++x)
                ASSERT_EQ(inside, shown.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)))
                    << "a line at x " << x << ", y " << y << " (the columns meet at " << seam << ")";
        }
    }
}
