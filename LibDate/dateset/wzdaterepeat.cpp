/*
 * Holds one repeat rule and works out the due dates and date slots that follow from it. The rule
 * comes in through setters or from_string(), goes out through to_string(), and
 * populate_expressions() turns it into date expressions. next_date() finds one later date, by
 * elapsed seconds, by calendar periods or by the expression; generate_slots() repeats that step
 * and generate_slot() adds the other end. m_state tells how far the derived data has got: 0
 * nothing, 1 expressions, 2 slots as well. initialise() supplies the capability bits, and
 * set_global_range() has to come before generate() for forward repeats to be made.
 */
#include "LibDate/dateset/wzdaterepeat.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wzformat.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/values/wzidstring.h"
#include "LibObject/object/wzid.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateparser.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzlocale.h"
#include "LibDate/dateset/wzrepeatconfig.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"

#include <algorithm>
#include <climits>
#include <istream>
#include <ostream>

namespace {
// Defined ahead of the registration object and of C_Blank, because objects at file level are built
// in order of definition and both of them use this name while they are built.
const std::string C_DateRepeatClassName = "WZDateRepeat";
const std::string C_RuleTag = "r";
WZObjectPreReg s_dateRepeatRegister(C_DateRepeatClassName, WZDateRepeat::create_wzobject);

// Days the expression of a Choice rule jumps ahead, about ten years; days_between() gives the same
// figure for that type.
constexpr int C_ChoiceDays = 3650;
// The work-day codes (see get_workday).
constexpr int C_WorkTypeBase = 10;
// Codes of the if-available kind start here; the next-work-day kind has the codes from 10 up to
// just below it.
constexpr int C_WorkAvailableBase = 1000000000;
// A time-type index for kind 2 with type 0, which -0 cannot hold.
constexpr int C_WorkOnlyTypeZero = 4;
// Has to exceed the 86400 seconds of a day, so that a time of day and a number of days can share
// one number without mixing.
constexpr int64_t C_OffsetDayFactor = 100000;

// Saturates instead of wrapping: 3000000000 becomes INT_MAX.
int clamp_to_int(int64_t value)
{
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value)));
}
} // namespace

const WZDateRepeat WZDateRepeat::C_Blank;
const WZDuration WZDateRepeat::C_DefaultAt;
const std::string WZDateRepeat::C_RelTime = "TIME";
const std::string WZDateRepeat::C_RelLast = "LAST";
// Keys of the stored rule text. tokenise_rule() upper-cases words before from_string() compares
// them, so the letters here have to stay in upper case.
const std::string WZDateRepeat::C_RepeatType = "T";
const std::string WZDateRepeat::C_RepeatCaps = "C";
const std::string WZDateRepeat::C_RepeatInterval = "N";
const std::string WZDateRepeat::C_RepeatDays = "D";
const std::string WZDateRepeat::C_RepeatAt = "A";
const std::string WZDateRepeat::C_RepeatSet = "S";
const std::string WZDateRepeat::C_RepeatOffset = "O";
const std::string WZDateRepeat::C_RepeatBegin = "B";
const std::string WZDateRepeat::C_RepeatWorkTime = "W";
const std::string WZDateRepeat::C_RepeatEnd = "E";
const std::string WZDateRepeat::C_RepeatDueExp = "Y";
const std::string WZDateRepeat::C_RepeatStartExp = "Z";
const std::string WZDateRepeat::C_RepeatExclude = "X";
const std::string WZDateRepeat::C_RepeatAssign = "=";
const std::string WZDateRepeat::C_RepeatSeparator = "@";
const std::string WZDateRepeat::C_RepeatQuote = "\"";
// Keys that from_string() accepts with a bracketed list, as in REPEAT_MONTHDAY(1 15); to_string()
// writes none of them.
const std::string WZDateRepeat::C_V1RepeatDays = "REPEAT_DAYS";
const std::string WZDateRepeat::C_V1RepeatWeekday = "REPEAT_WEEKDAY";
const std::string WZDateRepeat::C_V1RepeatMonthday = "REPEAT_MONTHDAY";
const std::string WZDateRepeat::C_V1RepeatYearDay = "REPEAT_YEARDAY";

// Shared by all rules and read by generate(). While the range is blank and the limit negative,
// generate() makes no forward slots for a repeating rule.
WZDateSlot WZDateRepeat::g_range;
int WZDateRepeat::g_limit = -1;

// The capability bits are set here because set_defaults() leaves them alone: a later reset, such
// as set_type() to E_NoRepeat, must not lose what initialise() took from the configuration.
WZDateRepeat::WZDateRepeat()
    : m_capabilities(encode_capability(E_RangeUnset, E_LevelDays))
{
    set_defaults(false);
}

WZDateRepeat::WZDateRepeat(const WZDateRepeat& other)
    : WZObject(other)
    , m_capabilities(encode_capability(E_RangeUnset, E_LevelDays))
{
    set_defaults(false);
    *this = other;
}

WZDateRepeat::~WZDateRepeat() = default;

// Takes the derived slots, expressions and m_state along with the rule, so a copy of a generated
// rule can be used without another generate().
WZDateRepeat& WZDateRepeat::operator=(const WZDateRepeat& other)
{
    if (this == &other)
        return *this;
    m_type = other.m_type;
    m_interval = other.m_interval;
    m_days = other.m_days;
    m_at = other.m_at;
    m_set = other.m_set;
    m_work = other.m_work;
    m_offset = other.m_offset;
    m_begin = other.m_begin;
    m_end = other.m_end;
    m_exclude = other.m_exclude;
    m_exp = other.m_exp;
    m_offsetExp = other.m_offsetExp;
    m_slots = other.m_slots;
    m_backSlots = other.m_backSlots;
    m_expr = other.m_expr;
    m_offsetExpr = other.m_offsetExpr;
    m_capabilities = other.m_capabilities;
    m_fixed = other.m_fixed;
    m_state = other.m_state;
    return *this;
}

// Rules that do not repeat are equal whatever else they hold. For others the derived members count
// too, so a rule whose slots have been generated differs from the same rule before that.
bool WZDateRepeat::operator==(const WZDateRepeat& other) const
{
    if (m_type != other.m_type)
        return false;
    if (m_type == E_NoRepeat)
        return true;
    return m_interval == other.m_interval && m_days == other.m_days && m_at == other.m_at && m_set == other.m_set
           && m_work == other.m_work && m_offset == other.m_offset && m_begin == other.m_begin && m_end == other.m_end
           && m_exclude == other.m_exclude && m_exp == other.m_exp && m_offsetExp == other.m_offsetExp
           && m_slots == other.m_slots && m_backSlots == other.m_backSlots && m_expr == other.m_expr
           && m_offsetExpr == other.m_offsetExpr && m_capabilities == other.m_capabilities && m_fixed == other.m_fixed
           && m_state == other.m_state;
}

// Leaves the capability bits and the two built expressions as they are; m_state 0 makes the next
// date request build the expressions anew. The flag has no effect.
void WZDateRepeat::set_defaults(bool)
{
    m_type = E_NoRepeat;
    m_interval = C_DefaultInterval;
    m_days.clear();
    m_at.clear();
    m_set.clear();
    m_work = C_DefaultWork;
    m_offset = C_OffsetLast;
    m_begin = WZDateUtils::blank_date();
    m_end = WZDateUtils::blank_date();
    m_exclude.clear();
    m_exp.clear();
    m_offsetExp.clear();
    m_slots.clear();
    m_backSlots.clear();
    m_fixed = 0;
    m_state = 0;
    register_wzobject();
}

void WZDateRepeat::register_wzobject()
{
    register_objectname(C_DateRepeatClassName, create_wzobject);
}

int WZDateRepeat::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZDateRepeat>(out, source, C_DateRepeatClassName.c_str());
}

int WZDateRepeat::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int)
{
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, C_RuleTag, WZSrlValue<WZDateRepeat>(*this)));
    return WZErrC_ok;
}

void WZDateRepeat::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDateRepeat", out, indent);
    dump.add_entry("m_type", std::to_string(m_type));
    dump.add_entry("m_interval", std::to_string(m_interval));
    for (size_t i = 0; i < m_days.size(); ++i)
        dump.add_entry("m_days", std::to_string(m_days[i]), static_cast<int>(i));
    for (size_t i = 0; i < m_at.size(); ++i)
        dump.add_entry("m_at", m_at[i].to_string(true), static_cast<int>(i));
    for (size_t i = 0; i < m_set.size(); ++i)
        dump.add_entry("m_set", wzdate_stored_text(m_set[i]), static_cast<int>(i));
    dump.add_entry("m_work", std::to_string(m_work));
    dump.add_entry("m_offset", std::to_string(m_offset));
    dump.add_entry("m_begin", wzdate_stored_text(m_begin));
    dump.add_entry("m_end", wzdate_stored_text(m_end));
    for (int i = 0; i < m_exclude.size(); ++i) {
        dump.write_heading("m_exclude", i);
        m_exclude[i].dump(dump.get_stream(), indent + 1);
    }
    dump.add_entry("m_exp", m_exp);
    dump.add_entry("m_offsetExp", m_offsetExp);
    dump.add_entry("m_capabilities", std::to_string(m_capabilities));
    dump.add_entry("m_fixed", std::to_string(m_fixed));
    dump.add_entry("m_state", std::to_string(m_state));
    for (size_t i = 0; i < m_slots.size(); ++i) {
        dump.write_heading("m_slots", static_cast<int>(i));
        m_slots[i].dump(dump.get_stream(), indent + 1);
    }
    for (size_t i = 0; i < m_backSlots.size(); ++i) {
        dump.write_heading("m_backSlots", static_cast<int>(i));
        m_backSlots[i].dump(dump.get_stream(), indent + 1);
    }
    dump.write_heading("m_expr");
    m_expr.dump(dump.get_stream(), indent + 1);
    dump.write_heading("m_offsetExpr");
    m_offsetExpr.dump(dump.get_stream(), indent + 1);
}

// ---------------------------------------------------------------- reading

std::pair<WZDateRepeat::E_WorkdayType, int> WZDateRepeat::get_workday() const
{
    // Undoes the packing of set_workday(); a type of -1 stands for no particular time type. The
    // order of the tests matters: asking for >= 10 before >= 1000000000 would take the
    // if-available codes for next-work-day codes, and the negative codes are what remains at the
    // end.
    if (m_work == 0)
        return {E_WorkNone, 0};
    if (m_work >= 1 && m_work <= 3)
        return {static_cast<E_WorkdayType>(m_work), -1};
    if (m_work == C_WorkOnlyTypeZero)
        return {E_WorkOnly, 0};
    // set_workday() does not yield 5 to 9; such a number read from a text counts as no work-day
    // rule.
    if (m_work > C_WorkOnlyTypeZero && m_work < C_WorkTypeBase)
        return {E_WorkNone, m_work};
    if (m_work >= C_WorkAvailableBase)
        return {E_WorkIfAvailable, m_work - C_WorkAvailableBase};
    if (m_work >= C_WorkTypeBase)
        return {E_WorkNext, m_work - C_WorkTypeBase};
    // Widened first, since negating the smallest int would overflow.
    return {E_WorkOnly, clamp_to_int(-static_cast<int64_t>(m_work))};
}

// Splits m_offset into its kind and parts, the counterpart of the set_offset methods. Large
// positive values carry a length in seconds, large negative ones a time of day with a number of
// days, and what matches none of the tests means the end of the last repeat. length and days are
// reset first, so they are zero for the kinds that do not use them. An expression rule reports
// E_OffsetExpr whatever m_offset holds.
WZDateRepeat::E_OffsetType WZDateRepeat::get_offset_details(WZDuration& length, int& days) const
{
    length = WZDuration();
    days = 0;
    if (m_type == E_Expression || m_offset == C_OffsetExpression)
        return E_OffsetExpr;
    if (m_offset == C_OffsetBlank)
        return E_OffsetNone;
    if (m_offset >= C_OffsetDuration) {
        length = WZDuration(static_cast<long>(m_offset - C_OffsetDuration));
        return E_OffsetDuration;
    }
    if (m_offset <= -C_OffsetDuration) {
        // Unsigned, so that the most negative value negates without overflow.
        const uint64_t packed = (0 - static_cast<uint64_t>(m_offset)) - static_cast<uint64_t>(C_OffsetDuration);
        // set_offset_time() packs 09:00 two days on as 2 * 100000 + 32400 = 232400; the remainder
        // gives back 32400 seconds and the quotient 2 days.
        length = WZDuration(static_cast<long>(packed % C_OffsetDayFactor));
        days = clamp_to_int(static_cast<int64_t>(packed / C_OffsetDayFactor));
        return E_OffsetTime;
    }
    return E_OffsetLastRepeat;
}

// to_string() leaves out a range end, an exclusion list or an expression whose bit is set; the bit
// for the type has no such effect there.
bool WZDateRepeat::get_fixed(E_Fixed bit) const
{
    return (m_fixed & (1 << bit)) != 0;
}

// Bits 0 to 2 hold the range type. Whatever is neither after nor before, E_RangeUnset included,
// counts as due, so a rule that was given no configuration makes slots whose two ends are equal.
WZDateRepeat::E_RangeType WZDateRepeat::get_range_type() const
{
    const int bits = m_capabilities & 7;
    return bits == E_RangeAfter ? E_RangeAfter : bits == E_RangeBefore ? E_RangeBefore : E_RangeDue;
}

// Bits 3 and 4 hold the level; a value other than 1 counts as time level.
WZDateRepeat::E_LevelType WZDateRepeat::get_level_type() const
{
    return ((m_capabilities >> 3) & 3) == 1 ? E_LevelDays : E_LevelTime;
}

int WZDateRepeat::encode_capability(E_RangeType range, E_LevelType level)
{
    return range + level * 8;
}

bool WZDateRepeat::is_excluded(const WZDate& date) const
{
    return m_exclude.match(date);
}

std::string WZDateRepeat::expr_to_string() const
{
    return m_expr.to_string();
}

std::string WZDateRepeat::offexpr_to_string() const
{
    return m_offsetExpr.to_string();
}

// A rough average gap, with 30-day months and 365-day years. The gap is shared among the listed
// days: every 2 weeks on 3 days is 14 / 3, and as this is an integer division the answer is 4.0.
// An empty day list counts as one day.
double WZDateRepeat::days_between() const
{
    const int n = std::max(1, static_cast<int>(std::min<size_t>(m_days.size(), INT_MAX)));
    switch (m_type) {
    case E_NoRepeat:
    case E_SetDates:
    case E_Choice:
        return 3650.0;
    case E_HMS:
        return m_interval / 86400.0;
    case E_Days:
        return m_interval;
    case E_Weeks:
        return static_cast<double>(static_cast<int64_t>(m_interval) * 7 / n);
    case E_Months:
        return static_cast<double>(static_cast<int64_t>(m_interval) * 30 / n);
    case E_Years:
        return static_cast<double>(static_cast<int64_t>(m_interval) * 365 / n);
    case E_Expression:
        return 365.0;
    }
    return 1.0;
}

// The uses_ tests compare against ranges of E_RepeatType, so they depend on the order of its
// values, from E_HMS through E_Days, E_Weeks, E_Months and E_Years to E_Expression. to_string()
// relies on them to write just the members that mean something for the type.
bool WZDateRepeat::uses_interval() const
{
    return m_type >= E_HMS && m_type <= E_Years;
}

bool WZDateRepeat::uses_days() const
{
    return m_type >= E_Weeks && m_type <= E_Years;
}

bool WZDateRepeat::uses_at() const
{
    return m_type >= E_Days && m_type <= E_Years;
}

bool WZDateRepeat::uses_set() const
{
    return m_type == E_SetDates;
}

bool WZDateRepeat::uses_offset() const
{
    return (m_type >= E_HMS && m_type <= E_Years) || m_type == E_SetDates;
}

bool WZDateRepeat::uses_work() const
{
    return uses_offset();
}

bool WZDateRepeat::uses_range() const
{
    return m_type >= E_HMS && m_type <= E_Expression;
}

bool WZDateRepeat::uses_expression() const
{
    return m_type == E_Expression;
}

// An end expression belongs to an expression rule, and also to a rule with an offset that was set
// by set_offset_as_expression().
bool WZDateRepeat::uses_offset_expression() const
{
    return m_type == E_Expression || (uses_offset() && m_offset == C_OffsetExpression);
}

// n counts from 0 and 5 means the last one; weekdays run from 0 for Sunday. The second Tuesday is
// 2 + 1 * 10 + 40 = 52. The codes 40 to 96 stay clear of the plain month days 0 to 30 and of the
// days counted from the end, -1 to -31.
int WZDateRepeat::to_weekday_of_month(int n, int weekday)
{
    return weekday + n * 10 + 40;
}

// The subtraction is done in 64 bits because the code may come straight from a stored text and lie
// anywhere in the int range.
void WZDateRepeat::from_weekday_of_month(int code, int& n, int& weekday)
{
    const int64_t rest = static_cast<int64_t>(code) - 40;
    n = static_cast<int>(rest / 10);
    weekday = static_cast<int>(rest % 10);
}

// Both numbers count from 0, and the day may also be a month-day code from -31 to 96. The added
// 100 keeps day + 100 between 69 and 196, within the month's block of 200, so from_yearday() can
// separate the two: 3 June is 2 + 5 * 200 + 100 = 1102.
int WZDateRepeat::to_yearday(int day, int month)
{
    return day + month * 200 + 100;
}

// Starts at 5000, above the highest month code of 96 + 11 * 200 + 100 = 2396, so the two kinds
// cannot be confused. Weekday 3 in week 12, counted from 0, is 5123.
int WZDateRepeat::to_weekday_of_year(int week, int weekday)
{
    return weekday + week * 10 + 5000;
}

// Returns true with weekday and week for a week code, false with month and month-day code
// otherwise: 5123 gives 3 and 12, 1102 gives 5 and 2. What the two outputs mean depends on the
// result, so callers have to test it first.
bool WZDateRepeat::from_yearday(int code, int& first, int& second)
{
    if (code >= 5000) {
        first = (code - 5000) % 10;
        second = (code - 5000) / 10;
        return true;
    }
    first = code / 200;
    second = code % 200 - 100;
    return false;
}

// ---------------------------------------------------------------- changing

void WZDateRepeat::set_type(E_RepeatType type)
{
    // An unchanged type returns before anything is cleared. Otherwise times, work-day code and
    // offset are carried over where the new type uses them, while the day list is dropped because
    // its codes mean different things for weeks, months and years.
    if (type == m_type)
        return;
    invalidate();
    // Taken before clear_repeat() wipes the rule. invalidate() leaves the built expressions alone,
    // so a rule turned into an expression rule starts with the text of its former rule, provided
    // its expressions had been built.
    const std::string keptExpr = expr_to_string();
    const std::string keptOffsetExpr = offexpr_to_string();
    const std::vector<WZDuration> keptAt = m_at;
    const int keptWork = m_work;
    const int64_t keptOffset = m_offset;
    clear_repeat();
    switch (type) {
    case E_NoRepeat:
    case E_Choice:
        // Unlike the other cases this also resets the date range, the exclusions and the fixed
        // bits.
        set_defaults(true);
        break;
    case E_HMS:
        m_work = keptWork;
        m_offset = keptOffset;
        // One hour, as this type counts its interval in seconds.
        m_interval = 3600;
        break;
    case E_Days:
    case E_Weeks:
    case E_Months:
    case E_Years:
        m_offset = keptOffset;
        m_at = keptAt;
        m_work = keptWork;
        m_interval = 1;
        break;
    case E_Expression:
        m_exp = keptExpr;
        m_offsetExp = keptOffsetExpr;
        break;
    case E_SetDates:
        m_work = keptWork;
        m_offset = keptOffset;
        break;
    }
    m_type = type;
}

void WZDateRepeat::set_type_int(int type)
{
    // Numbers outside E_HMS to E_Choice, which a stored text may contain, become E_NoRepeat
    // instead of an enum value the switches do not know.
    set_type(type >= E_HMS && type <= E_Choice ? static_cast<E_RepeatType>(type) : E_NoRepeat);
}

// Clears what describes the repeat itself. The date range, the exclusions, the fixed bits and the
// slots stay, so a caller that needs the slots gone calls invalidate() as well.
void WZDateRepeat::clear_repeat()
{
    m_type = E_NoRepeat;
    m_interval = 0;
    m_days.clear();
    m_at.clear();
    m_set.clear();
    m_work = 0;
    m_offset = 0;
    m_exp.clear();
    m_offsetExp.clear();
    m_state = 0;
}

// Marks the derived data as out of date. m_expr and m_offsetExpr keep their content until
// populate_expressions() replaces them, and set_type() depends on that.
void WZDateRepeat::invalidate()
{
    m_state = 0;
    m_slots.clear();
    m_backSlots.clear();
}

// No lower bound is applied: with an interval below 1 next_calendar() and next_hms() return a
// blank date, so 0 means that such a rule does not fall due at all.
void WZDateRepeat::set_interval(int interval)
{
    invalidate();
    m_interval = interval;
}

void WZDateRepeat::adjust_interval(int delta)
{
    // The sum is formed in 64 bits and held between 1 and the largest int, so neither a big step
    // down nor an overflow can yield an interval below 1.
    if (m_type >= E_Days && m_type <= E_Years)
        m_interval = std::max(1, clamp_to_int(static_cast<int64_t>(m_interval) + delta));
}

// Weekdays are put in the order of the locale's week, which also drops duplicates and values
// outside 0 to 6: with Monday as the first day, {0, 3, 3} becomes {3, 0}. For other types the
// codes are sorted and duplicates stay. An unchanged list keeps the generated slots.
void WZDateRepeat::set_days(const std::vector<int>& days)
{
    std::vector<int> result;
    if (m_type == E_Weeks) {
        const int first = wzlocale()->get_firstday();
        for (int i = 0; i < 7; ++i) {
            const int day = (i + first) % 7;
            if (std::find(days.begin(), days.end(), day) != days.end())
                result.push_back(day);
        }
    } else {
        result = days;
        std::sort(result.begin(), result.end());
    }
    if (result == m_days)
        return;
    invalidate();
    m_days = result;
}

// The order matters to populate_expressions(), which uses the first time for the next period and
// the later ones for the present period, so the earliest has to be at the front.
void WZDateRepeat::set_at_times(const std::vector<WZDuration>& times)
{
    m_at = times;
    std::sort(m_at.begin(), m_at.end());
    m_at.erase(std::unique(m_at.begin(), m_at.end()), m_at.end());
}

// Replaces the rule altogether: clear_repeat() also drops the work-day code and the offset, so a
// caller that wants these sets them afterwards.
void WZDateRepeat::set_dateset(const std::vector<WZDate>& dates)
{
    clear_repeat();
    m_set = dates;
    std::sort(m_set.begin(), m_set.end());
    m_type = E_SetDates;
}

// Packs kind and time type into one number. Type 7 gives 17 for the next work day, -7 for only on
// work days and 1000000007 for if available; without a type (-1) the kind itself is stored. An
// unknown kind removes the work-day rule.
void WZDateRepeat::set_workday(E_WorkdayType kind, int timeType)
{
    if (kind < E_WorkNext || kind > E_WorkIfAvailable) {
        m_work = 0;
        return;
    }
    if (timeType == -1) {
        m_work = kind;
        return;
    }
    // The upper limit keeps the codes of the next-work-day kind at or below 999999999, under the
    // first if-available code, and the if-available codes within an int.
    timeType = std::max(0, std::min(timeType, C_WorkAvailableBase - C_WorkTypeBase - 1));
    if (kind == E_WorkNext)
        m_work = timeType + C_WorkTypeBase;
    else if (kind == E_WorkOnly)
        m_work = timeType == 0 ? C_WorkOnlyTypeZero : -timeType;
    else
        m_work = timeType + C_WorkAvailableBase;
}

void WZDateRepeat::set_offset_last()
{
    m_offset = C_OffsetLast;
}

void WZDateRepeat::set_offset_blank()
{
    m_offset = C_OffsetBlank;
}

void WZDateRepeat::set_offset_as_expression(const std::string& text)
{
    if (!is_storable_expression(text)) {
        wzwarning(WZErrC_InvalidValue, WZ_HERE, "An end expression cannot hold %s: %s", "'\"' or ';'", text.c_str());
        return;
    }
    m_offset = C_OffsetExpression;
    m_offsetExp = text;
}

// The added base tells a length apart from the special offset values; get_offset_details()
// subtracts it again.
void WZDateRepeat::set_offset_duration(const WZDuration& length)
{
    m_offset = static_cast<int64_t>(length.get_as_seconds()) + C_OffsetDuration;
}

// timeOfDay has to stay between 0 and 99999 seconds, or it would spill into the day count. A
// negative number of days is taken as 0, and the minus sign of the whole marks the value as a time
// of day instead of a length.
void WZDateRepeat::set_offset_time(const WZDuration& timeOfDay, int days)
{
    m_offset = -static_cast<int64_t>(timeOfDay.get_as_seconds()) - std::max(days, 0) * C_OffsetDayFactor
               - C_OffsetDuration;
}

void WZDateRepeat::set_norepeat(bool fixed)
{
    if (m_type != E_NoRepeat) {
        invalidate();
        clear_repeat();
        m_type = E_NoRepeat;
    }
    set_fixed(E_FixedType, fixed);
}

// Assigning the same date keeps the generated slots; the fixed bit is updated either way.
// set_range_end() works alike.
void WZDateRepeat::set_range_start(const WZDate& date, bool fixed)
{
    if (date != m_begin) {
        invalidate();
        m_begin = date;
    }
    set_fixed(E_FixedBegin, fixed);
}

void WZDateRepeat::set_range_end(const WZDate& date, bool fixed)
{
    if (date != m_end) {
        invalidate();
        m_end = date;
    }
    set_fixed(E_FixedEnd, fixed);
}

// An expression is stored between quotes, and operator>> ends a rule at the first ";" wherever it
// stands, so either character inside the text would cut the stored rule short.
bool WZDateRepeat::is_storable_expression(const std::string& text)
{
    return text.find_first_of("\";") == std::string::npos;
}

void WZDateRepeat::set_exp(const std::string& text, bool fixed)
{
    if (!is_storable_expression(text)) {
        wzwarning(WZErrC_InvalidValue, WZ_HERE, "A repeat expression cannot hold %s: %s", "'\"' or ';'", text.c_str());
        return;
    }
    if (m_type == E_Expression && m_exp == text) {
        set_fixed(E_FixedExp, fixed);
        return;
    }
    // clear_repeat() empties both expression texts, so the end expression is saved around it. With
    // an empty text it is not put back and the rule ends up not repeating.
    const std::string keptOffset = m_offsetExp;
    invalidate();
    clear_repeat();
    if (!text.empty()) {
        m_type = E_Expression;
        m_exp = text;
        m_offsetExp = keptOffset;
        m_offset = C_OffsetExpression;
    }
    set_fixed(E_FixedExp, fixed);
}

// Mirror image of set_exp(): here the repeat expression is the one carried across the clearing,
// and an empty text again leaves a rule that does not repeat.
void WZDateRepeat::set_offset_exp(const std::string& text, bool fixed)
{
    if (!is_storable_expression(text)) {
        wzwarning(WZErrC_InvalidValue, WZ_HERE, "An end expression cannot hold %s: %s", "'\"' or ';'", text.c_str());
        return;
    }
    if (m_type == E_Expression && m_offsetExp == text) {
        set_fixed(E_FixedOffsetExp, fixed);
        return;
    }
    const std::string keptExp = m_exp;
    invalidate();
    clear_repeat();
    if (!text.empty()) {
        m_type = E_Expression;
        m_offsetExp = text;
        m_exp = keptExp;
        m_offset = C_OffsetExpression;
    }
    set_fixed(E_FixedOffsetExp, fixed);
}

void WZDateRepeat::set_fixed(E_Fixed bit, bool on)
{
    if (on)
        m_fixed |= 1 << bit;
    else
        m_fixed &= ~(1 << bit);
}

void WZDateRepeat::set_exclude(const WZDateSet& set)
{
    m_exclude = set;
}

// The text lists days separated by commas, a range being two days joined by "&". A single day
// serves as both ends and so runs from its midnight to 23:59:59. Ranges that ended more than 30
// days ago are not taken over.
void WZDateRepeat::set_exclude(const std::string& text, bool fixed)
{
    const WZDate cutoff = WZDateUtils::now() - WZDuration(30L * WZDate::C_DaySecs);
    WZDateSet fresh;
    if (!text.empty()) {
        for (const std::string& item : wz_tokenise(text, ',')) {
            const std::vector<std::string> parts = wz_tokenise(item, '&');
            const std::string first = parts.empty() ? item : parts[0];
            const std::string second = parts.size() > 1 ? parts[1] : first;
            WZDate start = WZDateUtils::read_date(first + " 12:00AM", nullptr, nullptr);
            WZDate end = WZDateUtils::read_date(second + " 23:59:59", nullptr, nullptr);
            if (end >= cutoff) {
                if (start > end)
                    std::swap(start, end);
                fresh.add(WZDateSlot(start, end, false), 0);
            }
        }
    }
    clean_exclude(fresh);
    // The comparison comes after cleaning, so a text that merely adds long-past ranges does not
    // throw the slots away.
    if (fresh != m_exclude) {
        invalidate();
        m_exclude = fresh;
    }
    set_fixed(E_FixedExclude, fixed);
}

int WZDateRepeat::exclude_day(const WZDate& date)
{
    invalidate();
    m_exclude.add(WZDateSlot(WZDateUtils::start_day(date), WZDateUtils::end_day(date), false), 0);
    clean_exclude(m_exclude);
    return WZErrC_ok;
}

// Widened to whole days, from the start of the first day to the end of the last, whatever times
// the slot has.
int WZDateRepeat::exclude_range(const WZDateSlot& slot)
{
    invalidate();
    m_exclude.add(WZDateSlot(WZDateUtils::start_day(slot.get_start()), WZDateUtils::end_day(slot.get_end()), false), 0);
    clean_exclude(m_exclude);
    return WZErrC_ok;
}

// Removes ranges from the front that ended more than 30 days ago and stops at the first younger
// one, which counts on the set being kept in date order.
int WZDateRepeat::clean_exclude(WZDateSet& set)
{
    const WZDate cutoff = WZDateUtils::now() - WZDuration(30L * WZDate::C_DaySecs);
    while (set.size() > 0 && set[0].m_date.get_end() < cutoff)
        set.erase(0);
    return WZErrC_ok;
}

// The capability bits come first because sanity_check() reads the range type and the level out of
// them. A null configuration keeps the bits already held.
int WZDateRepeat::initialise(const WZRepeatConfig* config)
{
    if (config != nullptr)
        m_capabilities = config->get_capability();
    WZ_RETURN_ON_WARN(sanity_check());
    return WZErrC_ok;
}

// Brings the members in line with the capability bits. A due-only rule has no offset, a rule whose
// end follows the due date gets one hour when its offset is 0, and a rule at day level loses its
// times. The expression case stands after the offset cases in order to win over what they set.
int WZDateRepeat::sanity_check()
{
    if (get_range_type() == E_RangeDue)
        m_offset = 0;
    else if (get_range_type() == E_RangeAfter && m_offset == 0)
        set_offset_duration(WZDuration(WZDate::C_HourSecs));
    if (get_level_type() == E_LevelDays)
        m_at.clear();
    if (m_type == E_Expression)
        m_offset = C_OffsetExpression;
    WZ_RETURN_ON_WARN(clean_exclude(m_exclude));
    return WZErrC_ok;
}

void WZDateRepeat::load_slots(const WZDateRepeat& other)
{
    m_slots = other.m_slots;
    m_backSlots = other.m_backSlots;
    m_state = other.m_state;
}

// ---------------------------------------------------------------- stored form

namespace {
// Digits of a stored date before its zone code, without and with microseconds.
constexpr size_t C_DateDigits = 15;
constexpr size_t C_DateMicroDigits = 21;

// quoted tells an expression text from a key or sign of the same spelling: from_string() does not
// take a quoted "T" for the type key.
struct RuleToken
{
    std::string text;
    bool number = false;
    bool quoted = false;
};

// Splits a rule text: words (letters and "_", upper-cased), numbers (digits
// with one leading "-"; a stored date's negative zone code is taken into its
// run), quoted texts, and single other characters. Blanks, "," and ";"
// separate.
std::vector<RuleToken> tokenise_rule(const std::string& text)
{
    // The text T=3@N=2; gives the seven tokens T, =, 3, @, N, = and 2. Outside quotes letters and
    // digits do not share a token, so 3Jun splits into 3 and JUN.
    std::vector<RuleToken> tokens;
    size_t i = 0;
    const size_t n = text.size();
    auto is_digit = [&](size_t at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
    while (i < n) {
        const char c = text[i];
        RuleToken token;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            while (i < n
                   && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z') || text[i] == '_'))
                token.text += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
        } else if (is_digit(i) || c == '-') {
            token.number = true;
            token.text += text[i++];
            while (is_digit(i))
                token.text += text[i++];
            const size_t digits = token.text.size() - (token.text[0] == '-' ? 1 : 0);
            // Without this step a date with a negative zone code would break into a date and a
            // separate number, and a list of dates would gain an entry.
            if (token.text[0] != '-' && (digits == C_DateDigits || digits == C_DateMicroDigits) && i < n
                && text[i] == '-' && is_digit(i + 1)) {
                token.text += text[i++];
                while (is_digit(i))
                    token.text += text[i++];
            }
        } else if (c == '"') {
            token.quoted = true;
            // An unclosed quote takes the rest of the text, the closing ";" included.
            const size_t close = text.find('"', i + 1);
            const size_t stop = close == std::string::npos ? n : close;
            token.text = text.substr(i + 1, stop - i - 1);
            i = close == std::string::npos ? n : close + 1;
        } else if (c == '\t' || c == ' ' || c == ',' || c == ';') {
            ++i;
            continue;
        } else {
            token.text = std::string(1, c);
            ++i;
        }
        tokens.push_back(token);
    }
    return tokens;
}

// A number token's value, saturated to the range of the type; an empty or
// lone "-" is 0.
int64_t token_int64(const std::string& text)
{
    int64_t value = 0;
    wz_read_integer(text, value);
    return value;
}

int token_int(const std::string& text)
{
    return clamp_to_int(token_int64(text));
}

// The base-10 number a text starts with, 0 when none.
int leading_number(const std::string& text)
{
    size_t end = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return token_int(text.substr(0, end));
}

std::string date_list(const std::vector<WZDate>& dates)
{
    std::string text;
    for (const WZDate& date : dates) {
        if (!text.empty())
            text += ",";
        text += wzdate_stored_text(date);
    }
    return text;
}
} // namespace

// Writes the type first, because reading it runs set_type(), which may clear members read before
// it. Other keys follow where the type uses them and there is something to store. Every 2 weeks on
// weekdays 1 and 3 becomes T=3@N=2@D=1,3;
std::string WZDateRepeat::to_string() const
{
    std::string text = C_RepeatType + C_RepeatAssign + std::to_string(m_type);
    auto item = [&](const std::string& key, const std::string& value) {
        text += C_RepeatSeparator + key + C_RepeatAssign + value;
    };
    // Also 0 ("never"): without it the reader takes the type's own interval.
    if (uses_interval())
        item(C_RepeatInterval, std::to_string(m_interval));
    if (!m_days.empty() && uses_days()) {
        std::string days;
        for (int day : m_days)
            days += (days.empty() ? "" : ",") + std::to_string(day);
        item(C_RepeatDays, days);
    }
    if (!m_at.empty() && uses_at()) {
        std::string times;
        for (const WZDuration& time : m_at)
            times += (times.empty() ? "" : ",") + std::to_string(time.get_as_seconds());
        item(C_RepeatAt, times);
    }
    if (!m_set.empty() && uses_set())
        item(C_RepeatSet, date_list(m_set));
    const E_RangeType range = get_range_type();
    // Without another end before or after the due date the offset has no meaning and is left out.
    if (m_offset != 0 && (range == E_RangeAfter || range == E_RangeBefore) && uses_offset())
        item(C_RepeatOffset, std::to_string(m_offset));
    if (m_begin.is_ok() && !get_fixed(E_FixedBegin) && uses_range())
        item(C_RepeatBegin, wzdate_stored_text(m_begin));
    if (m_work != 0 && uses_work())
        item(C_RepeatWorkTime, std::to_string(m_work));
    if (m_end.is_ok() && !get_fixed(E_FixedEnd) && uses_range())
        item(C_RepeatEnd, wzdate_stored_text(m_end));
    if (!m_exp.empty() && !get_fixed(E_FixedExp) && uses_expression())
        item(C_RepeatDueExp, C_RepeatQuote + m_exp + C_RepeatQuote);
    if (!m_offsetExp.empty() && !get_fixed(E_FixedOffsetExp) && uses_offset_expression())
        item(C_RepeatStartExp, C_RepeatQuote + m_offsetExp + C_RepeatQuote);
    if (m_exclude.size() > 0 && !get_fixed(E_FixedExclude) && uses_range()) {
        std::string ranges;
        for (int i = 0; i < m_exclude.size(); ++i)
            ranges += (i == 0 ? "" : ",") + m_exclude[i].m_date.to_compact_string();
        item(C_RepeatExclude, ranges);
    }
    return text + ";";
}

// Reads what to_string() writes, and the bracketed forms as well. It stops at the first thing it
// cannot read and returns the warning; items read before that stay applied. A member whose key is
// missing keeps its value unless a change of type has cleared it.
int WZDateRepeat::from_string(const std::string& text)
{
    invalidate();
    const std::vector<RuleToken> tokens = tokenise_rule(text);
    size_t at = 0;
    // The look-ahead helpers count from at, which already stands behind the key, and check against
    // the end of the list, so a text that breaks off fails with a warning and does not read past
    // the tokens.
    auto has = [&](size_t offset) { return at + offset < tokens.size(); };
    auto is = [&](size_t offset, const std::string& what) {
        return has(offset) && !tokens[at + offset].quoted && tokens[at + offset].text == what;
    };
    auto is_number = [&](size_t offset) { return has(offset) && tokens[at + offset].number; };
    auto fail = [&](const char* format, const std::string& key) {
        return wzwarning(WZErrC_InvalidValue, WZ_HERE, format, key.c_str(), key.c_str(), C_RepeatAssign.c_str());
    };
    auto fail_v1 = [&](const char* format, const std::string& key) {
        return wzwarning(WZErrC_InvalidValue, WZ_HERE, format, key.c_str(), key.c_str());
    };
    // The numbers after "=": each is taken by the step, the list ends at
    // the first token that is no number.
    auto take_numbers = [&](auto&& step) {
        while (is_number(0))
            step(tokens[at++].text);
    };
    while (at < tokens.size()) {
        const RuleToken token = tokens[at++];
        const std::string& key = token.text;
        if (token.quoted)
            return wzwarning(WZErrC_InvalidValue, WZ_HERE, "I do not understand %s in %s", key.c_str(), text.c_str());
        if (key == C_RepeatSeparator)
            continue;
        if (key == C_RepeatType) {
            if (!is(0, C_RepeatAssign) || !is_number(1))
                return fail("%s should be of the form \"%s%s[0-6]\"", key);
            set_type_int(token_int(tokens[at + 1].text));
            at += 2;
        } else if (key == C_RepeatCaps) {
            if (!is(0, C_RepeatAssign) || !is_number(1))
                return wzwarning(WZErrC_InvalidValue, WZ_HERE, "%s should be of the form \"C=\"", key.c_str());
            // The stored capability value is skipped; initialise() takes the bits from the
            // configuration.
            at += 2;
        } else if (key == C_RepeatInterval) {
            if (!is(0, C_RepeatAssign) || !is_number(1))
                return fail("%s should be of the form \"%s%sN\"", key);
            const std::string& number = tokens[at + 1].text;
            m_interval = number.empty() ? 1 : token_int(number);
            at += 2;
        } else if (key == C_RepeatDays || key == C_RepeatAt || key == C_RepeatSet) {
            if (!is(0, C_RepeatAssign))
                return fail("%s should be of the form \"%s%sD[,D]\"", key);
            ++at;
            if (key == C_RepeatDays) {
                m_days.clear();
                take_numbers([&](const std::string& number) { m_days.push_back(token_int(number)); });
            } else if (key == C_RepeatAt) {
                m_at.clear();
                take_numbers([&](const std::string& number) {
                    m_at.push_back(WZDuration(static_cast<long>(token_int64(number))));
                });
            } else {
                m_set.clear();
                take_numbers([&](const std::string& number) {
                    WZDate date;
                    wzdate_parse_stored(number, date);
                    m_set.push_back(date);
                });
            }
        } else if (key == C_RepeatOffset || key == C_RepeatWorkTime) {
            if (!is(0, C_RepeatAssign))
                return fail("%s should be of the form \"%s%sD\"", key);
            ++at;
            // Reset before the number is checked, so a key without a number leaves 0 and not the
            // former value.
            if (key == C_RepeatOffset)
                m_offset = 0;
            else
                m_work = 0;
            if (!is_number(0))
                return fail("%s should be of the form \"%s%sD\"", key);
            if (key == C_RepeatOffset)
                m_offset = token_int64(tokens[at].text);
            else
                m_work = token_int(tokens[at].text);
            ++at;
        } else if (key == C_RepeatBegin || key == C_RepeatEnd) {
            if (!is(0, C_RepeatAssign) || !has(1))
                return fail("%s should be of the form \"%s%s\"DATE\"\"", key);
            WZDate& date = key == C_RepeatBegin ? m_begin : m_end;
            // A bare number and a quoted text are both accepted as the date.
            wzdate_parse_stored(tokens[at + 1].text, date);
            at += 2;
        } else if (key == C_RepeatDueExp || key == C_RepeatStartExp) {
            if (!is(0, C_RepeatAssign) || !has(1))
                return fail("%s should be of the form \"%s%s\"EXPRESSION\"\"", key);
            const std::string& expression = tokens[at + 1].text;
            // A ";" can only come from an unclosed quote: such a text is
            // refused, the member kept.
            if (!is_storable_expression(expression))
                return fail("%s should be of the form \"%s%s\"EXPRESSION\"\"", key);
            (key == C_RepeatDueExp ? m_exp : m_offsetExp) = expression;
            at += 2;
        } else if (key == C_RepeatExclude) {
            if (!is(0, C_RepeatAssign))
                return fail("%s should be of the form \"%s%sE[,E]\"", key);
            ++at;
            m_exclude.clear();
            take_numbers([&](const std::string& number) {
                WZDateSlot slot;
                // A range that does not parse is left out and reading goes on with the next one.
                if (slot.from_compact_string(number))
                    m_exclude.add(slot, 0);
            });
        } else if (key == C_V1RepeatDays) {
            if (!is(0, "(") || !is_number(1) || !is(2, ")"))
                return fail_v1("%s should be of the form \"%s(D)\"", key);
            const int days = token_int(tokens[at + 1].text);
            at += 3;
            clear_repeat();
            // One special count stands for the Choice type; another number is an interval in days.
            if (days == C_V1RepeatManual) {
                m_type = E_Choice;
                m_interval = 0;
            } else {
                m_type = E_Days;
                m_interval = days;
            }
        } else if (key == C_V1RepeatWeekday || key == C_V1RepeatMonthday || key == C_V1RepeatYearDay) {
            const char* format = key == C_V1RepeatWeekday    ? "%s should be of the form \"%s(mon tue wed)\""
                                 : key == C_V1RepeatMonthday ? "%s should be of the form \"%s(1 2 4 12)\""
                                                             : "%s should be of the form \"%s(3 Jun 12 Sep)\"";
            m_days.clear();
            if (!is(0, "("))
                return fail_v1(format, key);
            ++at;
            clear_repeat();
            // The bracketed lists count days from 1 while the codes count from 0:
            // REPEAT_MONTHDAY(1 15) becomes days 0 and 14, and REPEAT_YEARDAY(3 Jun) becomes
            // to_yearday(2, 5) = 1102.
            std::vector<int> days;
            while (has(0) && !is(0, ")")) {
                if (key == C_V1RepeatWeekday) {
                    const int day = wzlocale()->weekday_number(tokens[at++].text);
                    if (day < 0)
                        return fail_v1(format, key);
                    days.push_back(day);
                } else if (key == C_V1RepeatMonthday) {
                    const int day = leading_number(tokens[at++].text);
                    if (day < 1 || day > 32)
                        return fail_v1(format, key);
                    days.push_back(day - 1);
                } else {
                    if (!has(1) || is(1, ")"))
                        return fail_v1(format, key);
                    const int day = leading_number(tokens[at].text);
                    const int month = wzlocale()->month_number(tokens[at + 1].text);
                    at += 2;
                    if (day < 1 || day > 31 || month < 0 || month > 11)
                        return fail_v1(format, key);
                    days.push_back(to_yearday(day - 1, month));
                }
                m_days = days;
            }
            // Steps over the closing bracket; at the end of the text a missing one is accepted.
            if (has(0))
                ++at;
            m_days = days;
            // clear_repeat() has set the type to E_NoRepeat and the interval to 0, so both are
            // given here, once the whole list has been read. A list with a faulty entry therefore
            // leaves a rule that does not repeat.
            m_type = key == C_V1RepeatWeekday ? E_Weeks : key == C_V1RepeatMonthday ? E_Months : E_Years;
            m_interval = 1;
        } else {
            return wzwarning(WZErrC_InvalidValue, WZ_HERE, "I do not understand %s in %s", key.c_str(), text.c_str());
        }
    }
    return WZErrC_ok;
}

std::ostream& operator<<(std::ostream& out, const WZDateRepeat& repeat)
{
    return out << repeat.to_string();
}

std::istream& operator>>(std::istream& in, WZDateRepeat& repeat)
{
    std::string text;
    char c = 0;
    // Takes one character at a time up to and including the ";", so the stream is left right
    // behind the rule for whatever follows. A text that from_string() refuses does not set the
    // stream's fail state here.
    while (in.good() && in.get(c)) {
        text += c;
        if (c == ';')
            break;
    }
    // Reaching the end of the stream is no failure of the value.
    if (in.eof())
        in.clear(std::ios::eofbit);
    repeat.from_string(text);
    return in;
}

// ---------------------------------------------------------------- computation

namespace {
using U = WZDateUtils;

// Periods in one 400-year cycle of the calendar, after which the days of
// every period repeat.
constexpr int64_t C_CycleDays = 146097;
// 146097 days are exactly 20871 weeks, so the weekdays repeat with the cycle as well.
constexpr int64_t C_CycleWeeks = 20871;
constexpr int64_t C_CycleMonths = 4800;
constexpr int64_t C_CycleYears = 400;
// Days tried by a work-day move, and dates refused by "only on", before
// giving up (as the work-day terms of date expressions do).
constexpr int C_WorkdayTries = 10000;
// Exclusion and work-day steps of one next date.
constexpr int C_StepLimit = 100000;

const long C_EpochDay = U::days_before_year(1970);

// 0 is Sunday: 1 January 1970 was a Thursday, hence the 4. floor_mod keeps days before 1970 within
// 0 to 6 too, where % would go negative.
int weekday_of(long day)
{
    return static_cast<int>(U::floor_mod(day - C_EpochDay + 4, 7));
}

// The zone a rule's calendar fields are read in: the machine's zone (with
// daylight saving by date) for a date in it, else the date's own zone.
int rule_zone(const WZDate& date)
{
    return U::date_is_local(date) ? WZDate::C_LocalTime : date.get_timezone();
}

// The running day number in which the computation below counts; at_day() turns it back into a
// date.
long absolute_day(const WZDateDetails& details)
{
    return U::days_before_year(details.m_year) + details.m_dayYear;
}

// Hands the constructor month 0 with the day of the year as the day, and the whole time of day in
// the seconds field, so it depends on WZDate carrying these over into months, hours and minutes. A
// year that a date cannot store gives an invalid date.
WZDate at_day(long day, long seconds, int zone)
{
    int dayOfYear = 0;
    const long year = U::year_of_day(day, dayOfYear);
    if (year < WZDate::C_MinStoredYear || year > WZDate::C_MaxStoredYear)
        return U::invalid_date();
    return WZDate(static_cast<int>(year), 0, dayOfYear, 0, 0, static_cast<int>(seconds), 0, zone);
}

// The day of a month a month-day code gives, from the month's first day;
// -1 when the month has no such day.
int month_day(int code, long monthStart, int daysInMonth)
{
    // Plain days count from 0 and negative ones from the end: in a month of 30 days code -1 gives
    // 29, the last day, while code 30 and code -31 have no day there and give -1.
    if (code >= 0 && code <= 30)
        return code < daysInMonth ? code : -1;
    if (code < 0 && code >= -31)
        return daysInMonth + code >= 0 ? daysInMonth + code : -1;
    if (code >= 40 && code <= 96) {
        const int n = (code - 40) / 10;
        const int weekday = (code - 40) % 10;
        if (weekday > 6)
            return -1;
        // Offset of the first such weekday in the month. For code 52, the second Tuesday, in a
        // month starting on a Thursday this is floor_mod(2 - 4, 7) = 5, and 5 + 7 = 12 is the
        // 13th.
        const int first = static_cast<int>(U::floor_mod(weekday - weekday_of(monthStart), 7));
        // The last one is the fifth where the month is long enough and the fourth otherwise. An
        // explicit fifth (n = 4) gives -1 in a shorter month instead, so that month is passed
        // over.
        if (n == 5)
            return first + 28 < daysInMonth ? first + 28 : first + 21;
        return first + 7 * n < daysInMonth ? first + 7 * n : -1;
    }
    return -1;
}

// Euclid's algorithm; with b = 0 the answer is a.
long gcd(long a, long b)
{
    while (b != 0) {
        const long t = a % b;
        a = b;
        b = t;
    }
    return a;
}
} // namespace

// Builds m_expr for the step from one due date to the next and m_offsetExpr for the other end of a
// slot. Both start out empty, and m_state 1 keeps next_date() and generate_slot() from building
// again until it returns to 0. The work-day tag is looked up now, so a change in the configuration
// takes effect in m_expr with the next build.
void WZDateRepeat::populate_expressions(const WZRepeatConfig* config)
{
    using T = WZDateExpTerm;
    m_state = 1;
    m_expr = WZDateExp();
    m_offsetExpr = WZDateExp();
    auto set_time = [](WZDateExp& exp, const WZDuration& time) {
        const long seconds = time.get_as_seconds();
        exp.add_term(T::SetHour, clamp_to_int(seconds / 3600));
        exp.add_term(T::SetMinute, clamp_to_int(seconds / 60 % 60));
        exp.add_term(T::SetSecond, clamp_to_int(seconds % 60));
    };
    WZDateExp lead;
    WZDateExp firstTime;
    // The times are split around the period step. With 08:00 and 17:00, lead opens a group and
    // holds 17:00 and an "or", while firstTime holds 08:00 and closes the group: later in this
    // period, or else the next period at the earliest time. lead and firstTime therefore have to
    // be added as a pair with the step between them.
    if (m_at.empty()) {
        lead.add_term(T::SetHour, 0);
        lead.add_term(T::SetMinute, 0);
        lead.add_term(T::SetSecond, 0);
    } else if (m_at.size() == 1) {
        set_time(firstTime, m_at[0]);
    } else {
        lead.add_term(T::GroupStart, 0);
        for (size_t i = 1; i < m_at.size(); ++i) {
            set_time(lead, m_at[i]);
            lead.add_term(T::GroupOr, 0);
        }
        set_time(firstTime, m_at[0]);
        firstTime.add_term(T::GroupEnd, 0);
    }
    WZDateExp pre;
    WZDateExp post;
    const std::pair<E_WorkdayType, int> work = get_workday();
    if (work.first != E_WorkNone && config != nullptr) {
        const std::string tag = workday_tag(config);
        // The next and only-on kinds judge the finished day and time, so their term goes last; the
        // if-available term goes in right after the step, before day and time are set.
        if (work.first == E_WorkNext)
            post.add_term(T::WorkDay, 0, tag);
        else if (work.first == E_WorkOnly)
            post.add_term(T::Fixed, 0, tag);
        else
            pre.add_term(T::WorkDay, 0, tag);
    }
    // A year code yields two terms, the month or week first and the day within it second. Codes
    // above 39 name a weekday of a month and need the weekday term.
    auto add_day = [&](int code) {
        if (m_type == E_Weeks || (m_type == E_Months && code > 39)) {
            m_expr.add_term(T::SetWeekday, code);
        } else if (m_type == E_Months) {
            m_expr.add_term(T::SetDay, code);
        } else {
            int first = 0;
            int second = 0;
            if (from_yearday(code, first, second)) {
                m_expr.add_term(T::SetWeek, second);
                m_expr.add_term(T::SetWeekday, first);
            } else {
                m_expr.add_term(T::SetMonth, first);
                m_expr.add_term(second > 39 ? T::SetWeekday : T::SetDay, second);
            }
        }
    };
    const T::E_Type step = m_type == E_Weeks ? T::AddWeek : m_type == E_Months ? T::AddMonth : T::AddYear;
    switch (m_type) {
    case E_NoRepeat:
    case E_Choice:
        m_expr.add_term(T::AddDay, C_ChoiceDays);
        m_expr.add_term(T::AddSecond, m_interval);
        m_expr.add_exp(pre);
        m_expr.add_exp(post);
        break;
    case E_HMS:
        m_expr.add_term(T::AddSecond, m_interval);
        m_expr.add_exp(pre);
        m_expr.add_exp(post);
        break;
    case E_Days:
        m_expr.add_exp(lead);
        m_expr.add_term(T::AddDay, m_interval);
        m_expr.add_exp(pre);
        m_expr.add_exp(firstTime);
        m_expr.add_exp(post);
        break;
    case E_Weeks:
    case E_Months:
    case E_Years:
        m_expr.add_exp(lead);
        if (m_days.size() == 1) {
            m_expr.add_term(step, m_interval);
            m_expr.add_exp(pre);
            add_day(m_days[0]);
        } else if (m_days.size() > 1) {
            // Same shape as with the times. Every 2 weeks on days 1, 3 and 5 reads: day 3, or day
            // 5, or two weeks on and day 1. The first day is thus the one reached after the step.
            m_expr.add_term(T::GroupStart, 0);
            for (size_t i = 1; i < m_days.size(); ++i) {
                add_day(m_days[i]);
                m_expr.add_term(T::GroupOr, 0);
            }
            m_expr.add_term(step, m_interval);
            m_expr.add_exp(pre);
            add_day(m_days[0]);
            m_expr.add_term(T::GroupEnd, 0);
        }
        m_expr.add_exp(firstTime);
        m_expr.add_exp(post);
        break;
    case E_Expression:
        m_expr = WZDateParser::parse_date(m_exp);
        break;
    case E_SetDates: {
        // Dates already past when the expression is built are left out, and with none left the
        // expression stays empty. The group is opened by the first date kept and closed just when
        // there was one, so its brackets stay paired.
        const WZDate now = U::now();
        bool any = false;
        for (const WZDate& date : m_set) {
            if (!(date > now))
                continue;
            m_expr.add_term(any ? T::GroupOr : T::GroupStart, 0);
            any = true;
            // The fields are read in the date's own zone, so the terms carry its own wall-clock
            // time.
            const WZDateDetails d(date, WZDate::C_OriginalTime);
            m_expr.add_term(T::SetDay, d.m_dayMonth);
            m_expr.add_term(T::SetMonth, d.m_month);
            m_expr.add_term(T::SetYear, d.m_year);
            m_expr.add_term(T::SetHour, d.m_hour);
            m_expr.add_term(T::SetMinute, d.m_minute);
            m_expr.add_term(T::SetSecond, d.m_second);
        }
        if (any)
            m_expr.add_term(T::GroupEnd, 0);
        break;
    }
    }
    WZDuration length;
    int days = 0;
    // An end after the due date lies later and a start before it earlier: a length of one hour
    // becomes +3600 or -3600 seconds below.
    const int sign = get_range_type() == E_RangeAfter ? 1 : -1;
    switch (get_offset_details(length, days)) {
    case E_OffsetDuration:
        // The relative mark tells generate_slot() where to start: C_RelTime from the due date of
        // the slot itself, C_RelLast from an earlier repeat.
        m_offsetExpr.add_term(T::Relative, 0, C_RelTime);
        m_offsetExpr.add_term(T::AddSecond, clamp_to_int(sign * static_cast<int64_t>(length.get_as_seconds())));
        break;
    case E_OffsetTime:
        m_offsetExpr.add_term(T::Relative, 0, C_RelTime);
        if (days != 0)
            m_offsetExpr.add_term(T::AddDay, sign * days);
        set_time(m_offsetExpr, length);
        break;
    case E_OffsetLastRepeat:
        m_offsetExpr.add_term(T::Relative, 0, C_RelLast);
        break;
    case E_OffsetNone:
        m_offsetExpr.add_term(T::Yesterday, 0);
        break;
    case E_OffsetExpr:
        m_offsetExpr = WZDateParser::parse_date(m_offsetExp);
        break;
    }
}

// A type of -1 gives an empty tag, as does a missing configuration.
std::string WZDateRepeat::workday_tag(const WZRepeatConfig* config) const
{
    const int type = get_workday().second;
    if (config == nullptr || type == -1)
        return C_WZEmptyString;
    return config->get_timetypes().get_id_name(WZId(type, -1, -1));
}

// Without a configuration a date counts as a work day, so work-day rules then have no effect.
bool WZDateRepeat::on_workday(const WZDate& date, const std::string& tag, const WZRepeatConfig* config) const
{
    // Due dates carry the zone code of their own wall-clock time.
    return config == nullptr || config->is_workday(WZDateDetails(date, WZDate::C_OriginalTime), tag);
}

// Tries the date itself first and then the following days at the same wall-clock time and
// microsecond. Each try is built from the day number and not by adding 86400 seconds, so a change
// of daylight saving does not shift the hour. When no work day turns up the date comes back
// unmoved; beyond the last storable year the invalid date is returned.
WZDate WZDateRepeat::move_to_workday(const WZDate& date, const std::string& tag, const WZRepeatConfig* config) const
{
    const int zone = rule_zone(date);
    const WZDateDetails details(date, zone);
    const long day = absolute_day(details);
    const long seconds = details.m_hour * 3600L + details.m_minute * 60L + details.m_second;
    WZDate moved = date;
    for (int i = 0; i < C_WorkdayTries && moved.is_ok(); ++i) {
        if (on_workday(moved, tag, config))
            return moved;
        moved = at_day(day + i + 1, seconds, zone);
        moved.set_micro(date.get_microsecond());
    }
    return moved.is_ok() ? date : moved;
}

// Latest end among the ranges that hold the date, or the date itself when none reaches further.
// Stopping at the first range that starts later relies on the set being ordered by start.
WZDate WZDateRepeat::exclusion_end(const WZDate& date) const
{
    WZDate end = date;
    for (int i = 0; i < m_exclude.size(); ++i) {
        const WZDateSlot& slot = m_exclude[i].m_date;
        if (slot.get_start() > end)
            break;
        if (slot.within(date) && slot.get_end() > end)
            end = slot.get_end();
    }
    return end;
}

// Earliest date of the rule later than after, with periods counted from the one the anchor lies
// in. Days, weeks, months or years are numbered, the periods p0 + k * interval are visited in
// turn, and the listed days and times of a period form the candidates. The interval has to be at
// least 1, since it is a divisor; next_calendar() checks that.
WZDate WZDateRepeat::next_in_periods(const WZDate& anchor, const WZDate& after) const
{
    const int zone = rule_zone(anchor);
    const int fastZone = zone == WZDate::C_LocalTime ? anchor.get_timezone() : zone;
    const WZDateDetails from(anchor, zone);
    const WZDateDetails last(after, zone);
    const long afterDay = absolute_day(last);
    const int firstDay = wzlocale()->get_firstday();
    // The first start of a week on or after 1 January 1970: for Monday, floor_mod(1 - 4, 7) = 4
    // gives 5 January. Weeks are numbered from there, so the first day of the week decides which
    // days belong together in an every-two-weeks rule.
    const long weekAnchor = C_EpochDay + U::floor_mod(firstDay - 4, 7);
    auto period_of = [&](const WZDateDetails& d) -> long {
        switch (m_type) {
        case E_Days:
            return absolute_day(d);
        case E_Weeks:
            return U::floor_div(absolute_day(d) - weekAnchor, 7);
        case E_Months:
            // Months are numbered on through the years, so that an interval can cross the end of a
            // year.
            return d.m_year * 12L + d.m_month;
        default:
            return d.m_year;
        }
    };
    const long cycle = m_type == E_Days     ? C_CycleDays
                       : m_type == E_Weeks  ? C_CycleWeeks
                       : m_type == E_Months ? C_CycleMonths
                                            : C_CycleYears;
    const long interval = m_interval;
    const long p0 = period_of(from);
    const long pa = period_of(last);
    // Smallest k whose period reaches that of after, rounded up: from period 100 every 2, with
    // after in 103, (3 + 1) / 2 = 2 leads to 104. With after in or before the anchor's own period
    // the search starts there.
    const long k0 = pa <= p0 ? 0 : (pa - p0 + interval - 1) / interval;
    const long g = gcd(cycle, interval % cycle == 0 ? cycle : interval % cycle);
    // Enough steps for the calendar pattern to come round again. Every 12 months gives gcd(4800,
    // 12) = 12 and so 400 steps for a cycle; a rule without a match in that time, such as the 31st
    // in a yearly February, cannot match later, and the search may stop.
    const long periods = cycle / g + 1;
    std::vector<long> seconds;
    for (const WZDuration& time : m_at)
        seconds.push_back(time.get_as_seconds());
    // A rule without times falls due at midnight.
    if (seconds.empty())
        seconds.push_back(0);
    std::vector<long> days;
    for (long k = k0; k <= k0 + periods; ++k) {
        const long p = p0 + k * interval;
        days.clear();
        long year = 0;
        int dayOfYearOut = 0;
        switch (m_type) {
        case E_Days:
            days.push_back(p);
            year = U::year_of_day(p, dayOfYearOut);
            break;
        case E_Weeks: {
            const long start = weekAnchor + 7 * p;
            year = U::year_of_day(start, dayOfYearOut);
            for (int code : m_days) {
                // Places the weekday within a week that begins on firstDay: with Monday first,
                // Sunday gives floor_mod(0 - 1, 7) = 6, the last day. Other codes are ignored.
                if (code >= 0 && code <= 6)
                    days.push_back(start + U::floor_mod(code - firstDay, 7));
            }
            break;
        }
        case E_Months: {
            year = U::floor_div(p, 12);
            // Leaves the day list empty; the year check after the switch then ends the search.
            if (year < WZDate::C_MinStoredYear || year > WZDate::C_MaxStoredYear)
                break;
            const int month = static_cast<int>(U::floor_mod(p, 12));
            int outYear = 0;
            int dayOfYear = 0;
            U::calc_yearday(static_cast<int>(year), month, 0, outYear, dayOfYear);
            const long monthStart = U::days_before_year(year) + dayOfYear;
            const int length = U::days_in_month(month, static_cast<int>(year));
            for (int code : m_days) {
                // A month without the wanted day, such as the 31st in April, adds no candidate and
                // is passed over; the date is not moved to a neighbouring day.
                const int day = month_day(code, monthStart, length);
                if (day >= 0)
                    days.push_back(monthStart + day);
            }
            break;
        }
        default: {
            year = p;
            if (year < WZDate::C_MinStoredYear || year > WZDate::C_MaxStoredYear)
                break;
            const long yearStart = U::days_before_year(year);
            const int yearLength = U::days_in_year(static_cast<int>(year));
            for (int code : m_days) {
                int first = 0;
                int second = 0;
                if (from_yearday(code, first, second)) {
                    if (second < 0 || second > 52 || first < 0 || first > 6)
                        continue;
                    // Weeks here are blocks of seven days from 1 January, not calendar weeks. In a
                    // year that starts on a Wednesday, the Monday of week 0 is floor_mod(1 - 3, 7)
                    // = 5 days on, 6 January. Week 52 is cut short by the end of the year, so a
                    // weekday beyond it is left out.
                    const long span = yearStart + 7L * second;
                    const long day = span + U::floor_mod(first - weekday_of(span), 7);
                    if (day < yearStart + yearLength)
                        days.push_back(day);
                } else {
                    if (first < 0 || first > 11)
                        continue;
                    int outYear = 0;
                    int dayOfYear = 0;
                    U::calc_yearday(static_cast<int>(year), first, 0, outYear, dayOfYear);
                    const long monthStart = yearStart + dayOfYear;
                    const int day = month_day(second, monthStart, U::days_in_month(first, static_cast<int>(year)));
                    if (day >= 0)
                        days.push_back(monthStart + day);
                }
            }
            break;
        }
        }
        // Periods beyond the years a date holds end the search.
        if (year > WZDate::C_MaxStoredYear || year < WZDate::C_MinStoredYear)
            return U::blank_date();
        // Candidates are built in the anchor's own zone code, which needs no
        // look-up of the machine's daylight saving; the chosen one is then
        // built in the rule's zone, and a period where that changes the
        // outcome is searched in the rule's zone throughout.
        auto earliest = [&](int buildZone, bool skipEarlyDays) {
            // The comparison below needs a blank date to sort after real dates, or the first
            // candidate would not be taken.
            WZDate best = U::blank_date();
            for (long day : days) {
                if (skipEarlyDays && day < afterDay)
                    continue;
                for (long second : seconds) {
                    const WZDate candidate = at_day(day, second, buildZone);
                    if (candidate.is_ok() && candidate > after && candidate < best)
                        best = candidate;
                }
            }
            return best;
        };
        // A time outside 0 to 86399 seconds puts the candidate on another day: 90000 seconds on
        // the day before that of after is 01:00 on the day of after itself. Earlier days may
        // therefore be skipped just when no such time is present.
        const bool plainTimes = std::all_of(seconds.begin(), seconds.end(),
                                            [](long second) { return second >= 0 && second < WZDate::C_DaySecs; });
        WZDate best = earliest(fastZone, plainTimes);
        if (best.is_ok() && zone != fastZone) {
            const WZDateDetails chosen(best, fastZone);
            const WZDate rebuilt = at_day(absolute_day(chosen),
                                          chosen.m_hour * 3600L + chosen.m_minute * 60L + chosen.m_second, zone);
            // The quick result stands when it is still later than after and neither zone is on
            // daylight saving; otherwise the period is searched again with each candidate built in
            // the rule's zone.
            best = rebuilt.is_ok() && rebuilt > after && !U::zone_is_dst(fastZone)
                           && !U::zone_is_dst(rebuilt.get_timezone())
                       ? rebuilt
                       : earliest(zone, false);
        } else if (!best.is_ok() && zone != fastZone) {
            best = earliest(zone, false);
        }
        if (best.is_ok())
            return best;
    }
    return U::blank_date();
}

// from stays the anchor throughout while after moves on past refused and excluded dates. That
// keeps the rhythm: an every-two-weeks rule whose next date is excluded goes on four weeks from
// the start, not two weeks from the end of the exclusion.
WZDate WZDateRepeat::next_calendar(const WZDate& from, const WZRepeatConfig* config) const
{
    if (m_interval < 1)
        return U::blank_date();
    const std::pair<E_WorkdayType, int> work = get_workday();
    const bool useWork = work.first != E_WorkNone && config != nullptr;
    const std::string tag = useWork ? workday_tag(config) : C_WZEmptyString;
    WZDate after = from;
    int refused = 0;
    for (int step = 0; step < C_StepLimit; ++step) {
        WZDate due = next_in_periods(from, after);
        if (!due.is_ok())
            return U::blank_date();
        if (useWork && work.first == E_WorkOnly) {
            if (!on_workday(due, tag, config)) {
                // Gives up after more than 10000 refused dates, so a rule that does not meet a
                // work day comes to an end.
                if (++refused > C_WorkdayTries)
                    return U::blank_date();
                after = due;
                continue;
            }
        } else if (useWork) {
            // Both remaining kinds move the date forward. The exclusion test follows the move
            // because the moved date is the one that will be returned.
            due = move_to_workday(due, tag, config);
        }
        if (is_excluded(due)) {
            // The search looks for dates later than after, so the last moment of the range can be
            // passed as it is.
            after = exclusion_end(due);
            continue;
        }
        return due;
    }
    return U::blank_date();
}

WZDate WZDateRepeat::next_hms(const WZDate& from, const WZRepeatConfig* config) const
{
    if (m_interval < 1)
        return U::blank_date();
    const long interval = m_interval;
    const std::pair<E_WorkdayType, int> work = get_workday();
    const bool useWork = work.first != E_WorkNone && config != nullptr;
    const std::string tag = useWork ? workday_tag(config) : C_WZEmptyString;
    // Elapsed seconds: a change of daylight saving neither repeats nor skips
    // an interval.
    WZDate due = from + WZDuration(interval);
    // Jumps whole intervals to the first due date after `until`.
    auto jump_past = [&](const WZDate& until) {
        // With interval 3600, due 10:00 and until 12:30 the gap of 9000 seconds gives 2 + 1 steps
        // and 13:00. The extra step makes the result later than until even when the gap is a whole
        // number of intervals. Whole steps keep the rhythm of the rule.
        const long gap = (until - due).get_as_seconds();
        due += WZDuration(interval * (gap / interval + 1));
    };
    for (int step = 0; step < C_StepLimit && due.is_ok(); ++step) {
        if (useWork && work.first == E_WorkOnly && !on_workday(due, tag, config)) {
            if (step > C_WorkdayTries)
                return U::blank_date();
            // The day as a whole is refused, so the remaining due times on it are skipped at once.
            jump_past(WZDateUtils::end_day(due));
            continue;
        }
        if (useWork && work.first != E_WorkOnly)
            due = move_to_workday(due, tag, config);
        if (is_excluded(due)) {
            jump_past(exclusion_end(due));
            continue;
        }
        return due.is_ok() && due > from ? due : U::blank_date();
    }
    return U::blank_date();
}

// Returns a date later than from, or a blank one that callers take as the end of the rule. Seconds
// and calendar rules are computed directly, although m_expr is built for them too; choice,
// expression and set-date rules are carried out through m_expr.
WZDate WZDateRepeat::next_date(const WZDate& from, const WZRepeatConfig* config)
{
    if (m_state == 0)
        populate_expressions(config);
    if (!from.is_ok())
        return U::blank_date();
    WZDate due;
    switch (m_type) {
    case E_NoRepeat:
        return U::blank_date();
    case E_HMS:
        return next_hms(from, config);
    case E_Days:
    case E_Weeks:
    case E_Months:
    case E_Years:
        return next_calendar(from, config);
    case E_Choice:
    case E_Expression:
    case E_SetDates:
        due = apply_expression(from, m_expr, config);
        break;
    }
    // An expression may stand still or lead backwards; such a result counts as no further date.
    return due.is_ok() && due > from ? due : U::blank_date();
}

// Applies the expression again to its own result as long as that result is excluded. When it is
// stuck on an excluded date it returns from, which next_date() turns into a blank date.
WZDate WZDateRepeat::apply_expression(const WZDate& from, const WZDateExp& exp, const WZRepeatConfig* config) const
{
    WZDate previous = from;
    for (int step = 0; step < C_StepLimit; ++step) {
        const WZDate d = exp.apply(previous, config);
        if (!is_excluded(d))
            return d;
        if (d == previous)
            return from;
        previous = d;
    }
    return from;
}

// Adds the other end to a due date; with E_RangeDue both ends are the due date. A length is added
// or subtracted directly. Otherwise the offset expression starts from the due date when it is
// marked C_RelTime, and else from the previous repeat, unless the offset is the last repeat and a
// valid last date is handed in. Without a valid previous date the expression is applied to the due
// date.
WZDateSlot WZDateRepeat::generate_slot(const WZDate& previous, const WZDate& due, const WZDate& last,
                                       const WZRepeatConfig* config)
{
    if (m_state == 0)
        populate_expressions(config);
    WZDate other = due;
    const E_RangeType range = get_range_type();
    if (range != E_RangeDue) {
        WZDuration length;
        int days = 0;
        const E_OffsetType kind = get_offset_details(length, days);
        if (kind == E_OffsetDuration && m_type != E_Expression) {
            // Elapsed time, whatever the clock does in between.
            other = range == E_RangeAfter ? due + length : due - length;
        } else if (previous.is_ok()) {
            if (m_offsetExpr.get_relative() == C_RelTime)
                other = apply_expression(due, m_offsetExpr, config);
            else if (m_offset == C_OffsetLast && m_type != E_Expression && last.is_ok())
                other = last;
            else
                other = apply_expression(previous, m_offsetExpr, config);
        } else {
            other = m_offsetExpr.apply(due, config);
        }
    }
    return WZDateSlot(due, other, true);
}

// Fills out with the seed, if there is one, followed by the repeats in the window. The window end,
// m_end and maxCount can each end the run, and the seed counts towards maxCount; with a negative
// maxCount no repeats are added. Slots that start before m_begin are computed but not kept,
// because the next date depends on the one before.
int WZDateRepeat::generate_slots(const WZDateSlot& seed, const WZDateSlot& window, int maxCount,
                                 const WZRepeatConfig* config, std::vector<WZDateSlot>& out)
{
    out.clear();
    WZDate from = window.get_start().is_ok() ? window.get_start() : U::now();
    if (seed.is_ok()) {
        out.push_back(seed);
        const E_RangeType range = get_range_type();
        // Goes on from the seed's own due date, which is its start or, for a rule whose slots end
        // at the due date, its end. next_date() gives later dates, so the seed is not generated
        // twice.
        if (range != E_RangeBefore && seed.get_start() > from)
            from = seed.get_start();
        else if (range == E_RangeBefore && seed.get_start() > from)
            from = seed.get_end();
    }
    if (m_type == E_NoRepeat)
        return WZErrC_ok;
    // The seconds rule jumps whole intervals up to the range start instead
    // of stepping through every dropped slot.
    if (m_type == E_HMS && m_interval > 0 && m_begin.is_ok() && from < m_begin) {
        // Stops one interval short, so the loop still finds the first date at or after m_begin.
        // Hourly from 00:00 with a begin at 10:30, 37800 / 3600 = 10 intervals move from to 09:00;
        // 10:00 is then dropped and 11:00 kept.
        const long intervals = (m_begin - from).get_as_seconds() / m_interval;
        if (intervals > 1)
            from += WZDuration(static_cast<long>(m_interval) * (intervals - 1));
    }
    while (true) {
        const WZDate next = next_date(from, config);
        if (!next.is_ok() || !(next > from))
            break;
        if (window.get_end().is_ok() && next > window.get_end())
            break;
        if (m_end.is_ok() && next > m_end)
            break;
        if (maxCount < 0 || static_cast<int>(out.size()) >= maxCount)
            break;
        // The date before this one goes in as the previous repeat; with the last date blank, a
        // last-repeat offset is worked out from it.
        const WZDateSlot slot = generate_slot(from, next, U::blank_date(), config);
        if (!m_begin.is_ok() || slot.get_start() >= m_begin)
            out.push_back(slot);
        from = next;
    }
    return WZErrC_ok;
}

// Fills m_slots from the global range, and m_backSlots with repeats from m_begin up to the first
// slot, or up to now when there is no slot. Slots already made (m_state 2) are kept unless forced.
// Without a global range or limit m_state does not reach 2, so the next call goes through the work
// again.
int WZDateRepeat::generate(bool force, const WZDateSlot& seed, const WZRepeatConfig* config)
{
    if (m_type == E_NoRepeat) {
        m_slots.clear();
        if (seed.is_ok())
            m_slots.push_back(seed);
        m_backSlots.clear();
    }
    if (m_state != 2 || force) {
        if (!(g_limit < 0 && !g_range.is_ok())) {
            WZ_RETURN_ON_WARN(generate_slots(seed, g_range, g_limit, config, m_slots));
            m_state = 2;
        }
        const WZDate first = m_slots.empty() ? U::now() : m_slots[0].get_start();
        if (m_begin.is_ok() && m_begin < first)
            WZ_RETURN_ON_WARN(
                generate_slots(WZDateSlot(), WZDateSlot(m_begin, first, true), g_limit, config, m_backSlots));
    }
    return WZErrC_ok;
}

// Affects later runs of generate(); a rule whose slots are already made keeps them until it is
// invalidated or generate() is forced.
void WZDateRepeat::set_global_range(const WZDateSlot& range, int limit)
{
    g_range = range;
    g_limit = limit;
}

// Fits time, day and offset of the rule to a given slot. With checkOnly nothing is written and the
// result tells whether a stored value would be replaced by a different one; otherwise true means
// that the slot was applied. False also comes back for types other than days to years, for a blank
// due date, and where several stored values leave no single one to fit.
bool WZDateRepeat::apply_seed_slot(const WZDateSlot& seed, bool checkOnly)
{
    bool changed = false;
    WZDuration length;
    int days = 0;
    const E_OffsetType kind = get_offset_details(length, days);
    const E_RangeType range = get_range_type();
    int decision = -1;
    if (range == E_RangeAfter)
        decision = seed.get_end().is_ok() ? (kind == E_OffsetDuration || kind == E_OffsetTime ? kind : 0) : 3;
    else if (range == E_RangeBefore)
        decision = seed.get_start().is_ok() ? (kind == E_OffsetDuration || kind == E_OffsetTime ? kind : 1) : 3;
    // A rule with its start before the due date has the due date at the end of the slot.
    const WZDate due = range == E_RangeBefore ? seed.get_end() : seed.get_start();
    const WZDateDetails details(due, WZDate::C_OriginalTime);
    const WZDuration t(details.m_hour * 3600L + details.m_minute * 60L + details.m_second);
    auto fit_time = [&]() {
        if (m_at.size() == 1 && m_at[0] != t)
            changed = true;
        if (!checkOnly)
            m_at = {t};
    };
    if (m_type == E_Days) {
        if (m_at.size() > 1 || !due.is_ok())
            return false;
        fit_time();
    } else if (m_type >= E_Weeks && m_type <= E_Years) {
        // Several times or several days can stay as long as the other list has at most one entry:
        // that one is fitted and the longer list is left alone.
        if ((m_at.size() > 1 && m_days.size() > 1) || !due.is_ok())
            return false;
        if (m_at.size() <= 1)
            fit_time();
        if (m_days.size() <= 1) {
            // The same codes, counted from 0, that month_day() and from_yearday() read: 3 June
            // gives 2 for a monthly and 1102 for a yearly rule.
            const int value = m_type == E_Weeks    ? details.m_dayWeek
                              : m_type == E_Months ? details.m_dayMonth
                                                   : to_yearday(details.m_dayMonth, details.m_month);
            if (m_days.size() == 1 && m_days[0] != value)
                changed = true;
            if (!checkOnly)
                m_days = {value};
        }
    } else {
        return false;
    }
    // 3 marks a slot whose other end is missing.
    if (decision == 3) {
        if (!checkOnly)
            set_offset_blank();
    } else if (decision == E_OffsetTime && seed.is_ok()) {
        const WZDate& otherEnd = range == E_RangeAfter ? seed.get_end() : seed.get_start();
        const WZDateDetails o(otherEnd, WZDate::C_OriginalTime);
        const WZDuration t2(o.m_hour * 3600L + o.m_minute * 60L + o.m_second);
        const int wholeDays = static_cast<int>((seed.get_end() - seed.get_start()).get_days());
        if (length != t2 || days != wholeDays)
            changed = true;
        if (!checkOnly)
            set_offset_time(t2, wholeDays);
    } else if (decision == E_OffsetDuration && seed.is_ok()) {
        const WZDuration seedLength = seed.get_end() - seed.get_start();
        if (length != seedLength)
            changed = true;
        if (!checkOnly)
            set_offset_duration(seedLength);
    }
    return checkOnly ? changed : true;
}

// ---------------------------------------------------------------- English text

std::string to_count(int n, const std::string& unit)
{
    // 1 gives "Every day" and 3 gives "Every 3 days"; the plural just adds an "s", which suits
    // day, week, month and year.
    if (n == 1)
        return "Every " + unit;
    return "Every " + std::to_string(n) + " " + unit + "s";
}

std::string WZDateRepeat::time_of_day_text(const WZDuration& time) const
{
    // Goes through a date, the start of today plus the time, so that the text follows the date
    // formatting of "%t".
    return (U::start_day(U::now()) + time).to_string("%t");
}

// Joins count, days, times and the work-day note in that order. The parts at and work bring their
// own leading blank, so an empty one leaves no gap in the sentence. A rule at day level shows no
// times even when m_at holds some.
std::string WZDateRepeat::to_natural(const WZRepeatConfig* config) const
{
    std::string at;
    if (get_level_type() != E_LevelDays) {
        for (const WZDuration& time : m_at)
            wz_add_csv_entry(at, time_of_day_text(time));
        if (!at.empty())
            at = " at " + at;
    }
    const std::string work = workday_to_natural(false, config);
    switch (m_type) {
    case E_HMS:
        return "Every " + WZDuration(static_cast<long>(m_interval)).to_string(false);
    case E_Days:
        return to_count(m_interval, "day") + at + work;
    case E_Weeks:
    case E_Months:
    case E_Years: {
        const char* unit = m_type == E_Weeks ? "week" : m_type == E_Months ? "month" : "year";
        std::string text = to_count(m_interval, unit);
        if (!m_days.empty())
            text += " on " + get_days_str();
        return text + at + work;
    }
    case E_Expression:
        return m_exp;
    case E_SetDates: {
        std::string dates;
        for (const WZDate& date : m_set)
            wz_add_csv_entry(dates, date.to_string("%C"));
        return "On " + dates;
    }
    case E_Choice:
        return "When I Choose.";
    case E_NoRepeat:
        break;
    }
    return C_WZEmptyString;
}

// Without a configuration the text is empty, as the type's name comes from there. The short form
// starts with a blank because to_natural() appends it to a sentence; the other form stands alone.
std::string WZDateRepeat::workday_to_natural(bool sentence, const WZRepeatConfig* config) const
{
    const std::pair<E_WorkdayType, int> work = get_workday();
    if (work.first == E_WorkNone || config == nullptr)
        return C_WZEmptyString;
    const std::string name = work.second == -1 ? "work" : workday_tag(config);
    switch (work.first) {
    case E_WorkNext:
        return sentence ? "Next " + name + " day." : " on next " + name + " day";
    case E_WorkOnly:
        return sentence ? "Only on " + name + " days." : " only on " + name + " days";
    case E_WorkIfAvailable:
        return sentence ? "If " + name + " days available." : " if " + name + " days available";
    case E_WorkNone:
        break;
    }
    return C_WZEmptyString;
}

std::string WZDateRepeat::offset_to_natural() const
{
    if (m_type == E_NoRepeat || m_type == E_Choice)
        return C_WZEmptyString;
    // Comes before the range test, since an expression rule shows its end expression whatever the
    // range type is.
    if (m_type == E_Expression)
        return m_offsetExp;
    const E_RangeType range = get_range_type();
    if (range == E_RangeDue)
        return C_WZEmptyString;
    const bool after = range == E_RangeAfter;
    WZDuration length;
    int days = 0;
    switch (get_offset_details(length, days)) {
    case E_OffsetDuration:
        return length.to_string_day(false) + (after ? " after start." : " before end.");
    case E_OffsetTime: {
        const std::string time = time_of_day_text(length);
        if (days == 0)
            return (after ? "At " : "Due date at ") + time;
        const std::string count = days == 1 ? "1 day " : std::to_string(days) + " days ";
        return count + (after ? "after at " : "before at ") + time;
    }
    case E_OffsetLastRepeat:
        return "End of last repeat.";
    case E_OffsetNone:
        return C_WZEmptyString;
    case E_OffsetExpr:
        return m_offsetExp;
    }
    return C_WZEmptyString;
}

// The capital letter goes to whichever part comes first, so "From", "To" or "Excluding" can each
// open the text.
std::string WZDateRepeat::range_to_string(bool withExclusions) const
{
    std::string text;
    if (m_begin.is_ok())
        text = "From " + m_begin.to_string("%C");
    if (m_end.is_ok())
        text += (text.empty() ? "To " : " to ") + m_end.to_string("%C");
    if (withExclusions) {
        const std::string excluded = get_exclude_string();
        if (!excluded.empty())
            text += (text.empty() ? "Excluding " : " excluding ") + excluded;
    }
    return text;
}

std::string WZDateRepeat::get_exclude_string() const
{
    std::string text;
    for (int i = 0; i < m_exclude.size(); ++i) {
        const std::string start = m_exclude[i].m_date.get_start().to_string("%E");
        const std::string end = m_exclude[i].m_date.get_end().to_string("%E");
        if (i > 0)
            text += ",";
        // A range within one day has the same text for both ends and is shown once.
        text += start == end ? start : start + "-" + end;
    }
    return text;
}

// For weeks, months and years this is the bare list, before which to_natural() puts " on "; for
// set dates the text brings its own "On ". Weekday codes outside 0 to 6 have no name and are
// skipped.
std::string WZDateRepeat::get_days_str() const
{
    std::string text;
    switch (m_type) {
    case E_Weeks:
        for (int day : m_days) {
            if (day >= 0 && day <= 6)
                wz_add_csv_entry(text, wzlocale()->weekday_name(day, true));
        }
        return text;
    case E_Months:
        for (int day : m_days)
            wz_add_csv_entry(text, monthday_to_string(day));
        return text;
    case E_Years:
        for (int day : m_days)
            wz_add_csv_entry(text, yearday_to_string(day));
        return text;
    case E_SetDates:
        for (const WZDate& date : m_set)
            wz_add_csv_entry(text, date.to_string("%C"));
        return "On " + text;
    default:
        break;
    }
    return text;
}

// Puts into words what month_day() computes. Code 52 splits into n = 1 and weekday 2, so the
// ordinal of 2 and Tuesday; n = 5 reads "last". Plain codes count from 0, hence the + 1, while
// negative codes already count from -1 for the last day.
std::string WZDateRepeat::monthday_to_string(int code) const
{
    if (code > 39) {
        int n = 0;
        int weekday = 0;
        from_weekday_of_month(code, n, weekday);
        const std::string ordinal = n == 5 ? "last"
                                           : WZLocale::get_ordinal(clamp_to_int(static_cast<int64_t>(n) + 1), true);
        return ordinal + " " + wzlocale()->weekday_name(weekday, false);
    }
    if (code < 0)
        return WZLocale::get_ordinal(code, true);
    return WZLocale::get_ordinal(code + 1, true);
}

// 1102 splits into month 5 and day 2 and shows 3 with the name of June; 5123 is weekday 3 in week
// 12 counted from 0, shown as week 13. A weekday of the month is left to monthday_to_string().
std::string WZDateRepeat::yearday_to_string(int code) const
{
    int first = 0;
    int second = 0;
    if (from_yearday(code, first, second))
        return wzlocale()->weekday_name(first, false) + " week " + std::to_string(static_cast<int64_t>(second) + 1);
    const std::string month = wzlocale()->month_name(first, true);
    if (second > 39)
        return monthday_to_string(second) + " in " + month;
    if (second < 0)
        return WZLocale::get_ordinal(second, true) + " day in " + month;
    return std::to_string(second + 1) + "-" + month;
}

// Empty for the types without a calendar unit, the seconds rule included.
std::string WZDateRepeat::get_interval_unit() const
{
    const char* unit = m_type == E_Days     ? "day"
                       : m_type == E_Weeks  ? "week"
                       : m_type == E_Months ? "month"
                       : m_type == E_Years  ? "year"
                                            : nullptr;
    if (unit == nullptr)
        return C_WZEmptyString;
    return std::string(unit) + (m_interval == 1 ? "" : "s");
}

// The position of a label is its id and has to equal the E_RepeatType value, so a new type needs
// its label at the matching place and a higher loop bound.
WZIdString WZDateRepeat::get_types()
{
    static const char* const labels[] = {"Not repeating", "H/M/S",      "Days",      "Weeks", "Months",
                                         "Years",         "Expression", "Set Dates", "Choice"};
    WZIdString types;
    for (int i = 0; i < 9; ++i)
        types.add(WZId(i, -1, -1), labels[i]);
    return types;
}

// For weeks, months and plain years the ids are the codes m_days holds. With weeks set, the years
// list has week indexes from 0 to 52 instead, which to_weekday_of_year() still has to combine with
// a weekday. The plain years list offers just the days the rule already has.
WZIdString WZDateRepeat::get_days_options(E_RepeatType type, bool weeks) const
{
    WZIdString options;
    switch (type) {
    case E_Weeks: {
        const int first = wzlocale()->get_firstday();
        for (int i = 0; i < 7; ++i) {
            const int day = (first + i) % 7;
            options.add(WZId(day, -1, -1), wzlocale()->weekday_name(day, true));
        }
        break;
    }
    case E_Months:
        for (int n = 1; n <= 31; ++n)
            options.add(WZId(n - 1, -1, -1), WZLocale::get_ordinal(n, true));
        // Days counted from the end; the list offers the last five, although month_day() accepts
        // codes down to -31.
        for (int n = -1; n >= -5; --n)
            options.add(WZId(n, -1, -1), WZLocale::get_ordinal(n, true));
        // First to fifth and last for seven weekdays, 42 codes between 40 and 96.
        for (int n = 0; n <= 5; ++n) {
            for (int weekday = 0; weekday < 7; ++weekday) {
                const int code = to_weekday_of_month(n, weekday);
                options.add(WZId(code, -1, -1), monthday_to_string(code));
            }
        }
        break;
    case E_Years:
        if (weeks) {
            for (int k = 0; k <= 52; ++k)
                options.add(WZId(k, -1, -1), "Week " + std::to_string(k + 1));
        } else {
            for (int code : m_days)
                options.add(WZId(code, -1, -1), yearday_to_string(code));
        }
        break;
    case E_SetDates:
        for (const WZDate& date : m_set)
            options.add(date.to_id(), date.to_string("%C"));
        break;
    default:
        break;
    }
    return options;
}
