#pragma once

#include "LibCore/error/wzerror.h"

#include <utility>

class WZObject;

// The error propagation of the maths model in one place: runs one fallible
// step; a warning or worse gets the caller's location appended and comes
// back as the pending error's value, a thrown error record gets the location
// appended and is thrown again as a copy of the pending record.
template <class Step>
int maths_step(const char* file, int line, Step&& step)
{
    try {
        int ret = std::forward<Step>(step)();
        if (iswzwarn(ret)) {
            wzsysinfo_append(wzlocation(file, line), "%s", "");
            return wzerrorvalue();
        }
        return ret;
    } catch (WZErrDetails&) {
        wzsysinfo_append(wzlocation(file, line), "%s", "");
        throw WZErrDetails(*get_wzerror()->error_details());
    }
}

// Runs a step and returns from the calling function on a warning or worse.
#define MATHS_STEP(expr)                                                        \
    do {                                                                        \
        int maths_ret_ = maths_step(__FILE__, __LINE__, [&]() { return (expr); }); \
        if (iswzwarn(maths_ret_))                                               \
            return maths_ret_;                                                  \
    } while (0)
