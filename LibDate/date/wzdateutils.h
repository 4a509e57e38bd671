#pragma once

#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzduration.h"

#include <atomic>
#include <string>

class QDateTime;
class WZDateSlot;
class WZRepeatConfig;

// Zone codes, the current time and the calendar functions shared by the
// date types.
//
// Zone code: twice the standard offset in seconds east of Greenwich, made
// odd when daylight saving applies (one added, or one subtracted for a
// negative offset). -86400..86400 are concrete codes; 90000 is the local
// zone, 90001 keeps a date's own zone, 90002 is the application's default
// zone (any other value resolves like 90002).
//
// The current time: now() and unow() read the system clock and keep a
// per-second cache; both are safe to call from any thread.
//
// Test clock: set_test_now() replaces the system clock for the whole process
// until clear_test_now(); now() then gives that instant in whole seconds (in
// the default zone) and unow() the same with its microseconds.
// advance_test_now() moves the replaced clock on. Tests use it instead of
// sleeping; the program itself never sets it.
class WZDateUtils
{
public:
    // DST in force when first asked: -1 not yet known, then 0 or 1.
    static std::atomic<int> m_isDST;

    // Zone codes.
    static int zone_to_seconds(int code, bool withDst);
    static int seconds_to_zone(long offset, bool dst, bool removeDstHour);
    static int set_dst_flag(int code, bool dst);
    static bool zone_is_dst(int code);
    static bool zones_equivalent(int a, int b);
    static int expand_timezone(int code, const WZDate& date);
    static std::string zone_to_string(int code, int keptZone);
    // Day and month 0-based; daylight saving at noon of that day, in the
    // process's time zone.
    static bool date_is_dst(int day, int month, int year);
    static bool local_is_dst();
    static bool date_is_local(const WZDate& date);

    // The current time.
    static WZDate now();
    static WZDate unow();
    static void set_test_now(const WZDate& instant);
    static void advance_test_now(const WZDuration& step);
    static void clear_test_now();
    static bool has_test_now();

    static WZDate blank_date();
    static WZDate invalid_date();
    static WZDate zero_date();
    static WZDate read_date(const std::string& text, const WZRepeatConfig* config, const WZDate* base);
    static WZDuration read_duration(const std::string& text);

    // Calendar (Gregorian rule for every year; months and days 0-based).
    static int days_in_year(int year);
    static int days_in_month(int month, int year);
    static void breakdown_yearday(int dayOfYear, int year, int& outYear, int& outMonth, int& outDay);
    static void calc_yearday(int year, int month, int day, int& outYear, int& outDayOfYear);
    // Days from 1 January of year 0 to 1 January of the year (negative before).
    static long days_before_year(long year);
    // The year holding a day counted from 1 January of year 0, and the day's
    // place in it.
    static long year_of_day(long absoluteDay, int& dayOfYear);
    // Division rounding toward minus infinity, and the matching remainder.
    static long floor_div(long a, long b);
    static long floor_mod(long a, long b);
    // The value limited to the range of an int (calendar arithmetic on absurd
    // typed numbers stays defined).
    static int clamp_int(long value);

    static WZDate start_day(const WZDate& date);
    static WZDate end_day(const WZDate& date);
    static WZDate start_week(const WZDate& date);
    static WZDate end_week(const WZDate& date);
    static WZDate start_month(const WZDate& date);
    static WZDate end_month(const WZDate& date);
    static WZDate start_year(const WZDate& date);
    static WZDate end_year(const WZDate& date);
    static WZDate round_hour(const WZDate& date);
    static WZDate round_minute(const WZDate& date);
    static WZDateSlot day_slot(const WZDate& date);
    static WZDateSlot week_slot(const WZDate& date);
    static WZDateSlot month_slot(const WZDate& date);
    static WZDateSlot year_slot(const WZDate& date);
    // The wall-clock time in the date's zone relabelled as universal time.
    static WZDate ignore_zone(const WZDate& date);
    // The same wall-clock time as a Qt time (whole seconds), tagged with the
    // zone code of its kind: local time, its offset from UTC (a time zone
    // at its own offset), or 0 for UTC.
    static WZDate from_qdatetime(const QDateTime& datetime);
};
