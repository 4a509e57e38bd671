/*
 * Keeps the title and image strings of a report source and supplies a base report that yields
 * nothing, for derived classes to override.
 */
#include "LibDate/calendar/wzcalendarreporter.h"

#include "LibCore/diagnostics/wzdump.h"

#include <ostream>

WZCalendarReporter::WZCalendarReporter()
{
    set_defaults(false);
}

WZCalendarReporter::WZCalendarReporter(const std::string& title, const std::string& image)
{
    set_defaults(false);
    m_title = title;
    m_image = image;
}

WZCalendarReporter::WZCalendarReporter(const WZCalendarReporter& other) = default;
WZCalendarReporter::~WZCalendarReporter() = default;
WZCalendarReporter& WZCalendarReporter::operator=(const WZCalendarReporter& other) = default;

// Looks at the two strings alone, so reporters of different derived classes with the same title
// and image count as equal.
bool WZCalendarReporter::operator==(const WZCalendarReporter& other) const
{
    return m_title == other.m_title && m_image == other.m_image;
}

void WZCalendarReporter::set_defaults(bool)
{
    m_title.clear();
    m_image.clear();
}

// Null is a regular answer here, so a caller has to test the result before using it.
WZMarkupElement* WZCalendarReporter::generate_report(const WZDateSlot&, int) const
{
    return nullptr;
}

void WZCalendarReporter::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZCalendarReporter", out, indent);
    dump.add_entry("m_title", m_title);
    dump.add_entry("m_image", m_image);
}

std::ostream& operator<<(std::ostream& out, const WZCalendarReporter& reporter)
{
    reporter.dump(out, 0);
    return out;
}
