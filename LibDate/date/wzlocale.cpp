#include "LibDate/date/wzlocale.h"

#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"

#include <QLocale>

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <ostream>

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

std::string replace_all(std::string text, const std::string& pattern, const std::string& replacement)
{
    if (pattern.empty() || pattern == replacement)
        return text;
    size_t pos = 0;
    while ((pos = text.find(pattern, pos)) != std::string::npos) {
        text.replace(pos, pattern.size(), replacement);
        pos += replacement.size();
    }
    return text;
}

// The index of the only entry that starts with the text (case ignored), or -1.
int find_prefix(const std::string& text, const std::vector<std::string>& list)
{
    if (text.empty())
        return -1;
    const std::string key = upper(text);
    int found = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (upper(list[i]).compare(0, key.size(), key) == 0) {
            if (found >= 0)
                return -1;
            found = static_cast<int>(i);
        }
    }
    return found;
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
        {"dd/mm/yy", "%d/%m/%y", "%d/%m", 1},       {"dd/mmm/yyyy", "%d/%b/%Y", "%d/%b", 1},
        {"dd-mm-yy", "%d-%m-%y", "%d-%m", 1},       {"dd-mmm-yyyy", "%d-%b-%Y", "%d-%b", 1},
        {"mm/dd/yy", "%m/%d/%y", "%m/%d", 0},       {"mm-dd-yy", "%m-%d-%y", "%m-%d", 0},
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

    // Translate the Qt short date pattern into our directives ("%D" is a
    // temporary so that the single-"d" step leaves "%d" alone).
    std::string format = utf8(system.dateFormat(QLocale::ShortFormat));
    const std::pair<const char*, const char*> patterns[] = {
        {"yyyy", "%Y"}, {"MMMM", "%B"}, {"dddd", "%A"}, {"MMM", "%b"}, {"ddd", "%a"}, {"yy", "%y"},
        {"MM", "%m"},   {"dd", "%D"},   {"M", "%m"},    {"d", "%D"},   {"%D", "%d"},
    };
    for (const auto& pattern : patterns)
        format = replace_all(format, pattern.first, pattern.second);
    const bool longYear = format.find("%Y") != std::string::npos;
    auto position = [&](const char* first, const char* second, long none) {
        size_t pos = format.find(first);
        if (pos == std::string::npos && second != nullptr)
            pos = format.find(second);
        return pos == std::string::npos ? none : static_cast<long>(pos);
    };
    const long yearPos = position("%y", "%Y", 0);
    const long monthPos = position("%b", "%m", 0);
    const long dayPos = position("%d", nullptr, -1);
    const bool slash = format.find('/') != std::string::npos;
    int row = 0;
    if (yearPos <= monthPos)
        row = slash ? 9 : 7;
    else if (monthPos < dayPos)
        row = longYear ? 6 : (slash ? 4 : 5);
    else if (longYear)
        row = slash ? 1 : 3;
    else
        row = slash ? 0 : 2;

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
        case 1: suffix = "st"; break;
        case 2: suffix = "nd"; break;
        case 3: suffix = "rd"; break;
        default: break;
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
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), format.empty() ? "%ld" : format.c_str(), value);
    const std::string text = buffer;
    const size_t last = text.find_last_of("0123456789");
    if (last == std::string::npos)
        return text;
    return group_digits(text, static_cast<int>(last));
}

std::string WZLocale::to_string(double value, const std::string& format) const
{
    if (format.find(C_Currency) != std::string::npos)
        return to_currency(value, replace_all(format, C_Currency, ""), "");
    if (value == DBL_MAX)
        return std::string();
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), format.empty() ? "%f" : format.c_str(), value);
    std::string text = buffer;
    const size_t point = text.find('.');
    const size_t limit = point == std::string::npos ? text.size() : point;
    int last = -1;
    for (size_t i = 0; i < limit && i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            last = static_cast<int>(i);
    }
    // Grouping positions are counted before the decimal separator is put in.
    if (last >= 0)
        text = group_digits(text, last);
    return replace_all(text, ".", m_decimal);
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
    const std::string clean = clean_number(text);
    return clean.empty() ? 0.0 : std::strtod(clean.c_str(), nullptr);
}

long WZLocale::to_long(const std::string& text) const
{
    const std::string clean = clean_number(text);
    return clean.empty() ? 0 : std::strtol(clean.c_str(), nullptr, 10);
}

int WZLocale::to_int(const std::string& text) const
{
    return static_cast<int>(to_long(text));
}

// ---------------------------------------------------------------- stored settings

int WZLocale::read_config()
{
    return 0;
}

int WZLocale::write_config() const
{
    return 0;
}

void WZLocale::dump(std::ostream& out, int indent) const
{
    const std::string pad(static_cast<size_t>(indent) * 4, ' ');
    out << pad << "WZLocale\n"
        << pad << "    dateStyle " << m_dateStyle << "\n"
        << pad << "    dateFormat " << m_dateFormat << "\n"
        << pad << "    timeZone " << m_timeZone << "\n";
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
    static std::atomic<WZLocale*> instance{nullptr};
    static std::recursive_mutex creation;
    WZLocale* locale = instance.load();
    if (locale != nullptr)
        return locale;
    std::lock_guard<std::recursive_mutex> guard(creation);
    locale = instance.load();
    if (locale == nullptr) {
        locale = new WZLocale();
        instance.store(locale);
        locale->read_config();
    }
    return locale;
}
