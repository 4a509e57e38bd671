#include "LibDate/date/wzdateutils.h"

#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateslot.h"
#include "LibDate/date/wzlocale.h"

#include <QDateTime>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

std::atomic<int> WZDateUtils::m_isDST{-1};

namespace {

// The cache of now() and the test clock share one lock: now() is called from
// the GUI thread and from the cloud polling thread.
struct NowState
{
    std::mutex lock;
    long cachedTime = 0;
    int cachedZone = 0;
    WZDate cachedDate; // invalid until the first call
    bool testClock = false;
    long testSeconds = 0;
    int testMicro = 0;
};

NowState& now_state()
{
    static NowState state;
    return state;
}

// Seconds and microseconds of the system clock, or of the test clock.
void read_clock(NowState& state, long& seconds, int& micro)
{
    if (state.testClock) {
        seconds = state.testSeconds;
        micro = state.testMicro;
        return;
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    seconds = static_cast<long>(ts.tv_sec);
    micro = static_cast<int>((ts.tv_nsec % 1000000000L) / 1000);
}

// The zone is read before the lock is taken: creating the locale may raise
// errors, whose records take their time stamp from unow().
WZDate now_locked(NowState& state, long seconds, int zone)
{
    if (seconds != state.cachedTime || zone != state.cachedZone || !state.cachedDate.is_ok()) {
        state.cachedTime = seconds;
        state.cachedZone = zone;
        state.cachedDate.set_time_t(seconds, WZDate::C_DefaultTime);
    }
    return state.cachedDate;
}

WZDate rebuild(const WZDate& date, void (*change)(WZDateDetails&))
{
    WZDateDetails details(date, WZDate::C_OriginalTime);
    change(details);
    return details.get_date(WZDate::C_OriginalTime);
}

int days_into_week(const WZDateDetails& details)
{
    // The stored first day is not range-checked: keep the result in 0..6.
    return ((details.m_dayWeek - wzlocale()->get_firstday()) % 7 + 7) % 7;
}

} // namespace

// ---------------------------------------------------------------- zone codes

int WZDateUtils::zone_to_seconds(int code, bool withDst)
{
    int seconds = code / 2;
    if (withDst && zone_is_dst(code))
        seconds += 3600;
    return seconds;
}

int WZDateUtils::seconds_to_zone(long offset, bool dst, bool removeDstHour)
{
    if (dst && removeDstHour)
        offset -= 3600;
    if (offset < WZDate::C_ZoneMin || offset > WZDate::C_ZoneMax)
        return 0;
    const int code = static_cast<int>(2 * offset);
    if (!dst)
        return code;
    return offset >= 0 ? code + 1 : code - 1;
}

int WZDateUtils::set_dst_flag(int code, bool dst)
{
    const bool odd = (code % 2) != 0;
    if (dst) {
        if (odd)
            return code;
        return code < 0 ? code - 1 : code + 1;
    }
    if (!odd)
        return code;
    return code < 0 ? code + 1 : code - 1;
}

bool WZDateUtils::zone_is_dst(int code)
{
    return (code % 2) != 0;
}

bool WZDateUtils::zones_equivalent(int a, int b)
{
    return a / 2 == b / 2;
}

int WZDateUtils::expand_timezone(int code, const WZDate& date)
{
    // Bounded: the locale's zone is always 90000 or concrete, and a date only
    // ever holds concrete codes, so at most two further steps are taken.
    for (int step = 0; step < 4; ++step) {
        if (code >= WZDate::C_ZoneMin && code <= WZDate::C_ZoneMax)
            return code;
        if (code == WZDate::C_LocalTime) {
            int year = 0, month = 0, day = 0;
            breakdown_yearday(date.get_day_of_year(), date.get_year(), year, month, day);
            return set_dst_flag(wzlocale()->get_local_timezone(), date_is_dst(day, month, year));
        }
        if (code == WZDate::C_OriginalTime && date.get_timezone() != WZDate::C_OriginalTime)
            code = date.get_timezone();
        else
            code = wzlocale()->get_timezone();
    }
    return WZDate::C_GMT;
}

std::string WZDateUtils::zone_to_string(int code, int keptZone)
{
    if (code == WZDate::C_LocalTime)
        return WZLocale::C_LocalName;
    if (code == WZDate::C_OriginalTime) {
        if ((keptZone >= WZDate::C_ZoneMin && keptZone <= WZDate::C_ZoneMax) || keptZone == WZDate::C_LocalTime)
            return "Keep (" + zone_to_string(keptZone, WZDate::C_OriginalTime) + ")";
        return "Keep";
    }
    if (code == WZDate::C_DefaultTime) {
        const int zone = wzlocale()->get_timezone();
        // The locale never holds 90002; guard against a loop all the same.
        return zone == WZDate::C_DefaultTime ? WZLocale::C_LocalName : zone_to_string(zone, WZDate::C_OriginalTime);
    }
    const int s = zone_to_seconds(code, false);
    const int magnitude = std::abs(s);
    const int h = magnitude / 3600;
    const int m = (magnitude % 3600) / 60;
    const int x = magnitude % 60;
    char buffer[64];
    const char sign = s > 0 ? '+' : '-';
    if (s == 0)
        std::snprintf(buffer, sizeof(buffer), "GMT");
    else if (m == 0 && x == 0)
        std::snprintf(buffer, sizeof(buffer), "GMT%c%02d", sign, h);
    else if (x == 0)
        std::snprintf(buffer, sizeof(buffer), "GMT%c%02d:%02d", sign, h, m);
    else
        std::snprintf(buffer, sizeof(buffer), "GMT%c%02d:%02d:%02d", sign, h, m, x);
    std::string text = buffer;
    if (zone_is_dst(code))
        text += " DST";
    return text;
}

namespace {

// Daylight saving of a calendar day, asked by every local date built or read.
// mktime re-reads the zone file on each call when TZ is unset, so each thread
// keeps the days it has asked, for the zone text it asked them under: a zone
// switched by TZ (tests, a user's shell) starts a fresh table. Like the
// locale's local zone, the machine's zone file is taken as fixed while the
// program runs.
struct DstDays
{
    std::string zone;
    std::unordered_map<long long, bool> days;
};

bool* cached_dst(DstDays& cache, long long key)
{
    const char* tz = std::getenv("TZ");
    const char* zone = tz != nullptr ? tz : "";
    if (cache.zone != zone) {
        cache.zone = zone;
        cache.days.clear();
    }
    const auto found = cache.days.find(key);
    return found == cache.days.end() ? nullptr : &found->second;
}

bool compute_date_is_dst(int day, int month, int year)
{
    std::tm t{};
    t.tm_hour = 12;
    t.tm_mday = day + 1;
    t.tm_mon = month;
    t.tm_year = year > 1900 ? year - 1900 : 70;
    t.tm_isdst = -1;
    mktime(&t);
    return t.tm_isdst > 0;
}

} // namespace

bool WZDateUtils::date_is_dst(int day, int month, int year)
{
    // Days given out of range are normalised by mktime; only plain ones are kept.
    if (day < 0 || day > 30 || month < 0 || month > 11)
        return compute_date_is_dst(day, month, year);
    thread_local DstDays cache;
    const long long key = (static_cast<long long>(year) * 12 + month) * 32 + day;
    if (const bool* known = cached_dst(cache, key))
        return *known;
    // Dates span thousands of years; a long run over many days stays bounded.
    if (cache.days.size() >= 100000)
        cache.days.clear();
    const bool dst = compute_date_is_dst(day, month, year);
    cache.days.emplace(key, dst);
    return dst;
}

bool WZDateUtils::local_is_dst()
{
    int known = m_isDST.load();
    if (known >= 0)
        return known == 1;
    const std::time_t current = std::time(nullptr);
    std::tm t{};
    localtime_r(&current, &t);
    int expected = -1;
    m_isDST.compare_exchange_strong(expected, t.tm_isdst > 0 ? 1 : 0);
    return m_isDST.load() == 1;
}

bool WZDateUtils::date_is_local(const WZDate& date)
{
    if (!zones_equivalent(date.get_timezone(), wzlocale()->get_local_timezone()))
        return false;
    WZDateDetails details(date, WZDate::C_OriginalTime);
    return date_is_dst(details.m_dayMonth, details.m_month, details.m_year) == zone_is_dst(date.get_timezone());
}

// ---------------------------------------------------------------- current time

namespace {

// The current instant in the default zone, with the microseconds of the clock.
WZDate current_time(int& micro)
{
    const int zone = wzlocale()->get_timezone();
    NowState& state = now_state();
    std::lock_guard<std::mutex> guard(state.lock);
    long seconds = 0;
    read_clock(state, seconds, micro);
    return now_locked(state, seconds, zone);
}

} // namespace

WZDate WZDateUtils::now()
{
    int micro = 0;
    return current_time(micro);
}

WZDate WZDateUtils::unow()
{
    int micro = 0;
    WZDate result = current_time(micro);
    result.set_micro(micro);
    return result;
}

void WZDateUtils::set_test_now(const WZDate& instant)
{
    NowState& state = now_state();
    std::lock_guard<std::mutex> guard(state.lock);
    state.testClock = true;
    state.testSeconds = instant.get_time_t();
    state.testMicro = instant.get_microsecond();
    // A date cached before (under another local zone, say) must not answer
    // for the new instant even when its second happens to match.
    state.cachedDate.set_invalid();
}

void WZDateUtils::advance_test_now(const WZDuration& step)
{
    NowState& state = now_state();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.testClock)
        return;
    const WZDuration total = WZDuration(0, state.testSeconds, state.testMicro) + step;
    long seconds = total.get_as_seconds();
    int micro = total.get_micro();
    if (micro < 0) {
        micro += 1000000;
        --seconds;
    }
    state.testSeconds = seconds;
    state.testMicro = micro;
}

void WZDateUtils::clear_test_now()
{
    NowState& state = now_state();
    std::lock_guard<std::mutex> guard(state.lock);
    state.testClock = false;
    state.cachedDate.set_invalid();
}

bool WZDateUtils::has_test_now()
{
    NowState& state = now_state();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.testClock;
}

WZDate WZDateUtils::blank_date()
{
    return WZDate(WZDate::E_Blank);
}

WZDate WZDateUtils::invalid_date()
{
    return WZDate(WZDate::E_Invalid);
}

WZDate WZDateUtils::zero_date()
{
    return WZDate(WZDate::E_Zero);
}

WZDate WZDateUtils::read_date(const std::string& text, const WZRepeatConfig* config, const WZDate* base)
{
    return WZDate(text, config, base);
}

WZDuration WZDateUtils::read_duration(const std::string& text)
{
    WZDuration duration;
    duration.from_string(text, 0);
    return duration;
}

// ---------------------------------------------------------------- calendar

int WZDateUtils::days_in_year(int year)
{
    const bool leap = (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
    return leap ? 366 : 365;
}

int WZDateUtils::days_in_month(int month, int year)
{
    const long y = year + floor_div(month, 12);
    const int* lengths = days_in_year(static_cast<int>(floor_mod(y, 400))) == 366 ? WZDate::C_DaysInMonthL
                                                                                  : WZDate::C_DaysInMonth;
    return lengths[floor_mod(month, 12)];
}

long WZDateUtils::floor_div(long a, long b)
{
    long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

long WZDateUtils::floor_mod(long a, long b)
{
    return a - floor_div(a, b) * b;
}

int WZDateUtils::clamp_int(long value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

long WZDateUtils::year_of_day(long absoluteDay, int& dayOfYear)
{
    // Whole 400-year cycles of 146097 days, then at most a few hundred years.
    long year = floor_div(absoluteDay, 146097) * 400;
    long rest = absoluteDay - days_before_year(year);
    year += rest / 366;
    rest = absoluteDay - days_before_year(year);
    while (rest >= days_in_year(static_cast<int>(floor_mod(year, 400)))) {
        rest -= days_in_year(static_cast<int>(floor_mod(year, 400)));
        ++year;
    }
    dayOfYear = static_cast<int>(rest);
    return year;
}

long WZDateUtils::days_before_year(long year)
{
    // Leap years in [0, year): multiples of 4, less those of 100, plus those of 400.
    return 365 * year + floor_div(year + 3, 4) - floor_div(year + 99, 100) + floor_div(year + 399, 400);
}

void WZDateUtils::breakdown_yearday(int dayOfYear, int year, int& outYear, int& outMonth, int& outDay)
{
    int day = dayOfYear;
    long y = year;
    if (day < 0 || day >= days_in_year(year))
        y = year_of_day(days_before_year(year) + dayOfYear, day);
    const int* lengths = days_in_year(static_cast<int>(floor_mod(y, 400))) == 366 ? WZDate::C_DaysInMonthL
                                                                                  : WZDate::C_DaysInMonth;
    int month = 0;
    while (day >= lengths[month]) {
        day -= lengths[month];
        ++month;
    }
    outYear = clamp_int(y);
    outMonth = month;
    outDay = day;
}

void WZDateUtils::calc_yearday(int year, int month, int day, int& outYear, int& outDayOfYear)
{
    const long y = year + floor_div(month, 12);
    const int m = static_cast<int>(floor_mod(month, 12));
    // Days counted from the first of the month; carried through whole days.
    long absolute = days_before_year(y) + day;
    const int* lengths = days_in_year(static_cast<int>(floor_mod(y, 400))) == 366 ? WZDate::C_DaysInMonthL
                                                                                  : WZDate::C_DaysInMonth;
    for (int i = 0; i < m; ++i)
        absolute += lengths[i];
    outYear = clamp_int(year_of_day(absolute, outDayOfYear));
}

WZDate WZDateUtils::start_day(const WZDate& date)
{
    return rebuild(date, [](WZDateDetails& d) { d.m_hour = d.m_minute = d.m_second = 0; });
}

WZDate WZDateUtils::end_day(const WZDate& date)
{
    return rebuild(date, [](WZDateDetails& d) {
        d.m_hour = 23;
        d.m_minute = d.m_second = 59;
    });
}

WZDate WZDateUtils::start_week(const WZDate& date)
{
    return rebuild(date, [](WZDateDetails& d) {
        d.m_hour = d.m_minute = d.m_second = 0;
        d.m_dayMonth -= days_into_week(d);
    });
}

WZDate WZDateUtils::end_week(const WZDate& date)
{
    return rebuild(date, [](WZDateDetails& d) {
        d.m_hour = 23;
        d.m_minute = d.m_second = 59;
        d.m_dayMonth += 6 - days_into_week(d);
    });
}

WZDate WZDateUtils::start_month(const WZDate& date)
{
    return rebuild(date, [](WZDateDetails& d) { d.m_dayMonth = d.m_hour = d.m_minute = d.m_second = 0; });
}

WZDate WZDateUtils::end_month(const WZDate& date)
{
    return rebuild(date, [](WZDateDetails& d) {
        d.m_month += 1;
        d.m_dayMonth = -1;
        d.m_hour = 23;
        d.m_minute = d.m_second = 59;
    });
}

WZDate WZDateUtils::start_year(const WZDate& date)
{
    return rebuild(date, [](WZDateDetails& d) { d.m_month = d.m_dayMonth = d.m_hour = d.m_minute = d.m_second = 0; });
}

WZDate WZDateUtils::end_year(const WZDate& date)
{
    return rebuild(date, [](WZDateDetails& d) {
        d.m_month = 11;
        d.m_dayMonth = 30;
        d.m_hour = 23;
        d.m_minute = d.m_second = 59;
    });
}

WZDate WZDateUtils::round_hour(const WZDate& date)
{
    return rebuild(date, [](WZDateDetails& d) { d.m_minute = d.m_second = 0; });
}

WZDate WZDateUtils::round_minute(const WZDate& date)
{
    return rebuild(date, [](WZDateDetails& d) { d.m_second = 0; });
}

WZDateSlot WZDateUtils::day_slot(const WZDate& date)
{
    return WZDateSlot(start_day(date), end_day(date), true);
}

WZDateSlot WZDateUtils::week_slot(const WZDate& date)
{
    const WZDate start = start_week(date);
    WZDateDetails details(start, WZDate::C_OriginalTime);
    details.m_dayMonth += 6;
    details.m_hour = 23;
    details.m_minute = details.m_second = 59;
    return WZDateSlot(start, details.get_date(WZDate::C_OriginalTime), true);
}

WZDateSlot WZDateUtils::month_slot(const WZDate& date)
{
    return WZDateSlot(start_month(date), end_month(date), true);
}

WZDateSlot WZDateUtils::year_slot(const WZDate& date)
{
    return WZDateSlot(start_year(date), end_year(date), true);
}

WZDate WZDateUtils::ignore_zone(const WZDate& date)
{
    WZDate result(date.get_year(), date.get_day_of_year(),
                  date.get_second_of_day() + zone_to_seconds(date.get_timezone(), true), date.get_microsecond(),
                  WZDate::C_GMT);
    result.recalculate();
    return result;
}

WZDate WZDateUtils::from_qdatetime(const QDateTime& datetime)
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
    case Qt::TimeZone:
        // A named or fixed zone is read at its own offset, so that a time
        // made from a date converts back to the same moment.
        details.m_timeZone = seconds_to_zone(datetime.offsetFromUtc(), false, false);
        break;
    default:
        details.m_timeZone = WZDate::C_GMT;
        break;
    }
    return details.get_date(WZDate::C_OriginalTime);
}
