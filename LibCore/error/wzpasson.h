#pragma once

#include "LibCore/error/wzerror.h"

#include <utility>

// The one home of the error idiom's propagation step. At a fallible call
// that is not the end of a chain, write
//     const int ret = WZ_PASS_ON(step());
//     if (iswzwarn(ret))
//         return ret;
// or, when nothing is to be done before returning, the short form
//     WZ_RETURN_ON_WARN(step());
// Where a failure is to be looked at rather than passed on (a step whose
// failure is only a warning, a clean-up that may fail), WZ_CATCH_VALUE turns
// a thrown record into its value. A step that found its failure itself (a
// null result, a refused item) returns wz_failed_value of its code. Never
// write a file-local variant of these. Their results, as those of every
// fallible function, are [[nodiscard]]: a value deliberately not looked at
// is spelt (void), with the reason in a short comment.

// The location text of this source line, for raising and appending.
#define WZ_HERE wzlocation(__FILE__, __LINE__)

// Ends the catch block of the error idiom: the location is appended to the
// pending error record and a copy of it is thrown on; when a handler has
// already taken the record, the caught one is thrown on with the location.
[[noreturn]] inline void wz_throw_on(const WZErrDetails& caught, const std::string& location)
{
    if (const WZErrDetails* pending = get_wzerror()->error_details()) {
        // Copied first: a handler may take the record while the location is
        // appended to it.
        WZErrDetails copy(*pending);
        copy.append_location(location);
        wzsysinfo_append(location, "");
        throw copy;
    }
    WZErrDetails copy(caught);
    copy.append_location(location);
    throw copy;
}

// The value a step returns when it has failed: the pending record's value,
// or, when none is pending (a handler took it, or the failure was never
// raised), the failure given, so that the failure never reads as success.
// The failure is a value (a warning or worse, kept as it is) or a bare code
// from the code table (made an error).
[[nodiscard]] inline int wz_failed_value(int failure)
{
    const int pending = wzerrorvalue();
    if (iswzwarn(pending))
        return pending;
    return iswzwarn(failure) ? failure : WZErrDetails::compute_combination(failure, WZErrSeverityError);
}

// The propagation step of the error idiom in one place: runs one fallible
// call. A warning or worse gets the caller's source location appended and
// the pending error's value is returned; a thrown error record gets the
// location appended and is thrown on as a copy of the pending record (or of
// the caught one, when a handler has already taken it). A failure value
// with no record pending is passed on as it is. Other values, the ok codes
// among them, pass through unchanged.
template <typename Call>
[[nodiscard]] int wz_pass_on(const char* file, int line, Call&& call)
{
    int value;
    try {
        value = std::forward<Call>(call)();
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, wzlocation(file, line));
    }
    // Success (0, by far the most common value) is decided inline.
    if (value != 0 && iswzwarn(value)) {
        wzsysinfo_append(wzlocation(file, line), "");
        return wz_failed_value(value);
    }
    return value;
}

// Evaluates a fallible expression through wz_pass_on at this source line.
#define WZ_PASS_ON(expr) wz_pass_on(__FILE__, __LINE__, [&]() { return (expr); })

// The return-on-warning form: passes a fallible expression on through
// wz_pass_on and, on a warning or worse, returns its value from the calling
// function (which returns an error value itself).
#define WZ_RETURN_ON_WARN(expr)                                                                                        \
    do {                                                                                                               \
        const int wzPassed_ = WZ_PASS_ON(expr);                                                                        \
        if (wzPassed_ != 0 && iswzwarn(wzPassed_))                                                                     \
            return wzPassed_;                                                                                          \
    } while (0)

// The catch-to-value step: runs one fallible call and returns what it ends
// in as a value, never throwing. A warning or worse gets the caller's
// location appended; a thrown error record becomes the pending record's
// value, or the caught record's own value when none is pending (a handler
// took it, or it was thrown without being raised), so that a failure never
// reads as success.
template <typename Call>
[[nodiscard]] int wz_catch_value(const char* file, int line, Call&& call)
{
    int value;
    try {
        value = std::forward<Call>(call)();
    } catch (WZErrDetails& caught) {
        value = wz_failed_value(caught.get_value());
        wzsysinfo_append(wzlocation(file, line), "");
        return value;
    }
    if (value != 0 && iswzwarn(value))
        wzsysinfo_append(wzlocation(file, line), "");
    return value;
}

// Evaluates a fallible expression through wz_catch_value at this source line.
#define WZ_CATCH_VALUE(expr) wz_catch_value(__FILE__, __LINE__, [&]() { return (expr); })
