#pragma once

#include "LibDate/date/wzdateexp.h"
#include "LibDate/date/wzdateslot.h"
#include "LibDate/date/wzduration.h"
#include "LibDate/dateset/wzdateset.h"
#include "LibObject/object/wzobject.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class WZIdString;
class WZRepeatConfig;

// A recurrence rule: how something repeats (every so many seconds, days,
// weeks, months or years; by a date expression; on set dates; or when the
// user chooses), at which times of day, on which days, on which work days,
// when each occurrence ends, within which range and around which excluded
// days. It computes next due dates and occurrence slots, is stored as one
// line ("T=3@N=2@D=1,4@A=32400;") and describes itself in English.
//
// Next dates of the day, week, month and year rules: the earliest date later
// than `from` on one of the rule's days at one of its times (00:00:00 without
// times), in `from`'s period (day, week from the locale's first day, month,
// year) or the N-th, 2N-th ... period after it; a period lacking the day has
// none. With none within one 400-year cycle of the calendar, or an interval
// below 1, there is no next date (the blank date). The seconds rule counts
// elapsed seconds. A next date is always later than `from`, or blank.
class WZDateRepeat : public WZObject
{
public:
    enum E_RepeatType {
        E_NoRepeat = 0,
        E_HMS = 1,
        E_Days = 2,
        E_Weeks = 3,
        E_Months = 4,
        E_Years = 5,
        E_Expression = 6,
        E_SetDates = 7,
        E_Choice = 8
    };
    enum E_WorkdayType { E_WorkNone = 0, E_WorkNext = 1, E_WorkOnly = 2, E_WorkIfAvailable = 3 };
    enum E_OffsetType {
        E_OffsetDuration = 0,
        E_OffsetTime = 1,
        E_OffsetLastRepeat = 2,
        E_OffsetNone = 3,
        E_OffsetExpr = 4
    };
    // E_RangeUnset is the range of the base capabilities, before a config
    // names one; it reads as E_RangeDue (get_range_type).
    enum E_RangeType { E_RangeUnset = 0, E_RangeDue = 1, E_RangeAfter = 2, E_RangeBefore = 3 };
    enum E_LevelType { E_LevelTime = 0, E_LevelDays = 1 };
    enum E_Fixed {
        E_FixedType = 0,
        E_FixedExp = 1,
        E_FixedOffsetExp = 2,
        E_FixedBegin = 3,
        E_FixedEnd = 4,
        E_FixedExclude = 5
    };

    static const WZDateRepeat C_Blank;
    static constexpr int C_DefaultInterval = 0;
    static constexpr int C_DefaultWork = 0;
    static const WZDuration C_DefaultAt;
    static constexpr int64_t C_OffsetLast = 0;
    static constexpr int64_t C_OffsetExpression = 1;
    static constexpr int64_t C_OffsetBlank = 2;
    static constexpr int64_t C_OffsetDuration = 10;
    static constexpr int C_V1RepeatManual = 9999;
    static const std::string C_RelTime;
    static const std::string C_RelLast;

    static const std::string C_RepeatType;
    static const std::string C_RepeatCaps;
    static const std::string C_RepeatInterval;
    static const std::string C_RepeatDays;
    static const std::string C_RepeatAt;
    static const std::string C_RepeatSet;
    static const std::string C_RepeatOffset;
    static const std::string C_RepeatBegin;
    static const std::string C_RepeatWorkTime;
    static const std::string C_RepeatEnd;
    static const std::string C_RepeatDueExp;
    static const std::string C_RepeatStartExp;
    static const std::string C_RepeatExclude;
    static const std::string C_RepeatAssign;
    static const std::string C_RepeatSeparator;
    static const std::string C_RepeatQuote;
    static const std::string C_V1RepeatDays;
    static const std::string C_V1RepeatWeekday;
    static const std::string C_V1RepeatMonthday;
    static const std::string C_V1RepeatYearDay;

    // The window and the slot limit of generate().
    static WZDateSlot g_range;
    static int g_limit;

    WZDateRepeat();
    WZDateRepeat(const WZDateRepeat& other);
    ~WZDateRepeat() override;

    WZDateRepeat& operator=(const WZDateRepeat& other);
    bool operator==(const WZDateRepeat& other) const;
    bool operator!=(const WZDateRepeat& other) const { return !(*this == other); }
    void set_defaults(bool base);

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    static int create_wzobject(WZObject*& out, const WZObject* source);

    // Reading.
    E_RepeatType get_type() const { return m_type; }
    int get_interval() const { return m_interval; }
    const std::vector<int>& get_days() const { return m_days; }
    const std::vector<WZDuration>& get_at_times() const { return m_at; }
    const std::vector<WZDate>& get_dateset() const { return m_set; }
    const std::string& get_exp() const { return m_exp; }
    const std::string& get_offset_exp() const { return m_offsetExp; }
    const WZDate& get_range_start() const { return m_begin; }
    const WZDate& get_range_end() const { return m_end; }
    const WZDateSet& get_exclude() const { return m_exclude; }
    const std::vector<WZDateSlot>& get_slots() const { return m_slots; }
    const std::vector<WZDateSlot>& get_back_slots() const { return m_backSlots; }
    int get_state() const { return m_state; }
    int64_t get_offset() const { return m_offset; }
    int get_work() const { return m_work; }
    // The kind and the time type (-1: plain work days).
    std::pair<E_WorkdayType, int> get_workday() const;
    // The end kind; length and days of a duration or time-of-day end.
    E_OffsetType get_offset_details(WZDuration& length, int& days) const;
    bool get_fixed(E_Fixed bit) const;
    E_RangeType get_range_type() const;
    E_LevelType get_level_type() const;
    static int encode_capability(E_RangeType range, E_LevelType level);
    int get_capabilities() const { return m_capabilities; }
    bool is_repeating() const { return m_type != E_NoRepeat; }
    bool is_manual() const { return m_type == E_Choice; }
    bool is_excluded(const WZDate& date) const;
    std::string expr_to_string() const;
    std::string offexpr_to_string() const;
    double days_between() const;

    bool uses_interval() const;
    bool uses_days() const;
    bool uses_at() const;
    bool uses_set() const;
    bool uses_offset() const;
    bool uses_work() const;
    bool uses_range() const;
    bool uses_expression() const;
    bool uses_offset_expression() const;

    // Day codes.
    static int to_weekday_of_month(int n, int weekday);
    static void from_weekday_of_month(int code, int& n, int& weekday);
    static int to_yearday(int day, int month);
    static int to_weekday_of_year(int week, int weekday);
    // True for a week code (numbers: weekday, week); else month, day.
    static bool from_yearday(int code, int& first, int& second);

    // Changing.
    void set_type(E_RepeatType type);
    void set_type_int(int type);
    void clear_repeat();
    void invalidate();
    void set_interval(int interval);
    void adjust_interval(int delta);
    void set_days(const std::vector<int>& days);
    void set_at_times(const std::vector<WZDuration>& times);
    void set_dateset(const std::vector<WZDate>& dates);
    void set_workday(E_WorkdayType kind, int timeType);
    void set_offset_last();
    void set_offset_blank();
    void set_offset_as_expression(const std::string& text);
    void set_offset_duration(const WZDuration& length);
    void set_offset_time(const WZDuration& timeOfDay, int days);
    void set_norepeat(bool fixed);
    void set_range_start(const WZDate& date, bool fixed);
    void set_range_end(const WZDate& date, bool fixed);
    // Expression texts holding a double quote or ";" cannot be stored: they
    // are refused with a logged warning and the member is kept.
    void set_exp(const std::string& text, bool fixed);
    void set_offset_exp(const std::string& text, bool fixed);
    void set_fixed(E_Fixed bit, bool on);
    void set_exclude(const WZDateSet& set);
    void set_exclude(const std::string& text, bool fixed);
    int exclude_day(const WZDate& date);
    int exclude_range(const WZDateSlot& slot);
    static int clean_exclude(WZDateSet& set);
    int initialise(const WZRepeatConfig* config);
    int sanity_check();
    void load_slots(const WZDateRepeat& other);

    // Stored text form.
    std::string to_string() const;
    int from_string(const std::string& text);
    // Whether an expression text can be carried by the stored form.
    static bool is_storable_expression(const std::string& text);

    // Computation.
    void populate_expressions(const WZRepeatConfig* config);
    WZDate next_date(const WZDate& from, const WZRepeatConfig* config);
    WZDate apply_expression(const WZDate& from, const WZDateExp& exp, const WZRepeatConfig* config) const;
    WZDateSlot generate_slot(const WZDate& previous, const WZDate& due, const WZDate& last,
                             const WZRepeatConfig* config);
    int generate_slots(const WZDateSlot& seed, const WZDateSlot& window, int maxCount, const WZRepeatConfig* config,
                       std::vector<WZDateSlot>& out);
    int generate(bool force, const WZDateSlot& seed, const WZRepeatConfig* config);
    static void set_global_range(const WZDateSlot& range, int limit);
    bool apply_seed_slot(const WZDateSlot& seed, bool checkOnly);

    // English text.
    std::string to_natural(const WZRepeatConfig* config) const;
    std::string workday_to_natural(bool sentence, const WZRepeatConfig* config) const;
    std::string offset_to_natural() const;
    std::string range_to_string(bool withExclusions) const;
    std::string get_exclude_string() const;
    std::string get_days_str() const;
    std::string monthday_to_string(int code) const;
    std::string yearday_to_string(int code) const;
    std::string get_interval_unit() const;
    static WZIdString get_types();
    WZIdString get_days_options(E_RepeatType type, bool weeks) const;

private:
    // The next due date of the day, week, month and year rules, before the
    // work-day constraint and the exclusions: the earliest candidate later
    // than `after` in the periods anchored at `anchor`'s period.
    WZDate next_in_periods(const WZDate& anchor, const WZDate& after) const;
    WZDate next_hms(const WZDate& from, const WZRepeatConfig* config) const;
    WZDate next_calendar(const WZDate& from, const WZRepeatConfig* config) const;
    std::string workday_tag(const WZRepeatConfig* config) const;
    WZDate move_to_workday(const WZDate& date, const std::string& tag, const WZRepeatConfig* config) const;
    bool on_workday(const WZDate& date, const std::string& tag, const WZRepeatConfig* config) const;
    // The latest end of the excluded ranges holding the date.
    WZDate exclusion_end(const WZDate& date) const;
    std::string time_of_day_text(const WZDuration& time) const;

    E_RepeatType m_type;
    int m_interval;
    std::vector<int> m_days;
    std::vector<WZDuration> m_at;
    std::vector<WZDate> m_set;
    int m_work;
    int64_t m_offset;
    WZDate m_begin;
    WZDate m_end;
    WZDateSet m_exclude;
    std::string m_exp;
    std::string m_offsetExp;
    std::vector<WZDateSlot> m_slots;
    std::vector<WZDateSlot> m_backSlots;
    WZDateExp m_expr;
    WZDateExp m_offsetExpr;
    int m_capabilities;
    int m_fixed;
    int m_state;
};

// The stored form; input reads up to and including the first ";".
std::ostream& operator<<(std::ostream& out, const WZDateRepeat& repeat);
std::istream& operator>>(std::istream& in, WZDateRepeat& repeat);

// "Every " + unit, or "Every <n> <unit>s".
std::string to_count(int n, const std::string& unit);
