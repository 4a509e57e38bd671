/*
 * Keeps a length of time as days, seconds and microseconds, with its arithmetic, comparison, text
 * parsing and stored form. Constructors, sums, scaling, the parser and the stream reader hand raw
 * fields to set_duration, which carries and borrows between them. Comparisons go through Length
 * instead of the raw fields, since one length can be held in two ways. A day is 86400 seconds,
 * except in from_string, where a typed day means the locale's working hours. The stream writer and
 * reader share one fixed-width layout, so a change to either needs the same change in the other.
 */
#include "LibDate/date/wzduration.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateparser.h"
#include "LibDate/date/wzlocale.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

const WZDuration WZDuration::C_Zero;

namespace {

const long C_DayLen = 86400;
const long C_Million = 1000000;

// Conversions of doubles that saturate instead of overflowing (typed numbers
// may be of any size); NaN gives 0.
long to_long(double value)
{
    // NaN is the one value unequal to itself; it must be caught first, because it would fail both
    // range tests below and reach the cast.
    if (!(value == value))
        return 0;
    // The limits sit just inside the range of a 64-bit long, since casting a double outside that
    // range is undefined.
    if (value >= 9.2e18)
        return LONG_MAX;
    if (value <= -9.2e18)
        return LONG_MIN;
    return static_cast<long>(value);
}

// Going through to_long keeps the cast defined for a double of any size; the int limits are
// applied afterwards.
int to_int(double value)
{
    const long whole = to_long(value);
    return whole > INT_MAX ? INT_MAX : whole < INT_MIN ? INT_MIN : static_cast<int>(whole);
}

// Shows as much precision as the value needs: a non-zero microsecond part forces the full form,
// and non-zero seconds appear even when not asked for. One hour and 5 seconds gives 01:00:05
// either way, one hour exactly gives 01:00 without withSeconds.
std::string format_hms(long hours, long minutes, long secs, int micro, bool withSeconds)
{
    char buffer[96];
    if (micro != 0)
        std::snprintf(buffer, sizeof(buffer), "%02ld:%02ld:%02ld.%06d", hours, minutes, secs, micro);
    else if (withSeconds || secs != 0)
        std::snprintf(buffer, sizeof(buffer), "%02ld:%02ld:%02ld", hours, minutes, secs);
    else
        std::snprintf(buffer, sizeof(buffer), "%02ld:%02ld", hours, minutes);
    return buffer;
}

} // namespace

WZDuration::WZDuration(long seconds)
{
    set_duration(0, seconds, 0);
}

WZDuration::WZDuration(long days, long seconds, int micro)
{
    set_duration(days, seconds, micro);
}

WZDuration::WZDuration(const WZDuration& other)
    : m_days(other.m_days)
    , m_seconds(other.m_seconds)
    , m_micro(other.m_micro)
{
}

WZDuration::~WZDuration() = default;

WZDuration& WZDuration::operator=(const WZDuration& other)
{
    m_days = other.m_days;
    m_seconds = other.m_seconds;
    m_micro = other.m_micro;
    return *this;
}

void WZDuration::set_defaults(bool)
{
    m_days = 0;
    m_seconds = 0;
    m_micro = 0;
}

// Accepts fields of any size and mix of signs. Afterwards the seconds lie strictly within a day
// and the microseconds strictly within a second, on either side of zero; the formatting and the
// stored layout rely on these bounds. For example 0, 90000, 1500000 becomes 1 day, 3601 s, 500000
// us.
void WZDuration::set_duration(long days, long seconds, int micro)
{
    m_days = days;
    m_seconds = seconds;
    m_micro = micro;
    // Microseconds are carried before seconds, because their carry can push the seconds to a full
    // day.
    if (m_micro >= C_Million || m_micro <= -C_Million) {
        m_seconds += m_micro / C_Million;
        m_micro %= C_Million;
    }
    if (m_seconds >= C_DayLen || m_seconds <= -C_DayLen) {
        m_days += m_seconds / C_DayLen;
        m_seconds %= C_DayLen;
    }
    // Align the signs; each loop runs at most once after the carries above.
    if (m_seconds > 0) {
        // Borrows a second: 5 s and -500000 us become 4 s and 500000 us.
        while (m_micro < 0) {
            --m_seconds;
            m_micro += C_Million;
        }
    } else if (m_seconds < 0) {
        while (m_micro > 0) {
            ++m_seconds;
            m_micro -= C_Million;
        }
    }
    // The same borrowing one level up: 1 day and -10 s become 0 days and 86390 s.
    if (m_days > 0) {
        while (m_seconds < 0) {
            --m_days;
            m_seconds += C_DayLen;
        }
    } else if (m_days < 0) {
        while (m_seconds > 0) {
            ++m_days;
            m_seconds -= C_DayLen;
        }
    }
}

namespace {

// The length as whole days and the microseconds within a day, both of one
// sign. Normalising leaves the microseconds unaligned while the seconds are
// 0 (1 day, 0 s, -500000 us is a day less half a second); here that last
// step is done, so durations compare by their whole length. The stored
// members stay as they are.
struct Length
{
    long days;
    long micro;

    explicit Length(const WZDuration& d)
        : days(d.get_days())
        , micro(d.get_seconds() * C_Million + d.get_micro())
    {
        // Folding the seconds in gives less than one day of microseconds either way, so a single
        // borrowed day is enough to match the signs.
        const long day = C_DayLen * C_Million;
        if (days > 0 && micro < 0) {
            --days;
            micro += day;
        } else if (days < 0 && micro > 0) {
            ++days;
            micro -= day;
        }
    }

    bool operator==(const Length& other) const { return days == other.days && micro == other.micro; }
    // Comparing days first is valid only because the constructor has given both parts one sign.
    bool operator<(const Length& other) const { return days != other.days ? days < other.days : micro < other.micro; }
};

} // namespace

bool WZDuration::operator==(const WZDuration& other) const
{
    return Length(*this) == Length(other);
}

bool WZDuration::operator!=(const WZDuration& other) const
{
    return !(*this == other);
}

bool WZDuration::operator<(const WZDuration& other) const
{
    return Length(*this) < Length(other);
}

bool WZDuration::operator<=(const WZDuration& other) const
{
    return !(other < *this);
}

bool WZDuration::operator>(const WZDuration& other) const
{
    return other < *this;
}

bool WZDuration::operator>=(const WZDuration& other) const
{
    return !(*this < other);
}

bool WZDuration::operator==(long seconds) const
{
    // The plain number is taken as whole seconds, so a length of 5 s and 1 us is greater than 5,
    // not equal to it.
    return *this == WZDuration(seconds);
}

bool WZDuration::operator<(long seconds) const
{
    return *this < WZDuration(seconds);
}

bool WZDuration::operator>(long seconds) const
{
    return *this > WZDuration(seconds);
}

WZDuration WZDuration::operator+(const WZDuration& other) const
{
    return WZDuration(m_days + other.m_days, m_seconds + other.m_seconds, m_micro + other.m_micro);
}

WZDuration WZDuration::operator-(const WZDuration& other) const
{
    // Fields are subtracted separately and may come out with mixed signs; the constructor settles
    // them. One day less one second arrives as 1, -1, 0 and becomes 0 days, 86399 s.
    return WZDuration(m_days - other.m_days, m_seconds - other.m_seconds, m_micro - other.m_micro);
}

WZDuration& WZDuration::operator+=(const WZDuration& other)
{
    *this = *this + other;
    return *this;
}

WZDuration& WZDuration::operator-=(const WZDuration& other)
{
    *this = *this - other;
    return *this;
}

WZDuration WZDuration::operator*(double factor) const
{
    // The fractional part of the scaled days is moved into seconds, as the days field holds whole
    // days only. One day times 1.5 gives x = 1.5, so 1 day and 43200 s.
    const double x = m_days * factor;
    const double wholeDays = std::trunc(x);
    const long seconds = to_long(std::trunc(m_seconds * factor + 0.5))
                         + to_long(std::trunc(0.5 + (x - wholeDays) * C_DayLen));
    return WZDuration(to_long(wholeDays), seconds, to_int(std::trunc(m_micro * factor + 0.5)));
}

double WZDuration::operator/(const WZDuration& other) const
{
    const double divisor = other.get_as_days();
    // Dividing by a zero length gives 0, so callers get no infinity or NaN from it.
    if (divisor == 0.0)
        return 0.0;
    return get_as_days() / divisor;
}

double WZDuration::get_as_days() const
{
    return m_days + m_seconds / 86400.0 + m_micro / 86400000000.0;
}

long WZDuration::get_as_hours() const
{
    // For lengths of zero or more this rounds to the nearest hour, halves up: 1799 s gives 0, 1800
    // s gives 1.
    return m_days * 24 + (m_seconds + 1800) / 3600;
}

long WZDuration::get_as_seconds() const
{
    // The microseconds are dropped; a caller that needs them must also read get_micro.
    return m_days * C_DayLen + m_seconds;
}

double WZDuration::get_as_dseconds() const
{
    return static_cast<double>(m_days) * C_DayLen + m_seconds + m_micro / 1000000.0;
}

void WZDuration::get_breakdown(int& days, int& hours, int& minutes, int& seconds, int& micro) const
{
    days = static_cast<int>(m_days);
    hours = static_cast<int>(m_seconds / 3600);
    minutes = static_cast<int>((m_seconds % 3600) / 60);
    seconds = static_cast<int>(m_seconds % 60);
    micro = m_micro;
}

std::string WZDuration::to_string(bool withSeconds) const
{
    // Days are folded into the hours, so 1 day and 3600 s reads 25:00.
    return format_hms(m_days * 24 + m_seconds / 3600, (m_seconds % 3600) / 60, m_seconds % 60, m_micro, withSeconds);
}

std::string WZDuration::to_string_day(bool withSeconds) const
{
    std::string text;
    if (m_days == 1)
        text = "1 day ";
    else if (m_days > 1)
        text = std::to_string(m_days) + " days ";
    return text + format_hms(m_seconds / 3600, (m_seconds % 3600) / 60, m_seconds % 60, m_micro, withSeconds);
}

// Splits a decimal value into a whole and a part of the next unit: 1.5 with factor 60 gives whole
// 1, part 30. The part is left alone when the fraction rounds to 0, so a plain whole number does
// not mark the smaller unit as set.
void set_2_part(double value, int& whole, int& part, int factor)
{
    const double truncated = std::trunc(value);
    whole = to_int(truncated);
    const int fraction = to_int((value - truncated) * factor + 0.5);
    if (fraction > 0)
        part = fraction;
}

// Reads numbers with or without a unit word, collects them in slots and adds them up. Both exits
// return true, so the result does not tell whether a number was found.
bool WZDuration::from_string(const std::string& text, long defaultSeconds)
{
    std::vector<std::string> tokens;
    WZDateParser::split_tokens(tokens, text);

    // The slots in the order bare numbers fill them; -1 while unset (number
    // tokens hold no sign, so every value written is 0 or more).
    enum { Hours, Minutes, Seconds, Micro, Days, SlotCount };
    int slot[SlotCount] = {-1, -1, -1, -1, -1};
    const double workSeconds = wzlocale()->get_workhours() * 3600.0;
    const int workFactor = to_int(workSeconds);

    size_t i = 0;
    while (i < tokens.size()) {
        const std::string& token = tokens[i++];
        if (token.empty() || !(std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '.'))
            continue;
        const double x = wz_string_to_double(token, 0.0);
        // The unit word is only looked at, not consumed; the next pass skips it because it starts
        // with no digit. Units match on an upper-case first letter.
        const bool wordFollows = i < tokens.size() && std::isalpha(static_cast<unsigned char>(tokens[i][0]));
        int target = -1;
        if (wordFollows) {
            switch (tokens[i][0]) {
            case 'D':
                target = Days;
                break;
            case 'H':
                target = Hours;
                break;
            case 'M':
                target = Minutes;
                break;
            case 'S':
                target = Seconds;
                break;
            case 'U':
                target = Micro;
                break;
            default:
                break;
            }
        } else {
            // Takes the first slot still unset, including those filled by a fraction: after 1.5
            // (hours 1, minutes 30), a bare 20 goes to the seconds.
            for (target = 0; target < SlotCount && slot[target] >= 0; ++target) {
            }
        }
        switch (target) {
        case Hours:
            set_2_part(x, slot[Hours], slot[Minutes], 60);
            break;
        case Minutes:
            set_2_part(x, slot[Minutes], slot[Seconds], 60);
            break;
        case Seconds:
            slot[Seconds] = to_int(std::trunc(x));
            // This also marks the microseconds as set when the fraction is 0, so a further bare
            // number goes to the days.
            if (!wordFollows)
                slot[Micro] = to_int((x - std::floor(x)) * 1000000.0);
            break;
        case Micro:
            slot[Micro] = to_int(std::trunc(x));
            break;
        case Days:
            // The fraction of a day becomes seconds of working time: with 8 working hours, 1.5
            // days gives 1 day and 14400 s.
            set_2_part(x, slot[Days], slot[Seconds], workFactor);
            break;
        default: // an unknown unit, or every slot already set
            break;
        }
    }

    // Microseconds alone do not count as a typed length; the default replaces them.
    if (slot[Hours] < 0 && slot[Minutes] < 0 && slot[Seconds] < 0 && slot[Days] < 0) {
        set_duration(0, defaultSeconds, 0);
        return true;
    }
    // Unset slots must become 0 before the sum, or each -1 would take a unit off.
    for (int& value : slot)
        value = std::max(value, 0);
    // Working days turn into plain seconds here: 5 days of 8 hours make 144000 s, which
    // set_duration stores as 1 day and 57600 s.
    const long seconds = to_long(std::trunc(workSeconds * slot[Days])) + slot[Seconds] + slot[Minutes] * 60L
                         + slot[Hours] * 3600L;
    set_duration(0, seconds, slot[Micro]);
    return true;
}

void WZDuration::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDuration", out, indent);
    dump.add_entry("m_days", std::to_string(m_days));
    dump.add_entry("m_seconds", std::to_string(m_seconds));
    dump.add_entry("m_micro", std::to_string(m_micro));
}

// The stored form has eight characters for the days, eight for the seconds
// and six for the microseconds, a minus sign among them: a length beyond
// them would be read back as another one (and change at every save). The
// longest that fit stand for anything longer, and a negative part of a
// second of more than five digits borrows a second, which the reader gives
// back.
std::ostream& operator<<(std::ostream& out, const WZDuration& duration)
{
    // The minus sign uses one of the eight characters, hence one digit fewer on the negative side.
    const long C_MostDays = 99999999;
    const long C_LeastDays = -9999999;
    long days = duration.get_days();
    long seconds = duration.get_seconds();
    long micro = duration.get_micro();
    if (days > C_MostDays) {
        days = C_MostDays;
        seconds = C_DayLen - 1;
        micro = C_Million - 1;
    } else if (days < C_LeastDays) {
        days = C_LeastDays;
        seconds = -(C_DayLen - 1);
        micro = -99999;
    }
    if (micro < -99999) {
        if (days == C_LeastDays && seconds == -(C_DayLen - 1)) {
            micro = -99999; // the borrowed second would be a day too many
        } else {
            // For example -1 s and -500000 us is written as -2 s and 500000 us, and set_duration
            // turns it back on reading.
            seconds -= 1;
            micro += C_Million;
        }
    }
    char buffer[64];
    if (micro == 0)
        std::snprintf(buffer, sizeof(buffer), "%08ld%08ld@", days, seconds);
    else
        std::snprintf(buffer, sizeof(buffer), "%08ld%08ld%06ld@", days, seconds, micro);
    return out << buffer;
}

// Collects digits and the characters in extra up to the end of the value. A closing @ is consumed;
// another character is put back for the next reader.
std::string read_stored_run(std::istream& in, const char* extra)
{
    std::string text;
    while (in.good()) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) {
            // The end of the input ends the value; it is no failure here.
            in.clear(std::ios::eofbit);
            break;
        }
        // The test for 0 is needed because strchr also finds the terminating null of extra.
        if (std::isdigit(c) || (c != 0 && std::strchr(extra, c) != nullptr)) {
            text += static_cast<char>(c);
        } else {
            if (c != '@')
                in.unget();
            break;
        }
    }
    return text;
}

std::istream& operator>>(std::istream& in, WZDuration& duration)
{
    std::string text = read_stored_run(in, "-");
    const int days = get_substr_int(text, 8);
    const int seconds = get_substr_int(text, 8);
    // The writer leaves this field out when it is 0, so it is optional here.
    const int micro = text.size() >= 6 ? get_substr_int(text, 6) : 0;
    duration.set_duration(days, seconds, micro);
    return in;
}
