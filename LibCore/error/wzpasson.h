#pragma once

#include "LibCore/error/wzerror.h"

#include <utility>

// Ends the catch block of the error idiom: the location is appended to the
// pending error record and a copy of it is thrown on; when a handler has
// already taken the record, the caught one is thrown on with the location.
[[noreturn]] inline void wz_throw_on(const WZErrDetails& caught, const std::string& location)
{
    if (const WZErrDetails* pending = get_wzerror()->error_details()) {
        wzsysinfo_append(location, "");
        throw WZErrDetails(*pending);
    }
    WZErrDetails copy(caught);
    copy.append_location(location);
    throw copy;
}

// The propagation step of the error idiom in one place: runs one fallible
// call. A warning or worse gets the caller's source location appended and
// the pending error's value is returned; a thrown error record gets the
// location appended and is thrown on as a copy of the pending record (or of
// the caught one, when a handler has already taken it). Other values, the
// ok codes among them, pass through unchanged.
template <typename Call>
int wz_pass_on(const char* file, int line, Call&& call)
{
    int value;
    try {
        value = std::forward<Call>(call)();
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, wzlocation(file, line));
    }
    if (iswzwarn(value)) {
        wzsysinfo_append(wzlocation(file, line), "");
        return wzerrorvalue();
    }
    return value;
}

// Evaluates a fallible expression through wz_pass_on at this source line.
#define WZ_PASS_ON(expr) wz_pass_on(__FILE__, __LINE__, [&]() { return (expr); })
