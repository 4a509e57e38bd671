/*
 * Builds a row of seven day columns in a scroll area and draws a week into them, giving each
 * column its own sub-query. The constructor creates the widgets and ends with set_defaults, which
 * readies the columns and the scroll mode. Each display call then compares the current date with
 * m_lastDate, the state kept between calls, to decide whether to scroll.
 */
#include "LibGui/qt/wzweekviewqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/calendar/wzcalendarquery.h"
#include "LibDate/date/wzdateslot.h"
#include "LibGui/qt/wzdayviewqt.h"
#include "LibGui/qt/wzscrollareaqt.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <ostream>

namespace {
// Columns are at least this wide together: seven readable days need it.
const int C_MinContentWidth = 1000;
// Seven columns of this width, six gaps of 3 and two margins of 3 come to 724, so
// C_MinContentWidth is the larger bound.
const int C_ColumnMinWidth = 100;
const int C_VisibleMargin = 50;
} // namespace

WZWeekViewQt::WZWeekViewQt(QWidget* parent)
    : WZCalendarViewQt(parent)
{
    setObjectName("WZWeekViewQt");
    resize(922, 655);
    setWindowTitle("Form");
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new WZScrollAreaQt(this);
    scrollArea->setObjectName("scrollArea");
    scrollArea->setWidgetResizable(false);
    // Made without a parent: scrollArea->setWidget below takes ownership of it.
    scrollWidget = new QWidget();
    scrollWidget->setObjectName("scrollWidget");
    scrollWidget->setGeometry(0, 0, 915, 650);
    horizontalLayout = new QHBoxLayout(scrollWidget);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(3);
    horizontalLayout->setContentsMargins(3, 3, 3, 3);
    for (int i = 0; i < C_Days; ++i) {
        auto* day = new WZDayViewQt(scrollWidget);
        day->setObjectName(QString("dayDisplay%1").arg(i + 1));
        day->setMinimumSize(C_ColumnMinWidth, 0);
        day->setOpenLinks(false);
        horizontalLayout->addWidget(day, 0);
        m_dayDisplay[i] = day;
    }
    scrollArea->setWidget(scrollWidget);
    verticalLayout->addWidget(scrollArea);
    // Needs the columns and scrollArea, so it comes last.
    set_defaults(false);
}

WZWeekViewQt::~WZWeekViewQt() = default;

void WZWeekViewQt::set_defaults(bool)
{
    for (WZDayViewQt* day : m_dayDisplay) {
        pass_on(day);
    }
    scrollArea->set_scrollmode(WZScrollAreaQt::SM_Horizontal, C_MinContentWidth, 0);
    // A blank date makes the next display with a real date count as a change, so it scrolls.
    m_lastDate.set_blank();
}

WZDayViewQt* WZWeekViewQt::day_view(int index) const
{
    return index >= 0 && index < C_Days ? m_dayDisplay[index] : nullptr;
}

int WZWeekViewQt::display(const WZCalendarQuery& query, const WZCalendar& calendar, bool grouped, const WZDate& current)
{
    // Stays -1, for no scrolling, when the date is unchanged or lies in none of the sub-queries; a
    // date in the third one gives 2.
    int scrollTo = -1;
    if (current != m_lastDate) {
        for (int i = 0; i < C_Days && scrollTo < 0; ++i) {
            const WZCalendarQuery* day = query.get_subquery_no(i);
            if (day != nullptr && day->get_range().within(current))
                scrollTo = i;
        }
    }
    m_lastDate = current;
    for (int i = 0; i < C_Days; ++i) {
        // A day without a sub-query leaves its column as it was last drawn.
        const WZCalendarQuery* day = query.get_subquery_no(i);
        if (day == nullptr)
            continue;
        WZ_RETURN_ON_WARN(m_dayDisplay[i]->display(*day, calendar, grouped, 1, current));
        if (i == scrollTo)
            scrollArea->ensureWidgetVisible(m_dayDisplay[i], C_VisibleMargin, C_VisibleMargin);
    }
    return WZErrC_ok;
}

void WZWeekViewQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZWeekViewQt", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZWeekViewQt& view)
{
    view.dump(os, 0);
    return os;
}
