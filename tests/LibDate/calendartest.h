// Small builders shared by the calendar model and query tests.
#pragma once

#include "LibDate/calendar/wzcalendar.h"
#include "LibDate/calendar/wzcalendarentry.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateslot.h"

#include <string>

namespace caltest {

// 2024-03-<day> hour:minute in UTC (day 1-based, as written in a calendar).
inline WZDate march(int day, int hour, int minute = 0)
{
    return WZDate(2024, 2, day - 1, hour, minute, 0, 0, WZDate::C_GMT);
}

inline WZCalendarEntry* entry(const std::string& summary, const WZDate& start, const WZDate& end, int grouping = 0,
                              int priority = 0, const std::string& group = "")
{
    return new WZCalendarEntry(WZId(1, 0, 0), 0, grouping, "", summary, "", WZDateSlot(start, end, false), group, 0,
                               priority, false);
}

// The summaries of a calendar in array order, joined by spaces.
inline std::string summaries(const WZCalendar& calendar)
{
    std::string out;
    for (int i = 0; i < calendar.get_nentries(); ++i)
        out += (i == 0 ? "" : " ") + calendar.get_entry_no(i)->get_summary();
    return out;
}

} // namespace caltest
