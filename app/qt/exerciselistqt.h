#pragma once

#include "LibGui/qt/wzdialogqt.h"
#include "LibObject/object/wzid.h"

#include <iosfwd>
#include <string>

class MathsDB;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QTreeWidgetItem;
class QVBoxLayout;
class WZButtonBoxQt;
class WZGuideFormQt;
class WZTimeSelectQt;
class WZTreeWidgetQt;

// The exercises with their schedules, and the reminder times of day. Adds,
// edits (in the exercise editor) and deletes exercises, and keeps the
// reminders sorted. Every change is journalled at once, so that a kill
// right after it loses nothing; every refresh and closing re-plan the
// current session.
class ExerciseListQt : public WZDialogQt
{
    Q_OBJECT

public:
    // The dialog's slots take std::string under this name, as the answer
    // signals of the question boxes do.
    using string = std::string;

    static int start_edit(MathsDB& db, QWidget* parent);

    ExerciseListQt(MathsDB& db, QWidget* parent);
    ~ExerciseListQt() override;
    void set_defaults(bool all);

    void dump(std::ostream& os, int indent) const override;
    int update_display() override;
    int edit_reminder(int index);

    int editing_reminder() const { return m_editReminder; }

    // The form.
    QVBoxLayout* verticalLayout_2;
    WZButtonBoxQt* mButtonBox;
    // Integration: becomes the guide panel (WZGuideFormQt) once it lands.
    WZGuideFormQt* guideForm;
    QFrame* frame;
    QVBoxLayout* verticalLayout;
    WZTreeWidgetQt* exerciseList;
    WZTreeWidgetQt* reminderList;
    QGroupBox* reminderGroup;
    QVBoxLayout* verticalLayout_3;
    QHBoxLayout* reminderLayout;
    WZTimeSelectQt* reminderField;
    QPushButton* cancelReminderButton;
    QPushButton* addReminderButton;
    WZButtonBoxQt* buttonBox;

public slots:
    void on_exerciseList_itemSelectionChanged();
    void on_exerciseList_itemActivated(QTreeWidgetItem* item, int column);
    void schedule_changed(int index);
    void on_reminderList_itemSelectionChanged();
    void on_reminderList_itemActivated(QTreeWidgetItem* item, int column);
    void add_pressed();
    void edit_pressed();
    void delete_pressed();
    void confirm_delete(std::string option, WZId id);
    void confirm_delete_reminder(std::string option, WZId id);
    void close_pressed();
    void add_reminder();
    void cancel_reminder();
    void confirm_reminder();

protected:
    // Return in the time's fields confirms the time, as the tick does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setup_form();
    // Shows the guide page while the database has no exercise.
    void show_guide(bool show);
    // Gives the schedule column the width of its widest box (or of its
    // header) and the names the rest of the list's width.
    void fit_schedule_column(int widestBox);
    // Journals the change just made as the named step that undo takes
    // back, then refreshes; errors end here.
    void journal_and_refresh(const std::string& operation);
    // Opens the editor on an exercise (-1: a new one); refreshes after
    // unless the opening failed or `refresh` is false.
    void open_editor(int exerciseId, bool refresh);
    std::string reminder_text(int index, const std::string& format) const;

    MathsDB* m_db;
    int m_editReminder;
};

std::ostream& operator<<(std::ostream& os, const ExerciseListQt& list);
