/*
 * Turns an invalid-parameter warning meant for the user into a message followed by the usage text,
 * and prints it if a stream was given. Other errors pass through handle() unchanged.
 */
#include "LibCore/param/wzparamerrhandler.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"

// The stream is borrowed: it is not deleted here, copies of the handler share it, and it must
// outlive them. Null means that nothing is printed.
WZParamErrHandler::WZParamErrHandler(const std::string& usage, std::ostream* stream, bool immediate, bool intermediate,
                                     bool delayed, bool manage_deletion)
    : WZErrHandler(immediate, intermediate, delayed, manage_deletion)
    , m_stream(stream)
    , m_usage(usage)
{
}

WZParamErrHandler::WZParamErrHandler(const WZParamErrHandler& other)
    : WZErrHandler(other)
    , m_stream(other.m_stream)
    , m_usage(other.m_usage)
{
}

WZParamErrHandler::~WZParamErrHandler() = default;

WZParamErrHandler& WZParamErrHandler::operator=(const WZParamErrHandler& other)
{
    WZErrHandler::operator=(other);
    m_stream = other.m_stream;
    m_usage = other.m_usage;
    return *this;
}

bool WZParamErrHandler::operator==(const WZParamErrHandler& other) const
{
    return WZErrHandler::operator==(other) && m_stream == other.m_stream && m_usage == other.m_usage;
}

// The usage text and the stream are kept; only the base class is reset, and only on request.
void WZParamErrHandler::set_defaults(bool bases)
{
    if (bases)
        WZErrHandler::set_defaults(true);
}

std::ostream& WZParamErrHandler::dump(std::ostream& os, int indent) const
{
    WZDump d("WZParamErrHandler", os, indent);
    d.add_entry("m_usage", m_usage);
    d.write_heading("Base Class");
    WZErrHandler::dump(d.get_stream(), d.get_indent() + 1);
    return os;
}

int WZParamErrHandler::handle(WZErrDetails& details)
{
    // Both severity and code must match; otherwise the original value is returned, so the error
    // stays unhandled here.
    if (details.get_severity() != WZErrSeverityWarnUser || details.get_code() != WZParam::WZErrC_ParamInvalid)
        return details.get_value();
    // The usage text is stored as it is, never read as a format.
    const std::string text = wzuserinfo_get() + "\n\n" + m_usage;
    // The global error object and the details passed in get the same text, so later readers of
    // either see the usage too.
    get_wzerror()->set_details(text, WZErrAspectUser);
    details.set_details(text, WZErrAspectUser);
    if (m_stream)
        *m_stream << "Error: " << details.get_details(WZErrAspectUser) << std::flush;
    // Reported as handled even when there was no stream to print to.
    return WZErrC_okHandled;
}
