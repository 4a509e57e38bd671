/*
 * Builds a fixed month grid once and refills it for each month shown. The constructor creates the
 * title, the weekday labels and the day cells, and set_defaults lists the cells in m_dayViews,
 * through which display and day_view reach them. display takes the reference month from one
 * sub-query, then walks the sub-queries in order, since the position of a sub-query decides its
 * cell.
 */
#include "LibGui/qt/wzmonthviewqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/calendar/wzcalendarquery.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateslot.h"
#include "LibDate/date/wzduration.h"
#include "LibGui/qt/wzdayviewqt.h"

#include <QGridLayout>
#include <QLabel>

#include <ostream>

namespace {
// The grid's eleventh day lies in the month shown whatever the first day.
const int C_TitleCell = 10;
// Weekday names are taken two hours into the day, clear of zone details.
const int C_NameOffset = 7200;

int month_of(const WZDate& date)
{
    return WZDateDetails(date, WZDate::C_OriginalTime).m_month;
}
} // namespace

WZMonthViewQt::WZMonthViewQt(QWidget* parent)
    : WZCalendarViewQt(parent)
{
    setObjectName("WZMonthViewQt");
    resize(879, 948);
    setWindowTitle("Form");
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setSpacing(1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    monthLabel = new QLabel("Month", this);
    monthLabel->setObjectName("monthLabel");
    monthLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    gridLayout->addWidget(monthLabel, 0, 0, 1, 7);
    for (int i = 0; i < 7; ++i) {
        m_dayLabel[i] = new QLabel(QString("Day %1").arg(i + 1), this);
        m_dayLabel[i]->setObjectName(QString("day%1Label").arg(i + 1));
        gridLayout->addWidget(m_dayLabel[i], 1, i);
    }
    for (int n = 0; n < C_Cells; ++n) {
        auto* cell = new WZDayViewQt(this);
        cell->setObjectName(QString("browser%1").arg(n + 1));
        cell->setContextMenuPolicy(Qt::DefaultContextMenu);
        cell->setOpenLinks(false);
        // Rows 0 and 1 hold the title and the weekday names, so the cells start at row 2: cell 10
        // goes to row 2 + 10 / 7 = 3, column 10 % 7 = 3.
        gridLayout->addWidget(cell, 2 + n / 7, n % 7);
        m_browser[n] = cell;
    }
    set_defaults(false);
}

WZMonthViewQt::~WZMonthViewQt() = default;

void WZMonthViewQt::set_defaults(bool)
{
    // Emptied first, so that a repeated call does not list each cell twice.
    m_dayViews.clear();
    for (WZDayViewQt* cell : m_browser) {
        m_dayViews.push_back(cell);
        pass_on(cell);
    }
}

WZDayViewQt* WZMonthViewQt::day_view(int index) const
{
    // An index outside the grid gives nullptr, which callers have to check for.
    return index >= 0 && index < static_cast<int>(m_dayViews.size()) ? m_dayViews[static_cast<size_t>(index)] : nullptr;
}

QLabel* WZMonthViewQt::day_label(int index) const
{
    return index >= 0 && index < 7 ? m_dayLabel[index] : nullptr;
}

int WZMonthViewQt::display(const WZCalendarQuery& query, const WZCalendar& calendar, bool, const WZDate& current)
{
    const WZCalendarQuery* titleDay = query.get_subquery_no(C_TitleCell);
    // Without this sub-query nothing is touched: the title and cells keep what they showed, and
    // the caller still gets WZErrC_ok.
    if (titleDay == nullptr)
        return WZErrC_ok;
    const WZDate& titleStart = titleDay->get_range().get_start();
    monthLabel->setText(QString::fromStdString(titleStart.to_string("%B-%Y")));
    // If the 1st falls in cell 0, the title cell is the 11th; if it falls in cell 6, it is the
    // 5th. Both are in the same month as the 1st.
    const int month = month_of(titleStart);
    const int cells = static_cast<int>(m_dayViews.size());
    for (int i = 0; i < query.get_nsubqueries(); ++i) {
        const WZCalendarQuery* day = query.get_subquery_no(i);
        const WZDate& start = day->get_range().get_start();
        if (i < 7)
            m_dayLabel[i]->setText(QString::fromStdString((start + WZDuration(C_NameOffset)).to_string("%a")));
        if (i >= cells)
            continue;
        WZDayViewQt* cell = m_dayViews[static_cast<size_t>(i)];
        if (month_of(start) != month) {
            // A hidden cell is not refilled. It gets new content together with show() once its day
            // belongs to the month shown.
            cell->hide();
            continue;
        }
        cell->show();
        // A cell lists its entries one after another: the grouped flag is
        // for day pages and week columns.
        WZ_RETURN_ON_WARN(cell->display(*day, calendar, false, 2, current));
    }
    return WZErrC_ok;
}

void WZMonthViewQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMonthViewQt", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZMonthViewQt& view)
{
    view.dump(os, 0);
    return os;
}
