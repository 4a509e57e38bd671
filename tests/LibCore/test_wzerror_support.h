// Test support for the error core: capture what the registry prints and what
// a call raises, and leave the registry as it was found.
#pragma once

#include "LibCore/error/wzerror.h"

#include <iostream>
#include <sstream>
#include <string>

// Sends the registry's per-severity output to a string for its lifetime and
// clears pending records at both ends, so tests stay independent.
class CapturedErrors
{
public:
    CapturedErrors()
    {
        get_wzerror()->clear_all();
        get_wzerror()->set_stream(&m_out, WZErrSeverityAll);
        get_wzerror()->set_stream(nullptr, WZErrSeverityLog);
    }
    ~CapturedErrors()
    {
        get_wzerror()->clear_all();
        get_wzerror()->set_stream(&std::cerr, WZErrSeverityAll);
        get_wzerror()->set_stream(nullptr, WZErrSeverityLog);
    }
    std::string text() const { return m_out.str(); }
    void reset() { m_out.str(""); }

private:
    std::ostringstream m_out;
};

struct Raised
{
    bool thrown = false;
    int code = -1;
    std::string text;
    std::string location;
};

// Runs call; when it throws an error record, returns its code, system text
// and location trail. The record stays pending.
template <typename Call>
Raised raised_by(Call call)
{
    Raised result;
    try {
        call();
    } catch (const WZErrDetails& details) {
        result.thrown = true;
        result.code = details.get_code();
        result.text = details.get_details(WZErrAspectSystem);
        result.location = details.get_location();
    }
    return result;
}
