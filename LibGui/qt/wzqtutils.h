#ifndef WZQTUTILS_H
#define WZQTUTILS_H

#include "LibDate/date/wzdate.h"

#include <QDateTime>

// Conversions between the framework's types and Qt's.
class WZQtUtils
{
public:
    // The same wall-clock time, tagged with the zone code of the Qt time's
    // kind: local time, its offset from UTC, or 0 for anything else.
    static WZDate from_qdatetime(const QDateTime& datetime);
};

#endif
