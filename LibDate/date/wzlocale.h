#pragma once

#include "LibCore/ptrarray/wzsingleton.h"

#include <iosfwd>
#include <string>
#include <vector>

class WZIdString;

// The process-wide regional settings: first day of the week, the order of
// numeric dates, the day, time and date formats, the 12/24-hour clock, the
// default and local zone codes, day and month names (English and system
// language), currency and separators, work hours, and two geographic display
// codes. Built from the system QLocale on first use, then the stored choices
// are read from the settings store (WZParam system values). Reads may come
// from any thread; changes are made in the GUI thread.
class WZLocale : public WZSingleton<WZLocale>
{
public:
    struct WZDateFormatOption
    {
        std::string m_label;
        std::string m_fullFormat;
        std::string m_shortFormat;
        int m_style;
    };

    // A stored default zone that is no accepted zone code (read_config).
    static int WZErrC_BadTimezone;

    static const std::string C_SysFirstDay;
    static const std::string C_SysDayFormat;
    static const std::string C_SysIs24Hours;
    static const std::string C_SysDefaultLocale;
    static const std::string C_SysTimezone;
    static const std::string C_SysCurrency;
    static const std::string C_SysGroupSep;
    static const std::string C_SysDecimal;
    static const std::string C_SysLatLonFormat;
    static const std::string C_SysAltUnits;
    static const std::string C_Currency;  // "$$$$"
    static const std::string C_LocalName; // "Local Time"
    static const std::string C_Space;     // "#SPACE"
    // The date-format option table; filled on first need.
    static std::vector<WZDateFormatOption>& C_Option;

    WZLocale();
    virtual ~WZLocale();

    void set_defaults();
    static void fill_options();

    // Formats.
    const std::string& date_format() const { return m_dateFormat; }
    const std::string& day_format(bool shortForm) const { return shortForm ? m_dayFormatShort : m_dayFormat; }
    const std::string& time_format(bool shortForm) const { return shortForm ? m_timeFormatShort : m_timeFormat; }
    // The format row that matches a Qt short date pattern (set_defaults).
    static int day_format_row(const std::string& qtPattern);
    void set_day_format(int row);
    int get_format_number() const;
    void set_24hour_clock(bool on);
    void set_date_format(const std::string& format);

    int get_date_style() const { return m_dateStyle; }
    int get_firstday() const { return m_firstDay; }
    void set_firstday(int day) { m_firstDay = day; }
    bool is_24hour_clock() const { return m_24hourClock; }
    bool get_defaultlocale() const { return m_defaultLocale; }
    void set_defaultlocale(bool on) { m_defaultLocale = on; }
    double get_workhours() const { return m_workHours; }
    void set_workhours(double hours) { m_workHours = hours; }
    const std::string& get_currency() const { return m_currency; }
    void set_currency(const std::string& text) { m_currency = text; }
    const std::string& get_groupsep() const { return m_groupSep; }
    void set_groupsep(const std::string& text) { m_groupSep = text; }
    const std::string& get_decimal() const { return m_decimal; }
    void set_decimal(const std::string& text) { m_decimal = text; }
    int get_latlonformat() const { return m_latLonFormat; }
    void set_latlonformat(int code) { m_latLonFormat = code; }
    int get_altunits() const { return m_altUnits; }
    void set_altunits(int code) { m_altUnits = code; }

    // Zones. set_timezone accepts 90000/90002 (stored as 90000) and the
    // concrete codes -86400..86400; anything else is ignored. It returns
    // whether the code was accepted.
    bool set_timezone(int code);
    int get_timezone() const { return m_timeZone; }
    int get_local_timezone() const { return m_localTimeZone; }
    void set_local_timezone(int code) { m_localTimeZone = code; }
    std::string get_timezone_str() const;
    void set_timezone_str(const std::string& text);
    WZIdString get_timezones() const;

    // Names (index 0 = Sunday / January); "" out of range.
    void set_locale_names();
    std::string weekday_name(int day, bool shortName) const;
    std::string month_name(int month, bool shortName) const;
    int weekday_number(const std::string& text) const;
    int month_number(const std::string& text) const;
    std::string clean_date_string(const std::string& text) const;
    static std::string get_ordinal(int n, bool fromEnd);

    // Numbers in the locale's style.
    std::string to_string(long value, const std::string& format) const;
    std::string to_string(double value, const std::string& format) const;
    std::string to_currency(double value, const std::string& format, const std::string& symbol) const;
    std::string clean_number(const std::string& text) const;
    // The cleaned text read as a plain decimal whatever the C locale; a text
    // that does not start with a number, or a result that is not finite, is 0.
    double to_double(const std::string& text) const;
    long to_long(const std::string& text) const;
    int to_int(const std::string& text) const;

    // The ten stored settings. write_config offers every value to the
    // settings store and returns the first refusal or failed write.
    int read_config();
    int write_config() const;

    virtual void dump(std::ostream& out, int indent) const;

private:
    std::string group_digits(std::string text, int lastDigit) const;

    int m_dateStyle;
    int m_firstDay;
    bool m_24hourClock;
    std::string m_dateFormat;
    std::string m_dayFormat;
    std::string m_dayFormatShort;
    std::string m_timeFormat;
    std::string m_timeFormatShort;
    int m_timeZone;
    int m_localTimeZone;
    double m_workHours;
    bool m_defaultLocale;
    std::vector<std::string> m_weekdayShort;
    std::vector<std::string> m_weekdayLong;
    std::vector<std::string> m_weekdayDShort;
    std::vector<std::string> m_weekdayDLong;
    std::vector<std::string> m_monthShort;
    std::vector<std::string> m_monthLong;
    std::vector<std::string> m_monthDShort;
    std::vector<std::string> m_monthDLong;
    std::string m_currency;
    std::string m_groupSep;
    std::string m_decimal;
    int m_latLonFormat;
    int m_altUnits;
};

std::ostream& operator<<(std::ostream& out, const WZLocale& locale);

// The process-wide locale, created (and its settings read) on first use.
WZLocale* wzlocale();

// A separator (or currency) that is one space is stored as "#SPACE".
std::string toConfig(const std::string& text);
std::string fromConfig(const std::string& text);
