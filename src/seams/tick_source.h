// The system tick counter: milliseconds, 32 bits, wrapping. Every "time since"
// in the terminal goes through Elapsed() of a tick from here. Read on the GUI
// thread; the window uses the system's counter, the replay tool and the tests
// a manual one that moves only when told.
#pragma once

#include <cstdint>

namespace vex {

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual uint32_t GetTickCount() = 0;
};

// Time that never moves: a terminal without a clock still runs, with every
// pump tick taking the whole ring (its budget never runs out).
class StoppedClock final : public TickSource {
public:
    uint32_t GetTickCount() override { return 0; }
};

// Milliseconds since tick t, unsigned, so it stays right across the wrap.
inline uint32_t Elapsed(TickSource& ticks, uint32_t t) { return ticks.GetTickCount() - t; }

}  // namespace vex
