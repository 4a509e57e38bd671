/*
 * Edits one exercise in a dialog, working on a private copy until OK is pressed. Each control's
 * slot writes its value into m_exercise, derives the name or the number of questions where needed,
 * and calls changed, which shows the whole copy again through update_display. OK reads the
 * controls once more, checks the result and either overwrites the stored exercise or adds a new
 * one and retires the old. Cancel just closes the dialog, so the database is not touched before
 * OK.
 */
#include "app/qt/exerciseeditqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzselectlistqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "app/maths/mathsdb.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <ostream>

namespace {

// The types whose questions come from ticked numbers; for these the tick list is shown and a
// change of type resets the number of questions.
bool uses_tables(int type)
{
    return type == Exercise::E_TimesTables || type == Exercise::E_Division;
}

// Nothing divides by 0: a division exercise never keeps it as a divisor.
void drop_zero_divisor(Exercise& exercise)
{
    if (exercise.get_type() == Exercise::E_Division && exercise.value_used(0))
        exercise.set_value(0, false);
}

const char* range_text(int type)
{
    switch (type) {
    case Exercise::E_TimesTables:
        return "Multiply between";
    case Exercise::E_Division:
        return "Division by numbers between";
    case Exercise::E_Subtraction:
        return "Subtracting from numbers between";
    // Also reached by types without a range of their own, such as repeat-incorrect, for which
    // update_display hides the label.
    default:
        return "Addition between";
    }
}

} // namespace

int ExerciseEditQt::start_edit(MathsDB& db, int exerciseId, QWidget* parent)
{
    // A negative id asks for a new exercise and gives the editor a null pointer, which ok_pressed
    // later takes as "add".
    Exercise* exercise = exerciseId < 0 ? nullptr : db.get_exercise_id(exerciseId);
    auto* editor = new ExerciseEditQt(db, exercise, parent);
    WZ_RETURN_ON_WARN(WZWidgetMgrQt::embed(*editor, false, false));
    return WZErrC_ok;
}

ExerciseEditQt::ExerciseEditQt(MathsDB& db, Exercise* exercise, QWidget* parent)
    : WZDialogQt(parent, Qt::WindowFlags())
    , m_db(&db)
    , m_stored(exercise)
    , m_autoName(false)
{
    // The widgets must exist before set_defaults, which fills the button boxes and connects the
    // list.
    setup_form();
    set_defaults(false);
    if (m_stored != nullptr) {
        // A copy, so that edits and the dropped zero below reach the stored exercise only through
        // OK. Without a stored one, m_exercise stays as its own constructor left it.
        m_exercise = *m_stored;
        drop_zero_divisor(m_exercise);
    }
}

ExerciseEditQt::~ExerciseEditQt() = default;

void ExerciseEditQt::setup_form()
{
    setObjectName("ExerciseEditQt");
    setWindowTitle("Exercise Edit");
    resize(402, 690);
    setWindowIcon(QIcon(":/WazeloMathsImages/images/original/WazeloMaths.png"));
    setStyleSheet("QDialog#ExerciseEditQt { background: white; }");
    outerLayout = new QVBoxLayout(this);
    outerLayout->setObjectName("outerLayout");
    outerLayout->setSpacing(0);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    outerLayout->addWidget(mButtonBox);
    innerLayout = new QVBoxLayout();
    innerLayout->setObjectName("innerLayout");
    innerLayout->setSpacing(10);
    innerLayout->setContentsMargins(10, 10, 10, 10);

    auto* typeLayout = new QHBoxLayout();
    typeLabel = new QLabel("Exercise Type", this);
    typeLabel->setObjectName("typeLabel");
    typeCombo = new QComboBox(this);
    typeCombo->setObjectName("typeCombo");
    typeCombo->setToolTip("Choose between multiplication and addition.");
    typeLayout->addWidget(typeLabel);
    typeLayout->addWidget(typeCombo);
    innerLayout->addLayout(typeLayout);

    timesTablesList = new WZSelectListQt(this);
    timesTablesList->setObjectName("timesTablesList");
    timesTablesList->setColumnCount(2);
    timesTablesList->setHeaderLabels({"Active", "Times Tables"});
    timesTablesList->setToolTip("Which times tables will be tested.");
    // The stretch of 100 stands against 1 for the spacer at the bottom: a visible list takes
    // nearly all the spare height, and when it is hidden the spacer takes it and keeps the fields
    // together at the top.
    innerLayout->addWidget(timesTablesList, 100);

    gridLayout = new QGridLayout();
    gridLayout->setObjectName("gridLayout");
    nameLabel = new QLabel("Label", this);
    nameLabel->setObjectName("nameLabel");
    nameLayout = new QHBoxLayout();
    nameLayout->setObjectName("nameLayout");
    nameLayout->setSpacing(1);
    nameField = new QLineEdit(this);
    nameField->setObjectName("nameField");
    nameField->setToolTip("This is how the exercise will be shown on the main page.");
    resetButton = new QPushButton(this);
    resetButton->setObjectName("resetButton");
    resetButton->setIcon(QIcon(":/WazeloMathsImages/images/16/Undo.png"));
    nameLayout->addWidget(nameField);
    nameLayout->addWidget(resetButton);
    gridLayout->addWidget(nameLabel, 0, 0);
    gridLayout->addLayout(nameLayout, 0, 1);

    rangeLabel = new QLabel("Between", this);
    rangeLabel->setObjectName("rangeLabel");
    rangeLabel->setWordWrap(true);
    betweenLayout = new QHBoxLayout();
    betweenLayout->setObjectName("betweenLayout");
    minimumField = new QSpinBox(this);
    minimumField->setObjectName("minimumField");
    minimumField->setRange(0, 99);
    minimumField->setToolTip("The lowest number it will multiply/add to.");
    maximumLabel = new QLabel("and", this);
    maximumLabel->setObjectName("maximumLabel");
    maximumField = new QSpinBox(this);
    maximumField->setObjectName("maximumField");
    maximumField->setRange(0, 99);
    maximumField->setToolTip("The highest number it will add/multiply to.");
    betweenLayout->addWidget(minimumField);
    betweenLayout->addWidget(maximumLabel);
    betweenLayout->addWidget(maximumField);
    gridLayout->addWidget(rangeLabel, 1, 0);
    gridLayout->addLayout(betweenLayout, 1, 1);

    sequenceLabel = new QLabel("Order", this);
    sequenceLabel->setObjectName("sequenceLabel");
    sequenceCombo = new QComboBox(this);
    sequenceCombo->setObjectName("sequenceCombo");
    sequenceCombo->setToolTip("Are the questions random or in order.");
    gridLayout->addWidget(sequenceLabel, 2, 0);
    gridLayout->addWidget(sequenceCombo, 2, 1);

    numberLabel = new QLabel("Number of Questions", this);
    numberLabel->setObjectName("numberLabel");
    numberLabel->setWordWrap(true);
    numberField = new QSpinBox(this);
    numberField->setObjectName("numberField");
    // Zero can be entered on purpose: on_numberField_valueChanged turns it into the exercise's
    // standard number.
    numberField->setRange(0, 999);
    numberField->setToolTip("How manu questions will be asked in the exercise.");
    gridLayout->addWidget(numberLabel, 3, 0);
    gridLayout->addWidget(numberField, 3, 1);
    innerLayout->addLayout(gridLayout);
    innerLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    innerLayout->setStretch(innerLayout->count() - 1, 1);
    outerLayout->addLayout(innerLayout);

    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    outerLayout->addWidget(buttonBox);
    // Connects the on_<object name>_<signal> slots by the object names set above. It must come
    // after the widgets are created and named, and renaming a widget without its slot cuts the
    // connection although the code still compiles.
    QMetaObject::connectSlotsByName(this);
}

void ExerciseEditQt::set_defaults(bool all)
{
    if (all)
        WZDialogQt::set_defaults(true);
    buttonBox->set_link(mButtonBox);
    buttonBox->add_okcancel(this, &ExerciseEditQt::ok_pressed, this, &ExerciseEditQt::cancel_pressed);
    buttonBox->add_help(*this, "SetExercise.html", "This window lets you edit the details of an exercise.");
    m_autoName = false;
    // Queued: the slot refills the list that sends the signal.
    connect(
        timesTablesList, &WZTreeWidgetQt::id_ticked, this,
        [this](WZId id, bool ticked) { table_checked(id.m_id, ticked); }, Qt::QueuedConnection);
    if (WZWindow::is_mobile())
        for (QSpinBox* box : {minimumField, maximumField, numberField})
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
}

void ExerciseEditQt::dump(std::ostream& os, int indent) const
{
    WZDump d("ExerciseEditQt", os, indent);
    d.write_heading("m_exercise");
    m_exercise.dump(os, indent + 1);
    d.add_entry("m_autoName", m_autoName ? "true" : "false");
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const ExerciseEditQt& editor)
{
    editor.dump(os, 0);
    return os;
}

int ExerciseEditQt::set_range_label()
{
    rangeLabel->setText(range_text(m_exercise.get_type()));
    return WZErrC_ok;
}

// Shows m_exercise in all the controls. Name and numbers are set with signals blocked, since their
// slots would write back into m_exercise and call this method again.
int ExerciseEditQt::update_display()
{
    WZ_RETURN_ON_WARN(load_combo(typeCombo, Exercise::get_types(), m_exercise.get_type()));
    {
        const QSignalBlocker blocker(nameField);
        const QString name = QString::fromStdString(m_exercise.get_name());
        // Setting the text moves the cursor to the end, so an unchanged name is left alone and the
        // user can type in the middle of it.
        if (nameField->text() != name)
            nameField->setText(name);
    }
    // Decides whether later changes may rewrite the name: an empty or generated one follows the
    // settings, a name of the user's own stays. The slots use this value from before their change,
    // because afterwards generate_name may already give a different text.
    m_autoName = m_exercise.get_name().empty() || m_exercise.get_name() == m_exercise.generate_name();
    set_range_label();
    // Repeat-incorrect takes its questions from the wrong answers, so it has no numbers to choose
    // between.
    const bool range = m_exercise.get_type() != Exercise::E_RepeatIncorrect;
    for (QWidget* w : std::initializer_list<QWidget*>{minimumField, maximumField, rangeLabel, maximumLabel})
        w->setVisible(range);
    for (QWidget* w : std::initializer_list<QWidget*>{nameField, resetButton, numberField, sequenceCombo})
        w->setEnabled(true);
    const std::pair<QSpinBox*, int> values[] = {{minimumField, m_exercise.get_minimum()},
                                                {maximumField, m_exercise.get_maximum()},
                                                {numberField, m_exercise.get_number()}};
    for (const auto& value : values) {
        // Unblocked, showing the minimum would run its slot, which sets the standard number: an
        // exercise stored with 30 questions would lose that 30 merely by being displayed.
        const QSignalBlocker blocker(value.first);
        value.first->setValue(value.second);
    }
    WZ_RETURN_ON_WARN(load_combo(sequenceCombo, Exercise::get_sequences(), m_exercise.get_sequence()));
    if (uses_tables(m_exercise.get_type())) {
        timesTablesList->show();
        // The refill makes new rows: the keyboard's place in the list is
        // kept, so that Space after Space ticks the same row.
        const int current = timesTablesList->indexOfTopLevelItem(timesTablesList->currentItem());
        // The current row's index has to be read before this, as the refill replaces the rows.
        // With no current row the index is -1, topLevelItem gives null for it, and the step after
        // the refill is skipped.
        timesTablesList->start_refill();
        std::vector<int> ticked;
        // Division by 0 is no question: its list starts at 1.
        for (int number = m_exercise.get_type() == Exercise::E_Division ? 1 : 0; number < 20; ++number) {
            const bool used = m_exercise.value_used(number);
            if (used)
                ticked.push_back(number);
            timesTablesList->add(WZId(number, -1, -1), wz_int_to_string(number), used);
        }
        timesTablesList->set_selected(ticked);
        WZ_RETURN_ON_WARN(timesTablesList->complete_refill());
        if (QTreeWidgetItem* row = timesTablesList->topLevelItem(current))
            timesTablesList->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    } else {
        timesTablesList->hide();
    }
    return WZErrC_ok;
}

void ExerciseEditQt::changed()
{
    // Slots have no caller to return a status to, so a failed display is reported here.
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void ExerciseEditQt::table_checked(int number, bool checked)
{
    // The list offers no 0 for division, but ticks arrive queued, so one made on 0 could still
    // come in after the type has changed.
    if (number == 0 && m_exercise.get_type() == Exercise::E_Division)
        checked = false;
    m_exercise.set_value(number, checked);
    // Uses the flag from the last display: a name of the user's own survives the tick, a generated
    // one is made again from the new set of tables.
    if (m_autoName)
        m_exercise.set_name(m_exercise.generate_name());
    // Each tick replaces the number of questions, even one the user typed, as the standard number
    // follows the exercise's settings.
    m_exercise.set_number(m_exercise.standard_number());
    changed();
}

void ExerciseEditQt::on_typeCombo_currentIndexChanged(int index)
{
    // The type is kept as the entry's data, so the order of the entries in the combo does not
    // matter.
    m_exercise.set_type(typeCombo->itemData(index).toInt());
    // Comes before the number and the name are derived, so that both are worked out without the
    // dropped 0.
    drop_zero_divisor(m_exercise);
    if (uses_tables(m_exercise.get_type()))
        m_exercise.set_number(m_exercise.standard_number());
    // Unlike the other settings, a new type replaces even a name the user typed, since it was
    // given to a different kind of exercise.
    m_exercise.set_name(m_exercise.generate_name());
    changed();
}

void ExerciseEditQt::on_nameField_textChanged(const QString& text)
{
    // Clearing the field makes the name count as automatic again, so the next tick or new maximum
    // fills it in.
    m_exercise.set_name(text.toStdString());
    changed();
}

void ExerciseEditQt::on_resetButton_pressed()
{
    // The display that follows finds the name equal to the generated one and lets it follow the
    // settings again.
    m_exercise.set_name(m_exercise.generate_name());
    changed();
}

void ExerciseEditQt::on_minimumField_valueChanged(int value)
{
    m_exercise.set_minimum(value);
    m_exercise.set_number(m_exercise.standard_number());
    changed();
}

void ExerciseEditQt::on_maximumField_valueChanged(int value)
{
    m_exercise.set_maximum(value);
    if (m_autoName)
        m_exercise.set_name(m_exercise.generate_name());
    m_exercise.set_number(m_exercise.standard_number());
    changed();
}

void ExerciseEditQt::on_numberField_valueChanged(const QString& text)
{
    const int number = text.toInt();
    // Text that is empty, zero or no number gives the standard number, while "25" gives 25. The
    // display that follows puts the outcome back into the field.
    m_exercise.set_number(text.isEmpty() || number == 0 ? m_exercise.standard_number() : number);
    changed();
}

void ExerciseEditQt::on_sequenceCombo_currentIndexChanged(int index)
{
    m_exercise.set_sequence(sequenceCombo->itemData(index).toInt());
    if (m_autoName)
        m_exercise.set_name(m_exercise.generate_name());
    changed();
}

void ExerciseEditQt::ok_pressed()
{
    // Takes every field from its control again, so that what is checked and stored is what the
    // user sees.
    m_exercise.set_type(typeCombo->currentData().toInt());
    m_exercise.set_name(nameField->text().toStdString());
    m_exercise.set_minimum(minimumField->value());
    m_exercise.set_maximum(maximumField->value());
    m_exercise.set_number(numberField->value());
    m_exercise.set_sequence(sequenceCombo->currentData().toInt());
    std::string message;
    // A failed check leaves the dialog open with the entries intact, and nothing has been stored
    // yet.
    if (!m_exercise.sanity_check(message)) {
        WZMessageBoxQt::information("Exercise Problem", message, this);
        return;
    }
    // Earlier runs refer to their exercise by id, so rewriting it would change what they appear to
    // have practised. An exercise that is no longer equivalent and has runs is therefore replaced
    // by a new one; without runs, or while still equivalent, it is overwritten in place. The null
    // test comes first because the rest reads m_stored.
    const bool makeNew = m_stored == nullptr
                         || (!m_exercise.equivalent(*m_stored) && m_db->exercise_referenced(m_stored->get_id()));
    int result = WZErrC_ok;
    if (!makeNew) {
        *m_stored = m_exercise;
        m_stored->mark_changed(WZ_HERE, true);
        result = WZ_CATCH_VALUE(m_db->complete_operation("Edit exercise"));
    } else {
        // The parent changed an exercise: the new one and the retired old
        // one are one step, named after the change.
        const char* operation = m_stored != nullptr ? "Edit exercise" : "Add exercise";
        // Hands over a separate heap copy, since m_exercise goes away with the dialog.
        result = WZ_CATCH_VALUE(m_db->add_exercise(new Exercise(m_exercise)));
        // The old exercise goes only after the new one was added, so a failed add leaves it in
        // use. It has runs whenever this point is reached, so delete_exercise keeps it as
        // inactive.
        if (!iswzwarn(result) && m_stored != nullptr)
            result = WZ_CATCH_VALUE(m_db->delete_exercise(m_stored->get_id(), operation));
        if (!iswzwarn(result))
            result = WZ_CATCH_VALUE(m_db->complete_operation(operation));
    }
    // After a reported failure the dialog stays open, so the entries are not lost.
    if (wzhandle_error(result, 2) >= 2)
        return;
    dialog_done(WZErrC_ok, false);
}

void ExerciseEditQt::cancel_pressed()
{
    dialog_done(WZErrC_okCancel, false);
}
