/*
 * Colours a table entry by comparing its number with two optional limits and keeps the smallest
 * and largest numbers met. WZTable calls process on the stored cell, so the colour lands in the
 * table itself. The records only widen: a number that is later overwritten in the table still
 * counts.
 */
#include "LibMarkup/table/wzdatahandlerrange.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDate/date/wzlocale.h"
#include "LibMarkup/table/wztableentry.h"

#include <cctype>
#include <ostream>

const double WZDataHandlerRange::C_NoRange = -999999.0;

WZDataHandlerRange::WZDataHandlerRange(double minimum, double maximum)
{
    set_defaults();
    m_minimum = minimum;
    m_maximum = maximum;
}

WZDataHandlerRange::WZDataHandlerRange(const WZDataHandlerRange& other) = default;

WZDataHandlerRange::~WZDataHandlerRange() = default;

WZDataHandlerRange& WZDataHandlerRange::operator=(const WZDataHandlerRange& other) = default;

bool WZDataHandlerRange::operator==(const WZDataHandlerRange& other) const
{
    // The records take part, so two handlers with the same limits differ once they have seen
    // different numbers.
    return WZDataHandler::operator==(other) && m_minimum == other.m_minimum && m_maximum == other.m_maximum
           && m_recordedMin == other.m_recordedMin && m_recordedMax == other.m_recordedMax
           && m_recorded == other.m_recorded;
}

void WZDataHandlerRange::set_defaults()
{
    m_minimum = C_NoRange;
    m_maximum = C_NoRange;
    m_recordedMin = 1e11;
    m_recordedMax = -1e11;
    m_recorded = false;
}

void WZDataHandlerRange::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDataHandlerRange", os, indent);
    d.add_entry("m_minimum", wz_double_to_string(m_minimum, "%g"));
    d.add_entry("m_maximum", wz_double_to_string(m_maximum, "%g"));
    d.add_entry("m_recordedMin", wz_double_to_string(m_recordedMin, "%g"));
    d.add_entry("m_recordedMax", wz_double_to_string(m_recordedMax, "%g"));
    d.write_heading("Base Class");
    WZDataHandler::dump(d.get_stream(), d.get_indent() + 1);
}

void WZDataHandlerRange::process(WZTableEntry& entry)
{
    const std::string& text = entry.get_text();
    if (text.empty())
        return;
    // The cast is needed because isdigit is undefined for negative char values. Texts such as "+5"
    // or ".5" stop here.
    if (!std::isdigit(static_cast<unsigned char>(text[0])) && text[0] != '-')
        return;
    const double value = wzlocale()->to_double(text);
    // The limits themselves count as within: with 10 and 20, 9 turns light blue, 10 and 20 light
    // green, 21 light red.
    if (m_minimum != C_NoRange && m_minimum > value)
        entry.set_colour(WZColour(80, 80, 100, 100));
    else if (m_maximum != C_NoRange && value > m_maximum)
        entry.set_colour(WZColour(100, 80, 80, 100));
    else
        entry.set_colour(WZColour(80, 100, 80, 100));
    // The first number sets both records whatever their starting values, so a first 3e11 becomes
    // the minimum too. The flag must therefore be set after both tests.
    if (!m_recorded || value > m_recordedMax)
        m_recordedMax = value;
    if (!m_recorded || m_recordedMin > value)
        m_recordedMin = value;
    m_recorded = true;
}

std::ostream& operator<<(std::ostream& os, const WZDataHandlerRange& handler)
{
    handler.dump(os, 0);
    return os;
}
