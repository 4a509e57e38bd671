/*
 * Keeps one current date and derives from it the day, week and six-week ranges of three queries
 * over a single calendar. set_date moves the date and the three ranges together; update_display
 * then runs the queries that shown views need and hands registered views their query. Steps, the
 * prompt and a date picked in a view all go through these two in that order, since a redraw before
 * the move would show the old ranges. Requests from the views travel the other way and leave as
 * signals of the manager.
 */
#include "LibGui/qt/wzcalendarmgrqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDate/calendar/wzcalendar.h"
#include "LibDate/calendar/wzcalendarquery.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateslot.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/qt/wzcalendarviewqt.h"
#include "LibGui/qt/wzdatetimeselectqt.h"
#include "LibGui/qt/wzdayviewqt.h"
#include "LibGui/qt/wzmonthviewqt.h"
#include "LibGui/qt/wzweekviewqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QWidget>

#include <algorithm>
#include <ostream>
#include <type_traits>

namespace {
// 00:00:00 of the day `days` after the day of `fields`, the fields read in
// the application's default zone.
WZDate day_start(const WZDateDetails& fields, int days)
{
    // Only the day number changes here, so the hour, minute and second of the fields must already
    // be zero. The sum may run past the end of the month and relies on get_date to carry it over:
    // day numbers count from 0, so 30 + 1 = 31 stands for the 1st after a 31-day month.
    WZDateDetails day(fields);
    day.m_dayMonth += days;
    return day.get_date(WZDate::C_OriginalTime);
}

// From 00:00:00 of the first day to one second before the day after the
// last one starts: consecutive ranges neither overlap nor leave a gap, also
// on the days daylight saving starts or ends.
WZDateSlot days_slot(const WZDateDetails& first, int days)
{
    // Seven days from a Monday run from Monday 00:00:00 to Sunday 23:59:59. The end comes from the
    // start of the following day, not from a fixed number of seconds.
    return WZDateSlot(day_start(first, 0), day_start(first, days) - WZDuration(1), true);
}
} // namespace

struct WZCalendarMgrQt::Impl
{
    Impl()
        : m_dayQuery(m_calendar)
        , m_weekQuery(m_calendar)
        , m_monthQuery(m_calendar)
        , m_widgets(false)
    {
    }

    // Declared before the queries, because members are constructed in this order and the queries
    // receive the calendar in their constructors; it is also destroyed after them.
    WZCalendar m_calendar;
    WZCalendarQuery m_dayQuery;
    WZCalendarQuery m_weekQuery;
    WZCalendarQuery m_monthQuery;
    bool m_groupResults = true;
    WZDate m_currentTime;
    // Holds QObject pointers rather than QWidget ones because widget_deleted has to look up a
    // widget that is already partly destroyed. The same widget may be listed more than once.
    WZPtrArray<QObject> m_widgets;
};

WZCalendarMgrQt::WZCalendarMgrQt()
    : impl(new Impl())
{
    // Gives the date and the three ranges a value before a view can be registered.
    set_defaults(false);
}

WZCalendarMgrQt::~WZCalendarMgrQt()
{
    // The views can outlive the manager: in WZCalendarQt it is a member and goes before the child
    // views do. Their connections are cut first, because widget_deleted reads impl and must not
    // run once that is gone.
    for (QObject* widget : impl->m_widgets)
        disconnect(widget, nullptr, this, nullptr);
    impl->m_widgets.clear();
}

void WZCalendarMgrQt::set_defaults(bool)
{
    impl->m_calendar.set_defaults(true);
    impl->m_groupResults = true;
    // Comes last so that the ranges are set on queries over the emptied calendar. Registered views
    // are not redrawn by this.
    set_date(WZDateUtils::now());
}

WZCalendar& WZCalendarMgrQt::get_calendar()
{
    return impl->m_calendar;
}

const WZDateSlot& WZCalendarMgrQt::get_day_range() const
{
    return impl->m_dayQuery.get_range();
}

const WZDateSlot& WZCalendarMgrQt::get_week_range() const
{
    return impl->m_weekQuery.get_range();
}

const WZDateSlot& WZCalendarMgrQt::get_month_range() const
{
    return impl->m_monthQuery.get_range();
}

const WZDate& WZCalendarMgrQt::get_current() const
{
    // The reference is to the member that set_date overwrites; a caller that needs the earlier
    // date afterwards must copy it.
    return impl->m_currentTime;
}

void WZCalendarMgrQt::set_date(const WZDate& date)
{
    // A copy, since the member is overwritten below and the two are compared at the end.
    const WZDate old = impl->m_currentTime;
    // The day is read in the date's own zone and then only relabelled with the default zone, not
    // converted. A date that reads as the 5th where it comes from selects the 5th here.
    WZDateDetails day(date, WZDate::C_OriginalTime);
    day.m_hour = 0;
    day.m_minute = 0;
    day.m_second = 0;
    day.m_timeZone = WZDate::C_DefaultTime;
    impl->m_dayQuery.set_range(days_slot(day, 1), false);

    const int first = wzlocale()->get_firstday();
    WZDateDetails week(day);
    // Goes back to the first day of the week that holds the current day: with weeks starting on
    // Monday, Wednesday the 14th gives Monday the 12th. The zone is set again afterwards, so that
    // days_slot reads the default zone whatever the call leaves there.
    week.set_weekday(first, day.m_dayMonth, day.m_month, day.m_year);
    week.m_timeZone = WZDate::C_DefaultTime;
    impl->m_weekQuery.set_range(days_slot(week, WZDate::C_WeekDays), true);

    WZDateDetails grid(day);
    // Day number 0 is the 1st of the month, so the grid starts on the first weekday at or before
    // it. Six rows are needed: a 31-day month whose 1st falls in the last column takes 6 + 31 = 37
    // cells, more than the 35 of five rows.
    grid.set_weekday(first, 0, day.m_month, day.m_year);
    grid.m_timeZone = WZDate::C_DefaultTime;
    impl->m_monthQuery.set_range(days_slot(grid, 6 * WZDate::C_WeekDays), true);

    // Noon makes two times on the same day compare equal, so dateChanged stays quiet when only the
    // time differs. The signal is sent last, when its listeners can already read the new ranges.
    WZDateDetails noon(date, WZDate::C_OriginalTime);
    noon.m_hour = 12;
    noon.m_minute = 0;
    noon.m_second = 0;
    impl->m_currentTime = noon.get_date(WZDate::C_OriginalTime);
    if (impl->m_currentTime != old)
        emit dateChanged();
}

int WZCalendarMgrQt::update_display()
{
    bool dayNeeded = false;
    bool weekNeeded = false;
    bool monthNeeded = false;
    for (QObject* object : impl->m_widgets) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr)
            continue;
        // Shown within its window, so that a drawing before the window
        // shows has its entries; a window of its own counts until it is
        // hidden on purpose. A tab that is not current is hidden: the owner
        // redraws when the tab changes.
        QWidget* window = widget->window();
        // A new window is hidden without the explicit flag, which Qt sets once show or hide is
        // called; isHidden alone would leave out a window that has not been shown yet.
        const bool shown = widget == window
                               ? !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
                               : widget->isVisibleTo(window);
        if (!shown)
            continue;
        if (qobject_cast<WZDayViewQt*>(widget) != nullptr)
            dayNeeded = true;
        else if (qobject_cast<WZWeekViewQt*>(widget) != nullptr)
            weekNeeded = true;
        else if (qobject_cast<WZMonthViewQt*>(widget) != nullptr)
            monthNeeded = true;
    }
    // The queries run before the first view is touched, so a failing one returns with the views
    // still as they were.
    if (dayNeeded) {
        WZ_RETURN_ON_WARN(impl->m_dayQuery.do_query());
        impl->m_dayQuery.sort_group();
    }
    // A plain pair, not a structured binding: the error macros wrap their
    // call in a lambda, and C++17 lets no lambda capture a binding (g++
    // allows it, clang refuses).
    for (const auto& view :
         {std::make_pair(weekNeeded, &impl->m_weekQuery), std::make_pair(monthNeeded, &impl->m_monthQuery)}) {
        if (!view.first)
            continue;
        WZCalendarQuery* query = view.second;
        WZ_RETURN_ON_WARN(query->do_query());
        // Each day is sorted by itself, since the week and month views present one sub-query per
        // day.
        for (int i = 0; i < query->get_nsubqueries(); ++i)
            query->get_subquery_no(i)->sort_group();
    }
    // Hidden views get their query too, although it may not have run for the present range; that
    // is why a tab has to be redrawn when it comes up.
    for (QObject* object : impl->m_widgets) {
        const bool grouped = impl->m_groupResults;
        const WZDate& current = impl->m_currentTime;
        if (auto* day = qobject_cast<WZDayViewQt*>(object))
            WZ_RETURN_ON_WARN(day->display(impl->m_dayQuery, impl->m_calendar, grouped, 0, current));
        else if (auto* week = qobject_cast<WZWeekViewQt*>(object))
            WZ_RETURN_ON_WARN(week->display(impl->m_weekQuery, impl->m_calendar, grouped, current));
        else if (auto* month = qobject_cast<WZMonthViewQt*>(object))
            WZ_RETURN_ON_WARN(month->display(impl->m_monthQuery, impl->m_calendar, grouped, current));
    }
    return WZErrC_ok;
}

void WZCalendarMgrQt::do_update_display()
{
    // A slot has no caller that could take an error code, so the chain ends here.
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

int WZCalendarMgrQt::add_widget(QWidget* widget)
{
    impl->m_widgets.push_back(widget);
    if (widget == nullptr)
        return WZErrC_ok;
    // Day views and WZCalendarViewQt offer signals of the same names, so one generic lambda serves
    // both. Qt calls slots in the order of their connection, so the redraw has to stay the last
    // connect.
    auto connect_view = [this](auto* view) {
        using View = std::remove_pointer_t<decltype(view)>;
        connect(view, &View::selectId, this, &WZCalendarMgrQt::item_selected);
        connect(view, &View::contextId, this, &WZCalendarMgrQt::context_requested);
        connect(view, &View::dateSelected, this, &WZCalendarMgrQt::date_selected);
        // A click first reaches the listeners, then every view is redrawn.
        connect(view, &View::selectId, this, &WZCalendarMgrQt::do_update_display);
    };
    if (auto* day = qobject_cast<WZDayViewQt*>(widget))
        connect_view(day);
    else if (auto* view = qobject_cast<WZCalendarViewQt*>(widget))
        connect_view(view);
    connect(widget, &QObject::destroyed, this, &WZCalendarMgrQt::widget_deleted);
    return WZErrC_ok;
}

// When destroyed is emitted only the QObject part is left, so the pointer serves as an address to
// compare and must not be cast to a widget.
void WZCalendarMgrQt::widget_deleted(QObject* widget)
{
    // Every registration of the widget goes: it was destroyed.
    while (impl->m_widgets.find_ptr(widget) >= 0)
        impl->m_widgets.remove_ptr(widget);
}

void WZCalendarMgrQt::item_selected(const WZId& id, const WZDate& date)
{
    emit selectId(id, date);
}

void WZCalendarMgrQt::context_requested(const WZId& id, const QPoint& point, const WZDate& date, QWidget* widget)
{
    emit contextId(id, point, date, widget);
}

void WZCalendarMgrQt::date_selected(const WZDate& date)
{
    // The signals go out only after a redraw that succeeded. With the week tab in front the day
    // query does not run here; dateSelected then brings up the day tab in WZCalendarQt, and that
    // tab change redraws it.
    set_date(date);
    const int severity = wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
    if (severity > 1)
        return;
    emit updateDisplay();
    emit dateSelected(date);
}

void WZCalendarMgrQt::date_chosen(WZDate date)
{
    // Treats the prompt's answer like a date picked in a view, so dateSelected is emitted for it
    // as well.
    date_selected(date);
}

int WZCalendarMgrQt::prompt_date(QWidget* parent)
{
    WZ_RETURN_ON_WARN(WZDateTimeSelectQt::find_date(this, &WZCalendarMgrQt::date_chosen, /*editTime=*/false,
                                                    get_day_range().get_start(), parent));
    return WZErrC_ok;
}

int WZCalendarMgrQt::go_to(const WZDate& date)
{
    // Unlike date_selected this returns the error to the caller and emits neither updateDisplay
    // nor dateSelected, which is why navigation leaves the tab alone.
    set_date(date);
    WZ_RETURN_ON_WARN(update_display());
    return WZErrC_ok;
}

int WZCalendarMgrQt::go_months(int months)
{
    WZDateDetails fields(impl->m_currentTime, WZDate::C_OriginalTime);
    const int day = fields.m_dayMonth;
    fields.m_month += months;
    // The day is set to the 1st while recalculate carries surplus months into the year; a kept
    // 31st could spill into the month after. From 31 January, one month on: day number 30,
    // February has 28 days, min(30, 27) = 27, the 28th. The shortened day is then the current one,
    // so the next step gives 28 March, not the 31st.
    fields.m_dayMonth = 0;
    fields.recalculate();
    fields.m_dayMonth = std::min(day, WZDateUtils::days_in_month(fields.m_month, fields.m_year) - 1);
    return go_to(fields.get_date(WZDate::C_OriginalTime));
}

int WZCalendarMgrQt::go_next_day()
{
    // The current time is noon, so a step that is an hour off across a daylight saving change
    // still lands on the intended day, and set_date puts it back to noon.
    return go_to(impl->m_currentTime + WZDuration(1, 0, 0));
}

int WZCalendarMgrQt::go_prev_day()
{
    return go_to(impl->m_currentTime - WZDuration(1, 0, 0));
}

int WZCalendarMgrQt::go_next_week()
{
    return go_to(impl->m_currentTime + WZDuration(7, 0, 0));
}

int WZCalendarMgrQt::go_prev_week()
{
    return go_to(impl->m_currentTime - WZDuration(7, 0, 0));
}

int WZCalendarMgrQt::go_next_month()
{
    return go_months(1);
}

int WZCalendarMgrQt::go_prev_month()
{
    return go_months(-1);
}

int WZCalendarMgrQt::go_next_year()
{
    // A year is twelve months, so 29 February becomes the 28th in a year without that day.
    return go_months(WZDate::C_YearMonths);
}

int WZCalendarMgrQt::go_prev_year()
{
    return go_months(-WZDate::C_YearMonths);
}

int WZCalendarMgrQt::go_today()
{
    return go_to(WZDateUtils::now());
}

void WZCalendarMgrQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZCalendarMgrQt", os, indent);
    d.write_heading("impl->m_calendar");
    impl->m_calendar.dump(os, indent + 1);
    d.write_heading("impl->m_dayQuery");
    impl->m_dayQuery.dump(os, indent + 1);
    d.write_heading("impl->m_weekQuery");
    impl->m_weekQuery.dump(os, indent + 1);
    d.write_heading("impl->m_monthQuery");
    impl->m_monthQuery.dump(os, indent + 1);
    d.add_entry("impl->m_groupResults", impl->m_groupResults ? "1" : "0");
    d.write_heading("impl->m_currentTime");
    impl->m_currentTime.dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZCalendarMgrQt& manager)
{
    manager.dump(os, 0);
    return os;
}
