// The calendar window, offscreen.
//   Keys:  the Go menu's shortcuts move the date and keep the tab; the
//          date prompt opens on the current day; Ctrl+W closes.
//   Tabs:  a date picked in a view shows the day tab; a tab that comes up
//          shows the current period.
#include "LibGui/qt/wzcalendarqt.h"
#include "LibGui/qt/wzdatetimeselectqt.h"
#include "LibGui/qt/wzdayviewqt.h"
#include "LibGui/qt/wzweekviewqt.h"
#include "tests/LibGui/calendarfixture.h"
#include "tests/LibGui/modaldialog.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <string>

namespace {

// Drives a shown calendar window with simulated keys and a clicked link, then reads the outcome
// from the calendar manager, the tab widget and the views' text. SetUp activates the window
// because Qt gives window shortcuts to the active window. The window deletes itself on close, so
// m_window dangles afterwards and m_guard tells whether it still exists; current() and key() need
// it open.
class CalendarWindowTest : public CalendarFixture
{
protected:
    void SetUp() override
    {
        CalendarFixture::SetUp();
        m_window = new WZCalendarQt();
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->show();
        QApplication::setActiveWindow(m_window);
        m_guard = m_window;
    }
    void TearDown() override
    {
        // The guard is null once the window has closed and deleted itself, and deleting null does
        // nothing. The window goes before the base fixture is torn down.
        delete m_guard.data();
        CalendarFixture::TearDown();
    }

    std::string current() const { return m_window->get_calendar_mgr()->get_current().to_string("%Y-%m-%d %H:%M"); }
    void key(const char* sequence)
    {
        const QKeySequence keys(sequence);
        QTest::keySequence(m_window, keys);
    }

    WZCalendarQt* m_window = nullptr;
    QPointer<WZCalendarQt> m_guard;
};

} // namespace

TEST_F(CalendarWindowTest, GoKeysMoveTheDateAndKeepTheTab)
{
    // The start on 31 March makes the month steps meet shorter months: they stop at 30 April and
    // 29 February instead of spilling over.
    const struct
    {
        const char* name;
        const char* keys;
        const char* expect;
    } cases[] = {
        {"next day", "D", "2024-04-01 12:00"},   {"previous day", "Shift+D", "2024-03-30 12:00"},
        {"next week", "W", "2024-04-07 12:00"},  {"previous week", "Shift+W", "2024-03-24 12:00"},
        {"next month", "M", "2024-04-30 12:00"}, {"previous month", "Shift+M", "2024-02-29 12:00"},
        {"next year", "Y", "2025-03-31 12:00"},  {"previous year", "Shift+Y", "2023-03-31 12:00"},
        {"today", "Ctrl+T", "2024-03-15 12:00"},
    };
    m_window->tab_widget()->setCurrentIndex(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the date keeps the cases independent of their order. Hour 8 goes in and 12:00
        // comes out, so a set date does not keep its hour.
        m_window->get_calendar_mgr()->set_date(at(2024, 3, 31, 8));
        key(c.keys);
        EXPECT_EQ(current(), c.expect);
        EXPECT_EQ(m_window->tab_widget()->currentIndex(), 1) << "navigation keeps the week tab";
    }
}

TEST_F(CalendarWindowTest, NavigationRedrawsBothTabsAndAPickedDateShowsTheDay)
{
    WZCalendar& calendar = m_window->get_calendar_mgr()->get_calendar();
    calendar.add_entry(entry("Saturday's", at(2024, 3, 16, 9), at(2024, 3, 16, 10)));
    calendar.sort();
    // The entry went straight into the calendar, so the views need an explicit redraw.
    m_window->get_calendar_mgr()->do_update_display();
    EXPECT_EQ(m_window->day_view()->toPlainText().toStdString().find("Saturday's"), std::string::npos);
    key("D");
    EXPECT_NE(m_window->day_view()->toPlainText().toStdString().find("Saturday's"), std::string::npos);
    m_window->tab_widget()->setCurrentIndex(1);
    // Index 6 is Saturday 16 March in a week counted from Sunday 10 March; index 2 below is
    // Tuesday the 12th.
    EXPECT_NE(m_window->week_view()->day_view(6)->toPlainText().toStdString().find("Saturday's"), std::string::npos)
        << "the week tab shows the week it came up on";

    // The link holds day, month and two-digit year, so this is 12 March 2024.
    emit m_window->week_view()->day_view(2)->anchorClicked(QUrl("Day=12/03/24"));
    EXPECT_EQ(m_window->tab_widget()->currentIndex(), 0);
    EXPECT_EQ(current(), "2024-03-12 12:00");
}

TEST_F(CalendarWindowTest, TheDatePromptOpensOnTheCurrentDayAndCancelChangesNothing)
{
    m_window->get_calendar_mgr()->set_date(at(2024, 3, 20, 15));
    std::string opened;
    bool editsTime = true;
    // Must be in place before Ctrl+G, since this handler reads the prompt and dismisses it.
    guitest::when_shown<WZDateTimeSelectQt>([&](WZDateTimeSelectQt* prompt) {
        opened = prompt->get_date().to_string("%Y-%m-%d %H:%M");
        editsTime = prompt->get_edittime();
        QTest::keyClick(prompt, Qt::Key_Escape);
    });
    key("Ctrl+G");
    guitest::settle();
    EXPECT_EQ(opened, "2024-03-20 00:00");
    EXPECT_FALSE(editsTime);
    EXPECT_EQ(current(), "2024-03-20 12:00");
}

TEST_F(CalendarWindowTest, CtrlWClosesTheWindow)
{
    key("Ctrl+W");
    // Delete-on-close works through a posted event, which has to run before the guard turns null.
    guitest::settle();
    EXPECT_TRUE(m_guard.isNull());
}
