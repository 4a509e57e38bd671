/*
 * Keeps one date and three numeric text fields in step, in both directions. Typing runs a
 * textChanged slot, which reads the fields into m_date, may move the focus on, and then emits
 * changed(). In the other direction set_date and the picker store a date and call update_display,
 * which fills the fields with their signals blocked so that the reading slots do not run. Both
 * directions go through roles, which maps day, month and year to widgets, since a widget's name
 * does not tell which part it holds.
 */
#include "LibGui/qt/wzdateselectqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/qt/wzdatetimeselectqt.h"
#include "LibGui/qt/wzentryfieldsqt.h"
#include "LibGui/qt/wzlineeditqt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <ostream>

namespace {

// toInt yields 0 for empty or non-numeric text, and the explicit base 10 reads "08" as 8 instead
// of trying it as octal.
int field_value(const WZLineEditQt* field)
{
    return field->text().toInt(nullptr, 10);
}

} // namespace

WZDateSelectQt::WZDateSelectQt(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
    , m_readonly(false)
    , m_dateStyle(1)
{
    setup_form();
    set_defaults(false);
}

WZDateSelectQt::~WZDateSelectQt() = default;

void WZDateSelectQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZDateSelectQt");
    resize(262, 33);
    setWindowTitle(tr("Form"));
    Form& f = m_form;
    f.horizontalLayout = new QHBoxLayout(this);
    f.horizontalLayout->setObjectName("horizontalLayout");
    f.horizontalLayout->setSpacing(1);
    f.horizontalLayout->setContentsMargins(0, 0, 5, 0);
    // Creates one entry field and appends it to the row, so the order of the calls below is the
    // order on screen. The sizes and placeholders given there suit the day-first style;
    // update_display sets them again for the locale's style.
    auto field = [this, &f](const char* name, int width, int length, const char* placeholder) {
        auto* edit = new WZLineEditQt(this);
        edit->setObjectName(name);
        edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        edit->setMaximumSize(width, QWIDGETSIZE_MAX);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setMaxLength(length);
        edit->setPlaceholderText(tr(placeholder));
        f.horizontalLayout->addWidget(edit);
        return edit;
    };
    auto separator = [this, &f](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setText(tr("/"));
        f.horizontalLayout->addWidget(label);
        return label;
    };
    f.dayField = field("dayField", 30, 2, "DD");
    f.daySep = separator("daySep");
    f.monthField = field("monthField", 30, 2, "MM");
    f.monthSep = separator("monthSep");
    f.yearField = field("yearField", 60, 4, "YYYY");
    f.horizontalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    f.expandButton = new QPushButton(this);
    f.expandButton->setObjectName("expandButton");
    f.expandButton->setMinimumSize(25, 25);
    f.expandButton->setMaximumSize(25, 25);
    f.expandButton->setIcon(QIcon(":/LibGui/images/32/Expand.png"));
    f.horizontalLayout->addWidget(f.expandButton);
    f.horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Item 7 is the expanding spacer just added, after five fields and separators, the fixed
    // spacer and the button. Adding a widget before it shifts this index.
    f.horizontalLayout->setStretch(7, 10);
    // Connects the on_<object name>_<signal> slots to the children. It must follow the
    // setObjectName calls, and renaming a child or a slot breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
}

void WZDateSelectQt::set_defaults(bool)
{
    m_readonly = false;
    m_dateStyle = wzlocale()->get_date_style();
}

void WZDateSelectQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDateSelectQt", os, indent);
}

// Returns the widgets by meaning instead of by name. With style 2, for example, the day is found
// in yearField. A style other than 0 or 2 is treated as day first.
WZDateSelectQt::Roles WZDateSelectQt::roles(int style) const
{
    const Form& f = m_form;
    switch (style) {
    case 0:
        return {f.monthField, f.dayField, f.yearField};
    case 2:
        return {f.yearField, f.monthField, f.dayField};
    default:
        return {f.dayField, f.monthField, f.yearField};
    }
}

// Does not emit changed(): update_display blocks the field signals, so a caller that needs to
// react to its own change must do so itself.
int WZDateSelectQt::set_date(const WZDate& date)
{
    m_date = date;
    return update_display();
}

int WZDateSelectQt::update_display()
{
    Form& f = m_form;
    for (WZLineEditQt* field : {f.dayField, f.monthField, f.yearField})
        field->set_platformmenu(false);
    const std::initializer_list<QWidget*> others = {f.daySep, f.monthField, f.monthSep, f.yearField, f.expandButton};
    if (m_readonly) {
        f.dayField->setPlaceholderText(QString());
        f.dayField->set_readonly(true);
        f.dayField->show();
        // The limit is raised before the text is set, because a line edit cuts text to its maximum
        // length and an editable dayField allows as few as 2 characters.
        f.dayField->setMaxLength(100);
        f.dayField->setMaximumWidth(300);
        f.dayField->set_text(m_date.to_string("%D"), /*block_signals=*/true);
        for (QWidget* w : others)
            w->hide();
        return WZErrC_ok;
    }
    // What the program writes is no edit: no field reports it.
    const QSignalBlocker blockDay(f.dayField);
    // Without the blockers the first setText would run read_display, which would replace m_date
    // with a mix of new and old parts, and the remaining fields would then be filled from that
    // mix.
    const QSignalBlocker blockMonth(f.monthField);
    const QSignalBlocker blockYear(f.yearField);
    f.dayField->set_readonly(false);
    f.dayField->show();
    for (QWidget* w : others)
        w->show();
    const Roles r = roles(wzlocale()->get_date_style());
    const struct
    {
        WZLineEditQt* field;
        int length, width;
        const char* placeholder;
        const char* format;
    } parts[] = {
        {r.day, 2, 30, "DD", "%d"},
        {r.month, 2, 30, "MM", "%m"},
        {r.year, 4, 60, "YYYY", "%Y"},
    };
    // A date that is not ok leaves the fields empty, so the placeholders show which part goes
    // where.
    const bool shown = m_date.is_ok();
    for (const auto& part : parts) {
        // Also undoes the length of 100 and the width of 300 that the read-only branch puts on
        // dayField.
        part.field->setMaxLength(part.length);
        part.field->setMaximumWidth(part.width);
        part.field->setPlaceholderText(tr(part.placeholder));
        part.field->setText(shown ? QString::fromStdString(m_date.to_string(part.format)) : QString());
    }
    return WZErrC_ok;
}

int WZDateSelectQt::read_display()
{
    const Roles r = roles(wzlocale()->get_date_style());
    // Cleared fields are no date, not the day that 0/0/0 rolls over to.
    if (r.day->text().isEmpty() && r.month->text().isEmpty() && r.year->text().isEmpty()) {
        m_date = WZDate::C_Blank;
        return WZErrC_ok;
    }
    WZDateDetails details; // every field 0, the default zone
    details.m_year = field_value(r.year);
    // Months and days count from 0 in the details. For 31/02/2024 this gives month 1 and dayMonth
    // 30, and get_date carries the surplus days into March.
    details.m_month = field_value(r.month) - 1;
    details.m_dayMonth = field_value(r.day) - 1;
    details.m_hour = 12;
    m_date = details.get_date(WZDate::C_OriginalTime);
    return WZErrC_ok;
}

// The date is read before changed() is emitted, so listeners that call get_date see the new value.
// The second argument of is_complete follows the part this widget holds: 3 for a day (style 1), 1
// for a month (style 0). With style 2 it holds the year, which is complete at 4 characters.
void WZDateSelectQt::on_dayField_textChanged(const QString& text)
{
    read_display();
    bool complete = false;
    if (m_dateStyle == 1)
        complete = WZEntryFieldsQt::is_complete(text, 3);
    else if (m_dateStyle == 0)
        complete = WZEntryFieldsQt::is_complete(text, 1);
    else if (m_dateStyle == 2)
        complete = text.length() == 4;
    if (complete)
        WZEntryFieldsQt::move_to(m_form.monthField);
    emit changed();
}

// This widget holds the day with style 0 and the month with styles 1 and 2, hence the 3 and the 1.
void WZDateSelectQt::on_monthField_textChanged(const QString& text)
{
    read_display();
    bool complete = false;
    if (m_dateStyle == 0)
        complete = WZEntryFieldsQt::is_complete(text, 3);
    else if (m_dateStyle == 1 || m_dateStyle == 2)
        complete = WZEntryFieldsQt::is_complete(text, 1);
    if (complete)
        WZEntryFieldsQt::move_to(m_form.yearField);
    emit changed();
}

// The last field in the row, so there is no focus to move on.
void WZDateSelectQt::on_yearField_textChanged(const QString&)
{
    read_display();
    emit changed();
}

void WZDateSelectQt::on_expandButton_clicked()
{
    // The chosen date arrives through date_selected while the picker's OK
    // is still running; a picker that fails to open ends its chain here.
    wzhandle_error(WZ_CATCH_VALUE(WZDateTimeSelectQt::find_date(this, &WZDateSelectQt::date_selected,
                                                                /*editTime=*/false, m_date, this)),
                   WZErrSeverityWarning);
}

// update_display writes three fields silently, and the single emit afterwards makes one changed()
// of the whole choice.
void WZDateSelectQt::date_selected(WZDate date)
{
    m_date = date;
    update_display();
    emit changed();
}

std::ostream& operator<<(std::ostream& os, const WZDateSelectQt& entry)
{
    entry.dump(os, 0);
    return os;
}
