#pragma once

#include "LibDate/date/wzduration.h"
#include "LibObject/object/wzsrl.h"

#include <cstddef>
#include <iosfwd>
#include <string>

class WZId;
class WZRepeatConfig;

// A date-time to the microsecond. The year, day of year, second of day and
// microsecond always hold universal time; the zone code (see WZDateUtils)
// only says in which zone the date is shown and broken down.
//
// Special values: the invalid date (the default, year 9998), the blank date
// (a date left empty, year 9999) and the zero date (year 0); the first two
// are not ok and sort after every ok date.
//
// Stored form (operator<< / operator>>): fixed-width digits of universal
// time, "%02d%02d%02d%02d%02d%05d%06d" of second, minute, hour, day of month
// (0-based), month (0-based), year and zone code, preceded by "%06d" of the
// microsecond when it is not 0. The blank date is "000000000009999000000".
// Its five characters of year hold the years -9999 to 99999: the setters and
// the arithmetic give the invalid date for a year outside them, and the
// reader refuses the longer forms (22 to 26 characters, or more than 27)
// that only a field wider than its width makes.
class WZDate
{
public:
    enum E_DateInit { E_Invalid = 0, E_Zero = 1, E_Blank = 2 };

    static constexpr int C_LocalTime = 90000;    // the machine's zone, DST by date
    static constexpr int C_OriginalTime = 90001; // keep the date's own zone
    static constexpr int C_DefaultTime = 90002;  // the application's default zone
    static constexpr int C_GMT = 0;
    static constexpr int C_ZoneMin = -86400;
    static constexpr int C_ZoneMax = 86400;
    static constexpr int C_MicroSecs = 1000000;
    static constexpr int C_MinSecs = 60;
    static constexpr int C_HourMins = 60;
    static constexpr int C_DayHours = 24;
    static constexpr int C_WeekDays = 7;
    static constexpr int C_YearMonths = 12;
    static constexpr int C_HourSecs = 3600;
    static constexpr int C_DaySecs = 86400;
    static constexpr int C_WeekSecs = 604800;
    static constexpr int C_InvalidDateYear = 9998;
    static constexpr int C_BlankDateYear = 9999;
    static constexpr int C_InvalidYear = -99999;
    // The years the stored form holds (universal time).
    static constexpr int C_MinStoredYear = -9999;
    static constexpr int C_MaxStoredYear = 99999;
    static constexpr int C_DaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static constexpr int C_DaysInMonthL[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

    static const WZDate C_Blank;
    static const WZDate C_Invalid;

    // The small members (copies, the special values and their tests) are
    // defined here, in the class: a document's load makes, copies and tests
    // several dates for every object it reads, and a call for each costs
    // more than the member does.
    WZDate() { set_defaults(); }
    explicit WZDate(E_DateInit init)
    {
        set_special(init == E_Zero ? 0 : init == E_Blank ? C_BlankDateYear : C_InvalidDateYear);
    }
    WZDate(int year, int dayOfYear, int secondOfDay, int micro, int zone)
        : m_year(year)
        , m_dayOfYear(dayOfYear)
        , m_secondOfDay(secondOfDay)
        , m_micro(micro)
        , m_timeZone(C_GMT)
    {
        set_timezone(zone);
    }
    WZDate(int year, int month, int day, int hour, int minute, int second, int micro, int zone);
    WZDate(const std::string& text, const WZRepeatConfig* config, const WZDate* base);
    WZDate(const WZDate& other) = default;
    virtual ~WZDate() = default;

    WZDate& operator=(const WZDate& other) = default;

    void set_defaults() { set_invalid(); }
    void set_invalid() { set_special(C_InvalidDateYear); }
    void set_blank() { set_special(C_BlankDateYear); }
    void set_zero() { set_special(0); }
    bool is_zero() const { return is_special(0); }
    bool is_blank() const { return is_special(C_BlankDateYear); }
    bool is_invalid() const { return is_special(C_InvalidDateYear); }
    bool is_ok() const { return !(is_blank() || is_invalid()); }

    int get_year() const { return m_year; }
    int get_day_of_year() const { return m_dayOfYear; }
    int get_second_of_day() const { return m_secondOfDay; }
    int get_microsecond() const { return m_micro; }
    void set_micro(int micro) { m_micro = micro; }
    int get_timezone() const { return m_timeZone; }
    // Stores the resolved zone code (special codes are expanded; a concrete
    // code, the only kind a date holds, stands as it is).
    void set_timezone(int code) { m_timeZone = code >= C_ZoneMin && code <= C_ZoneMax ? code : expanded_zone(code); }

    // Wall-clock fields in the given zone; month and day are 0-based and any
    // field may lie outside its range (it is carried).
    void set_date(int year, int month, int day, int hour, int minute, int second, int micro, int zone);
    void set_time_t(long seconds, int zone);
    // Seconds since 1970-01-01 00:00:00 UTC (negative before), microseconds
    // dropped; valid over the whole range of years.
    long get_time_t() const;
    WZDuration get_duration() const;
    void recalculate();

    bool operator==(const WZDate& other) const
    {
        return m_year == other.m_year && m_dayOfYear == other.m_dayOfYear && m_secondOfDay == other.m_secondOfDay
               && m_micro == other.m_micro && m_timeZone == other.m_timeZone;
    }
    bool operator!=(const WZDate& other) const { return !(*this == other); }
    // Ordered by universal time, the zone aside. A date that is not ok sorts
    // after every date, another that is not ok included: < and <= are false
    // for it, > and >= true.
    bool operator<(const WZDate& other) const { return is_ok() && (!other.is_ok() || compare_fields(other) < 0); }
    bool operator<=(const WZDate& other) const { return is_ok() && (!other.is_ok() || compare_fields(other) <= 0); }
    bool operator>(const WZDate& other) const { return !is_ok() || (other.is_ok() && compare_fields(other) > 0); }
    bool operator>=(const WZDate& other) const { return !is_ok() || (other.is_ok() && compare_fields(other) >= 0); }

    WZDate& operator+=(const WZDuration& duration);
    WZDate& operator-=(const WZDuration& duration);
    WZDate operator+(const WZDuration& duration) const;
    WZDate operator-(const WZDuration& duration) const;
    // The duration from the other date to this one.
    WZDuration operator-(const WZDate& other) const;

    // The later (earlier) of this date and the other; a date that is not ok
    // is replaced by the other, and an other that is not ok changes nothing.
    void set_latest(const WZDate& other)
    {
        if (!is_ok() || (other.is_ok() && *this < other))
            *this = other;
    }
    void set_earliest(const WZDate& other)
    {
        if (!is_ok() || (other.is_ok() && *this > other))
            *this = other;
    }

    WZId to_id() const;
    static WZDate from_id(const WZId& id);

    // Free text or a date expression, evaluated on the base (the blank date
    // when none is given). False when the result is the invalid date.
    bool from_string(const std::string& text, const WZRepeatConfig* config, const WZDate* base);
    // Formats with the date's own directives (%a %A %b %B %d %e %H %I %j %k
    // %l %m %M %n %p %P %s %S %u %U %w %W %y %Y %z %Z and the locale
    // composites %D %E %T %F %C %t %i %c); the empty format is the locale's
    // date format; the blank and the invalid date give "".
    std::string to_string(const std::string& format) const;

    virtual void dump(std::ostream& out, int indent) const;

private:
    // A special value (the invalid, blank or zero date): the year given,
    // every other field 0, in universal time; and whether this date is one.
    void set_special(int year)
    {
        m_year = year;
        m_dayOfYear = m_secondOfDay = m_micro = 0;
        m_timeZone = C_GMT;
    }
    bool is_special(int year) const { return m_year == year && m_dayOfYear == 0 && m_secondOfDay == 0 && m_micro == 0; }
    // -1, 0 or 1 by the four universal-time members.
    int compare_fields(const WZDate& other) const
    {
        if (m_year != other.m_year)
            return m_year < other.m_year ? -1 : 1;
        if (m_dayOfYear != other.m_dayOfYear)
            return m_dayOfYear < other.m_dayOfYear ? -1 : 1;
        if (m_secondOfDay != other.m_secondOfDay)
            return m_secondOfDay < other.m_secondOfDay ? -1 : 1;
        return m_micro == other.m_micro ? 0 : m_micro < other.m_micro ? -1 : 1;
    }
    // The invalid date when the year lies outside the stored form's years.
    void refuse_unstorable_year();
    // The concrete code a special zone code stands for at this date.
    int expanded_zone(int code) const;

    int m_year;
    int m_dayOfYear;
    int m_secondOfDay;
    int m_micro;
    int m_timeZone;
};

std::ostream& operator<<(std::ostream& out, const WZDate& date);
std::istream& operator>>(std::istream& in, WZDate& date);

// The stored form as one string: the text operator<< writes to a stream with
// no width set, without going through a stream.
std::string wzdate_stored_text(const WZDate& date);
// The same text written into buffer and closed by a NUL, with no string
// made (a save writes one per date); returns its length.
constexpr std::size_t C_WZDateStoredBuffer = 96;
std::size_t wzdate_stored_chars(const WZDate& date, char (&buffer)[C_WZDateStoredBuffer]);
// Reads a whole string as operator>> reads a stream that holds just that text.
// Texts of digits and '-' in the fixed-width layout are read directly; any
// other text goes through operator>>.
void wzdate_parse_stored(const std::string& text, WZDate& date);
// The same for the size bytes at text (a field in a line buffer).
void wzdate_parse_stored(const char* text, std::size_t size, WZDate& date);
// Whether the size bytes at text (at least 8) are all ASCII digits.
bool wzdate_all_digits(const char* text, std::size_t size);
// The form the writer makes for all but odd dates (21 digits, 27 with the
// microseconds, every field within its range, a concrete zone) read into
// date, as wzdate_parse_stored reads it; false, the date untouched, for any
// other text.
bool wzdate_parse_written(const char* text, std::size_t size, WZDate& date);
// The same reading a byte at a time: what wzdate_parse_written does on a
// machine whose words do not hold their first byte low, kept on every build
// so that it is checked against the word-at-a-time reading.
bool wzdate_parse_written_bytes(const char* text, std::size_t size, WZDate& date);

// A stored date member is read from its value text without a stream.
namespace wzsrl_detail {
template <>
bool fast_read<WZDate>(WZDate& value, const char* text, size_t size);
}

// Sort predicate: a < b.
bool compare_wzdates(const WZDate& a, const WZDate& b);

// Removes the first count characters of text and reads the digits and '-'
// among them as a decimal number (0 when there are none).
int get_substr_int(std::string& text, int count);
// Replaces every occurrence of pattern in text.
void repl_string(std::string& text, const std::string& pattern, const std::string& replacement);
