/*
 * Carries out single terms of a date expression on broken-down date fields, and writes them as
 * text. In apply(), the plain Set terms for clock, day, month and year only store a number, while
 * most Add terms normalise the fields at once. Work-day terms ask the repeat configuration, if
 * there is one, which days count. apply() reports through its result whether a Fixed term was met,
 * and through the step counter how much work was done; WZDateExp acts on both.
 */
#include "LibDate/date/wzdateexpterm.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzlocale.h"
#include "LibDate/dateset/wzrepeatconfig.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

// Ends the search when the configuration finds no work day, or too few. The date then stays where
// the last step left it, 10000 days on. Ten such terms use up WZDateExp::C_MaxSteps.
const int C_MaxWorkdaySteps = 10000;

bool is_workday(const WZDateDetails& details, const WZRepeatConfig* config, const std::string& tag)
{
    // Without a configuration the tag has no effect and Monday to Friday count.
    return config != nullptr ? config->is_workday(details, tag) : WZDateDetails::is_workday(details);
}

void set_to_today(WZDateDetails& details, int dayOffset)
{
    // Only year, month and day are taken from the clock, so the time of day and the zone in
    // details stay. An offset of -1 on the first of a month gives day -1, which recalculate()
    // carries back.
    const WZDateDetails now(WZDateUtils::now(), WZDate::C_OriginalTime);
    details.m_year = now.m_year;
    details.m_month = now.m_month;
    details.m_dayMonth = now.m_dayMonth + dayOffset;
    details.recalculate();
}

// Adds to a field without leaving the int range (typed numbers may be huge).
void add_to(int& field, long delta)
{
    field = WZDateUtils::clamp_int(static_cast<long>(field) + delta);
}

std::string two_digits(int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%02d", value);
    return buffer;
}

std::string add_text(int value, const char* unit)
{
    return " +" + std::to_string(value) + " " + unit;
}

} // namespace

WZDateExpTerm::WZDateExpTerm(E_Type type, int value, const std::string& tag)
    : m_type(type)
    , m_value(value)
    , m_tag(tag)
{
}

WZDateExpTerm::WZDateExpTerm(const WZDateExpTerm& other) = default;

WZDateExpTerm::~WZDateExpTerm() = default;

WZDateExpTerm& WZDateExpTerm::operator=(const WZDateExpTerm& other) = default;

bool WZDateExpTerm::operator==(const WZDateExpTerm& other) const
{
    return m_type == other.m_type && m_value == other.m_value && m_tag == other.m_tag;
}

void WZDateExpTerm::set_defaults(bool)
{
}

int WZDateExpTerm::encode_weekday_month(int n, int weekday)
{
    // The weekday must be a single digit for decoding to work. The last Monday is 40 + 50 + 1 =
    // 91, and decodes to 91 / 10 - 4 = 5 and 91 % 10 = 1. Sunday with n = 0 gives 40, well clear
    // of the plain weekdays 0..6.
    return WZDateUtils::clamp_int(40 + 10L * n + weekday);
}

std::pair<int, int> WZDateExpTerm::decode_weekday_month(int value)
{
    return {value / 10 - 4, value % 10};
}

int WZDateExpTerm::apply(WZDateDetails& d, const WZRepeatConfig* config, long* steps) const
{
    long unused = 0;
    // Gives the counter a place to go when the caller passes none, so the code below can count
    // without a test.
    long& taken = steps != nullptr ? *steps : unused;
    ++taken;
    switch (m_type) {
    // These terms do not normalise, as a later term may complete the date. On 10 February, day 30
    // followed by month 2 gives 31 March; carrying after the day term would have turned it into 3
    // March in a common year.
    case SetMicro:
        d.m_micro = m_value;
        break;
    case SetSecond:
        d.m_second = m_value;
        break;
    case SetMinute:
        d.m_minute = m_value;
        break;
    case SetHour:
        d.m_hour = m_value;
        break;
    case SetDay:
        if (m_value >= 0) {
            d.m_dayMonth = m_value;
        } else {
            // A negative day counts from the end of the month, -1 being the last day: 31 - 1 = 30,
            // the 31st. The month may still be out of range here, so it is normalised before its
            // length is read.
            d.recalculate();
            d.m_dayMonth = WZDateUtils::days_in_month(d.m_month, d.m_year) + m_value;
        }
        break;
    case SetWeekday:
        if (m_value <= 9) {
            d.set_weekday(m_value, d.m_dayMonth, d.m_month, d.m_year);
        } else {
            const std::pair<int, int> decoded = decode_weekday_month(m_value);
            d.set_weekdayno(decoded.second, decoded.first, d.m_month, d.m_year);
        }
        break;
    case SetWeek:
        // Keeps the place within the seven-day block. From day 33 of the year, week 10 gives 33 %
        // 7 + 70 = 75, which is 17 March in a common year. m_dayYear dates from the last
        // recalculate().
        d.set_dayyear(WZDateUtils::clamp_int(d.m_dayYear % 7 + 7L * m_value));
        break;
    case SetMonth:
        d.m_month = m_value;
        break;
    case SetYear:
        d.m_year = m_value;
        break;
    case AddMicro:
        add_to(d.m_micro, m_value);
        d.recalculate();
        break;
    case AddSecond:
        add_to(d.m_second, m_value);
        d.recalculate();
        break;
    case AddMinute:
        add_to(d.m_minute, m_value);
        d.recalculate();
        break;
    case AddHour:
        add_to(d.m_hour, m_value);
        d.recalculate();
        break;
    case AddDay:
        add_to(d.m_dayMonth, m_value);
        d.recalculate();
        break;
    case WorkDay:
        if (m_value != 0) {
            // Moves first and tests afterwards, so the starting day does not count. With Monday to
            // Friday as work days, a value of 1 takes a Friday over Saturday and Sunday to Monday.
            int counted = 0;
            for (int step = 0; step < C_MaxWorkdaySteps; ++step, ++taken) {
                d.m_dayMonth += 1;
                d.recalculate();
                if (is_workday(d, config, m_tag) && ++counted >= m_value)
                    break;
            }
        } else {
            // Value 0 tests before it moves: a work day stays as it is, any other day goes on to
            // the next work day. The fields may come straight from Set terms, hence recalculate()
            // before the test.
            for (int step = 0; step < C_MaxWorkdaySteps; ++step, ++taken) {
                d.recalculate();
                if (is_workday(d, config, m_tag))
                    break;
                d.m_dayMonth += 1;
            }
        }
        break;
    case Fixed:
        // Moves no day itself; on WZErrC_okNotFinished the expression runs its terms again.
        d.recalculate();
        return is_workday(d, config, m_tag) ? WZErrC_ok : WZErrC_okNotFinished;
    case AddWeek:
        add_to(d.m_dayMonth, 7L * m_value);
        d.recalculate();
        break;
    case AddMonth: {
        add_to(d.m_month, m_value);
        const int day = d.m_dayMonth;
        // Day 0 keeps recalculate() from running over the end of a shorter month; the old day is
        // then cut to the new length. 31 January plus one month has day 30 against a length of 28
        // and becomes day 27, 28 February. The weekday and other derived fields describe the first
        // of the month until the next recalculate().
        d.m_dayMonth = 0;
        d.recalculate();
        const int length = WZDateUtils::days_in_month(d.m_month, d.m_year);
        d.m_dayMonth = day >= length ? length - 1 : day;
        break;
    }
    case AddYear:
        // Unlike AddMonth, the day is not cut: 29 February plus one year is carried to 1 March.
        add_to(d.m_year, m_value);
        d.recalculate();
        break;
    case Now:
        // Replaces all date and clock fields, read in the zone the details already have, whereas
        // Today, Tomorrow and Yesterday keep the time of day.
        d.set_date(WZDateUtils::now(), d.m_timeZone);
        break;
    case Today:
        set_to_today(d, 0);
        break;
    case Tomorrow:
        set_to_today(d, 1);
        break;
    case Yesterday:
        set_to_today(d, -1);
        break;
    case Relative:
        // Changes nothing in the date; WZDateExp::add_term() has already stored the tag.
        break;
    case Zone:
        // The clock fields are not shifted, so 12:00 followed by a zone means noon in that zone.
        d.m_timeZone = m_value;
        break;
    case DST:
        // A special code (local, default) carries its own daylight rule; its
        // low bit is no flag and must not be toggled.
        if (d.m_timeZone >= WZDate::C_ZoneMin && d.m_timeZone <= WZDate::C_ZoneMax)
            d.m_timeZone = WZDateUtils::set_dst_flag(d.m_timeZone, m_value != 0);
        break;
    case AM:
        // Works on the hour as it stands, so the hour term must come earlier. 12 AM becomes 0, and
        // other hours stay.
        if (m_value >= 1 && d.m_hour == 12)
            d.m_hour = 0;
        break;
    case PM:
        // 3 PM becomes 15, while 12 PM and hours already above 12 stay.
        if (m_value >= 1 && d.m_hour >= 0 && d.m_hour <= 11)
            d.m_hour += 12;
        break;
    case Blank:
        d.set_date(WZDate::C_Blank, WZDate::C_OriginalTime);
        break;
    case Invalid:
        d.set_date(WZDate::C_Invalid, WZDate::C_OriginalTime);
        break;
    default:
        // Group marks that reach this point have no effect of their own.
        break;
    }
    return WZErrC_ok;
}

std::string WZDateExpTerm::to_string(E_Type previous, E_Type next) const
{
    const WZLocale* locale = wzlocale();
    const std::string value = std::to_string(m_value);
    switch (m_type) {
    case SetMicro:
        if (previous == SetSecond) {
            // After a second this is its fraction, padded to six digits: 250 gives ".000250". Zero
            // is left out.
            if (m_value < 1)
                return std::string();
            char buffer[32];
            std::snprintf(buffer, sizeof(buffer), ".%06d", m_value);
            return buffer;
        }
        return " uSecond " + value;
    case SetSecond:
        return previous == SetMinute ? ":" + two_digits(m_value) : " Second " + value;
    case SetMinute:
        return previous == SetHour ? ":" + two_digits(m_value) : " Minute " + value;
    case SetHour:
        return next == SetMinute ? " " + value : " Hour " + value;
    case SetDay:
        // The stored day is 0-based, so one is added. The month after it is tested first; that
        // month then supplies the slash between them.
        if (next == SetMonth)
            return " " + std::to_string(m_value + 1);
        if (previous == SetMonth)
            return "/" + std::to_string(m_value + 1);
        return " " + WZLocale::get_ordinal(m_value < 0 ? m_value : m_value + 1, true);
    case SetWeekday:
        if (m_value < 40)
            return " " + locale->weekday_name(m_value, true);
        return " " + WZLocale::get_ordinal(decode_weekday_month(m_value).first + 1, true) + " "
               + locale->weekday_name(decode_weekday_month(m_value).second, true);
    case SetWeek:
        return " Week " + std::to_string(m_value + 1);
    case SetMonth:
        return (previous == SetDay ? "/" : " ") + locale->month_name(m_value, true);
    case SetYear:
        return (previous == SetMonth || previous == SetDay ? "/" : " ") + value;
    case AddMicro:
        return add_text(m_value, "USecond");
    case AddSecond:
        return add_text(m_value, "Second");
    case AddMinute:
        return add_text(m_value, "Minute");
    case AddHour:
        return add_text(m_value, "Hour");
    case AddDay:
        return add_text(m_value, "Day");
    case WorkDay:
        return (m_value > 0 ? " +" + value : std::string()) + (m_tag.empty() ? " WorkDay" : " WorkDayFor " + m_tag);
    case Fixed:
        return m_tag.empty() ? " Fixed" : " FixedFor " + m_tag;
    case AddWeek:
        return add_text(m_value, "Week");
    case AddMonth:
        return add_text(m_value, "Month");
    case AddYear:
        return add_text(m_value, "Year");
    case Now:
        return " Now";
    case Today:
        return " Today";
    case Tomorrow:
        return " Tomorrow";
    case Yesterday:
        return " Yesterday";
    case Relative:
        return " @" + m_tag;
    case Zone: {
        if (m_value == WZDate::C_LocalTime)
            return " LOCAL";
        if (m_value < WZDate::C_ZoneMin || m_value > WZDate::C_ZoneMax)
            return " DEFAULTZONE";
        std::string text = " UTC";
        if (m_value != 0) {
            // The size comes from the offset in seconds and the sign from the code: 19800 seconds
            // behind a positive code give "+5:30", and 3600 give "+1" without minutes.
            const int offset = std::abs(WZDateUtils::zone_to_seconds(m_value, true));
            text += m_value < 0 ? "-" : "+";
            text += std::to_string(offset / 3600);
            const int minutes = (offset % 3600) / 60;
            if (minutes > 0)
                text += ":" + std::to_string(minutes);
        }
        return text;
    }
    case DST:
        return m_value != 0 ? " DST" : " NODST";
    case AM:
        // Has no leading space, so that it joins the time before it, as in " 9:05AM".
        return "AM";
    case PM:
        return "PM";
    case GroupStart:
        return "(";
    case GroupOr:
        return "|";
    case GroupEnd:
        return ")";
    case Invalid:
        return "INVALID";
    default:
        // A Blank term ends here too and leaves no text.
        return std::string();
    }
}

void WZDateExpTerm::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDateExpTerm", out, indent);
    dump.add_entry("m_type", std::to_string(static_cast<int>(m_type)));
    dump.add_entry("m_value", std::to_string(m_value));
    // Passing the term's own type as the next one selects the form without neighbours, since no
    // term looks for its own type there.
    dump.add_entry("str", to_string(E_TypeCount, m_type));
    dump.add_entry("m_tag", m_tag);
}

std::ostream& operator<<(std::ostream& out, const WZDateExpTerm& term)
{
    term.dump(out, 0);
    return out;
}
