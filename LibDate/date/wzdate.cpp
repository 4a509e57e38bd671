#include "LibDate/date/wzdate.h"

#include "LibCore/diagnostics/wzbyteorder.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateexp.h"
#include "LibDate/date/wzdateparser.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzlocale.h"
#include "LibObject/object/wzid.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

const WZDate WZDate::C_Blank(WZDate::E_Blank);
const WZDate WZDate::C_Invalid(WZDate::E_Invalid);

namespace {

const long C_EpochDays = 719528; // days from 1 January of year 0 to 1970-01-01

long floor_div(long a, long b)
{
    return WZDateUtils::floor_div(a, b);
}

long absolute_day(const WZDate& date)
{
    return WZDateUtils::days_before_year(date.get_year()) + date.get_day_of_year();
}

std::string format_int(const char* format, long value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return buffer;
}

} // namespace

// ---------------------------------------------------------------- construction

WZDate::WZDate(int year, int month, int day, int hour, int minute, int second, int micro, int zone)
{
    set_defaults();
    // A new date has no zone of its own to keep: "keep" means the default zone.
    set_date(year, month, day, hour, minute, second, micro, zone == C_OriginalTime ? C_DefaultTime : zone);
}

WZDate::WZDate(const std::string& text, const WZRepeatConfig* config, const WZDate* base)
{
    set_defaults();
    from_string(text, config, base);
}

int WZDate::expanded_zone(int code) const
{
    return WZDateUtils::expand_timezone(code, *this);
}

// ---------------------------------------------------------------- calendar

void WZDate::set_date(int year, int month, int day, int hour, int minute, int second, int micro, int zone)
{
    long secondOfDay = hour * 3600L + minute * 60L + second;
    int outYear = 0;
    int outDay = 0;
    WZDateUtils::calc_yearday(year, month, day, outYear, outDay);
    m_year = outYear;
    m_dayOfYear = outDay;
    m_micro = micro;
    // Resolved against the given calendar day (the seconds are not yet set).
    m_secondOfDay = 0;
    set_timezone(zone);
    secondOfDay -= WZDateUtils::zone_to_seconds(m_timeZone, true);
    // Whole days go through the day count so that no int member overflows.
    const long absolute = WZDateUtils::days_before_year(m_year) + m_dayOfYear + floor_div(secondOfDay, C_DaySecs);
    int dayOfYear = 0;
    m_year = WZDateUtils::clamp_int(WZDateUtils::year_of_day(absolute, dayOfYear));
    m_dayOfYear = dayOfYear;
    m_secondOfDay = static_cast<int>(WZDateUtils::floor_mod(secondOfDay, C_DaySecs));
    recalculate();
}

void WZDate::set_time_t(long seconds, int zone)
{
    const long day = C_EpochDays + floor_div(seconds, C_DaySecs);
    int dayOfYear = 0;
    const long year = WZDateUtils::year_of_day(day, dayOfYear);
    // Years beyond the range of an int cannot be held.
    if (year > INT_MAX || year < INT_MIN) {
        set_invalid();
        return;
    }
    m_year = static_cast<int>(year);
    m_dayOfYear = dayOfYear;
    m_secondOfDay = static_cast<int>(WZDateUtils::floor_mod(seconds, C_DaySecs));
    m_micro = 0;
    set_timezone(zone);
    refuse_unstorable_year();
}

long WZDate::get_time_t() const
{
    return (absolute_day(*this) - C_EpochDays) * C_DaySecs + m_secondOfDay;
}

WZDuration WZDate::get_duration() const
{
    return *this - WZDate(E_Zero);
}

void WZDate::recalculate()
{
    const long micro = m_micro;
    const long seconds = m_secondOfDay + floor_div(micro, C_MicroSecs);
    const long day = m_dayOfYear + floor_div(seconds, C_DaySecs);
    m_micro = static_cast<int>(WZDateUtils::floor_mod(micro, C_MicroSecs));
    m_secondOfDay = static_cast<int>(WZDateUtils::floor_mod(seconds, C_DaySecs));
    if (day < 0 || day >= WZDateUtils::days_in_year(m_year)) {
        int dayOfYear = 0;
        m_year = WZDateUtils::clamp_int(
            WZDateUtils::year_of_day(WZDateUtils::days_before_year(m_year) + day, dayOfYear));
        m_dayOfYear = dayOfYear;
    } else {
        m_dayOfYear = static_cast<int>(day);
    }
    refuse_unstorable_year();
}

void WZDate::refuse_unstorable_year()
{
    if (m_year < C_MinStoredYear || m_year > C_MaxStoredYear)
        set_invalid();
}

// ---------------------------------------------------------------- order

bool compare_wzdates(const WZDate& a, const WZDate& b)
{
    return a < b;
}

// ---------------------------------------------------------------- arithmetic

WZDate& WZDate::operator+=(const WZDuration& duration)
{
    const long seconds = m_secondOfDay + duration.get_seconds();
    const long day = WZDateUtils::days_before_year(m_year) + m_dayOfYear + duration.get_days()
                     + floor_div(seconds, C_DaySecs);
    int dayOfYear = 0;
    m_year = WZDateUtils::clamp_int(WZDateUtils::year_of_day(day, dayOfYear));
    m_dayOfYear = dayOfYear;
    m_secondOfDay = static_cast<int>(WZDateUtils::floor_mod(seconds, C_DaySecs));
    m_micro += duration.get_micro();
    recalculate();
    return *this;
}

WZDate& WZDate::operator-=(const WZDuration& duration)
{
    return *this += WZDuration(-duration.get_days(), -duration.get_seconds(), -duration.get_micro());
}

WZDate WZDate::operator+(const WZDuration& duration) const
{
    WZDate result(*this);
    result += duration;
    return result;
}

WZDate WZDate::operator-(const WZDuration& duration) const
{
    WZDate result(*this);
    result -= duration;
    return result;
}

WZDuration WZDate::operator-(const WZDate& other) const
{
    return WZDuration(absolute_day(*this) - absolute_day(other), static_cast<long>(m_secondOfDay) - other.m_secondOfDay,
                      m_micro - other.m_micro);
}

// ---------------------------------------------------------------- identifiers and text

WZId WZDate::to_id() const
{
    return WZId(m_year, m_dayOfYear, m_secondOfDay);
}

WZDate WZDate::from_id(const WZId& id)
{
    return WZDate(id.m_id, id.m_seq, id.m_group, 0, C_DefaultTime);
}

bool WZDate::from_string(const std::string& text, const WZRepeatConfig* config, const WZDate* base)
{
    const WZDateExp exp = WZDateParser::parse_date(text);
    *this = exp.apply(base != nullptr ? *base : C_Blank, config);
    return !is_invalid();
}

void repl_string(std::string& text, const std::string& pattern, const std::string& replacement)
{
    if (pattern.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(pattern, pos)) != std::string::npos) {
        text.replace(pos, pattern.size(), replacement);
        pos += replacement.size();
    }
}

std::string WZDate::to_string(const std::string& format) const
{
    if (is_blank() || is_invalid())
        return std::string();
    const WZLocale* locale = wzlocale();
    WZDateDetails d(*this, C_OriginalTime);
    WZDateDetails n(WZDateUtils::now(), C_OriginalTime);

    std::string text = format.empty() ? locale->date_format() : format;
    repl_string(text, "%D", locale->day_format(false));
    repl_string(text, "%E", locale->day_format(false));
    repl_string(text, "%T", locale->time_format(false));

    std::string F;
    std::string c;
    if (d.m_year != n.m_year || d.m_weekYear == 51 || d.m_weekYear == 0) {
        F = "%a " + locale->day_format(false);
        c = locale->day_format(false);
    } else if (d.m_weekYear != n.m_weekYear) {
        F = "%a " + locale->day_format(true);
        c = locale->day_format(true);
    } else if (d.m_dayYear != n.m_dayYear) {
        F = "%a ";
        c = "%a";
    }
    const std::string t = locale->time_format(d.m_second == 0);
    std::string C = F + " " + t;
    if (F.empty()) {
        F = "%a";
        C = t;
    }
    if (c.empty())
        c = "%a";

    const int hour12 = d.m_hour % 12 == 0 ? 12 : d.m_hour % 12;
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%02d.%06d", d.m_second, d.m_micro);
    const std::pair<const char*, std::string> replacements[] = {
        {"%F", F},
        {"%C", C},
        {"%t", t},
        {"%i", locale->time_format(true)},
        {"%c", c},
        {"%a", locale->weekday_name(d.m_dayWeek, true)},
        {"%A", locale->weekday_name(d.m_dayWeek, false)},
        {"%b", locale->month_name(d.m_month, true)},
        {"%B", locale->month_name(d.m_month, false)},
        {"%d", format_int("%02ld", d.m_dayMonth + 1)},
        {"%e", format_int("%2ld", d.m_dayMonth + 1)},
        {"%H", format_int("%02ld", d.m_hour)},
        {"%I", format_int("%02ld", hour12)},
        {"%j", format_int("%03ld", d.m_dayYear + 1)},
        {"%k", format_int("%02ld", d.m_hour)},
        {"%l", format_int("%2ld", hour12)},
        {"%m", format_int("%02ld", d.m_month + 1)},
        {"%M", format_int("%02ld", d.m_minute)},
        {"%n", "\n"},
        {"%p", d.m_hour > 11 ? "PM" : "AM"},
        {"%P", d.m_hour > 11 ? "pm" : "am"},
        {"%s", format_int("%ld", get_time_t())},
        {"%S", format_int("%02ld", d.m_second)},
        {"%u", format_int("%ld", d.m_dayWeek == 0 ? 7 : d.m_dayWeek)},
        {"%U", seconds},
        {"%w", format_int("%ld", d.m_dayWeek)},
        {"%W", format_int("%03ld", d.m_weekYear)},
        {"%y", format_int("%02ld", ((d.m_year % 100) + 100) % 100)},
        {"%Y", format_int("%04ld", d.m_year)},
    };
    for (const auto& entry : replacements)
        repl_string(text, entry.first, entry.second);

    const std::string zone = WZDateUtils::zone_to_string(m_timeZone, C_OriginalTime);
    if (WZDateUtils::zones_equivalent(m_timeZone, locale->get_local_timezone())) {
        repl_string(text, " %z", "");
        repl_string(text, "%z", "");
    } else {
        repl_string(text, "%z", zone);
    }
    repl_string(text, "%Z", zone);
    return text;
}

void WZDate::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDate", out, indent);
    dump.add_entry("m_date", to_string(""));
    dump.add_entry("m_timeZone", std::to_string(m_timeZone));
}

// ---------------------------------------------------------------- stored form

namespace {

// Appends value as printf's "%0<width>d" would when that gives exactly width
// characters; false (nothing written) for a value that needs more.
bool put_fixed(char*& out, int value, int width)
{
    int limit = 1;
    for (int i = value < 0 ? 1 : 0; i < width; ++i)
        limit *= 10;
    if (value <= -limit || value >= limit)
        return false;
    char* p = out;
    unsigned magnitude = value < 0 ? static_cast<unsigned>(-value) : static_cast<unsigned>(value);
    if (value < 0)
        *p++ = '-';
    for (char* d = out + width - 1; d >= p; --d) {
        *d = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    out += width;
    return true;
}

// Two digits of value (0 to 99) at out.
void put_two(char* out, unsigned value)
{
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
}

// value (0 to 10^width - 1) as width digits at out.
void put_digits(char* out, unsigned value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// The stored form into buffer (at least 96 bytes); returns its length.
std::size_t stored_form(const WZDate& date, char* buffer, std::size_t size)
{
    // The records of one text mostly fall on few days: the calendar
    // breakdown of the last day written is kept for the next date.
    struct LastDay
    {
        int dayOfYear = 0;
        int yearIn = 0;
        int year = 0;
        int month = 0;
        int day = 0;
        bool set = false;
    };
    thread_local LastDay last;
    if (!last.set || last.dayOfYear != date.get_day_of_year() || last.yearIn != date.get_year()) {
        last.dayOfYear = date.get_day_of_year();
        last.yearIn = date.get_year();
        WZDateUtils::breakdown_yearday(last.dayOfYear, last.yearIn, last.year, last.month, last.day);
        last.set = true;
    }
    const int year = last.year;
    const int month = last.month;
    const int day = last.day;
    const int secondOfDay = date.get_second_of_day();
    const int micro = date.get_microsecond();
    const int second = secondOfDay % 60;
    const int minute = (secondOfDay % 3600) / 60;
    const int hour = secondOfDay / 3600;
    const int zone = date.get_timezone();

    // Nearly every date: each field within its width and not negative but
    // the zone (a negative zone code takes the '-' in place of a digit).
    if (micro >= 0 && micro <= 999999 && secondOfDay >= 0 && hour <= 99 && day >= 0 && day <= 99 && month >= 0
        && month <= 99 && year >= 0 && year <= 99999 && zone > -100000 && zone <= 999999) {
        char* p = buffer;
        if (micro != 0) {
            put_digits(p, static_cast<unsigned>(micro), 6);
            p += 6;
        }
        put_two(p, static_cast<unsigned>(second));
        put_two(p + 2, static_cast<unsigned>(minute));
        put_two(p + 4, static_cast<unsigned>(hour));
        put_two(p + 6, static_cast<unsigned>(day));
        put_two(p + 8, static_cast<unsigned>(month));
        put_digits(p + 10, static_cast<unsigned>(year), 5);
        if (zone < 0) {
            p[15] = '-';
            put_digits(p + 16, static_cast<unsigned>(-zone), 5);
        } else {
            put_digits(p + 15, static_cast<unsigned>(zone), 6);
        }
        p += 21;
        *p = '\0';
        return static_cast<std::size_t>(p - buffer);
    }
    // Negative fields that still fit their widths.
    char* p = buffer;
    if ((micro == 0 || put_fixed(p, micro, 6)) && put_fixed(p, second, 2) && put_fixed(p, minute, 2)
        && put_fixed(p, hour, 2) && put_fixed(p, day, 2) && put_fixed(p, month, 2) && put_fixed(p, year, 5)
        && put_fixed(p, zone, 6)) {
        *p = '\0';
        return static_cast<std::size_t>(p - buffer);
    }
    int written = 0;
    if (micro == 0)
        written = std::snprintf(buffer, size, "%02d%02d%02d%02d%02d%05d%06d", second, minute, hour, day, month, year,
                                zone);
    else
        written = std::snprintf(buffer, size, "%06d%02d%02d%02d%02d%02d%05d%06d", micro, second, minute, hour, day,
                                month, year, zone);
    return std::min(static_cast<std::size_t>(std::max(written, 0)), size - 1);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const WZDate& date)
{
    char buffer[C_WZDateStoredBuffer];
    stored_form(date, buffer, sizeof(buffer));
    return out << buffer;
}

std::string wzdate_stored_text(const WZDate& date)
{
    char buffer[C_WZDateStoredBuffer];
    return std::string(buffer, stored_form(date, buffer, sizeof(buffer)));
}

std::size_t wzdate_stored_chars(const WZDate& date, char (&buffer)[C_WZDateStoredBuffer])
{
    return stored_form(date, buffer, sizeof(buffer));
}

namespace {

// The writer makes 21 characters, or 27 with microseconds. Between them and
// beyond 27 lie only forms in which a field (the year) was wider than its
// width: read by the widths they give another date. Shorter forms miss
// fields, which read as 0.
bool stored_length_ok(std::size_t length)
{
    return length <= 21 || length == 27;
}

} // namespace

int get_substr_int(std::string& text, int count)
{
    const size_t n = std::min(text.size(), static_cast<size_t>(std::max(count, 0)));
    std::string kept;
    for (size_t i = 0; i < n; ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-')
            kept += text[i];
    }
    text.erase(0, n);
    return wz_text_to_integer<int>(kept);
}

std::istream& operator>>(std::istream& in, WZDate& date)
{
    std::string digits;
    std::string quoted;
    bool isQuoted = false;
    bool reachedEnd = false;
    while (in.good()) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) {
            reachedEnd = true;
            break;
        }
        if (c == '"') {
            isQuoted = true;
            int q;
            while ((q = in.get()) != std::char_traits<char>::eof() && q != '"')
                quoted += static_cast<char>(q);
            reachedEnd = q == std::char_traits<char>::eof();
            break;
        }
        if (std::isdigit(c) || c == '-') {
            digits += static_cast<char>(c);
        } else {
            in.unget();
            break;
        }
    }
    // The reader never reports a failure; reaching the end is not one.
    if (reachedEnd)
        in.clear(std::ios::eofbit);

    if (isQuoted && !quoted.empty()) {
        date.from_string(quoted, nullptr, nullptr);
    } else if (digits.size() <= 11) {
        date.set_time_t(wz_text_to_integer<long>(digits), WZDate::C_DefaultTime);
        date.set_timezone(WZDate::C_DefaultTime);
        WZDateDetails details(date, WZDate::C_OriginalTime);
        const bool dst = WZDateUtils::date_is_dst(details.m_dayMonth, details.m_month, details.m_year);
        date.set_timezone(WZDateUtils::set_dst_flag(date.get_timezone(), dst));
    } else if (!stored_length_ok(digits.size())) {
        date.set_invalid();
    } else {
        const int micro = digits.size() > 26 ? get_substr_int(digits, 6) : 0;
        const int second = get_substr_int(digits, 2);
        const int minute = get_substr_int(digits, 2);
        const int hour = get_substr_int(digits, 2);
        const int day = get_substr_int(digits, 2);
        const int month = get_substr_int(digits, 2);
        const int year = get_substr_int(digits, 5);
        const int zone = get_substr_int(digits, 6);
        date.set_date(year, month, day, hour, minute, second, micro, WZDate::C_GMT);
        date.set_timezone(zone);
    }
    return in;
}

namespace {

// The number in the part of text[begin, begin + count) that exists, where every
// byte is a digit or '-': an optional leading '-', then the digits up to the
// next '-'.
int stored_field(const char* text, std::size_t size, std::size_t& begin, std::size_t count)
{
    const std::size_t end = std::min(size, begin + count);
    int value = 0;
    wz_read_integer(std::string_view(text + begin, end - begin), value);
    begin = end;
    return value;
}

// Days before each month, in a common and in a leap year.
constexpr int C_DaysBefore[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                     {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

// Whether the eight bytes of word are all ASCII digits: each byte's high
// half is 3, and adding 6 leaves it at 3 (0x3A to 0x3F reach 4).
inline bool all_digits(uint64_t word)
{
    const uint64_t highs = 0xF0F0F0F0F0F0F0F0ULL;
    const uint64_t threes = 0x3030303030303030ULL;
    return (word & highs) == threes && ((word + 0x0606060606060606ULL) & highs) == threes;
}

// Whether the size bytes at text (at least 8) are all ASCII digits, eight
// bytes at a time, the last eight overlapping the ones before.
inline bool digits_only(const char* text, std::size_t size)
{
    uint64_t word;
    for (std::size_t at = 0; at + 8 < size; at += 8) {
        std::memcpy(&word, text + at, sizeof word);
        if (!all_digits(word))
            return false;
    }
    std::memcpy(&word, text + size - 8, sizeof word);
    return all_digits(word);
}

// The value of count digits at text, already known to be digits.
template <int count>
inline int digits_value(const char* text)
{
    int value = 0;
    wz_read_integer(std::string_view(text, count), value);
    return value;
}

inline uint64_t load_word(const char* text)
{
    uint64_t word;
    std::memcpy(&word, text, sizeof word);
    return word;
}

// The eight digits of word (already checked, the first in the low byte) as
// four two-digit values, one in the low byte of each 16-bit lane, in the
// order of the text: each byte times ten plus the byte after it, which
// stays below a byte's range.
inline uint64_t digit_pairs(uint64_t word)
{
    word -= 0x3030303030303030ULL;
    return (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFULL;
}

template <int lane>
inline int pair_at(uint64_t pairs)
{
    return static_cast<int>((pairs >> (16 * lane)) & 0xFF);
}

// The fields of a written text, as they stand in it.
struct WrittenFields
{
    int micro = 0;
    int second = 0;
    int minute = 0;
    int hour = 0;
    int day = 0;
    int month = 0;
    int year = 0;
    int zone = 0;
};

// The fields of a written text (21 or 27 bytes) read two digits at a time,
// four pairs to a word (every field but the year's last digit starts a
// pair); false when a byte is not a digit. The words read cover every byte
// of the text, so checking them checks the whole text. Only for machines
// where C_LowByteFirst holds.
inline bool read_written_words(const char* text, std::size_t size, WrittenFields& f)
{
    // Set whole: g++ cannot see that words[0] is read only for the longer form.
    uint64_t words[4] = {};
    if (size == 27) {
        words[0] = load_word(text);
        text += 6;
    }
    words[1] = load_word(text);
    words[2] = load_word(text + 8);
    words[3] = load_word(text + 13);
    if (!all_digits(words[1]) || !all_digits(words[2]) || !all_digits(words[3])
        || (size == 27 && !all_digits(words[0])))
        return false;
    if (size == 27) {
        const uint64_t head = digit_pairs(words[0]);
        f.micro = pair_at<0>(head) * 10000 + pair_at<1>(head) * 100 + pair_at<2>(head);
    }
    const uint64_t time = digit_pairs(words[1]);
    const uint64_t middle = digit_pairs(words[2]);
    const uint64_t tail = digit_pairs(words[3]);
    f.second = pair_at<0>(time);
    f.minute = pair_at<1>(time);
    f.hour = pair_at<2>(time);
    f.day = pair_at<3>(time);
    f.month = pair_at<0>(middle);
    f.year = pair_at<1>(middle) * 1000 + pair_at<2>(middle) * 10 + (text[14] - '0');
    f.zone = pair_at<1>(tail) * 10000 + pair_at<2>(tail) * 100 + pair_at<3>(tail);
    return true;
}

// The same fields read a byte at a time, on any machine.
inline bool read_written_bytes(const char* text, std::size_t size, WrittenFields& f)
{
    if (!digits_only(text, size))
        return false;
    if (size == 27) {
        f.micro = digits_value<6>(text);
        text += 6;
    }
    f.second = digits_value<2>(text);
    f.minute = digits_value<2>(text + 2);
    f.hour = digits_value<2>(text + 4);
    f.day = digits_value<2>(text + 6);
    f.month = digits_value<2>(text + 8);
    f.year = digits_value<5>(text + 10);
    f.zone = digits_value<6>(text + 15);
    return true;
}

// The date of fields read from a written text; false, the date untouched,
// when a field is out of its range.
inline bool written_date(const WrittenFields& f, WZDate& date)
{
    if (f.second >= WZDate::C_MinSecs || f.minute >= WZDate::C_HourMins || f.hour >= WZDate::C_DayHours
        || f.month >= WZDate::C_YearMonths || f.zone > WZDate::C_ZoneMax)
        return false;
    // (year is not negative here: the low bits tell most years apart at once)
    const bool leap = (f.year & 3) == 0 && (f.year % 100 != 0 || f.year % 400 == 0);
    if (f.day >= (leap ? WZDate::C_DaysInMonthL : WZDate::C_DaysInMonth)[f.month])
        return false;
    date = WZDate(f.year, C_DaysBefore[leap][f.month] + f.day,
                  f.hour * WZDate::C_HourSecs + f.minute * WZDate::C_MinSecs + f.second, f.micro, f.zone);
    return true;
}

} // namespace

// Read straight into the date, which is what the general reading of
// wzdate_parse_stored arrives at for such a text. The digits are checked
// once, then each field is read at its fixed place.
bool wzdate_parse_written(const char* text, std::size_t size, WZDate& date)
{
    if (size != 21 && size != 27)
        return false;
    WrittenFields fields;
    if (C_LowByteFirst ? !read_written_words(text, size, fields) : !read_written_bytes(text, size, fields))
        return false;
    return written_date(fields, date);
}

bool wzdate_parse_written_bytes(const char* text, std::size_t size, WZDate& date)
{
    if (size != 21 && size != 27)
        return false;
    WrittenFields fields;
    return read_written_bytes(text, size, fields) && written_date(fields, date);
}

bool wzdate_all_digits(const char* text, std::size_t size)
{
    return digits_only(text, size);
}

template <>
bool wzsrl_detail::fast_read<WZDate>(WZDate& value, const char* text, size_t size)
{
    wzdate_parse_stored(text, size, value);
    return true;
}

void wzdate_parse_stored(const std::string& text, WZDate& date)
{
    wzdate_parse_stored(text.data(), text.size(), date);
}

void wzdate_parse_stored(const char* text, std::size_t size, WZDate& date)
{
    if (wzdate_parse_written(text, size, date))
        return;
    // The fixed-width layout; shorter texts (seconds since 1970) and texts
    // holding anything else take the stream reader.
    bool fixed = size > 11;
    for (std::size_t i = 0; fixed && i < size; ++i)
        fixed = (text[i] >= '0' && text[i] <= '9') || text[i] == '-';
    if (!fixed) {
        std::istringstream in(std::string(text, size));
        in >> date;
        return;
    }
    if (!stored_length_ok(size)) {
        date.set_invalid();
        return;
    }
    std::size_t pos = 0;
    const int micro = size > 26 ? stored_field(text, size, pos, 6) : 0;
    const int second = stored_field(text, size, pos, 2);
    const int minute = stored_field(text, size, pos, 2);
    const int hour = stored_field(text, size, pos, 2);
    const int day = stored_field(text, size, pos, 2);
    const int month = stored_field(text, size, pos, 2);
    const int year = stored_field(text, size, pos, 5);
    const int zone = stored_field(text, size, pos, 6);
    // Fields within their ranges need no carrying: the day of the year is
    // counted directly, which is what set_date arrives at for them.
    const int* lengths = WZDateUtils::days_in_year(static_cast<int>(WZDateUtils::floor_mod(year, 400))) == 366
                             ? WZDate::C_DaysInMonthL
                             : WZDate::C_DaysInMonth;
    if (month >= 0 && month < WZDate::C_YearMonths && day >= 0 && day < lengths[month] && hour >= 0
        && hour < WZDate::C_DayHours && minute >= 0 && minute < WZDate::C_HourMins && second >= 0
        && second < WZDate::C_MinSecs && micro >= 0 && micro < WZDate::C_MicroSecs) {
        int dayOfYear = day;
        for (int i = 0; i < month; ++i)
            dayOfYear += lengths[i];
        date = WZDate(year, dayOfYear, hour * WZDate::C_HourSecs + minute * WZDate::C_MinSecs + second, micro,
                      WZDate::C_GMT);
    } else {
        date.set_date(year, month, day, hour, minute, second, micro, WZDate::C_GMT);
    }
    date.set_timezone(zone);
}
