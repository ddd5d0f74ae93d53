// Milliseconds of the monotonic clock, truncated to 32 bits and wrapping,
// like a system tick counter. Read through the coarse clock, which the
// kernel keeps in memory mapped into the process: a read is a few
// nanoseconds and no system call, and nothing wakes up to keep it.
// Any thread may read it.
#pragma once

#include <cstdint>

#include "seams/tick_source.h"

namespace vex {

class SystemTickSource final : public TickSource {
public:
    uint32_t GetTickCount() override { return ReadClock(); }

    // The monotonic clock read now, in milliseconds.
    static uint32_t ReadClock();
};

}  // namespace vex
