#pragma once

#include "LibCore/error/wzerrhandler.h"

#include <ostream>
#include <string>

// The handler that is active while the parameter store parses: it takes a
// bad command line or configuration line (a warn-user error of the code
// WZParam::WZErrC_ParamInvalid), appends the usage text to its message,
// prints "Error: " and the message, and lets start-up go on.
class WZParamErrHandler : public WZErrHandler
{
public:
    WZParamErrHandler(const std::string& usage, std::ostream* stream, bool immediate, bool intermediate, bool delayed,
                      bool manage_deletion);
    WZParamErrHandler(const WZParamErrHandler& other);
    ~WZParamErrHandler() override;

    std::ostream& dump(std::ostream& os, int indent) const override;
    int handle(WZErrDetails& details) override;

    WZParamErrHandler& operator=(const WZParamErrHandler& other);
    bool operator==(const WZParamErrHandler& other) const;
    bool operator!=(const WZParamErrHandler& other) const { return !(*this == other); }
    void set_defaults(bool bases);

private:
    std::ostream* m_stream;
    std::string m_usage;
};
