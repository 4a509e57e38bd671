/*
 * Turns a field description into Qt widgets and turns what the user does with them back into text.
 * The set methods for the kinds only fill the Impl record; update() then deletes widgets left from
 * another kind, makes the one that is missing and writes m_value into it. From there widget
 * signals run the slots, which store the new text and report it through emit_changed. Browse
 * dialogs come back through slots that write the line edit. The widgets are held by guarded
 * pointers, so form and item may be destroyed in either order.
 */
#include "LibGui/qt/wzformitemqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/values/wzgeopoint.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzcompleterqt.h"
#include "LibGui/qt/wzdatetimeselectqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzlocationqt.h"
#include "LibGui/qt/wzslotqt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <cstdlib>
#include <ostream>

// The whole state of an item, kept out of the header so that users of the class need none of the
// widget headers. The item owns it and frees it last in its destructor.
struct WZFormItemQt::Impl
{
    int m_dataType = E_Text;
    std::string m_label;
    // Written from both sides: by the program through the setters and by the user through the
    // slots. The latest write wins.
    std::string m_value;
    int m_id = 0;
    // A template for the line edit's own completer, which gets a copy when the line edit is made.
    WZCompleterQt m_completer;
    // False makes the browse button ask for a folder instead of a file.
    bool m_isFile = true;
    std::string m_pathFilter;
    std::string m_pathStartDir;
    std::vector<std::string> m_choice;
    // Read when a field widget is made, as its minimum width; a later change reaches only widgets
    // made after it. The check box does not use it.
    int m_fieldWidth = 100;
    int m_fieldHeight = -1;
    bool m_signalFinalEdit = false;
    // Guarded: the widgets are children of the form widget, which may go
    // first.
    QPointer<QLabel> m_labelWidget;
    // After a successful update() just one of the line edit, drop-down, check box and read-only
    // label exists.
    QPointer<WZLineEditQt> m_lineEdit;
    QPointer<QComboBox> m_combo;
    QPointer<QCheckBox> m_check;
    QPointer<QPushButton> m_browseButton;
    QPointer<QLabel> m_readonlyLabel;
    // Parent for the dialogs opened by on_browse, renewed by update(). It is not owned, and the
    // guard turns it into null if it is destroyed first.
    QPointer<QWidget> m_parent;
};

namespace {

// Where a newly made widget of an item goes: with one column the label
// stands above its field, otherwise beside it.
void place(QGridLayout* grid, QWidget* widget, int row, int columns, bool field)
{
    // Without a grid the new widget is still a child of the form, but positioning it is left to
    // the form's owner.
    if (grid == nullptr)
        return;
    // Row 3 with one column puts the label in grid row 6 and the field in row 7; with two columns
    // both go in grid row 3, in columns 0 and 1.
    if (columns == 1)
        grid->addWidget(widget, 2 * row + (field ? 1 : 0), 0);
    else
        grid->addWidget(widget, row, field ? 1 : 0);
}

// Deletes at once, and Qt takes a deleted widget out of its layout, so the next field can have the
// same cell. A null pointer is fine. Since the delete is immediate, an update() that follows a
// change of kind must not run inside a signal of the widget being dropped.
template <class Widget>
void delete_widget(QPointer<Widget>& widget)
{
    delete widget;
    widget = nullptr;
}

// Works on its own copy, so "start_date" is shown as "start date" while m_label keeps the
// underscore that value_changed reports.
std::string shown_label(std::string label)
{
    for (char& c : label) {
        if (c == '_')
            c = ' ';
    }
    return label;
}

} // namespace

// The other constructors delegate here first, so impl exists before they call a set method. The
// object then counts as constructed, and an exception in their bodies still runs the destructor,
// which frees impl.
WZFormItemQt::WZFormItemQt()
    : impl(new Impl)
{
    set_defaults(false);
}

WZFormItemQt::WZFormItemQt(const std::string& label, const std::string& value, bool isLabel)
    : WZFormItemQt()
{
    if (isLabel)
        set_label_type(label, value);
    else
        set_text_type(label, value);
}

WZFormItemQt::WZFormItemQt(const std::string& label, const std::string& value, const std::vector<std::string>& choices)
    : WZFormItemQt()
{
    set_text_type(label, value, choices);
}

WZFormItemQt::WZFormItemQt(const std::string& label, bool value)
    : WZFormItemQt()
{
    set_bool_type(label, value);
}

WZFormItemQt::WZFormItemQt(const std::string& label, int value, const std::string& format)
    : WZFormItemQt()
{
    set_int_type(label, static_cast<long>(value), format);
}

WZFormItemQt::WZFormItemQt(const std::string& label, double value, const std::string& format)
    : WZFormItemQt()
{
    set_float_type(label, value, format);
}

// Only the text of the date is kept: the browse dialog later starts from what can be read out of
// the line edit, not from this object.
WZFormItemQt::WZFormItemQt(const std::string& label, const WZDate& value)
    : WZFormItemQt()
{
    set_date_type(label, value.to_string(""));
}

WZFormItemQt::WZFormItemQt(const std::string& label, const WZDuration& value)
    : WZFormItemQt()
{
    set_duration_type(label, value);
}

WZFormItemQt::WZFormItemQt(const std::string& label, const WZGeoPoint& value)
    : WZFormItemQt()
{
    set_location_type(label, value);
}

WZFormItemQt::WZFormItemQt(const std::string& label, const std::string& value, bool isFile, const std::string& filter,
                           const std::string& startDir)
    : WZFormItemQt()
{
    set_path_type(label, value, isFile, filter, startDir);
}

WZFormItemQt::WZFormItemQt(const std::string& label, const std::string& value, const std::vector<std::string>& choices,
                           bool flag1, bool flag2, bool flag3)
    : WZFormItemQt()
{
    set_choice_type(label, value, choices, flag1, flag2, flag3);
}

// Widgets already destroyed with their form have left null pointers, and deleting null does
// nothing. impl must go last, because the slots connected to these widgets read it.
WZFormItemQt::~WZFormItemQt()
{
    delete impl->m_labelWidget;
    delete impl->m_browseButton;
    delete impl->m_lineEdit;
    delete impl->m_combo;
    delete impl->m_check;
    delete impl->m_readonlyLabel;
    delete impl;
}

void WZFormItemQt::set_defaults(bool)
{
    impl->m_dataType = E_Text;
    impl->m_label.clear();
    impl->m_value.clear();
    impl->m_id = 0;
    impl->m_completer.set_defaults(true);
    impl->m_isFile = true;
    impl->m_pathFilter.clear();
    impl->m_pathStartDir.clear();
    impl->m_choice.clear();
    impl->m_fieldWidth = 100;
    impl->m_fieldHeight = -1;
    impl->m_signalFinalEdit = false;
    // The pointers are dropped, not deleted. On an item that already has widgets, these would stay
    // on the form and stay connected to the item.
    impl->m_labelWidget = nullptr;
    impl->m_lineEdit = nullptr;
    impl->m_combo = nullptr;
    impl->m_check = nullptr;
    impl->m_browseButton = nullptr;
    impl->m_readonlyLabel = nullptr;
    impl->m_parent = nullptr;
}

void WZFormItemQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZFormItemQt", os, indent);
    d.add_entry("m_dataType", std::to_string(impl->m_dataType));
    d.add_entry("m_label", impl->m_label);
    d.add_entry("m_value", impl->m_value);
    impl->m_completer.dump(d.write_heading("m_completer"), indent + 1);
    d.add_entry("m_isFile", wz_bool_to_string(impl->m_isFile));
    d.add_entry("m_pathFilter", impl->m_pathFilter);
    d.add_entry("m_pathStartDir", impl->m_pathStartDir);
    for (size_t i = 0; i < impl->m_choice.size(); ++i)
        d.add_entry("m_choice", impl->m_choice[i], static_cast<int>(i));
    d.add_entry("m_fieldWidth", std::to_string(impl->m_fieldWidth));
    d.add_entry("m_fieldHeight", std::to_string(impl->m_fieldHeight));
    d.add_entry("m_signalFinalEdit", wz_bool_to_string(impl->m_signalFinalEdit));
}

std::ostream& operator<<(std::ostream& os, const WZFormItemQt& item)
{
    item.dump(os, 0);
    return os;
}

void WZFormItemQt::set_label_type(const std::string& label, const std::string& value)
{
    impl->m_dataType = E_Label;
    impl->m_label = label;
    impl->m_value = value;
}

void WZFormItemQt::set_text_type(const std::string& label, const std::string& value)
{
    impl->m_dataType = E_Text;
    impl->m_label = label;
    impl->m_value = value;
}

// The completer keeps these choices until they are set again; the overload without choices does
// not clear them.
void WZFormItemQt::set_text_type(const std::string& label, const std::string& value,
                                 const std::vector<std::string>& choices)
{
    set_text_type(label, value);
    impl->m_completer.set_choices(choices);
}

void WZFormItemQt::set_bool_type(const std::string& label, bool value)
{
    impl->m_dataType = E_Bool;
    impl->m_label = label;
    impl->m_value = wz_bool_to_string(value);
}

void WZFormItemQt::set_int_type(const std::string& label, long value, const std::string& format)
{
    impl->m_dataType = E_Int;
    impl->m_label = label;
    impl->m_value = wzlocale()->to_string(value, format.empty() ? std::string("%ld") : format);
}

void WZFormItemQt::set_float_type(const std::string& label, double value, const std::string& format)
{
    impl->m_dataType = E_Float;
    impl->m_label = label;
    impl->m_value = wzlocale()->to_string(value, format.empty() ? std::string("%f") : format);
}

void WZFormItemQt::set_date_type(const std::string& label, const std::string& value)
{
    impl->m_dataType = E_Date;
    impl->m_label = label;
    impl->m_value = value;
}

void WZFormItemQt::set_duration_type(const std::string& label, const WZDuration& value)
{
    impl->m_dataType = E_Duration;
    impl->m_label = label;
    impl->m_value = value.to_string(false);
}

void WZFormItemQt::set_location_type(const std::string& label, const WZGeoPoint& value)
{
    impl->m_dataType = E_Location;
    impl->m_label = label;
    impl->m_value = value.to_string();
}

// The filter, start folder and file flag are used only when the browse button is pressed, so
// changes to them take effect without another update().
void WZFormItemQt::set_path_type(const std::string& label, const std::string& value, bool isFile,
                                 const std::string& filter, const std::string& startDir)
{
    impl->m_dataType = E_Path;
    impl->m_label = label;
    impl->m_value = value;
    impl->m_isFile = isFile;
    impl->m_pathFilter = filter;
    impl->m_pathStartDir = startDir;
}

// The entries replace earlier ones, and the value need not be among them: it is kept as given even
// if the drop-down has no entry for it.
void WZFormItemQt::set_choice_type(const std::string& label, const std::string& value,
                                   const std::vector<std::string>& choices, bool, bool, bool)
{
    impl->m_dataType = E_Choice;
    impl->m_label = label;
    impl->m_value = value;
    impl->m_choice = choices;
}

int WZFormItemQt::get_type() const
{
    return impl->m_dataType;
}
// Also changes the tag: the next value_changed carries the new label, even before update() has
// shown it.
void WZFormItemQt::set_label(const std::string& label)
{
    impl->m_label = label;
}
const std::string& WZFormItemQt::get_label() const
{
    return impl->m_label;
}
void WZFormItemQt::set_id(int id)
{
    impl->m_id = id;
}
int WZFormItemQt::get_id() const
{
    return impl->m_id;
}
void WZFormItemQt::set_value(const std::string& value)
{
    impl->m_value = value;
}
const std::string& WZFormItemQt::get_value() const
{
    return impl->m_value;
}
const std::vector<std::string>& WZFormItemQt::get_choices() const
{
    return impl->m_choice;
}
void WZFormItemQt::set_fieldwidth(int width)
{
    impl->m_fieldWidth = width;
}
int WZFormItemQt::get_fieldwidth() const
{
    return impl->m_fieldWidth;
}
void WZFormItemQt::set_fieldheight(int height)
{
    impl->m_fieldHeight = height;
}
int WZFormItemQt::get_fieldheight() const
{
    return impl->m_fieldHeight;
}
void WZFormItemQt::set_signal_final_edit(bool finalEdit)
{
    impl->m_signalFinalEdit = finalEdit;
}

// Shows what exists now, not what the kind asks for: after a change of kind it still returns the
// old widget until update() has run.
QWidget* WZFormItemQt::get_widget() const
{
    if (impl->m_lineEdit != nullptr)
        return impl->m_lineEdit;
    if (impl->m_combo != nullptr)
        return impl->m_combo;
    return impl->m_check;
}

QWidget* WZFormItemQt::get_label_widget() const
{
    return impl->m_labelWidget;
}
QWidget* WZFormItemQt::get_readonly_widget() const
{
    return impl->m_readonlyLabel;
}
QWidget* WZFormItemQt::get_browse_button() const
{
    return impl->m_browseButton;
}

// Order matters here: label first, then removal of the widgets of other kinds, then the field
// itself, and last the browse button, which needs the line edit.
int WZFormItemQt::update(QWidget* form, QWidget* dialogParent, QGridLayout* grid, int row, int columns)
{
    const int type = impl->m_dataType;
    const bool browse = type == E_Date || type == E_Location || type == E_Path;

    const QString label = QString::fromStdString(shown_label(impl->m_label));
    if (impl->m_labelWidget != nullptr) {
        if (impl->m_labelWidget->text() != label)
            impl->m_labelWidget->setText(label);
    } else {
        // Labels and values come from specs and objects: never markup.
        impl->m_labelWidget = new QLabel(form);
        impl->m_labelWidget->setTextFormat(Qt::PlainText);
        impl->m_labelWidget->setText(label);
        place(grid, impl->m_labelWidget, row, columns, /*field=*/false);
    }

    // Only one editing widget at a time; the browse button goes with the
    // line edit.
    if (type != E_Label)
        delete_widget(impl->m_readonlyLabel);
    if (type != E_Bool)
        delete_widget(impl->m_check);
    if (type != E_Choice)
        delete_widget(impl->m_combo);
    if (type == E_Label || type == E_Bool || type == E_Choice) {
        delete_widget(impl->m_browseButton);
        delete_widget(impl->m_lineEdit);
    }

    int ret = WZErrC_ok;
    switch (type) {
    case E_Label:
        ret = WZ_PASS_ON(update_readonly(form, grid, row, columns));
        break;
    case E_Bool:
        ret = WZ_PASS_ON(update_check(form, grid, row, columns));
        break;
    case E_Choice:
        ret = WZ_PASS_ON(update_combo(form, grid, row, columns));
        break;
    // The text, number, date, duration, location and path kinds all share the line edit; they
    // differ only in how their text was formed and in the browse button.
    default:
        ret = WZ_PASS_ON(update_field(form, grid, row, columns));
        break;
    }
    // A failing step ends the update before a browse button is made and before m_parent is
    // renewed.
    if (iswzwarn(ret))
        return ret;

    if (browse && impl->m_browseButton == nullptr && impl->m_lineEdit != nullptr)
        impl->m_browseButton = impl->m_lineEdit->add_expand_button(this, &WZFormItemQt::on_browse);
    impl->m_parent = dialogParent;
    return WZErrC_ok;
}

int WZFormItemQt::update_field(QWidget* form, QGridLayout* grid, int row, int columns)
{
    if (impl->m_lineEdit == nullptr) {
        impl->m_lineEdit = new WZLineEditQt(form);
        impl->m_lineEdit->setMinimumWidth(impl->m_fieldWidth);
        place(grid, impl->m_lineEdit, row, columns, /*field=*/true);
        connect(impl->m_lineEdit, &QLineEdit::textChanged, this, &WZFormItemQt::on_field_modified);
        connect(impl->m_lineEdit, &QLineEdit::editingFinished, this, &WZFormItemQt::on_field_finished);
        *impl->m_lineEdit->get_completer() = impl->m_completer;
        impl->m_lineEdit->set_focusselect(true);
    }
    // While the user is in the field, the stored value and the shown text may differ. With "3" in
    // the focused field, set_value("5") and update() leave "3" on screen, and when editing ends
    // on_field_finished puts "3" back into m_value.
    if (!impl->m_lineEdit->hasFocus()) {
        // Written by the program: the item passes nothing on.
        const QSignalBlocker block(this);
        impl->m_lineEdit->set_text(impl->m_value, false);
    }
    // Runs even when the field has the focus and its text was left alone.
    impl->m_lineEdit->refresh_field();
    return WZErrC_ok;
}

int WZFormItemQt::update_combo(QWidget* form, QGridLayout* grid, int row, int columns)
{
    if (impl->m_combo == nullptr) {
        impl->m_combo = new QComboBox(form);
        impl->m_combo->setMinimumWidth(impl->m_fieldWidth);
        place(grid, impl->m_combo, row, columns, /*field=*/true);
        // Filled before the signal is connected: the first addItem moves the current index from -1
        // to 0, and on_combo_modified would then replace the value with the first choice.
        for (const std::string& choice : impl->m_choice)
            impl->m_combo->addItem(QString::fromStdString(choice));
        impl->m_combo->setEditable(false);
        connect(impl->m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &WZFormItemQt::on_combo_modified);
    }
    if (!impl->m_combo->hasFocus()) {
        // Written by the program: the value stays as it is and nothing is
        // passed on.
        const QSignalBlocker block(impl->m_combo.data());
        const QString value = QString::fromStdString(impl->m_value);
        // The last equal entry wins; with none the current one stays, and
        // the value is kept until the user picks an entry.
        for (int i = 0; i < impl->m_combo->count(); ++i) {
            if (impl->m_combo->itemText(i) == value)
                impl->m_combo->setCurrentIndex(i);
        }
    }
    return WZErrC_ok;
}

int WZFormItemQt::update_check(QWidget* form, QGridLayout* grid, int row, int columns)
{
    // Connected before the state is first set, so the blocker below is needed for the first update
    // as well as for later ones.
    if (impl->m_check == nullptr) {
        impl->m_check = new QCheckBox(form);
        place(grid, impl->m_check, row, columns, /*field=*/true);
        connect(impl->m_check, &QCheckBox::stateChanged, this, &WZFormItemQt::on_check_modified);
    }
    if (!impl->m_check->hasFocus()) {
        // Written by the program: the value text stays as it is ("2" is
        // not made "1") and nothing is passed on.
        const QSignalBlocker block(impl->m_check.data());
        const bool on = wz_string_to_bool(impl->m_value, false);
        impl->m_check->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    return WZErrC_ok;
}

int WZFormItemQt::update_readonly(QWidget* form, QGridLayout* grid, int row, int columns)
{
    if (impl->m_readonlyLabel == nullptr) {
        impl->m_readonlyLabel = new QLabel(form);
        impl->m_readonlyLabel->setTextFormat(Qt::PlainText);
        impl->m_readonlyLabel->setStyleSheet("background: white;");
        impl->m_readonlyLabel->setMinimumWidth(impl->m_fieldWidth);
        place(grid, impl->m_readonlyLabel, row, columns, /*field=*/true);
    }
    // Written on each update without a focus test or a blocker: nothing can be typed here and no
    // slot listens to this label.
    impl->m_readonlyLabel->setText(QString::fromStdString(impl->m_value));
    return WZErrC_ok;
}

namespace {

// Same order as get_widget(), with the read-only label as the last resort. It takes the widgets
// one by one because Impl is private to the class and cannot be named in a free function.
QWidget* editing_or_label(QWidget* edit, QWidget* combo, QWidget* check, QWidget* readonly)
{
    if (edit != nullptr)
        return edit;
    if (combo != nullptr)
        return combo;
    if (check != nullptr)
        return check;
    return readonly;
}

} // namespace

// Built from size hints, so the minimum width from m_fieldWidth is not counted, and neither is
// spacing. A widget that does not exist counts as 0.
int WZFormItemQt::get_total_width() const
{
    int width = impl->m_labelWidget == nullptr ? 0 : impl->m_labelWidget->sizeHint().width();
    const QWidget* field = editing_or_label(impl->m_lineEdit, impl->m_combo, impl->m_check, impl->m_readonlyLabel);
    if (field != nullptr)
        width += field->sizeHint().width();
    return width;
}

int WZFormItemQt::get_total_height(int columns, int spacing) const
{
    const int label = impl->m_labelWidget == nullptr ? 0 : impl->m_labelWidget->sizeHint().height();
    const QWidget* field = editing_or_label(impl->m_lineEdit, impl->m_combo, impl->m_check, impl->m_readonlyLabel);
    const int widget = field == nullptr ? 0 : field->sizeHint().height();
    // With a label 16 high, a field 24 high and spacing 6, one column gives 16 + 24 + 12 = 52, and
    // two columns give 6 + 24 = 30.
    if (columns == 1)
        return label + widget + 2 * spacing;
    return spacing + std::max(label, widget);
}

bool WZFormItemQt::set_focus()
{
    if (impl->m_lineEdit != nullptr) {
        impl->m_lineEdit->setFocus(Qt::OtherFocusReason);
        impl->m_lineEdit->selectAll();
        return true;
    }
    // No line edit, so this is the drop-down or the check box; an item of the label kind gets null
    // here and refuses the focus.
    QWidget* widget = get_widget();
    if (widget == nullptr)
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    return true;
}

// The text is not stored in the item. When a change of kind makes update() create another widget,
// the tooltip has to be set again.
void WZFormItemQt::set_tooltip(const std::string& text)
{
    QWidget* widget = editing_or_label(impl->m_lineEdit, impl->m_combo, impl->m_check, impl->m_readonlyLabel);
    if (widget != nullptr)
        widget->setToolTip(QString::fromStdString(text));
}

// Callers store m_value first, so a receiver that calls get_value() already sees the new text. A
// receiver of value_changed must not delete the item, since impl is read again for id_changed.
void WZFormItemQt::emit_changed(const QString& text)
{
    emit value_changed(QString::fromStdString(impl->m_label), text);
    emit id_changed(impl->m_id, text);
}

// Runs for each change of the text, typed or written by a browse slot. During update_field the
// item's own signals are blocked, so the text is stored but nobody is told.
void WZFormItemQt::on_field_modified(const QString& text)
{
    impl->m_value = text.toStdString();
    emit_changed(text);
}

// Reports even if the text is the same as in the last on_field_modified, so receivers get the
// finished text once more. The null test is there because the slot is public and may be called
// before update().
void WZFormItemQt::on_field_finished()
{
    if (impl->m_lineEdit == nullptr)
        return;
    const QString text = impl->m_lineEdit->text();
    impl->m_value = text.toStdString();
    emit_changed(text);
}

void WZFormItemQt::on_combo_modified(int selectedIndex)
{
    // Qt reports -1 when a drop-down has no current entry; that and an index past the end leave
    // the value as it was.
    if (impl->m_combo == nullptr || selectedIndex < 0 || selectedIndex >= impl->m_combo->count())
        return;
    const QString text = impl->m_combo->itemText(selectedIndex);
    impl->m_value = text.toStdString();
    emit_changed(text);
}

void WZFormItemQt::on_check_modified(int state)
{
    if (impl->m_check == nullptr)
        return;
    // Qt::Checked is 2, so the state number cannot be used as the value text: 2 becomes "1" and 0
    // becomes "0".
    const QString text = state == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    impl->m_value = text.toStdString();
    emit_changed(text);
}

// Goes by the kind at the time of the click, and kinds without a dialog do nothing. The results do
// not come back as return values but through confirm_filename, browse_finished and
// browse_location.
void WZFormItemQt::on_browse()
{
    if (impl->m_lineEdit == nullptr)
        return;
    // The dialogs report through the item's slots; what opening them returns
    // is not needed here, as each ends its own failures in the error dialog.
    switch (impl->m_dataType) {
    case E_Path:
        // The slot is named as text in the form of Qt's SLOT macro, with a leading 1, so renaming
        // confirm_filename means changing this string too; the compiler does not notice a
        // mismatch. The dialog starts from m_pathStartDir whatever the field holds, and a chosen
        // path arrives before this call returns.
        WZFileSelectQt::get_open_file(impl->m_label, impl->m_pathStartDir, impl->m_pathFilter, !impl->m_isFile,
                                      WZWindow::is_mobile(), WZSlotQt(this, "1confirm_filename( string )"),
                                      impl->m_parent);
        break;
    case E_Date: {
        // Starts the dialog from the current text of the field, which may have been typed since
        // the value was set.
        const WZDate date = WZDateUtils::read_date(impl->m_lineEdit->get_text(), nullptr, nullptr);
        WZDateTimeSelectQt::find_datestr(this, &WZFormItemQt::browse_finished, /*editTime=*/true, date, impl->m_parent);
        break;
    }
    case E_Location:
        WZLocationQt::get_location(WZSlotQt(this, "1browse_location( const QString& )"),
                                   WZGeoPoint(impl->m_lineEdit->get_text()), impl->m_parent);
        break;
    default:
        break;
    }
}

// Only writes the field: textChanged then runs on_field_modified, which stores and reports the
// text. A result equal to the present text raises no textChanged, so nothing is reported, and an
// empty result clears the field.
void WZFormItemQt::browse_finished(std::string result)
{
    if (impl->m_lineEdit != nullptr)
        impl->m_lineEdit->setText(QString::fromStdString(result));
}

// Exists for its QString argument, which the connection text in on_browse names; the work is the
// same as for a date.
void WZFormItemQt::browse_location(const QString& result)
{
    browse_finished(result.toStdString());
}

void WZFormItemQt::confirm_filename(std::string fileName)
{
    // Unlike browse_finished, an empty name is ignored here and the field keeps its path.
    if (fileName.empty() || impl->m_lineEdit == nullptr)
        return;
    impl->m_lineEdit->setText(QString::fromStdString(fileName));
    // Reported here as well as through textChanged, so choosing the same file again still reaches
    // the receivers. With "a.txt" in the field, choosing "b.txt" reports twice and choosing
    // "a.txt" once. The text is read back so that the value is what the field really holds.
    const QString text = impl->m_lineEdit->text();
    impl->m_value = text.toStdString();
    emit_changed(text);
}
