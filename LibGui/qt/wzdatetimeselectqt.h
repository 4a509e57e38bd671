#pragma once

#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzdate.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <iosfwd>
#include <string>

class QCalendarWidget;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class WZButtonBoxQt;
class WZTimeSelectQt;

// The modal dialog in which the user picks a day, and optionally a time of
// day: a month calendar, a time row (the time entry and "Now") and a pad of
// twelve buttons that picks the hour and then the minute by fives. The pad
// starts on hours; picking an hour (minutes and seconds to 0) switches it to
// minutes, the back button returns to hours. The pad reads the time row
// afresh at every press, so a time typed there is kept.
//
// OK reports the chosen day (with the time row's time and zone when editing
// the time) as datestr_selected(text: "%E %T", or "%E" without time) and
// then date_selected(date). The blank-date button (Ctrl+B) reports "" and a
// blank date; the today button (Ctrl+T) only moves the calendar; Cancel
// reports nothing.
class WZDateTimeSelectQt : public WZDialogQt
{
    Q_OBJECT

public:
    // A date that is not ok (blank or invalid) opens on the current time.
    WZDateTimeSelectQt(WZDate date, bool editTime, QWidget* parent);
    ~WZDateTimeSelectQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    int update_display() override;

    // Opens the picker modally over `parent`; the text reaches the receiver
    // after the dialog has closed (queued).
    template <typename Receiver, typename Method>
    static int find_datestr(Receiver* receiver, Method method, bool editTime, WZDate date, QWidget* parent)
    {
        auto* picker = new WZDateTimeSelectQt(date, editTime, parent);
        // Queued through a functor: the text needs no registered meta type.
        connect(picker, &WZDateTimeSelectQt::datestr_selected, receiver, [receiver, method](std::string result) {
            QMetaObject::invokeMethod(
                receiver, [receiver, method, result] { (receiver->*method)(result); }, Qt::QueuedConnection);
        });
        WZ_RETURN_ON_WARN(WZWidgetMgrQt::exec_dialog(*picker));
        return WZErrC_ok;
    }
    // The same for the date itself, delivered while OK is still running.
    template <typename Receiver, typename Method>
    static int find_date(Receiver* receiver, Method method, bool editTime, WZDate date, QWidget* parent)
    {
        auto* picker = new WZDateTimeSelectQt(date, editTime, parent);
        connect(picker, &WZDateTimeSelectQt::date_selected, receiver, method, Qt::AutoConnection);
        WZ_RETURN_ON_WARN(WZWidgetMgrQt::exec_dialog(*picker));
        return WZErrC_ok;
    }

    const WZDate& get_date() const { return m_date; }
    bool get_edittime() const { return m_editTime; }
    bool is_minute_mode() const { return m_minuteMode; }
    // The pad's number button of index 0 … 11.
    QPushButton* number_button(int index) const;

    // The widgets, named as in the dialog's layout.
    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    QCalendarWidget* calendarWidget;
    QGroupBox* timeGroup;
    QGridLayout* gridLayout;
    QPushButton* button1;
    QPushButton* button2;
    QPushButton* button3;
    QPushButton* button4;
    QPushButton* button5;
    QPushButton* button6;
    QPushButton* button7;
    QPushButton* button8;
    QPushButton* button9;
    QPushButton* button10;
    QPushButton* button11;
    QPushButton* button12;
    QPushButton* amButton;
    QPushButton* pmButton;
    QPushButton* backButton;
    QHBoxLayout* horizontalLayout;
    WZTimeSelectQt* timeEdit;
    QSpacerItem* horizontalSpacer;
    QPushButton* nowButton;
    WZButtonBoxQt* buttonBox;
    QPushButton* blankButton;
    QPushButton* todayButton;

signals:
    void datestr_selected(std::string result);
    void date_selected(WZDate result);

public slots:
    void ok_pressed();
    void cancel_pressed();
    void go_today();
    void now_pressed();
    void blank_date();
    void do_update();
    void ampm_pressed();
    void back_pressed();
    void number_pressed();

private:
    void setup_form();
    int update_time_selector();
    // Writes the changed time into the time row, then refreshes the pad.
    void set_time(const WZDate& date);

    WZDate m_date;
    bool m_editTime;
    bool m_minuteMode;
};

std::ostream& operator<<(std::ostream& os, const WZDateTimeSelectQt& picker);
