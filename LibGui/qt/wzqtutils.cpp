#include "LibGui/qt/wzqtutils.h"

#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateutils.h"

WZDate WZQtUtils::from_qdatetime(const QDateTime& datetime)
{
    WZDateDetails details;
    const QDate date = datetime.date();
    const QTime time = datetime.time();
    details.m_dayMonth = date.day() - 1;
    details.m_month = date.month() - 1;
    details.m_year = date.year();
    details.m_hour = time.hour();
    details.m_minute = time.minute();
    details.m_second = time.second();
    details.m_micro = 0;
    switch (datetime.timeSpec()) {
    case Qt::LocalTime:
        details.m_timeZone = WZDate::C_LocalTime;
        break;
    case Qt::OffsetFromUTC:
        details.m_timeZone = WZDateUtils::seconds_to_zone(datetime.offsetFromUtc(), false, false);
        break;
    default:
        details.m_timeZone = WZDate::C_GMT;
        break;
    }
    return details.get_date(WZDate::C_OriginalTime);
}
