/*
 * Builds a dialog with two lists, exercises with a schedule box in each row and reminder times,
 * plus a hidden panel for typing one reminder. The lists are filled from the database in
 * update_display, which most slots call again once they have changed something, so the widgets
 * hold no data of their own beyond the selection and the time being typed. Exercise rows carry the
 * exercise's id, while reminder rows carry an index into the database's reminder vector, which is
 * valid only until that vector changes. Deletions go through a question box whose answer comes
 * back to a confirm slot with the id or index that was asked about. Errors are returned as far as
 * the slots, which handle them there.
 */
#include "app/qt/exerciselistqt.h"

#include "LibGui/qt/wzguideformqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wztimeselectqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "app/maths/mathsdb.h"
#include "app/qt/exerciseeditqt.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <ostream>

namespace {

const char* const C_GuidePage = "guide_exercise_list.html";

} // namespace

int ExerciseListQt::start_edit(MathsDB& db, QWidget* parent)
{
    auto* list = new ExerciseListQt(db, parent);
    WZ_RETURN_ON_WARN(WZWidgetMgrQt::embed(*list, false, false));
    return WZErrC_ok;
}

// The form must be built first, because set_defaults adds buttons to the strips and connects
// widgets that setup_form creates. The database is kept as a plain pointer and has to outlive the
// dialog.
ExerciseListQt::ExerciseListQt(MathsDB& db, QWidget* parent)
    : WZDialogQt(parent, Qt::WindowFlags())
    , m_db(&db)
    , m_editReminder(-1)
{
    setup_form();
    set_defaults(false);
}

// Nothing is deleted by hand: the widgets have Qt parents that lead up to this dialog and go with
// it, and the database is not owned here.
ExerciseListQt::~ExerciseListQt() = default;

void ExerciseListQt::setup_form()
{
    setObjectName("ExerciseListQt");
    setWindowTitle("Exercise List");
    resize(351, 450);
    setWindowIcon(QIcon(":/WazeloMathsImages/images/original/WazeloMaths.png"));
    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName("verticalLayout_2");
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout_2->addWidget(mButtonBox);
    // Integration: the guide panel (WZGuideFormQt) takes this place.
    guideForm = new WZGuideFormQt(this);
    guideForm->setObjectName("guideForm");
    guideForm->setMaximumHeight(200);
    verticalLayout_2->addWidget(guideForm);

    frame = raised_panel(new QFrame(this), "frame");
    verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(10);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    exerciseList = new WZTreeWidgetQt(frame);
    exerciseList->setObjectName("exerciseList");
    exerciseList->setColumnCount(2);
    exerciseList->setHeaderLabels({"Exercise", "Schedule"});
    exerciseList->setIndentation(10);
    exerciseList->setRootIsDecorated(false);
    exerciseList->setItemsExpandable(false);
    exerciseList->setAllColumnsShowFocus(true);
    exerciseList->setExpandsOnDoubleClick(false);
    // The schedule boxes keep their width and the names take the rest, so
    // that the Schedule column is always in view, also with no exercises.
    exerciseList->header()->setStretchLastSection(false);
    exerciseList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    exerciseList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    exerciseList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalLayout->addWidget(exerciseList);
    reminderList = new WZTreeWidgetQt(frame);
    reminderList->setObjectName("reminderList");
    reminderList->setColumnCount(1);
    reminderList->setHeaderLabels({"Session Reminders"});
    verticalLayout->addWidget(reminderList);
    reminderGroup = new QGroupBox("Add New Reminder", frame);
    reminderGroup->setObjectName("reminderGroup");
    verticalLayout_3 = new QVBoxLayout(reminderGroup);
    verticalLayout_3->setObjectName("verticalLayout_3");
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(12, 0, 12, 0);
    // Made without a parent: addLayout further down hands it to verticalLayout_3, which then owns
    // it together with its spacer.
    reminderLayout = new QHBoxLayout();
    reminderLayout->setObjectName("reminderLayout");
    reminderField = new WZTimeSelectQt(reminderGroup);
    reminderField->setObjectName("reminderField");
    reminderField->setMinimumWidth(150);
    reminderField->setInputMethodHints(Qt::ImhNone);
    reminderLayout->addWidget(reminderField);
    reminderLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelReminderButton = new QPushButton(reminderGroup);
    cancelReminderButton->setObjectName("cancelReminderButton");
    cancelReminderButton->setIcon(QIcon(":/LibGui/images/32/Delete.png"));
    cancelReminderButton->setIconSize(QSize(24, 24));
    cancelReminderButton->setFlat(true);
    cancelReminderButton->setMaximumWidth(32);
    reminderLayout->addWidget(cancelReminderButton);
    addReminderButton = new QPushButton(reminderGroup);
    addReminderButton->setObjectName("addReminderButton");
    addReminderButton->setIcon(QIcon(":/WazeloMathsImages/images/32/Tick.png"));
    addReminderButton->setIconSize(QSize(24, 24));
    addReminderButton->setFlat(true);
    addReminderButton->setMaximumWidth(40);
    reminderLayout->addWidget(addReminderButton);
    verticalLayout_3->addLayout(reminderLayout);
    verticalLayout->addWidget(reminderGroup);
    verticalLayout_2->addWidget(frame);

    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout_2->addWidget(buttonBox);
    // Connects the on_<object name>_<signal> slots of the two lists. It looks children up by
    // object name, so it has to run after the lists exist and are named; renaming a list without
    // its slots silently breaks the connection.
    QMetaObject::connectSlotsByName(this);
}

void ExerciseListQt::set_defaults(bool all)
{
    if (all)
        WZDialogQt::set_defaults(true);
    m_editReminder = -1;
    buttonBox->set_link(mButtonBox);
    buttonBox->add_close(SLOT(close_pressed()), "Close this dialog.", true, this);
    buttonBox->add_button("", ":/WazeloMathsImages/images/32/Schedule.png",
                          "Add a reminder for a Wazelo Maths session.", true, false, SLOT(add_reminder()), "", this);
    buttonBox->add_delete(SLOT(delete_pressed()), "Delete the selected exercise.", true, this);
    buttonBox->add_edit(SLOT(edit_pressed()), "Edit the selected exercise.", false, this);
    buttonBox->add_add(SLOT(add_pressed()), "Add a new exercise.", false, this);
    buttonBox->add_help(*this, "SetExercise.html", "This window lets you add and edit exercises.");
    // These two slots do not follow the naming pattern that connectSlotsByName looks for, so they
    // are connected by hand.
    connect(addReminderButton, &QPushButton::clicked, this, &ExerciseListQt::confirm_reminder);
    connect(cancelReminderButton, &QPushButton::clicked, this, &ExerciseListQt::cancel_reminder);
    connect(this, &WZDialogQt::reject_dialog, this, &ExerciseListQt::close_pressed, Qt::UniqueConnection);
    reminderGroup->hide();
    reminderField->set_seconds(false);
    const WZTimeSelectQt::Form& time = reminderField->form();
    // The filter goes on the single fields inside the time selector, since a key press is
    // delivered to the field that has the focus. A field the selector does not have is skipped.
    for (QWidget* field : {time.hoursField, time.minutesField, time.secondsField})
        if (field != nullptr)
            field->installEventFilter(this);
    WZButtonBoxQt::mark_focus(*addReminderButton);
    WZButtonBoxQt::mark_focus(*cancelReminderButton);
    reminderList->m_colSpec.set_widget(true, false, false, 100, 10000, true, true, 0, 10000);
}

void ExerciseListQt::dump(std::ostream& os, int indent) const
{
    WZDump d("ExerciseListQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const ExerciseListQt& list)
{
    list.dump(os, 0);
    return os;
}

void ExerciseListQt::show_guide(bool show)
{
    guideForm->setProperty("page", show ? C_GuidePage : "");
    // Shown by the guide itself, which stays hidden without its page.
    if (show)
        wzhandle_error(WZ_CATCH_VALUE(guideForm->initialise(C_GuidePage, false)), 2);
    else
        guideForm->hide();
}

// A reminder is stored as the time since midnight, so it is added to the start of today to get a
// date that can be formatted. A reminder of 27000 seconds, for example, becomes half past seven
// today. The index is not checked here; callers must pass one that lies within the reminders.
std::string ExerciseListQt::reminder_text(int index, const std::string& format) const
{
    const WZDate today = WZDateUtils::start_day(WZDateUtils::now());
    return (today + m_db->get_reminders()[index]).to_string(format);
}

// Rebuilds both lists from the database. The guide depends on the count of all exercises,
// including inactive ones that the loop below leaves out, so a database holding only inactive
// exercises shows neither rows nor the guide.
int ExerciseListQt::update_display()
{
    WZ_RETURN_ON_WARN(reminderField->update_display());
    show_guide(m_db->get_nexercises() == 0);
    WZ_RETURN_ON_WARN(m_db->update());

    exerciseList->start_refill();
    int widestBox = 0;
    for (int i = 0; i < m_db->get_nexercises(); ++i) {
        const Exercise* exercise = m_db->get_exercise_no(i);
        if (exercise == nullptr || !exercise->get_active())
            continue;
        QTreeWidgetItem* item = exerciseList->add(exercise->get_ids(-1), wz_short_text(exercise->get_name()));
        auto* box = new QComboBox(this);
        // Filled and set to the current schedule before the signal is connected below. Connected
        // earlier, loading the box would run schedule_changed and journal a change that nobody
        // made.
        WZ_RETURN_ON_WARN(load_combo(box, Exercise::get_schedules(), exercise->get_schedule()));
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // schedule_changed finds the exercise through this id. The row number would not do, as
        // inactive exercises are skipped and rows therefore differ from database positions.
        box->setProperty("ID", exercise->get_id());
        widestBox = std::max(widestBox, box->sizeHint().width());
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ExerciseListQt::schedule_changed);
        exerciseList->setItemWidget(item, 1, box);
    }
    WZ_RETURN_ON_WARN(exerciseList->complete_refill());
    // An empty table has no row to show the keys on: no Tab stop, and the
    // keys it held go on to the next control.
    const bool empty = exerciseList->topLevelItemCount() == 0;
    exerciseList->setFocusPolicy(empty ? Qt::NoFocus : Qt::StrongFocus);
    if (empty && exerciseList->hasFocus())
        take_focus();
    fit_schedule_column(widestBox);

    reminderList->start_refill();
    const int reminders = static_cast<int>(m_db->get_reminders().size());
    // The row's id is the reminder's index in the vector. The edit and delete slots use it
    // directly, so the rows must be refilled after any change to the order or number of reminders.
    for (int e = 0; e < reminders; ++e)
        reminderList->add(WZId(e, -1, -1), reminder_text(e, "%t"));
    WZ_RETURN_ON_WARN(reminderList->complete_refill());
    reminderList->setVisible(reminderList->topLevelItemCount() > 0);
    return WZErrC_ok;
}

void ExerciseListQt::fit_schedule_column(int widestBox)
{
    // The refill lets the last column stretch over whatever the names leave,
    // which can be less than a schedule box needs: the box then ran past the
    // list's right edge. The boxes keep the width they ask for and the names
    // take the rest, so every box and the whole header stay in view.
    QHeaderView* header = exerciseList->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    // With no exercises widestBox is 0 and the header's own width decides. With boxes of 90 and
    // 120 pixels and a header needing 80, the column gets 120.
    exerciseList->setColumnWidth(1, std::max(widestBox, header->sectionSizeHint(1)));
}

// A result of 2 or more from the error handler counts as failure here: the refresh is then skipped
// and the lists stay as they were.
void ExerciseListQt::journal_and_refresh(const std::string& operation)
{
    if (wzhandle_error(WZ_CATCH_VALUE(m_db->complete_operation(operation)), 2) >= 2)
        return;
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

// Together with its counterpart below this keeps a selection in at most one list, so that Edit and
// Delete have one clear target. Only a non-empty selection clears the other list; if that clearing
// signals in turn, the other slot finds nothing selected and stops, so the two do not chase each
// other.
void ExerciseListQt::on_exerciseList_itemSelectionChanged()
{
    exerciseList->update_selection();
    if (exerciseList->m_selected.size() != 0)
        reminderList->clear_selection();
}

void ExerciseListQt::on_reminderList_itemSelectionChanged()
{
    reminderList->update_selection();
    if (reminderList->m_selected.size() != 0)
        exerciseList->clear_selection();
}

void ExerciseListQt::open_editor(int exerciseId, bool refresh)
{
    if (wzhandle_error(WZ_CATCH_VALUE(ExerciseEditQt::start_edit(*m_db, exerciseId, this)), 2) >= 2 || !refresh)
        return;
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void ExerciseListQt::add_pressed()
{
    open_editor(-1, true);
}

void ExerciseListQt::on_exerciseList_itemActivated(QTreeWidgetItem* item, int)
{
    const int id = exerciseList->get_item_id(item).m_id;
    if (id >= 0)
        open_editor(id, true);
    else
        wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

// The exercise list is asked first and the reminders only when it has no selected id. With nothing
// selected in either list, nothing happens.
void ExerciseListQt::edit_pressed()
{
    const int id = exerciseList->m_selected.first_id();
    if (id >= 0) {
        open_editor(id, false);
        return;
    }
    const int reminder = reminderList->m_selected.first_id();
    if (reminder >= 0)
        wzhandle_error(WZ_CATCH_VALUE(edit_reminder(reminder)), 2);
}

// One slot serves the boxes of all rows, so sender() tells which one changed; called directly
// rather than by a signal, it does nothing. The schedule comes from the chosen entry's data, not
// from its position. There is no refresh here: the box already shows the choice, and
// update_display would build new boxes while this one's signal is still being handled.
void ExerciseListQt::schedule_changed(int index)
{
    auto* box = qobject_cast<QComboBox*>(sender());
    if (box == nullptr)
        return;
    Exercise* exercise = m_db->get_exercise_id(box->property("ID").toInt());
    if (exercise == nullptr)
        return;
    exercise->set_schedule(box->itemData(index).toInt());
    wzhandle_error(WZ_CATCH_VALUE(m_db->complete_operation("Change schedule")), 2);
}

// Only asks; the deletion happens in the confirm slots. The id or index travels with the question,
// so the answer applies to what was asked about even if the selection has moved since.
void ExerciseListQt::delete_pressed()
{
    const int id = exerciseList->m_selected.first_id();
    if (id >= 0) {
        const Exercise* exercise = m_db->get_exercise_id(id);
        if (exercise != nullptr)
            WZMessageBoxQt::question(exerciseList->m_selected[0], this, &ExerciseListQt::confirm_delete,
                                     "Delete Exercise",
                                     "Are you sure you want to delete " + wz_short_text(exercise->get_name()) + "?",
                                     WZMessageBox::C_Yes, WZMessageBox::C_No, this);
        return;
    }
    const int reminder = reminderList->m_selected.first_id();
    if (reminder >= 0 && reminder < static_cast<int>(m_db->get_reminders().size()))
        WZMessageBoxQt::question(WZId(reminder, -1, -1), this, &ExerciseListQt::confirm_delete_reminder,
                                 "Delete Reminder",
                                 "Are you sure you want to delete the " + reminder_text(reminder, "%C") + " reminder?",
                                 WZMessageBox::C_Yes, WZMessageBox::C_No, this);
}

void ExerciseListQt::confirm_delete(std::string option, WZId id)
{
    if (option == WZMessageBox::C_Yes) {
        if (wzhandle_error(WZ_CATCH_VALUE(m_db->delete_exercise(id.m_id)), 2) >= 2)
            return;
    }
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

// The index is checked again because the reminders may have become fewer since the question was
// put. Any answer but Yes, or an index out of range, only refreshes.
void ExerciseListQt::confirm_delete_reminder(std::string option, WZId id)
{
    if (option == WZMessageBox::C_Yes && id.m_id >= 0 && id.m_id < static_cast<int>(m_db->get_reminders().size())) {
        std::vector<WZDuration>& reminders = m_db->edit_reminders();
        reminders.erase(reminders.begin() + id.m_id);
        journal_and_refresh("Delete reminder");
        return;
    }
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

// The database is updated before the planning is journalled, so that the journal gets the updated
// state. Each error is handled on its own, and the dialog closes even when a step fails.
void ExerciseListQt::close_pressed()
{
    wzhandle_error(WZ_CATCH_VALUE(m_db->update()), 2);
    wzhandle_error(WZ_CATCH_VALUE(m_db->journal_planning()), 2);
    dialog_done(WZErrC_ok, false);
}

void ExerciseListQt::add_reminder()
{
    wzhandle_error(WZ_CATCH_VALUE(edit_reminder(-1)), 2);
}

void ExerciseListQt::on_reminderList_itemActivated(QTreeWidgetItem* item, int)
{
    const int index = reminderList->get_item_id(item).m_id;
    if (index >= 0 && index < static_cast<int>(m_db->get_reminders().size()))
        wzhandle_error(WZ_CATCH_VALUE(edit_reminder(index)), 2);
}

int ExerciseListQt::edit_reminder(int index)
{
    reminderGroup->show();
    const bool existing = index >= 0 && index < static_cast<int>(m_db->get_reminders().size());
    // A new reminder starts one second beyond a full day, outside the range confirm_reminder
    // accepts, so this start value does not count as a time of day.
    reminderField->set_duration(existing ? m_db->get_reminders()[index] : WZDuration(WZDate::C_DaySecs + 1));
    m_editReminder = index;
    reminderField->set_focus();
    return WZErrC_ok;
}

// Stores the typed time according to m_editReminder: an existing index is overwritten and -1
// appends. A value outside one day, from midnight up to but not including the next, means no time,
// and for an existing reminder that deletes it.
void ExerciseListQt::confirm_reminder()
{
    const WZDuration time = reminderField->get_duration();
    std::vector<WZDuration>& reminders = m_db->edit_reminders();
    // Worked out before the vector changes, because appending or erasing alters the size it is
    // compared with, and the operation's name is chosen from it afterwards.
    const bool existing = m_editReminder >= 0 && m_editReminder < static_cast<int>(reminders.size());
    const char* operation = "Change reminder";
    if (time >= WZDuration(0) && time < WZDuration(WZDate::C_DaySecs)) {
        if (existing)
            reminders[m_editReminder] = time;
        else if (m_editReminder == -1)
            reminders.push_back(time);
        if (!existing)
            operation = "Add reminder";
    } else if (existing) {
        reminders.erase(reminders.begin() + m_editReminder);
        operation = "Delete reminder";
    }
    // Sorting can move reminders to other indexes. With 8:00 and 18:00, changing index 0 to 20:00
    // leaves 18:00 at index 0 and 20:00 at index 1, so the rows need the refresh that follows.
    std::stable_sort(reminders.begin(), reminders.end());
    reminderGroup->hide();
    journal_and_refresh(operation);
}

// Acts only while the reminder panel is visible. Returning true ends the event's handling; every
// other event goes on to the base class.
bool ExerciseListQt::eventFilter(QObject* watched, QEvent* event)
{
    // Taken here: passed on, the key would reach the dialog, whose default
    // button it presses.
    if (event->type() == QEvent::KeyPress && reminderGroup->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            confirm_reminder();
            return true;
        }
    }
    return WZDialogQt::eventFilter(watched, event);
}

// Hides the panel and forgets the index without touching the reminders, so the typed time is
// dropped and nothing is journalled here.
void ExerciseListQt::cancel_reminder()
{
    reminderGroup->hide();
    m_editReminder = -1;
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}
