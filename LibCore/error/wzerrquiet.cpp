/*
 * Counts the quiets nested on each thread; the outermost's end restores zero.
 */
#include "LibCore/error/wzerrquiet.h"

namespace {

thread_local int t_quiets = 0;

} // namespace

WZErrQuiet::WZErrQuiet()
{
    ++t_quiets;
}

WZErrQuiet::~WZErrQuiet()
{
    --t_quiets;
}

bool WZErrQuiet::on()
{
    return t_quiets > 0;
}
