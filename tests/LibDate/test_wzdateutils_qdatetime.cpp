/*
 * Checks that converting a Qt date-time to a WZDate keeps the clock fields, drops the milliseconds
 * and records the zone, by comparing each case with a date built by hand and one offset case as
 * seconds since the epoch.
 */
#include "LibDate/date/wzdateutils.h"

#include <gtest/gtest.h>

#include <QDateTime>

TEST(WZDateUtils, FromQDateTimeKeepsWallClockAndTagsTheZone)
{
    const QDate day(2024, 3, 1);
    const QTime time(14, 30, 15, 250); // milliseconds are dropped
    struct Case
    {
        const char* what;
        QDateTime qt;
        int zone;
    };
    const Case cases[] = {
        {"utc", QDateTime(day, time, Qt::UTC), WZDate::C_GMT},
        {"offset +1h", QDateTime(day, time, Qt::OffsetFromUTC, 3600), WZDateUtils::seconds_to_zone(3600, false, false)},
        {"offset -5h", QDateTime(day, time, Qt::OffsetFromUTC, -18000),
         WZDateUtils::seconds_to_zone(-18000, false, false)},
        {"local", QDateTime(day, time, Qt::LocalTime), WZDate::C_LocalTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WZDate date = WZDateUtils::from_qdatetime(c.qt);
        // Month and day count from 0 here while QDate counts from 1, so 1 March 2024 is written
        // 2024, 2, 0.
        const WZDate expected(2024, 2, 0, 14, 30, 15, 0, c.zone);
        EXPECT_TRUE(date == expected) << c.what << ": " << date.to_string("%Y-%m-%d %H:%M:%S %z") << " vs "
                                      << expected.to_string("%Y-%m-%d %H:%M:%S %z");
        EXPECT_EQ(date.get_microsecond(), 0) << c.what;
    }
    // The offset case is the same instant as the Qt time.
    const WZDate plusOne = WZDateUtils::from_qdatetime(QDateTime(day, time, Qt::OffsetFromUTC, 3600));
    // 14:30:15 at +1h is 13:30:15 UTC; a conversion that lost the offset would be 3600 seconds
    // out.
    EXPECT_EQ(plusOne.get_time_t(), QDateTime(day, time, Qt::OffsetFromUTC, 3600).toSecsSinceEpoch());
}
