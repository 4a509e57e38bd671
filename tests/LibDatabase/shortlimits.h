// Lower script time limits for the life of a guard.
#pragma once

#include "LibDatabase/db/wzscriptwatch.h"

namespace dbtest {

// Sets the limits of script runs and expressions, and forgets the texts
// stopped before, so that a test sees every stop of its own; the guard's
// end puts the program's limits back.
struct ShortLimits
{
    ShortLimits(int run, int expression)
    {
        WZScriptWatch::set_limits(run, expression);
        WZScriptWatch::forget_stopped();
    }
    ~ShortLimits()
    {
        WZScriptWatch::set_limits(WZScriptWatch::C_RunLimitMs, WZScriptWatch::C_ExpressionLimitMs);
        WZScriptWatch::forget_stopped();
    }
    ShortLimits(const ShortLimits&) = delete;
    ShortLimits& operator=(const ShortLimits&) = delete;
};

} // namespace dbtest
