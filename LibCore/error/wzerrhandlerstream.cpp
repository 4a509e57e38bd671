/*
 * Prints the user text of an offered record, without its system text, location or time. The stream
 * is held by reference, so it must outlive the handler and its copies.
 */
#include "LibCore/error/wzerrhandlerstream.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

WZErrHandlerStream::WZErrHandlerStream(std::ostream& stream, bool immediate, bool intermediate, bool delayed,
                                       bool manageDeletion)
    : WZErrHandler(immediate, intermediate, delayed, manageDeletion)
    , m_stream(stream)
{
}

WZErrHandlerStream::WZErrHandlerStream(const WZErrHandlerStream& other)
    : WZErrHandler(other)
    , m_stream(other.m_stream)
{
}

WZErrHandlerStream::~WZErrHandlerStream() = default;

WZErrHandlerStream& WZErrHandlerStream::operator=(const WZErrHandlerStream& other)
{
    WZErrHandler::operator=(other);
    return *this;
}

bool WZErrHandlerStream::operator==(const WZErrHandlerStream& other) const
{
    // The stream takes no part: handlers with equal flags are equal even if they write to
    // different streams.
    return WZErrHandler::operator==(other);
}

void WZErrHandlerStream::set_defaults(bool withBase)
{
    if (withBase)
        WZErrHandler::set_defaults(true);
}

std::ostream& WZErrHandlerStream::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZErrHandlerStream", os, indent);
    dump.write_heading("Base Class", -1);
    WZErrHandler::dump(dump.get_stream(), dump.get_indent() + 1);
    return os;
}

int WZErrHandlerStream::handle(WZErrDetails& record)
{
    // Flushed at once, since an immediate handler runs before the action of the severity, which at
    // fatal severity aborts the process by default.
    m_stream << record.get_details(WZErrAspectUser) << '\n' << std::flush;
    return record.get_value();
}
