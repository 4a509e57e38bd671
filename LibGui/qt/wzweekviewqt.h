#pragma once

#include "LibDate/date/wzdate.h"
#include "LibGui/qt/wzcalendarviewqt.h"

#include <iosfwd>

class QHBoxLayout;
class QVBoxLayout;
class WZCalendar;
class WZCalendarQuery;
class WZDayViewQt;
class WZScrollAreaQt;

// Seven day views side by side in a horizontally scrolling area, one per
// day of a week query's sub-queries. The day views' signals come out as
// the view's own. When the current date changed since the last drawing
// the area scrolls to its column; otherwise the reader's place stays.
class WZWeekViewQt : public WZCalendarViewQt
{
    Q_OBJECT

public:
    static constexpr int C_Days = 7;

    explicit WZWeekViewQt(QWidget* parent = nullptr);
    ~WZWeekViewQt() override;
    void set_defaults(bool withBase);

    int display(const WZCalendarQuery& query, const WZCalendar& calendar, bool grouped, const WZDate& current);
    // Day 0 to 6 of the week.
    WZDayViewQt* day_view(int index) const;
    WZScrollAreaQt* scroll_area() const { return scrollArea; }

    virtual void dump(std::ostream& os, int indent) const;

private:
    QVBoxLayout* verticalLayout;
    WZScrollAreaQt* scrollArea;
    QWidget* scrollWidget;
    QHBoxLayout* horizontalLayout;
    WZDayViewQt* m_dayDisplay[C_Days];
    WZDate m_lastDate;
};

std::ostream& operator<<(std::ostream& os, const WZWeekViewQt& view);
