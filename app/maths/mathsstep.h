#pragma once

#include "LibCore/error/wzpasson.h"

// Runs a step and returns from the calling function on a warning or worse.
#define MATHS_STEP(expr)                     \
    do {                                     \
        int maths_ret_ = WZ_PASS_ON(expr);   \
        if (iswzwarn(maths_ret_))            \
            return maths_ret_;               \
    } while (0)
