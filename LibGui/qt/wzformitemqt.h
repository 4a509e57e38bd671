#pragma once

#include <QObject>
#include <QString>

#include <iosfwd>
#include <string>
#include <vector>

class QGridLayout;
class QWidget;
class WZCompleterQt;
class WZDate;
class WZDuration;
class WZGeoPoint;

// One field of a form built in code: a label and one editing widget chosen
// by the item's kind. Whatever the kind, the value is kept as text and is
// not checked: whoever owns the form converts and validates it. Only the
// date and location browse actions read the text, to start their dialogs.
//
// The label is shown with every underscore as a space; the label as set is
// the tag by which the form finds the item and the first argument of
// value_changed. Every change of the editing widget is passed on at once
// (a line edit once more, with its whole text, when editing ends).
//
// The kind-setting operations and set_value change the item only: the next
// update() shows the change, never overwriting a widget that has the focus.
class WZFormItemQt : public QObject
{
    Q_OBJECT

public:
    enum E_DataType : int {
        E_Label = 0,
        E_Text = 1,
        E_Bool = 2,
        E_Int = 3,
        E_Float = 4,
        E_Date = 5,
        E_Duration = 6,
        E_Location = 7,
        E_Path = 8,
        E_Choice = 9,
    };

    // An empty text item.
    WZFormItemQt();
    WZFormItemQt(const std::string& label, const std::string& value, bool isLabel);
    WZFormItemQt(const std::string& label, const std::string& value, const std::vector<std::string>& choices);
    WZFormItemQt(const std::string& label, bool value);
    WZFormItemQt(const std::string& label, int value, const std::string& format);
    WZFormItemQt(const std::string& label, double value, const std::string& format);
    // The date in the locale's date format.
    WZFormItemQt(const std::string& label, const WZDate& value);
    WZFormItemQt(const std::string& label, const WZDuration& value);
    WZFormItemQt(const std::string& label, const WZGeoPoint& value);
    WZFormItemQt(const std::string& label, const std::string& value, bool isFile, const std::string& filter,
                 const std::string& startDir);
    // The three flags are accepted for the callers' sake and change nothing.
    WZFormItemQt(const std::string& label, const std::string& value, const std::vector<std::string>& choices,
                 bool flag1, bool flag2, bool flag3);
    ~WZFormItemQt() override;
    WZFormItemQt(const WZFormItemQt&) = delete;
    WZFormItemQt& operator=(const WZFormItemQt&) = delete;

    // Only for a new item: every field to its initial value, no widgets.
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    // The kinds. Each sets the kind, the label and the value text.
    void set_label_type(const std::string& label, const std::string& value);
    void set_text_type(const std::string& label, const std::string& value);
    // The choices complete what is typed (copied when the line edit is made).
    void set_text_type(const std::string& label, const std::string& value, const std::vector<std::string>& choices);
    // "1" or "0".
    void set_bool_type(const std::string& label, bool value);
    // The locale's number text: printf format ("%ld" when empty), grouped.
    void set_int_type(const std::string& label, long value, const std::string& format);
    // The locale's number text: printf format ("%f" when empty).
    void set_float_type(const std::string& label, double value, const std::string& format);
    void set_date_type(const std::string& label, const std::string& value);
    void set_duration_type(const std::string& label, const WZDuration& value);
    void set_location_type(const std::string& label, const WZGeoPoint& value);
    void set_path_type(const std::string& label, const std::string& value, bool isFile, const std::string& filter,
                       const std::string& startDir);
    // A drop-down that is not editable; its entries are loaded when it is
    // made, so later choices do not reach an existing drop-down.
    void set_choice_type(const std::string& label, const std::string& value, const std::vector<std::string>& choices,
                         bool flag1, bool flag2, bool flag3);

    int get_type() const;
    void set_label(const std::string& label);
    const std::string& get_label() const;
    void set_id(int id);
    int get_id() const;
    void set_value(const std::string& value);
    const std::string& get_value() const;
    const std::vector<std::string>& get_choices() const;
    void set_fieldwidth(int width);
    int get_fieldwidth() const;
    void set_fieldheight(int height);
    int get_fieldheight() const;
    // Kept for the callers; every change is passed on whatever its value.
    void set_signal_final_edit(bool finalEdit);

    // The line edit, else the drop-down, else the check box; null when none
    // exists (the read-only label does not count).
    QWidget* get_widget() const;
    // The label widget and the read-only label, null until made.
    QWidget* get_label_widget() const;
    QWidget* get_readonly_widget() const;
    // The inline browse button of the date, location and path kinds.
    QWidget* get_browse_button() const;

    // Makes or refreshes the label and the editing widget on `form`. New
    // widgets are placed in `grid` (when given) at row 2*row and 2*row+1 of
    // column 0 with one column, else at row `row`, columns 0 and 1; existing
    // widgets are never moved. A failing step is passed on.
    int update(QWidget* form, QWidget* dialogParent, QGridLayout* grid, int row, int columns);
    // Label width plus editing widget width (size hints); after update().
    int get_total_width() const;
    // One column: label + widget + 2 * spacing; else spacing + the taller.
    int get_total_height(int columns, int spacing) const;
    // A line edit takes the focus with its text selected, else the drop-down
    // or check box; false when the item has none of them.
    bool set_focus();
    // On the editing widget (or read-only label); lost before update().
    void set_tooltip(const std::string& text);

signals:
    void value_changed(const QString& field, const QString& value);
    void id_changed(int id, const QString& value);

public slots:
    void on_field_modified(const QString& text);
    void on_field_finished();
    void on_combo_modified(int selectedIndex);
    void on_check_modified(int state);
    void on_browse();
    void browse_finished(std::string result);
    void browse_location(const QString& result);
    void confirm_filename(std::string fileName);

private:
    int update_field(QWidget* form, QGridLayout* grid, int row, int columns);
    int update_combo(QWidget* form, QGridLayout* grid, int row, int columns);
    int update_check(QWidget* form, QGridLayout* grid, int row, int columns);
    int update_readonly(QWidget* form, QGridLayout* grid, int row, int columns);
    void emit_changed(const QString& text);

    struct Impl;
    Impl* impl;
};

std::ostream& operator<<(std::ostream& os, const WZFormItemQt& item);
