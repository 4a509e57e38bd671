/*
 * Keeps one duration and shows it either as three editable number fields or, read-only, as one
 * line of text in the hours field. Setting the duration or the mode redraws from the stored value
 * with the fields' signals held back. A user's edit runs the other way: a textChanged slot reads
 * all three fields into the stored value, may move the focus on, then emits value_changed. The
 * form has to exist before the defaults are set or anything is drawn.
 */
#include "LibGui/qt/wzdurationqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wznumber.h"
#include "LibGui/qt/wzentryfieldsqt.h"
#include "LibGui/qt/wzlineeditqt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>
#include <ostream>

namespace {

// Signals stay blocked because a textChanged here would run read_display while the other fields
// still hold old numbers, and overwrite the stored duration halfway through a redraw.
void show_number(WZLineEditQt* field, long value)
{
    field->set_text(std::to_string(value), /*block_signals=*/true);
}

} // namespace

WZDurationQt::WZDurationQt(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
    , m_readonly(false)
{
    setup_form();
    set_defaults(false);
}

WZDurationQt::~WZDurationQt() = default;

void WZDurationQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZDurationQt");
    resize(212, 32);
    setWindowTitle(tr("Form"));
    WZEntryFieldsQt::build_hms_row(this, "WZDurationQt", m_form);
    m_form.horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Pairs the slots with the fields by object name, so it has to run after build_hms_row has
    // created and named them.
    QMetaObject::connectSlotsByName(this);
}

void WZDurationQt::set_defaults(bool)
{
    m_duration = WZDuration(0);
    m_readonly = false;
    for (WZLineEditQt* f : {m_form.hoursField, m_form.minutesField, m_form.secondsField})
        f->set_focusselect(true);
}

void WZDurationQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDurationQt", os, indent);
}

int WZDurationQt::set_duration(WZDuration duration)
{
    m_duration = duration;
    return update_display();
}

int WZDurationQt::set_readonly(bool readonly)
{
    m_readonly = readonly;
    return update_display();
}

int WZDurationQt::update_display()
{
    Form& f = m_form;
    for (WZLineEditQt* field : {f.hoursField, f.minutesField, f.secondsField})
        field->set_platformmenu(false);
    // All but the hours field, which carries the whole text when read-only.
    const std::initializer_list<QWidget*> others = {f.hoursSeparator, f.minutesField, f.minutesSeparator,
                                                    f.secondsField, f.secondsSeparator};
    if (m_readonly) {
        f.hoursField->set_readonly(true);
        f.hoursField->show();
        // Raised before the text is set, since Qt would cut "26:03:04" to the shorter length of an
        // editable field.
        f.hoursField->setMaxLength(100);
        f.hoursField->setMaximumWidth(300);
        f.hoursField->set_text(m_duration.to_string(/*withSeconds=*/true), /*block_signals=*/true);
        for (QWidget* w : others)
            w->hide();
        return WZErrC_ok;
    }
    int days = 0, hours = 0, minutes = 0, seconds = 0, micro = 0;
    m_duration.get_breakdown(days, hours, minutes, seconds, micro);
    // Kept in a long: a count of days that fits an int may not fit as hours.
    const long allHours = static_cast<long>(days) * 24 + hours;
    // One day and 2 hours show as 26; 100 days show as 2400, for which the length set below grows
    // to 4.
    const std::string hoursText = std::to_string(allHours);
    // Shortening the field cuts the read-only text, which Qt reports as an
    // edit: none of this is the user's.
    const QSignalBlocker blockHours(f.hoursField);
    f.hoursField->set_readonly(false);
    // A text longer than the field's length would be cut short by Qt.
    f.hoursField->setMaxLength(std::max<int>(2, static_cast<int>(hoursText.size())));
    // Back to the width build_hms_row gave, after the 300 of the read-only text.
    f.hoursField->setMaximumWidth(50);
    f.hoursField->show();
    for (QWidget* w : others)
        w->show();
    show_number(f.hoursField, allHours);
    show_number(f.minutesField, minutes);
    show_number(f.secondsField, seconds);
    return WZErrC_ok;
}

int WZDurationQt::read_display()
{
    const Form& f = m_form;
    // Minutes and seconds keep their text when the hours are emptied, so they count again once an
    // hour is typed.
    if (f.hoursField->text() == "") {
        m_duration = WZDuration(0);
        return WZErrC_ok;
    }
    const long hours = std::max(0L, f.hoursField->text().toLong(nullptr, 10));
    const long minutes = WZEntryFieldsQt::read_number(f.minutesField, 59);
    const long seconds = WZEntryFieldsQt::read_number(f.secondsField, 59);
    // The whole span goes in as seconds: 26, 3 and 4 give 93600 + 180 + 4 = 93784.
    m_duration.set_duration(0, hours * 3600 + minutes * 60 + seconds, 0);
    return WZErrC_ok;
}

void WZDurationQt::set_focus()
{
    WZEntryFieldsQt::move_to(m_form.hoursField);
}

void WZDurationQt::on_hoursField_textChanged(const QString& text)
{
    read_display();
    if (WZEntryFieldsQt::is_complete(text, 2))
        WZEntryFieldsQt::move_to(m_form.minutesField);
    emit value_changed(QString());
}

void WZDurationQt::on_minutesField_textChanged(const QString& text)
{
    read_display();
    // A lone 6 to 9 moves on to the seconds; 0 to 5 waits for a second digit.
    if (WZEntryFieldsQt::is_complete(text, 5))
        WZEntryFieldsQt::move_to(m_form.secondsField);
    emit value_changed(QString());
}

void WZDurationQt::on_secondsField_textChanged(const QString&)
{
    read_display();
    emit value_changed(QString());
}

std::ostream& operator<<(std::ostream& os, const WZDurationQt& entry)
{
    entry.dump(os, 0);
    return os;
}
