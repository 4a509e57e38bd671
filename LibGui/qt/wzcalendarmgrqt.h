#pragma once

#include "LibDate/date/wzdate.h"
#include "LibGui/qt/wzwindowqt.h"
#include "LibObject/object/wzid.h"

#include <QObject>
#include <QPoint>

#include <iosfwd>
#include <memory>

class QWidget;
class WZCalendar;
class WZDateSlot;

// Ties one calendar to the day, week and month views that show it. It owns
// the calendar and three queries (the current day; its week, one sub-query
// per day; the six-week grid of its month, one per cell), keeps the current
// day (always at 12:00:00), moves it, redraws every registered view from
// the matching query and passes the views' requests on as its own signals.
// It never deletes a view; a destroyed view leaves the list by itself.
//
// A query runs only for a view that is shown within its window (visible
// once the window shows, even before it does), so that the first drawing
// before show() lists the entries. A view on a tab that is not current is
// hidden: its owner redraws when the tab changes.
class WZCalendarMgrQt : public QObject, public WZWindowQt
{
    Q_OBJECT

public:
    WZCalendarMgrQt();
    ~WZCalendarMgrQt() override;
    // Empties the calendar (entries and reporters), groups results and
    // moves to today.
    void set_defaults(bool withBase);

    WZCalendar& get_calendar();
    const WZDateSlot& get_day_range() const;
    const WZDateSlot& get_week_range() const;
    const WZDateSlot& get_month_range() const;
    const WZDate& get_current() const;
    // Moves the current day and the three ranges; emits dateChanged when the
    // day moved. Does not redraw.
    void set_date(const WZDate& date);
    int update_display();
    // Registers a view (a null one raises the assertion error); day, week
    // and month views are connected and drawn, other widgets only listed.
    int add_widget(QWidget* widget);
    // Opens the date prompt on the current day; a confirmed date arrives in
    // date_chosen.
    int prompt_date(QWidget* parent);

    int go_next_day();
    int go_prev_day();
    int go_next_week();
    int go_prev_week();
    int go_next_month();
    int go_prev_month();
    int go_next_year();
    int go_prev_year();
    int go_today();

    void dump(std::ostream& os, int indent) const override;

signals:
    void selectId(WZId id, const WZDate& date);
    void contextId(WZId id, const QPoint& point, const WZDate& date, QWidget* widget);
    void updateDisplay();
    void dateSelected(const WZDate& date);
    void dateChanged();

public slots:
    void widget_deleted(QObject* widget);
    void item_selected(const WZId& id, const WZDate& date);
    void context_requested(const WZId& id, const QPoint& point, const WZDate& date, QWidget* widget);
    void date_selected(const WZDate& date);
    void date_chosen(WZDate date);
    void do_update_display();

private:
    // The current day moved by months and years, the day of month kept
    // where the new month has it (else its last day).
    int go_months(int months);
    int go_to(const WZDate& date);

    struct Impl;
    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& os, const WZCalendarMgrQt& manager);
