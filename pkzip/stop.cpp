#include "stop.h"

#include <atomic>

#include "hostcalls.h"

namespace {

// Read by every thread: an atomic, lock-free so that a signal handler may set it.
std::atomic<bool> Stopped{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");

} // namespace

void CatchStops() { WatchStops(RequestStop); }

void RequestStop()
{
    Stopped = true;
    WakeReads();
}

bool StopRequested() { return Stopped; }
