// The day view, offscreen.
//   Page:    which entries a level lists, how an entry is written (time,
//            colour, link, details), reporters' sections, entry texts kept
//            plain.
//   Drawing: backgrounds of columns and cells, the scroll position kept for
//            the same day only.
//   Links:   clicks and context requests become the view's signals.
#include "LibDate/calendar/wzcalendarquery.h"
#include "LibDate/calendar/wzcalendarreporter.h"
#include "LibGui/qt/wzdayviewqt.h"
#include "LibMarkup/markup/wzmarkupparagraph.h"
#include "tests/LibGui/calendarfixture.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>

#include <memory>
#include <string>

namespace {

// Adds a calendar and a query run over it to the shared fixture. Unlike the WZDate constructor,
// at() takes the month and day as people write them: at(2024, 3, 15) is 15/03/24.
class DayViewTest : public CalendarFixture
{
protected:
    // The day query of 15 March 2024 over the calendar, run.
    WZCalendarQuery& day_query(const WZDate& day)
    {
        // Each call replaces the query, so a reference returned by an earlier call must not be
        // used after the next one.
        m_query = std::make_unique<WZCalendarQuery>(m_calendar);
        // 86399 is one second less than a day of 24 * 3600 seconds. The range ends at 23:59:59 and
        // leaves out the next midnight.
        m_query->set_range(WZDateSlot(day, day + WZDuration(86399), false), false);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return a reference.
        EXPECT_EQ(m_query->do_query(), WZErrC_ok);
        return *m_query;
    }

    static std::string style_of(const WZDayViewQt& view) { return view.styleSheet().toStdString(); }

    // Declared before the query, so it is destroyed after it; the query is built on this calendar.
    WZCalendar m_calendar;
    std::unique_ptr<WZCalendarQuery> m_query;
};

// A plain, case-sensitive search. Spaces and quotes in the part must match the HTML exactly.
bool holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A reporter that reports one paragraph, or nothing.
class TstReporter : public WZCalendarReporter
{
public:
    TstReporter(const std::string& title, bool reports)
        : WZCalendarReporter(title, "sun.png")
        , m_reports(reports)
    {
    }
    // The mode is written into the text so that a test can see which value reached the reporter.
    // Null stands for "nothing to report", and a page must then leave out the title as well.
    WZMarkupElement* generate_report(const WZDateSlot&, int mode) const override
    {
        if (!m_reports)
            return nullptr;
        return new WZMarkupParagraph("Sunny in mode " + std::to_string(mode), 0, 0);
    }

private:
    bool m_reports;
};

} // namespace

TEST_F(DayViewTest, ALevelListsTheEntriesWhoseViewTypeReachesIt)
{
    // The three entries share their times and differ in the last argument, the view type, so
    // nothing else can decide which of them are listed.
    m_calendar.add_entry(entry("typeZero", at(2024, 3, 15, 9), at(2024, 3, 15, 10), WZId(1, 0, 0), 0));
    m_calendar.add_entry(entry("typeOne", at(2024, 3, 15, 9), at(2024, 3, 15, 10), WZId(2, 0, 0), 1));
    m_calendar.add_entry(entry("typeTwo", at(2024, 3, 15, 9), at(2024, 3, 15, 10), WZId(3, 0, 0), 2));
    const WZCalendarQuery& query = day_query(at(2024, 3, 15));
    // An entry is listed when its view type is at least the level. Level 1 drops type 0 and keeps
    // 1 and 2; level 2 keeps type 2 alone.
    const struct
    {
        const char* name;
        int level;
        bool zero, one, two;
    } cases[] = {
        {"day page", 0, true, true, true},
        {"week column", 1, false, true, true},
        {"month cell", 2, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string html = WZDayViewQt::display_day(query, m_calendar, "%A %E", c.level, false,
                                                          c.level == 0 ? 2 : 0, false, true);
        EXPECT_EQ(holds(html, "typeZero"), c.zero);
        EXPECT_EQ(holds(html, "typeOne"), c.one);
        EXPECT_EQ(holds(html, "typeTwo"), c.two);
        // The visible heading follows the format passed in, while the link target has its own
        // day/month/year form that get_date_url can read back. It is expected at each of the three
        // levels.
        EXPECT_TRUE(holds(html, "<a href=\"Day=15/03/24\">Friday 15/03/24</a>")) << html;
    }
}

TEST_F(DayViewTest, AnEntryIsWrittenWithItsTimeColourLinkAndDetails)
{
    m_calendar.add_entry(entry("Dentist", at(2024, 3, 15, 9), at(2024, 3, 15, 10), WZId(12, 0, -1), 3, true,
                               "Bring the card\nAnd the letter"));
    // Start and end are equal, so only one time is written, and the negative id leaves the title
    // without a link.
    m_calendar.add_entry(entry("Unlinked", at(2024, 3, 15, 11), at(2024, 3, 15, 11), WZId(-1, -1, -1)));
    // An escape character directly before a tag must not let the tag through as markup, in the
    // title or in the details. The character < also ends the \x1b escape in C++; a hex digit in
    // its place would be read as part of the number.
    m_calendar.add_entry(entry("Sneaky\x1b<b>bold</b>", at(2024, 3, 15, 12), at(2024, 3, 15, 13), WZId(-1, 0, 0), 3,
                               false, "line\x1b<i>one</i>"));
    const WZCalendarQuery& query = day_query(at(2024, 3, 15));
    const std::string page = WZDayViewQt::display_day(query, m_calendar, "%A %E", 0, false, 2, false, true);
    EXPECT_TRUE(holds(page, "<h4>")) << page;
    EXPECT_TRUE(holds(page, "09:00 - 10:00 - "));
    // The match is exact, down to the slash after the last number of the id and the two spaces
    // after "font".
    EXPECT_TRUE(holds(page, "<a href=\"Id=12/0/-1/\"><font  color=\"#ff0000\">Dentist</font></a>")) << page;
    // Each line of the details becomes a paragraph of its own, so the newline in the entry shows
    // as two <p> elements.
    EXPECT_TRUE(holds(page, "<p>Bring the card</p>")) << page;
    EXPECT_TRUE(holds(page, "<p>And the letter</p>")) << page;
    EXPECT_TRUE(holds(page, "11:00 - Unlinked")) << "an id below 0 gives no link";
    EXPECT_FALSE(holds(page, "<b>bold")) << "entry texts stay plain";
    EXPECT_FALSE(holds(page, "<i>one")) << "details stay plain";

    // The same query drawn as a week column: the details are left out and the heading shrinks from
    // h4 to h6.
    const std::string column = WZDayViewQt::display_day(query, m_calendar, "%a %E", 1, false, 1, false, true);
    EXPECT_FALSE(holds(column, "Bring the card"));
    EXPECT_FALSE(holds(column, "<h4>"));
    EXPECT_TRUE(holds(column, "<h6>")) << column;
}

TEST_F(DayViewTest, TheTimePrefixShowsTheEndsThatLieInsideTheDay)
{
    // Built as 23:59 plus 59 seconds, the same 23:59:59 end that day_query uses.
    const WZDateSlot day(at(2024, 3, 15), at(2024, 3, 15, 23, 59) + WZDuration(59), false);
    // An end outside the day is written as "...". When both ends lie outside there is no prefix at
    // all, as for 14 March 00:00 to 16 March 00:00 seen from the 15th.
    const struct
    {
        const char* name;
        WZDate start, end;
        const char* expect;
    } cases[] = {
        {"inside the day", at(2024, 3, 15, 9), at(2024, 3, 15, 10), "09:00 - 10:00 - "},
        {"an instant", at(2024, 3, 15, 9), at(2024, 3, 15, 9), "09:00 - "},
        {"into the next day", at(2024, 3, 15, 21), at(2024, 3, 16, 2), "21:00 - ... - "},
        {"from the day before", at(2024, 3, 14, 21), at(2024, 3, 15, 2), "... - 02:00 - "},
        {"the whole day", at(2024, 3, 14), at(2024, 3, 16), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZDayViewQt::display_time(WZDateSlot(c.start, c.end, false), day), c.expect);
    }
}

TEST_F(DayViewTest, ReportersAddASectionOnlyWhenTheyReport)
{
    // A silent reporter stands beside a reporting one, so the page shows that the first leaves no
    // trace while the second still gets its section.
    m_calendar.add_reporter(new TstReporter("Silent", false));
    m_calendar.add_reporter(new TstReporter("Weather", true));
    const WZCalendarQuery& query = day_query(at(2024, 3, 15));
    const std::string page = WZDayViewQt::display_day(query, m_calendar, "%A %E", 0, false, 2, false, true);
    EXPECT_FALSE(holds(page, "Silent"));
    EXPECT_TRUE(holds(page, "<img src=\"sun.png\">")) << page;
    EXPECT_TRUE(holds(page, "  Weather")) << page;
    // The 2 is the argument after the false in the display_day call above, passed on to the
    // reporter as its mode.
    EXPECT_TRUE(holds(page, "Sunny in mode 2")) << page;
}

TEST_F(DayViewTest, ColumnsAreYellowTodayWhiteInTheMonthAndGreyOutside)
{
    // One view serves all the cases, so each display() has to replace the colour set by the one
    // before.
    WZDayViewQt view;
    // Each case passes 15 March 12:00 as the current time, which settles both "today" and "the
    // month". 15 March also lies in the month, yet yellow wins over white; 1 April lies outside
    // and turns grey.
    const struct
    {
        const char* name;
        WZDate day;
        int level;
        const char* colour;
    } cases[] = {
        {"today's column", at(2024, 3, 15), 1, "yellow"},
        {"today's cell", at(2024, 3, 15), 2, "yellow"},
        {"a day of the month", at(2024, 3, 20), 1, "white"},
        {"a day of the next month", at(2024, 4, 1), 1, "lightgray"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.display(day_query(c.day), m_calendar, true, c.level, at(2024, 3, 15, 12));
        EXPECT_EQ(style_of(view), std::string("QTextBrowser { background-color: ") + c.colour + " }");
    }
    // The day page sets no background. A new view is used so that a colour from the cases above
    // can't be mistaken for one set here.
    WZDayViewQt page;
    page.display(day_query(at(2024, 3, 15)), m_calendar, true, 0, at(2024, 3, 15, 12));
    EXPECT_EQ(style_of(page), "");
}

TEST_F(DayViewTest, ARedrawOfTheSameDayKeepsTheScrollPosition)
{
    // Sixty entries make the page far taller than the 200 pixels the view gets, so that there is
    // something to scroll.
    for (int i = 0; i < 60; ++i)
        m_calendar.add_entry(entry("Entry " + std::to_string(i), at(2024, 3, 15, 9), at(2024, 3, 15, 10)));
    m_calendar.add_entry(entry("Next day", at(2024, 3, 16, 9), at(2024, 3, 16, 10)));
    WZDayViewQt view;
    view.resize(300, 200);
    // The view is shown so that its size takes effect and the scroll bar gets a real range.
    view.show();
    view.display(day_query(at(2024, 3, 15)), m_calendar, true, 0, at(2024, 3, 15, 12));
    // A scroll bar clamps its value to its maximum. With a shorter range setValue(100) would
    // settle lower and the check for 100 below would say nothing about keeping the position.
    ASSERT_GT(view.verticalScrollBar()->maximum(), 100);
    view.verticalScrollBar()->setValue(100);
    // The day is the same but the query is a new object, so the view must recognise the day by its
    // date.
    view.display(day_query(at(2024, 3, 15)), m_calendar, true, 0, at(2024, 3, 15, 12));
    EXPECT_EQ(view.verticalScrollBar()->value(), 100);
    view.display(day_query(at(2024, 3, 16)), m_calendar, true, 0, at(2024, 3, 16, 12));
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

TEST_F(DayViewTest, LinksBecomeSelectionContextAndDateSignals)
{
    WZDayViewQt view;
    // Keeps QTextBrowser from trying to load a clicked link as a page of its own.
    view.setOpenLinks(false);
    view.display(day_query(at(2024, 3, 15)), m_calendar, true, 0, at(2024, 3, 15, 12));
    QSignalSpy selected(&view, &WZDayViewQt::selectId);
    QSignalSpy context(&view, &WZDayViewQt::contextId);
    QSignalSpy dated(&view, &WZDayViewQt::dateSelected);

    // Emitting the browser's own signal takes the place of a mouse click, which would depend on
    // where the link is laid out.
    emit view.anchorClicked(QUrl("Id=12/0/-1/"));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<WZId>(), WZId(12, 0, -1));
    // The link holds only the id. The date sent with it is the day on display.
    EXPECT_EQ(selected[0][1].value<WZDate>(), at(2024, 3, 15));

    emit view.contextRequested("Id=12/0/-1/", QPoint(5, 6));
    ASSERT_EQ(context.count(), 1);
    // A context request keeps the first number of the id and sets the others to -1, so 12/0/-1
    // arrives as 12/-1/-1. A selection passes on the whole id.
    EXPECT_EQ(context[0][0].value<WZId>(), WZId(12, -1, -1));
    EXPECT_EQ(context[0][1].value<QPoint>(), QPoint(5, 6));
    // A day link and an empty link must both be dropped, so the count stays at the one request
    // from before.
    emit view.contextRequested("Day=16/03/24", QPoint(5, 6));
    emit view.contextRequested("", QPoint(5, 6));
    EXPECT_EQ(context.count(), 1) << "only entry links have a context";
    view.urlContext("Id=12/0/-1/", QPoint(1, 1));
    EXPECT_EQ(context.count(), 1) << "a call not sent by a browser is ignored";

    emit view.anchorClicked(QUrl("Day=16/03/24"));
    ASSERT_EQ(dated.count(), 1);
    // The link names a day and no time, so the comparison is limited to the day. The two-digit
    // year 24 is read as 2024.
    const WZDate picked = dated[0][0].value<WZDate>();
    EXPECT_EQ(picked.to_string("%Y-%m-%d"), "2024-03-16");
    // A link with another tag gives a blank date, so callers can tell entry links from day links
    // by the result.
    EXPECT_EQ(WZDayViewQt::get_date_url("Id=12/0/-1/"), WZDate::C_Blank);
    // Round trip: what date_url writes, get_date_url must read back as the same day.
    EXPECT_EQ(WZDayViewQt::get_date_url(WZDayViewQt::date_url(at(2024, 3, 16))).to_string("%Y-%m-%d"), "2024-03-16");
}

TEST(SplitIdString, SplitsAtTheFirstEqualsSign)
{
    // Only the first = separates tag and value; later ones belong to the value. Without any = both
    // outputs end up empty, the text before it included.
    const struct
    {
        const char* name;
        const char* text;
        const char* tag;
        const char* value;
    } cases[] = {
        {"entry link", "Id=12/0/-1/", "Id", "12/0/-1/"},
        {"value holding =", "Day=a=b", "Day", "a=b"},
        {"no =", "Day", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start with old text to prove that split_idstring overwrites both, even when
        // it finds nothing to split.
        std::string tag = "old";
        std::string value = "old";
        split_idstring(c.text, tag, value);
        EXPECT_EQ(tag, c.tag);
        EXPECT_EQ(value, c.value);
    }
}
