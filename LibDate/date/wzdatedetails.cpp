/*
 * Splits a date into year, month, day and clock fields and builds a date back from them.
 * set_date() breaks the date up, adds the zone's offset to the seconds and leaves the carrying to
 * recalculate(), with which the weekday setters and add_seconds() also end. Callers may write the
 * public fields directly, but must call recalculate() before they read the weekday, the day of the
 * year or the week numbers. get_date() calls it itself, so it can change the fields. The locale
 * supplies the first day of the week and the local zone.
 */
#include "LibDate/date/wzdatedetails.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzlocale.h"

#include <ostream>

WZDateDetails::WZDateDetails()
{
    set_defaults();
}

WZDateDetails::WZDateDetails(const WZDate& date, int zone)
{
    // set_date() does not write m_isDST, so the defaults must come first.
    set_defaults();
    set_date(date, zone);
}

WZDateDetails::WZDateDetails(const WZDateDetails& other) = default;

WZDateDetails::~WZDateDetails() = default;

WZDateDetails& WZDateDetails::operator=(const WZDateDetails& other) = default;

// Compares the stored fields, not moments: the same instant held in two zones differs, and so does
// second 60 against minute 1 before recalculate().
bool WZDateDetails::operator==(const WZDateDetails& other) const
{
    return m_year == other.m_year && m_weekYear == other.m_weekYear && m_dayYear == other.m_dayYear
           && m_month == other.m_month && m_weekMonth == other.m_weekMonth && m_dayMonth == other.m_dayMonth
           && m_dayWeek == other.m_dayWeek && m_hour == other.m_hour && m_minute == other.m_minute
           && m_second == other.m_second && m_micro == other.m_micro && m_timeZone == other.m_timeZone
           && m_isDST == other.m_isDST;
}

void WZDateDetails::set_defaults()
{
    m_year = m_weekYear = m_dayYear = m_month = m_weekMonth = m_dayMonth = m_dayWeek = 0;
    m_hour = m_minute = m_second = m_micro = 0;
    m_timeZone = wzlocale()->get_timezone();
    m_isDST = false;
}

void WZDateDetails::set_date(const WZDate& date, int zone)
{
    WZDateUtils::breakdown_yearday(date.get_day_of_year(), date.get_year(), m_year, m_month, m_dayMonth);
    const int secondOfDay = date.get_second_of_day();
    m_hour = secondOfDay / 3600;
    m_minute = (secondOfDay % 3600) / 60;
    m_second = secondOfDay % 60;
    m_micro = date.get_microsecond();
    m_timeZone = WZDateUtils::expand_timezone(zone, date);
    // Adding the offset to the seconds alone is enough, since recalculate() carries it on. With an
    // offset of 3600, 23:30:00 gets minute 90 and then becomes 0:30:00 on the next day.
    m_second += WZDateUtils::zone_to_seconds(m_timeZone, true);
    recalculate();
}

WZDate WZDateDetails::get_date(int zone)
{
    // Has to run first: the daylight test in local_code needs a real day, month and year, and the
    // call may also change m_timeZone.
    recalculate();
    const WZLocale* locale = wzlocale();
    auto local_code = [&]() {
        return WZDateUtils::set_dst_flag(locale->get_local_timezone(),
                                         WZDateUtils::date_is_dst(m_dayMonth, m_month, m_year));
    };
    int label = zone;
    if (zone == WZDate::C_LocalTime) {
        label = local_code();
    } else if (zone == WZDate::C_OriginalTime) {
        if (m_timeZone == WZDate::C_LocalTime)
            label = local_code();
        else if (m_timeZone == WZDate::C_DefaultTime)
            label = locale->get_timezone();
        else
            label = m_timeZone;
    } else if (zone == WZDate::C_DefaultTime) {
        label = locale->get_timezone();
    } else if (zone < WZDate::C_ZoneMin || zone > WZDate::C_ZoneMax) {
        label = m_timeZone;
    }
    WZDate date(m_year, m_month, m_dayMonth, m_hour, m_minute, m_second, m_micro, m_timeZone);
    date.set_timezone(label);
    return date;
}

void WZDateDetails::recalculate()
{
    // Carried in long: fields set from typed numbers may lie anywhere in the
    // int range. A value v carries floor(v / base) into the next unit (for a
    // negative v that is (v + 1) / base - 1) and keeps the remainder.
    using U = WZDateUtils;
    // The carries are worked out before the fields are overwritten, as each needs the old value of
    // the smaller unit. Second -1 at 0:00 gives minute -1, hour -1 and the day before, and leaves
    // 23:59:59.
    const long second = m_second + U::floor_div(m_micro, 1000000);
    const long minute = m_minute + U::floor_div(second, 60);
    const long hour = m_hour + U::floor_div(minute, 60);
    const long day = m_dayMonth + U::floor_div(hour, 24);
    const long year = m_year + U::floor_div(m_month, 12);
    m_micro = static_cast<int>(U::floor_mod(m_micro, 1000000));
    m_second = static_cast<int>(U::floor_mod(second, 60));
    m_minute = static_cast<int>(U::floor_mod(minute, 60));
    m_hour = static_cast<int>(U::floor_mod(hour, 24));
    m_month = static_cast<int>(U::floor_mod(m_month, 12));

    // Day of month into months and years (whole days at once).
    m_year = U::clamp_int(year);
    // The month is already within 0..11, so its length can be looked up. Day 30 of month 1 in 2023
    // is day 31 + 30 = 61 of the year, which comes back as month 2, day 2, that is 3 March.
    if (day < 0 || day >= U::days_in_month(m_month, m_year)) {
        long absolute = U::days_before_year(year) + day;
        for (int month = 0; month < m_month; ++month)
            absolute += U::days_in_month(month, m_year);
        int dayOfYear = 0;
        m_year = U::clamp_int(U::year_of_day(absolute, dayOfYear));
        U::breakdown_yearday(dayOfYear, m_year, m_year, m_month, m_dayMonth);
    } else {
        m_dayMonth = static_cast<int>(day);
    }
    m_dayYear = m_dayMonth;
    for (int month = 0; month < m_month; ++month)
        m_dayYear += U::days_in_month(month, m_year);

    // Weekday from 1 January 1970, a Thursday.
    const long days = U::days_before_year(m_year) + m_dayYear - U::days_before_year(1970);
    // Day 0 is a Thursday, number 4, hence the + 4. The floor remainder keeps earlier dates within
    // 0..6: 31 December 1969 is day -1 and gives 3.
    m_dayWeek = static_cast<int>(U::floor_mod(days + 4, 7));

    const int first = wzlocale()->get_firstday();
    // k is the number of days left in the week, so within a year all days of one week get the same
    // number. With Monday first, Thursday 1 January has k = 3 and week 3 / 7 = 0, while Monday 5
    // January has k = 6 and week (4 + 6) / 7 = 1.
    const int k = static_cast<int>(U::floor_mod(6 - m_dayWeek + static_cast<long>(first), 7));
    m_weekYear = (m_dayYear + k) / 7;
    m_weekMonth = (m_dayMonth + k) / 7;

    const int local = wzlocale()->get_local_timezone();
    // The daylight flag follows the new date while the clock fields stay, so 9:00 local time is
    // still 9:00 after a move across the change of clocks.
    if (m_timeZone >= WZDate::C_ZoneMin && m_timeZone <= WZDate::C_ZoneMax
        && WZDateUtils::zones_equivalent(m_timeZone, local))
        m_timeZone = WZDateUtils::set_dst_flag(local, WZDateUtils::date_is_dst(m_dayMonth, m_month, m_year));
}

void WZDateDetails::set_weekdayno(int weekday, int n, int month, int year)
{
    m_month = month;
    m_year = year;
    m_dayMonth = 0;
    recalculate();
    // m_dayWeek is now the weekday of the first of the month, and a the distance to the first
    // wanted weekday. In a 31-day month that starts on a Thursday, Monday gives a = (1 - 4) mod 7
    // = 4. For n = 5, day 32 is too far, so day 25 (the 26th) is taken.
    const int a = static_cast<int>(WZDateUtils::floor_mod(static_cast<long>(weekday) - m_dayWeek, 7));
    if (n == 5)
        m_dayMonth = a + 28 < WZDateUtils::days_in_month(m_month, m_year) ? a + 28 : a + 21;
    else
        m_dayMonth = WZDateUtils::clamp_int(a + 7L * n);
    recalculate();
}

void WZDateDetails::set_weekday(int weekday, int day, int month, int year)
{
    // A separate object finds the weekday, so that clock fields of this one that are still out of
    // range cannot shift the day.
    WZDateDetails probe;
    probe.m_dayMonth = day;
    probe.m_month = month;
    probe.m_year = year;
    probe.recalculate();
    const long first = wzlocale()->get_firstday();
    const long p = WZDateUtils::floor_mod(probe.m_dayWeek - first, 7);
    const long q = WZDateUtils::floor_mod(weekday - first, 7);
    m_month = month;
    m_year = year;
    // p and q are the places of the given and the wanted day in the week. With Monday first a
    // Sunday has p = 6, so its Monday is day - 6; a negative result is carried into the month
    // before.
    m_dayMonth = WZDateUtils::clamp_int(day - p + q);
    recalculate();
}

void WZDateDetails::set_dayyear(int dayOfYear)
{
    // The year is stepped in long and saturated: a typed year may already be
    // the largest int, and no date is made of such a year anyway.
    long year = m_year;
    int total = 0;
    int month = 0;
    // Day 40 passes the 31 days of January and stops at month 1, day 9. Day 365 of a common year
    // passes December and gives 1 January of the next year. A negative day stays in month 0 until
    // recalculate() carries it back.
    for (int steps = 0; steps < 100; ++steps) {
        const int length = WZDateUtils::days_in_month(month, WZDateUtils::clamp_int(year));
        if (total + length > dayOfYear) {
            m_month = month;
            m_dayMonth = dayOfYear - total;
            break;
        }
        total += length;
        if (++month == 12) {
            month = 0;
            ++year;
        }
    }
    m_year = WZDateUtils::clamp_int(year);
}

void WZDateDetails::add_seconds(int seconds)
{
    m_second = WZDateUtils::clamp_int(static_cast<long>(m_second) + seconds);
    recalculate();
}

bool WZDateDetails::is_workday(const WZDateDetails& details)
{
    // Reads m_dayWeek, so recalculate() must have run since the last change of a field.
    return details.m_dayWeek != 0 && details.m_dayWeek != 6;
}

void WZDateDetails::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDateDetails", out, indent);
    const std::pair<const char*, int> entries[] = {
        {"m_year", m_year},           {"m_weekYear", m_weekYear}, {"m_dayYear", m_dayYear}, {"m_month", m_month},
        {"m_weekMonth", m_weekMonth}, {"m_dayMonth", m_dayMonth}, {"m_dayWeek", m_dayWeek}, {"m_hour", m_hour},
        {"m_minute", m_minute},       {"m_second", m_second},     {"m_micro", m_micro},     {"m_timeZone", m_timeZone},
        {"m_isDST", m_isDST ? 1 : 0},
    };
    for (const auto& entry : entries)
        dump.add_entry(entry.first, std::to_string(entry.second));
}

std::ostream& operator<<(std::ostream& out, const WZDateDetails& details)
{
    details.dump(out, 0);
    return out;
}
