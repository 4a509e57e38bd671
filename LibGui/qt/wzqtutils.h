#pragma once

#include "LibDate/date/wzdate.h"
#include "LibMarkup/table/wzcolour.h"

#include <QColor>
#include <QDate>
#include <QDateTime>

// Conversions of dates and colours where the framework meets Qt.
class WZQtUtils
{
public:
    // The date's calendar day in its own zone.
    static QDate to_qdate(const WZDate& date);
    // The wall-clock time in the date's own zone (whole seconds), with that
    // zone as a fixed offset from UTC.
    static QDateTime to_qdatetime(const WZDate& date);
    // That day at 00:00:00 in the locale's default zone.
    static WZDate from_qdate(const QDate& date);
    // base moved to that day, keeping its time of day and zone.
    static WZDate from_qdate(const QDate& date, const WZDate& base);
    // The same wall-clock time, tagged with the matching zone code.
    static WZDate from_qdatetime(const QDateTime& datetime);
    // Each percentage x 255 / 100, truncated; invalid when any falls
    // outside 0..255.
    static QColor to_qcolor(const WZColour& colour);
    // Each component x 100 / 255 in whole numbers.
    static WZColour to_wzcolour(const QColor& colour);
    // Black or white text for the background.
    static QColor get_foreground(const QColor& background);
};
