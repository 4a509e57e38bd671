#pragma once

#include <iosfwd>

class WZDate;

// A date broken down into calendar fields in one zone: the working form of
// all calendar arithmetic. Fields may be set out of range; recalculate()
// carries them into the larger units and recomputes the derived fields
// (day of year, weekday, week numbers). Months and days of the month are
// 0-based, weekdays count from Sunday = 0 and weeks from the locale's first
// day of the week.
class WZDateDetails
{
public:
    WZDateDetails();
    WZDateDetails(const WZDate& date, int zone);
    WZDateDetails(const WZDateDetails& other);
    virtual ~WZDateDetails();

    WZDateDetails& operator=(const WZDateDetails& other);
    bool operator==(const WZDateDetails& other) const;
    void set_defaults();

    // The date's fields in the zone (special codes resolved against the date).
    void set_date(const WZDate& date, int zone);
    // Normalises and rebuilds the date from the fields read in m_timeZone,
    // labelled with the given zone.
    WZDate get_date(int zone);
    void recalculate();

    // The n-th weekday of a month (n 0..4, 5 for the last).
    void set_weekdayno(int weekday, int n, int month, int year);
    // The weekday of the week (from the locale's first day) holding the day.
    void set_weekday(int weekday, int day, int month, int year);
    // Month and day of month from a day of the year of m_year (derived fields
    // are not recomputed).
    void set_dayyear(int dayOfYear);
    void add_seconds(int seconds);
    // Monday to Friday.
    static bool is_workday(const WZDateDetails& details);
    bool is_workday() const { return is_workday(*this); }

    virtual void dump(std::ostream& out, int indent) const;

    int m_year;
    int m_weekYear;
    int m_dayYear;
    int m_month;
    int m_weekMonth;
    int m_dayMonth;
    int m_dayWeek;
    int m_hour;
    int m_minute;
    int m_second;
    int m_micro;
    int m_timeZone;
    bool m_isDST;
};

std::ostream& operator<<(std::ostream& out, const WZDateDetails& details);
