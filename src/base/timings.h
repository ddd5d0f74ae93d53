// The intervals of the four timers that drive a terminal, the budget of one
// receive-pump tick, and the window's pump slices and frames. The window's
// timers and the headless drivers (the replay tool, the tests) take them
// from here.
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

// The window's pump runs in slices this long at most, one after another
// while bytes wait; between two slices the event loop serves paints, keys
// and timers, which is the share the 30-of-45 ms budget leaves them.
constexpr uint32_t kPumpSliceMs = 4;
// And no more bytes than this: the clock is coarse (it may step 4 ms at a
// time), and a key or a reply must not wait behind a slice for longer than
// a fraction of a millisecond; a slice this size takes about 0.3 ms.
constexpr uint32_t kPumpSliceBytes = 48 * 1024;
// One frame of the screen: bytes after a frame's silence (an echo, a
// prompt, a reply) are painted within it.
constexpr uint32_t kFrameMs = 16;
// While a flood goes on, the layers are painted once per pump interval, and
// kQuietMs after it stops. A slice that took at least kFloodBytes before the
// port ran empty is part of a flood: the driver's buffer was only drained
// for a moment.
constexpr int32_t kBusyFrameMs = kTimer2IntervalMs;
constexpr uint32_t kQuietMs = 3;
constexpr uint32_t kFloodBytes = 1024;
// A steady stream in small pieces (each wake-up empties the port) is painted
// about 30 times a second, and once the line has been quiet for
// kStreamQuietMs, longer than the gap between its pieces as the window
// takes them, so its last picture is still within a frame.
constexpr uint32_t kStreamFrameMs = 33;
constexpr uint32_t kStreamQuietMs = 5;
// While a stream goes on, the port is listened to again kStreamListenMs
// after each piece, so a wake-up takes what a few writes of the board left
// instead of waking for every one; shorter than kStreamQuietMs, so a piece
// that waited for it does not end the stream's frame.
constexpr int32_t kStreamListenMs = 4;
static_assert(kStreamListenMs < static_cast<int32_t>(kStreamQuietMs));
// A wake-up that finds fewer bytes than this is a trickle: the port is
// listened to again kTrickleBatchMs later, so the next wake-up takes a batch.
constexpr uint32_t kTrickleBytes = 16;
constexpr int32_t kTrickleBatchMs = 4;

}  // namespace vex
