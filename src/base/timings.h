// The intervals of the four timers that drive a terminal, and the budget of
// one receive-pump tick. The window's timers and the headless drivers (the
// replay tool, the tests) take them from here.
#pragma once

#include <cstdint>

namespace vex {

// Status line and blink, port polling, break timing.
constexpr int32_t kTimer1IntervalMs = 15;
// The receive pump.
constexpr int32_t kTimer2IntervalMs = 45;
// Paste pacing while idle; a paste sets its own intervals.
constexpr int32_t kTimer3IdleIntervalMs = 100;
// The debounce after a device change, before the port is verified.
constexpr int32_t kTimer4IntervalMs = 1000;

// The longest a pump tick spends taking bytes from the ring.
constexpr uint32_t kPumpBudgetMs = 30;

}  // namespace vex
