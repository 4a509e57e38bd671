/*
 * Lets the user pick a day on a calendar and, if asked, a time on a pad of twelve buttons, then
 * hands the choice out by signal. While the dialog is open the day lives in calendarWidget and the
 * time in timeEdit; m_date is the starting value, and ok_pressed joins the two into it. The pad
 * works in two steps, hours and then minutes, with m_minuteMode telling which one the buttons
 * mean. Pad presses change the time through set_time, which also redraws the pad. Ok and the blank
 * button emit both selection signals before ending the dialog, while Cancel emits neither.
 */
#include "LibGui/qt/wzdatetimeselectqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzqtutils.h"
#include "LibGui/qt/wztimeselectqt.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <ostream>

namespace {

// Entry i is the text for i * 5 minutes and must stay in step with the same product in
// number_pressed.
const char* const C_MinuteTexts[12] = {"00", "05", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55"};

// The helpers here are outside the class, so the translation context is named explicitly to match
// the dialog's own.
QString tr_picker(const char* text)
{
    return QCoreApplication::translate("WZDateTimeSelectQt", text);
}

QPushButton* pad_button(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    button->setFlat(true);
    button->setText(tr_picker(text));
    return button;
}

} // namespace

// A date that is not ok, such as the blank one, opens the picker at the present moment. Without
// editTime the time widgets are still created but hidden, so the rest of the code can use them
// without null checks.
WZDateTimeSelectQt::WZDateTimeSelectQt(WZDate date, bool editTime, QWidget* parent)
    : WZDialogQt(parent)
    , m_date(WZDate::E_Invalid)
    , m_editTime(editTime)
    , m_minuteMode(false)
{
    setup_form();
    set_defaults(false);
    m_date = date.is_ok() ? date : WZDateUtils::now();
    m_editTime = editTime;
    if (m_editTime) {
        timeEdit->set_date(m_date);
        timeEdit->set_seconds(true);
    } else {
        timeEdit->hide();
        timeGroup->hide();
    }
}

WZDateTimeSelectQt::~WZDateTimeSelectQt() = default;

void WZDateTimeSelectQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZDateTimeSelectQt");
    resize(320, 432);
    setMinimumSize(0, 0);
    setStyleSheet("QDialog\n{\nbackground: white;\n}");
    setModal(true);
    setWindowTitle(tr_picker("Select Date/Time"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);

    calendarWidget = new QCalendarWidget(this);
    calendarWidget->setObjectName("calendarWidget");
    calendarWidget->setGridVisible(true);
    calendarWidget->setDateEditEnabled(true);
    verticalLayout->addWidget(calendarWidget, 1);

    timeGroup = new QGroupBox(this);
    timeGroup->setObjectName("timeGroup");
    timeGroup->setMinimumSize(0, 0);
    QFont font = timeGroup->font();
    font.setPointSize(10);
    timeGroup->setFont(font);
    timeGroup->setStyleSheet("background: white;");
    timeGroup->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    timeGroup->setFlat(false);
    timeGroup->setTitle(tr_picker("Hour"));
    gridLayout = new QGridLayout(timeGroup);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setSpacing(1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // The button with number n stands for hour n - 1 of its half day, so button1 is hour 0, shown
    // as 12. These texts are provisional: update_time_selector rewrites them for the locale's
    // clock and for the minute step.
    button1 = pad_button(timeGroup, "button1", "12");
    button2 = pad_button(timeGroup, "button2", "1");
    button3 = pad_button(timeGroup, "button3", "2");
    amButton = pad_button(timeGroup, "amButton", "AM");
    button4 = pad_button(timeGroup, "button4", "3");
    button5 = pad_button(timeGroup, "button5", "4");
    button6 = pad_button(timeGroup, "button6", "5");
    pmButton = pad_button(timeGroup, "pmButton", "PM");
    button7 = pad_button(timeGroup, "button7", "6");
    button8 = pad_button(timeGroup, "button8", "7");
    button9 = pad_button(timeGroup, "button9", "8");
    backButton = pad_button(timeGroup, "backButton", "");
    backButton->setIcon(QIcon(":/LibGui/images/32/Back.png"));
    button10 = pad_button(timeGroup, "button10", "9");
    button11 = pad_button(timeGroup, "button11", "10");
    button12 = pad_button(timeGroup, "button12", "11");
    amButton->setCheckable(true);
    // Auto-exclusive buttons with the same parent behave like radio buttons: checking AM unchecks
    // PM. The code below relies on this and often tests just one of the two.
    amButton->setAutoExclusive(true);
    amButton->setChecked(true);
    pmButton->setCheckable(true);
    pmButton->setAutoExclusive(true);
    // The number buttons fill columns 1 to 3 and the mode buttons column 0. The null corner is
    // skipped by the loop.
    QPushButton* const grid[4][4] = {{nullptr, button1, button2, button3},
                                     {amButton, button4, button5, button6},
                                     {pmButton, button7, button8, button9},
                                     {backButton, button10, button11, button12}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (grid[row][column] != nullptr)
                gridLayout->addWidget(grid[row][column], row, column);
        }
    }
    verticalLayout->addWidget(timeGroup, 1);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setContentsMargins(10, -1, 10, 5);
    timeEdit = new WZTimeSelectQt(this);
    timeEdit->setObjectName("timeEdit");
    timeEdit->setMinimumSize(0, 25);
    horizontalLayout->addWidget(timeEdit, 1);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    nowButton = new QPushButton(this);
    nowButton->setObjectName("nowButton");
    nowButton->setText(tr_picker("Now"));
    horizontalLayout->addWidget(nowButton);
    verticalLayout->addLayout(horizontalLayout);

    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
}

// Connects the widgets, so it has to run after setup_form. The connections to the pad are made
// without Qt::UniqueConnection, and a second call would make one click run its slot twice.
void WZDateTimeSelectQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    buttonBox->set_link(mButtonBox);
    // Added at the start one after the other: today ends up leftmost.
    blankButton = buttonBox->add_button(":/LibGui/images/32/Delete.png", "Use a blank date.", /*atStart=*/true,
                                        /*spacer=*/true, this, &WZDateTimeSelectQt::blank_date, "Ctrl+B");
    todayButton = buttonBox->add_button(":/WZTelloryImages/images/32/CalGoToday.png", "Go to today.", /*atStart=*/true,
                                        /*spacer=*/true, this, &WZDateTimeSelectQt::go_today, "Ctrl+T");
    // The leading 1 is what Qt's SLOT macro puts before a signature. These two slots are therefore
    // looked up by name at run time, and renaming them is not caught by the compiler.
    buttonBox->add_okcancel("1ok_pressed()", "1cancel_pressed()", this);
    // Escape and the window's close button count as Cancel.
    connect(this, &WZDialogQt::reject_dialog, this, &WZDateTimeSelectQt::cancel_pressed);
    connect(calendarWidget, &QCalendarWidget::currentPageChanged, this, &WZDateTimeSelectQt::do_update);
    const int firstDay = wzlocale()->get_firstday();
    // The locale's 0 for Sunday has no counterpart in Qt, where Sunday is 7; other values are
    // passed on as Qt day numbers, Monday being 1.
    calendarWidget->setFirstDayOfWeek(firstDay == 0 ? Qt::Sunday : static_cast<Qt::DayOfWeek>(firstDay));
    m_minuteMode = false;
    connect(amButton, &QPushButton::clicked, this, &WZDateTimeSelectQt::ampm_pressed);
    connect(pmButton, &QPushButton::clicked, this, &WZDateTimeSelectQt::ampm_pressed);
    connect(backButton, &QPushButton::clicked, this, &WZDateTimeSelectQt::back_pressed);
    // The twelve buttons share one slot, which finds out through sender() which of them was
    // clicked.
    for (int i = 0; i < 12; ++i)
        connect(number_button(i), &QPushButton::clicked, this, &WZDateTimeSelectQt::number_pressed);
    connect(nowButton, &QPushButton::clicked, this, &WZDateTimeSelectQt::now_pressed);
}

void WZDateTimeSelectQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDateTimeSelectQt", os, indent);
    m_date.dump(d.write_heading("m_date"), indent + 1);
    d.add_entry("m_editTime", wz_bool_to_string(m_editTime));
    WZDialogQt::dump(d.write_heading("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDateTimeSelectQt& picker)
{
    picker.dump(os, 0);
    return os;
}

// Maps 0 to 11 to button1 to button12 and returns null outside that range.
QPushButton* WZDateTimeSelectQt::number_button(int index) const
{
    QPushButton* const buttons[12] = {button1, button2, button3, button4,  button5,  button6,
                                      button7, button8, button9, button10, button11, button12};
    if (index < 0 || index >= 12)
        return nullptr;
    return buttons[index];
}

// Sets the calendar from m_date, which does not follow the user's clicks on a day. Calling this
// after such a click would throw the clicked day away, whereas update_time_selector alone leaves
// the calendar as it is.
int WZDateTimeSelectQt::update_display()
{
    calendarWidget->setSelectedDate(WZQtUtils::to_qdate(m_date));
    WZ_RETURN_ON_WARN(timeEdit->update_display());
    WZ_RETURN_ON_WARN(update_time_selector());
    return WZErrC_ok;
}

int WZDateTimeSelectQt::update_time_selector()
{
    const WZDateDetails details(timeEdit->get_date(), WZDate::C_OriginalTime);
    // The half day is set first, because the hour texts below depend on it. setChecked does not
    // emit clicked, so ampm_pressed does not run and the time stays as it is.
    if (details.m_hour > 11)
        pmButton->setChecked(true);
    else
        amButton->setChecked(true);
    if (m_minuteMode) {
        backButton->show();
        amButton->hide();
        pmButton->hide();
        for (int i = 0; i < 12; ++i)
            number_button(i)->setText(C_MinuteTexts[i]);
        timeGroup->setTitle("Minute");
        return WZErrC_ok;
    }
    amButton->show();
    pmButton->show();
    backButton->hide();
    const bool clock24 = wzlocale()->is_24hour_clock();
    // In the afternoon button6 (i = 5) reads 17 on a 24-hour clock and 5 on a 12-hour clock.
    // button1 reads 0 or 12 on the 24-hour clock, depending on the half day, and 12 in both halves
    // otherwise.
    for (int i = 0; i < 12; ++i) {
        int hour = i;
        if (clock24 && pmButton->isChecked())
            hour = i + 12;
        else if (!clock24 && i == 0)
            hour = 12;
        number_button(i)->setText(QString::number(hour));
    }
    timeGroup->setTitle("Hour");
    return WZErrC_ok;
}

// Stores the time in timeEdit first, since update_time_selector reads it back from there. m_date
// is left for ok_pressed to set.
void WZDateTimeSelectQt::set_time(const WZDate& date)
{
    timeEdit->set_date(date);
    update_time_selector();
}

void WZDateTimeSelectQt::number_pressed()
{
    // Stays -1 if the slot was not triggered by a pad button, and the press is then ignored.
    int index = -1;
    for (int i = 0; i < 12; ++i) {
        if (sender() == number_button(i))
            index = i;
    }
    if (index < 0)
        return;
    WZDateDetails details(timeEdit->get_date(), WZDate::C_OriginalTime);
    if (m_minuteMode) {
        // Hour and seconds are kept, and the pad stays on minutes, so another press simply
        // replaces the minute.
        details.m_minute = index * 5;
    } else {
        // A new hour starts at its full hour. With PM checked, button4 (index 3) gives 15:00:00
        // and turns the pad to minutes; button10 (index 9) then gives 15:45.
        details.m_minute = 0;
        details.m_second = 0;
        details.m_hour = amButton->isChecked() ? index : index + 12;
        // Switched before set_time, whose redraw then already shows the minute texts.
        m_minuteMode = true;
    }
    set_time(details.get_date(details.m_timeZone));
}

void WZDateTimeSelectQt::ampm_pressed()
{
    // Shifts the time by 12 hours when it lies in the other half: 14:20 becomes 2:20 on AM, 0:10
    // becomes 12:10 on PM. Pressing the half already in force changes nothing.
    WZDateDetails details(timeEdit->get_date(), WZDate::C_OriginalTime);
    if (amButton->isChecked() && details.m_hour > 11)
        details.m_hour -= 12;
    else if (pmButton->isChecked() && details.m_hour <= 11)
        details.m_hour += 12;
    set_time(details.get_date(details.m_timeZone));
}

// Returns to the hour step without touching the time, so the minutes chosen so far remain until a
// new hour is pressed.
void WZDateTimeSelectQt::back_pressed()
{
    m_minuteMode = false;
    update_time_selector();
}

// Replaces day and time together, which is why m_date and timeEdit are both set before the
// refresh. The pad stays in the step it was in.
void WZDateTimeSelectQt::now_pressed()
{
    m_date = WZDateUtils::now();
    timeEdit->set_date(m_date);
    // A slot has no caller to hand a warning to, so it is reported here.
    const int ret = WZ_CATCH_VALUE(update_display());
    if (iswzwarn(ret))
        wzhandle_error(ret, WZErrSeverityWarning);
}

// Moves the calendar's selection alone; the time in timeEdit and m_date stay as they are.
void WZDateTimeSelectQt::go_today()
{
    // Today by the program's clock, which tests can set.
    calendarWidget->setSelectedDate(WZQtUtils::to_qdate(WZDateUtils::now()));
    calendarWidget->update();
}

void WZDateTimeSelectQt::do_update()
{
    calendarWidget->update();
}

// Takes the day from the calendar and, with editTime, the time of day from timeEdit; otherwise the
// date is built from the day alone and the text form carries no time. Receivers of both signals
// run before dialog_done, while the dialog still exists.
void WZDateTimeSelectQt::ok_pressed()
{
    const QDate day = calendarWidget->selectedDate();
    if (m_editTime) {
        m_date = WZQtUtils::from_qdate(day, timeEdit->get_date());
        emit datestr_selected(m_date.to_string("%E %T"));
    } else {
        m_date = WZQtUtils::from_qdate(day);
        emit datestr_selected(m_date.to_string("%E"));
    }
    emit date_selected(m_date);
    dialog_done(WZErrC_ok, false);
}

// Counts as a choice and not as a cancellation: receivers get an empty string and the blank date,
// and the dialog ends with the ok result.
void WZDateTimeSelectQt::blank_date()
{
    emit datestr_selected(std::string());
    emit date_selected(WZDate::C_Blank);
    dialog_done(WZErrC_ok, false);
}

// Ends the dialog without a selection signal, so receivers keep the date they had.
void WZDateTimeSelectQt::cancel_pressed()
{
    dialog_done(WZErrC_okCancel, false);
}
