#include "LibCore/log/wzlog.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include <unistd.h>

const std::string WZLog::C_LogDir = "logs";
const std::string WZLog::C_LogSuffix = ".log";

namespace {

std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// A log is for its owner alone, as the configuration file is: made with
// read and write for the owner only.
const unsigned int C_LogMode = 0600;

} // namespace

WZLog::WZLog()
{
    set_defaults();
}

WZLog::WZLog(const WZLog&)
    : WZSingleton<WZLog>()
{
    set_defaults();
}

WZLog::~WZLog() = default;

WZLog& WZLog::operator=(const WZLog&)
{
    return *this;
}

bool WZLog::operator==(const WZLog&) const
{
    return true;
}

void WZLog::set_defaults(bool)
{
    // Without the folder each log line is lost quietly, as a log's are.
    (void)wz_create_dir(wzapplication()->get_cache_dir() + "/" + C_LogDir, true, /*durable=*/false);
    m_rotatedLogs.clear();
    m_rotateStart = WZDateUtils::now();
}

std::string WZLog::get_log_path(const std::string& name)
{
    return wzapplication()->get_cache_dir() + "/" + C_LogDir + "/" + name + C_LogSuffix;
}

int WZLog::log(const std::string& name, const std::string& text)
{
    const WZDate now = WZDateUtils::now();
    if (m_rotateStart + WZDuration(C_RotatePeriod) < now) {
        m_rotateStart = now;
        m_rotatedLogs.clear();
    }
    if (std::find(m_rotatedLogs.begin(), m_rotatedLogs.end(), name) == m_rotatedLogs.end()) {
        // A trim that could not be written leaves the log whole and is
        // tried again on the next entry; the entry is written all the same.
        if (rotate(name) == WZErrC_ok)
            m_rotatedLogs.push_back(name);
    }
    const std::string path = get_log_path(name);
    // The entry goes in whole or not at all; a failure (a log that cannot
    // be made, a full disk) is reported to the caller and stops nothing.
    std::string failure;
    if (wz_append_file_quietly(path, now.to_string("%D %T") + ": " + text + "\n", C_LogMode, &failure))
        return WZErrC_ok;
    if (failure.rfind("Could not create", 0) == 0)
        return wzwarnuser(WZErrC_FileCreate, wzlocation(__FILE__, __LINE__), "Could not open the log file %s",
                          path.c_str());
    return wzwarnuser(WZErrC_FileWrite, wzlocation(__FILE__, __LINE__), "Could not write to the log file %s",
                      path.c_str());
}

int WZLog::rotate(const std::string& name)
{
    const std::string path = get_log_path(name);
    // A log that is there but cannot be read is left as it is: rewriting it
    // from nothing would lose it.
    const bool present = ::access(path.c_str(), F_OK) == 0;
    std::string before;
    unsigned int mode = 0;
    if (present && !wz_read_file_quietly(path, before, mode))
        return WZErrC_FileOpen;
    std::vector<std::string> lines;
    std::istringstream split(before);
    std::string line;
    while (std::getline(split, line))
        lines.push_back(line);
    if (lines.size() > static_cast<size_t>(C_KeepLines))
        lines.erase(lines.begin(), lines.end() - C_KeepLines);
    std::string text;
    for (const std::string& kept : lines)
        text += kept + "\n";
    // Most logs are short and already as a trim would leave them: they are
    // not written again (each rewrite waits for the disk, at every start).
    // A missing log is made empty by the append that makes any log.
    if (text == before) {
        if (present)
            return WZErrC_ok;
        return wz_append_file_quietly(path, std::string(), C_LogMode) ? WZErrC_ok : WZErrC_FileWrite;
    }
    // Through the durable write, so that a kill or a full disk during the
    // trim leaves the whole earlier log; quietly, since logging never
    // raises. A new log is its owner's alone.
    WZWriteOptions options;
    options.mode = C_LogMode;
    return wz_write_file_quietly(path, text, options) ? WZErrC_ok : WZErrC_FileWrite;
}

std::string WZLog::read(const std::string& name) const
{
    const std::vector<std::string> lines = read_lines(get_log_path(name));
    std::string text;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        text += *it + "\n";
    return text;
}

std::ostream& WZLog::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZLog", os, indent);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZLog& log)
{
    return log.dump(os, 0);
}

WZLog* wzlog()
{
    if (!WZSingleton<WZLog>::get_instance())
        WZSingleton<WZLog>::register_instance(new WZLog(), true);
    return WZSingleton<WZLog>::get_instance();
}
