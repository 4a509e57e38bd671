#include "LibCore/error/wzerrhandlerlogfile.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"

#include <fstream>
#include <sstream>
#include <vector>

const char* const WZErrHandlerLogfile::C_Separator = "==================";

WZErrHandlerLogfile::WZErrHandlerLogfile(const std::string& logName, bool immediate, bool intermediate, bool delayed,
                                         bool manageDeletion)
    : WZErrHandler(immediate, intermediate, delayed, manageDeletion)
    , m_logName(logName)
    , m_firstWrite(true)
{
}

WZErrHandlerLogfile::WZErrHandlerLogfile(const WZErrHandlerLogfile& other)
    : WZErrHandler(other)
    , m_firstWrite(true)
{
    set_defaults(false);
    *this = other;
}

WZErrHandlerLogfile::~WZErrHandlerLogfile() = default;

WZErrHandlerLogfile& WZErrHandlerLogfile::operator=(const WZErrHandlerLogfile& other)
{
    WZErrHandler::operator=(other);
    m_logName = other.m_logName;
    return *this;
}

bool WZErrHandlerLogfile::operator==(const WZErrHandlerLogfile& other) const
{
    return WZErrHandler::operator==(other) && m_logName == other.m_logName;
}

void WZErrHandlerLogfile::set_defaults(bool withBase)
{
    if (withBase)
        WZErrHandler::set_defaults(true);
    m_logName.clear();
}

std::ostream& WZErrHandlerLogfile::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZErrHandlerLogfile", os, indent);
    dump.add_entry("m_logName", m_logName, -1);
    dump.write();
    WZErrHandler::dump(dump.get_stream(), dump.get_indent() + 1);
    return os;
}

int WZErrHandlerLogfile::handle(WZErrDetails& record)
{
    if (m_firstWrite) {
        // Once per run: keep only the last C_KeepLines lines of the log,
        // through the durable write, so that a kill or a full disk during
        // the trim leaves the whole earlier log. Quietly: a handler that
        // raised would be offered its own failure.
        std::ifstream in(m_logName);
        if (in.is_open()) {
            std::vector<std::string> lines;
            std::string line;
            while (std::getline(in, line))
                lines.push_back(line);
            const bool whole = !in.bad();
            in.close();
            if (whole && lines.size() > static_cast<size_t>(C_KeepLines)) {
                std::string text;
                for (auto kept = lines.end() - C_KeepLines; kept != lines.end(); ++kept)
                    text += *kept + '\n';
                (void)wz_write_file_quietly(m_logName, text); // untrimmed, the log is only longer
            }
        }
    }
    if (record.get_severity() != WZErrSeverityWarnUser) {
        std::ostringstream entry;
        if (m_firstWrite)
            entry << C_Separator << '\n';
        entry << record;
        // Made for its owner alone, whatever the umask allows others. An
        // entry that did not reach the file whole (a full disk) is cut off
        // again and leaves the run's first pass, trim and separator, to the
        // next record.
        if (!wz_append_file_quietly(m_logName, entry.str(), 0600))
            return record.get_value();
    }
    m_firstWrite = false;
    return record.get_value();
}

int WZErrHandlerLogfile::log(WZErrDetails& record)
{
    handle(record);
    return WZErrC_okHandled;
}
