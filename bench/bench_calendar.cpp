// The calendar views (offscreen): a month view over 10 000 entries, its
// first drawing and an unchanged redraw (each meant to stay under 1 s); one
// day of 1 000 entries as a day page (under 100 ms); a week of 200 entries a
// day scrolled sideways, each repaint (under 16 ms). The queries alone are
// reported apart.
#include "LibDate/calendar/wzcalendar.h"
#include "LibDate/calendar/wzcalendarentry.h"
#include "LibDate/calendar/wzcalendarquery.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateslot.h"
#include "LibDate/date/wzduration.h"
#include "LibGui/qt/wzcalendarmgrqt.h"
#include "LibGui/qt/wzdayviewqt.h"
#include "LibGui/qt/wzmonthviewqt.h"
#include "LibGui/qt/wzscrollareaqt.h"
#include "LibGui/qt/wzweekviewqt.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <string>

namespace {

// Month and day count from zero here: 2, 0 is the first of March.
const WZDate C_March(2024, 2, 0, 0, 0, 0, 0, WZDate::C_GMT);

// count entries of half an hour, spread evenly over `days` days from the
// first of March 2024.
void fill(WZCalendar& calendar, int count, int days)
{
    // Whole seconds, rounded down, so the entries never start after the last day: 10 000 over 31
    // days gives 267 s (from 267.84), and the last starts 8 667 s before the end. A count of 0
    // would divide by zero.
    const long step = static_cast<long>(days) * WZDate::C_DaySecs / count;
    for (int i = 0; i < count; ++i) {
        const WZDate start = C_March + WZDuration(step * i);
        // The index is the id, so filling a calendar twice without emptying it repeats ids.
        calendar.add_entry(new WZCalendarEntry(WZId(i, 0, 0), 0, i % 3, "", "Entry " + std::to_string(i), "",
                                               WZDateSlot(start, start + WZDuration(1800), false), "", 3, 0, false));
    }
    calendar.sort();
}

void BM_MonthViewFirstDrawing(benchmark::State& state)
{
    WZCalendarMgrQt manager;
    manager.set_date(C_March + WZDuration(14, 0, 0));
    WZMonthViewQt month;
    month.resize(900, 900);
    month.show();
    manager.add_widget(&month);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this each round would add another 10 000 entries to those of the round before.
        // Emptying and refilling stay outside the timing.
        manager.get_calendar().remove_all();
        fill(manager.get_calendar(), 10000, 31);
        state.ResumeTiming();
        manager.update_display();
    }
    state.counters["entries"] = 10000;
}
BENCHMARK(BM_MonthViewFirstDrawing)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MonthViewUnchangedRedraw(benchmark::State& state)
{
    WZCalendarMgrQt manager;
    manager.set_date(C_March + WZDuration(14, 0, 0));
    fill(manager.get_calendar(), 10000, 31);
    WZMonthViewQt month;
    month.resize(900, 900);
    month.show();
    manager.add_widget(&month);
    // Takes the first drawing out of the timing, so that the loop meets only unchanged entries.
    manager.update_display();
    for (auto _ : state)
        manager.update_display();
}
BENCHMARK(BM_MonthViewUnchangedRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MonthQueryAlone(benchmark::State& state)
{
    WZCalendar calendar;
    fill(calendar, 10000, 31);
    WZCalendarQuery query(calendar);
    // 42 days, six whole weeks from Monday 26 February, as a month page shows them.
    query.set_range(WZDateSlot(C_March - WZDuration(4, 0, 0), C_March + WZDuration(38, 0, 0), false), true);
    for (auto _ : state) {
        query.remove_all();
        query.do_query();
        // The sorting of each subquery's results counts in the time.
        for (int i = 0; i < query.get_nsubqueries(); ++i)
            query.get_subquery_no(i)->sort_group();
    }
}
BENCHMARK(BM_MonthQueryAlone)->Unit(benchmark::kMillisecond);

void BM_DayPageOfThousandEntries(benchmark::State& state)
{
    WZCalendar calendar;
    fill(calendar, 1000, 1);
    WZCalendarQuery query(calendar);
    // Ends at the day's last second, 23:59:59; one more would reach into the next day.
    query.set_range(WZDateSlot(C_March, C_March + WZDuration(86399), false), false);
    query.do_query();
    query.sort_group();
    WZDayViewQt view;
    view.resize(600, 600);
    view.show();
    for (auto _ : state)
        view.display(query, calendar, true, 0, C_March);
}
BENCHMARK(BM_DayPageOfThousandEntries)->Unit(benchmark::kMillisecond);

void BM_WeekViewScrolledRepaint(benchmark::State& state)
{
    WZCalendarMgrQt manager;
    manager.set_date(C_March + WZDuration(4, 0, 0));
    fill(manager.get_calendar(), 1400, 7);
    WZWeekViewQt week;
    week.resize(600, 600);
    week.show();
    manager.add_widget(&week);
    manager.update_display();
    // Qt posts layout work as events; handling them here settles the scroll bar's range before the
    // loop reads it.
    QApplication::processEvents();
    QScrollBar* bar = week.scroll_area()->horizontalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // Wraps within 0 to maximum: with a maximum of 100 the values run 0, 37, 74, 10. The + 1
        // also keeps the divisor above zero when nothing can scroll.
        bar->setValue((step++ * 37) % (bar->maximum() + 1));
        // Paints before returning, where update() would only queue a paint outside the timed
        // round.
        week.repaint();
    }
    // A maximum of 0 reveals a run in which nothing scrolled.
    state.counters["maximum"] = bar->maximum();
}
BENCHMARK(BM_WeekViewScrolledRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which chooses its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
