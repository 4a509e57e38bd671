#pragma once

#include "LibCore/error/wzerrhandler.h"

#include <string>

// Keeps the error log: every record offered (severity 1 excepted) is
// appended in its text form. The first pass of a run cuts the file to its
// last 100 lines and writes a separator line of 18 '=' before its entry.
class WZErrHandlerLogfile : public WZErrHandler
{
public:
    WZErrHandlerLogfile(const std::string& logName, bool immediate, bool intermediate, bool delayed,
                        bool manageDeletion);
    WZErrHandlerLogfile(const WZErrHandlerLogfile& other);
    ~WZErrHandlerLogfile() override;
    WZErrHandlerLogfile& operator=(const WZErrHandlerLogfile& other);
    bool operator==(const WZErrHandlerLogfile& other) const;

    void set_defaults(bool withBase = true);

    void set_logname(const std::string& logName) { m_logName = logName; }
    const std::string& get_logname() const { return m_logName; }

    std::ostream& dump(std::ostream& os, int indent) const override;
    int handle(WZErrDetails& record) override;
    int log(WZErrDetails& record) override;

    static const int C_KeepLines = 100;
    static const char* const C_Separator;

private:
    std::string m_logName;
    bool m_firstWrite;
};
