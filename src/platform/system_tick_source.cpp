/*
 * Reads the coarse monotonic clock as milliseconds, computed in 64 bits so that only the final
 * cast wraps, about every 49.7 days.
 */
#include "platform/system_tick_source.h"

#include <time.h>

namespace vex {

uint32_t SystemTickSource::ReadClock() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace vex
