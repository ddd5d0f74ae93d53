// When the receive pump runs and when the window paints what it did. The
// window runs a short slice of the pump as soon as bytes arrive at the port,
// at every Timer2 tick, and again while bytes wait, so a fast line is taken
// at the rate it comes and painting, keys and timers get their turn between
// two slices (the event loop serves them). Bytes after a frame's silence are
// painted within one frame; a flood once per pump interval; a steady stream
// about 30 times a second; either soon after the line goes quiet.
// GUI thread; headless, so the policy is tested on a manual tick.
#pragma once

#include <cstdint>

#include "base/timings.h"

namespace vex {

class Terminal;

// How one slice of the pump ended.
struct SliceOutcome {
    // Ring and port both empty: the line paused, or a flood's driver buffer
    // ran empty for a moment.
    bool dry = false;
    // Dry after only a few bytes, as the slice before that took bytes was:
    // listening again a little later batches a trickling line instead of
    // waking for every byte. A slice that found nothing (the bytes were taken
    // by the slice before) or a flood's odd short read is no trickle, so a
    // fast line is never left unheard.
    bool trickle = false;
    // The slice took bytes from the ring (or showed a message): something to paint.
    bool tookBytes = false;
    // Bytes taken from the ring, counted modulo the ring's size.
    uint32_t taken = 0;
};

class ReceiveSchedule {
public:
    // Milliseconds until a paint; kNoPaint when the slice left nothing new.
    static constexpr uint32_t kNoPaint = UINT32_MAX;

    // One slice of the pump: a pending error message, else ring and port
    // bytes for at most kPumpSliceMs or kPumpSliceBytes.
    SliceOutcome Slice(Terminal& t);
    // When the layers should be painted after a slice: 0 for at once.
    // Output after a pause (an echo, a prompt, a reply) is painted within
    // one frame (kFrameMs) of the last paint; while a flood goes on, once per
    // kBusyFrameMs and kQuietMs after it stops; a steady stream in small
    // pieces, once per kStreamFrameMs and kStreamQuietMs after it stops.
    uint32_t PaintDelay(uint32_t now, const SliceOutcome& out);
    // Whether the paint the last slice asked for waits for a quiet line, so
    // each slice while output goes on sets the timer afresh (it keeps the
    // frame's end): the window wakes once per frame, not once per quiet check.
    bool WaitsForQuiet() const { return tookAny_ && !pause_; }
    // After a slice and its PaintDelay: 0 to listen to the port at once, else
    // how long to wait first (a trickle, or a steady stream's next piece, is
    // taken in one wake-up with what follows it). Output after a pause, and
    // a flood, are listened to at once.
    uint32_t ListenDelay(const SliceOutcome& out) const;
    // The paint timer has fired: 0 to paint now, else when to look again
    // (the flood goes on and its frame is not over). waitedMs: how long the
    // timer waited since it was last started, which every slice with bytes
    // does while output goes on, so the line has been quiet at least that
    // long: the tick counter may be a coarse clock that steps 4 ms at a
    // time and reads a quiet of 5 ms as 4.
    uint32_t PaintTimerDelay(uint32_t now, uint32_t waitedMs = 0) const;
    // The window has just painted what the pump did, at tick now.
    void Painted(uint32_t now);

private:
    // Milliseconds left of the frame of the output that goes on.
    uint32_t FrameLeft(uint32_t now) const;

    uint32_t paintedAt_ = 0;
    bool painted_ = false;  // no paint yet: the first one is due at once
    uint32_t bytesAt_ = 0;  // when a slice last took bytes
    bool tookAny_ = false;
    bool pause_ = false;                                      // the last slice with bytes came after a frame's silence
    bool fewBefore_ = false;                                  // the last slice that took bytes took only a few
    bool streaming_ = false;                                  // the last slice with bytes was a steady stream's piece
    uint32_t frameMs_ = static_cast<uint32_t>(kBusyFrameMs);  // the frame of the output that goes on
    uint32_t quietMs_ = kQuietMs;                             // the quiet that ends it
};

}  // namespace vex
