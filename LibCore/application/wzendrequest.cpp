/*
 * Keeps one process-wide flag that is set, read and cleared with relaxed ordering, which suffices
 * because no other data is published through it.
 */
#include "LibCore/application/wzendrequest.h"

#include <atomic>

namespace {

std::atomic<bool> s_asked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal's handler");

} // namespace

void WZEndRequest::ask() noexcept
{
    s_asked.store(true, std::memory_order_relaxed);
}

bool WZEndRequest::asked() noexcept
{
    return s_asked.load(std::memory_order_relaxed);
}

void WZEndRequest::withdraw() noexcept
{
    s_asked.store(false, std::memory_order_relaxed);
}
