/*
 * Carries dates and colours between the framework's types and Qt's, one field at a time.
 * WZDateDetails counts days and months from 0 and QDate from 1, so a day crossing over gains or
 * loses 1: 15 March is day 14 of month 2 on the framework's side. Colours are percentages there
 * and 0 to 255 in Qt; both directions truncate, so 128 becomes 50 percent and comes back as 127.
 */
#include "LibGui/qt/wzqtutils.h"

#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateutils.h"

#include <QTimeZone>

QDate WZQtUtils::to_qdate(const WZDate& date)
{
    const WZDateDetails d(date, WZDate::C_OriginalTime);
    return QDate(d.m_year, d.m_month + 1, d.m_dayMonth + 1);
}

QDateTime WZQtUtils::to_qdatetime(const WZDate& date)
{
    const WZDateDetails d(date, WZDate::C_OriginalTime);
    // With the zone given as an offset, Qt does not take the fields for the computer's local time.
    return QDateTime(QDate(d.m_year, d.m_month + 1, d.m_dayMonth + 1), QTime(d.m_hour, d.m_minute, d.m_second, 0),
                     QTimeZone(WZDateUtils::zone_to_seconds(d.m_timeZone, true)));
}

WZDate WZQtUtils::from_qdate(const QDate& date)
{
    WZDateDetails d;
    d.m_dayMonth = date.day() - 1;
    d.m_month = date.month() - 1;
    d.m_year = date.year();
    return d.get_date(WZDate::C_OriginalTime);
}

WZDate WZQtUtils::from_qdate(const QDate& date, const WZDate& base)
{
    WZDateDetails d(base, WZDate::C_OriginalTime);
    d.m_dayMonth = date.day() - 1;
    d.m_month = date.month() - 1;
    d.m_year = date.year();
    return d.get_date(WZDate::C_OriginalTime);
}

WZDate WZQtUtils::from_qdatetime(const QDateTime& datetime)
{
    return WZDateUtils::from_qdatetime(datetime);
}

QColor WZQtUtils::to_qcolor(const WZColour& colour)
{
    const double parts[] = {colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_opacity()};
    int values[4];
    for (int i = 0; i < 4; ++i) {
        const double scaled = parts[i] * 255.0 / 100.0;
        // Tested before the conversion: a value out of int's range (or not
        // a number) may not be converted at all.
        if (!(scaled > -1.0 && scaled < 256.0))
            return QColor();
        // Truncates towards zero: 50 percent scales to 127.5 and becomes 127.
        values[i] = static_cast<int>(scaled);
    }
    return QColor(values[0], values[1], values[2], values[3]);
}

WZColour WZQtUtils::to_wzcolour(const QColor& colour)
{
    // Multiplied before dividing, as 128 / 255 alone would be 0 in whole numbers.
    return WZColour(colour.red() * 100 / 255, colour.green() * 100 / 255, colour.blue() * 100 / 255,
                    colour.alpha() * 100 / 255);
}

QColor WZQtUtils::get_foreground(const QColor& background)
{
    return to_qcolor(WZColour::get_foreground(to_wzcolour(background)));
}
