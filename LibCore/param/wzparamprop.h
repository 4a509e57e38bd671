#pragma once

#include "LibCore/error/wzerror.h"

// The propagation step of the parameter classes: runs a fallible call; a
// warning or worse gets the caller's source location appended and its value
// returned, a thrown error record gets the location appended and is thrown
// again as a copy of the pending record. Other values pass through.
template <typename Call>
int wzparam_pass_on(const char* file, int line, Call&& call)
{
    int value;
    try {
        value = call();
    } catch (WZErrDetails&) {
        wzsysinfo_append(wzlocation(file, line), "");
        throw WZErrDetails(*get_wzerror()->error_details());
    }
    if (iswzwarn(value)) {
        wzsysinfo_append(wzlocation(file, line), "");
        return wzerrorvalue();
    }
    return value;
}

#define WZPARAM_PASS_ON(expr) wzparam_pass_on(__FILE__, __LINE__, [&]() { return (expr); })
