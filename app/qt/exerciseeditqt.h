#pragma once

#include "LibGui/qt/wzdialogqt.h"
#include "app/maths/exercise.h"

#include <iosfwd>

class MathsDB;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class WZButtonBoxQt;
class WZSelectListQt;

// Creates an exercise or changes one: type, tables, name, range, order and
// number of questions. It works on a copy and touches the database only on
// Ok; an edit that changes the question set of an exercise with recorded
// runs is stored as a new exercise and the old one is retired.
//
// The name follows the other fields (the generated name) until the user
// types one of their own; the number of questions follows the tables and
// the range.
class ExerciseEditQt : public WZDialogQt
{
    Q_OBJECT

public:
    // Opens the editor on the exercise of that id (-1 for a new one) as a
    // column of the parent's column manager.
    static int start_edit(MathsDB& db, int exerciseId, QWidget* parent);

    ExerciseEditQt(MathsDB& db, Exercise* exercise, QWidget* parent);
    ~ExerciseEditQt() override;
    void set_defaults(bool all);

    void dump(std::ostream& os, int indent) const override;
    int update_display() override;
    int set_range_label();

    const Exercise& working_copy() const { return m_exercise; }
    bool auto_name() const { return m_autoName; }

    // The form.
    QVBoxLayout* outerLayout;
    WZButtonBoxQt* mButtonBox;
    QVBoxLayout* innerLayout;
    QLabel* typeLabel;
    QComboBox* typeCombo;
    WZSelectListQt* timesTablesList;
    QGridLayout* gridLayout;
    QLabel* nameLabel;
    QHBoxLayout* nameLayout;
    QLineEdit* nameField;
    QPushButton* resetButton;
    QLabel* rangeLabel;
    QHBoxLayout* betweenLayout;
    QSpinBox* minimumField;
    QLabel* maximumLabel;
    QSpinBox* maximumField;
    QLabel* sequenceLabel;
    QComboBox* sequenceCombo;
    QLabel* numberLabel;
    QSpinBox* numberField;
    WZButtonBoxQt* buttonBox;

public slots:
    void table_checked(int number, bool checked);
    void on_typeCombo_currentIndexChanged(int index);
    void on_nameField_textChanged(const QString& text);
    void on_resetButton_pressed();
    void on_minimumField_valueChanged(int value);
    void on_maximumField_valueChanged(int value);
    void on_numberField_valueChanged(const QString& text);
    void on_sequenceCombo_currentIndexChanged(int index);
    void ok_pressed();
    void cancel_pressed();

private:
    void setup_form();
    // Refreshes after a slot's change and ends the error chain.
    void changed();

    MathsDB* m_db;
    Exercise m_exercise;
    Exercise* m_stored;
    bool m_autoName;
};

std::ostream& operator<<(std::ostream& os, const ExerciseEditQt& editor);
