// The calendar manager with its week and month views, offscreen.
//   Ranges:     the day, week and month grid around a date, by first day of
//               the week; navigation by day, week, month, year and today.
//   Drawing:    which views a redraw queries (shown within their window,
//               also before the window shows and on a hidden tab).
//   Signals:    clicks in a view reach the manager's listeners; views that
//               go away are forgotten.
//   Views:      the month grid hides the neighbouring months' days; the
//               week view scrolls to a new current day only.
#include "LibDate/calendar/wzcalendarquery.h"
#include "LibGui/qt/wzcalendarmgrqt.h"
#include "LibGui/qt/wzdayviewqt.h"
#include "LibGui/qt/wzmonthviewqt.h"
#include "LibGui/qt/wzscrollareaqt.h"
#include "LibGui/qt/wzweekviewqt.h"
#include "tests/LibGui/calendarfixture.h"

#include "LibCore/error/wzerrdetails.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <string>

namespace {

// The expected values take 15 March 2024 as today, so dates in new tests should be chosen around
// that day.
class CalendarMgrTest : public CalendarFixture
{};

// The time is included on purpose: it shows that ranges run from the first to the last second of a
// day and that the current date sits at noon.
std::string day_text(const WZDate& date)
{
    return date.to_string("%Y-%m-%d %H:%M:%S");
}

// Leaves out the markup, so that a search finds what a reader would see.
std::string plain_text(const WZDayViewQt& view)
{
    return view.toPlainText().toStdString();
}

bool holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// 10 March 2024 is a Sunday, so it ends a week that starts on Monday, opens one that starts on
// Sunday and is the second day of one that starts on Saturday. The month grid covers six weeks: 26
// February to 7 April is 4 + 31 + 7 = 42 days.
TEST_F(CalendarMgrTest, TheWeekAndMonthGridFollowTheFirstDayOfTheWeek)
{
    const struct
    {
        const char* name;
        // Counted from Sunday as 0, so Monday is 1 and Saturday 6.
        int firstDay;
        const char *weekFrom, *weekTo, *gridFrom, *gridTo;
    } cases[] = {
        {"Monday first", 1, "2024-03-04", "2024-03-10", "2024-02-26", "2024-04-07"},
        {"Sunday first", 0, "2024-03-10", "2024-03-16", "2024-02-25", "2024-04-06"},
        {"Saturday first", 6, "2024-03-09", "2024-03-15", "2024-02-24", "2024-04-05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wzlocale()->set_firstday(c.firstDay);
        WZCalendarMgrQt manager;
        // Given as 17:00, but the manager must keep noon of that day.
        manager.set_date(at(2024, 3, 10, 17));
        EXPECT_EQ(day_text(manager.get_current()), "2024-03-10 12:00:00");
        EXPECT_EQ(day_text(manager.get_day_range().get_start()), "2024-03-10 00:00:00");
        EXPECT_EQ(day_text(manager.get_day_range().get_end()), "2024-03-10 23:59:59");
        EXPECT_EQ(day_text(manager.get_week_range().get_start()), std::string(c.weekFrom) + " 00:00:00");
        EXPECT_EQ(day_text(manager.get_week_range().get_end()), std::string(c.weekTo) + " 23:59:59");
        EXPECT_EQ(day_text(manager.get_month_range().get_start()), std::string(c.gridFrom) + " 00:00:00");
        EXPECT_EQ(day_text(manager.get_month_range().get_end()), std::string(c.gridTo) + " 23:59:59");
    }
    // The locale is shared and the loop left it at Saturday, so it has to be set again before the
    // next check.
    wzlocale()->set_firstday(1);
    WZCalendarMgrQt manager;
    // 1 April 2024 is a Monday. With Monday first, no days of March are needed ahead of it.
    manager.set_date(at(2024, 4, 1, 9));
    EXPECT_EQ(day_text(manager.get_month_range().get_start()), "2024-04-01 00:00:00")
        << "a month starting on the first weekday starts the grid";
}

TEST_F(CalendarMgrTest, NavigationKeepsTheDayOfMonthWhereTheMonthHasIt)
{
    const struct
    {
        const char* name;
        WZDate from;
        // A pointer to the navigation method, so one loop can run them all on a manager of its
        // own.
        int (WZCalendarMgrQt::*go)();
        const char* expect;
    } cases[] = {
        {"next month from 31 January 2024", at(2024, 1, 31), &WZCalendarMgrQt::go_next_month, "2024-02-29"},
        {"next month from 31 January 2023", at(2023, 1, 31), &WZCalendarMgrQt::go_next_month, "2023-02-28"},
        {"previous month from 31 March", at(2024, 3, 31), &WZCalendarMgrQt::go_prev_month, "2024-02-29"},
        {"next month from 15 December", at(2024, 12, 15), &WZCalendarMgrQt::go_next_month, "2025-01-15"},
        {"next year from 29 February", at(2024, 2, 29), &WZCalendarMgrQt::go_next_year, "2025-02-28"},
        {"previous year from 29 February", at(2024, 2, 29), &WZCalendarMgrQt::go_prev_year, "2023-02-28"},
        {"next day", at(2024, 2, 29), &WZCalendarMgrQt::go_next_day, "2024-03-01"},
        {"previous week", at(2024, 3, 1), &WZCalendarMgrQt::go_prev_week, "2024-02-23"},
        {"today", at(2020, 1, 1), &WZCalendarMgrQt::go_today, "2024-03-15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZCalendarMgrQt manager;
        manager.set_date(c.from);
        // A day the target month lacks falls back to its last day: 31 January goes to 29 February
        // in 2024 and to 28 February in 2023. No view is attached, so navigation has to succeed
        // without any.
        ASSERT_EQ((manager.*c.go)(), WZErrC_ok);
        EXPECT_EQ(day_text(manager.get_current()), std::string(c.expect) + " 12:00:00");
    }
}

TEST_F(CalendarMgrTest, DateChangedComesOnlyWhenTheDayMoves)
{
    WZCalendarMgrQt manager;
    manager.set_date(at(2024, 3, 10, 8));
    // Attached after the first set_date(), so that call is not counted. Going from 8:00 to 20:00
    // on the same day must stay silent; the step to the 11th counts once.
    QSignalSpy changed(&manager, &WZCalendarMgrQt::dateChanged);
    manager.set_date(at(2024, 3, 10, 20));
    EXPECT_EQ(changed.count(), 0);
    manager.set_date(at(2024, 3, 11, 20));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(CalendarMgrTest, ViewsOfAWindowNotYetShownAreDrawnWithTheirEntries)
{
    // The calendar window's shape: the day and the week on two tabs.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    layout->addWidget(tabs);
    auto* day = new WZDayViewQt();
    auto* week = new WZWeekViewQt();
    // The tab widget takes over the views, so the window deletes them. The manager is declared
    // later and is therefore destroyed before them.
    tabs->addTab(day, "Day");
    tabs->addTab(week, "Week");
    WZCalendarMgrQt manager;
    manager.add_widget(day);
    manager.add_widget(week);
    manager.get_calendar().add_entry(entry("Today's entry", at(2024, 3, 15, 9), at(2024, 3, 15, 10)));
    manager.get_calendar().add_entry(entry("Next week's entry", at(2024, 3, 20, 9), at(2024, 3, 20, 10)));
    // Entries are added first, then sorted, then drawn; the tests here keep to that order whenever
    // they add some.
    manager.get_calendar().sort();

    ASSERT_EQ(manager.update_display(), WZErrC_ok) << "the first drawing comes before show()";
    EXPECT_TRUE(holds(plain_text(*day), "Today's entry")) << plain_text(*day);
    // The week was on the hidden tab during the first drawing. Once its tab is in front, another
    // drawing must fill it, although the window is still not shown.
    tabs->setCurrentIndex(1);
    ASSERT_EQ(manager.update_display(), WZErrC_ok);
    // The index counts from Sunday as 0 here: 5 is Friday the 15th, and further down 3 is
    // Wednesday the 20th and 4 Thursday the 21st.
    EXPECT_TRUE(holds(plain_text(*week->day_view(5)), "Today's entry"));

    window.show();
    // Navigation redraws by itself, with no update_display() in between. The current day moves
    // from the 15th to the 22nd, which brings the 20th into the week.
    ASSERT_EQ(manager.go_next_week(), WZErrC_ok);
    EXPECT_TRUE(holds(plain_text(*week->day_view(3)), "Next week's entry"));

    // A view that is hidden itself is drawn from its old results.
    week->hide();
    // The 21st lies in the week already on display, so the entry is missing only because the
    // hidden view was not queried again.
    manager.get_calendar().add_entry(entry("Later", at(2024, 3, 21, 9), at(2024, 3, 21, 10)));
    manager.get_calendar().sort();
    ASSERT_EQ(manager.update_display(), WZErrC_ok);
    EXPECT_FALSE(holds(plain_text(*week->day_view(4)), "Later"));
}

TEST_F(CalendarMgrTest, AClickInAViewReachesTheListenersThenRedraws)
{
    WZCalendarMgrQt manager;
    manager.set_date(at(2024, 3, 15));
    WZDayViewQt day;
    WZMonthViewQt month;
    manager.add_widget(&day);
    manager.add_widget(&month);
    QSignalSpy selected(&manager, &WZCalendarMgrQt::selectId);
    QSignalSpy context(&manager, &WZCalendarMgrQt::contextId);
    QSignalSpy picked(&manager, &WZCalendarMgrQt::dateSelected);
    QSignalSpy redrawn(&manager, &WZCalendarMgrQt::updateDisplay);
    // The first drawing is done with an empty calendar and the entry added afterwards. If
    // "Dentist" then appears, it must come from the redraw that the click caused.
    manager.get_calendar().remove_all();
    ASSERT_EQ(manager.update_display(), WZErrC_ok);
    manager.get_calendar().add_entry(entry("Dentist", at(2024, 3, 15, 9), at(2024, 3, 15, 10)));
    manager.get_calendar().sort();

    // The link carries the three parts of the id between slashes, so "12/0/-1" must arrive as
    // WZId(12, 0, -1), together with the date of the view that was clicked.
    emit day.anchorClicked(QUrl("Id=12/0/-1/"));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<WZId>(), WZId(12, 0, -1));
    EXPECT_EQ(selected[0][1].value<WZDate>(), at(2024, 3, 15));
    EXPECT_TRUE(holds(plain_text(day), "Dentist")) << "the click redrew the views";

    // The signal starts in a day cell inside the month view and has to pass through that view to
    // reach the manager.
    emit month.day_view(20)->anchorClicked(QUrl("Id=7/1/2/"));
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected[1][0].value<WZId>(), WZId(7, 1, 2));
    emit month.day_view(20)->contextRequested("Id=7/1/2/", QPoint(3, 4));
    ASSERT_EQ(context.count(), 1);
    // A context request keeps just the first number of the link and sets the other two to -1,
    // unlike the click on the same link above.
    EXPECT_EQ(context[0][0].value<WZId>(), WZId(7, -1, -1));

    // Day, month and two-digit year, so this is 20 March 2024. Picking a day moves the manager
    // there and sends updateDisplay; the count of 1 shows that the earlier clicks on ids sent
    // none.
    emit day.anchorClicked(QUrl("Day=20/03/24"));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(redrawn.count(), 1);
    EXPECT_EQ(day_text(manager.get_current()), "2024-03-20 12:00:00");
}

TEST_F(CalendarMgrTest, AViewThatGoesAwayIsForgottenAndANullOneIsRefused)
{
    WZCalendarMgrQt manager;
    EXPECT_EQ(manager.update_display(), WZErrC_ok) << "no views: nothing to do";
    auto week = std::make_unique<WZWeekViewQt>();
    manager.add_widget(week.get());
    // Destroyed while the manager still has it registered; the drawing that follows must not reach
    // for it.
    week.reset();
    EXPECT_EQ(manager.update_display(), WZErrC_ok);
    int code = WZErrC_ok;
    // The refusal may come back as a returned error or as an exception; both ways lead to the same
    // code.
    try {
        code = WZErrDetails::compute_code(manager.add_widget(nullptr));
    } catch (WZErrDetails& e) {
        code = e.get_code();
    }
    EXPECT_EQ(code, WZErrC_Assert);
    EXPECT_EQ(manager.update_display(), WZErrC_ok);
}

TEST_F(CalendarMgrTest, TheMonthGridShowsOnlyTheDaysOfItsMonth)
{
    const struct
    {
        const char* name;
        WZDate date;
        const char* title;
        // Cells counted from 1. March 2024 starts on a Friday, so four cells come before it and it
        // fills 5 to 35; February 2021 starts on a Monday and fills exactly 1 to 28.
        int firstShown, lastShown;
    } cases[] = {
        {"March 2024", at(2024, 3, 15), "March-2024", 5, 35},
        {"February 2021", at(2021, 2, 10), "February-2021", 1, 28},
    };
    wzlocale()->set_firstday(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZCalendarMgrQt manager;
        manager.set_date(c.date);
        WZMonthViewQt month;
        month.resize(900, 900);
        // The cells' isVisible() is checked below, and that is false for any child of a window
        // that isn't shown.
        month.show();
        manager.add_widget(&month);
        ASSERT_EQ(manager.update_display(), WZErrC_ok);
        EXPECT_EQ(month.month_label()->text().toStdString(), c.title);
        EXPECT_EQ(month.day_label(0)->text().toStdString(), "Mon");
        EXPECT_EQ(month.day_label(6)->text().toStdString(), "Sun");
        for (int cell = 1; cell <= WZMonthViewQt::C_Cells; ++cell) {
            const bool shown = cell >= c.firstShown && cell <= c.lastShown;
            EXPECT_EQ(month.day_view(cell - 1)->isVisible(), shown) << "cell " << cell;
        }
    }
}

TEST_F(CalendarMgrTest, MonthCellsOfAnEmptyCalendarHoldTheirHeadingsColouredByDay)
{
    wzlocale()->set_firstday(1);
    WZCalendarMgrQt manager;
    // Deliberately not today: the 1st is the current date but must stay white, while yellow goes
    // to the 15th. With four cells before the 1st, the 15th is cell 4 + 15 = 19, at index 18.
    manager.set_date(at(2024, 3, 1));
    WZMonthViewQt month;
    month.show();
    manager.add_widget(&month);
    ASSERT_EQ(manager.update_display(), WZErrC_ok);
    // Cell 5 is 1 March, cell 19 the 15th: today.
    EXPECT_EQ(month.day_view(4)->toPlainText().trimmed().toStdString(), "01");
    EXPECT_EQ(month.day_view(18)->styleSheet().toStdString(), "QTextBrowser { background-color: yellow }");
    EXPECT_EQ(month.day_view(4)->styleSheet().toStdString(), "QTextBrowser { background-color: white }");
}

TEST_F(CalendarMgrTest, TheWeekViewScrollsToANewCurrentDayOnly)
{
    wzlocale()->set_firstday(1);
    WZCalendarMgrQt manager;
    // A Monday, so the current day is the first column and the view has no need to scroll.
    manager.set_date(at(2024, 3, 11));
    WZWeekViewQt week;
    // Narrow enough that the seven columns don't fit; the check on the bar's maximum below makes
    // sure there is something to scroll.
    week.resize(300, 300);
    week.show();
    manager.add_widget(&week);
    ASSERT_EQ(manager.update_display(), WZErrC_ok);
    QScrollBar* bar = week.scroll_area()->horizontalScrollBar();
    // Lets pending layout work finish, so that the scroll bar has its real range before it is
    // read.
    QApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    manager.set_date(at(2024, 3, 14));
    ASSERT_EQ(manager.update_display(), WZErrC_ok);
    const int thursday = bar->value();
    EXPECT_GT(thursday, 0) << "Thursday's column came into view";
    // Plays the reader scrolling back to Monday. The next drawing is for the same date, so it must
    // leave the bar at 0.
    bar->setValue(0);
    ASSERT_EQ(manager.update_display(), WZErrC_ok);
    EXPECT_EQ(bar->value(), 0) << "a redraw for the same date leaves the reader's place";
}
