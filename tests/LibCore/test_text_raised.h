// Test support for the text and file utilities: run a call that is expected
// to raise at error severity and report what it raised.
#pragma once

#include <string>

#include "LibCore/error/wzerror.h"

struct RaisedError
{
    bool raised = false;
    int code = 0;
    std::string text;
};

// Runs `call`; when it throws an error record, returns its code and system
// text and clears the pending errors so that tests stay independent. What
// the call returns is not looked at: the record it throws is.
template <typename Call>
RaisedError raised_by(Call call)
{
    RaisedError result;
    try {
        call();
    } catch (const WZErrDetails& details) {
        result.raised = true;
        result.code = details.get_code();
        result.text = details.get_details(WZErrAspectSystem);
    }
    get_wzerror()->clear_all();
    return result;
}
