// Milliseconds of the monotonic clock, truncated to 32 bits and wrapping,
// like a system tick counter. Read through the vDSO: a read is some tens of
// nanoseconds and no system call, and nothing wakes up to keep it. Not the
// coarse clock, which steps once per kernel tick (4 ms at 250 Hz): a quiet
// wait of a few milliseconds read through it rounds up to the next step,
// and a stream's last picture came that much later. Any thread may read it.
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
