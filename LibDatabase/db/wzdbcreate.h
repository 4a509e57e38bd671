#pragma once

#include "LibCore/error/wzpasson.h"

#include <utility>

// Runs the steps of a serialise through the propagation step: a warning or
// worse comes back with the caller's location, a thrown record is thrown on;
// every other outcome of the steps is plain success.
template <class Steps>
int wzdb_serialise_steps(const char* file, int line, Steps&& steps)
{
    const int value = wz_pass_on(file, line, std::forward<Steps>(steps));
    return iswzwarn(value) ? value : WZErrC_ok;
}
