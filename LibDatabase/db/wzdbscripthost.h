#pragma once

#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzerror.h"

#include <QtScript/QScriptEngine>

#include <string>
#include <vector>

// The sixteen functions a database script can call: the whole interface
// between a script and the system. In the worker each checks that it runs
// in a script run's engine (WZDBScriptEngineQt) and sends its call to the
// program, which works on that run's object.
class WZDBObject;
struct WZScriptCall;
struct WZScriptReply;

class WZDBScriptHost
{
public:
    struct Function
    {
        const char* name;
        QScriptEngine::FunctionSignature call;
    };
    // The functions in their registration order, as the worker's engine
    // calls them: each sends its call to the program.
    static const std::vector<Function>& functions();

    // Does, in the program, what a call from the worker asks, on the object
    // of the run of `script`, and makes its reply; false when the call
    // names no function.
    [[nodiscard]] static bool answer(WZDBObject& object, const std::string& script, const WZScriptCall& call,
                                     WZScriptReply& reply);

    // A failure that the caller does not pass on (a value of warning
    // severity or worse, or a thrown record) goes to the log with what
    // failed, and its record leaves the pending errors.
    static void log_failure(const char* file, int line, const std::string& what, int value);
    template <class Call>
    static void log_failure_of(const char* file, int line, const std::string& what, Call&& call)
    {
        int value;
        try {
            value = call();
        } catch (WZErrDetails& caught) {
            value = caught.get_value();
        }
        log_failure(file, line, what, value);
    }
};
