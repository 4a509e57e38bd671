// What is logged (wzlog) while a guard lives.
#pragma once

#include "LibCore/error/wzerrhandler.h"
#include "LibCore/error/wzerror.h"

#include <string>
#include <vector>

namespace dbtest {

// Takes the lines logged while it lives, their system texts in order.
class LogTaker : public WZErrHandler
{
public:
    LogTaker()
        : WZErrHandler(false, false, false, false)
    {
        get_wzerror()->add_handler(this);
    }
    ~LogTaker() override { get_wzerror()->remove_handler(this); }
    LogTaker(const LogTaker&) = delete;
    LogTaker& operator=(const LogTaker&) = delete;
    int log(WZErrDetails& record) override
    {
        lines.push_back(record.get_details(WZErrAspectSystem));
        return record.get_value();
    }
    // The lines that hold the text.
    int count(const std::string& text) const
    {
        int found = 0;
        for (const std::string& line : lines)
            found += line.find(text) != std::string::npos ? 1 : 0;
        return found;
    }
    std::vector<std::string> lines;
};

} // namespace dbtest
