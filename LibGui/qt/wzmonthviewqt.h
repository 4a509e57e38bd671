#pragma once

#include "LibDate/date/wzdate.h"
#include "LibGui/qt/wzcalendarviewqt.h"

#include <iosfwd>
#include <vector>

class QGridLayout;
class QLabel;
class WZCalendar;
class WZCalendarQuery;
class WZDayViewQt;

// A month: its title, the seven weekday names from the locale's first day
// and a grid of six weeks of day views, drawn from a month query's 42 day
// sub-queries. Cells of the neighbouring months are hidden.
class WZMonthViewQt : public WZCalendarViewQt
{
    Q_OBJECT

public:
    static constexpr int C_Cells = 42;

    explicit WZMonthViewQt(QWidget* parent = nullptr);
    ~WZMonthViewQt() override;
    void set_defaults(bool withBase);

    // The query needs at least eleven sub-queries: the title is the
    // eleventh day's month, which always lies in the month shown.
    int display(const WZCalendarQuery& query, const WZCalendar& calendar, bool grouped, const WZDate& current);
    // Cell 0 to 41 of the grid.
    WZDayViewQt* day_view(int index) const;
    QLabel* month_label() const { return monthLabel; }
    QLabel* day_label(int index) const;

    virtual void dump(std::ostream& os, int indent) const;

private:
    QGridLayout* gridLayout;
    QLabel* monthLabel;
    QLabel* m_dayLabel[7];
    WZDayViewQt* m_browser[C_Cells];
    std::vector<WZDayViewQt*> m_dayViews;
};

std::ostream& operator<<(std::ostream& os, const WZMonthViewQt& view);
