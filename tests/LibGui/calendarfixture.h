// A fixture for the calendar windows: the graphical application, the date
// settings pinned (English names, "dd/mm/yy", 24-hour clock, Sunday first,
// UTC) and the clock at Friday 15 March 2024, 10:30 UTC; all restored after
// each test. Small builders for entries and queries.
#pragma once

#include "LibDate/calendar/wzcalendar.h"
#include "LibDate/calendar/wzcalendarentry.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateslot.h"
#include "LibDate/date/wzlocale.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QMetaType>

#include <string>

// Signals carry dates; the application registers the type by name.
Q_DECLARE_METATYPE(WZDate)

class CalendarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        m_saved = *wzlocale();
        wztest::pin_date_settings();
    }
    void TearDown() override { *wzlocale() = m_saved; }

    // Wall-clock time in UTC; month 1-based and day as written.
    static WZDate at(int year, int month, int day, int hour = 0, int minute = 0)
    {
        return WZDate(year, month - 1, day - 1, hour, minute, 0, 0, WZDate::C_GMT);
    }

    static WZCalendarEntry* entry(const std::string& summary, const WZDate& start, const WZDate& end,
                                  const WZId& id = WZId(12, 0, -1), int viewType = 3, bool highlighted = false,
                                  const std::string& details = "")
    {
        return new WZCalendarEntry(id, 0, 0, "", summary, details, WZDateSlot(start, end, false), "", viewType, 0,
                                   highlighted);
    }

    wztest::TestClock m_clock{at(2024, 3, 15, 10, 30)};

private:
    WZLocale m_saved;
};
