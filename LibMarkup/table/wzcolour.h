#pragma once

#include <ostream>
#include <string>

// A colour as four percentages (0 none, 100 full), not clamped: red,
// green, blue and opacity. The default is opaque black.
class WZColour
{
public:
    WZColour(double red = 0, double green = 0, double blue = 0, double opacity = 100);
    // Plain member copies: cells are copied by the hundred thousand.
    WZColour(const WZColour& other) = default;
    virtual ~WZColour();
    WZColour& operator=(const WZColour& other) = default;
    bool operator==(const WZColour& other) const;
    bool operator!=(const WZColour& other) const { return !(*this == other); }
    void set_defaults();

    void set_rgb(double red, double green, double blue, double opacity);
    double get_red() const { return m_red; }
    double get_green() const { return m_green; }
    double get_blue() const { return m_blue; }
    double get_opacity() const { return m_opacity; }

    // "#RRGGBB" of the whole parts of 255 x percentage / 100.
    std::string to_string() const;
    // Black on a background whose green is above 75 or whose red, green
    // and blue add up to 150 or more; white otherwise.
    static WZColour get_foreground(const WZColour& background);

    virtual void dump(std::ostream& os, int indent) const;

private:
    double m_red;
    double m_green;
    double m_blue;
    double m_opacity;
};

std::ostream& operator<<(std::ostream& os, const WZColour& colour);
