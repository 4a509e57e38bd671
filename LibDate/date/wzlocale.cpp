#include "LibDate/date/wzlocale.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/values/wzidstring.h"
#include "LibObject/object/wzid.h"

#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"

#include <QLocale>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <atomic>
#include <mutex>
#include <ostream>

int WZLocale::WZErrC_BadTimezone = get_wzerror()->allocate_code("WZErrC_BadTimezone",
                                                                "The stored time zone is not valid.");

const std::string WZLocale::C_SysFirstDay = "DateFirstDay";
const std::string WZLocale::C_SysDayFormat = "DateDayFormat";
const std::string WZLocale::C_SysIs24Hours = "DateIs24Hours";
const std::string WZLocale::C_SysDefaultLocale = "DateDefaultLocale";
const std::string WZLocale::C_SysTimezone = "DateTimezone";
const std::string WZLocale::C_SysCurrency = "LocaleCurrency";
const std::string WZLocale::C_SysGroupSep = "LocaleGroupSep";
const std::string WZLocale::C_SysDecimal = "LocaleDecimal";
const std::string WZLocale::C_SysLatLonFormat = "LatLonFormat";
const std::string WZLocale::C_SysAltUnits = "AltUnits";
const std::string WZLocale::C_Currency = "$$$$";
const std::string WZLocale::C_LocalName = "Local Time";
const std::string WZLocale::C_Space = "#SPACE";

namespace {

std::string upper(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string replace_all(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    return wz_replace_substr(text, pattern, replacement, false);
}

// The index of the only entry that starts with the text (case ignored), or -1.
int find_prefix(const std::string& text, const std::vector<std::string>& list)
{
    return wz_find_in_vector(text, list, true, true);
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Function-local so that it exists whenever the locale is first built, even
// from another file's static initialiser.
std::vector<WZLocale::WZDateFormatOption>& option_table()
{
    static std::vector<WZLocale::WZDateFormatOption> table;
    return table;
}

} // namespace

std::vector<WZLocale::WZDateFormatOption>& WZLocale::C_Option = option_table();

WZLocale::WZLocale()
{
    set_defaults();
}

WZLocale::~WZLocale() = default;

void WZLocale::fill_options()
{
    option_table() = {
        {"dd/mm/yy", "%d/%m/%y", "%d/%m", 1},      {"dd/mmm/yyyy", "%d/%b/%Y", "%d/%b", 1},
        {"dd-mm-yy", "%d-%m-%y", "%d-%m", 1},      {"dd-mmm-yyyy", "%d-%b-%Y", "%d-%b", 1},
        {"mm/dd/yy", "%m/%d/%y", "%m/%d", 0},      {"mm-dd-yy", "%m-%d-%y", "%m-%d", 0},
        {"mmm dd, yyyy", "%b %d, %Y", "%b %d", 0}, {"yyyy-mm-dd", "%Y-%m-%d", "%m-%d", 2},
        {"yyyy-mmm-dd", "%Y-%b-%d", "%b-%d", 2},   {"yyyy/mm/dd", "%Y/%m/%d", "%m-%d", 2},
        {"yyyy/mmm/dd", "%Y/%b/%d", "%b-%d", 2},
    };
}

void WZLocale::set_defaults()
{
    if (option_table().empty())
        fill_options();
    const QLocale system = QLocale::system();
    m_firstDay = static_cast<int>(system.firstDayOfWeek()) % 7;

    const int row = day_format_row(utf8(system.dateFormat(QLocale::ShortFormat)));

    const std::string timeFormat = utf8(system.timeFormat(QLocale::ShortFormat));
    m_24hourClock = timeFormat.find_first_of("Aa") == std::string::npos;
    m_timeZone = WZDate::C_LocalTime;
    set_day_format(row);
    set_24hour_clock(m_24hourClock);

    const std::time_t current = std::time(nullptr);
    std::tm local{};
    localtime_r(&current, &local);
    m_localTimeZone = WZDateUtils::seconds_to_zone(local.tm_gmtoff, WZDateUtils::local_is_dst(), true);

    m_defaultLocale = true;
    m_workHours = 24.0;
    set_locale_names();

    m_currency = utf8(system.currencySymbol(QLocale::CurrencySymbol));
    m_groupSep = utf8(QString(system.groupSeparator()));
    m_decimal = utf8(QString(system.decimalPoint()));
    m_latLonFormat = 4;
    m_altUnits = system.measurementSystem() == QLocale::MetricSystem ? 300 : 310;
}

// ---------------------------------------------------------------- formats

int WZLocale::day_format_row(const std::string& qtPattern)
{
    // Translate the Qt pattern into our directives ("%D" is a temporary so
    // that the single-"d" step leaves the "d" of "%d" alone).
    std::string format = qtPattern;
    const std::pair<const char*, const char*> patterns[] = {
        {"yyyy", "%Y"}, {"MMMM", "%B"}, {"dddd", "%A"}, {"MMM", "%b"}, {"ddd", "%a"}, {"yy", "%y"},
        {"MM", "%m"},   {"dd", "%D"},   {"M", "%m"},    {"d", "%D"},   {"%D", "%d"},
    };
    for (const auto& pattern : patterns)
        format = replace_all(format, pattern.first, pattern.second);
    auto position = [&format](const char* first, const char* second, long none) {
        size_t pos = format.find(first);
        if (pos == std::string::npos && second != nullptr)
            pos = format.find(second);
        return pos == std::string::npos ? none : static_cast<long>(pos);
    };
    const bool longYear = format.find("%Y") != std::string::npos;
    const long yearPos = position("%y", "%Y", 0);
    const long monthPos = position("%b", "%m", 0);
    const long dayPos = position("%d", nullptr, -1);
    const bool slash = format.find('/') != std::string::npos;
    if (yearPos <= monthPos)
        return slash ? 9 : 7;
    if (monthPos < dayPos)
        return longYear ? 6 : (slash ? 4 : 5);
    if (longYear)
        return slash ? 1 : 3;
    return slash ? 0 : 2;
}

void WZLocale::set_day_format(int row)
{
    if (option_table().empty())
        fill_options();
    if (row < 0 || row >= static_cast<int>(option_table().size()))
        row = 0;
    const WZDateFormatOption& option = option_table()[static_cast<size_t>(row)];
    m_dateStyle = option.m_style;
    m_dayFormat = option.m_fullFormat;
    m_dayFormatShort = option.m_shortFormat;
    set_date_format("");
}

int WZLocale::get_format_number() const
{
    for (size_t row = 0; row < option_table().size(); ++row) {
        if (option_table()[row].m_fullFormat == m_dayFormat)
            return static_cast<int>(row);
    }
    return 0;
}

void WZLocale::set_24hour_clock(bool on)
{
    m_24hourClock = on;
    m_timeFormat = on ? "%H:%M:%S %z" : "%I:%M:%S %p %z";
    m_timeFormatShort = on ? "%H:%M %z" : "%I:%M %p %z";
    set_date_format("");
}

void WZLocale::set_date_format(const std::string& format)
{
    m_dateFormat = format.empty() ? "%a " + m_dayFormat + " " + m_timeFormat : format;
}

// ---------------------------------------------------------------- zones

bool WZLocale::set_timezone(int code)
{
    if (code == WZDate::C_LocalTime || code == WZDate::C_DefaultTime) {
        m_timeZone = WZDate::C_LocalTime;
        return true;
    }
    if (code >= WZDate::C_ZoneMin && code <= WZDate::C_ZoneMax) {
        m_timeZone = code;
        return true;
    }
    return false;
}

std::string WZLocale::get_timezone_str() const
{
    if (m_timeZone == m_localTimeZone || m_timeZone == WZDate::C_LocalTime)
        return C_LocalName;
    return WZDateUtils::now().to_string("%Z");
}

void WZLocale::set_timezone_str(const std::string& text)
{
    if (upper(text) == upper(C_LocalName)) {
        set_timezone(WZDate::C_LocalTime);
        return;
    }
    const WZDate date = WZDateUtils::read_date("NODST " + text, nullptr, nullptr);
    // Unreadable text gives the invalid date, whose zone code 0 would
    // silently select universal time: the zone stays as it was instead.
    if (!date.is_invalid())
        set_timezone(date.get_timezone());
}

// ---------------------------------------------------------------- names

void WZLocale::set_locale_names()
{
    const QLocale system = QLocale::system();
    m_weekdayShort.clear();
    m_weekdayLong.clear();
    m_monthShort.clear();
    m_monthLong.clear();
    for (int i = 0; i < 7; ++i) {
        const int day = i == 0 ? 7 : i;
        m_weekdayShort.push_back(utf8(system.dayName(day, QLocale::ShortFormat)));
        m_weekdayLong.push_back(utf8(system.dayName(day, QLocale::LongFormat)));
    }
    for (int i = 0; i < 12; ++i) {
        m_monthShort.push_back(utf8(system.monthName(i + 1, QLocale::ShortFormat)));
        m_monthLong.push_back(utf8(system.monthName(i + 1, QLocale::LongFormat)));
    }
    m_weekdayDShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    m_weekdayDLong = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    m_monthDShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    m_monthDLong = {"January", "February", "March",     "April",   "May",      "June",
                    "July",    "August",   "September", "October", "November", "December"};
}

std::string WZLocale::weekday_name(int day, bool shortName) const
{
    if (day < 0 || day > 6)
        return std::string();
    const std::vector<std::string>& list = m_defaultLocale ? (shortName ? m_weekdayDShort : m_weekdayDLong)
                                                           : (shortName ? m_weekdayShort : m_weekdayLong);
    return list[static_cast<size_t>(day)];
}

std::string WZLocale::month_name(int month, bool shortName) const
{
    if (month < 0 || month > 11)
        return std::string();
    const std::vector<std::string>& list = m_defaultLocale ? (shortName ? m_monthDShort : m_monthDLong)
                                                           : (shortName ? m_monthShort : m_monthLong);
    return list[static_cast<size_t>(month)];
}

int WZLocale::weekday_number(const std::string& text) const
{
    if (m_defaultLocale)
        return find_prefix(text, m_weekdayDLong);
    for (const auto* list : {&m_weekdayLong, &m_weekdayShort, &m_weekdayDShort}) {
        const int index = find_prefix(text, *list);
        if (index >= 0)
            return index;
    }
    return -1;
}

int WZLocale::month_number(const std::string& text) const
{
    if (m_defaultLocale)
        return find_prefix(text, m_monthDLong);
    for (const auto* list : {&m_monthLong, &m_monthShort, &m_monthDLong}) {
        const int index = find_prefix(text, *list);
        if (index >= 0)
            return index;
    }
    return -1;
}

std::string WZLocale::clean_date_string(const std::string& text) const
{
    std::string result = text;
    for (size_t i = 0; i < 7; ++i) {
        result = replace_all(result, m_weekdayShort[i], m_weekdayDShort[i]);
        result = replace_all(result, m_weekdayLong[i], m_weekdayDShort[i]);
    }
    for (size_t i = 0; i < 12; ++i) {
        result = replace_all(result, m_monthShort[i], m_monthDShort[i]);
        result = replace_all(result, m_monthLong[i], m_monthDShort[i]);
    }
    return result;
}

std::string WZLocale::get_ordinal(int n, bool fromEnd)
{
    const long magnitude = std::labs(static_cast<long>(n));
    std::string suffix = "th";
    if (magnitude < 10 || magnitude > 19) {
        switch (magnitude % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    if (fromEnd && n < 0) {
        if (n == -1)
            return "last";
        return std::to_string(magnitude) + suffix + " last";
    }
    return std::to_string(n) + suffix;
}

// ---------------------------------------------------------------- numbers

std::string WZLocale::group_digits(std::string text, int lastDigit) const
{
    for (int i = lastDigit - 3; i >= 0; i -= 3) {
        if (std::isdigit(static_cast<unsigned char>(text[static_cast<size_t>(i)])))
            text.insert(static_cast<size_t>(i) + 1, m_groupSep);
    }
    return text;
}

std::string WZLocale::to_string(long value, const std::string& format) const
{
    const std::string text = wz_long_to_string(value, format);
    const size_t last = text.find_last_of("0123456789");
    if (last == std::string::npos)
        return text;
    return group_digits(text, static_cast<int>(last));
}

std::string WZLocale::to_string(double value, const std::string& format) const
{
    if (format.find(C_Currency) != std::string::npos)
        return to_currency(value, replace_all(format, C_Currency, ""), "");
    std::string text = wz_double_to_string(value, format, DBL_MAX);
    const size_t point = text.find('.');
    const size_t limit = point == std::string::npos ? text.size() : point;
    int last = -1;
    for (size_t i = 0; i < limit; ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            last = static_cast<int>(i);
    }
    // The separator goes in first; the integer part before it keeps its
    // positions, so the group separator may itself be a point.
    text = replace_all(text, ".", m_decimal);
    return last >= 0 ? group_digits(text, last) : text;
}

std::string WZLocale::to_currency(double value, const std::string& format, const std::string& symbol) const
{
    return (symbol.empty() ? m_currency : symbol) + to_string(value, format.empty() ? "%.2f" : format);
}

std::string WZLocale::clean_number(const std::string& text) const
{
    std::string result = replace_all(text, m_currency, "");
    result = replace_all(result, " ", "");
    result = replace_all(result, m_groupSep, "");
    return replace_all(result, m_decimal, ".");
}

double WZLocale::to_double(const std::string& text) const
{
    // A plain decimal: a text that does not start with a number reads 0,
    // not-a-number or infinite ("Nancy", "Information"), and totals of such
    // cells stay numbers.
    const double value = wz_decimal_to_double(clean_number(text));
    return std::isfinite(value) ? value : 0.0;
}

long WZLocale::to_long(const std::string& text) const
{
    return wz_string_to_long(clean_number(text), 0);
}

int WZLocale::to_int(const std::string& text) const
{
    return wz_string_to_int(clean_number(text), 0);
}

// ---------------------------------------------------------------- stored settings

int WZLocale::read_config()
{
    WZParam* param = wzparam();
    auto read = [param](const std::string& key) { return param->get_system_value(key); };

    std::string value = read(C_SysFirstDay);
    if (!value.empty())
        m_firstDay = wz_string_to_int(value, 0);
    value = read(C_SysDayFormat);
    if (!value.empty())
        m_dayFormat = value;
    set_day_format(get_format_number());
    value = read(C_SysIs24Hours);
    set_24hour_clock(value.empty() ? m_24hourClock : wz_string_to_bool(value, false));
    value = read(C_SysDefaultLocale);
    if (!value.empty())
        m_defaultLocale = wz_string_to_bool(value, false);
    value = read(C_SysTimezone);
    if (!value.empty()) {
        // A hand-edited value outside the accepted codes would break the
        // resolution of zone codes: it goes through the same check as a
        // choice made in the program, and an unknown one gives the default.
        const int zone = wz_string_to_int(value, 0);
        if (!set_timezone(zone)) {
            m_timeZone = WZDate::C_LocalTime;
            wzwarning(WZErrC_BadTimezone, wzlocation(__FILE__, __LINE__),
                      "The stored time zone \"%s\" is not valid; the local time zone is used.", value.c_str());
        }
    }
    value = fromConfig(read(C_SysCurrency));
    if (!value.empty())
        set_currency(value);
    value = fromConfig(read(C_SysGroupSep));
    if (!value.empty())
        set_groupsep(value);
    value = fromConfig(read(C_SysDecimal));
    if (!value.empty())
        set_decimal(value);
    if (m_groupSep == m_decimal) {
        m_groupSep = ",";
        m_decimal = ".";
    }
    value = read(C_SysLatLonFormat);
    if (!value.empty())
        m_latLonFormat = wz_string_to_int(value, 0);
    value = read(C_SysAltUnits);
    if (!value.empty())
        m_altUnits = wz_string_to_int(value, 0);
    return WZErrC_ok;
}

int WZLocale::write_config() const
{
    WZParam* param = wzparam();
    const std::pair<const std::string*, std::string> values[] = {
        {&C_SysFirstDay, std::to_string(m_firstDay)},
        {&C_SysDayFormat, m_dayFormat},
        {&C_SysIs24Hours, wz_bool_to_string(m_24hourClock)},
        {&C_SysDefaultLocale, wz_bool_to_string(m_defaultLocale)},
        {&C_SysTimezone, std::to_string(m_timeZone)},
        // A currency of one blank would not survive the file's trimming.
        {&C_SysCurrency, toConfig(m_currency)},
        {&C_SysGroupSep, toConfig(m_groupSep)},
        {&C_SysDecimal, toConfig(m_decimal)},
        {&C_SysLatLonFormat, std::to_string(m_latLonFormat)},
        {&C_SysAltUnits, std::to_string(m_altUnits)},
    };
    // Every value is offered even after a refusal, so one bad text does not
    // keep the others from being stored; the first failure is passed on.
    int first = WZErrC_ok;
    for (const auto& entry : values) {
        const int stored = WZ_CATCH_VALUE(param->set_system_value(*entry.first, entry.second));
        if (iswzwarn(stored) && !iswzwarn(first))
            first = stored;
    }
    return first;
}

WZIdString WZLocale::get_timezones() const
{
    WZIdString zones;
    zones.add(WZId(WZDate::C_LocalTime, -1, -1), C_LocalName);
    for (int offset = 12 * 3600; offset >= -12 * 3600; offset -= 1800) {
        for (const bool dst : {false, true}) {
            // The name straight from the code: the two DST entries at twelve
            // hours lie outside the accepted codes, and a date would
            // relabel them with the default zone.
            const int code = WZDateUtils::seconds_to_zone(offset, dst, false);
            zones.add(WZId(code, -1, -1), WZDateUtils::zone_to_string(code, WZDate::C_OriginalTime));
        }
    }
    return zones;
}

void WZLocale::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZLocale", out, indent);
    dump.add_entry("m_dateStyle", std::to_string(m_dateStyle));
    dump.add_entry("m_firstDay", std::to_string(m_firstDay));
    dump.add_entry("m_24hourClock", wz_bool_to_string(m_24hourClock));
    dump.add_entry("m_dateFormat", m_dateFormat);
    dump.add_entry("m_dayFormat", m_dayFormat);
    dump.add_entry("m_timeFormat", m_timeFormat);
    dump.add_entry("m_timeZone", std::to_string(m_timeZone));
    dump.add_entry("m_localTimeZone", std::to_string(m_localTimeZone));
    dump.add_entry("m_defaultLocale", wz_bool_to_string(m_defaultLocale));
    for (size_t i = 0; i < m_weekdayDShort.size(); ++i)
        dump.add_entry("m_weekdayDShort", m_weekdayDShort[i], static_cast<int>(i));
    for (size_t i = 0; i < m_weekdayDLong.size(); ++i)
        dump.add_entry("m_weekdayDLong", m_weekdayDLong[i], static_cast<int>(i));
    dump.add_entry("m_currency", m_currency);
    dump.add_entry("m_groupSep", m_groupSep);
    dump.add_entry("m_decimal", m_decimal);
    dump.add_entry("m_latLonFormat", std::to_string(m_latLonFormat));
    dump.add_entry("m_altUnits", std::to_string(m_altUnits));
}

std::ostream& operator<<(std::ostream& out, const WZLocale& locale)
{
    locale.dump(out, 0);
    return out;
}

std::string toConfig(const std::string& text)
{
    return text == " " ? WZLocale::C_Space : text;
}

std::string fromConfig(const std::string& text)
{
    return text == WZLocale::C_Space ? " " : text;
}

WZLocale* wzlocale()
{
    // The polling thread of a cloud service may ask for the time (and so for
    // the locale) first: creation is locked. The lock is recursive because
    // reading the settings may raise errors whose records ask for the time.
    static std::atomic<WZLocale*> instance{nullptr};
    static std::recursive_mutex creation;
    WZLocale* locale = instance.load();
    if (locale != nullptr)
        return locale;
    std::lock_guard<std::recursive_mutex> guard(creation);
    locale = instance.load();
    if (locale == nullptr) {
        locale = new WZLocale();
        WZLocale::register_instance(locale, true);
        instance.store(locale);
        locale->read_config();
    }
    return locale;
}
