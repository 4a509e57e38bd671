/*
 * Stores a colour as four percentages, writes it as a hexadecimal string and picks black or white
 * text for a given background.
 */
#include "LibMarkup/table/wzcolour.h"

#include "LibCore/diagnostics/wzdump.h"

#include <cstdio>

WZColour::WZColour(double red, double green, double blue, double opacity)
{
    set_defaults();
    set_rgb(red, green, blue, opacity);
}

WZColour::~WZColour() = default;

bool WZColour::operator==(const WZColour& other) const
{
    // The doubles are compared exactly, without a tolerance.
    return m_red == other.m_red && m_green == other.m_green && m_blue == other.m_blue && m_opacity == other.m_opacity;
}

void WZColour::set_defaults()
{
    set_rgb(0, 0, 0, 100);
}

void WZColour::set_rgb(double red, double green, double blue, double opacity)
{
    m_red = red;
    m_green = green;
    m_blue = blue;
    m_opacity = opacity;
}

std::string WZColour::to_string() const
{
    char text[32];
    // The fraction is cut, not rounded: 50 gives 127.5, then 127, then 7F. With 32-bit integers a
    // field takes at most eight digits, so the text fits in 26 bytes.
    std::snprintf(text, sizeof(text), "#%02X%02X%02X", static_cast<unsigned>(static_cast<int>(255 * m_red / 100)),
                  static_cast<unsigned>(static_cast<int>(255 * m_green / 100)),
                  static_cast<unsigned>(static_cast<int>(255 * m_blue / 100)));
    return text;
}

WZColour WZColour::get_foreground(const WZColour& background)
{
    // Green is tested first and alone is enough for black. Otherwise the sum decides: 60, 40, 40
    // adds up to 140 and gives white, while 0, 70, 80 reaches 150 and gives black.
    if (background.m_green > 75)
        return WZColour(0, 0, 0, 100);
    if (background.m_green + background.m_red + background.m_blue < 150)
        return WZColour(100, 100, 100, 100);
    return WZColour(0, 0, 0, 100);
}

void WZColour::dump(std::ostream& os, int indent) const
{
    WZDump d("WZColour", os, indent);
    d.add_entry("m_red", std::to_string(m_red));
    d.add_entry("m_green", std::to_string(m_green));
    d.add_entry("m_blue", std::to_string(m_blue));
    d.add_entry("m_opacity", std::to_string(m_opacity));
}

std::ostream& operator<<(std::ostream& os, const WZColour& colour)
{
    colour.dump(os, 0);
    return os;
}
