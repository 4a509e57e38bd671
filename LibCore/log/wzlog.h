#pragma once

#include "LibCore/ptrarray/wzsingleton.h"
#include "LibDate/date/wzdate.h"

#include <iosfwd>
#include <string>
#include <vector>

// Small text logs kept by name: one file "<cache>/logs/<name>.log" per log,
// one entry per line stamped with the local date and time ("%D %T", ": ",
// the text). A log is cut to its last 1000 lines on its first write in each
// period of 30 minutes, and reads back newest line first. Each call opens
// and closes the file itself; no lock is taken.
class WZLog : public WZSingleton<WZLog>
{
public:
    static const std::string C_LogDir;
    static const std::string C_LogSuffix;
    static const int C_KeepLines = 1000;
    static const long C_RotatePeriod = 1800;

    // Creates the logs folder (raising its failure) and starts a period.
    WZLog();
    WZLog(const WZLog& other);
    ~WZLog() override;

    // Copies nothing.
    WZLog& operator=(const WZLog& other);
    bool operator==(const WZLog& other) const;
    void set_defaults(bool base = true);

    // The cache folder, "/logs/", the name (unchanged) and ".log".
    static std::string get_log_path(const std::string& name);

    // Appends one entry, trimming the log first on its first write in the
    // period (a trim that fails is tried again on the next entry); a file
    // that cannot be opened is a warn-user error, returned.
    int log(const std::string& name, const std::string& text);
    // Cuts the log down to its last 1000 lines (creating it when missing),
    // replacing it through the durable write. Raises nothing: WZErrC_ok, or
    // the bare code WZErrC_FileOpen (the log cannot be read) or
    // WZErrC_FileWrite (the trimmed log cannot be written); the log is then
    // left as it was.
    int rotate(const std::string& name);
    // The whole log with its lines in reverse order, each followed by a
    // newline; "" when it cannot be read.
    std::string read(const std::string& name) const;

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    std::vector<std::string> m_rotatedLogs;
    WZDate m_rotateStart;
};

// The named-log registry, created and owned on first use.
WZLog* wzlog();

std::ostream& operator<<(std::ostream& os, const WZLog& log);
