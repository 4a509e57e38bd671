/*
 * Works on a span between two dates, either of which may be unset. Comparing, joining, cutting and
 * widening spans all work directly on the two ends, and an empty result is a slot whose ends are
 * equal. The containment test includes both ends, while overlap tests are strict, so slots that
 * only touch do not overlap. The rest turns slots into text and back: a compact form of whole
 * days, and a stream form in which the character after the start tells how the end is given.
 */
#include "LibDate/date/wzdateslot.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateutils.h"

#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

const WZDateSlot WZDateSlot::C_Blank(WZDate::E_Blank);

WZDateSlot::WZDateSlot()
{
    set_defaults();
}

WZDateSlot::WZDateSlot(WZDate::E_DateInit init)
    : m_start(init)
    , m_end(init)
{
}

WZDateSlot::WZDateSlot(const WZDate& date)
    : m_start(date)
    , m_end(date)
{
}

WZDateSlot::WZDateSlot(const WZDate& start, const WZDate& end, bool order)
    : m_start(start)
    , m_end(end)
{
    // Without order, reversed ends are kept as given. With it, a later start is swapped to the
    // end.
    if (order && m_start > m_end)
        std::swap(m_start, m_end);
}

WZDateSlot::WZDateSlot(const WZDateSlot& other) = default;

WZDateSlot::~WZDateSlot() = default;

WZDateSlot& WZDateSlot::operator=(const WZDateSlot& other) = default;

void WZDateSlot::set_defaults()
{
    // A default slot is therefore invalid, not blank; C_Blank is the constant for the blank state.
    set_invalid();
}

void WZDateSlot::set_invalid()
{
    m_start.set_invalid();
    m_end.set_invalid();
}

void WZDateSlot::set_blank()
{
    m_start.set_blank();
    m_end.set_blank();
}

void WZDateSlot::set_zero()
{
    m_start.set_zero();
    m_end.set_zero();
}

bool WZDateSlot::is_ok() const
{
    return m_start.is_ok() && m_end.is_ok();
}

void WZDateSlot::correct()
{
    // Copies the one usable date over the other. When both or neither are ok, nothing changes.
    if (m_start.is_ok() && !m_end.is_ok())
        m_end = m_start;
    else if (!m_start.is_ok() && m_end.is_ok())
        m_start = m_end;
}

void WZDateSlot::set_timezone(int code)
{
    m_start.set_timezone(code);
    m_end.set_timezone(code);
}

void WZDateSlot::ignore_zone()
{
    m_start = WZDateUtils::ignore_zone(m_start);
    m_end = WZDateUtils::ignore_zone(m_end);
}

void WZDateSlot::extend(const WZDate& date)
{
    // On an unset slot the first date becomes both start and end, as the code then falls through
    // to the last line. Later dates move one end outwards, and a date already inside changes
    // nothing.
    if (!m_start.is_ok())
        m_start = date;
    if (m_end.is_ok()) {
        if (!date.is_ok())
            return;
        if (date < m_start) {
            m_start = date;
            return;
        }
        if (!(date > m_end))
            return;
    }
    m_end = date;
}

bool WZDateSlot::operator==(const WZDateSlot& other) const
{
    return m_start == other.m_start && m_end == other.m_end;
}

bool WZDateSlot::operator!=(const WZDateSlot& other) const
{
    return !(*this == other);
}

bool WZDateSlot::operator<(const WZDateSlot& other) const
{
    // Ordered by start, with the end deciding between slots that start together.
    return m_start == other.m_start ? m_end < other.m_end : m_start < other.m_start;
}

bool WZDateSlot::operator>(const WZDateSlot& other) const
{
    return m_start == other.m_start ? m_end > other.m_end : m_start > other.m_start;
}

bool compare_wzdateslots(const WZDateSlot& a, const WZDateSlot& b)
{
    return a < b;
}

bool WZDateSlot::within(const WZDate& date) const
{
    return m_start <= date && date <= m_end;
}

double WZDateSlot::withinRange(const WZDate& date, const WZDateSlot& slot)
{
    const WZDuration length = slot.m_end - slot.m_start;
    // Guards the division below, which would otherwise divide by zero for an empty slot.
    if (length == WZDuration::C_Zero)
        return 0.0;
    // 0 at the start and 1 at the end; a date six hours into a one-day slot gives 0.25. Dates
    // outside give values below 0 or above 1, as nothing is clamped.
    return (date - slot.m_start).get_as_days() / length.get_as_days();
}

bool WZDateSlot::intersects(const WZDateSlot& a, const WZDateSlot& b)
{
    // Strict on both sides: 9:00 to 10:00 and 10:00 to 11:00 do not intersect.
    return a.m_start < b.m_end && a.m_end > b.m_start;
}

bool WZDateSlot::intersection(const WZDateSlot& a, const WZDateSlot& b, WZDateSlot& out)
{
    // Set before the test, so a false result still leaves an empty slot at a's start. Because of
    // this early write, out must not be the same object as a or b.
    out = WZDateSlot(a.m_start);
    if (!intersects(a, b))
        return false;
    // Takes the later start and the earlier end: 9:00 to 12:00 with 11:00 to 14:00 gives 11:00 to
    // 12:00.
    if (a.m_start > b.m_start) {
        out.m_start = a.m_start;
        out.m_end = a.m_end < b.m_end ? a.m_end : b.m_end;
    } else {
        out.m_start = b.m_start;
        out.m_end = b.m_end < a.m_end ? b.m_end : a.m_end;
    }
    return true;
}

bool WZDateSlot::merge(WZDateSlot& a, WZDateSlot& b, bool keepDuration)
{
    // Touching slots do merge, unlike in intersects(). When there is a gap, both slots stay as
    // they are.
    if (a.m_start > b.m_end || a.m_end < b.m_start)
        return false;
    if (keepDuration) {
        // Adds the two lengths, so overlapping time counts twice: 9:00 to 11:00 and 10:00 to 12:00
        // become 9:00 to 13:00, where the plain union ends at 12:00. The sum must be taken before
        // a is overwritten.
        const WZDuration length = (a.m_end - a.m_start) + (b.m_end - b.m_start);
        const WZDate start = b.m_start < a.m_start ? b.m_start : a.m_start;
        a = WZDateSlot(start, start + length, false);
    } else {
        if (b.m_start < a.m_start)
            a.m_start = b.m_start;
        if (b.m_end > a.m_end)
            a.m_end = b.m_end.is_ok() ? b.m_end : a.m_start;
    }
    // The second slot is emptied at the merged end rather than left with its old span.
    b = WZDateSlot(a.m_end);
    return true;
}

// Returns the span that covers both slots, gaps included, passing over ends of b that are not ok.
WZDateSlot WZDateSlot::expand(const WZDateSlot& a, const WZDateSlot& b)
{
    WZDateSlot r(a);
    if (b.m_start.is_ok() && (!a.m_start.is_ok() || b.m_start < a.m_start)) {
        // Possible when a has an end but no usable start. If a ends on day 5 and b runs from day 8
        // to day 10, this step gives 5 to 8, and the step for b's end then gives 5 to 10.
        if (b.m_start > r.m_end) {
            r.m_start = r.m_end;
            r.m_end = b.m_start;
        } else {
            r.m_start = b.m_start;
        }
    }
    if (b.m_end.is_ok() && (!a.m_end.is_ok() || b.m_end > a.m_end)) {
        // Compared with r, not a, because the step above may already have moved the start.
        if (b.m_end < r.m_start) {
            r.m_end = r.m_start;
            r.m_start = b.m_end;
        } else {
            r.m_end = b.m_end;
        }
    }
    return r;
}

// Cuts b out of a. What is left stays in a, the part cut out goes to removed, and after is used
// only when b splits a in two.
bool WZDateSlot::subtract(WZDateSlot& a, const WZDateSlot& b, WZDateSlot& removed, WZDateSlot& after)
{
    // These hold when there is no overlap: both outputs are empty slots and a is unchanged.
    after = WZDateSlot(a.m_end);
    removed = WZDateSlot(b.m_start);
    if (!(a.m_start < b.m_end) || !(a.m_end > b.m_start))
        return false;
    const bool startsLater = b.m_start > a.m_start;
    const bool endsEarlier = b.m_end < a.m_end;
    if (startsLater && endsEarlier) {
        // From 9:00 to 17:00 minus 12:00 to 13:00, a keeps 9:00 to 12:00 and after gets 13:00 to
        // 17:00. a has to be assigned last, since the other results are built from its old end.
        after = WZDateSlot(b.m_end, a.m_end, true);
        removed = b;
        a = WZDateSlot(a.m_start, b.m_start, true);
    } else if (startsLater) {
        removed = WZDateSlot(b.m_start, a.m_end, true);
        after = WZDateSlot(a.m_end);
        a = WZDateSlot(a.m_start, b.m_start, true);
    } else if (endsEarlier) {
        removed = WZDateSlot(a.m_start, b.m_end, true);
        after = WZDateSlot(a.m_end);
        // Only the back part is left here, and it stays in a, not in after.
        a = WZDateSlot(b.m_end, a.m_end, true);
    } else {
        removed = a;
        after = WZDateSlot(a.m_end);
        // b covers all of a, so a shrinks to an empty slot at its own start.
        a = WZDateSlot(a.m_start);
    }
    return true;
}

std::vector<WZDateSlot> WZDateSlot::slot_series(const WZDate& from, const WZDate& to, int period)
{
    std::vector<WZDateSlot> series;
    WZDate cursor;
    // Period 0 means days, 1 weeks and 2 months; other values give an empty series. The first slot
    // begins at the start of the period containing from, so it can begin before from.
    switch (period) {
    case 0:
        cursor = WZDateUtils::start_day(from);
        break;
    case 1:
        cursor = WZDateUtils::start_week(from);
        break;
    case 2:
        cursor = WZDateUtils::start_month(from);
        break;
    default:
        return series;
    }
    // The date to is exclusive for starts, but the last slot is not cut and can run past it.
    while (cursor < to) {
        WZDateDetails details(cursor, WZDate::C_OriginalTime);
        details.m_hour = 0;
        details.m_minute = 0;
        // One second before midnight of the next period, with the fields carried over by get_date.
        // For a month slot starting on 1 March this gives 31 March 23:59:59, and adding one second
        // below makes the next slot start exactly on 1 April.
        details.m_second = -1;
        if (period == 0)
            details.m_dayMonth += 1;
        else if (period == 1)
            details.m_dayMonth += 7;
        else
            details.m_month += 1;
        const WZDate end = details.get_date(WZDate::C_OriginalTime);
        series.emplace_back(cursor, end, true);
        cursor = end + WZDuration(1);
    }
    return series;
}

std::string WZDateSlot::to_string(const std::string& format) const
{
    std::string text = m_start.to_string(format);
    // A slot whose end is unset or equal to its start is written as a single date.
    if (m_end != m_start && m_end.is_ok()) {
        const bool sameDay = WZDateUtils::start_day(m_start) == WZDateUtils::start_day(m_end);
        text += " to " + m_end.to_string(format == "%C" && sameDay ? "%t" : format);
    }
    return text;
}

std::string WZDateSlot::to_compact_string() const
{
    // A slot with only one usable end is written as that one day.
    if (!m_start.is_ok())
        return m_end.is_ok() ? m_end.to_string("%Y%m%d") : std::string();
    std::string text = m_start.to_string("%Y%m%d");
    if (m_end.is_ok()) {
        const std::string end = m_end.to_string("%Y%m%d");
        // Two different days give 16 digits, such as "2024030120240305"; a slot within one day
        // gives 8. The time of day is not written.
        if (end != text)
            text += end;
    }
    return text;
}

int get_int(const std::string& text, int pos, int len, int defaultValue)
{
    // The default covers only a position outside the text. A length reaching past the end is cut
    // short by substr.
    if (pos < 0 || static_cast<size_t>(pos) >= text.size())
        return defaultValue;
    return wz_text_to_integer<int>(std::string_view(text).substr(static_cast<size_t>(pos), static_cast<size_t>(len)));
}

bool WZDateSlot::from_compact_string(const std::string& text)
{
    if (text.size() <= 7)
        return false;
    auto day_of = [&](int offset) {
        // Starts from the present moment, so the time of day is arbitrary until start_day and
        // end_day replace it below. Month and day are lowered by 1 because the fields count from
        // 0.
        WZDateDetails details(WZDateUtils::now(), WZDate::C_OriginalTime);
        details.m_year = get_int(text, offset, 4, 0);
        details.m_month = get_int(text, offset + 4, 2, 0) - 1;
        details.m_dayMonth = get_int(text, offset + 6, 2, 0) - 1;
        return details.get_date(WZDate::C_OriginalTime);
    };
    const WZDate first = day_of(0);
    // Only a text of exactly 16 characters has a second date; with other lengths from 8 up, the
    // first eight characters give the whole slot.
    const WZDate second = text.size() == 16 ? day_of(8) : first;
    // Works on a copy, so a refused text leaves this slot unchanged.
    WZDateSlot read(*this);
    read.m_start = WZDateUtils::start_day(first);
    read.m_end = WZDateUtils::end_day(second);
    // Month and day fields carry over into the year: a day past the year
    // 9999 (or before the year 0) would be written with a year of another
    // width, which reads back as another day. Such a slot is not taken.
    const std::string written = read.to_compact_string();
    // For "99991301" month 13 carries over to January 10000, which is written with nine digits and
    // is refused here.
    if ((written.size() != 8 && written.size() != 16) || written.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *this = read;
    return true;
}

void WZDateSlot::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDateSlot", out, indent);
    dump.add_entry("m_start", m_start.to_string(""));
    dump.add_entry("m_end", m_end.to_string(""));
}

std::ostream& operator<<(std::ostream& out, const WZDateSlot& slot)
{
    // '&' stands for an end equal to the start and '=' comes before a separate end; operator>> and
    // the fast readers below depend on these characters.
    out << slot.m_start;
    if (slot.m_start == slot.m_end)
        return out << '&';
    return out << '=' << slot.m_end;
}

namespace {

// One date of a written slot (size bytes at text): the common form at once,
// other texts of digits as the stored-text reader reads them. False, the
// date untouched, for a text that is not all digits.
bool read_slot_date(const char* text, size_t size, WZDate& date)
{
    if (wzdate_parse_written(text, size, date))
        return true;
    if (!wzdate_all_digits(text, size))
        return false;
    wzdate_parse_stored(text, size, date);
    return true;
}

// The slot as every save writes it, "start&" or "start=end", each date of
// 21 or 27 digits: where the stream reader's scan would stop is known from
// the length, so the dates are read at once, straight into the slot (the
// end first, so that a start that cannot be read leaves the slot as it
// was). False, the slot untouched, for any other text.
bool read_written_slot(WZDateSlot& value, const char* text, size_t size)
{
    // The size is tested before the character, so the separator is never looked up past the end of
    // the text.
    const size_t startSize = size > 21 && (text[21] == '&' || text[21] == '=')   ? 21
                             : size > 27 && (text[27] == '&' || text[27] == '=') ? 27
                                                                                 : 0;
    if (startSize == 0)
        return false;
    const size_t endSize = size - startSize - 1;
    if (text[startSize] == '&') {
        // Nothing may follow the '&'; otherwise the text is left to the general scan in fast_read.
        if (endSize != 0 || !read_slot_date(text, startSize, value.m_start))
            return false;
        value.m_end = value.m_start;
        return true;
    }
    if (endSize != 21 && endSize != 27)
        return false;
    WZDate end = value.m_end;
    if (!read_slot_date(text + startSize + 1, endSize, end) || !read_slot_date(text, startSize, value.m_start))
        return false;
    value.m_end = end;
    return true;
}

} // namespace

template <>
bool wzsrl_detail::fast_read<WZDateSlot>(WZDateSlot& value, const char* text, size_t size)
{
    if (read_written_slot(value, text, size))
        return true;
    // The stream reader takes the start's digits and '-' up to the
    // separator, then the end's up to the next other character.
    const auto dateEnd = [&](size_t from) {
        size_t at = from;
        while (at < size && ((text[at] >= '0' && text[at] <= '9') || text[at] == '-'))
            ++at;
        return at;
    };
    const size_t separator = dateEnd(0);
    // The "+seconds" form understood by operator>> is not handled here, nor is text containing a
    // quote. The slot has not been touched at this point.
    if (separator >= size || (text[separator] != '=' && text[separator] != '&')
        || std::memchr(text, '"', size) != nullptr)
        return false;
    // Reads into copies and sets both dates only at the end. With '&' the end is simply the start
    // just read.
    WZDate start = value.get_start();
    wzdate_parse_stored(text, separator, start);
    WZDate end = start;
    if (text[separator] == '=') {
        end = value.get_end();
        wzdate_parse_stored(text + separator + 1, dateEnd(separator + 1) - separator - 1, end);
    }
    value.set_start(start);
    value.set_end(end);
    return true;
}

std::istream& operator>>(std::istream& in, WZDateSlot& slot)
{
    in >> slot.m_start;
    // At the end of the input get() returns no separator, so a lone date reaches the last branch
    // and sets failbit, with the start already read.
    const int c = in.get();
    if (c == '=') {
        in >> slot.m_end;
    } else if (c == '&') {
        slot.m_end = slot.m_start;
    } else if (c == '+') {
        long seconds = 0;
        in >> seconds;
        // "+3600" puts the end one hour after the start. A negative count puts it before the
        // start, which is why the ends may then be swapped.
        slot.m_end = slot.m_start + WZDuration(seconds);
        if (slot.m_start > slot.m_end)
            std::swap(slot.m_start, slot.m_end);
    } else {
        in.setstate(std::ios::failbit);
    }
    return in;
}
