/*
 * Carries one error report from where it is raised to where it is written: code, severity, time,
 * location, extra values and a text for each of two aspects, system and user. Code and severity
 * can also travel packed in a single integer, which the compute functions build and take apart.
 * The stream operator writes a log entry as one line, and looks up any other report's code in the
 * registry to print its name and description.
 */
#include "LibCore/error/wzerrdetails.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDate/date/wzdateutils.h"

#include <sstream>

// get_details() returns a reference, so its fallback must outlive the call.
const std::string WZErrDetails::C_EmptyString;

WZErrDetails::WZErrDetails()
{
    set_defaults();
}

WZErrDetails::WZErrDetails(const WZErrDetails& other)
{
    set_defaults();
    *this = other;
}

WZErrDetails::~WZErrDetails() = default;

WZErrDetails& WZErrDetails::operator=(const WZErrDetails& other)
{
    m_details = other.m_details;
    m_code = other.m_code;
    m_severity = other.m_severity;
    m_time = other.m_time;
    m_location = other.m_location;
    m_extra = other.m_extra;
    return *this;
}

bool WZErrDetails::operator==(const WZErrDetails& other) const
{
    return m_code == other.m_code && m_severity == other.m_severity && !(m_time != other.m_time)
           && m_location == other.m_location && m_extra == other.m_extra && m_details == other.m_details;
}

void WZErrDetails::set_defaults()
{
    // Both slots must exist at all times, because the aspects System and User index this vector
    // directly and without a check.
    m_details.assign(2, std::string());
    m_code = 0; // WZErrC_ok
    m_severity = WZErrSeverityLog;
    m_time = WZDateUtils::unow();
    m_location.clear();
    m_extra.clear();
}

int WZErrDetails::compute_combination(int code, int severity)
{
    // Code 12 with severity 3 gives 300012. The code must stay within 0 to 99999, or it spills
    // into the severity: code 100005 with severity 1 gives 200005, which reads back as severity 2,
    // code 5.
    return code + severity * 100000;
}

int WZErrDetails::compute_severity(int value)
{
    // The unsigned comparison rejects negative values as well, since they become very large; what
    // remains holds severities 0 to 4. 300012 gives 3.
    return static_cast<unsigned int>(value) <= 499999u ? value / 100000 : 0;
}

int WZErrDetails::compute_code(int value)
{
    // 300012 gives back 12. A value out of range gives -1, because 0 would read as success.
    return static_cast<unsigned int>(value) <= 499999u ? value % 100000 : -1;
}

int WZErrDetails::get_value() const
{
    return compute_combination(m_code, m_severity);
}

// Setting Both writes the same text to each slot. An aspect that is none of the three changes
// nothing.
void WZErrDetails::set_details(const std::string& text, WZErrAspect aspect)
{
    if (aspect == WZErrAspectSystem || aspect == WZErrAspectUser) {
        m_details[aspect] = text;
    } else if (aspect == WZErrAspectBoth) {
        m_details[WZErrAspectSystem] = text;
        m_details[WZErrAspectUser] = text;
    }
}

void WZErrDetails::append_details(const std::string& text, WZErrAspect aspect)
{
    if (aspect == WZErrAspectSystem || aspect == WZErrAspectUser) {
        m_details[aspect] += text;
    } else if (aspect == WZErrAspectBoth) {
        m_details[WZErrAspectSystem] += text;
        m_details[WZErrAspectUser] += text;
    }
}

const std::string& WZErrDetails::get_details(WZErrAspect aspect) const
{
    if (aspect == WZErrAspectSystem || aspect == WZErrAspectUser)
        return m_details[aspect];
    return C_EmptyString;
}

void WZErrDetails::append_location(const std::string& location)
{
    m_location += ", ";
    m_location += location;
}

void WZErrDetails::append_extra(const std::string& key, const std::string& value)
{
    // The separator goes only between pairs, so file=a and line=7 give "file: a, line: 7".
    if (!m_extra.empty())
        m_extra += ", ";
    m_extra += key;
    m_extra += ": ";
    m_extra += value;
}

// Only the texts are joined, aspect by aspect; code, severity, time, location and extra stay those
// of the left side.
WZErrDetails& WZErrDetails::operator+=(const WZErrDetails& other)
{
    m_details[WZErrAspectSystem] += other.m_details[WZErrAspectSystem];
    m_details[WZErrAspectUser] += other.m_details[WZErrAspectUser];
    return *this;
}

std::ostream& WZErrDetails::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZErrDetails", os, indent);
    dump.add_entry("m_code", wz_int_to_string(m_code, ""), -1);
    dump.add_entry("m_severity", wz_int_to_string(m_severity, ""), -1);
    for (size_t i = 0; i < m_details.size(); ++i)
        dump.add_entry("m_details", m_details[i], static_cast<int>(i));
    dump.add_entry("m_location", m_location, -1);
    dump.add_entry("m_extra", m_extra, -1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZErrDetails& details)
{
    const std::string time = details.get_time().to_string("%D %H:%M:%U");
    // A log entry returns here, before the registry is asked, and shows only the system text.
    if (details.get_severity() == WZErrSeverityLog) {
        os << "Log: " << time << ":" << details.get_location() << ":" << details.get_details(WZErrAspectSystem) << '\n'
           << std::flush;
        return os;
    }
    const WZErrCode& code = get_wzerror()->get_code(details.get_code());
    os << " WZError Code (" << code.get_name() << ") at " << time << '\n' << std::flush;
    os << "  \"" << code.get_description() << "\"" << '\n' << std::flush;
    // The loop relies on System and User being neighbouring values, in that order. An empty text
    // is skipped, so a report may show one aspect or none.
    for (int aspect = WZErrAspectSystem; aspect <= WZErrAspectUser; ++aspect) {
        const std::string& text = details.get_details(static_cast<WZErrAspect>(aspect));
        if (!text.empty())
            os << "  Aspect " << aspect << ": " << text << '\n' << std::flush;
    }
    os << "  Location: " << details.get_location() << '\n' << std::flush;
    os << "  Extra: " << details.get_extra() << '\n' << std::flush;
    return os;
}
