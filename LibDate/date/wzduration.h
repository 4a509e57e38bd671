#pragma once

#include <iosfwd>
#include <string>

// A signed length of time held as days, seconds within the day and
// microseconds. After normalisation the three parts carry the same sign:
// the seconds take the sign of the days when the days are not 0, the
// microseconds the sign of the seconds when the seconds are not 0 (so
// 1 day, 0 s, -500000 us stays as it is: a day less half a second).
// A day is always 86400 seconds; durations know no calendar or zone.
//
// Stored form (operator<< / operator>>): "%08ld%08ld@" of days and seconds,
// or "%08ld%08ld%06d@" when there are microseconds.
class WZDuration
{
public:
    static const WZDuration C_Zero;

    WZDuration(long seconds = 0);
    WZDuration(long days, long seconds, int micro);
    WZDuration(const WZDuration& other);
    virtual ~WZDuration();

    WZDuration& operator=(const WZDuration& other);
    void set_defaults(bool base = true);
    void set_duration(long days, long seconds, int micro);

    long get_days() const { return m_days; }
    long get_seconds() const { return m_seconds; }
    int get_micro() const { return m_micro; }

    // Order and equality by the whole length, whatever form the parts have.
    bool operator==(const WZDuration& other) const;
    bool operator!=(const WZDuration& other) const;
    bool operator<(const WZDuration& other) const;
    bool operator<=(const WZDuration& other) const;
    bool operator>(const WZDuration& other) const;
    bool operator>=(const WZDuration& other) const;
    // Comparisons with a number of seconds compare with WZDuration(seconds).
    bool operator==(long seconds) const;
    bool operator<(long seconds) const;
    bool operator>(long seconds) const;

    WZDuration operator+(const WZDuration& other) const;
    WZDuration operator-(const WZDuration& other) const;
    WZDuration& operator+=(const WZDuration& other);
    WZDuration& operator-=(const WZDuration& other);
    WZDuration operator*(double factor) const;
    // Quotient of the two lengths in days; 0 when the divisor is zero.
    double operator/(const WZDuration& other) const;

    double get_as_days() const;
    // Days x 24 plus the seconds part to the nearest hour (a half hour rounds up).
    long get_as_hours() const;
    long get_as_seconds() const;
    double get_as_dseconds() const;
    void get_breakdown(int& days, int& hours, int& minutes, int& seconds, int& micro) const;

    // "hh:mm", "hh:mm:ss" or "hh:mm:ss.uuuuuu"; the hours include 24 per day.
    std::string to_string(bool withSeconds) const;
    // As to_string, preceded by "1 day " or "<n> days " for whole days.
    std::string to_string_day(bool withSeconds) const;
    // Reads typed duration text ("1:30", "90 min", "1.5h", "2d"); text without
    // any number gives defaultSeconds. Always true.
    bool from_string(const std::string& text, long defaultSeconds);

    virtual void dump(std::ostream& out, int indent) const;

private:
    long m_days;
    long m_seconds;
    int m_micro;
};

std::ostream& operator<<(std::ostream& out, const WZDuration& duration);
std::istream& operator>>(std::istream& in, WZDuration& duration);

// whole = value truncated toward zero; part = (fraction x factor + 0.5)
// truncated, stored only when above 0.
void set_2_part(double value, int& whole, int& part, int factor);

// Reads a stored value's run of digits and of the extra characters; '@' ends
// the run and is consumed, any other character is left in the stream. The
// end of the input ends the run without failing the stream.
std::string read_stored_run(std::istream& in, const char* extra);
