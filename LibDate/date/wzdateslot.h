#pragma once

#include "LibDate/date/wzdate.h"

#include <iosfwd>
#include <string>
#include <vector>

// A stretch of time between two dates, with the slot algebra (overlap,
// intersection, merging, widening, subtraction, series of periods).
//
// Stored form: the start's stored form, then "&" when the end equals the
// start, else "=" and the end's stored form. Reading also accepts the start,
// "+" and a number of seconds.
class WZDateSlot
{
public:
    static const WZDateSlot C_Blank;

    WZDateSlot();
    explicit WZDateSlot(WZDate::E_DateInit init);
    explicit WZDateSlot(const WZDate& date);
    WZDateSlot(const WZDate& start, const WZDate& end, bool order);
    WZDateSlot(const WZDateSlot& other);
    virtual ~WZDateSlot();

    WZDateSlot& operator=(const WZDateSlot& other);

    void set_defaults();
    void set_invalid();
    void set_blank();
    void set_zero();
    bool is_ok() const;
    void correct();
    void set_timezone(int code);
    void ignore_zone();
    void extend(const WZDate& date);

    const WZDate& get_start() const { return m_start; }
    const WZDate& get_end() const { return m_end; }
    void set_start(const WZDate& date) { m_start = date; }
    void set_end(const WZDate& date) { m_end = date; }

    bool operator==(const WZDateSlot& other) const;
    bool operator!=(const WZDateSlot& other) const;
    bool operator<(const WZDateSlot& other) const;
    bool operator>(const WZDateSlot& other) const;
    bool within(const WZDate& date) const;
    // Where the date lies in the slot: 0 at the start, 1 at the end.
    static double withinRange(const WZDate& date, const WZDateSlot& slot);

    static bool intersects(const WZDateSlot& a, const WZDateSlot& b);
    static bool intersection(const WZDateSlot& a, const WZDateSlot& b, WZDateSlot& out);
    static bool merge(WZDateSlot& a, WZDateSlot& b, bool keepDuration);
    static WZDateSlot expand(const WZDateSlot& a, const WZDateSlot& b);
    static bool subtract(WZDateSlot& a, const WZDateSlot& b, WZDateSlot& removed, WZDateSlot& after);
    // period 0 days, 1 weeks, 2 months.
    static std::vector<WZDateSlot> slot_series(const WZDate& from, const WZDate& to, int period);

    std::string to_string(const std::string& format) const;
    std::string to_compact_string() const;
    bool from_compact_string(const std::string& text);

    virtual void dump(std::ostream& out, int indent) const;

    WZDate m_start;
    WZDate m_end;
};

// A stored slot member ("start=end" or "start&") is read from its value text
// without a stream; other forms go to the stream reader.
namespace wzsrl_detail {
template <>
bool fast_read<WZDateSlot>(WZDateSlot& value, const char* text, size_t size);
}

std::ostream& operator<<(std::ostream& out, const WZDateSlot& slot);
std::istream& operator>>(std::istream& in, WZDateSlot& slot);

bool compare_wzdateslots(const WZDateSlot& a, const WZDateSlot& b);
int get_int(const std::string& text, int pos, int len, int defaultValue);
