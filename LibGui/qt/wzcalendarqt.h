#pragma once

#include "LibGui/qt/wzcalendarmgrqt.h"
#include "LibGui/qt/wzmainwindowqt.h"

#include <iosfwd>

class QAction;
class QMenu;
class QTabWidget;
class WZDayViewQt;
class WZWeekViewQt;

// A ready-made main window over one calendar manager: a "&Day" tab with a
// day view, a "&Week" tab with a week view, a File menu to close it and a
// Go menu that moves the shown date by day, week, month and year, to a date
// picked in a prompt or to today. The owner fills the manager's calendar
// and calls its do_update_display() for the first drawing. Navigation keeps
// the tab; a date picked in a view or the prompt shows the day tab.
class WZCalendarQt : public WZMainWindowQt
{
    Q_OBJECT

public:
    explicit WZCalendarQt(QWidget* parent = nullptr);
    ~WZCalendarQt() override;
    void set_defaults(bool withBase);

    WZCalendarMgrQt* get_calendar_mgr() { return &m_calendarMgr; }
    QTabWidget* tab_widget() const { return tabWidget; }
    WZDayViewQt* day_view() const { return dayText; }
    WZWeekViewQt* week_view() const { return weekView; }

    void dump(std::ostream& os, int indent) const override;

public slots:
    void on_actionNextDay_triggered();
    void on_actionPrevDay_triggered();
    void on_actionNextWeek_triggered();
    void on_actionPrevWeek_triggered();
    void on_actionNextMonth_triggered();
    void on_actionPrevMonth_triggered();
    void on_actionNextYear_triggered();
    void on_actionPrevYear_triggered();
    void on_actionGoToDate_triggered();
    void on_actionToday_triggered();
    void date_selected(const WZDate& date);

private:
    void setup_form();
    // Runs one manager step and ends its error chain.
    void handle(int (WZCalendarMgrQt::*step)());

    WZCalendarMgrQt m_calendarMgr;
    QTabWidget* tabWidget = nullptr;
    WZDayViewQt* dayText = nullptr;
    WZWeekViewQt* weekView = nullptr;
};

std::ostream& operator<<(std::ostream& os, const WZCalendarQt& window);
