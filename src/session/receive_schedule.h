// When the receive pump runs and when the window paints what it did. The
// window runs a short slice of the pump as soon as bytes arrive at the port,
// at every Timer2 tick, and again while bytes wait, so a fast line is taken
// at the rate it comes and painting, keys and timers get their turn between
// two slices (the event loop serves them). A slice that leaves the line dry
// is painted within one frame; a flood is painted once per pump interval.
// GUI thread; headless, so the policy is tested on a manual tick.
#pragma once

#include <cstdint>

namespace vex {

class Terminal;

// How one slice of the pump ended.
struct SliceOutcome {
    // Ring and port both empty: the line paused.
    bool dry = false;
    // Dry after only a few bytes: listening again a little later batches a
    // trickling line instead of waking for every byte.
    bool trickle = false;
    // The slice took bytes from the ring (or showed a message): something to paint.
    bool tookBytes = false;
};

class ReceiveSchedule {
public:
    // One slice of the pump: a pending error message, else ring and port
    // bytes for at most kPumpSliceMs.
    SliceOutcome Slice(Terminal& t);
    // Milliseconds until the layers should be painted after a slice that
    // took bytes: 0 for at once. A dry line is painted within one frame
    // (kFrameMs) of the last paint; a flood once per kBusyFrameMs.
    uint32_t PaintDelay(Terminal& t, bool dry) const;
    // The window has just painted what the pump did.
    void Painted(Terminal& t);

private:
    uint32_t paintedAt_ = 0;
    bool painted_ = false;  // no paint yet: the first one is due at once
};

}  // namespace vex
