/*
 * Holds a geographic position and converts it between numbers, display text in the locale's
 * format, and a colon-separated stream form. Display text is built one coordinate at a time by
 * value_to_string, and from_string splits it at commas and hands each coordinate to parse_part,
 * which accepts every format without asking the locale. Only the altitude depends on the locale's
 * unit in both directions. A separate flag tells "no position" from the real position 0, 0, 0, and
 * storing any single value clears it.
 */
#include "LibCore/values/wzgeopoint.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibCore/values/wzidstring.h"
#include "LibCore/values/wzunits.h"
#include "LibDate/date/wzlocale.h"
#include "LibObject/object/wzid.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

const WZGeoPoint WZGeoPoint::C_Blank;
const char WZGeoPoint::C_Sep = ':';

namespace {

// The index is the format code that value_to_string switches on, so the order here and the cases
// there must stay in step.
const char* const C_FormatNames[] = {
    "+/-D.nnn, +/-D.nnn",       "D.nnn N/S, D.nnn E/W",       "+/-D M.nnn, +/-D M.nnn",
    "D M.nnn N/S, D M.nnn E/W", "+/-D M S.nnn, +/-D M S.nnn", "D M S.nnn N/S, D M S.nnn E/W",
};

} // namespace

WZGeoPoint::WZGeoPoint()
{
    set_defaults();
}

WZGeoPoint::WZGeoPoint(double latitude, double longitude, double altitude)
    : m_latitude(latitude)
    , m_longitude(longitude)
    , m_altitude(altitude)
    , m_blank(false)
{
}

WZGeoPoint::WZGeoPoint(const WZGeoPoint& other)
{
    set_defaults();
    *this = other;
}

WZGeoPoint::WZGeoPoint(const std::string& text)
{
    // Needed before parsing, because from_string leaves the altitude untouched when the text has
    // only two parts.
    set_defaults();
    from_string(text);
}

WZGeoPoint::~WZGeoPoint() = default;

WZGeoPoint& WZGeoPoint::operator=(const WZGeoPoint& other)
{
    m_latitude = other.m_latitude;
    m_longitude = other.m_longitude;
    m_altitude = other.m_altitude;
    m_blank = other.m_blank;
    return *this;
}

bool WZGeoPoint::operator==(const WZGeoPoint& other) const
{
    // The flag is compared too, so a blank position differs from one set by set_zero although all
    // three numbers match.
    return m_latitude == other.m_latitude && m_longitude == other.m_longitude && m_altitude == other.m_altitude
           && m_blank == other.m_blank;
}

bool WZGeoPoint::operator!=(const WZGeoPoint& other) const
{
    return !(*this == other);
}

void WZGeoPoint::set_defaults(bool)
{
    set_blank();
}

void WZGeoPoint::set_latitude(double value)
{
    m_latitude = value;
    m_blank = false;
}

void WZGeoPoint::set_longitude(double value)
{
    m_longitude = value;
    m_blank = false;
}

void WZGeoPoint::set_altitude(double value)
{
    m_altitude = value;
    m_blank = false;
}

void WZGeoPoint::set_zero()
{
    m_latitude = 0;
    m_longitude = 0;
    m_altitude = 0;
    m_blank = false;
}

// The numbers are zeroed along with the flag, so any two blank positions compare equal whatever
// they held before.
void WZGeoPoint::set_blank()
{
    m_latitude = 0;
    m_longitude = 0;
    m_altitude = 0;
    m_blank = true;
}

std::string strip_zero(double value, const std::string& format)
{
    // The formatter always writes "." as its decimal point, so that is what
    // is looked for, whatever the locale's separator.
    std::string text = wz_double_to_string(value, format);
    // Without a decimal point the zeros are significant: "100" must not shrink to "1". With one,
    // "12.500" becomes "12.5" and "45.000" becomes "45".
    if (text.find('.') == std::string::npos)
        return text;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::string value_to_string(double value, bool latitude)
{
    int format = wzlocale()->get_latlonformat();
    // Any code outside 0 to 4 falls to the default case below, degrees, minutes and seconds with a
    // hemisphere letter.
    if (format < 0 || format > 4)
        format = 5;
    const bool negative = value < 0;
    const double sign = negative ? -1.0 : 1.0;
    const std::string hemisphere = latitude ? (negative ? " S" : " N") : (negative ? " W" : " E");
    // The split works on the magnitude, since floor rounds towards minus infinity and would turn
    // -12.5125 into -13 degrees. With 12.5125 it gives 12 degrees and 30.75 minutes, then 30 whole
    // minutes and 45 seconds. As a latitude of -12.5125 that reads "12 30 45 S" in the default
    // format.
    const double a = std::fabs(value);
    const double degrees = std::floor(a);
    const double minutes = (a - degrees) * 60;
    const double wholeMinutes = std::floor(minutes);
    const double seconds = (minutes - wholeMinutes) * 60;

    switch (format) {
    case 0:
        return strip_zero(value, "%.9f");
    case 1:
        return strip_zero(a, "%.9f") + hemisphere;
    case 2:
        // Only the degrees carry the sign; parse_part applies it to the whole value when reading
        // back.
        return wz_double_to_string(sign * degrees, "%.0f") + " " + strip_zero(minutes, "%.6f");
    case 3:
        return wz_double_to_string(degrees, "%.0f") + " " + strip_zero(minutes, "%.6f") + hemisphere;
    case 4:
        return wz_double_to_string(sign * degrees, "%.0f") + " " + wz_double_to_string(wholeMinutes, "%.0f") + " "
               + strip_zero(seconds, "%.3f");
    default:
        return wz_double_to_string(degrees, "%.0f") + " " + wz_double_to_string(wholeMinutes, "%.0f") + " "
               + strip_zero(seconds, "%.3f") + hemisphere;
    }
}

double parse_part(const std::string& text)
{
    const std::vector<std::string> tokens = wz_tokenise(text, ' ');
    bool negative = false;
    std::vector<std::string> numbers;
    // The words are walked from last to first and each number is inserted at the front, so numbers
    // ends up in reading order: degrees, minutes, seconds.
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        const std::string token = wz_clean_string(*it, true, true, true, true);
        // Repeated blanks or a blank after the comma can leave empty words, and token[0] below
        // needs at least one character.
        if (token.empty())
            continue;
        if (wz_is_ascii_letter(token[0])) {
            const char ch = token[0];
            // Only the first letter counts, so "South" works like "S". Any other word, such as N
            // or E, is skipped and leaves the sign alone.
            if (ch == 'S' || ch == 's' || ch == 'W' || ch == 'w')
                negative = true;
            continue;
        }
        numbers.insert(numbers.begin(), token);
    }
    if (numbers.empty())
        return 0;
    double degrees = wz_string_to_double(numbers[0], 0.0);
    // The character test catches "-0 30", where the degrees are minus zero and so not less than 0;
    // the result is -0.5. A minus together with S or W sets the same flag and does not cancel out.
    if (degrees < 0 || numbers[0][0] == '-') {
        negative = true;
        degrees = std::fabs(degrees);
    }
    double result = degrees;
    const double divisors[] = {60.0, 3600.0};
    // Numbers after the third are ignored. For "12 30 45 S" the sum is 12 + 30/60 + 45/3600 =
    // 12.5125, returned as -12.5125.
    for (size_t i = 1; i < numbers.size() && i <= 2; ++i) {
        double part = wz_string_to_double(numbers[i], 0.0);
        if (part < 0) {
            negative = true;
            part = -part;
        }
        result += part / divisors[i - 1];
    }
    return negative ? -result : result;
}

std::string WZGeoPoint::to_string() const
{
    if (m_blank)
        return "";
    std::string text = value_to_string(m_latitude, true) + ", " + value_to_string(m_longitude, false);
    // An altitude of exactly 0 is left out of the text, so it cannot be told there from one that
    // was never given.
    if (m_altitude != 0) {
        const int unit = wzlocale()->get_altunits();
        text += ", " + WZUnits::to_text(m_altitude, unit, -1, false, false) + " " + WZUnits::get_unit_name(unit);
    }
    return text;
}

void WZGeoPoint::from_string(const std::string& text)
{
    // Commas separate the parts, so a coordinate itself must use "." as its decimal point, as
    // strip_zero's output does.
    const std::vector<std::string> parts = wz_tokenise(text, ',');
    if (parts.size() < 2) {
        set_blank();
        return;
    }
    m_latitude = parse_part(parts[0]);
    m_longitude = parse_part(parts[1]);
    if (parts.size() > 2) {
        // The altitude is everything after the second comma: the locale may
        // write it with a decimal comma or comma group separators.
        const size_t first = text.find(',');
        const size_t second = text.find(',', first + 1);
        std::string rest = text.substr(second + 1);
        const size_t start = rest.find_first_not_of(' ');
        // When only blanks follow the comma, start is npos, and substr would throw for it; an
        // empty string is passed on instead.
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        m_altitude = WZUnits::from_text(rest, wzlocale()->get_altunits(), false);
    }
    m_blank = false;
}

WZIdString WZGeoPoint::get_formats()
{
    WZIdString list;
    for (int code = 0; code < 6; ++code)
        list.add(WZId(code, -1, -1), C_FormatNames[code]);
    return list;
}

std::ostream& WZGeoPoint::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZGeoPoint", os, indent);
    const struct
    {
        const char* name;
        double value;
    } values[] = {{"m_latitude", m_latitude}, {"m_longitude", m_longitude}, {"m_altitude", m_altitude}};
    for (const auto& value : values) {
        std::ostringstream text;
        text << value.value;
        dumper.add_entry(value.name, text.str());
    }
    dumper.add_entry("m_blank", wz_bool_to_string(m_blank));
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZGeoPoint& point)
{
    // Writes three separators with nothing between them, which the reader recognises as blank; a
    // zero position is written "0:0:0:" and stays distinct.
    if (point.is_blank())
        return os << WZGeoPoint::C_Sep << WZGeoPoint::C_Sep << WZGeoPoint::C_Sep;
    return os << point.get_latitude() << WZGeoPoint::C_Sep << point.get_longitude() << WZGeoPoint::C_Sep
              << point.get_altitude() << WZGeoPoint::C_Sep;
}

std::istream& operator>>(std::istream& is, WZGeoPoint& point)
{
    std::string fields[3];
    int field = 0;
    char ch;
    // Reading stops right after the third separator, so whatever follows in the stream is left for
    // the next reader. get() is used because it does not skip whitespace, which lets a line end
    // close the record early.
    while (field < 3 && is.get(ch)) {
        if (ch == '\n')
            break;
        if (ch == WZGeoPoint::C_Sep)
            ++field;
        else
            fields[field] += ch;
    }
    // Must come before the setters, as each of them clears the blank flag.
    if (fields[0].empty() && fields[1].empty() && fields[2].empty()) {
        point.set_defaults(true);
        return is;
    }
    point.set_latitude(wz_string_to_double(fields[0], 0.0));
    point.set_longitude(wz_string_to_double(fields[1], 0.0));
    point.set_altitude(wz_string_to_double(fields[2], 0.0));
    return is;
}
