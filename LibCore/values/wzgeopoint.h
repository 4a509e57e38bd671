#pragma once

#include <iosfwd>
#include <string>

class WZIdString;

// A geographic position: latitude and longitude in decimal degrees (north
// and east positive), an altitude in metres and a blank flag for "no
// position". No range is enforced. Its text follows the locale's
// latitude/longitude format (0 to 5) with the altitude in the locale's
// altitude unit; its stored form is "lat:lon:alt:" (":::" when blank).
class WZGeoPoint
{
public:
    static const WZGeoPoint C_Blank;
    static const char C_Sep;

    WZGeoPoint();
    WZGeoPoint(double latitude, double longitude, double altitude);
    WZGeoPoint(const WZGeoPoint& other);
    // The defaults, then from_string.
    explicit WZGeoPoint(const std::string& text);
    virtual ~WZGeoPoint();

    WZGeoPoint& operator=(const WZGeoPoint& other);
    bool operator==(const WZGeoPoint& other) const;
    bool operator!=(const WZGeoPoint& other) const;
    void set_defaults(bool base = true);

    double get_latitude() const { return m_latitude; }
    double get_longitude() const { return m_longitude; }
    double get_altitude() const { return m_altitude; }
    bool is_blank() const { return m_blank; }
    // Each stores one value and clears the blank flag.
    void set_latitude(double value);
    void set_longitude(double value);
    void set_altitude(double value);
    void set_zero();
    void set_blank();

    // "" for a blank position; else latitude, ", ", longitude and, when the
    // altitude is not 0, ", " and the altitude with its unit.
    std::string to_string() const;
    // Reads "lat, lon[, altitude [unit]]" in any of the six formats; fewer
    // than two parts make the position blank.
    void from_string(const std::string& text);

    // The six format names, ids (code, -1, -1).
    static WZIdString get_formats();

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    double m_latitude;
    double m_longitude;
    double m_altitude;
    bool m_blank;
};

// One coordinate in the locale's format; `latitude` picks N/S over E/W.
std::string value_to_string(double value, bool latitude);
// The number in the printf format with trailing zeros (and a then trailing
// decimal point) removed.
std::string strip_zero(double value, const std::string& format);
// One coordinate in any format: degrees, minutes and seconds separated by
// blanks; a sign, or an S or W word, makes it negative.
double parse_part(const std::string& text);

std::ostream& operator<<(std::ostream& os, const WZGeoPoint& point);
std::istream& operator>>(std::istream& is, WZGeoPoint& point);
