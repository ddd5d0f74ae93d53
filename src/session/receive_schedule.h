// When the receive pump runs. At every Timer2 tick, as ever; and between two
// ticks as soon as bytes arrive at the port, so a fast line is taken at the
// rate it comes instead of one driver buffer per tick. The slices of one
// 45 ms frame together keep to the pump's 30 ms budget, which leaves the
// rest of the frame to painting, keys and the other timers. GUI thread; the
// window calls it from Timer2 and from its port-readable notifier.
#pragma once

#include <cstdint>

namespace vex {

class Terminal;

class ReceiveSchedule {
public:
    // Timer2's tick: a new frame, and the pump's own run (a pending error
    // message first).
    void FrameTick(Terminal& t);
    // Bytes wait at the port: runs a slice if the frame has budget left.
    // False when it is spent; the next FrameTick takes the bytes.
    bool BytesArrived(Terminal& t);
    // Milliseconds until the current frame ends and slices may run again.
    uint32_t UntilNextFrame(Terminal& t) const;

private:
    uint32_t frameStart_ = 0;
    uint32_t used_ = 0;  // pump milliseconds spent in this frame
};

}  // namespace vex
