/*
 * Keeps one process-wide stop flag, which stays set from requestStop until clearStopRequest and is
 * meant to be polled through stopRequested.
 */
#include "core/common/StopRequest.h"

#include <atomic>

namespace kestrelon::core {

namespace {

std::atomic<bool> g_stop { false };
static_assert(std::atomic<bool>::is_always_lock_free, "the stop request is set from signal handlers");

} // namespace

void requestStop() noexcept
{
    // Relaxed order suffices for a flag that publishes no other data.
    g_stop.store(true, std::memory_order_relaxed);
}

bool stopRequested() noexcept
{
    return g_stop.load(std::memory_order_relaxed);
}

void clearStopRequest() noexcept
{
    g_stop.store(false, std::memory_order_relaxed);
}

} // namespace kestrelon::core
