/*
 * Edits the time of day of one held date through separate hour, minute, second and AM/PM widgets.
 * set_date, set_duration and set_readonly change the state and repaint it through update_display,
 * which blocks the widgets' signals while it fills them. Typing runs the other way: a change slot
 * calls read_display to put the fields into m_date, moves the focus on where the field is
 * complete, and then emits value_changed. A blank m_date stands for no time in both directions.
 */
#include "LibGui/qt/wztimeselectqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzcomboboxqt.h"
#include "LibGui/qt/wzentryfieldsqt.h"
#include "LibGui/qt/wzlineeditqt.h"

#include <QHBoxLayout>
#include <QLabel>

#include <ostream>

namespace {

QString text_of(const WZDate& date, const char* format)
{
    return QString::fromStdString(date.to_string(format));
}

} // namespace

WZTimeSelectQt::WZTimeSelectQt(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
{
    // The widgets come first, as set_defaults reaches into the three number fields.
    setup_form();
    set_defaults(false);
}

WZTimeSelectQt::~WZTimeSelectQt() = default;

void WZTimeSelectQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZTimeSelectQt");
    resize(212, 32);
    setWindowTitle(tr("Form"));
    WZEntryFieldsQt::build_hms_row(this, "WZTimeSelectQt", m_form);
    m_form.ampmCombo = new WZComboBoxQt(this);
    m_form.ampmCombo->setObjectName("ampmCombo");
    m_form.ampmCombo->addItem(tr("AM"));
    m_form.ampmCombo->addItem(tr("PM"));
    m_form.ampmCombo->setMinimumSize(60, 0);
    m_form.ampmCombo->setMaximumSize(70, QWIDGETSIZE_MAX);
    m_form.ampmCombo->setFocusPolicy(Qt::StrongFocus);
    m_form.horizontalLayout->addWidget(m_form.ampmCombo);
    m_form.horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Slots are matched by object name, so ampmCombo must keep the name that
    // on_ampmCombo_currentIndexChanged contains. The call comes last because it finds only
    // children that exist.
    QMetaObject::connectSlotsByName(this);
}

// Changes the state only; the fields show the new date once update_display runs.
void WZTimeSelectQt::set_defaults(bool)
{
    m_showSeconds = false;
    m_date = WZDateUtils::now();
    m_24hour = wzlocale()->is_24hour_clock();
    m_readonly = false;
    for (WZLineEditQt* f : {m_form.hoursField, m_form.minutesField, m_form.secondsField})
        f->set_focusselect(true);
}

void WZTimeSelectQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZTimeSelectQt", os, indent);
}

int WZTimeSelectQt::set_date(WZDate date)
{
    m_date = date;
    return update_display();
}

void WZTimeSelectQt::set_duration(WZDuration duration)
{
    // The 90000 that get_duration gives for a blank entry lies above 86400, so handing it back
    // here makes the entry blank again. A value of 5400 becomes 01:30 today.
    if (duration < 0L || duration > 86400L)
        m_date.set_blank();
    else
        m_date = WZDateUtils::start_day(WZDateUtils::now()) + duration;
    update_display();
}

WZDuration WZTimeSelectQt::get_duration() const
{
    if (!m_date.is_ok())
        return WZDuration(90000);
    // Measured from the held date's own midnight, so the day it falls on does not matter: 14:00
    // gives 50400 on a day without a clock change.
    return m_date - WZDateUtils::start_day(m_date);
}

int WZTimeSelectQt::set_readonly(bool readonly)
{
    m_readonly = readonly;
    return update_display();
}

int WZTimeSelectQt::update_display()
{
    Form& f = m_form;
    if (m_readonly) {
        f.hoursField->set_readonly(true);
        f.hoursField->show();
        // The limit is raised before the text goes in, because QLineEdit cuts a text to its
        // maximum length and the editing limit is two characters.
        f.hoursField->setMaxLength(100);
        f.hoursField->setMaximumWidth(300);
        f.hoursField->set_text(m_date.to_string("%t"), /*block_signals=*/true);
        for (QWidget* w : std::initializer_list<QWidget*>{f.hoursSeparator, f.minutesField, f.minutesSeparator,
                                                          f.secondsField, f.secondsSeparator, f.ampmCombo})
            w->hide();
        return WZErrC_ok;
    }
    f.hoursField->set_readonly(false);
    f.hoursField->setMaxLength(2);
    f.hoursField->setMaximumWidth(50);
    f.hoursField->show();
    f.minutesField->show();
    f.hoursSeparator->show();
    // Unblocked, the first text set would run read_display while the other fields still show the
    // old time, and m_date would end up as a mix of both.
    const bool comboBlocked = f.ampmCombo->blockSignals(true);
    const bool hoursBlocked = f.hoursField->blockSignals(true);
    if (m_24hour) {
        f.secondsSeparator->hide();
        f.ampmCombo->hide();
        f.hoursField->setText(text_of(m_date, "%H"));
    } else {
        f.secondsSeparator->show();
        f.ampmCombo->show();
        // A blank date keeps the selector's previous choice.
        const QString ampm = text_of(m_date, "%p");
        if (!ampm.isEmpty())
            f.ampmCombo->setCurrentText(ampm);
        // 14:05 puts 02 here and PM in the selector; read_display turns the pair back into 14.
        f.hoursField->setText(text_of(m_date, "%I"));
    }
    f.hoursField->blockSignals(hoursBlocked);
    f.ampmCombo->blockSignals(comboBlocked);
    const bool secondsBlocked = f.secondsField->blockSignals(true);
    f.minutesSeparator->setVisible(m_showSeconds);
    f.secondsField->setVisible(m_showSeconds);
    if (m_showSeconds)
        f.secondsField->setText(text_of(m_date, "%S"));
    f.secondsField->blockSignals(secondsBlocked);
    const bool minutesBlocked = f.minutesField->blockSignals(true);
    f.minutesField->setText(text_of(m_date, "%M"));
    f.minutesField->blockSignals(minutesBlocked);
    return WZErrC_ok;
}

int WZTimeSelectQt::read_display()
{
    const Form& f = m_form;
    // The hours alone decide: a 30 left in the minutes does not keep the entry from turning blank.
    if (f.hoursField->text() == "") {
        m_date.set_blank();
        return WZErrC_ok;
    }
    int hours = WZEntryFieldsQt::read_number(f.hoursField, 23);
    const int minutes = WZEntryFieldsQt::read_number(f.minutesField, 59);
    const int seconds = m_showSeconds ? WZEntryFieldsQt::read_number(f.secondsField, 59) : 0;
    if (!m_24hour) {
        // With PM, 2 becomes 14 while 12 stays 12 for noon; with AM, 12 becomes 0 for midnight. An
        // hour already above 12 is left as it is, so 14 beside PM stays 14.
        if (f.ampmCombo->currentText() == "PM") {
            if (hours < 12)
                hours += 12;
        } else if (hours == 12) {
            hours = 0;
        }
    }
    // A blank entry has no day of its own: the typed time lands on today,
    // so that 00:00 is midnight and not the blank value.
    if (!m_date.is_ok())
        m_date = WZDateUtils::start_day(WZDateUtils::now());
    // The date is split and rebuilt under the same zone code, so the parts that were not typed go
    // back in the terms they were taken out in.
    WZDateDetails details(m_date, WZDate::C_OriginalTime);
    details.m_hour = hours;
    details.m_minute = minutes;
    details.m_second = seconds;
    m_date = details.get_date(WZDate::C_OriginalTime);
    return WZErrC_ok;
}

void WZTimeSelectQt::set_focus()
{
    WZEntryFieldsQt::move_to(m_form.hoursField);
}

void WZTimeSelectQt::move_to_ampm(WZLineEditQt* from)
{
    if (WZWindow::is_mobile())
        from->clearFocus();
    else
        m_form.ampmCombo->setFocus(Qt::OtherFocusReason);
}

void WZTimeSelectQt::on_hoursField_textChanged(const QString& text)
{
    // The fields are read before value_changed goes out, so a listener that calls get_date or
    // get_duration gets the new time.
    read_display();
    if (WZEntryFieldsQt::is_complete(text, 2))
        WZEntryFieldsQt::move_to(m_form.minutesField);
    emit value_changed(QString());
}

void WZTimeSelectQt::on_minutesField_textChanged(const QString& text)
{
    read_display();
    if (WZEntryFieldsQt::is_complete(text, 5)) {
        // The focus moves to the next widget in use: the seconds when shown, else the AM/PM
        // selector. On a 24-hour clock without seconds nothing follows, and it stays.
        if (m_showSeconds)
            WZEntryFieldsQt::move_to(m_form.secondsField);
        else if (!m_24hour)
            move_to_ampm(m_form.minutesField);
    }
    emit value_changed(QString());
}

void WZTimeSelectQt::on_secondsField_textChanged(const QString& text)
{
    read_display();
    if (WZEntryFieldsQt::is_complete(text, 5) && !m_24hour)
        move_to_ampm(m_form.secondsField);
    emit value_changed(QString());
}

void WZTimeSelectQt::on_ampmCombo_currentIndexChanged(int)
{
    read_display();
    emit value_changed(QString());
}

std::ostream& operator<<(std::ostream& os, const WZTimeSelectQt& entry)
{
    entry.dump(os, 0);
    return os;
}
